/*
 * Covers the tier bonus offer from its odds to its checkpoint: rarity weights, the chance of an
 * overall bonus, how an offer is filled, rerolled, banned from and resumed. The tests set fields
 * of a CombatRig's GameManager directly, call _trigger_tier_bonus() and read the offers that
 * OfferLog collects from the tier_bonus_choices signal. waiting_for_tier_bonus links the calls:
 * while it is set an unforced trigger does nothing, so a test clears it or passes true to get
 * another offer. The final test compares the offers with JSON built separately and sends them
 * through a saved run and back.
 */
#include "rules/tier_bonus_offers.h"

#include <gtest/gtest.h>

#include "rules/combat_rig.h"

using namespace velk;
using velk::test::CombatRig;

namespace {

// Keeps the order of the offer, so comparing the result also checks which choice comes first.
std::vector<std::string> ids(const std::vector<TierBonusOffer>& offer) {
    std::vector<std::string> out;
    for (const auto& c : offer) out.push_back(c.id.str());
    return out;
}

// Copies each offer as it is shown. The connected lambda holds this, so a log must stay where it
// was built and outlive the last offer shown; the tests declare it after the rig and show none
// once it is gone.
struct OfferLog {
    std::vector<std::vector<TierBonusOffer>> offers;
    explicit OfferLog(GameManager& gm) {
        gm.tier_bonus_choices.connect(
            [this](const std::vector<TierBonusOffer>& o) { offers.push_back(o); });
    }
    // Needs at least one offer, since back() on an empty vector is undefined. The next offer may
    // move the storage and leave this reference dangling, so tests that trigger again take a copy
    // or call last() anew.
    const std::vector<TierBonusOffer>& last() const { return offers.back(); }
};

// Attack choices carry a prefix such as new_attack: or fusion:, stat bonuses have a bare id. An
// overall bonus has no colon either and would count as a stat here.
bool is_stat(const TierBonusOffer& c) {
    const std::string id = c.id.str();
    return id.find(':') == std::string::npos;
}

}  // namespace

TEST(RarityRoll, WeightsGiveTheOddsOfTheLuckToLevelRatio) {
    // r is luck divided by player level, and pct lists the share of each rarity from 0 to 4 in
    // percent.
    struct Case {
        double r;
        std::array<double, 5> pct;
    };
    const Case cases[] = {
        {0, {98.04, 0, 1.96, 0, 0}},
        {1, {86.84, 10.42, 2.17, 0.35, 0.22}},
        {10, {29.67, 35.61, 15.43, 11.87, 7.42}},
    };
    for (const Case& c : cases) {
        const auto w = rarity_weights(c.r);
        // The weights need not add up to 1, so each is divided by the total before it is compared
        // with a percentage.
        double total = 0;
        for (double x : w) total += x;
        for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(100 * w[i] / total, c.pct[i], 0.01) << c.r;
    }
    CombatRig rig;
    GameManager& gm = rig.gm();
    // Luck 10 at level 1 is ratio 10, the last row above: 29.67 % for rarity 0 and 7.42 % for
    // rarity 4. Over 20000 rolls the standard error is about 0.0032 and 0.0019, so the tolerances
    // leave more than five of them on either side.
    gm.luck = 10;
    gm.player_level = 1;
    std::array<int, 5> seen{};
    for (int i = 0; i < 20000; ++i) ++seen[static_cast<size_t>(gm._roll_rarity())];
    EXPECT_NEAR(seen[0] / 20000.0, 0.2967, 0.02);
    EXPECT_NEAR(seen[4] / 20000.0, 0.0742, 0.01);
    gm.luck = 0;
    for (int i = 0; i < 2000; ++i) EXPECT_NE(gm._roll_rarity(), 1);  // weight 0 never drawn
}

TEST(OverallInjection, ChanceGrowsWithTheRatioFromTier20) {
    // 24.9 and 25 pin the threshold where the chance starts, and 1e6 shows it levelling off at
    // 0.07. The same ratio at tier 19 gives 0, so the tier is a condition of its own.
    const std::pair<double, double> cases[] = {{24.9, 0},    {25, 0.01},   {100, 0.025},
                                               {1000, 0.05}, {5500, 0.06}, {1e6, 0.07}};
    for (auto [r, chance] : cases) EXPECT_NEAR(overall_injection_chance(r, 20), chance, 1e-12);
    EXPECT_EQ(overall_injection_chance(1e6, 19), 0);
}

TEST(TierBonusOffer, PutsFusionsFirstFillsToTheTargetAndRollsStatRarities) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    OfferLog log(gm);
    gm.unlocked_attacks = {"projectile", "orbit"};
    gm.collected_major_stats = {"damage"};
    gm.luck = 50;
    int saved_with = -1;
    // The hook runs while the trigger is still at work and notes how many choices are waiting to
    // be saved at that moment. The trigger fills _saved_tier_choices for the checkpoint and
    // empties it afterwards, so looking after the call would find nothing.
    gm.run_rule_hooks.save_run_state = [&] {
        saved_with = static_cast<int>(gm._saved_tier_choices.size());
    };
    gm._trigger_tier_bonus();
    ASSERT_EQ(log.offers.size(), 1u);
    const auto& offer = log.last();
    ASSERT_EQ(offer.size(), 3u);
    EXPECT_EQ(offer[0].id.str(), "fusion:eclat");
    EXPECT_TRUE(offer[0].is_fusion);
    EXPECT_EQ(offer[0].name_key.str(), "ATK_ECLAT");
    EXPECT_EQ(offer[0].dmg_pct.value_or(0), 150);
    // Which choices fill the two places after the fusion is random, so each is checked by its
    // kind: a stat must have a rolled rarity, a new attack must have none.
    for (size_t i = 1; i < offer.size(); ++i) {
        if (is_stat(offer[i])) {
            EXPECT_TRUE(offer[i].rarity.has_value());
            EXPECT_TRUE(offer[i].repeatable.value_or(false));
        } else {
            EXPECT_FALSE(offer[i].rarity.has_value());
            EXPECT_EQ(offer[i].id.str().rfind("new_attack:", 0), 0u);
        }
    }
    EXPECT_TRUE(gm.waiting_for_tier_bonus);
    EXPECT_EQ(saved_with, 3);  // the checkpoint holds the open offer
    EXPECT_TRUE(gm._saved_tier_choices.empty());

    gm._trigger_tier_bonus();  // already open: nothing
    EXPECT_EQ(log.offers.size(), 1u);
    // Each purchase adds one to the base target of three. Passing true gets past the offer that is
    // still open.
    rig.save->endergy_purchases = {{"end_4th_choice", 1}, {"end_5th_choice", 1}};
    gm._trigger_tier_bonus(true);
    EXPECT_EQ(log.last().size(), 5u);
}

TEST(TierBonusOffer, KeepsEveryFusionBeyondTheTarget) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    OfferLog log(gm);
    gm.max_attacks = 5;
    gm.unlocked_attacks = {"nef", "rebond", "orbit", "clone", "cosmic", "tail"};
    // Cone is held by the fusion slot alone, yet barre is offered, so that attack counts as a
    // fusion part like the unlocked ones. The four fusions exceed the target of three and none is
    // dropped.
    gm.fusion_slot_attack = "cone";
    gm.has_fusion_slot = true;
    gm._trigger_tier_bonus();
    EXPECT_EQ(ids(log.last()), (std::vector<std::string>{"fusion:nef_arme", "fusion:astral",
                                                         "fusion:sentinelle", "fusion:barre"}));
}

TEST(TierBonusOffer, OffersNoNewAttackWithFullSlotsAndNoMultiShotWithoutItsAttacks) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    // Three attacks fill the default slots. Of the stat bonuses multi_shot alone is missing, as
    // none of these attacks meets its requirement; vif does, as the end of the test shows.
    gm.unlocked_attacks = {"aura", "cone", "tail"};
    for (const auto& c : gm.get_available_bonuses()) {
        EXPECT_EQ(c.id.str().rfind("new_attack:", 0), std::string::npos);
        EXPECT_NE(c.id.str(), "multi_shot");
    }
    EXPECT_EQ(gm.get_available_bonus_count(), 9);  // eight stat bonuses and the barre fusion
    EXPECT_EQ(gm.get_available_stat_bonus_count(), 8);
    gm.has_fusion_slot = true;  // a receivable fusion slot brings new attacks back
    EXPECT_TRUE(gm.is_stat_bonus_available("damage"));
    EXPECT_GT(gm.get_available_bonus_count(), 9);
    gm.unlocked_attacks = {"aura", "cone", "vif"};
    EXPECT_TRUE(gm.is_stat_bonus_available("multi_shot"));
}

TEST(TierBonusOffer, InjectsAnOverallBonusInPlaceOfAStatChoiceOnly) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    OfferLog log(gm);
    gm.luck = 1e7;
    gm.current_max_tier = 20;
    gm.unlocked_attacks = {"aura", "rapidfire", "clone"};  // full slots, no fusion: stats only
    // The ratio is far past the point where the chance stops at 0.07, and 0.07 * 16 = 1.12 is
    // above 1, so the random draw cannot decide the result.
    rig.meta.overall_mult = 16;                            // 0.07 x 16: certain
    gm._trigger_tier_bonus();
    int overall = 0;
    for (const auto& c : log.last()) overall += c.is_overall;
    EXPECT_EQ(overall, 1);
    // The size is still three, so the overall bonus took the place of a stat instead of being
    // added; it comes first and has no rarity.
    EXPECT_EQ(log.last().size(), 3u);
    EXPECT_EQ(log.last()[0].id.str().rfind("overall_", 0), 0u);
    EXPECT_FALSE(log.last()[0].rarity.has_value());

    // An offer of fusions only gets the overall bonus appended.
    gm.waiting_for_tier_bonus = false;
    gm.unlocked_attacks = {"nef", "rebond", "orbit", "clone", "cosmic"};
    // Two of the overall bonuses are banned so that overall_vie is the one left to draw, and the
    // loop bans the plain stats so that no stat can be replaced.
    gm.banned_bonuses = {"overall_dmg", "overall_res"};
    for (const auto& r : all_tier_bonuses()) gm.banned_bonuses.emplace_back(r.id);
    gm._trigger_tier_bonus();
    EXPECT_EQ(ids(log.last()), (std::vector<std::string>{"fusion:nef_arme", "fusion:astral",
                                                         "fusion:sentinelle", "overall_vie"}));
    gm.current_max_tier = 19;  // below tier 20 never
    gm._trigger_tier_bonus(true);
    EXPECT_EQ(log.last().size(), 3u);
}

TEST(TierBonusOffer, RerollSpendsOneAndAPendingOfferComesBackUnchanged) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    OfferLog log(gm);
    gm._trigger_tier_bonus();
    // No reroll is left yet, so the call changes nothing.
    gm.reroll_tier_bonus();
    EXPECT_EQ(log.offers.size(), 1u);
    gm.rerolls_remaining = 1;
    gm.reroll_tier_bonus();
    EXPECT_EQ(log.offers.size(), 2u);
    EXPECT_EQ(gm.rerolls_remaining, 0);

    // A copy, because the trigger below adds to the log and could move what last() refers to.
    const auto pending = log.last();
    gm.waiting_for_tier_bonus = false;
    gm._saved_tier_choices = pending;  // as a resume restores it
    // Saved choices are shown as they are, with no new draw, and are used up by it. Equality
    // covers the rolled rarities too, so reloading cannot change an offer.
    gm._trigger_tier_bonus(true);
    EXPECT_EQ(log.last(), pending);
    EXPECT_TRUE(gm._saved_tier_choices.empty());
    EXPECT_TRUE(gm.waiting_for_tier_bonus);
}

TEST(TierBonusOffer, NoneWhileDeadAndNoCheckpointOnceResumeIsDisabled) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    OfferLog log(gm);
    int saves = 0;
    gm.run_rule_hooks.save_run_state = [&] { ++saves; };
    // Disabling resume stops the checkpoint, not the offer.
    gm.run_resume_disabled = true;
    gm._trigger_tier_bonus();
    EXPECT_EQ(log.offers.size(), 1u);
    EXPECT_EQ(saves, 0);
    gm.waiting_for_tier_bonus = false;
    gm.is_dead = true;
    // Even the forced call is refused when dead, and it must not set the waiting flag, since no
    // offer is there to answer.
    gm._trigger_tier_bonus(true);
    EXPECT_EQ(log.offers.size(), 1u);
    EXPECT_FALSE(gm.waiting_for_tier_bonus);
}

TEST(TierBonusBan, RefusesTheLastStatBonusAndClosesTheOfferOtherwise) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    int chosen = 0;
    gm.tier_bonus_chosen.connect([&] { ++chosen; });
    gm.unlocked_attacks = {"aura", "cone", "tail"};
    gm.waiting_for_tier_bonus = true;
    gm.ban_tier_bonus("damage");  // no ban left
    EXPECT_TRUE(gm.banned_bonuses.empty());
    // With these attacks eight stat bonuses are open. Banning damage and the six below leaves
    // xp_bonus and 20 - 7 = 13 bans; the refused ban costs nothing, and the fusion ban then brings
    // the count to 12.
    gm.bans_remaining = 20;
    gm.ban_tier_bonus("damage");
    EXPECT_EQ(gm.banned_bonuses, std::vector<std::string>{"damage"});
    EXPECT_FALSE(gm.waiting_for_tier_bonus);
    EXPECT_EQ(chosen, 1);
    // The offer was closed by the first ban, so these also show that a ban works with no offer
    // open.
    for (const char* id :
         {"attack_speed", "size", "crit_chance", "crit_damage", "resilience", "hp_percent"})
        gm.ban_tier_bonus(id);
    EXPECT_EQ(gm.get_available_stat_bonus_count(), 1);
    gm.ban_tier_bonus("xp_bonus");
    EXPECT_EQ(gm.get_available_stat_bonus_count(), 1);
    EXPECT_EQ(gm.bans_remaining, 13);
    gm.ban_tier_bonus("fusion:barre");  // a fusion may still go
    EXPECT_EQ(gm.bans_remaining, 12);
}

TEST(TierBonusOffer, NothingToOfferOnABossTierLetsTheBossCome) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    OfferLog log(gm);
    int boss = 0;
    gm.boss_spawn_needed.connect([&] { ++boss; });
    // Vif would allow multi_shot, but the loop bans every plain stat bonus, and full slots with no
    // fusion leave nothing else to offer.
    gm.unlocked_attacks = {"aura", "cone", "vif"};
    for (const auto& r : all_tier_bonuses()) gm.banned_bonuses.emplace_back(r.id);
    gm.current_max_tier = 2;
    // One kill short of what tier 2 needs, so the next register_kill() ends the tier. With no
    // offer to wait for, the boss must be asked for in that same call, or the run would stall.
    gm.tier_kill_progress = 34;
    gm.register_kill(2);
    EXPECT_TRUE(log.offers.empty());
    EXPECT_TRUE(gm.boss_spawned);
    EXPECT_FALSE(gm.waiting_for_boss_spawn);
    EXPECT_FALSE(gm.waiting_for_tier_bonus);
    EXPECT_EQ(boss, 1);
}

namespace {

// The offers as the game built them when an offer was a JSON object, from the same lists: the
// record the checkpoint stores must not change.
Json attack_offer_json(const std::string& prefix, const std::string& attack_id) {
    Json o = Json::object();
    o["id"] = prefix + attack_id;
    if (const AttackRecord* a = find_attack(attack_id)) {
        o["name_key"] = a->name_key;
        o["desc_key"] = a->desc_key;
        o["dmg_pct"] = a->dmg_pct;
    }
    return o;
}

Json available_bonuses_json(const GameManager& gm) {
    // Attacks and fusions are banned under their prefixed id, so callers pass the whole id.
    auto banned = [&](const std::string& id) {
        return std::find(gm.banned_bonuses.begin(), gm.banned_bonuses.end(), id) !=
               gm.banned_bonuses.end();
    };
    Json out = Json::array();
    // New attacks are listed when a slot is free or the fusion slot can take one. The array is
    // compared in order, so attacks, fusions and stats must be added in this sequence.
    if (static_cast<int64_t>(gm.unlocked_attacks.size()) < gm.get_max_attacks() ||
        gm.can_fusion_slot_receive())
        for (const std::string& id : gm.get_available_attack_choices(false))
            if (!banned("new_attack:" + id)) out.push_back(attack_offer_json("new_attack:", id));
    for (const FusionRecipe& r : gm.get_available_fusions()) {
        if (banned("fusion:" + r.result)) continue;
        Json o = attack_offer_json("fusion:", r.result);
        o["is_fusion"] = true;
        out.push_back(std::move(o));
    }
    for (const TierBonusRecord& r : all_tier_bonuses()) {
        if (banned(std::string(r.id))) continue;
        // An empty requirement means the bonus is open to all builds; otherwise one of the named
        // attacks is enough.
        if (!r.requires_any_attack.empty() &&
            std::none_of(r.requires_any_attack.begin(), r.requires_any_attack.end(),
                         [&](std::string_view a) { return gm.has_attack(std::string(a)); }))
            continue;
        Json o = Json::object();
        o["id"] = r.id;
        o["name_key"] = r.name_key;
        o["desc_key"] = r.desc_key;
        o["repeatable"] = r.repeatable;
        // The key is left out when there is no requirement, since an empty array would make the
        // objects differ.
        if (!r.requires_any_attack.empty()) {
            o["requires_any_attack"] = Json::array();
            for (std::string_view a : r.requires_any_attack) o["requires_any_attack"].push_back(a);
        }
        out.push_back(std::move(o));
    }
    return out;
}

Json as_json(const std::vector<TierBonusOffer>& offers) {
    Json out = Json::array();
    for (const TierBonusOffer& o : offers) out.push_back(o.to_json());
    return out;
}

}  // namespace

// Offers are plain values now; what they hold, and the checkpoint's record of them, is what the
// JSON offers held: for free slots, fusions, bans, the multi-shot requirement and an open offer
// through a checkpoint and back.
TEST(TierBonusOffer, HoldsWhatTheJsonOffersHeldAndComesBackFromTheCheckpointTheSame) {
    // banned mixes bare stat ids with prefixed attack and fusion ids, so each of the three filters
    // meets a ban in some case.
    struct Case {
        const char* label;
        std::vector<std::string> attacks;
        std::vector<std::string> banned;
        bool fusion_slot;
    };
    const Case cases[] = {
        {"one attack, free slots", {"projectile"}, {}, false},
        {"a fusion open", {"projectile", "orbit"}, {"size", "new_attack:aura"}, false},
        {"full slots, multi shot", {"aura", "cone", "vif"}, {"damage"}, false},
        {"full slots, no multi shot", {"aura", "cone", "tail"}, {}, false},
        {"fusion slot", {"nef", "rebond", "orbit", "clone", "cosmic", "tail"}, {"fusion:astral"}, true},
    };
    for (const Case& c : cases) {
        CombatRig rig;
        GameManager& gm = rig.gm();
        gm.unlocked_attacks = c.attacks;
        gm.banned_bonuses = c.banned;
        // The expected list does not filter stats by this field, so damage must still be offered
        // after it has been collected.
        gm.collected_major_stats = {"damage"};
        gm.has_fusion_slot = c.fusion_slot;
        const std::vector<TierBonusOffer> offers = gm.get_available_bonuses();
        EXPECT_EQ(as_json(offers), available_bonuses_json(gm)) << c.label;
        for (const TierBonusOffer& o : offers)
            EXPECT_EQ(TierBonusOffer::from_json(o.to_json()), o) << c.label << " " << o.id.str();

        // An open offer, rolled as in play, kept by the checkpoint and restored.
        OfferLog log(gm);
        gm.luck = 50;
        gm._trigger_tier_bonus();
        ASSERT_FALSE(log.offers.empty()) << c.label;
        const std::vector<TierBonusOffer> shown = log.last();
        // The trigger has already emptied this field, so the open offer is put back before the run
        // save is built.
        gm._saved_tier_choices = shown;
        const Json saved = gm.build_run_save();
        EXPECT_EQ(saved["_saved_tier_choices"], as_json(shown)) << c.label;
        for (const Json& o : saved["_saved_tier_choices"]) {
            // A stat must have kept its rolled rarity unless it is an overall bonus, which has
            // none.
            const bool stat = !TierBonusOffer::from_json(o).is_attack_choice();
            EXPECT_TRUE(!stat || o.contains("rarity") || json_bool(o, "is_overall")) << c.label;
        }
        rig.save->save_run(saved);
        // Cleared so that what is compared below can come from the saved run alone and not from
        // memory.
        gm._saved_tier_choices.clear();
        ASSERT_TRUE(gm.restore_run_state()) << c.label;
        EXPECT_EQ(gm._saved_tier_choices, shown) << c.label;
    }
}
