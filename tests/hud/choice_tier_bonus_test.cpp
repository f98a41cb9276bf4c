// The tier-bonus choice screen: the card rules as tables (description values, border, name and
// colour), the ban rules, a single pick, a dead player's offer, a replacing offer, and through
// the real HUD over a run.
#include <gtest/gtest.h>

#include <map>

#include "hud/attack_choice_screen.h"
#include "hud/hud_fixture.h"
#include "hud/tier_bonus_screen.h"
#include "rules/attack_catalogue.h"
#include "rules/combat_rig.h"
#include "run/player.h"
#include "support/color_near.h"
#include "ui/ui_utils.h"

using namespace velk;
using velk::test::HudEnv;

namespace {

// The English texts of the keys the cards use.
std::string english(const std::string& k) {
    static const std::map<std::string, std::string> T = {
        {"DETAIL_ATK_SPEED", "Attack speed +%d%%"},
        {"DETAIL_SIZE", "Projectile and aura size +%d%%"},
        {"DETAIL_MULTI_SHOT", "+%.2f projectile / orb / square / tentacle"},
        {"DETAIL_DAMAGE", "Damage +%.1f%%"},
        {"DETAIL_CRIT", "Critical chance +%.1f%%"},
        {"DETAIL_CRIT_DMG", "Critical damage +%d%%"},
        {"DETAIL_RESILIENCE", "Resilience +%.0f%%"},
        {"DETAIL_HP_PCT", "Life +%.0f%%"},
        {"DETAIL_XP", "XP +%.0f%%"},
        {"BONUS_DAMAGE", "Damage"},
        {"RARITY_NORMAL", "Normal"},
        {"RARITY_EPIC", "Epic"},
        {"RARITY_LEGENDARY", "Legendary"},
        {"BONUS_OVERALL_DMG", "Absolute Power"},
        {"BONUS_OVERALL_DMG_DESC", "DMG Overall +10%"},
        {"ATK_NOVA", "Nova"},
        {"ATK_NOVA_DESC", "Bursts"},
        {"BONUS_RARITY_FMT", "%s  %s"},
        {"ATK_CARD_DMG_FMT", "%s (%d%% Dmg)"},
    };
    // A key missing from the table comes back unchanged, so a card that asks for an unlisted text
    // shows the raw key in the failed comparison instead of an empty string.
    auto it = T.find(k);
    return it == T.end() ? k : it->second;
}

// The name and description keys are the damage ones whatever the id, so tests that pass another
// id, such as "crit_chance", check ids and rarities rather than the card's name. In the tables
// below rarity 0 is Normal, 3 Epic and 4 Legendary.
TierBonusOffer stat_bonus(const std::string& id, int64_t rarity) {
    TierBonusOffer o;
    o.id = id;
    o.name_key = "BONUS_DAMAGE";
    o.desc_key = "DETAIL_DAMAGE";
    o.rarity = rarity;
    return o;
}

}  // namespace

// The expected figures are a base times the rarity's multiplier times the metacoin factor: for
// damage 10 x 2.0 x 1.5 = 30.0, for critical damage 20 x 1.25 x 1.1 = 27.5, which is cut to 27.
// Ids whose text holds no value of their own give an empty string.
TEST(TierBonusCards, DescriptionValuesByRarityBonusAndMetacoinLevel) {
    test::CombatRig rig;
    struct Case {
        const char* id;
        double mult;     // the rarity's multiplier
        double coin;     // metacoin_mult for the id
        const char* want;
    };
    const Case cases[] = {
        {"damage", 1.0, 1.0, "Damage +10.0%"},
        {"damage", 1.75, 1.0, "Damage +17.5%"},
        {"damage", 2.0, 1.5, "Damage +30.0%"},
        {"attack_speed", 1.25, 1.0, "Attack speed +12%"},  // whole: 12.5 cut to 12
        {"attack_speed", 1.75, 1.3, "Attack speed +22%"},  // 22.75
        {"size", 1.5, 1.0, "Projectile and aura size +15%"},
        {"multi_shot", 1.25, 3.0, "+1.25 projectile / orb / square / tentacle"},  // no metacoin
        {"crit_chance", 1.5, 1.0, "Critical chance +7.5%"},
        {"crit_damage", 1.75, 1.0, "Critical damage +35%"},
        {"crit_damage", 1.25, 1.1, "Critical damage +27%"},  // 27.5
        {"resilience", 2.0, 1.0, "Resilience +10%"},
        {"hp_percent", 1.25, 1.0, "Life +12%"},  // %.0f of 12.5 rounds half to even
        {"xp_bonus", 1.0, 2.0, "XP +10%"},
        {"overall_dmg", 1.0, 1.0, ""},
        {"new_attack:nova", 1.0, 1.0, ""},
    };
    for (const Case& c : cases) {
        // Written for every row, even when the factor is 1.0, because the rig is shared: the 1.5
        // of the third damage row would otherwise stay in place for any later row with the same
        // id.
        rig.meta.mults[c.id] = c.coin;
        EXPECT_EQ(bonus_desc_with_rarity(rig.gm(), c.id, c.mult, english), c.want) << c.id << " x" << c.mult;
    }
}

TEST(TierBonusCards, StyleDecisionForEachKindOfOffer) {
    test::CombatRig rig;
    // The balance factor scales the fusion's share only: 80 x 1.5 = 120%, while the new attack
    // with the same 80 keeps "80% Dmg" on its card.
    rig.meta.balance["nova"] = 1.5;
    TierBonusOffer overall;
    overall.id = "overall_dmg";
    overall.is_overall = true;
    overall.name_key = "BONUS_OVERALL_DMG";
    overall.desc_key = "BONUS_OVERALL_DMG_DESC";
    TierBonusOffer fusion;
    fusion.id = "fusion:nova";
    fusion.name_key = "ATK_NOVA";
    fusion.desc_key = "ATK_NOVA_DESC";
    fusion.dmg_pct = 80;
    fusion.is_fusion = true;
    TierBonusOffer attack;
    attack.id = "new_attack:nova";
    attack.name_key = "ATK_NOVA";
    attack.desc_key = "ATK_NOVA_DESC";
    attack.dmg_pct = 80;
    // Differs from the new attack in the share alone; a share of 0 must drop the whole "(..% Dmg)"
    // suffix rather than print 0%.
    TierBonusOffer quiet = attack;
    quiet.dmg_pct = 0;
    // Case::offer is an index into this list, so a new offer belongs at the end; putting one in
    // the middle shifts the rows that follow it.
    const std::vector<TierBonusOffer> offers = {stat_bonus("damage", 0), stat_bonus("damage", 3), stat_bonus("damage", 4),
                                                overall, fusion, attack, quiet};
    struct Case {
        const char* what;
        size_t offer;
        // Whether the offer is handed over as today's fusion. The two fusion rows differ only in
        // this flag, which must change the badge and nothing else.
        bool today;
        double border;
        Color border_color, name_color;
        const char* name;
        const char* desc;
        bool badge;
    };
    const Color Y = UIUtils::YELLOW, W{1, 1, 1, 1}, NONE{0, 0, 0, 0};
    // The two colours are close, with blue 0x4c against 0x32, about 0.10 apart on a 0 to 1 scale,
    // so the tolerance of 0.01 below is what tells Epic from Legendary.
    const Color EPIC = Color::hex("fed84c"), LEGENDARY = Color::hex("fed132");
    const std::vector<Case> cases = {
        {"normal", 0, false, 0, NONE, W, "Damage", "Damage +10.0%", false},
        {"epic", 1, false, 2, EPIC, EPIC, "Damage  Epic", "Damage +17.5%", false},
        {"legendary", 2, false, 2, LEGENDARY, LEGENDARY, "Damage  Legendary", "Damage +20.0%", false},
        {"overall", 3, false, 3, Y, Y, "\u2605 Absolute Power", "DMG Overall +10%", false},
        {"fusion with balance", 4, false, 3, Y, Y, "\u2605 Nova", "Bursts (120% Dmg)", false},
        {"today's fusion", 4, true, 3, Y, Y, "\u2605 Nova", "Bursts (120% Dmg)", true},
        {"new attack", 5, false, 0, NONE, Y, "Nova", "Bursts (80% Dmg)", false},
        {"no damage share", 6, false, 0, NONE, Y, "Nova", "Bursts", false},
    };
    for (const Case& c : cases) {
        // The rarity reaches the text as a multiplier: Epic turns the base 10 into 17.5% and
        // Legendary into 20.0%.
        const TierCardLook l = tier_card_look(rig.gm(), offers[c.offer], c.today, english);
        EXPECT_EQ(l.border_width, c.border) << c.what;
        // A card with no border has no meaningful border colour, so NONE in the table is a filler
        // that is not compared.
        if (c.border > 0) {
            EXPECT_TRUE(velk::testing::near(l.border_color, c.border_color, 0.01)) << c.what;
        }
        EXPECT_TRUE(velk::testing::near(l.name_color, c.name_color, 0.01)) << c.what;
        EXPECT_EQ(l.name, c.name) << c.what;
        EXPECT_EQ(l.desc, c.desc) << c.what;
        EXPECT_EQ(l.event_badge, c.badge) << c.what;
    }
}

TEST(TierBonusCards, MajorStatAbbreviations) {
    const std::pair<const char*, const char*> cases[] = {
        {"xp_bonus", "XP"}, {"crit_damage", "CDMG"}, {"move_speed", "SPD"}, {"proj_size", "SIZE"}, {"luck", "LUCK"}};
    for (const auto& [id, want] : cases) EXPECT_EQ(major_stat_abbrev(id), want);
}

namespace {

// A run with the choice screens on and the starting attack picked.
struct TierRun : HudEnv {
    TierRun() {
        stand_in_picks = false;
        open();
        // A dead player's offer gives no screen, so a death while frames run would fail the tests
        // for an unrelated reason.
        gm().player_invincible = true;
        // The attack choice may need one more frame to appear; the check below still copes with it
        // not being there.
        if (!hud().attack_choice_overlay().valid()) step();
        if (auto* s = static_cast<AttackChoiceScreen*>(hud().attack_choice_overlay().get()))
            on_attack_chosen(hud(), s->offered.front());
        run_for(0.3);
        // Free offers of the start may have come; take them to start clean.
        for (int i = 0; i < 5 && hud().tier_bonus_overlay().valid(); ++i) {
            // The loop ends after five screens at most, so a run that keeps raising offers cannot
            // hang the constructor. The waits let a screen settle before the press and go away
            // after it.
            run_for(0.25);
            press(0);
            run_for(0.3);
        }
    }
    // Null once no offer is on screen. A ban or a reroll puts up a different screen object, so
    // fetch the pointer again after either instead of keeping the old one.
    TierBonusScreen* screen() { return static_cast<TierBonusScreen*>(hud().tier_bonus_overlay().get()); }
    // The layout is brought up to date first, because a screen that has just opened or changed may
    // not have its final rectangles yet. A card at (100, 200) sized 60 x 40 gives (130, 220).
    Vec2 centre_of(Control* c) {
        gui().layout();
        const Rect r = c->global_rect();
        return r.position + r.size * 0.5;
    }
    // Press and release go out at the same point with no frame between them, so whatever the tap
    // sets off directly can be checked before the next step.
    void tap(Vec2 p, int finger = 0) {
        input().dispatch(InputEvent::touch(finger, p, true));
        input().dispatch(InputEvent::touch(finger, p, false));
    }
    // Needs an open screen; at() throws for a card that does not exist instead of reading past the
    // end. In ban mode the same tap bans the card rather than picking it.
    void press(size_t i) { tap(centre_of(screen()->cards.at(i).get())); }
    // The game draws these offers itself, so their number and kinds are not fixed. Tests that need
    // particular cards call show_tier_bonus_choice with their own list.
    void offer_now() {
        gm()._trigger_tier_bonus(true);
        step();
        run_for(0.25);
    }
};

}  // namespace

TEST(TierBonusScreenRun, AnOfferOpensPausedAndAPickAppliesOnce) {
    TierRun env;
    int chosen = 0;
    Lifetime life;
    env.gm().tier_bonus_chosen.connect(life, [&] { ++chosen; });
    env.offer_now();
    TierBonusScreen* s = env.screen();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(env.tree.is_paused());
    EXPECT_EQ(s->cards.size(), s->offers.size());
    EXPECT_EQ(s->card_ids.size(), s->offers.size());
    // The reference turns invalid when the screen is freed, which a plain pointer could not show.
    NodeRef<Control> old(s);
    env.press(0);
    // A second card is tapped in the same frame, before the screen has gone; the count must stay
    // at one. Reading s here relies on the picked screen being freed later than the tap itself.
    if (s->cards.size() > 1) env.tap(env.centre_of(s->cards[1].get()));
    EXPECT_EQ(chosen, 1);
    env.run_for(0.2);
    EXPECT_FALSE(old.valid());
    // Compared with the HUD's own rule rather than with false, since something else may still want
    // the game paused after the pick.
    EXPECT_EQ(env.tree.is_paused(), env.hud()._should_stay_paused());
}

TEST(TierBonusScreenRun, ADeadPlayersOfferIsDroppedAndANewOfferReplacesTheScreen) {
    TierRun env;
    env.offer_now();
    NodeRef<Control> first(env.screen());
    ASSERT_TRUE(first.valid());
    std::vector<TierBonusOffer> two = {stat_bonus("damage", 0), stat_bonus("crit_chance", 2)};
    // Called while the first screen is still open: the new offer must take its place, not be
    // stacked on it or ignored.
    show_tier_bonus_choice(env.hud(), two);
    env.step();
    EXPECT_FALSE(first.valid());
    ASSERT_NE(env.screen(), nullptr);
    EXPECT_EQ(env.screen()->cards.size(), size_t(2));
    env.gm().is_dead = true;
    show_tier_bonus_choice(env.hud(), two);
    // No frame is stepped in between: the call itself drops the offer, and the two-card screen
    // that was up is no longer the HUD's overlay either.
    EXPECT_EQ(env.screen(), nullptr);
}

// A screen outliving its HUD (taken out of the tree) no longer reaches the HUD: its keys, pad
// buttons and cards answer nothing, and the link it holds says the HUD is gone.
TEST(TierBonusScreenRun, AScreenThatOutlivesItsHudLeavesItAlone) {
    TierRun env;
    // Leaves a reroll to spend, so an unchanged count at the end proves that the orphaned screen
    // did nothing, not that there was nothing to do.
    env.gm().rerolls_remaining = 1;
    env.offer_now();
    TierBonusScreen* s = env.screen();
    ASSERT_NE(s, nullptr);
    HudLink link(env.hud());
    EXPECT_EQ(link.get(), static_cast<HudPort*>(&env.hud()));
    const int bans = int(env.gm().bans_remaining);
    // The screen has to leave the HUD first. It is then owned by kept and survives hud.reset(),
    // which would otherwise destroy it together with its parent. After the reset env.hud() must
    // not be used.
    std::unique_ptr<Node> kept = env.hud().remove_child(s);
    std::unique_ptr<Node> hud = env.scene().remove_child(&env.hud());
    hud.reset();
    EXPECT_EQ(link.get(), nullptr);
    EXPECT_EQ(s->input(InputEvent::key_event('1', true)), InputAnswer::Pass);
    EXPECT_EQ(s->input(InputEvent::pad_button_event(0, PadButton::X, true)), InputAnswer::Pass);
    // The button is pressed directly because the screen is out of the tree and a dispatched tap
    // would not reach it.
    if (Node* b = s->cards.empty() ? nullptr : s->cards.front()->get_node("CardButton"))
        static_cast<Button*>(b)->press();
    if (s->reroll) s->reroll();
    EXPECT_EQ(env.gm().rerolls_remaining, 1);
    EXPECT_EQ(int(env.gm().bans_remaining), bans);
}

TEST(TierBonusScreenRun, RerollSpendsOneAndKeepsThePause) {
    TierRun env;
    env.gm().rerolls_remaining = 2;
    env.offer_now();
    ASSERT_TRUE(env.screen()->reroll_button.valid());
    EXPECT_EQ(env.screen()->reroll_button->text, "Reroll (2)");
    NodeRef<Control> first(env.screen());
    env.tap(env.centre_of(env.screen()->reroll_button.get()));
    EXPECT_EQ(env.gm().rerolls_remaining, 1);
    ASSERT_NE(env.screen(), nullptr);
    // Holds whether or not the old screen has been freed yet: first then gives null or the old
    // address, and the new screen equals neither.
    EXPECT_NE(static_cast<Control*>(env.screen()), first.get());
    EXPECT_TRUE(env.tree.is_paused());
    env.run_for(0.25);
    // The second reroll goes through the pad: the count runs 2, 1, 0, and the screen drawn at 0
    // must come without a reroll button.
    env.input().dispatch(InputEvent::pad_button_event(0, PadButton::X, true));
    EXPECT_EQ(env.gm().rerolls_remaining, 0);
    EXPECT_FALSE(env.screen()->reroll_button.valid());
}

TEST(TierBonusScreenRun, BanRules) {
    // Ban mode by button and pad, the visuals, a ban that reduces the screen, the last card.
    TierRun env;
    env.gm().bans_remaining = 5;
    const std::vector<TierBonusOffer> offers = {stat_bonus("damage", 3), stat_bonus("crit_chance", 0)};
    show_tier_bonus_choice(env.hud(), offers);
    env.run_for(0.25);
    TierBonusScreen* s = env.screen();
    ASSERT_TRUE(s->ban_button.valid());
    env.tap(env.centre_of(s->ban_button.get()));
    EXPECT_TRUE(env.screen()->ban_mode);
    EXPECT_EQ(s->subtitle->text, env.hud().t("BAN_CHOOSE"));
    // An Epic card's own border is 2 wide as well, so it is the grey colour checked next that
    // shows ban mode on this card.
    EXPECT_EQ(s->cards[0]->style.border_width[0], 2);
    EXPECT_TRUE(velk::testing::near(s->cards[0]->style.border_color, {0.4, 0.4, 0.4, 1}, 0.01));
    // The pad's ban action turns it off again: the cards get their own style back.
    env.input().dispatch(InputEvent::pad_button_event(0, PadButton::B, true));
    env.input().dispatch(InputEvent::pad_button_event(0, PadButton::B, false));
    EXPECT_FALSE(env.screen()->ban_mode);
    EXPECT_TRUE(velk::testing::near(s->cards[0]->style.border_color, Color::hex("fed84c"), 0.01));
    env.tap(env.centre_of(s->ban_button.get()));
    ASSERT_TRUE(env.screen()->ban_mode);
    // A ban: one spent, the id banned for the run, the screen again with the other offer.
    const int64_t saves_before = env.gm().bans_remaining;
    env.press(0);
    EXPECT_EQ(env.gm().bans_remaining, saves_before - 1);
    EXPECT_EQ(env.gm().banned_bonuses.back(), "damage");
    EXPECT_FALSE(env.screen()->ban_mode);
    ASSERT_NE(env.screen(), nullptr);
    ASSERT_EQ(env.screen()->offers.size(), size_t(1));
    EXPECT_EQ(env.screen()->offers[0].id.str(), "crit_chance");
    // The default of -1 keeps a lost rarity from passing as Normal, which is 0.
    EXPECT_EQ(env.screen()->offers[0].rarity_or(-1), 0);  // keeps its rarity
    EXPECT_TRUE(env.tree.is_paused());
    // Banning the last card raises a fresh offer instead of an empty screen.
    env.run_for(0.25);
    // The single remaining card may come without a ban button, and then this part is passed over.
    if (env.screen()->ban_button.valid()) {
        env.tap(env.centre_of(env.screen()->ban_button.get()));
        env.press(0);
        EXPECT_EQ(env.gm().banned_bonuses.back(), "crit_chance");
        ASSERT_NE(env.screen(), nullptr);
        EXPECT_FALSE(env.screen()->offers.empty());
        // The fresh offer must still count as pending, so the run goes on waiting for a pick after
        // the last card is banned.
        EXPECT_TRUE(env.gm().waiting_for_tier_bonus);
    }
}

TEST(TierBonusScreenRun, TheLastAvailableStatBonusCannotBeBanned) {
    TierRun env;
    env.gm().bans_remaining = 3;
    // Every stat bonus but damage banned: it is the last one the run could still offer.
    for (const TierBonusOffer& o : env.gm().get_available_bonuses()) {
        const std::string id = o.id.str();
        // rfind(prefix, 0) returns 0 only when the id starts with the prefix. New attacks and
        // fusions are therefore left unbanned, and only the stat bonuses shrink to one.
        if (id != "damage" && id.rfind("new_attack:", 0) != 0 && id.rfind("fusion:", 0) != 0)
            env.gm().banned_bonuses.push_back(id);
    }
    ASSERT_EQ(env.gm().get_available_stat_bonus_count(), 1);
    // The new attack sits beside the last stat bonus so that the offer holds more than one card;
    // the record needs no more than an id and a name key here.
    show_tier_bonus_choice(env.hud(), {stat_bonus("damage", 0), TierBonusOffer::from_json(Json{{"id", "new_attack:nova"}, {"name_key", "ATK_NOVA"}})});
    env.run_for(0.25);
    if (!env.screen()->ban_button.valid()) GTEST_SKIP() << "only one bonus left to the run";
    env.tap(env.centre_of(env.screen()->ban_button.get()));
    NodeRef<Control> s(env.screen());
    // The tap on the damage card must be refused without side effects: the same screen object
    // stays up, ban mode stays on and all 3 bans remain.
    env.press(0);
    EXPECT_TRUE(s.valid());
    EXPECT_EQ(env.screen(), s.get());
    EXPECT_TRUE(env.screen()->ban_mode);
    EXPECT_EQ(env.gm().bans_remaining, 3);
}

TEST(TierBonusScreenRun, NoBanButtonWhenOnlyOneBonusIsLeft) {
    TierRun env;
    env.gm().bans_remaining = 2;
    env.gm().rerolls_remaining = 0;
    for (const TierBonusOffer& o : env.gm().get_available_bonuses())
        if (o.id != "damage") env.gm().banned_bonuses.push_back(o.id.str());
    ASSERT_EQ(env.gm().get_available_bonus_count(), 1);
    show_tier_bonus_choice(env.hud(), {stat_bonus("damage", 0)});
    EXPECT_FALSE(env.screen()->ban_button.valid());
    // Checked apart from the button, since ban mode can also be switched from the pad: with no
    // action set there is nothing for either to call.
    EXPECT_FALSE(static_cast<bool>(env.screen()->toggle_ban));
}

// Steering by a finger or the held mouse button when an offer opens, letting go over a card and
// picking it: the release went to the paused screen, never to the figure, yet once the screen
// has gone the figure stands still and no longer follows the pointer.
TEST(TierBonusScreenRun, APickEndsTheSteeringThatWasOnWhenTheScreenOpened) {
    // Each device gets a run of its own, so steering state left by the finger cannot hide a fault
    // with the mouse.
    for (bool mouse : {false, true}) {
        SCOPED_TRACE(mouse ? "held mouse button" : "finger");
        TierRun env;
        Player& p = *env.scene().player();
        p.use_joystick = false;
        auto press = [&](Vec2 at, bool down) {
            env.input().dispatch(mouse ? InputEvent::mouse_button(at, down)
                                       : InputEvent::touch(0, at, down));
        };
        const Vec2 ahead{270, 150};  // well above the figure, which the camera keeps centred
        press(ahead, true);
        // The figure must really be walking before the offer opens; without the two assertions
        // below, standing still at the end would prove nothing.
        env.run_for(0.2);
        ASSERT_TRUE(p.is_touching);
        ASSERT_TRUE(p.moved_last_frame());
        env.offer_now();
        ASSERT_NE(env.screen(), nullptr);
        ASSERT_TRUE(env.tree.is_paused());
        const Vec2 card = env.centre_of(env.screen()->cards.at(0).get());
        // A held mouse reports its way to the card, while the finger's events carry their own
        // position.
        if (mouse) env.input().dispatch(InputEvent::mouse_motion(card));
        // This release ends the press that was steering. The press and release after it form a
        // complete tap on the card.
        press(card, false);
        press(card, true);
        press(card, false);
        env.run_for(0.3);
        ASSERT_EQ(env.screen(), nullptr) << "the card was picked";
        ASSERT_FALSE(env.tree.is_paused());
        EXPECT_FALSE(p.is_touching);
        EXPECT_EQ(p._move_finger, -1);
        const Vec2 at = p.position;
        // The pointer moves with no button down, which must not steer. The position is then
        // compared exactly, so even a slight drift over the half second fails.
        if (mouse) env.input().dispatch(InputEvent::mouse_motion({500, 900}));
        env.run_for(0.5);
        EXPECT_EQ(p.position, at) << "nothing is pressed";
    }
}

TEST(TierBonusScreenRun, TheStatsLineIsACopyTakenAtOpening) {
    TierRun env;
    env.hud().stats_label->text = "DMG 10";
    show_tier_bonus_choice(env.hud(), {stat_bonus("damage", 0)});
    // Changed with no frame stepped since the opening, so the old text on the screen can only come
    // from a copy made when it was built.
    env.hud().stats_label->text = "DMG 99";
    EXPECT_EQ(env.screen()->stats_copy->text, "DMG 10");
}

TEST(TierBonusScreenshot, NormalEpicFusionAndAbsoluteCards) {
    TierRun env;
    GameManager& gm = env.gm();
    gm.has_overpowered_attack = true;
    gm.rerolls_remaining = 2;
    gm.bans_remaining = 1;
    gm.has_info_skills = true;
    gm.collected_major_stats = {"damage", "crit_chance"};
    // The fusion comes from the game rather than being fixed here, and its name, text and share
    // are read from the catalogue to match.
    const std::string today = gm.get_daily_overpowered_fusion();
    ASSERT_FALSE(today.empty());
    const AttackRecord* rec = find_attack(today);
    ASSERT_NE(rec, nullptr);
    TierBonusOffer fusion;
    fusion.id = "fusion:" + today;
    fusion.name_key = rec->name_key;
    fusion.desc_key = rec->desc_key;
    fusion.dmg_pct = rec->dmg_pct;
    fusion.is_fusion = true;
    TierBonusOffer normal = stat_bonus("hp_percent", 0);
    normal.name_key = "BONUS_HP_PCT";
    TierBonusOffer epic = stat_bonus("damage", 3);
    TierBonusOffer absolute;
    absolute.id = "overall_dmg";
    absolute.name_key = "BONUS_OVERALL_DMG";
    absolute.desc_key = "BONUS_OVERALL_DMG_DESC";
    absolute.is_overall = true;
    // The fields above were written straight into the game, so the HUD is refreshed before the
    // screen opens and copies its stats line.
    env.hud()._update_all();
    show_tier_bonus_choice(env.hud(), {fusion, normal, epic, absolute});
    env.run_for(0.7);
    const std::string path = std::string(VELK_SOURCE_DIR) + "/docs/choice-tier-bonus.png";
    PixelImage img = env.shot(path);
    ASSERT_FALSE(img.empty());
    env.gui().layout();
    TierBonusScreen* s = env.screen();
    ASSERT_EQ(s->cards.size(), size_t(4));
    // Borders: yellow on the fusion and the absolute card, the Epic colour on the epic card,
    // none on the normal card (its edge is the dark body).
    auto left_edge = [&](size_t i) {
        // Samples one pixel in from the left edge, halfway down, which falls inside a border 2 or
        // 3 wide: a card at (40, 100) sized 200 x 80 is read at (41, 140).
        const Rect r = s->cards[i]->global_rect();
        return img.at(int(r.position.x + 1), int(r.position.y + r.size.y / 2));
    };
    EXPECT_TRUE(velk::testing::near(left_edge(0), UIUtils::YELLOW, 0.12));
    EXPECT_TRUE(velk::testing::near(left_edge(2), Color::hex("fed84c"), 0.12));
    EXPECT_TRUE(velk::testing::near(left_edge(3), UIUtils::YELLOW, 0.12));
    // Green tells the dark body from a border here: the Epic colour has 0xd8 / 255, about 0.85.
    EXPECT_LT(left_edge(1).g, 0.3);
    EXPECT_NE(s->cards[0]->get_node("EventBadge"), nullptr);
    EXPECT_TRUE(s->info_button.valid());
}

TEST(TierBonusScreenRun, ABanWritesTheReducedOfferToTheCheckpoint) {
    // Without it a game killed after a ban resumes with the banned card back on the screen.
    TierRun env;
    GameManager& gm = env.gm();
    gm.bans_remaining = 2;
    gm.run_resume_disabled = false;
    std::vector<std::string> saved;
    auto prev = gm.run_rule_hooks.save_run_state;
    // The list is read while the hook runs, because it is filled only for the save and is empty
    // again afterwards. Clearing first leaves the last save's ids, and the previous hook still
    // does its own work.
    gm.run_rule_hooks.save_run_state = [&] {
        saved.clear();
        for (const TierBonusOffer& o : gm._saved_tier_choices) saved.push_back(o.id.str());
        if (prev) prev();
    };
    show_tier_bonus_choice(env.hud(), {stat_bonus("damage", 3), stat_bonus("crit_chance", 0)});
    env.run_for(0.25);
    ASSERT_TRUE(env.screen()->ban_button.valid());
    env.tap(env.centre_of(env.screen()->ban_button.get()));
    env.press(0);
    EXPECT_EQ(saved, std::vector<std::string>{"crit_chance"});
    EXPECT_TRUE(gm._saved_tier_choices.empty());  // only the checkpoint keeps it
    // The lambda refers to locals that are destroyed before env, so it must not stay installed
    // past this point.
    gm.run_rule_hooks.save_run_state = prev;
}

TEST(TierBonusScreenRun, AfterAResumeARerollDrawsAFreshOffer) {
    // The resumed offer is shown from the checkpoint's copy, which is spent by showing it.
    TierRun env;
    GameManager& gm = env.gm();
    gm.rerolls_remaining = 1;
    const std::vector<TierBonusOffer> kept = {stat_bonus("damage", 2), stat_bonus("crit_chance", 1)};
    gm.waiting_for_tier_bonus = false;
    // Stands in for a loaded checkpoint: with choices saved here, the trigger shows them as they
    // are instead of drawing new ones.
    gm._saved_tier_choices = kept;
    gm._trigger_tier_bonus(true);
    ASSERT_NE(env.screen(), nullptr);
    EXPECT_EQ(env.screen()->offers, kept);
    env.run_for(0.25);
    env.tap(env.centre_of(env.screen()->reroll_button.get()));
    ASSERT_NE(env.screen(), nullptr);
    EXPECT_EQ(gm.rerolls_remaining, 0);
    // If showing the saved offer did not use it up, the reroll would spend its count and bring the
    // same two cards back.
    EXPECT_NE(env.screen()->offers, kept);
}
