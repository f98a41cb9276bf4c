// The hub's speedrun panel: the week's date text and the board's bands, the button by the
// event's state, the launch answers, the weekly board, and the profile's hour that ends.
#include "hub/speedrun_panel.h"

#include <gtest/gtest.h>

#include "hub/hub_fixture.h"
#include "hub/panel_probe.h"
#include "hub/reward_queue.h"
#include "online/firebase.h"
#include "online/speedrun.h"

using namespace velk;
using velk::test::find_button;
using velk::test::HubEnv;
using velk::test::shows;
using velk::test::shows_part;
using velk::test::texts;

namespace {
// 2026-12-16 12:00 UTC, a Wednesday of the week of 2026-12-14.
constexpr double WEDNESDAY = 1797206400.0 + 2 * 86400 + 43200;
// Monday of the week that WEDNESDAY falls in, written in the form the records carry in their
// "week" field.
constexpr const char* WEEK = "2026-12-14";
}  // namespace

// The language alone decides the order of day and month, and both lists have to be kept in step
// with the languages the game offers in its texts.
TEST(SpeedrunPanelRules, TheWeekReadsMonthFirstInEnglishAndTheEastAsianLanguagesElseDayFirst) {
    for (const char* lang : {"en", "ja", "zh", "ko"})
        EXPECT_EQ(hub::speedrun_date_text(WEEK, lang), "12/14") << lang;
    for (const char* lang : {"fr", "es", "de", "it", "ru"})
        EXPECT_EQ(hub::speedrun_date_text(WEEK, lang), "14/12") << lang;
    // The two orders also differ in padding. Month first drops the leading zeros, so 01 and 04
    // become "1/4", while day first keeps them and gives "04/01".
    EXPECT_EQ(hub::speedrun_date_text("2027-01-04", "en"), "1/4");
    EXPECT_EQ(hub::speedrun_date_text("2027-01-04", "fr"), "04/01");
    // Text that isn't three parts joined by dashes comes back unchanged instead of failing:
    // slashes, two parts, nothing at all, or four parts.
    for (const char* odd : {"2026/12/14", "2026-12", "", "a-b-c-d"})
        EXPECT_EQ(hub::speedrun_date_text(odd, "en"), odd);
}

TEST(SpeedrunPanelRules, ABoardOf37PlayersFallsIntoItsBandsUnlessTheReplyGivesFive) {
    // The limits match shares of the total rounded up: of 37 players, 5% is 1.85 and gives 2, 10%
    // is 3.7 and gives 4, 25% is 9.25 and gives 10, 50% is 18.5 and gives 19.
    const Json board = {{"total", 37}};
    const std::array<int64_t, 5> limits = hub::speedrun_board_limits(board);
    EXPECT_EQ(limits, (std::array<int64_t, 5>{1, 2, 4, 10, 19}));
    // A limit is the last rank inside its band, so ranks 2, 4, 10 and 19 still belong to the
    // better band and the next rank starts the following one. Past the fifth limit there is only
    // "rest".
    const std::pair<int64_t, const char*> ranks[] = {
        {1, "top1"},   {2, "top5"},   {3, "top10"},  {4, "top10"}, {5, "top25"},
        {10, "top25"}, {11, "top50"}, {19, "top50"}, {20, "rest"}, {37, "rest"}};
    for (auto [rank, band] : ranks) EXPECT_EQ(hub::speedrun_band_of(rank, limits), band) << rank;
    // Four bands in the reply: the computed limits stand; five: each record's own limit.
    Json four = board;
    // The limit 9 differs from all the computed values, so using even one of these four records
    // would show.
    four["bands"] = Json::array({{{"limit", 9}}, {{"limit", 9}}, {{"limit", 9}}, {{"limit", 9}}});
    EXPECT_EQ(hub::speedrun_board_limits(four), limits);
    Json five = board;
    // A record that can't be read falls back to the computed limit at its own position: "x" leaves
    // 2 and the empty object leaves 10. The 10 shows that the fallback isn't the limit before it,
    // which is 6.
    five["bands"] =
        Json::array({{{"limit", 2}}, "x", {{"limit", 6}}, Json::object(), {{"limit", 30}}});
    EXPECT_EQ(hub::speedrun_board_limits(five), (std::array<int64_t, 5>{2, 2, 6, 10, 30}));
}

namespace {

// Holds a hub environment with a fixed clock, an unlocked event and a scripted server. Tests
// change the save or the attempt first where the hub must open with them, then call open(), and
// only then use panel(), because hub is null until that point.
class SpeedrunPanelTest : public ::testing::Test {
protected:
    SpeedrunPanelTest() {
        // The countdown texts are compared to the second, so the clock has to start from a known
        // time.
        env.clock().set_unix_time(WEDNESDAY);
        env.save().simulations_completed = 1;
        // 2 is enough to unlock the event and 1 is not, as the test without a button shows.
        env.save().hell_max_unlocked = 2;  // the event is unlocked
        env.save().player_name = "Lin";
        env.save().has_played = true;
        env.services->get<Tr>().set_language("en");
        Speedrun& s = sr();
        s.dev_offline = false;
        // Stands in for the server. It notes the function's name, then looks up the scripted
        // reply: no entry leaves the request unanswered, a null entry reports failure, and
        // anything else reports success. The answer comes inside the call itself, so a reply must
        // be set before the action that asks for it.
        s.call_server = [this](const std::string& fn, const Json&,
                               std::function<void(bool, const Json&)> done) {
            calls.push_back(fn);
            auto it = replies.find(fn);
            if (it == replies.end()) return;  // stays in flight
            done(!it->second.is_null(), it->second);
        };
    }
    // Opens the hub and keeps its pointer for panel() and popup_title(). The reload action is
    // replaced by a counter, so a test can see that a reload was asked for while the same hub
    // stays in place.
    HubScreen& open() {
        hub = &env.open();
        hub->speedrun_panel().reload_hub = [this] { ++reloads; };
        return *hub;
    }
    Speedrun& sr() { return env.services->get<Speedrun>(); }
    SpeedrunPanel& panel() { return hub->speedrun_panel(); }
    // An attempt of this week: running (ends in ten minutes) or ended.
    void attempt(bool running, int64_t n, int64_t max, int64_t left) {
        const double now = sr().now();
        // The whole record is replaced, so nothing from an earlier case survives. With 600 seconds
        // to go the countdown reads 10:00, and an ended attempt lies one minute in the past.
        sr().meta = {{"week", WEEK},
                     {"variant", sr().today_variant()},
                     {"started_at", now - 600},
                     {"ends_at", running ? now + 600 : now - 60},
                     {"attempt", n},
                     {"attempts_max", max},
                     {"attempts_left", left},
                     {"best_level", 37}};
    }
    // An empty title stands for "no popup", which lets the tables below expect a closed popup with
    // "".
    std::string popup_title() { return hub->has_popup() ? hub->popup()->title()->text : ""; }

    HubEnv env;
    HubScreen* hub = nullptr;
    std::vector<std::string> calls;
    std::map<std::string, Json> replies;
    int reloads = 0;
};

}  // namespace

TEST_F(SpeedrunPanelTest, NoButtonBeforeTheEventIsUnlocked) {
    // Overrides the fixture's value before the hub is built.
    env.save().hell_max_unlocked = 1;
    open();
    EXPECT_EQ(panel().button(), nullptr);
}

TEST_F(SpeedrunPanelTest, TheButtonTextFollowsTheState) {
    open();
    ASSERT_NE(panel().button(), nullptr);
    const Rect r = panel().button()->global_rect();
    EXPECT_EQ(r.position.x, 10);
    EXPECT_EQ(r.size, (Vec2{180, 36}));
    EXPECT_EQ(panel().button()->text, "WEEKLY SPEEDRUN");
    struct Case {
        const char* what;
        bool running;
        int64_t n, max, left;
        std::string text;
    };
    // A running attempt shows its time left. An ended one with attempts left names the next
    // attempt, so n = 1 of 3 reads 2/3. With none left the best level is shown.
    const Case cases[] = {
        {"running", true, 1, 3, 2, "SPEEDRUN 10:00"},
        {"ended with two attempts left", false, 1, 3, 2, "SPEEDRUN · ATTEMPT 2/3"},
        {"ended, none left", false, 3, 3, 0, "SPEEDRUN · LV. 37"}};
    for (const Case& c : cases) {
        attempt(c.running, c.n, c.max, c.left);
        // Assigning meta notifies nobody; the button picks up the new state during the step.
        env.step();
        EXPECT_EQ(panel().button()->text, c.text) << c.what;
    }
    // Sunday 23:00 UTC: launches are closed until Monday.
    sr().meta = Json::object();
    // Six days and 23 hours after Monday 00:00 leaves 3600 seconds to the next Monday, hence
    // 01:00:00.
    env.clock().set_unix_time(1797206400.0 + 6 * 86400 + 82800);
    env.step();
    EXPECT_EQ(panel().button()->text, "SPEEDRUN · IN 01:00:00");
}

TEST_F(SpeedrunPanelTest, ThePressOpensTheRulesOrTheBoardAndAWaitingRewardScreenFirst) {
    open();
    // The reward is queued before the press, because the press has to give way to it.
    hub->reward_queue().push({"sr", "end-1", {{"kind", "end"}, {"week", WEEK}}});
    env.tap(panel().button());
    env.step();
    EXPECT_TRUE(hub->reward_queue().shown()) << "the waiting screen opens instead";
    EXPECT_FALSE(hub->has_popup());
    // Calls the handler directly, so the guard is tested in the panel itself and not through
    // whatever lies over the button.
    panel().on_button_pressed();
    EXPECT_FALSE(hub->has_popup()) << "ignored while a reward screen is shown";
    env.run_for(1.3);
    hub->_reward_ack(false);
    env.step();

    // The queue is empty again and this week has no attempt yet, so the same press now leads to
    // the rules.
    panel().on_button_pressed();
    EXPECT_EQ(popup_title(), sr().today_title());
    EXPECT_NE(find_button(hub->popup(), "Start"), nullptr);
    EXPECT_TRUE(shows_part(hub->popup(), "left to start an attempt this week."));
    // Back does nothing on the rules popup: Later is its way out.
    EXPECT_TRUE(env.escape());
    EXPECT_TRUE(hub->has_popup());
    env.tap(find_button(hub->popup(), "Later"));
    env.step();
    EXPECT_FALSE(hub->has_popup());

    // All three attempts are used up, so the press has nothing to start.
    attempt(false, 3, 3, 0);
    panel().on_button_pressed();
    EXPECT_EQ(popup_title(), "WEEKLY SPEEDRUN") << "nothing to launch: the board";
}

TEST_F(SpeedrunPanelTest, StartSendsOneRequestAndTheLaunchAnswersEachHaveTheirPopup) {
    open();
    panel().show_rules_popup();
    Button* start = find_button(hub->popup(), "Start");
    ASSERT_NE(start, nullptr);
    // No reply is scripted for "speedrunStart", so the first request is still open at the second
    // tap. The disabled button is what holds the count at one.
    env.tap(start);
    env.tap(start);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "speedrunStart"), 1);
    EXPECT_TRUE(start->disabled);
    EXPECT_EQ(start->text, "Starting...");

    struct Case {
        std::string status, title, text;
        int reloads;
    };
    // Each row gives the status, the popup expected after it and the number of hub reloads. Only
    // "started" and "running" reload; "locked" and an unknown status just close the rules popup
    // without a word.
    const Case cases[] = {
        {"started", "", "", 1},
        {"running", "", "", 1},
        {"closed", "WEEKLY SPEEDRUN", "This week's launches closed", 0},
        {"offline", "WEEKLY SPEEDRUN", "An Internet connection is required to start the Speedrun.",
         0},
        {"sync", "WEEKLY SPEEDRUN", "Your save is syncing. Try again in a few seconds.", 0},
        {"disabled", "WEEKLY SPEEDRUN", "The Speedrun is unavailable right now.", 0},
        {"locked", "", "", 0},
        {"whatever", "", "", 0},
    };
    for (const Case& c : cases) {
        // Opened again for every status, so an empty title proves that the answer closed it. The
        // reload counter also starts from zero each time.
        panel().show_rules_popup();
        reloads = 0;
        panel().on_start_reply(c.status);
        EXPECT_EQ(popup_title(), c.title) << c.status;
        if (!c.title.empty()) {
            EXPECT_TRUE(shows_part(hub->popup(), c.text)) << c.status;
            EXPECT_NE(find_button(hub->popup(), "Return"), nullptr) << c.status;
        }
        EXPECT_EQ(reloads, c.reloads) << c.status;
    }
    // "finished" with an attempt left: the rules again for a retry; without: the result.
    attempt(false, 1, 3, 2);
    panel().on_start_reply("finished");
    EXPECT_EQ(popup_title(), sr().today_title());
    // One attempt is used, so the button offers the second of three.
    EXPECT_NE(find_button(hub->popup(), "New attempt (2/3)"), nullptr);
    attempt(false, 3, 3, 0);
    panel().on_start_reply("finished");
    EXPECT_EQ(popup_title(), sr().title());
    EXPECT_TRUE(shows(hub->popup(), sr().result_text()));
}

TEST_F(SpeedrunPanelTest, ALaunchAnswerAfterTheHubIsGoneReachesNothing) {
    open();
    panel().show_rules_popup();
    env.tap(find_button(hub->popup(), "Start"));
    ASSERT_EQ(std::count(calls.begin(), calls.end(), "speedrunStart"), 1);
    env.tree.change_scene_now(HubScreen::SCENE_PATH);  // a new hub
    env.step();
    // Asks the environment for the current hub, since the fixture's own pointer still names the
    // screen that was replaced.
    EXPECT_FALSE(env.hub().has_popup());
}

TEST_F(SpeedrunPanelTest, TheBoardOf37PlayersWithTheOwnRowBeyondTheListedTop) {
    open();
    Json top = Json::array();
    // Nine complete records whose uids run from u1 to u9; the uid is what later identifies the
    // player's own row.
    for (int r = 1; r <= 9; ++r)
        top.push_back({{"rank", r},
                       {"uid", "u" + std::to_string(r)},
                       {"name", "P" + std::to_string(r)},
                       {"level", 90 - r}});
    // An entry that isn't a record is passed over and leaves no row. The record after it, with
    // only a rank, keeps its row and shows "?" as its name.
    top.push_back("not a record");
    top.push_back({{"rank", 10}});  // no name, no level
    sr().board = {{"status", "ok"},
                  {"week", WEEK},
                  {"variant", "sim"},
                  {"altered", false},
                  {"total", 37},
                  {"top", top},
                  {"me", {{"rank", 30}, {"level", 12}}}};
    // A null reply makes the stub report failure. It has to be in place before the popup opens,
    // because the answer arrives during that call.
    replies["speedrunBoard"] = Json();  // the refresh fails: the board held is drawn
    panel().show_board_popup(WEEK);
    ASSERT_NE(panel().board_head(), nullptr);
    EXPECT_TRUE(shows(panel().board_head(), "#30 / 37\n" + sr().band_label("rest")));
    EXPECT_TRUE(shows(panel().board_head(), "Week of 12/14"));
    const std::vector<std::string> items = velk::test::list_items(panel().board_box());
    // A band's heading appears only when a listed rank falls in it: 1, then 2, then 3 to 4, then 5
    // to 10. No listed rank reaches 11 to 19, so top50 has no heading. The own row at 30 follows
    // the "more" mark with a star and no heading of its own.
    const std::vector<std::string> expect = {sr().band_label("top1"),
                                             "row:#1",
                                             sr().band_label("top5"),
                                             "row:#2",
                                             sr().band_label("top10"),
                                             "row:#3",
                                             "row:#4",
                                             sr().band_label("top25"),
                                             "row:#5",
                                             "row:#6",
                                             "row:#7",
                                             "row:#8",
                                             "row:#9",
                                             "row:#10",
                                             "more",
                                             "row*:#30"};
    EXPECT_EQ(items, expect);
    EXPECT_TRUE(shows(panel().board_box(), "?"));

    // The player's own uid among the rows marks that row, and nothing is added below.
    env.services->get<Firebase>().user_id = "u4";
    // Redraws from the board already held, without a new request. The "me" record still says rank
    // 30, yet the uid match wins and the list ends at the last listed row.
    panel().fill_board();
    const std::vector<std::string> mine = velk::test::list_items(panel().board_box());
    EXPECT_EQ(std::count(mine.begin(), mine.end(), "row*:#4"), 1);
    EXPECT_EQ(mine.back(), "row:#10");

    // Nothing there yet, offline, or nobody played.
    sr().board = {{"status", "offline"}};
    panel().fill_board();
    EXPECT_TRUE(shows(panel().board_head(), "Connection required"));
    // An empty board isn't an error: the head counts down to the next ranking, unlike the offline
    // status above and the answered board with a total of 0 below.
    sr().board = Json::object();
    panel().fill_board();
    EXPECT_TRUE(shows_part(panel().board_head(), "Next ranking in"));
    sr().board = {{"status", "ok"}, {"week", WEEK}, {"total", 0}, {"top", Json::array()}};
    panel().fill_board();
    EXPECT_TRUE(shows(panel().board_head(), "Nobody took part that week."));
    // Closed popup: the drawing reaches nothing.
    hub->_close_popup();
    env.step();
    panel().fill_board();
    // The panel must give null here and not a pointer into the popup that was closed.
    EXPECT_EQ(panel().board_head(), nullptr);
}

TEST_F(SpeedrunPanelTest, TheStatusLineOfARunningAttemptCountsAttemptsOnlyWhenThereAreSeveral) {
    open();
    // With a maximum of one, the text starts at the time left and has no attempt line.
    attempt(true, 1, 1, 0);
    panel().show_board_popup();
    ASSERT_NE(panel().status_label(), nullptr);
    EXPECT_EQ(panel().status_label()->text, "Time left: 10:00\nBest level: 37");
    EXPECT_NE(find_button(hub->popup(), "Resume the Speedrun"), nullptr);
    // An attempt number above the maximum is capped, so 4 of 3 reads 3/3.
    attempt(true, 4, 3, 0);
    env.step();
    // Compares only the start of the text, because the step has moved the clock and the seconds
    // may differ.
    EXPECT_EQ(panel().status_label()->text.rfind("Attempt 3/3\nTime left: ", 0), 0u);
}

TEST_F(SpeedrunPanelTest, InTheProfileTheHourThatEndsOpensTheTimeUpPopupOncePerHub) {
    // Both the profile and its ended attempt are set before open(), so the hub starts with the
    // hour already over.
    env.save().speedrun_active = true;
    attempt(false, 1, 3, 2);
    open();
    env.step();
    EXPECT_EQ(panel().button()->text, "Back to my save");
    ASSERT_NE(panel().banner(), nullptr);
    EXPECT_EQ(popup_title(), "Time's up!");
    EXPECT_EQ(find_button(hub->popup(), "Return"), nullptr);
    EXPECT_TRUE(env.escape());
    EXPECT_EQ(popup_title(), "Time's up!") << "Back does nothing: leaving is the only way";
    // Closed from code, since the popup has neither a Return button nor a working Back key. The
    // steps that follow give it the chance to come back on its own, which it must not take.
    hub->_close_popup();
    env.step(3);
    EXPECT_FALSE(hub->has_popup()) << "once per hub";
    // The limit of once per hub covers only the automatic opening; Play brings the popup up each
    // time the hour is over.
    hub->_on_play();
    EXPECT_EQ(popup_title(), "Time's up!") << "Play shows it again instead of a run";
    env.step();
    EXPECT_FALSE(env.on_run_scene());
    reloads = 0;
    env.tap(find_button(hub->popup(), "Back to my save"));
    EXPECT_EQ(reloads, 1);
}

TEST_F(SpeedrunPanelTest, TheLockedTabsOfTheProfileOpenTheInformationPopup) {
    env.save().speedrun_active = true;
    // The attempt is still running, so the time-up popup doesn't get in the way of the one tested
    // here.
    attempt(true, 1, 3, 2);
    open();
    hub->_on_tab_pressed(HubScreen::Tab::MULTI);
    EXPECT_EQ(popup_title(), sr().title());
    EXPECT_NE(find_button(hub->popup(), "Return"), nullptr);
    // A press on a locked tab leaves the current tab as it was.
    EXPECT_EQ(hub->_current_tab, HubScreen::Tab::ENTITY);
    EXPECT_EQ(panel().banner()->text, sr().title() + "  10:00");
}
