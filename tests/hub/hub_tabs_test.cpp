// The hub's collector, quests and options tabs and the developer panel, through the hub's real
// objects over the game's services.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/data_dir.h"
#include "engine/media/input_script.h"
#include "hub/dev_panel.h"
#include "hub/hub_collector.h"
#include "hub/hub_fixture.h"
#include "hub/options_tab.h"
#include "hub/quests_tab.h"
#include "rules/meta_rules.h"
#include "text/tr.h"
#include "ui/accent_burst.h"
#include "ui/ui_utils.h"

using namespace velk;
using velk::test::HubEnv;

namespace {

constexpr double HOUR = 3600.0;

// The hub with endergy unlocked on a new profile: 5 endergy an hour, 50 stored at most.
struct CollectorHub {
    HubEnv env;
    // The profile is filled before env.open(), because the collector reads it when the hub is
    // built. A negative argument stores 0, which stands for never collected.
    explicit CollectorHub(double last_collection_hours_ago) {
        env.save().endergy_upgrades_unlocked = true;
        const double now = env.clock().unix_time();
        env.save().last_endergy_collection =
            last_collection_hours_ago < 0 ? 0.0 : now - last_collection_hours_ago * HOUR;
    }
    // Call this after env.open(), which makes the hub that holds the collector.
    EndergyCollector* collector() { return env.hub()._endergy_collector.get(); }
};

// Looks at the direct children alone, since the hub adds its bursts there, and skips those already
// queued for deletion so that a finished effect is not counted.
std::vector<AccentBurst*> bursts(Node* root) {
    std::vector<AccentBurst*> out;
    for (auto& c : root->children())
        if (auto* b = dynamic_cast<AccentBurst*>(c.get()); b && !b->is_queued_for_deletion()) out.push_back(b);
    return out;
}

// Taps the middle of each control in turn, as a script of the game's input format.
void play(HubEnv& env, const std::vector<std::function<Control*()>>& targets) {
    // The targets are functions and not pointers because a tap can rebuild the hub and replace its
    // controls. Each one is resolved just before its own tap.
    for (const auto& target : targets) {
        // Without a fresh layout, the rectangle could still be the one from before the last fold
        // or rebuild, and the tap would land beside the control.
        env.gui().layout();
        Control* c = target();
        // A failed ASSERT returns from this helper only. The calling test goes on with its own
        // checks.
        ASSERT_NE(c, nullptr);
        const Rect r = c->global_rect();
        std::ostringstream line;
        // Each target has a script of its own with a clock that starts at 0, and the tap comes at
        // 0.1 s, a few frames in.
        line << "0.1 tap " << r.position.x + r.size.x / 2 << " " << r.position.y + r.size.y / 2;
        std::string error;
        auto script = InputScript::parse(line.str(), error);
        ASSERT_TRUE(script) << error;
        double t = 0;
        while (!script->done()) {
            // Events are dispatched before the frame steps, so the hub handles them in that same
            // frame.
            for (const InputEvent& ev : script->take_due(t)) env.input().dispatch(ev);
            env.step();
            t += 1.0 / 60.0;
        }
        env.run_for(0.3);  // past the options' 200 ms guard
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Collector

TEST(HubCollector, WhatItShowsByTheTimeSinceTheLastCollection) {
    // The bar follows the rounded amount, not the exact one: after 10 minutes 0.83 endergy is
    // stored, the text says 0 and the fill is 0.0 instead of 0.017. After 5 hours 25 of 50 gives
    // 0.5.
    struct Case {
        double hours_ago;  // < 0: never collected
        std::string rate_line, amount;
        double fill;
        bool button;
    };
    const Case cases[] = {
        {-1, "5 Endergy/h", "0 / 50 Endergy", 0.0, false},  // the first build starts the clock
        {10.0 / 60.0, "5 Endergy/h", "0 / 50 Endergy", 0.0, false},  // 0.83 rounds down
        {1, "5 Endergy/h", "5 / 50 Endergy", 0.1, true},
        {5, "5 Endergy/h", "25 / 50 Endergy", 0.5, true},
        {10, "Reserve full!", "50 / 50 Endergy", 1.0, true},
        {72, "Reserve full!", "50 / 50 Endergy", 1.0, true},  // capped at the storage hours
        {-0.5, "5 Endergy/h", "0 / 50 Endergy", 0.0, false},  // the clock was set back
    };
    for (const Case& c : cases) {
        CollectorHub h(c.hours_ago);
        // -0.5 is a marker, not a time. The constructor stores 0 for it as for -1, so the future
        // time of the last collection is written here, before the hub opens.
        if (c.hours_ago == -0.5) h.env.save().last_endergy_collection = h.env.clock().unix_time() + 2 * HOUR;
        h.env.open();
        EndergyCollector* col = h.collector();
        ASSERT_NE(col, nullptr) << c.hours_ago;
        EXPECT_EQ(col->rate_label()->text, c.rate_line) << c.hours_ago;
        EXPECT_EQ(col->amount_label()->text, c.amount) << c.hours_ago;
        EXPECT_NEAR(col->bar()->value, c.fill, 1e-9) << c.hours_ago;
        // The button needs at least one whole endergy in the store, so it is hidden in the rows
        // that show 0.
        EXPECT_EQ(col->collect_button()->is_visible(), c.button) << c.hours_ago;
        if (c.hours_ago == -1) {
            // Building the collector writes the current time into a profile that never collected.
            // The store then fills from this moment on.
            EXPECT_NEAR(h.env.save().last_endergy_collection, h.env.clock().unix_time(), 1.0);
        }
    }
}

TEST(HubCollector, BuiltOnlyWithEndergyARateAndOutsideTheSpeedrun) {
    // One case where the three facts agree, then each fact turned the other way alone, so each is
    // shown to be enough to leave the collector out.
    EXPECT_TRUE(hub::collector_built(true, 5, false));
    EXPECT_FALSE(hub::collector_built(false, 5, false));
    EXPECT_FALSE(hub::collector_built(true, 0, false));
    EXPECT_FALSE(hub::collector_built(true, 5, true));
    HubEnv env;  // endergy still locked
    env.open();
    EXPECT_FALSE(env.hub()._endergy_collector.valid());
    // The stored time must stay 0 while endergy is locked. If it were set now, the first collector
    // would count hours from before the unlock.
    EXPECT_DOUBLE_EQ(env.save().last_endergy_collection, 0.0) << "the clock starts with the collector";
}

TEST(HubCollector, RefreshesEveryTwoSecondsOnTheEntityTabOnly) {
    // Moving the clock changes what is stored without running a frame, while run_for() runs the
    // frames the refresh timer needs. Keeping the two apart shows that the text changes by the
    // timer.
    CollectorHub h(0.5);  // 2.5 stored: 2 shown
    HubScreen& hub = h.env.open();
    EXPECT_EQ(h.collector()->amount_label()->text, "2 / 50 Endergy");
    h.env.clock().advance(0.5 * HOUR);  // 5 now, seen at the next refresh
    h.env.run_for(1.0);
    EXPECT_EQ(h.collector()->amount_label()->text, "2 / 50 Endergy");
    // 1.0 s and 1.1 s make 2.1 s, just past the two-second period.
    h.env.run_for(1.1);
    EXPECT_EQ(h.collector()->amount_label()->text, "5 / 50 Endergy");
    hub._on_tab_pressed(HubScreen::Tab::OPTIONS);
    h.env.clock().advance(HOUR);
    h.env.run_for(3.0);
    EXPECT_EQ(h.collector()->amount_label()->text, "5 / 50 Endergy") << "no refresh on another tab";
    hub._on_tab_pressed(HubScreen::Tab::ENTITY);
    // Ten are stored by now, 2 hours at 5 an hour. The check waits a whole period after the
    // return, so it holds whether or not the tab press itself refreshes.
    h.env.run_for(2.1);
    EXPECT_EQ(h.collector()->amount_label()->text, "10 / 50 Endergy");
}

TEST(HubCollector, CollectingPaysBurstsAndShowsWhatReachedTheBalance) {
    struct Case {
        double hours_ago, balance;
        int particles;
        std::string popup;
        double balance_after;
    };
    // The particle counts fit 60 + 240 times the fill: 84 at 0.1, 180 at 0.5 and 300 at 1.0. They
    // follow what was stored, so the row near the cap still bursts with 300 although 5 are paid.
    const Case cases[] = {
        {5, 100, 180, "+25 Endergy", 125},
        {10, 0, 300, "+50 Endergy", 50},
        {1, 0, 84, "+5 Endergy", 5},
        // Under the cap only 5 of the 50 stored fit: the popup says 5, not 50.
        {10, SaveManager::ENDERGY_MAX - 5, 300, "+5 Endergy", SaveManager::ENDERGY_MAX},
    };
    for (const Case& c : cases) {
        CollectorHub h(c.hours_ago);
        // The balance is set before the tap, since the payment is cut to the room left under
        // ENDERGY_MAX.
        h.env.save().endergy = c.balance;
        HubScreen& hub = h.env.open();
        h.env.tap(h.collector()->collect_button());
        h.env.step();
        EXPECT_DOUBLE_EQ(h.env.save().endergy, c.balance_after) << c.hours_ago;
        auto fx = bursts(&hub);
        ASSERT_EQ(fx.size(), 1u);
        EXPECT_EQ(fx[0]->count(), c.particles);
        ASSERT_TRUE(hub.has_popup());
        // The popup's figure is the difference in the balance. For the row that starts 5 below the
        // cap that is 5, and a popup showing the stored 50 would fail here.
        EXPECT_NE(velk::test::find_label(hub.popup(), c.popup), nullptr) << c.popup;
        EXPECT_FALSE(h.collector()->collect_button()->is_visible());
        EXPECT_EQ(h.collector()->amount_label()->text, "0 / 50 Endergy");
        // The notice lets the hub be pressed around it and closes itself after a second.
        EXPECT_TRUE(hub.popup()->passes_touches());
        // The notice lasts a second, so 1.1 s of frames is enough for it to go by itself.
        h.env.run_for(1.1);
        EXPECT_FALSE(hub.has_popup());
    }
}

// 25 endergy are stored and the balance has no room for them. The collection time still moves
// forward, so these 25 are given up and do not wait for a later collection.
TEST(HubCollector, AFullBalanceTakesNothingAndShowsNothingButEmptiesTheStore) {
    CollectorHub h(5);
    h.env.save().endergy = SaveManager::ENDERGY_MAX;
    HubScreen& hub = h.env.open();
    h.env.tap(h.collector()->collect_button());
    h.env.step();
    EXPECT_TRUE(bursts(&hub).empty());
    EXPECT_FALSE(hub.has_popup());
    EXPECT_EQ(h.collector()->amount_label()->text, "0 / 50 Endergy");
}

TEST(HubCollector, APopupThatReplacedTheNoticeStaysOpen) {
    CollectorHub h(5);
    HubScreen& hub = h.env.open();
    h.env.tap(h.collector()->collect_button());
    h.env.step();
    // The second popup takes the place of the notice while the notice's one-second timer is still
    // running. When the time is up, it must close its own popup alone, not whatever the hub shows
    // by then.
    hub._show_sim_info_popup();
    h.env.run_for(1.5);
    EXPECT_TRUE(hub.has_popup());
}

// ---------------------------------------------------------------------------------------------
// Quests tab

TEST(HubQuestsTab, CollectPaysOnceRefreshesTheListAndTheTabMark) {
    HubEnv env;
    env.save().quests_unlocked = true;
    HubScreen& hub = env.open();
    Quests& q = env.services->get<MetaRules>().meta().quests;
    const auto ids = env.save().daily_quest_ids;
    ASSERT_EQ(ids.size(), 6u);
    // Five quests get three times their target and the sixth stays at its start, so the list holds
    // both complete and incomplete rows, and the bonus is shown to need five quests, not six.
    for (size_t i = 0; i < 5; ++i) env.save().daily_quest_progress[ids[i]] = q.get_quest_target(ids[i], false) * 3;
    hub._on_tab_pressed(HubScreen::Tab::QUESTS);
    env.step(2);
    QuestsTab* tab = hub._quests_tab.get();
    ASSERT_NE(tab, nullptr);
    // A progress above the target shows the target on both sides and a full bar.
    EXPECT_EQ(tab->rows.quests[0].bar_text->text,
              std::to_string(q.get_quest_target(ids[0], false)) + " / " +
                  std::to_string(q.get_quest_target(ids[0], false)));
    EXPECT_DOUBLE_EQ(tab->rows.quests[0].bar->value, 1.0);
    EXPECT_FALSE(tab->rows.quests[5].collect.valid());
    // Five complete quests, none collected, already offer the bonus.
    ASSERT_TRUE(tab->rows.bonus.collect.valid());
    EXPECT_EQ(tab->rows.bonus.bar_text->text, "5/5 quests");
    const double before = env.save().endergy;
    // This pointer is good until the next step, which rebuilds the rows. Both presses below come
    // before that step.
    Button* first = tab->rows.quests[0].collect.get();
    env.tap(first);
    // The old button pressed again before the rebuild: the rule pays nothing, nothing changes.
    first->press();
    env.step();
    const double paid = env.save().endergy - before;
    // Two presses, one reward: the difference in the balance is measured after both.
    EXPECT_DOUBLE_EQ(paid, double(q.get_daily_quest_reward()));
    // One burst shows that the second press had no visible effect either.
    ASSERT_EQ(bursts(&hub).size(), 1u);
    EXPECT_EQ(bursts(&hub)[0]->count(), QuestsTab::QUEST_BURST);
    EXPECT_FALSE(tab->rows.quests[0].collect.valid());
    // The bonus button is fetched again from the rows, since the collect has rebuilt them and an
    // earlier pointer could be dead.
    env.tap(tab->rows.bonus.collect.get());
    env.step();
    EXPECT_DOUBLE_EQ(env.save().endergy - before, paid + double(q.get_daily_bonus_reward()));
    EXPECT_TRUE(env.save().daily_quest_bonus_collected);
}

TEST(HubQuestsTab, SubTabsAreKeptTheWeeklyTargetsAreTenfoldAndAnEmptyListShowsDots) {
    HubEnv env;
    env.save().quests_unlocked = true;
    HubScreen& hub = env.open();
    hub._on_tab_pressed(HubScreen::Tab::QUESTS);
    QuestsTab* tab = hub._quests_tab.get();
    env.tap(tab->weekly_btn.get());
    env.step();
    // The chosen sub-tab goes into the save, 0 for daily and 1 for weekly, and the tab reads it
    // from there when it is built.
    EXPECT_EQ(env.save().quest_sub_tab, 1);
    Quests& q = env.services->get<MetaRules>().meta().quests;
    for (const std::string& id : env.save().weekly_quest_ids)
        EXPECT_EQ(q.get_quest_target(id, true), q.get_quest_target(id, false) * 10) << id;
    // The list is emptied behind the tab's back, so refresh() has to be called by hand. With no
    // quests there is no bonus row either.
    env.save().weekly_quest_ids.clear();
    tab->refresh();
    ASSERT_TRUE(tab->rows.empty_line.valid());
    EXPECT_EQ(tab->rows.empty_line->text, "...");
    EXPECT_FALSE(tab->rows.bonus.row.valid());
}

TEST(HubQuestsTab, CountdownsFromTheClockInUtc) {
    struct Case {
        const char* when;
        int64_t unix;
        bool weekly;
        std::string text;
    };
    // 2026-01-05 is a Monday.
    const int64_t monday = 1767571200;
    // The daily text counts to the next midnight, the weekly one to the next Monday 00:00, without
    // seconds. At the very moment of a reset the full span is shown, 24:00:00 or 7d 00:00, and not
    // zero. Thursday 12:00 is 3.5 days into the week, which leaves 3.5 days, or 3d 12:00.
    const Case cases[] = {
        {"Monday 00:00:00", monday, false, "Resets in 24:00:00"},
        {"Monday 23:59:59", monday + 86399, false, "Resets in 00:00:01"},
        {"Monday 00:00:00", monday, true, "Weekly reset in 7d 00:00"},
        {"Sunday 23:30:00", monday + 6 * 86400 + 84600, true, "Weekly reset in 0d 00:30"},
        {"Thursday 12:00:00", monday + 3 * 86400 + 43200, true, "Weekly reset in 3d 12:00"},
    };
    for (const Case& c : cases) {
        HubEnv env;
        env.save().quests_unlocked = true;
        env.save().quest_sub_tab = c.weekly ? 1 : 0;
        // Set before opening so that the quest lists belong to this day, and again after it so
        // that the text is worked out from the exact second, whatever time opening took.
        env.clock().set_unix_time(double(c.unix));
        HubScreen& hub = env.open();
        env.clock().set_unix_time(double(c.unix));
        hub._on_tab_pressed(HubScreen::Tab::QUESTS);
        // Read straight after the press with no step between, as a step could move the clock by
        // part of a second and change 00:00:01.
        EXPECT_EQ(hub._quests_tab->countdown->text, c.text) << c.when;
    }
}

// ---------------------------------------------------------------------------------------------
// Options tab

namespace {
struct OptionsHub {
    HubEnv env;
    // The hub's millisecond clock in these tests. It moves in press() alone, so the gap between
    // two presses is exact and does not depend on the frames.
    double ms = 0;
    HubScreen* hub = nullptr;
    explicit OptionsHub(bool dev_environment = false) {
        // Set before open(), because the options are built with the hub and one of the buttons
        // depends on it.
        env.platform.os.dev_environment = dev_environment;
        hub = &env.open();
        // The function keeps a pointer to this object, so an OptionsHub must stay where it was
        // made and not be copied or moved.
        hub->monotonic_ms = [this] { return ms; };
        hub->_on_tab_pressed(HubScreen::Tab::OPTIONS);
        env.step();
    }
    OptionsTab& tab() { return *hub->_options_tab.get(); }
    // Looked up at each call, because a press may rebuild the tab and replace its buttons.
    Button* button(const std::string& key) { return tab().buttons[key].get(); }
    // The default gap of 250 ms is longer than the options' guard of 200 ms, so presses in a row
    // all count unless a test asks for a shorter gap.
    void press(const std::string& key, double gap_ms = 250) {
        ms += gap_ms;
        Button* b = button(key);
        ASSERT_NE(b, nullptr) << key;
        b->press();
        env.step();  // a rebuild applies at the end of the frame
    }
    // The selected look is a yellow border 2 wide. The width of one side stands for all four.
    static bool highlighted(Button* b) { return b->style_normal.border_color == UIUtils::YELLOW && b->style_normal.border_width[0] == 2; }
};
}  // namespace

TEST(HubOptionsTab, TheCyclesFieldByPresses) {
    struct Case {
        std::string key;
        std::function<void(SaveManager&)> start;
        int presses;
        std::function<double(const SaveManager&)> field;
        double value;
        std::string text;
        bool highlight;
    };
    auto pct = [](const SaveManager& s) { return double(s.projectiles_display_pct); };
    auto fx = [](const SaveManager& s) { return double(s.fx_opacity); };
    auto edge = [](const SaveManager& s) { return double(s.edge_buttons_mode); };
    auto sfx = [](const SaveManager& s) { return s.sfx_volume; };
    auto music = [](const SaveManager& s) { return s.music_volume; };
    auto lvl = [](const SaveManager& s) { return s.hud_level_up ? 1.0 : 0.0; };
    auto none = [](SaveManager&) {};
    // The highlight marks a value other than the default. A stored value outside the cycle is kept
    // until the first press, which brings it back: a display of 10 goes to 0, an opacity of 70 to
    // 100. An edge mode of 5 reads "Tier bonus" like the default 1 but is highlighted. The volumes
    // stop at their ends: 7 and 9 presses up both give 100%.
    const Case cases[] = {
        {"PROJ_DISPLAY_PCT", none, 0, pct, 100, "100%", false},
        {"PROJ_DISPLAY_PCT", none, 1, pct, 75, "75%", true},
        {"PROJ_DISPLAY_PCT", none, 4, pct, 0, "0%", true},
        {"PROJ_DISPLAY_PCT", none, 5, pct, 100, "100%", false},
        {"PROJ_DISPLAY_PCT", [](SaveManager& s) { s.projectiles_display_pct = 10; }, 1, pct, 0, "0%", true},
        {"OPT_FX_OPACITY", none, 1, fx, 50, "50 %", true},
        {"OPT_FX_OPACITY", none, 3, fx, 0, "0 %", true},
        {"OPT_FX_OPACITY", none, 4, fx, 100, "100 %", false},
        {"OPT_FX_OPACITY", [](SaveManager& s) { s.fx_opacity = 70; }, 1, fx, 100, "100 %", false},
        {"OPT_EDGE_BTNS", none, 0, edge, 1, "Tier bonus", false},
        {"OPT_EDGE_BTNS", none, 1, edge, 2, "Never", true},
        {"OPT_EDGE_BTNS", none, 2, edge, 0, "Always", true},
        {"OPT_EDGE_BTNS", none, 3, edge, 1, "Tier bonus", false},
        {"OPT_EDGE_BTNS", [](SaveManager& s) { s.edge_buttons_mode = 5; }, 0, edge, 5, "Tier bonus", true},
        {"OPT_EDGE_BTNS", [](SaveManager& s) { s.edge_buttons_mode = 5; }, 1, edge, 0, "Always", true},
        {"HUD_LEVEL_UP", none, 1, lvl, 1, "ON", true},
        {"HUD_LEVEL_UP", none, 2, lvl, 0, "OFF", false},
        {"SFX_VOLUME-", none, 2, sfx, 0.1, "10%", false},
        {"SFX_VOLUME-", none, 5, sfx, 0.0, "0%", false},
        {"SFX_VOLUME+", none, 7, sfx, 1.0, "100%", false},
        {"SFX_VOLUME+", none, 9, sfx, 1.0, "100%", false},
        {"MUSIC_VOLUME-", none, 3, music, 0.0, "0%", false},
    };
    for (const Case& c : cases) {
        OptionsHub h;
        c.start(h.env.save());
        // The start value is written after the hub was built, so the tab needs a rebuild to show
        // it. The rebuild is applied in the step that follows.
        h.hub->_rebuild();
        h.env.step();
        for (int i = 0; i < c.presses; ++i) h.press(c.key);
        const std::string where = c.key + " x" + std::to_string(c.presses);
        EXPECT_NEAR(c.field(h.env.save()), c.value, 1e-9) << where;
        Button* b = h.button(c.key);
        const bool volume = c.key.find("VOLUME") != std::string::npos;
        // The volume buttons are a minus and a plus, and the value stands in a label beside them.
        // The first letter of the key picks the label, S for the effects and M for the music.
        const std::string shown = volume ? (c.key[0] == 'S' ? h.tab().sfx_readout : h.tab().music_readout)->text : b->text;
        EXPECT_EQ(shown, c.text) << where;
        if (!volume) {
            EXPECT_EQ(OptionsHub::highlighted(b), c.highlight) << where;
        }
    }
}

TEST(HubOptionsTab, TheGuardIgnoresAPressWithin200MsWhateverTheButton) {
    struct Case {
        double gap_ms;
        const char* second;
        bool second_applies;
    };
    // The limit itself counts as late enough: 199 ms is ignored, 200 ms applies. The rows with
    // another second button show that one guard is shared by them all.
    const Case cases[] = {
        {0, "SHOW_CLOCK", false}, {199, "SHOW_CLOCK", false}, {199, "RADAR_CIRCLE", false},
        {199, "SOUND", false},    {200, "SHOW_CLOCK", true},  {500, "RADAR_CIRCLE", true},
    };
    for (const Case& c : cases) {
        OptionsHub h;
        const bool clock0 = h.env.save().show_clock, radar0 = h.env.save().radar_circle,
                   sound0 = h.env.save().sound_enabled;
        h.press("SHOW_CLOCK");
        h.press(c.second, c.gap_ms);
        const std::string s = c.second;
        // Two presses that both apply bring the clock setting back to where it began, so for
        // SHOW_CLOCK an unchanged value means that the second press worked. The other two settings
        // are pressed once and must differ from their start.
        const bool changed = s == "SHOW_CLOCK"    ? h.env.save().show_clock == clock0
                             : s == "RADAR_CIRCLE" ? h.env.save().radar_circle != radar0
                                                   : h.env.save().sound_enabled != sound0;
        EXPECT_EQ(changed, c.second_applies) << c.second << " after " << c.gap_ms << " ms";
    }
    // A section header folds at any time.
    OptionsHub h;
    h.press("SHOW_CLOCK");
    // Pressed directly, with no time added since the press before. A button under the guard would
    // ignore this.
    h.tab().sections["OPT_SEC_AUDIO"].header->press();
    EXPECT_FALSE(h.tab().sections["OPT_SEC_AUDIO"].content->is_visible());
}

TEST(HubOptionsTab, SectionsStayFoldedAcrossRebuildsButNotAcrossHubs) {
    OptionsHub h;
    h.tab().sections["OPT_SEC_GRAPHICS"].header->press();
    h.press("en");  // a language press rebuilds the hub
    // The section is looked up anew, as the rebuild has made new controls. The fold is kept by the
    // hub across its rebuilds and is not part of the save, so the new hub below starts with the
    // section open.
    EXPECT_FALSE(h.tab().sections["OPT_SEC_GRAPHICS"].content->is_visible());
    EXPECT_EQ(h.tab().sections["OPT_SEC_GRAPHICS"].header->text, "Graphics & Performance  ▸");
    EXPECT_EQ(h.hub->_current_tab, HubScreen::Tab::OPTIONS);
    h.env.open();
    // From here on the hub is reached through env.hub(), because h.hub still points to the one
    // that open() replaced.
    h.env.hub()._on_tab_pressed(HubScreen::Tab::OPTIONS);
    EXPECT_TRUE(h.env.hub()._options_tab->sections["OPT_SEC_GRAPHICS"].content->is_visible());
}

TEST(HubOptionsTab, TheRendererFileByItsStates) {
    struct Case {
        bool file_before;
        int presses;
        bool fail_writes;
        bool file_after;
        std::string hint;
        bool highlight;
    };
    // The file being there is the setting itself, so the highlight follows the file. The hint
    // follows the presses: two of them leave no file, as at the start, but still ask for a
    // restart. When the write fails, the file stays absent, the button stays plain and the hint
    // says so.
    const Case cases[] = {
        {false, 0, false, false, "OPT_COMPAT_RENDERER_HINT", false},
        {false, 1, false, true, "RESTART_REQUIRED", true},
        {true, 1, false, false, "RESTART_REQUIRED", false},
        {false, 2, false, false, "RESTART_REQUIRED", false},  // back as it was, still a restart
        {false, 1, true, false, "OPT_COMPAT_RENDERER_FAILED", false},
    };
    // A desktop build for players has no renderer to switch.
    EXPECT_EQ(OptionsHub().tab().buttons.count("OPT_COMPAT_RENDERER"), 0u);
    for (const Case& c : cases) {
        OptionsHub h(true);
        auto& data = static_cast<MemoryDataDir&>(h.env.services->data());
        // Written before fail_writes is set, since a failing folder would refuse this file too.
        if (c.file_before) data.write(hub::RenderOverride::PATH, hub::RenderOverride::CONTENT);
        data.fail_writes = c.fail_writes;
        // The tab was built before the folder was prepared, so it is rebuilt to read the file's
        // present state.
        h.hub->_rebuild();
        h.env.step();
        for (int i = 0; i < c.presses; ++i) h.press("OPT_COMPAT_RENDERER");
        data.fail_writes = false;
        const std::string where = std::to_string(c.file_before) + " x" + std::to_string(c.presses);
        EXPECT_EQ(data.exists(hub::RenderOverride::PATH), c.file_after) << where;
        if (c.file_after) {
            // The content matters as well as the name, so a file that is there but empty would not
            // pass.
            EXPECT_EQ(*data.read(hub::RenderOverride::PATH), hub::RenderOverride::CONTENT);
        }
        EXPECT_EQ(h.tab().render_hint->text, h.hub->t_key(c.hint)) << where;
        EXPECT_EQ(OptionsHub::highlighted(h.button("OPT_COMPAT_RENDERER")), c.highlight) << where;
    }
}

TEST(HubOptionsTab, TheSpeedrunProfileHasNoSaveNorAccountSection) {
    HubEnv env;
    // The profile is chosen before the hub opens, because the sections are hidden while the tab is
    // built. The tab exists from the start, so no tab press is needed.
    env.save().speedrun_active = true;
    HubScreen& hub = env.open();
    OptionsTab* tab = hub._options_tab.get();
    for (const char* key : {"OPT_SEC_SAVE", "OPT_SEC_ACCOUNT"}) {
        // The sections are still in the map and are merely hidden, header and content both. A
        // visible header alone would let the player unfold them.
        EXPECT_FALSE(tab->sections[key].header->is_visible()) << key;
        EXPECT_FALSE(tab->sections[key].content->is_visible()) << key;
    }
    EXPECT_TRUE(tab->sections["OPT_SEC_AUDIO"].header->is_visible());
}

TEST(HubOptionsTab, TheLanguageButtonsShowEachLanguagesOwnName) {
    OptionsHub h;
    for (const auto& [code, label] : Tr::LANG_LABELS) {
        // The buttons are keyed by language code and captioned from the same table, so a language
        // added there without a button fails here.
        Button* b = h.button(std::string(code));
        ASSERT_NE(b, nullptr) << code;
        EXPECT_EQ(b->text, label);
        // Checked on each button, so exactly the current language has the selected look and the
        // others must not.
        EXPECT_EQ(OptionsHub::highlighted(b), code == h.env.services->get<Tr>().lang()) << code;
    }
}

// An input script over the hub: the language to English and back, the music off, a quest and
// the collector collected; a new hub over the same data folder keeps every choice.
TEST(HubOptionsTab, AScriptOfChoicesIsKeptByTheNextStart) {
    // Declared outside the block so that the files outlive the first hub, which is gone before the
    // second one starts.
    std::map<std::string, std::string> files;
    {
        HubEnv env;
        env.services->get<Tr>().set_language("fr");
        env.save().quests_unlocked = true;
        env.save().endergy_upgrades_unlocked = true;
        // Five hours at 5 an hour: the 25 endergy that the final balance counts on.
        env.save().last_endergy_collection = env.clock().unix_time() - 5 * HOUR;
        HubScreen& hub = env.open();
        Quests& q = env.services->get<MetaRules>().meta().quests;
        const std::string quest = env.save().daily_quest_ids.at(0);
        env.save().daily_quest_progress[quest] = q.get_quest_target(quest, false);
        // Goes through env.hub() at each call, because the language presses rebuild the tab in the
        // middle of the script.
        auto options = [&]() -> OptionsTab& { return *env.hub()._options_tab.get(); };
        // The taps go by screen position. Folding three sections shortens the list before the
        // language button is tapped.
        play(env, {
            [&] { return env.hub()._endergy_collector->collect_button(); },
            [&] { return env.hub()._tab_buttons[4].get(); },
            [&] { return options().sections["OPT_SEC_INTERFACE"].header.get(); },
            [&] { return options().sections["OPT_SEC_CONTROLS"].header.get(); },
            [&] { return options().sections["OPT_SEC_GRAPHICS"].header.get(); },
            [&] { return options().buttons["en"].get(); },
        });
        EXPECT_EQ(env.services->get<Tr>().lang(), "en");
        EXPECT_EQ(options().sections["OPT_SEC_AUDIO"].header->text, "Audio  ▾");
        // The folds survive the language change, so these taps find the shortened list again.
        // Three presses down take the music to 0, and the pause after each tap keeps them clear of
        // the guard.
        play(env, {
            [&] { return options().buttons["fr"].get(); },
            [&] { return options().buttons["MUSIC_VOLUME-"].get(); },
            [&] { return options().buttons["MUSIC_VOLUME-"].get(); },
            [&] { return options().buttons["MUSIC_VOLUME-"].get(); },
            [&] { return env.hub()._tab_buttons[2].get(); },
            [&] { return env.hub()._quests_tab->rows.quests[0].collect.get(); },
        });
        EXPECT_EQ(env.services->get<Tr>().lang(), "fr");
        EXPECT_EQ(options().music_readout->text, "0%");
        EXPECT_TRUE(q.is_quest_collected(quest, false));
        // The profile began with no endergy, so the balance is the 25 collected plus one quest
        // reward.
        EXPECT_DOUBLE_EQ(env.save().endergy, 25.0 + double(q.get_daily_quest_reward()));
        (void)hub;
        // Copied while the first hub still lives and without a flush by the test, so the next
        // start sees what the game had written by then.
        for (const auto& [name, file] : static_cast<MemoryDataDir&>(env.services->data()).files)
            files[name] = file.data;
    }
    HubEnv again(7, "{}", files);
    again.open();
    EXPECT_EQ(again.services->get<Tr>().lang(), "fr");
    EXPECT_DOUBLE_EQ(again.save().music_volume, 0.0);
    Quests& q = again.services->get<MetaRules>().meta().quests;
    // The same first quest is expected, so the daily list has to be kept along with its collected
    // mark.
    EXPECT_TRUE(q.is_quest_collected(again.save().daily_quest_ids.at(0), false));
    EXPECT_DOUBLE_EQ(again.save().endergy, 25.0 + double(q.get_daily_quest_reward()));
    // An empty store shows that the time of the collection was kept too. Had it been lost, the 25
    // could be collected a second time.
    EXPECT_EQ(again.hub()._endergy_collector->amount_label()->text, "0 / 50 Endergie");
    again.hub()._on_tab_pressed(HubScreen::Tab::OPTIONS);
    EXPECT_EQ(again.hub()._options_tab->music_readout->text, "0%");
}

// ---------------------------------------------------------------------------------------------
// Developer panel

#if VELK_DEV_ENVIRONMENT
TEST(HubDevPanel, TheRevealRule) {
    struct Tap {
        double wait_before;  // seconds on the entity tab (or on another tab when negative)
        double distance;     // from the figure's centre
    };
    struct Case {
        const char* what;
        std::string name;
        bool dev_environment;
        std::vector<Tap> taps;
        bool shown;
        int count_after;
    };
    // Makes n equal taps, by default 10 px from the centre, which is close enough to count.
    auto taps = [](int n, double gap, double distance = 10) {
        return std::vector<Tap>(size_t(n), Tap{gap, distance});
    };
    // The tenth tap comes after more than 5 s, so the count starts again and ends at 1.
    std::vector<Tap> nine_then_wait = taps(9, 1);
    nine_then_wait.push_back({5.05, 10});
    // Ten seconds on another tab are longer than the 5 s limit, yet the tap afterwards still
    // counts as the tenth. Time away from the entity tab is not held against the row of taps.
    std::vector<Tap> nine_then_visit = taps(9, 1);
    nine_then_visit.push_back({-10.0, 10});
    // The names fall into three groups: one needs a single tap, two need ten taps in a row, and
    // another name gets nowhere even with twenty. Gaps of 4.9 s keep the row alive. The distance
    // limit lies between 10 and 81 px, and without the development environment the single tap does
    // nothing.
    const Case cases[] = {
        {"Kexam, one tap", "Kexam", true, taps(1, 0), true, 0},
        {"Kexam, 81 px away", "Kexam", true, taps(3, 0, 81), false, 0},
        {"Kexam outside the development environment", "Kexam", false, taps(1, 0), false, 0},
        {"nine taps", "Rovq-Mendal", true, taps(9, 1), false, 9},
        {"ten taps", "Wuzn-Parel", true, taps(10, 4.9), true, 10},
        {"nine, 5 s, one", "Rovq-Mendal", true, nine_then_wait, false, 1},
        {"nine, a visit elsewhere, one", "Rovq-Mendal", true, nine_then_visit, true, 10},
        {"any other name", "Player", true, taps(20, 0.1), false, 0},
    };
    // Waits in frames of 50 ms: the hub's own timers see the same time, sooner.
    auto wait = [](HubEnv& env, double seconds) {
        // Rounded to the nearest frame, because a division such as 5.05 / 0.05 may come out just
        // under 101 and would lose a frame if it were cut off.
        for (int i = 0; i < int(std::lround(seconds / 0.05)); ++i) env.tree.step(0.05);
    };
    for (const Case& c : cases) {
        HubEnv env;
        env.platform.os.dev_environment = c.dev_environment;
        env.save().player_name = c.name;
        HubScreen& hub = env.open();
        // The button is built for each profile and starts hidden. The taps change its visibility
        // and do not create it.
        ASSERT_TRUE(hub._dev_btn.valid());
        EXPECT_FALSE(hub._dev_btn->is_visible());
        for (const Tap& t : c.taps) {
            if (t.wait_before < 0) {
                hub._on_tab_pressed(HubScreen::Tab::OPTIONS);
                wait(env, -t.wait_before);
                hub._on_tab_pressed(HubScreen::Tab::ENTITY);
            } else {
                wait(env, t.wait_before);
            }
            // Calls the hub's tap rule directly with a point to the right of the figure's centre,
            // so the distance is exact and no touch or layout plays a part.
            hub._count_dev_tap(hub._player_center + Vec2{t.distance, 0});
        }
        EXPECT_EQ(hub._dev_btn->is_visible(), c.shown) << c.what;
        // For the single-tap name the counter is left out of the check, and its count in the table
        // is not read.
        if (c.name != "Kexam") {
            EXPECT_EQ(hub.dev_reveal().count(), c.count_after) << c.what;
        }
        // A rebuild hides the button again.
        hub._rebuild();
        env.step();
        EXPECT_FALSE(hub._dev_btn->is_visible()) << c.what;
    }
}

TEST(HubDevPanel, KnobsActOnTheProfile) {
    HubEnv env;
    env.platform.os.dev_environment = true;
    env.save().endergy = 123;
    HubScreen& hub = env.open();
    hub._show_dev_popup();
    auto* panel = dynamic_cast<DevPanel*>(hub.popup()->find_child("DevPanel", true));
    ASSERT_NE(panel, nullptr);
    panel->knob("+300B Endergy")->press();
    // The knob asks for far more than fits, so the balance ends at the cap. It also unlocks the
    // endergy upgrades, which a new profile lacks.
    EXPECT_DOUBLE_EQ(env.save().endergy, SaveManager::ENDERGY_MAX);
    EXPECT_TRUE(env.save().endergy_upgrades_unlocked);
    panel->knob("Unlock Enfer 50")->press();
    EXPECT_EQ(env.save().hell_max_unlocked, 50);
    // Before anything is saved, the panel has a disabled (vide) knob.
    EXPECT_TRUE(panel->knob("(vide)")->disabled);
    panel->knob("Save 1")->press();  // reopens the panel, now with slot 1's Load
    env.step();
    // The old panel went away with its popup, so the pointer has to be fetched again before it is
    // used.
    panel = dynamic_cast<DevPanel*>(hub.popup()->find_child("DevPanel", true));
    ASSERT_NE(panel->knob("Load 1"), nullptr);
    EXPECT_NE(panel->knob("Speedrun : débloquer"), nullptr);
    // This knob asks first: the question takes the panel's place in the hub's popup, and the
    // profile is untouched until it is answered.
    panel->knob("RESET SAVE")->press();
    env.step();
    ASSERT_TRUE(hub.has_popup());
    EXPECT_EQ(hub.popup()->title()->text, "Erase all progress?");
    // Back presses NO: nothing is reset.
    EXPECT_TRUE(hub.popup()->back(BackKind::Step));
    env.step();
    // The value set by the earlier knob is still there, which a reset would have cleared.
    EXPECT_EQ(env.save().hell_max_unlocked, 50);
}

TEST(HubDevPanel, TheSpeedrunProfileOffersTheQuickTriesOnly) {
    HubEnv env;
    env.save().speedrun_active = true;
    HubScreen& hub = env.open();
    hub._show_dev_popup();
    auto* panel = dynamic_cast<DevPanel*>(hub.popup()->find_child("DevPanel", true));
    ASSERT_NE(panel, nullptr);
    // knob() gives null for a caption the panel does not have, so the same call serves to check
    // both what is offered and what is left out.
    EXPECT_NE(panel->knob("Essai : Enfer 1 altéré"), nullptr);
    EXPECT_EQ(panel->knob("Speedrun : débloquer"), nullptr);
    EXPECT_EQ(panel->knob("Speedrun : oublier les gains versés"), nullptr);
}

TEST(HubDevPanel, FakeWeights) {
    // A fixed time is passed in, so the summaries do not depend on the real clock.
    const int64_t now = 1767225600;
    // The cloud's summary comes first in the pair. With true the two weights are close, 500 apart
    // with the device ahead. With false they are far apart, 79100 against 2150. An empty summary
    // weighs 0.
    auto [cloud, device] = hub::fake_conflict_summaries(true, now);
    EXPECT_EQ(cloud["weight"], 1265650);
    EXPECT_EQ(device["weight"], 1266150);
    std::tie(cloud, device) = hub::fake_conflict_summaries(false, now);
    EXPECT_EQ(cloud["weight"], 79100);
    EXPECT_EQ(device["weight"], 2150);
    EXPECT_EQ(hub::fake_weight(Json::object()), 0);
}
#endif

TEST(HubCollector, UnderPlayAndResumeItStaysClearOfTheFootersAndTheTabBar) {
    CollectorHub h(5);
    Json cp = {{"hell_level", 0}, {"sim_mode", false}, {"last_stand_mode", false},
               {"stand_tier", 1}, {"current_max_tier", 3}, {"total_kills", 42}};
    // The run is saved and flushed before the hub opens, because the Resume button is built when a
    // saved run is found at the start. Without it the column would be shorter and the test would
    // prove less.
    ASSERT_TRUE(h.env.save().save_run(cp));
    h.env.save().flush();
    HubScreen& hub = h.env.open();
    h.env.step(2);
    ASSERT_TRUE(hub._resume_btn.valid());
    const Rect col = h.collector()->global_rect();
    const Rect play = static_cast<Control*>(hub.find_child("PlayBtn"))->global_rect();
    const Rect resume = hub._resume_btn->global_rect();
    const Rect footer = hub._version_lbl->global_rect();
    // Checked from top to bottom: Resume, Play, the collector, then the version line and the tab
    // bar. Edges may touch but not overlap. The five hours stored give the collector its button,
    // so it is measured with all its parts showing.
    EXPECT_LE(resume.end().y, play.position.y);
    EXPECT_LE(play.end().y, col.position.y);
    EXPECT_LE(col.end().y, footer.position.y);
    EXPECT_LE(col.end().y, hub._tab_buttons[0]->global_rect().position.y);
}
