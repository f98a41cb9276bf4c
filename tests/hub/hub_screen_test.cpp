// The hub as the game opens it: its start, tabs and locks, the entity tab's buttons, Play and
// Resume with the name and the saved run, the rename, the run modes, the ascension switch and
// the skins.
#include <gtest/gtest.h>

#include <algorithm>

#include "hub/hub_fixture.h"
#include "hub/name_popup.h"
#include "hub/run_mode_popup.h"
#include "online/firebase.h"
#include "platform/achievements.h"
#include "rules/endergy_economy.h"
#include "ui/audio_manager.h"

using namespace velk;
using velk::test::find_button;
using velk::test::find_label;
using velk::test::HubEnv;
using Tab = HubScreen::Tab;

namespace {

// Writes a saved run for the hub to offer. Call it before env.open() where the test needs the
// Resume button, since the hub looks for the saved run while it builds the entity tab. The ASSERT
// inside ends this helper only, not the test that called it.
void save_checkpoint(SaveManager& save, const Json& extra = Json::object()) {
    // The 42 kills are the mark the tests look for: a resumed run shows 42, a new one 0.
    Json cp = {{"hell_level", 0}, {"sim_mode", false}, {"last_stand_mode", false},
               {"stand_tier", 1}, {"current_max_tier", 3}, {"total_kills", 42}};
    // A key in extra replaces the default of the same name, so a test can damage one field and
    // keep the rest valid.
    for (auto& [k, v] : extra.items()) cp[k] = v;
    ASSERT_TRUE(save.save_run(cp));
    save.flush();
}

// Searches the popup that is open at the time of the call and gives null when no button has that
// caption. Look the button up again after a popup closes or is replaced.
Button* popup_button(HubScreen& hub, const std::string& text) { return find_button(hub.popup(), text); }

}  // namespace

TEST(HubScreen, TheGameOpensTheHubOnTheEntityTabWithTheTitleMusic) {
    HubEnv env;
    HubScreen& hub = env.open();
    EXPECT_EQ(env.tree.current_scene_path(), "scenes/title_screen");
    // The start is split into steps; equality means that all of them ran before the checks below.
    EXPECT_EQ(hub.steps_run(), hub.start_steps());
    EXPECT_EQ(hub._current_tab, Tab::ENTITY);
    EXPECT_EQ(env.services->get<AudioManager>().current_music_name(), "titlescreen");
    for (const char* name : {"TitleLabel", "BG", "ContentArea", "TabBar", "TabBarBg", "TabBarSep"})
        EXPECT_NE(hub.find_child(name, false), nullptr) << name;
    EXPECT_NE(hub.find_child("PlayBtn"), nullptr);
    EXPECT_EQ(hub._tab_buttons.size(), 5u);
    // A 540-wide screen: a 108 px bar, the figure in the middle of what is above it.
    EXPECT_DOUBLE_EQ(hub.TAB_BAR_HEIGHT, 108.0);
    // The centre is 540 / 2 = 270 across and, with the bar's 108 px taken off the height, (960 -
    // 108) / 2 = 426 down.
    EXPECT_DOUBLE_EQ(hub._player_center.x, 270.0);
    EXPECT_DOUBLE_EQ(hub._player_center.y, (960.0 - 108.0) / 2.0);
}

TEST(HubScreen, ANewProfileShowsOnlyTheMatterAndEntityButtonsAndTheMatterCounter) {
    HubEnv env;
    env.save().gold = 1234;
    HubScreen& hub = env.open();
    EXPECT_TRUE(hub._nav_velk_btn && hub._nav_entity_btn);
    EXPECT_FALSE(hub._nav_endergy_btn || hub._nav_absolute_btn);
    ASSERT_TRUE(hub._nav_gold_lbl);
    EXPECT_EQ(hub._nav_gold_lbl->text, "Matter: " + GameManager::fmt(1234));
    EXPECT_FALSE(hub._nav_endergy_lbl || hub._nav_absolute_lbl);
    EXPECT_FALSE(hub._sim_toggle_btn || hub._ascension_btn || hub._resume_btn);
    // The carousel order holds the same two menus as the buttons, so a swipe cannot reach a menu
    // that has no button yet.
    EXPECT_EQ(hub._get_menu_order(), (std::vector<int>{1, 2}));
}

TEST(HubScreen, TheModeGroupNeedsFourSimulationsAndTheAscensionButtonTakesItsPlace) {
    // One row is one profile and what its entity tab must show. The hint needs a hell above the
    // chosen one: 5 unlocked with 2 chosen shows it, 5 with 5 does not. The ascension button sits
    // 32 px above the bottom when it is alone and 90 px when the mode group stands below it.
    struct Case {
        int64_t sims;
        bool ascension;
        int64_t hell_max, hell;
        bool mode, hint;
        double asc_bottom;  // px above the tab's bottom, 0 for none
    } cases[] = {
        {3, false, 0, 0, false, false, 0},  {3, true, 0, 0, false, false, 32},
        {4, false, 0, 0, true, false, 0},   {4, true, 5, 2, true, true, 90},
        {4, false, 5, 5, true, false, 0},
    };
    for (const auto& c : cases) {
        // Each case needs a fresh environment, because the hub decides on these controls from the
        // save when it opens.
        HubEnv env;
        env.save().simulations_completed = c.sims;
        env.save().ascension_unlocked = c.ascension;
        env.save().hell_max_unlocked = c.hell_max;
        env.save().hell_level = c.hell;
        HubScreen& hub = env.open();
        EXPECT_EQ(bool(hub._sim_toggle_btn), c.mode) << c.sims;
        EXPECT_EQ(bool(hub._hell_hint_lbl), c.hint) << c.sims;
        EXPECT_EQ(bool(hub._ascension_btn), c.asc_bottom > 0) << c.sims;
        if (hub._ascension_btn) {
            // The offset is measured from the tab's bottom edge and is negative upwards, so -90
            // reads as 90 px above it.
            EXPECT_EQ(-hub._ascension_btn->offset_bottom, c.asc_bottom);
        }
        if (hub._hell_hint_lbl) {
            EXPECT_EQ(hub._hell_hint_lbl->text, "Hell V available");
        }
    }
}

TEST(HubScreen, LockedTabsOpenTheirPopupAndKeepTheTab) {
    HubEnv env;
    HubScreen& hub = env.open();
    // The tab buttons are in the order of the Tab values: 2 is the quests, 3 the ranking and 4 the
    // options.
    env.tap(hub._tab_buttons[3].get());
    env.step();
    ASSERT_TRUE(hub.has_popup());
    EXPECT_NE(find_label(hub.popup(), "Ranking locked"), nullptr);
    EXPECT_EQ(hub._current_tab, Tab::ENTITY);
    // The popup swallows the tab bar; its Return closes it.
    env.tap(popup_button(hub, "Return"));
    env.step();
    EXPECT_FALSE(hub.has_popup());
    // This tap reaches the bar only because the first popup is gone.
    env.tap(hub._tab_buttons[2].get());
    env.step();
    EXPECT_NE(find_label(hub.popup(), "Quests locked"), nullptr);
    hub._close_popup();
    env.step();
    env.tap(hub._tab_buttons[4].get());
    env.step();
    EXPECT_EQ(hub._current_tab, Tab::OPTIONS);
    // The options tab hides the navigation row and the title as well as the entity tab's own root.
    EXPECT_FALSE(hub._nav_container->is_visible());
    EXPECT_FALSE(static_cast<CanvasItem*>(hub.find_child("TitleLabel", false))->is_visible());
    EXPECT_TRUE(hub._tab_roots[4]->is_visible());
    EXPECT_FALSE(hub._tab_roots[0]->is_visible());
}

// The window changes size under the hub: on the display's notice the tab bar takes the new
// width, so every tab stands in the new column and answers a finger where it shows. (The bar once
// read the hub's old width there: from 1000 x 800 down to 360 x 640 only the gear showed.)
TEST(HubScreen, AfterAWindowResizeEveryTabStandsInTheNewColumnAndAnswersATap) {
    struct Case {
        Vec2 from, to;
    } cases[] = {{{1000, 800}, {360, 640}}, {{360, 640}, {1000, 800}}, {{1600, 900}, {540, 960}}};
    for (const Case& c : cases) {
        HubEnv env;
        // Quests and one finished simulation open the locked tabs; otherwise a tap would bring up
        // a popup and leave the current tab as it was.
        env.save().quests_unlocked = true;
        env.save().simulations_completed = 1;
        Display& display = env.services->get<Display>();
        display.resize(int(c.from.x), int(c.from.y));
        HubScreen& hub = env.open();
        env.step(3);
        // With a simulation finished, the hub may wait for the online profile, and the overlay of
        // that wait would take the taps below.
        ASSERT_FALSE(hub.connection_overlay_up());
        display.resize(int(c.to.x), int(c.to.y));
        env.step();
        const Vec2 view = display.visible_size();
        // The hub's column is at most 540 wide and centred. A visible width of 1000 gives a margin
        // of 230 and tabs of 540 / 5 = 108; a width of 360 gives no margin and tabs of 72.
        const double column = std::min(view.x, 540.0);
        const double margin = (view.x - column) / 2;
        const std::string where = std::to_string(int(c.from.x)) + "x" + std::to_string(int(c.from.y)) +
                                  " to " + std::to_string(int(c.to.x)) + "x" + std::to_string(int(c.to.y));
        ASSERT_EQ(hub._tab_buttons.size(), 5u);
        for (int i = 0; i < 5; ++i) {
            const Rect r = hub._tab_buttons[size_t(i)]->global_rect();
            EXPECT_NEAR(r.position.x, margin + i * column / 5, 1.0) << where << ", tab " << i;
            EXPECT_NEAR(r.size.x, column / 5, 1.0) << where << ", tab " << i;
            EXPECT_NEAR(r.end().y, view.y, 1.0) << where << ", tab " << i;
        }
        // A finger in the middle of each slot, the entity tab last.
        for (int i : {1, 2, 3, 4, 0}) {
            // The finger lands in the middle of slot i, half a bar above the bottom, as the bar is
            // a fifth of the column high. In a 540 column with a margin of 230, tab 2 is hit at x
            // = 230 + 2.5 * 108 = 500. The entity tab comes last because the hub starts on it, so
            // tapping it first would prove nothing.
            env.tap(Vec2{margin + (i + 0.5) * column / 5, view.y - column / 10});
            env.step();
            EXPECT_EQ(hub._current_tab, Tab(i)) << where << ", tab " << i;
        }
    }
}

TEST(HubScreen, ARebuildStaysOnItsTabAndFreesWhatItBuilt) {
    HubEnv env;
    HubScreen& hub = env.open();
    hub._switch_tab(Tab::OPTIONS);
    hub._show_sim_info_popup();
    ASSERT_TRUE(hub.has_popup());
    // The rebuild has two halves: the popup and the navigation row go at once, and the new ones
    // are built in the frames that follow. Between the two, pointers such as _nav_container are
    // empty, which the next checks pin down.
    hub._rebuild();
    EXPECT_FALSE(hub.has_popup());
    EXPECT_FALSE(hub._nav_container);
    env.step(2);
    EXPECT_FALSE(hub.rebuild_pending());
    EXPECT_EQ(hub._current_tab, Tab::OPTIONS);
    EXPECT_TRUE(hub._nav_container);
    EXPECT_EQ(hub._tab_buttons.size(), 5u);
    // Exactly one navigation layer and one figure layer after the frees.
    int navs = 0;
    // The name is compared by its beginning, so a second layer that was given a suffix to keep
    // names distinct is counted too.
    for (auto& c : hub.children())
        if (c->name().rfind("NavContainer", 0) == 0) ++navs;
    EXPECT_EQ(navs, 1);
}

TEST(HubScreen, TheConnectionOverlayHoldsPlayUntilTheProfileOrTheTimeOut) {
    HubEnv env;
    env.save().simulations_completed = 1;
    Firebase& fb = env.services->get<Firebase>();
    // Both conditions are needed for the wait: a finished simulation and a profile not yet
    // announced.
    fb._profile_ready_emitted = false;  // the profile has not been announced yet
    HubScreen& hub = env.open();
    ASSERT_TRUE(hub._connection_overlay);
    EXPECT_EQ(hub._connection_label->text, "Connecting...");
    EXPECT_EQ(hub.stack().top(), hub._connection_overlay.get());
    // The key counts as handled although nothing closes, so it does not fall through to anything
    // behind the overlay.
    EXPECT_TRUE(env.escape()) << "Back closes nothing while it waits";
    EXPECT_TRUE(hub._connection_overlay);
    // Nor a popup opened under it meanwhile (the player cannot reach it yet).
    hub._show_sim_info_popup();
    ASSERT_NE(hub.popup(), nullptr);
    EXPECT_TRUE(env.escape());
    EXPECT_NE(hub.popup(), nullptr);
    // The overlay stays on top of the stack even after a popup opened later than it, which is why
    // Back goes to the overlay and not to the popup.
    EXPECT_EQ(hub.stack().top(), hub._connection_overlay.get());
    hub._close_popup();
    Button* play = static_cast<Button*>(hub.find_child("PlayBtn"));
    EXPECT_TRUE(play->disabled);
    // The wait lasts 5 s: at 4.9 s Play is still held, and the next 0.2 s carry the clock to 5.1
    // s.
    env.run_for(4.9);
    EXPECT_TRUE(play->disabled);
    env.run_for(0.2);
    EXPECT_FALSE(play->disabled) << "the time-out lets the player go on offline";
    EXPECT_FALSE(hub._connection_overlay) << "forgotten as the fade starts";
    // The hub lets go of the overlay when the fade begins, so the fading node has to be read
    // through its own accessor.
    ASSERT_NE(hub.fading_overlay(), nullptr);
    EXPECT_NE(find_label(hub.fading_overlay(), "Offline\nNo multiplayer features"), nullptr);
    EXPECT_FALSE(hub.connection_overlay_up());
    EXPECT_TRUE(hub.stack().empty());
    // Long enough for the fade to finish and the node to be freed.
    env.run_for(1.6);
    EXPECT_EQ(hub.fading_overlay(), nullptr);
    // A late good profile still polls and checks; nothing shows.
    hub._on_firebase_ready(true);
    // A profile that comes after the time-out must neither bring the overlay back nor lock Play
    // again.
    EXPECT_FALSE(hub._connection_overlay);
    EXPECT_FALSE(play->disabled);
}

TEST(HubScreen, ARebuildWhileTheOverlayWaitsKeepsTheWaitAndItsTimeOut) {
    HubEnv env;
    env.save().simulations_completed = 1;
    env.services->get<Firebase>()._profile_ready_emitted = false;
    HubScreen& hub = env.open();
    // Two seconds of the wait are used up before the rebuild.
    env.run_for(2.0);
    hub._rebuild();
    env.step(2);
    ASSERT_TRUE(hub._connection_overlay) << "the wait shows again after the rebuild";
    Button* play = static_cast<Button*>(hub.find_child("PlayBtn"));
    EXPECT_TRUE(play->disabled);
    // 2.0 s before and 3.1 s after the rebuild pass the 5 s limit. A time-out restarted by the
    // rebuild would still have about 2 s to run here, and Play would stay disabled.
    env.run_for(3.1);
    EXPECT_FALSE(play->disabled) << "the first wait's time-out still ends it";
}

TEST(HubScreen, ProfileWithoutASimulationWaitsForNothing) {
    HubEnv env;
    // The profile is as late as in the tests above; the missing simulation alone makes the
    // difference.
    env.services->get<Firebase>()._profile_ready_emitted = false;
    HubScreen& hub = env.open();
    EXPECT_FALSE(hub._connection_overlay);
    EXPECT_FALSE(static_cast<Button*>(hub.find_child("PlayBtn"))->disabled);
}

TEST(HubScreen, ThePlayersFirstPlayAsksForANameWithEveryVerdict) {
    HubEnv env;
    env.save().player_name = "";
    HubScreen& hub = env.open();
    hub._on_play();
    ASSERT_TRUE(hub._name_popup);
    NamePopup* popup = hub._name_popup.get();
    // The button lookup gives null here because the first name cannot be declined.
    EXPECT_EQ(popup_button(hub, "Return"), nullptr) << "no way out but a name";
    env.step();
    EXPECT_TRUE(popup->field()->has_focus());
    // Each pair is a typed name and its message. "  ab  " is measured without its outer spaces and
    // has 2 characters; the accent and the exclamation mark fall outside the allowed set; the last
    // shows that a digit in place of a letter does not get a refused word through.
    const std::pair<const char*, const char*> verdicts[] = {
        {"  ab  ", "Too short (3 min.)"}, {"Élan", "Invalid characters"},
        {"hey!", "Invalid characters"},   {"Sh1thead", "Name not allowed"},
    };
    for (auto [typed, message] : verdicts) {
        popup->field()->set_text(typed);
        popup->submit();
        EXPECT_EQ(popup->error_label()->text, message) << typed;
        // A refusal leaves the popup open, so the next name goes into the same field.
        EXPECT_TRUE(hub.has_popup());
    }
    // The field holds 16 characters at most.
    popup->field()->set_text("");
    // The 21 letters are typed as input rather than set, and the field stops after the 16th, the
    // p.
    env.type("abcdefghijklmnopqrstu");
    EXPECT_EQ(popup->field()->text(), "abcdefghijklmnop");
    env.tap(popup->random_button());
    const std::string random = popup->field()->text();
    EXPECT_GE(random.size(), 6u);
    // The outer spaces are cut before the name is stored, as the saved "Ada" shows.
    popup->field()->set_text("  Ada  ");
    env.key(keys::RETURN);  // Enter in the field confirms
    EXPECT_EQ(env.save().player_name, "Ada");
    env.step();
    EXPECT_TRUE(env.on_run_scene());
    EXPECT_FALSE(env.gm().resuming_run);
}

// A refused name's message goes when "Random name" puts a valid name in its place, in both
// popups; the drawn name is then taken as it stands.
TEST(HubScreen, ARandomNameClearsTheMessageOfTheRefusedOne) {
    // The first name and the rename share the same popup class, so both ways into it are run.
    for (const bool rename : {false, true}) {
        HubEnv env;
        env.save().player_name = rename ? "Bob" : "";
        // The rename tests the price before the name; with too little endergy its message would
        // hide the one about the characters.
        env.save().endergy = 1e9;
        HubScreen& hub = env.open();
        if (rename) hub._show_rename_popup();
        else hub._on_play();
        ASSERT_TRUE(hub._name_popup) << rename;
        NamePopup* popup = hub._name_popup.get();
        env.step();
        env.type("Élan");
        env.tap(popup->confirm_button());
        EXPECT_EQ(popup->error_label()->text, "Invalid characters") << rename;
        env.tap(popup->random_button());
        const std::string drawn = popup->field()->text();
        EXPECT_NE(drawn, "Élan");
        EXPECT_EQ(popup->error_label()->text, "") << rename;
        env.key(keys::RETURN);
        EXPECT_EQ(env.save().player_name, drawn) << rename;
    }
}

TEST(HubScreen, ANameAskedByResumeResumesTheSavedRun) {
    // An empty name and the placeholder "Z_No_Name" both count as having no name.
    for (const char* unnamed : {"", "Z_No_Name"}) {
        HubEnv env;
        env.save().player_name = unnamed;
        save_checkpoint(env.save());
        HubScreen& hub = env.open();
        ASSERT_TRUE(hub._resume_btn);
        env.tap(hub._resume_btn.get());
        ASSERT_TRUE(hub._name_popup) << unnamed;
        hub._name_popup->field()->set_text("Grace");
        hub._name_popup->submit();
        env.step();
        EXPECT_TRUE(env.on_run_scene());
        // The popup remembers which button asked for the name: after Resume it goes on with the
        // checkpoint and does not start a fresh run.
        EXPECT_EQ(env.gm().total_kills, 42) << "the saved run is continued, not replaced";
    }
}

TEST(HubScreen, ANameAskedByPlayStillAsksBeforeReplacingTheSavedRun) {
    HubEnv env;
    env.save().player_name = "";
    save_checkpoint(env.save());
    HubScreen& hub = env.open();
    // The same name popup as above, but reached from Play, so the confirmed name leads on to
    // Play's own question.
    hub._on_play();
    hub._name_popup->field()->set_text("Grace");
    hub._name_popup->submit();
    ASSERT_NE(find_label(hub.popup(), "Run in progress"), nullptr);
    // The saved run must survive until the player answers that question.
    EXPECT_TRUE(env.save().has_run_save());
    EXPECT_FALSE(env.on_run_scene());
}

TEST(HubScreen, PlayOverASavedRunAsksAndCancelKeepsIt) {
    HubEnv env;
    env.save().player_name = "Bob";
    save_checkpoint(env.save());
    HubScreen& hub = env.open();
    // Resume stands directly above Play.
    ASSERT_TRUE(hub._resume_btn);
    // Siblings are compared by their index in the parent, so nothing may be inserted between the
    // two buttons.
    EXPECT_EQ(hub._resume_btn->index_in_parent() + 1, hub.find_child("PlayBtn")->index_in_parent());
    hub._on_play();
    ASSERT_TRUE(hub.has_popup());
    // The pad's cancel button has to find Cancel, not Restart, or backing out would cost the
    // player the saved run.
    EXPECT_EQ(hub.input()._pad_find_cancel(hub.popup()), popup_button(hub, "Cancel"));
    env.tap(popup_button(hub, "Cancel"));
    env.step();
    EXPECT_FALSE(hub.has_popup());
    EXPECT_TRUE(env.save().has_run_save());
    hub._on_play();
    env.tap(popup_button(hub, "Restart"));
    // The saved run is deleted as soon as Restart is pressed, before the scene changes in the next
    // frame.
    EXPECT_FALSE(env.save().has_run_save());
    env.step();
    EXPECT_TRUE(env.on_run_scene());
    EXPECT_EQ(env.gm().total_kills, 0) << "a new run";
}

TEST(HubScreen, ResumeRestoresTheCheckpointsModeAndItsRangeIsChecked) {
    HubEnv env;
    env.save().player_name = "Bob";
    env.save().hell_max_unlocked = 4;
    env.save().hell_level = 2;
    // The hell level lies far above the unlocked 4, while the two stand fields are valid.
    save_checkpoint(env.save(), {{"hell_level", 1000000}, {"last_stand_mode", true}, {"stand_tier", 3}});
    HubScreen& hub = env.open();
    hub._on_resume_run();
    // The fields are checked one by one: the bad level is dropped and the save keeps its 2, but
    // the stand mode, the tier and the kills are still restored.
    EXPECT_EQ(env.save().hell_level, 2) << "a damaged hell level is not taken";
    EXPECT_TRUE(env.save().last_stand_mode);
    EXPECT_EQ(env.save().stand_tier, 3);
    env.step();
    EXPECT_TRUE(env.on_run_scene());
    EXPECT_EQ(env.gm().total_kills, 42);
}

TEST(HubScreen, TheRenameChargesItsPriceWithALoggedReason) {
    HubEnv env;
    env.save().player_name = "Bob";
    HubScreen& hub = env.open();
    const int64_t price = hub._get_rename_cost();
    auto& eco = env.services->get<EndergyEconomy>();
    // The price is a twentieth of the first page's total cost, but at least 300: a page of 4000
    // would give 200 and so cost 300, a page of 10000 would cost 500.
    EXPECT_EQ(price, std::max<int64_t>(300, eco.get_endergy_page_total_cost(0) / 20));
    // One short of the price, to test the boundary from below; the exact price further down must
    // be enough.
    env.save().endergy = double(price - 1);
    hub._show_rename_popup();
    ASSERT_TRUE(hub._name_popup);
    EXPECT_NE(find_label(hub.popup(), "Current: Bob"), nullptr);
    hub._name_popup->field()->set_text("Alice");
    hub._name_popup->submit();
    EXPECT_EQ(hub._name_popup->error_label()->text, "Not enough endergy");
    env.save().endergy = double(price);
    hub._name_popup->field()->set_text("x");  // the price test comes first, then the name's
    hub._name_popup->submit();
    EXPECT_EQ(hub._name_popup->error_label()->text, "Too short (3 min.)");
    // Emptied just before the successful rename, so the search below cannot match a line from an
    // earlier step.
    env.capture->lines.clear();
    hub._name_popup->field()->set_text("Alice");
    hub._name_popup->submit();
    EXPECT_EQ(env.save().player_name, "Alice");
    EXPECT_EQ(double(env.save().endergy), 0.0);
    // The online service keeps its own copy of the name, which has to change together with the
    // save's.
    EXPECT_EQ(env.services->get<Firebase>().player_name, "Alice");
    bool logged = false;
    for (const auto& l : env.capture->lines)
        if (l.find("[EndergyLog]") != std::string::npos && l.find("| rename |") != std::string::npos)
            logged = true;
    EXPECT_TRUE(logged) << "the endergy log names the rename";
    // The hub is only marked for a rebuild at this point; no frame has run since the submit.
    EXPECT_TRUE(hub.rebuild_pending());
}

TEST(HubScreen, TheRunModePopupPicksSavesAndMarks) {
    HubEnv env;
    SaveManager& s = env.save();
    // Four simulations are the least that shows the mode button.
    s.simulations_completed = 4;
    s.hell_max_unlocked = 13;
    s.last_stand_mode = true;
    s.stand_tier = 2;
    HubScreen& hub = env.open();
    ASSERT_TRUE(hub._sim_toggle_btn);
    EXPECT_EQ(hub._sim_toggle_btn->text, "Final Stand");
    env.tap(hub._sim_toggle_btn.get());
    auto* popup = dynamic_cast<RunModePopup*>(hub.popup()->find_child("RunModePopup"));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->highlighted(), popup->button_for({hub::ModePickKind::FinalStand}));
    EXPECT_EQ(popup->picker_label()->text, "Hell 13");
    // The picker starts on the highest unlocked hell, 13, and stepping on from there must neither
    // wrap nor pass it.
    popup->picker_next()->press();
    EXPECT_EQ(popup->picker_label()->text, "Hell 13");
    env.tap(popup_button(hub, "Real World"));
    EXPECT_FALSE(hub.has_popup());
    EXPECT_FALSE(s.last_stand_mode);
    // Picking another mode switches the stand off but keeps its tier for the next time.
    EXPECT_EQ(s.stand_tier, 2) << "the stand tier stays";
    EXPECT_EQ(hub._sim_toggle_btn->text, "Real World");
    hub._show_sim_mode_popup();
    // The first popup closed with the pick, so its pointer is stale and has to be fetched again.
    popup = dynamic_cast<RunModePopup*>(hub.popup()->find_child("RunModePopup"));
    popup->button_for({hub::ModePickKind::HellGo})->press();
    EXPECT_EQ(s.hell_level, 13);
    // The pick is stored twice: as the hell to play now and as the last one chosen.
    EXPECT_EQ(s.last_hell_picked, 13);
    EXPECT_EQ(hub._sim_toggle_btn->text, "Hell 13");
}

TEST(HubScreen, TheAscensionSwitchAsksBeforeItEndsASavedRun) {
    HubEnv env;
    env.save().ascension_unlocked = true;
    env.save().player_name = "Bob";
    save_checkpoint(env.save());
    HubScreen& hub = env.open();
    ASSERT_TRUE(hub._ascension_btn);
    EXPECT_EQ(hub._ascension_btn->text, "Normal");
    env.tap(hub._ascension_btn.get());
    ASSERT_TRUE(hub.has_popup());
    env.tap(popup_button(hub, "NO"));
    env.step();
    // NO leaves both the saved run and the mode untouched; the second round with YES changes both.
    EXPECT_TRUE(env.save().has_run_save());
    EXPECT_FALSE(env.save().ascension_active);
    env.tap(hub._ascension_btn.get());
    env.tap(popup_button(hub, "YES"));
    env.step();
    EXPECT_TRUE(env.save().ascension_active);
    EXPECT_FALSE(env.save().has_run_save());
    // From here on use the new reference, as the scene that hub refers to has been replaced.
    HubScreen& again = env.hub();
    EXPECT_NE(&again, &hub) << "the hub scene is loaded anew";
    EXPECT_FALSE(again._resume_btn);
    EXPECT_EQ(again._ascension_btn->text, "Ascension");
}

TEST(HubScreen, TheSkinPopupStoresTheSkinAndMarksTheCurrentOne) {
    HubEnv env;
    env.save().ascension_active = true;
    // Skin 2 is the white one and skin 1 the black one, as the two lookups below show.
    env.save().ascension_entity_skin = 2;
    HubScreen& hub = env.open();
    hub._show_skin_popup();
    Button* white = popup_button(hub, "White");
    ASSERT_NE(white, nullptr);
    // The current skin is marked by a 2 px border on its button.
    EXPECT_EQ(white->style_normal.border_width[0], 2.0);
    env.tap(popup_button(hub, "Black"));
    EXPECT_EQ(env.save().ascension_entity_skin, 1);
    EXPECT_FALSE(hub.has_popup());
}

TEST(HubScreen, TheOptionGuardTakesOneClickIn200Ms) {
    HubEnv env;
    HubScreen& hub = env.open();
    double now = 10000;
    // The hub's clock is replaced by a variable, so the test sets the gaps between clicks exactly
    // and does not have to sleep.
    hub.monotonic_ms = [&] { return now; };
    const bool before = env.save().menu_sounds_enabled;
    hub._toggle_menu_sounds(nullptr);
    // 150 ms is inside the 200 ms guard, so the second click is dropped and the setting has
    // flipped once.
    now += 150;
    hub._toggle_menu_sounds(nullptr);
    EXPECT_NE(env.save().menu_sounds_enabled, before) << "150 ms apart: once";
    // Now 250 ms after the dropped click and 400 ms after the accepted one, so the guard is over
    // whichever of the two it counts from.
    now += 250;
    Button b;
    // The button may be null, as in the first two calls; when one is given, its caption follows
    // the new value.
    hub._toggle_menu_sounds(&b);
    EXPECT_EQ(env.save().menu_sounds_enabled, before) << "250 ms later: again";
    EXPECT_EQ(b.text, before ? "ON" : "OFF");
}

TEST(HubScreen, TheEndOfTheHubDisconnectsItsHandlers) {
    HubEnv env;
    env.save().simulations_completed = 1;
    HubScreen& hub = env.open();
    (void)hub;
    Firebase& fb = env.services->get<Firebase>();
    // The scene is replaced at once, so the hub and its handlers are gone before the signal below
    // is sent.
    env.tree.change_scene_now(HubScreen::RUN_SCENE_PATH);
    // A league result after the hub is gone reaches nothing.
    fb.rewards_received.emit(Json::array(), 1, 10, false, 1);
    SUCCEED();
}

TEST(HubScreen, TheDiagnosticPopupsShowTheReportsAndARetryAfterACloseTouchesNothing) {
    HubEnv env;
    HubScreen& hub = env.open();
    hub._show_gc_diag_popup();
    ASSERT_TRUE(hub.has_popup());
    auto* text = dynamic_cast<Label*>(hub.popup()->find_child("DiagText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, env.services->get<Achievements>().gc_diagnostic_text());
    EXPECT_EQ(hub.input()._pad_find_cancel(hub.popup()), popup_button(hub, "Return"));
    // The resend asks for a refresh of the text some time later, while the popup may already be
    // closed.
    popup_button(hub, "Resend achievements")->press();
    hub._close_popup();
    // The wait is long enough for that refresh to fall due after the close.
    env.run_for(3.2);  // the refresh finds no label and does nothing
    EXPECT_FALSE(hub.has_popup());
    hub._show_icloud_diag_popup();
    EXPECT_NE(hub.popup()->find_child("DiagText"), nullptr);
}
