// The run HUD over the real rules and run scene: start-up, the signal table, tier captions and
// bursts, the menu routing with its pause rule and swipes, the tier-bonus pick, the menu bar,
// the bottom band and the bestiary.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "hud/bestiary_row.h"
#include "hud/end_screen.h"
#include "hud/hud_effects.h"
#include "hud/hud_fixture.h"
#include "hud/hud_popups.h"
#include "hud/stand_in_screens.h"
#include "rules/bosses.h"
#include "text/tr.h"

using namespace velk;
using velk::test::HudEnv;

namespace {
// The rows a sidebar shows: its kept rows in order, the hidden ones left out.
std::vector<const BestiaryRow*> shown_rows(const Control* col) {
    std::vector<const BestiaryRow*> out;
    // A child of another type fails the cast and is left out, so headings or spacers in the column
    // never count. The pointers are borrowed from the column and hold only as long as it keeps
    // those rows.
    for (auto& c : col->children())
        if (auto* row = dynamic_cast<const BestiaryRow*>(c.get()); row && row->is_visible()) out.push_back(row);
    return out;
}
int count_entries(const Control* col) {
    return int(shown_rows(col).size());
}
// A boss row gets a star after its name, so a test that looks for "Jupiter*" checks the name and
// the boss frame in one comparison; a plain Jupiter row would not match.
std::vector<std::string> entry_names(const Control* col) {
    std::vector<std::string> out;
    for (const BestiaryRow* row : shown_rows(col)) out.push_back(row->mob_name + (row->boss ? "*" : ""));
    return out;
}
}  // namespace

TEST(HudStartup, BuildsBeforeTheRunAndRefreshesAtTheEndOfTheFirstFrame) {
    HudEnv env;
    env.open();
    Hud& hud = env.hud();
    // The whole list is compared, so a step that is added, dropped or moved fails the test. The
    // order carries the rule: the deferred refresh is queued before the last two steps.
    const std::vector<std::string> want = {"process_always", "gameplay_scene", "signals_1_26", "sidebar_panels",
                                           "wide_layout", "text_styles", "reality_label", "speedrun",
                                           "safe_area", "bottom_band", "update_all_deferred",
                                           "ability_bars_clock", "signals_27_36"};
    EXPECT_EQ(hud.start_log, want);
    EXPECT_EQ(hud.level_label->text, "Lv. 1");
    EXPECT_EQ(hud.tier_label->text, "Tier 1");
    EXPECT_EQ(hud.hp_bar->value, 1.0);
    EXPECT_FALSE(hud._is_any_screen_open());
    // The first attack was taken by the stand-in pick and the row follows it.
    EXPECT_EQ(int64_t(hud._attack_slots_container->child_count()), env.gm().get_max_attacks());
}

TEST(HudSignals, EachRowUpdatesItsWidgetAlsoWhilePaused) {
    HudEnv env;
    env.open();
    Hud& hud = env.hud();
    GameManager& gm = env.gm();
    // The tree is paused before the first signal, so each check below also proves that its handler
    // runs in a paused run. No frame is stepped between an emit and its check: the widget must
    // change inside the emit itself.
    env.tree.set_paused(true);
    gm.player_level = 7;
    gm.xp_changed.emit();
    EXPECT_EQ(hud.level_label->text, "Lv. 7");
    gm.player_current_hp = gm.player_max_hp / 2;
    gm.stats_changed.emit();
    EXPECT_NEAR(hud.hp_bar->value, 0.5, 1e-9);
    EXPECT_EQ(hud.hp_bar_label->text, GameManager::fmt(gm.player_max_hp / 2) + " / " + GameManager::fmt(gm.player_max_hp));
    // Both fields are needed: the balance stands at its maximum for the " (max)" mark, and the
    // ever-collected flag is set along with it before the label is expected to show.
    env.save().endergy_ever_collected = true;
    env.save().endergy = SaveManager::ENDERGY_MAX;
    gm.endergy_changed.emit();
    EXPECT_TRUE(hud.endergy_label->is_visible());
    EXPECT_NE(hud.endergy_label->text.find(" (max)"), std::string::npos);
    gm.tier_kill_progress = 10;
    gm.kills_changed.emit();
    EXPECT_NEAR(hud.tier_bar->value, gm.get_tier_progress(), 1e-9);
    // Matter: the counter and one drifting amount per rise, none for a fall.
    auto drifting = [&] {
        // The search starts and ends at position 0, so it is a prefix test: a name such as
        // "MatterGain2" counts too. Hidden labels are left out, so a label kept for reuse would
        // not count as a drifting amount.
        int n = 0;
        for (auto& c : hud.gold_label->parent()->children())
            if (c->name().rfind("MatterGain", 0) == 0 && static_cast<Label*>(c.get())->is_visible()) ++n;
        return n;
    };
    gm.gold += 25;
    gm.gold_changed.emit();
    EXPECT_EQ(hud.gold_label->text, "Matter " + GameManager::fmt(std::floor(gm.gold)));
    EXPECT_EQ(drifting(), 1);
    // After the fall the count is still 1, the amount of the earlier rise; a second one would mean
    // that a loss also drifts.
    gm.gold -= 10;
    gm.gold_changed.emit();
    EXPECT_EQ(drifting(), 1);
    env.run_for(1.5);  // the drifting amount goes while paused
    EXPECT_EQ(drifting(), 0);
}

TEST(HudTier, CaptionsForEveryPhase) {
    HudEnv env;
    env.open();
    Hud& hud = env.hud();
    GameManager& gm = env.gm();
    struct Case {
        std::function<void(GameManager&)> set;
        std::string caption;
    };
    // Each case sets only what its caption needs, and the numbers carry over from case to case. In
    // the fourth the highest tier is still 3 from the first, yet the caption must read "Tier 4",
    // so it comes from the wave. The two singularity cases also set the last-stand flag, so the
    // singularity's caption must win over "Last Stand".
    const Case cases[] = {
        {[](GameManager& g) { g.current_max_tier = 3; }, "Tier 3"},
        {[](GameManager& g) { g.in_glitch_phase = true; g.glitch_wave = 2; }, "Glitch 2"},
        {[](GameManager& g) { g.in_special_event = true; g.special_event_rare_name = "16-bits"; }, "GLITCH 16-bits"},
        {[](GameManager& g) { g.in_within_phase = true; g.within_wave = 4; }, "Tier 4"},
        {[](GameManager& g) { g.boss_active = true; g.current_max_tier = 11; g.chosen_path = Path::NONE; }, "BOSS: BOSS"},
        {[](GameManager& g) { g.in_last_stand = true; g.in_singularity = true; g.singularity_name = ""; }, "Singularity"},
        {[](GameManager& g) { g.in_last_stand = true; g.in_singularity = true; g.singularity_name = "Nova"; }, "Singularity \"Nova\""},
        {[](GameManager& g) { g.in_last_stand = true; g.stand_tier = 1; g.last_stand_wave = 5; }, "Last Stand 5"},
    };
    for (const Case& c : cases) {
        // Only the phase flags are cleared between cases; one left set could let an earlier phase
        // decide the next caption.
        gm.in_glitch_phase = gm.in_special_event = gm.in_within_phase = gm.boss_active = false;
        gm.in_last_stand = gm.in_singularity = false;
        c.set(gm);
        hud._update_tier();
        EXPECT_EQ(hud.tier_label->text, c.caption);
    }
    gm.in_last_stand = gm.in_singularity = false;
    // The event flag is the same as in the "GLITCH 16-bits" case, but here the mode is off, four
    // simulations are done and the rare name is "other". The caption then names the rift and does
    // not repeat that rare name.
    env.save().simulations_completed = 4;
    gm.in_special_event = true;
    gm.is_faille_mode = false;
    gm.special_event_rare_name = "other";
    hud._update_tier();
    EXPECT_EQ(hud.tier_label->text, "Rift 8-bits");
}

TEST(HudTier, OneBurstPerBossKillOrTierAdvance) {
    HudEnv env;
    env.open();
    Hud& hud = env.hud();
    GameManager& gm = env.gm();
    // Bursts are counted from here, so any played during start-up do not matter.
    const int start = hud.bursts_played;
    gm.tier_advanced.emit(2);  // a tier without a boss
    EXPECT_EQ(hud.bursts_played, start + 1);
    // Three signals arrive for one boss kill and add one burst, from start + 1 to start + 2. The
    // kill must therefore be remembered until the advance, which would otherwise play its own as
    // the lone advance above did.
    gm.boss_killed_visual.emit();
    gm.boss_defeated.emit();
    gm.tier_advanced.emit(3);  // the advance after a boss kill plays none
    EXPECT_EQ(hud.bursts_played, start + 2);
    // A boss tier's filled quota plays one burst, only once.
    gm.current_max_tier = 2;
    // The quota is asked of the rules rather than written as a number, so the bar is exactly full.
    // The second refresh sees the same full bar and must add nothing.
    gm.tier_kill_progress = double(gm.get_kills_to_advance());
    hud._update_tier();
    hud._update_tier();
    EXPECT_EQ(hud.bursts_played, start + 3);
    // The bursts are children of the HUD and must remove themselves; 1.1 seconds is long enough
    // for the last one to be gone.
    env.run_for(1.1);
    for (auto& c : hud.children()) EXPECT_NE(c->name(), "BarBurst");
}

// A floating text's sideways drift comes from its own seed: the same text drifts the same in
// every run, whatever texts were made before it.
TEST(HudEffects, AFloatingTextsDriftIsItsOwn) {
    // The first round's drift is the reference for the two later ones. A generator shared between
    // texts would have moved on by then and given them another value.
    double first_drift = 0;
    for (int made = 0; made < 3; ++made) {
        SceneTree tree;
        auto text = std::make_unique<FloatingText>();
        text->spread = 30;
        // The spread is set before the text enters the tree, and the velocity is read straight
        // after with no frame between, so the drift must be fixed by that moment. The tree owns
        // the text and takes it along at the end of the round.
        auto* t = static_cast<FloatingText*>(tree.root()->add_child(std::move(text)));
        if (made == 0) first_drift = t->velocity.x;
        // A drift of zero would make the comparison below hold without proving anything.
        EXPECT_NE(t->velocity.x, 0.0);
        EXPECT_EQ(t->velocity.x, first_drift) << "text " << made;
    }
}

TEST(HudTier, LevelUpTextCountsOnlyTheGain) {
    HudEnv env;
    // The setting is switched on before the HUD opens, so the level-up text is enabled from the
    // start.
    env.save().hud_level_up = true;
    env.open();
    Hud& hud = env.hud();
    GameManager& gm = env.gm();
    // The loop does not stop at the first match, so it returns the last floating text among the
    // children; older ones may still be on their way out.
    auto last_text = [&]() -> std::string {
        std::string t;
        for (auto& c : hud.children())
            if (auto* f = dynamic_cast<FloatingText*>(c.get())) t = f->text;
        return t;
    };
    // The HUD starts at level 1, so 4 gives +3. The next signal at level 5 must give +1, not +4:
    // the HUD has to move its remembered level forward after each text.
    gm.player_level = 4;
    gm.level_up.emit();
    EXPECT_EQ(last_text(), "+3 LEVEL");
    gm.player_level = 5;
    gm.level_up.emit();
    EXPECT_EQ(last_text(), "+1 LEVEL");
}

// The same menu is opened and closed over one keeper at a time. The menu must go in each case;
// only the pause differs.
TEST(HudMenus, PauseKeepersDecideWhetherAClosingMenuUnpauses) {
    struct Case {
        const char* keeper;
        bool stays_paused;
    };
    // Only the first row expects the run to resume. The others name something that waits for the
    // player, and a menu closing on top of it must not start the run behind it.
    const Case cases[] = {{"", false},          {"tier_bonus", true}, {"attack_choice", true},
                          {"quest", true},      {"fusion", true},     {"story", true},
                          {"unlock_popup", true}, {"game_over", true}};
    for (const Case& c : cases) {
        HudEnv env;
        env.open();
        env.with_test_menus();
        Hud& hud = env.hud();
        const std::string k = c.keeper;
        if (k == "unlock_popup") hud.open_kept_popup("Keeper", 0, nullptr);
        else if (k == "game_over") hud.show_game_over();
        else test::push_screen_of(hud, k);
        // The same call opens and closes the character screen. Opening pauses in each case, so the
        // check after the second call shows what the closing alone decides.
        hud._nav_toggle_entity();
        EXPECT_TRUE(env.tree.is_paused()) << k;
        EXPECT_EQ(hud._get_active_menu(), MENU_ENTITY);
        hud._nav_toggle_entity();
        EXPECT_EQ(hud._get_active_menu(), MENU_NONE);
        EXPECT_EQ(env.tree.is_paused(), c.stays_paused) << k;
    }
}

TEST(HudMenus, BackClosesTheNewestPopupByItsOwnWayOut) {
    HudEnv env;
    env.open();
    Hud& hud = env.hud();
    env.tree.set_paused(true);
    int own_closed = 0;
    // The popups are opened in this order so that the newest is the one with its own way out;
    // closing must start there and not with the older one.
    KeptPopup* plain = hud.open_kept_popup("Plain", 0, nullptr);
    KeptPopup* own = hud.open_kept_popup("Own", 0, nullptr);
    // A way out replaces the plain closing, so it has to close the popup itself. Without that call
    // the popup would stay on top and the next back would reach it again.
    own->set_way_out([&own_closed, own] {
        ++own_closed;
        own->close();
    });
    ASSERT_TRUE(hud._close_top_popup());
    EXPECT_EQ(own_closed, 1);
    EXPECT_TRUE(env.tree.is_paused());  // the plain popup still keeps the pause
    ASSERT_TRUE(hud._close_top_popup());
    // Deletion is only queued, so the pointer can still be read here; it would not hold after the
    // frame that frees the popup.
    EXPECT_TRUE(plain->is_queued_for_deletion());
    EXPECT_FALSE(env.tree.is_paused());
    // With no popup left the call reports false, so a caller can tell that back was not used up
    // here.
    EXPECT_FALSE(hud._close_top_popup());
}

TEST(HudMenus, OneMenuAtATimeAndASidePanelWaitsForTheMenus) {
    HudEnv env;
    env.open();
    env.with_test_menus();
    Hud& hud = env.hud();
    hud._nav_toggle_entity();
    // The switch must not pass through the closing that unpauses, or the run would move on between
    // two menus.
    hud._nav_toggle_velk();  // closes the character screen silently, stays paused
    EXPECT_EQ(hud._get_active_menu(), MENU_SHOP);
    EXPECT_FALSE(hud.character_screen().valid());
    EXPECT_TRUE(env.tree.is_paused());
    // The currency box belongs to the shop: it is shown while the shop is open and must go when
    // the shop closes by its own button, as checked at the end.
    EXPECT_TRUE(hud._nav_currency_box->is_visible());
    // A side panel closing over the shop keeps the pause.
    hud._unpause_by_rule(Hud::Closing::SidePanel);
    EXPECT_TRUE(env.tree.is_paused());
    // The shop's own return button.
    hud.shop_overlay()->closed.emit();
    EXPECT_FALSE(hud.shop_overlay().valid());
    EXPECT_FALSE(env.tree.is_paused());
    EXPECT_FALSE(hud._nav_currency_box->is_visible());
}

TEST(HudMenus, SwipeThresholdsAndOrder) {
    struct Case {
        Vec2 travel;
        bool switches;
    };
    // Two rules meet here. A flat swipe counts from 80 on: -80 switches, -79 does not. The
    // sideways travel must also clearly outweigh the upright one: 80 against 60 is too steep,
    // while 100 against 60 passes. The sign of either part does not matter to the rule.
    const Case cases[] = {{{80, -60}, false}, {{100, 60}, true}, {{-79, 0}, false}, {{-80, 0}, true}};
    for (const Case& c : cases) {
        HudEnv env;
        env.open();
        env.with_test_menus();
        Hud& hud = env.hud();
        hud._nav_toggle_velk();
        // The count is taken after the shop has opened, so only a switch made by the swipe can
        // change it.
        const int before = hud.menu_switches();
        env.touch({200, 500}, Vec2{200, 500} + c.travel);
        EXPECT_EQ(hud.menu_switches(), before + (c.switches ? 1 : 0)) << c.travel.x << "," << c.travel.y;
        // Only the shop and the character screen are in the order: either way leads to the other.
        EXPECT_EQ(hud._get_active_menu(), c.switches ? MENU_ENTITY : MENU_SHOP);
    }
    HudEnv env;
    env.open();
    env.with_test_menus();
    Hud& hud = env.hud();
    hud._nav_toggle_dps();  // the meter alone: no swipe
    EXPECT_TRUE(env.tree.is_paused());
    // 300 units sideways is far over the threshold, so the count staying at 0 comes from the
    // meter, which has no place in the menu order, and not from a short swipe.
    env.touch({100, 500}, {400, 500});
    EXPECT_EQ(hud.menu_switches(), 0);
    hud._nav_toggle_dps();
    EXPECT_FALSE(env.tree.is_paused());
    env.save().endergy_upgrades_unlocked = true;
    env.save().last_stand_ever_played = true;
    // The unlocks add their menus in front of the shop, in the same left-to-right order as the
    // buttons of the menu bar.
    EXPECT_EQ(hud._get_menu_order(), (std::vector<int>{MENU_ABSOLUTE, MENU_ENDERGY, MENU_SHOP, MENU_ENTITY}));
}

TEST(HudPick, AppliedOnceAndClosedAfterADelay) {
    HudEnv env;
    env.open();
    Hud& hud = env.hud();
    GameManager& gm = env.gm();
    hud.auto_pick = false;
    gm._trigger_tier_bonus(true);
    env.step();
    ASSERT_TRUE(gm.waiting_for_tier_bonus);
    TierBonusScreen* screen = hud.tier_bonus_overlay().get();  // the offer's own screen
    ASSERT_NE(screen, nullptr);
    // The offers are copied, because the screen that holds them is deleted before the test ends.
    const auto offer = screen->offers;
    ASSERT_FALSE(offer.empty());
    const std::string id = offer.front().id.str();
    ASSERT_NE(screen->card_of(id), nullptr);
    // The raw pointer cannot tell whether the screen still exists; this reference can, and it is
    // what the last checks ask.
    NodeRef<TierBonusScreen> sref(screen);
    int chosen = 0;
    Lifetime life;
    gm.tier_bonus_chosen.connect(life, [&] { ++chosen; });
    // Two quick taps on two cards: only the first is applied.
    hud._on_tier_bonus_clicked(id);
    // With a single offer the second tap repeats the first card, so the double tap is tried either
    // way.
    hud._on_tier_bonus_clicked(offer.size() > 1 ? offer[1].id.str() : id);
    EXPECT_EQ(chosen, 1);
    EXPECT_TRUE(screen->choice_made);
    // Leaving the stack and being deleted are two steps. The screen no longer counts as open, but
    // it still exists for a moment and the run stays paused until it goes.
    EXPECT_FALSE(hud.tier_bonus_overlay().valid());  // off the stack at once
    EXPECT_TRUE(env.tree.is_paused());
    env.step(3);  // 0.05 s: the old screen still there
    EXPECT_TRUE(sref.valid());
    // Three steps make 0.05 s, so these six bring the total to nine steps, 0.15 s. The closing
    // must fall between the two, and it must not apply the bonus a second time.
    env.step(6);
    EXPECT_FALSE(env.tree.is_paused());
    EXPECT_EQ(chosen, 1);
    EXPECT_FALSE(sref.valid());
}

TEST(HudPick, AnEchoKeepsThePause) {
    HudEnv env;
    env.open();
    Hud& hud = env.hud();
    hud.auto_pick = false;
    TierBonusScreen* screen = test::push_tier_screen(hud);
    // The screen is pushed without a real offer, so the card that the choice refers to is entered
    // by hand.
    screen->card_ids["damage"] = screen->add<Control>("Card");
    hud._on_tier_bonus_chosen("damage");
    test::push_tier_screen(hud);  // the second offer opened
    // The first screen's delayed closing runs within this time, since the test above sees it done
    // after 0.15 s. It must find the second offer open and leave the pause alone.
    env.run_for(0.3);
    EXPECT_TRUE(env.tree.is_paused());
}

TEST(HudMenuBar, ButtonsByUnlockAndTheCornerButtons) {
    HudEnv env;
    env.save().endergy_upgrades_unlocked = false;
    env.open();
    Hud& hud = env.hud();
    // The character and shop buttons need no unlock; the other two appear only with theirs.
    EXPECT_TRUE(hud._nav_entity_btn.valid());
    EXPECT_TRUE(hud._nav_velk_btn.valid());
    EXPECT_FALSE(hud._nav_endergy_btn.valid());
    EXPECT_FALSE(hud._nav_absolute_btn.valid());
    EXPECT_EQ(hud._nav_velk_btn->text, "MATTER");
    // Places run leftwards from -10. The four offsets fit buttons 78 wide with 5 between them: the
    // first spans -10 to -88, the next starts at -93, the third ends at -254 and the fourth at
    // -337.
    EXPECT_DOUBLE_EQ(hud._nav_entity_btn->offset_right, -10);
    EXPECT_DOUBLE_EQ(hud._nav_velk_btn->offset_right, -93);
    env.save().last_stand_ever_played = true;
    // Writing to the save sends no signal, so the bar is rebuilt by hand here; further down the
    // unlock signal must do it.
    hud._build_nav_bar();
    EXPECT_DOUBLE_EQ(hud._nav_absolute_btn->offset_left, -254);
    env.save().endergy_upgrades_unlocked = true;
    env.gm().boss_ability_unlocked.emit("t", "d");
    // The new button takes the place nearer the shop and pushes the other one a place outwards,
    // from -254 to -337.
    EXPECT_DOUBLE_EQ(hud._nav_endergy_btn->offset_left, -254);
    EXPECT_DOUBLE_EQ(hud._nav_absolute_btn->offset_left, -337);
    // EVENT and DPS.
    env.gm().has_dps_meter = true;
    env.gm().has_event_toggle = true;
    hud._build_nav_bar();
    ASSERT_TRUE(hud._nav_event_btn.valid());
    ASSERT_TRUE(hud._nav_dps_btn.valid());
    const bool was = env.save().events_disabled;
    hud._nav_event_btn->pressed.emit();
    EXPECT_NE(env.save().events_disabled, was);
    // The strike over the button follows the setting only on the next frame, hence the step before
    // it is checked.
    env.step();
    EXPECT_EQ(hud._event_btn_strike->is_visible(), env.save().events_disabled);
    hud._nav_event_btn->pressed.emit();
    EXPECT_EQ(env.save().events_disabled, was);
    env.with_test_menus();
    hud._nav_toggle_entity();
    // The meter's button is taken away while a menu is open and must come back when the menu
    // closes, not merely be hidden.
    EXPECT_FALSE(hud._nav_dps_btn.valid());
    hud._nav_toggle_entity();
    EXPECT_TRUE(hud._nav_dps_btn.valid());
}

TEST(HudBottom, AttackSlotsBorderRingAndFusionBadge) {
    HudEnv env;
    env.open();
    Hud& hud = env.hud();
    GameManager& gm = env.gm();
    gm.has_fusion_slot = true;
    gm.fusion_slot_active = false;
    gm.has_overpowered_attack = true;
    // The name may be empty, so the ring checks below run only when there is one. It is added as
    // the newest attack, after the one taken at start-up, and so never lands in slot 0.
    const std::string op = gm.get_daily_overpowered_fusion();
    if (!op.empty()) gm.unlocked_attacks.push_back(op);
    gm.attack_chosen.emit();
    const auto& slots = hud._attack_slots_container->children();
    ASSERT_EQ(int64_t(slots.size()), gm.get_max_attacks());
    // An attack beyond the last slot has no place to show a ring. When it fits, it sits at the
    // last unlocked index, and slot 0 must stay without one.
    if (!op.empty() && gm.unlocked_attacks.size() <= slots.size()) {
        const Node* s = slots[gm.unlocked_attacks.size() - 1].get();
        EXPECT_NE(s->find_child("OpDailyRing", false), nullptr);
        EXPECT_EQ(slots[0]->find_child("OpDailyRing", false), nullptr);
    }
    ASSERT_TRUE(hud._fusion_slot_badge.valid());
    EXPECT_NE(hud._fusion_slot_badge->find_child("Cross", false), nullptr);
    // The badge acts on a finger's press.
    env.step();
    InputEvent tap;
    tap.type = InputEvent::Type::Touch;
    tap.pressed = true;
    Control* badge = hud._fusion_slot_badge.get();
    Rect r = badge->global_rect();
    tap.position = r.center();
    // Only the press is sent, with no release after it, so the slot must switch on the press
    // alone.
    env.input().dispatch(tap);
    EXPECT_TRUE(gm.fusion_slot_active);
    // The badge is fetched again through its reference, because the tap may have rebuilt it and
    // left the earlier pointer stale.
    EXPECT_EQ(hud._fusion_slot_badge->find_child("Cross", false), nullptr);
}

TEST(HudBottom, StatsLinesAndClock) {
    HudEnv env;
    env.save().show_clock = true;
    env.open();
    Hud& hud = env.hud();
    GameManager& gm = env.gm();
    // The time source is replaced so that the text is known; 9 and 5 also show that both parts are
    // padded to two digits.
    hud.local_time = [] { return std::pair<int, int>{9, 5}; };
    env.step();
    EXPECT_EQ(hud._clock_label->text, "09:05");
    EXPECT_DOUBLE_EQ(hud._clock_label->offset_top, -32);
    gm.has_event_toggle = true;  // the clock moves clear above the EVENT button
    env.step();
    EXPECT_DOUBLE_EQ(hud._clock_label->offset_top, -72);
    // A bonus offer on screen hides the clock, although its setting is still on.
    test::push_tier_screen(hud);
    env.step();
    EXPECT_FALSE(hud._clock_label->is_visible());
    env.save().hud_advanced_stats = true;
    // Values past a limit are shown cut to it and marked: 25 projectiles read 20, 95 percent
    // resilience reads 90. Attack speed 650 is printed as given with the mark, and size 5.0
    // becomes 500 percent. The critical limit is asked of the rules, so the check follows it if it
    // moves.
    gm.projectile_count = 25;
    gm.resilience_percent = 95;
    gm.crit_chance = 180;
    gm.attack_speed_percent = 650;
    gm.projectile_size = 5.0;
    hud._update_stats();
    const std::string& s = hud.stats_label->text;
    EXPECT_NE(s.find("PROJ 20 max"), std::string::npos) << s;
    EXPECT_NE(s.find("RES 90% max"), std::string::npos) << s;
    EXPECT_NE(s.find("CRIT " + std::to_string(int(gm.get_crit_cap())) + "% max"), std::string::npos) << s;
    EXPECT_NE(s.find("ASPD 650% max"), std::string::npos) << s;
    EXPECT_NE(s.find("SIZE 500% max"), std::string::npos) << s;
    // With the setting off the same label falls back to the short form, which must begin with "ATK
    // ".
    env.save().hud_advanced_stats = false;
    hud._update_stats();
    EXPECT_EQ(hud.stats_label->text.rfind("ATK ", 0), 0u);
}

TEST(HudBestiary, ContentsPerPhase) {
    HudEnv env;
    env.open();
    Hud& hud = env.hud();
    GameManager& gm = env.gm();
    // Tier 1: only the current column.
    hud._bestiary_last_tier = -1;
    hud._update_bestiary();
    env.step();
    EXPECT_GT(count_entries(hud.bestiary_container), 0);
    EXPECT_EQ(count_entries(hud.bestiary_container_prev), 0);
    EXPECT_FALSE(hud.bestiary_panel_prev->is_visible());  // no empty frame
    hud._update_bestiary();  // the same key keeps it hidden
    EXPECT_FALSE(hud.bestiary_panel_prev->is_visible());
    // A boss fight on tier 19: both bosses framed.
    gm.current_max_tier = 19;
    gm.boss_active = true;
    hud._update_bestiary();
    EXPECT_TRUE(hud.bestiary_panel_prev->is_visible());
    const auto cur = entry_names(hud.bestiary_container);
    const auto prev = entry_names(hud.bestiary_container_prev);
    EXPECT_NE(std::find(cur.begin(), cur.end(), "Jupiter*"), cur.end());
    EXPECT_NE(std::find(prev.begin(), prev.end(), "Terra*"), prev.end());
    // The same key does no work; a glitch event keeps the list.
    const int rebuilds = hud.bestiary_rebuilds;
    hud._update_bestiary();
    gm.in_special_event = true;
    gm.is_faille_mode = false;
    gm.special_event_started.emit();
    EXPECT_EQ(hud.bestiary_rebuilds, rebuilds);
    // The event and boss flags are cleared first, so that the last stand alone decides the list.
    gm.in_special_event = false;
    gm.boss_active = false;
    // A last stand's first wave: two entities of level 3,000.
    gm.in_last_stand = true;
    gm.last_stand_wave = 1;
    hud._update_bestiary();
    const auto ls = entry_names(hud.bestiary_container);
    ASSERT_EQ(ls.size(), 2u);
    EXPECT_EQ(ls[0], "Lv.3000 Entity \u25A1");
    EXPECT_EQ(ls[1], "Lv.3000 Entity \u25A0");
    // The setting off hides both.
    env.save().show_enemy_list = false;
    hud._update_bestiary();
    EXPECT_FALSE(hud.bestiary_panel->is_visible());
    EXPECT_FALSE(hud.bestiary_panel_prev->is_visible());
}

TEST(HudBestiary, ScaledValuesOfATierCreature) {
    HudEnv env;
    env.open();
    Hud& hud = env.hud();
    GameManager& gm = env.gm();
    hud._bestiary_last_tier = -1;
    hud._update_bestiary();
    ASSERT_GT(count_entries(hud.bestiary_container), 0);
    // The row keeps its health and damage as numbers, so they can be compared with the rules
    // without reading them back from the text.
    const BestiaryRow* row = shown_rows(hud.bestiary_container).back();
    const std::string name = row->mob_name;
    for (const MobData& m : env.scene().mob_database().mobs)
        if (m.mob_name == name && m.tier == 1) {
            // The row must hold the database value times the current simulation's multiplier,
            // which is what the player really meets.
            EXPECT_NEAR(row->hp, m.get_max_hp() * gm.get_simulation_mob_hp_mult(), 1e-6);
            EXPECT_NEAR(row->dmg, m.get_damage() * gm.get_simulation_mob_dmg_mult(), 1e-6);
        }
}

// The sidebars keep their rows and refill them: a HUD that went through longer and shorter
// lists, bosses, a last stand and a glitch shows, at each step, exactly the rows (texts, frame,
// picture, tint, place) that a HUD filling its rows for the first time at that state shows.
TEST(HudBestiary, RefilledRowsShowWhatAFirstFillShows) {
    struct State {
        int64_t tier;
        bool boss;
        Path path;
        int hell;
        int64_t last_stand_wave;  // 0: not in a last stand
        bool glitch;
    };
    // The order is chosen to leave traces: bosses are followed by plain tiers, a long list by a
    // last stand, and the walk ends on a plain tier 2. A frame, tint or extra row left from an
    // earlier state would show up in the next comparison.
    const State states[] = {
        {1, false, Path::NONE, 0, 0, false},   {19, true, Path::NONE, 0, 0, false},
        {7, false, Path::MER, 0, 0, false},    {33, false, Path::TERRE, 0, 0, false},
        {2, false, Path::NONE, 0, 2, false},   {20, true, Path::NONE, 10, 0, false},
        {10, false, Path::NONE, 0, 0, true},   {34, true, Path::NONE, 3, 0, false},
        {2, false, Path::NONE, 0, 0, false},
    };
    // The comparison is generated from the fields, so one added here is compared as well; it only
    // has to be filled in where the rows are collected.
    struct Shown {
        std::string name, line1, line2;
        bool boss, picture, icon, black, clip;
        double hp, dmg;
        Color color, tint;
        OutlineLook::Kind look;
        Vec2 texture;
        Rect rect;
        bool operator==(const Shown&) const = default;
    };
    // One line a row, so that a difference reads at once.
    auto describe = [](const std::vector<Shown>& rows) {
        std::string out;
        for (const Shown& r : rows) {
            // Only the numbers go through this buffer; the texts are joined as strings, so a long
            // name cannot be cut. The numbers are printed rounded while the comparison is exact,
            // so two rows may print alike and still differ.
            char buf[256];
            std::snprintf(buf, sizeof buf, " b%d p%d i%d k%d c%d hp%.6g dmg%.6g col%.3f,%.3f,%.3f tint%.2f look%d tex%gx%g rect%g,%g,%g,%g\n",
                          r.boss, r.picture, r.icon, r.black, r.clip, r.hp, r.dmg, r.color.r, r.color.g, r.color.b,
                          r.tint.r, int(r.look), r.texture.x, r.texture.y, r.rect.position.x, r.rect.position.y,
                          r.rect.size.x, r.rect.size.y);
            out += r.name + " | " + r.line1 + " | " + r.line2 + buf;
        }
        return out;
    };
    // Each field of the state is written, also when it is zero or false, so nothing of the
    // previous state stays in the rules.
    auto apply = [](HudEnv& env, const State& st) {
        GameManager& gm = env.gm();
        gm.current_max_tier = st.tier;
        gm.boss_active = st.boss;
        gm.chosen_path = st.path;
        gm.in_glitch_phase = st.glitch;
        gm.in_last_stand = st.last_stand_wave > 0;
        gm.last_stand_wave = st.last_stand_wave;
        env.save().hell_level = st.hell;
        Hud& hud = env.hud();
        // Both remembered keys are set to values that no tier or wave has, so the update refills
        // the columns in the kept HUD and in the new one. The step after it lets the layout settle
        // before places are read.
        hud._bestiary_last_tier = -1;
        hud._ls_bestiary_wave = -1;
        hud._update_bestiary();
        env.step();
    };
    auto shown = [](const Control* col) {
        std::vector<Shown> out;
        // The black flag is read only while the icon is visible: what a hidden icon still holds
        // cannot be seen and must not count as a difference. A missing texture is recorded as size
        // zero.
        for (const BestiaryRow* r : shown_rows(col))
            out.push_back({r->mob_name, r->name_line->text, r->stats_line->text, r->boss, r->picture->is_visible(),
                           r->icon->is_visible(), r->icon->is_visible() && r->icon->black, r->text->clip_contents(), r->hp, r->dmg,
                           r->name_line->font_color, r->picture->modulate, r->picture->look.kind,
                           r->picture->texture.valid() ? r->picture->texture.size() : Vec2{}, r->rect()});
        return out;
    };
    HudEnv kept;
    kept.open();
    for (const State& st : states) {
        SCOPED_TRACE("tier " + std::to_string(st.tier) + (st.boss ? " boss" : "") +
                     (st.last_stand_wave ? " last stand" : "") + (st.glitch ? " glitch" : ""));
        apply(kept, st);
        // A new environment for each state means its rows have never held anything else, which
        // makes it the reference for the kept one.
        HudEnv first;
        first.open();
        apply(first, st);
        const Hud& a = kept.hud();
        const Hud& b = first.hud();
        // Two empty columns would be equal, so the reference must show something first.
        EXPECT_FALSE(shown(b.bestiary_container).empty());
        EXPECT_TRUE(shown(a.bestiary_container) == shown(b.bestiary_container))
            << describe(shown(a.bestiary_container)) << "--- first fill:\n" << describe(shown(b.bestiary_container));
        EXPECT_TRUE(shown(a.bestiary_container_prev) == shown(b.bestiary_container_prev))
            << describe(shown(a.bestiary_container_prev)) << "--- first fill:\n"
            << describe(shown(b.bestiary_container_prev));
        EXPECT_EQ(a.bestiary_panel_prev->is_visible(), b.bestiary_panel_prev->is_visible());
        EXPECT_EQ(entry_names(a.bestiary_container), entry_names(b.bestiary_container));
        EXPECT_EQ(entry_names(a.bestiary_container_prev), entry_names(b.bestiary_container_prev));
    }
}

// The creatures' pictures are read when the run starts: listing a creature for the first time
// at a tier change or a boss reads and decodes nothing in that frame.
TEST(HudBestiary, ATierChangeReadsNoPicture) {
    HudEnv env;
    env.open();
    Hud& hud = env.hud();
    GameManager& gm = env.gm();
    Images& images = env.services->get<Images>();
    // The worker decodes them; the frames' poll hands them over (the app polls every frame).
    for (int i = 0; i < 4000 && images.counts().waiting > 0; ++i) {
        images.poll();
        // The count is checked again after the poll, so the last picture costs no extra wait. With
        // 5 ms a round, 4000 rounds sleep for at most about 20 seconds.
        if (images.counts().waiting > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // With pictures still waiting, the counts below could change for reasons that have nothing to
    // do with the tier change.
    ASSERT_EQ(images.counts().waiting, 0);
    const Images::Counts before = images.counts();
    for (const int64_t tier : {3, 5, 19, 26, 33}) {
        gm.current_max_tier = tier;
        gm.boss_active = tier == 19;
        hud._update_bestiary();
        EXPECT_GT(count_entries(hud.bestiary_container), 0) << tier;
        // Neither a decode in this thread nor a wait for the worker may be added, since either
        // would hold up the frame.
        EXPECT_EQ(images.counts().decoded_here, before.decoded_here) << tier;
        EXPECT_EQ(images.counts().awaited, before.awaited) << tier;
        // A row without a picture passes; what fails is one that shows a placeholder because its
        // real picture was not ready.
        for (const BestiaryRow* row : shown_rows(hud.bestiary_container))
            EXPECT_FALSE(row->picture->texture.valid() && row->picture->texture.is_placeholder()) << row->mob_name;
    }
}

TEST(HudMenus, MenusNotBuiltYetOpenNothingAndKeepTheRunGoing) {
    HudEnv env;
    // The unlocks are set so that the buttons exist: the test is about pressing a button whose
    // menu has no factory.
    env.save().endergy_upgrades_unlocked = true;
    env.save().last_stand_ever_played = true;
    env.open();
    Hud& hud = env.hud();
    hud.set_menu_factory(MENU_ENDERGY, nullptr);
    hud.set_menu_factory(MENU_ABSOLUTE, nullptr);
    ASSERT_TRUE(hud._nav_endergy_btn.valid() && hud._nav_absolute_btn.valid());
    hud._nav_endergy_btn->pressed.emit();
    hud._nav_absolute_btn->pressed.emit();
    // The press must find out that there is nothing to open before it pauses, or the run would
    // stand still with no menu to close.
    EXPECT_EQ(hud._get_active_menu(), MENU_NONE);
    EXPECT_FALSE(env.tree.is_paused());
}

TEST(HudMenus, ASecondFingerTapsTheMenuBar) {
    HudEnv env;
    env.open();
    env.with_test_menus();
    Hud& hud = env.hud();
    env.step();
    InputEvent tap;
    tap.type = InputEvent::Type::Touch;
    tap.pressed = true;
    tap.finger = 1;
    tap.position = hud._nav_entity_btn->global_rect().center();
    env.input().dispatch(tap);
    EXPECT_EQ(hud._get_active_menu(), MENU_ENTITY);
    // The flag is read from the same event that was dispatched, so the bar has to mark it there.
    EXPECT_TRUE(tap.handled);
}

TEST(HudMenuBar, AClickedButtonKeepsItsLabelAfterThePress) {
    HudEnv env;
    env.open();
    env.with_test_menus();
    Hud& hud = env.hud();
    env.step();
    // The shop's button is clicked first and the character's while the shop is open, so the second
    // round also covers a click that replaces a menu.
    for (NodeRef<Button>* ref : {&hud._nav_velk_btn, &hud._nav_entity_btn}) {
        Button* b = ref->get();
        ASSERT_NE(b, nullptr);
        const Vec2 at = b->global_rect().center();
        for (bool down : {true, false}) env.input().dispatch(InputEvent::mouse_button(at, down));
        env.step(2);
        // The press may rebuild the bar, so the button is fetched again instead of using the
        // pointer from before the click.
        b = ref->get();
        ASSERT_NE(b, nullptr);
        EXPECT_NE(hud._get_active_menu(), MENU_NONE) << b->text;
        // The clicked button holds the focus; its label still shows, light on the dark button.
        EXPECT_TRUE(b->has_focus()) << b->text;
        const PixelImage img = env.shot(::testing::TempDir() + "velk-nav-click.png");
        const Rect r = b->global_rect();
        int light = 0;
        // The margins of 4 and 6 pixels keep the button's border out of the count, so light pixels
        // there cannot pass for the label.
        for (int y = int(r.position.y) + 4; y < int(r.end().y) - 4; ++y)
            for (int x = int(r.position.x) + 6; x < int(r.end().x) - 6; ++x) {
                const Color c = img.at(x, y);
                // All three channels must be above 0.75, so a coloured pixel with one strong
                // channel does not count as the light label.
                if (c.r > 0.75 && c.g > 0.75 && c.b > 0.75) ++light;
            }
        EXPECT_GT(light, 20) << b->text << ": the label is hidden";
    }
}

TEST(HudMenus, TheEndPanelStaysPausedUnderMenusAndLeavesUnpaused) {
    HudEnv env;
    env.open();
    env.with_test_menus();
    Hud& hud = env.hud();
    hud.show_game_over();
    env.tree.set_paused(true);
    ASSERT_TRUE(hud.game_over_overlay().valid());
    EXPECT_TRUE(hud._is_any_screen_open());
    hud._nav_toggle_velk();  // the shop hides the end panel
    EXPECT_FALSE(hud.game_over_overlay()->is_visible());
    hud.shop_overlay()->closed.emit();
    EXPECT_TRUE(hud.game_over_overlay()->is_visible());
    EXPECT_TRUE(env.tree.is_paused());
    // In the swipe test closing the meter resumes the run; over the end panel the same two calls
    // must leave it paused.
    hud._nav_toggle_dps();
    hud._nav_toggle_dps();
    EXPECT_TRUE(env.tree.is_paused());
    // The scene change happens on the next frame. Unpausing at once would let the finished run
    // move for that frame.
    hud._return_to_menu();
    EXPECT_TRUE(env.tree.is_paused()) << "until the switch, which clears it";
    env.step();
    EXPECT_FALSE(env.tree.is_paused());
    EXPECT_EQ(env.tree.current_scene_path(), "scenes/title_screen") << "back to the hub";
}

TEST(HudSignals, WithinPhaseRebuildsTheSidebarsThenTheCaption) {
    HudEnv env;
    env.open();
    Hud& hud = env.hud();
    GameManager& gm = env.gm();
    const int rebuilds = hud.bestiary_rebuilds;
    gm.in_within_phase = true;
    gm.within_wave = 2;
    gm.within_phase_started.emit();
    // Exactly one rebuild is expected, so a handler that refreshed the sidebars twice would fail
    // too.
    EXPECT_EQ(hud.bestiary_rebuilds, rebuilds + 1);
    EXPECT_EQ(hud.tier_label->text, "Tier 2");
}

TEST(HudBottom, TheClockRunsWhilePaused) {
    HudEnv env;
    env.save().show_clock = true;
    env.open();
    Hud& hud = env.hud();
    env.tree.set_paused(true);
    // The time is set after the pause, so "23:59" can only come from an update made while paused.
    hud.local_time = [] { return std::pair<int, int>{23, 59}; };
    env.step();
    EXPECT_EQ(hud._clock_label->text, "23:59");
    EXPECT_TRUE(hud._clock_label->is_visible());
}

TEST(HudSignals, TheStartingBalanceShowsNoDriftingAmount) {
    HudEnv env;
    env.open();
    Hud& hud = env.hud();
    GameManager& gm = env.gm();
    // A label queued for deletion stays among the children until it is freed, so it is skipped
    // here.
    auto gains = [&] {
        std::vector<std::string> out;
        for (auto& c : hud.gold_label->parent()->children())
            if (c->name().rfind("MatterGain", 0) == 0 && !c->is_queued_for_deletion())
                out.push_back(static_cast<Label*>(c.get())->text);
        return out;
    };
    EXPECT_TRUE(gains().empty());
    const double before = gm.gold;
    gm.add_gold(7);
    ASSERT_EQ(gains().size(), 1u);
    // The shown gain is the difference of the two rounded balances, not the rounded gain, so that
    // it agrees with the counter. Going from 10.6 to 16.1, the counter moves from 10 to 16 and the
    // text says 6, although 5.5 was added.
    EXPECT_EQ(gains()[0], "+" + GameManager::fmt(std::floor(gm.gold) - std::floor(before)));
    // A burst of gains shows one amount, their sum, not a stack of them.
    const double first = std::floor(gm.gold) - std::floor(before);
    const double mid = gm.gold;
    gm.add_gold(5);
    gm.add_gold(5);
    ASSERT_EQ(gains().size(), 1u);
    // The first amount is still fresh, so the later gains are added to it. If each call adds its
    // plain number, 7 and twice 5 read "+17" on a single label.
    EXPECT_EQ(gains()[0], "+" + GameManager::fmt(first + std::floor(gm.gold) - std::floor(mid)));
    // Once it has faded past half, the next gain starts a fresh amount.
    for (auto& c : hud.gold_label->parent()->children())
        if (c->name().rfind("MatterGain", 0) == 0) static_cast<Label*>(c.get())->font_color.a = 0.4;
    // The fade is set by hand to 0.4, under the half, so no time has to pass. The text must then
    // hold the newest gain alone, and the faded label must no longer count, since one amount is
    // expected.
    const double later = gm.gold;
    gm.add_gold(3);
    ASSERT_EQ(gains().size(), 1u);
    EXPECT_EQ(gains()[0], "+" + GameManager::fmt(std::floor(gm.gold) - std::floor(later)));
}
