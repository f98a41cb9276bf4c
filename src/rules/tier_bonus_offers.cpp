// Building tier-bonus offers: available choices, fusions first, rarity roll, overall injection,
// rerolls, bans and the tier echo roll.
#include "rules/tier_bonus_offers.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/services.h"
#include "profile/save_manager.h"
#include "rules/bosses.h"
#include "rules/game_manager.h"

namespace velk {

namespace {

// Owning one of these attacks is enough for multi_shot to be offered. The table record holds a
// span over this array, so the array must have static storage.
constexpr std::string_view MULTI_SHOT_ATTACKS[] = {"projectile", "clone",     "orbit",
                                                   "tentacle",   "rapidfire", "vif"};

// Tables of constants, made at compile time: an offer builds nothing to read them.
constexpr TierBonusRecord TIER_BONUSES[] = {
    {"attack_speed", "BONUS_ATK_SPEED", "BONUS_ATK_SPEED_DESC", true, {}},
    {"size", "BONUS_SIZE", "BONUS_SIZE_DESC", true, {}},
    {"multi_shot", "BONUS_MULTI_SHOT", "BONUS_MULTI_SHOT_DESC", true, MULTI_SHOT_ATTACKS},
    {"damage", "BONUS_DAMAGE", "BONUS_DAMAGE_DESC", true, {}},
    {"crit_chance", "BONUS_CRIT", "BONUS_CRIT_DESC", true, {}},
    {"crit_damage", "BONUS_CRIT_DMG", "BONUS_CRIT_DMG_DESC", true, {}},
    {"resilience", "BONUS_RESILIENCE", "BONUS_RESILIENCE_DESC", true, {}},
    {"hp_percent", "BONUS_HP_PCT", "BONUS_HP_PCT_DESC", true, {}},
    {"xp_bonus", "BONUS_XP", "BONUS_XP_DESC", true, {}},
};

// These stay out of all_tier_bonuses, so the ordinary draw cannot pick them; _inject_overall_bonus
// is what puts one into an offer.
constexpr TierBonusRecord OVERALL_BONUSES[] = {
    {"overall_dmg", "BONUS_OVERALL_DMG", "BONUS_OVERALL_DMG_DESC", true, {}},
    {"overall_res", "BONUS_OVERALL_RES", "BONUS_OVERALL_RES_DESC", true, {}},
    {"overall_vie", "BONUS_OVERALL_VIE", "BONUS_OVERALL_VIE_DESC", true, {}},
};

}  // namespace

std::span<const TierBonusRecord> all_tier_bonuses() { return TIER_BONUSES; }

std::span<const TierBonusRecord> overall_bonus_choices() { return OVERALL_BONUSES; }

// Weights are relative and do not sum to a fixed total. The first stays at 1000 while the others
// grow with r, so luck thins out the normal share. At r = 1 they are 1000, 120, 25, 4 and 2.5,
// about 87 percent normal; at r = 10 they are 1000, 1200, 520, 400 and 250, about 30 percent.
std::array<double, 5> rarity_weights(double r) {
    const double r2 = r * r;
    return {1000.0, 120.0 * r, 20.0 + 5.0 * r2, 4.0 * r2, 2.5 * r2};
}

// The curve is piecewise linear and its pieces meet: 0.01 at r = 25, 0.025 at 100, 0.05 at 1000,
// then flat at 0.07 from 10000 on. Halfway through the third piece, r = 550 gives 0.0375. Changing
// one bound means changing its neighbour, or the chance jumps.
double overall_injection_chance(double r, double reference) {
    if (r < 25.0 || reference < 20.0) return 0.0;
    if (r < 100.0) return 0.01 + (r - 25.0) / 75.0 * 0.015;
    if (r < 1000.0) return 0.025 + (r - 100.0) / 900.0 * 0.025;
    return 0.05 + std::min((r - 1000.0) / 9000.0, 1.0) * 0.02;
}

namespace {

// Searches both tables, since a stored offer may be a stat bonus or an overall one. Attack and
// fusion ids match nothing and give nullptr.
const TierBonusRecord* find_bonus_record(std::string_view id) {
    for (std::span<const TierBonusRecord> table : {all_tier_bonuses(), overall_bonus_choices()})
        for (const TierBonusRecord& r : table)
            if (r.id == id) return &r;
    return nullptr;
}

// The id as prefix and attack joined, made on the stack.
OfferText joined(std::string_view prefix, std::string_view attack_id) {
    // The buffer has the capacity of OfferText, and the prefix is copied first, so an overlong
    // attack id loses its tail while the prefix that is_attack_choice tests survives. "fusion:"
    // takes 7 of the 47 bytes and leaves 40.
    char buf[OfferText::CAPACITY];
    const size_t p = std::min(prefix.size(), sizeof buf);
    const size_t a = std::min(attack_id.size(), sizeof buf - p);
    std::memcpy(buf, prefix.data(), p);
    std::memcpy(buf + p, attack_id.data(), a);
    return OfferText(std::string_view(buf, p + a));
}

TierBonusOffer attack_offer(std::string_view prefix, std::string_view attack_id) {
    TierBonusOffer o;
    o.id = joined(prefix, attack_id);
    // An id without a record still makes an offer, with empty text keys and no damage; to_json
    // then leaves those keys out.
    if (const AttackRecord* a = find_attack(attack_id)) {
        o.name_key = a->name_key;
        o.desc_key = a->desc_key;
        o.dmg_pct = a->dmg_pct;
    }
    return o;
}

TierBonusOffer stat_offer(const TierBonusRecord& r) {
    TierBonusOffer o;
    o.id = r.id;
    o.name_key = r.name_key;
    o.desc_key = r.desc_key;
    o.repeatable = r.repeatable;
    o.requires_any_attack = !r.requires_any_attack.empty();
    return o;
}

}  // namespace

// Optional values are written only when set, so an absent key reads back as unset and an offer
// keeps its meaning through a save and a load.
Json TierBonusOffer::to_json() const {
    Json o = Json::object();
    o["id"] = id.view();
    // An attack without a record had no text keys; an empty key reads as a missing one.
    if (!name_key.empty()) o["name_key"] = name_key.view();
    if (!desc_key.empty()) o["desc_key"] = desc_key.view();
    if (dmg_pct) o["dmg_pct"] = *dmg_pct;
    if (repeatable) o["repeatable"] = *repeatable;
    if (requires_any_attack) {
        Json list = Json::array();
        // The offer keeps only a flag, so the list is looked up again by id. An id found in
        // neither table writes an empty list, which still reads back as a set flag.
        if (const TierBonusRecord* r = find_bonus_record(id.view()))
            for (std::string_view a : r->requires_any_attack) list.push_back(a);
        o["requires_any_attack"] = std::move(list);
    }
    if (is_fusion) o["is_fusion"] = true;
    if (is_overall) o["is_overall"] = true;
    if (rarity) o["rarity"] = *rarity;
    return o;
}

// Reads leniently: a value that is not an object gives a blank offer, and an optional field of the
// wrong type stays unset instead of failing the load.
TierBonusOffer TierBonusOffer::from_json(const Json& j) {
    TierBonusOffer o;
    if (!j.is_object()) return o;
    o.id = json_str(j, "id");
    if (const Json* v = json_find(j, "name_key"); v && v->is_string()) o.name_key = v->get<std::string>();
    if (const Json* v = json_find(j, "desc_key"); v && v->is_string()) o.desc_key = v->get<std::string>();
    if (const Json* v = json_find(j, "dmg_pct"); v && v->is_number()) o.dmg_pct = json_int(j, "dmg_pct", 0);
    if (const Json* v = json_find(j, "repeatable"); v && v->is_boolean()) o.repeatable = v->get<bool>();
    // The presence of the key is what counts, not its contents, because the attacks themselves
    // come from the table.
    o.requires_any_attack = json_find(j, "requires_any_attack") != nullptr;
    o.is_fusion = json_bool(j, "is_fusion", false);
    o.is_overall = json_bool(j, "is_overall", false);
    if (const Json* v = json_find(j, "rarity"); v && v->is_number()) o.rarity = json_int(j, "rarity", 0);
    return o;
}

// An upper bound for one offer: every attack, every fusion and every stat bonus, plus one place
// for an overall bonus that _inject_overall_bonus appends when there is no stat bonus to replace.
size_t GameManager::_max_offer_size() {
    return all_attacks().size() + attack_fusions().size() + all_tier_bonuses().size() + 1;
}

// Reserves the lists up front so that building an offer during a run does not have to grow them. A
// new list used by the offers belongs in this loop too.
void GameManager::_keep_run_room() {
    const size_t offers = _max_offer_size();
    for (auto* list : {&_offer_shown, &_offer_available, &_offer_others, &_offer_scratch,
                       &_saved_tier_choices})
        list->reserve(offers);
    unlocked_attacks.reserve(all_attacks().size());
    _elite_spawned_tiers.reserve(static_cast<size_t>(LAST_TIER) + 1);
}

// Refills out from nothing, in a fixed order: new attacks, fusions, stat bonuses. Bans are matched
// against the full offer id, prefix included, so banning "fusion:x" leaves "new_attack:x"
// available.
void GameManager::_fill_available_bonuses(std::vector<TierBonusOffer>& out) const {
    out.clear();
    auto banned = [this](std::string_view id) {
        return std::find(banned_bonuses.begin(), banned_bonuses.end(), id) != banned_bonuses.end();
    };
    // New attacks remain on offer with every attack slot full as long as the fusion slot can take
    // one; apply_tier_bonus then parks the pick there instead of unlocking it.
    if (static_cast<int64_t>(unlocked_attacks.size()) < get_max_attacks() ||
        can_fusion_slot_receive()) {
        auto add = [&](const std::string& id) {
            TierBonusOffer o = attack_offer("new_attack:", id);
            if (!banned(o.id)) out.push_back(o);
        };
        _for_each_attack_choice(false, add);
    }
    auto add_fusion = [&](const FusionRecipe& r) {
        TierBonusOffer o = attack_offer("fusion:", r.result);
        if (banned(o.id)) return;
        o.is_fusion = true;
        out.push_back(o);
    };
    _for_each_available_fusion(add_fusion);
    for (const TierBonusRecord& r : all_tier_bonuses()) {
        if (banned(r.id)) continue;
        // A bonus with requirements needs only one of its attacks to be owned. An empty list means
        // no requirement and skips the test.
        if (!r.requires_any_attack.empty() &&
            std::none_of(r.requires_any_attack.begin(), r.requires_any_attack.end(),
                         [this](std::string_view a) { return has_attack(a); }))
            continue;
        out.push_back(stat_offer(r));
    }
}

std::vector<TierBonusOffer> GameManager::get_available_bonuses() const {
    std::vector<TierBonusOffer> out;
    _fill_available_bonuses(out);
    return out;
}

// The const queries share _offer_scratch and each refills it, so a reference into that list does
// not survive a call to another of them.
int64_t GameManager::get_available_bonus_count() const {
    _fill_available_bonuses(_offer_scratch);
    return static_cast<int64_t>(_offer_scratch.size());
}

int64_t GameManager::get_available_stat_bonus_count() const {
    _fill_available_bonuses(_offer_scratch);
    return std::count_if(_offer_scratch.begin(), _offer_scratch.end(),
                         [](const TierBonusOffer& c) { return !c.is_attack_choice(); });
}

bool GameManager::is_stat_bonus_available(const std::string& id) const {
    _fill_available_bonuses(_offer_scratch);
    return std::any_of(_offer_scratch.begin(), _offer_scratch.end(), [&](const TierBonusOffer& c) {
        return !c.is_attack_choice() && c.id == id;
    });
}

// A target for filling the offer, not a limit: fusions may exceed it. With one purchase of each
// upgrade it is 5.
int64_t GameManager::get_tier_choice_count() const {
    return 3 + get_endergy_purchase_count("end_4th_choice") +
           get_endergy_purchase_count("end_5th_choice");
}

int64_t GameManager::_roll_rarity() {
    // The level is held at 1 or more so that the ratio never divides by zero. The same luck is
    // worth less as the level climbs: 50 luck is r = 10 at level 5 and r = 1 at level 50.
    const double r = luck / static_cast<double>(std::max<int64_t>(player_level, 1));
    const auto w = rarity_weights(r);
    double total = 0;
    for (double x : w) total += x;
    const double u = services_.random().randf() * total;
    double sum = 0;
    // Walks the running sums until one passes u. At r = 1 the sums are 1000, 1120, 1145, 1149 and
    // 1151.5, so u = 1130 stops at index 2, which is RARITY_RARE.
    for (size_t i = 0; i < w.size(); ++i) {
        sum += w[i];
        if (u < sum) return static_cast<int64_t>(i);
    }
    // Reached when u is not below the final sum; the roll then falls back to the normal rarity.
    return 0;
}

void GameManager::_inject_overall_bonus(std::vector<TierBonusOffer>& offer) {
    const double r = luck / static_cast<double>(std::max<int64_t>(player_level, 1));
    const double reference =
        static_cast<double>(in_last_stand ? last_stand_wave : current_max_tier);
    const double chance =
        std::min(overall_injection_chance(r, reference) * get_metacoin_overall_mult(), 1.0);
    // Leaves before drawing a random number, so a run that cannot get an overall bonus does not
    // advance the generator here.
    if (chance <= 0.0) return;
    Random& rng = services_.random();
    if (rng.randf() > chance) return;
    std::array<const TierBonusRecord*, 8> open{};
    size_t open_count = 0;
    for (const TierBonusRecord& o : overall_bonus_choices())
        if (open_count < open.size() &&
            std::find(banned_bonuses.begin(), banned_bonuses.end(), o.id) == banned_bonuses.end())
            open[open_count++] = &o;
    if (open_count == 0) return;
    const auto pick = rng.randi_range(0, static_cast<int64_t>(open_count) - 1);
    TierBonusOffer o = stat_offer(*open[static_cast<size_t>(pick)]);
    o.is_overall = true;
    // The overall bonus takes the place of the first stat choice, keeping the offer's size and
    // leaving fusions and new attacks alone. Without a stat choice it is added at the end. It
    // carries no rarity.
    auto slot = std::find_if(offer.begin(), offer.end(),
                             [](const TierBonusOffer& c) { return !c.is_attack_choice(); });
    if (slot != offer.end())
        *slot = o;
    else
        offer.push_back(o);
}

// Force lets a reroll or an echo build a new offer while one is still pending; an ordinary trigger
// is dropped in that state. A dead player gets none either way.
void GameManager::_trigger_tier_bonus(bool force) {
    if (is_dead) return;
    if (!force && waiting_for_tier_bonus) return;
    // The lists are kept: an offer a tier allocates nothing once they have their room. An
    // offer made by a listener of the one being shown takes a list of its own.
    std::vector<TierBonusOffer> nested;
    std::vector<TierBonusOffer>& offer = _offer_emitting ? nested : _offer_shown;
    auto show = [&] {
        // Only the outermost call lowers the flag. If a nested one did, the next offer made by a
        // listener would overwrite the list still being emitted.
        const bool outer = !_offer_emitting;
        _offer_emitting = true;
        tier_bonus_choices.emit(offer);
        if (outer) _offer_emitting = false;
    };
    if (!_saved_tier_choices.empty()) {
        waiting_for_tier_bonus = true;
        // A restored offer is shown exactly as stored, with no new draw or rarity roll, so loading
        // a checkpoint does not change the choices. Clearing the list makes the next trigger draw
        // afresh.
        offer = _saved_tier_choices;
        _saved_tier_choices.clear();
        show();
        return;
    }
    std::vector<TierBonusOffer>& available = _offer_available;
    _fill_available_bonuses(available);
    if (available.empty()) {
        // Nothing left to offer (every bonus banned): let the run go on instead of waiting
        // for a pick that cannot come.
        services_.log().info("TierBonus", "nothing to offer");
        // A forced call may find an offer still pending, which has to be closed in full. Otherwise
        // only a held boss needs releasing.
        if (waiting_for_tier_bonus) {
            _close_tier_bonus_offer(true);
        } else if (waiting_for_boss_spawn) {
            waiting_for_boss_spawn = false;
            boss_spawn_needed.emit();
        }
        return;
    }
    waiting_for_tier_bonus = true;
    const int64_t target = get_tier_choice_count();
    std::vector<TierBonusOffer>& others = _offer_others;
    offer.clear();
    others.clear();
    for (const TierBonusOffer& c : available) {
        if (c.is_fusion)
            offer.push_back(c);
        else
            others.push_back(c);
    }
    services_.random().shuffle(others);
    // Every available fusion is shown, and only the places left go to the shuffled rest. With a
    // target of 3, one fusion leaves 2 places; four fusions leave 0, and all four appear.
    const int64_t room = std::max<int64_t>(target - static_cast<int64_t>(offer.size()), 0);
    for (int64_t i = 0; i < room && i < static_cast<int64_t>(others.size()); ++i) {
        TierBonusOffer& c = others[static_cast<size_t>(i)];
        if (!c.is_attack_choice()) c.rarity = _roll_rarity();
        offer.push_back(c);
    }
    _inject_overall_bonus(offer);
    // The list is filled just for the save hook, so that a checkpoint can hold this offer. It must
    // be empty again before show, or the next trigger would replay the same choices.
    _saved_tier_choices = offer;
    if (!run_resume_disabled && run_rule_hooks.save_run_state) run_rule_hooks.save_run_state();
    _saved_tier_choices.clear();
    show();
}

// The count drops before the new offer is built, because building it runs the save hook. The force
// flag is needed since the rerolled offer is still pending.
void GameManager::reroll_tier_bonus() {
    if (rerolls_remaining <= 0) return;
    --rerolls_remaining;
    _trigger_tier_bonus(true);
}

void GameManager::ban_tier_bonus(const std::string& id) {
    if (bans_remaining <= 0) return;
    // The last stat bonus stays, as on the choice screen: an offer must keep something to pick.
    if (is_stat_bonus_available(id) && get_available_stat_bonus_count() <= 1) {
        services_.log().info("TierBonus", "refused to ban the last stat bonus " + id);
        return;
    }
    --bans_remaining;
    // The id is recorded before the close, whose listeners may open another offer; that one must
    // already leave it out. The pending offer ends without a pick being applied, and the close
    // writes no checkpoint.
    banned_bonuses.push_back(id);
    _close_tier_bonus_offer(false);
}

// An echo cannot set off another: the flag stays up until _close_tier_bonus_offer lowers it.
// Availability is checked last, after the cheaper tests, so a won roll still gives false when
// nothing is left to offer.
bool GameManager::_roll_tier_echo() {
    if (_tier_echo_active) return false;
    const double chance = get_metacoin_tier_echo_chance();
    if (chance <= 0.0 || services_.random().randf() >= chance) return false;
    return get_available_bonus_count() > 0;
}

}  // namespace velk
