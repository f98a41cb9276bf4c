// The hub's reward queue: the order of its items, the idle wait, the league result held back
// for a weekly rank, the lock of the buttons, the acknowledgement and the rebuild, the launch
// buttons that show a waiting screen first, and nothing at all in the speedrun profile.
#include "hub/reward_queue.h"

#include <gtest/gtest.h>

#include "hub/hub_fixture.h"
#include "hub/panel_probe.h"
#include "hub/speedrun_panel.h"
#include "online/firebase.h"
#include "online/speedrun.h"

using namespace velk;
using velk::test::HubEnv;

namespace {

// 2026-12-21 10:00 UTC, a Monday: last week's ranking is published.
constexpr double MONDAY_10H = 1797206400.0 + 7 * 86400 + 36000;

// The id is built from week and attempt, so two attempts of one week stay apart in the queue:
// end_screen("2026-12-14", 2) has the id end-2026-12-14-2 and level 42.
Json end_screen(const std::string& week, int attempt) {
    return {{"id", "end-" + week + "-" + std::to_string(attempt)},
            {"kind", "end"},
            {"week", week},
            {"attempt", attempt},
            {"attempts_max", 3},
            {"level", 40 + attempt},
            {"endergy", 100}};
}
// The id carries the week alone, so a week has one rank screen. The kind "rank" is what gives the
// item a later place than the same week's attempts.
Json rank_screen(const std::string& week) {
    return {{"id", "rank-" + week}, {"kind", "rank"},  {"week", week}, {"rank", 4},
            {"total", 37},          {"band", "top10"}, {"level", 55},  {"endergy", 300},
            {"endergy_pct", 10}};
}

// The tests write to the save first, then call open(), then drive the hub by frames or seconds.
// Clock, language and server stub are set in the constructor, so they are in place before a hub
// exists.
class RewardQueueTest : public ::testing::Test {
protected:
    RewardQueueTest() {
        env.clock().set_unix_time(MONDAY_10H);
        env.save().simulations_completed = 1;
        env.save().player_name = "Lin";
        env.save().has_played = true;
        env.services->get<Tr>().set_language("en");
        Speedrun& s = sr();
        s.dev_offline = false;
        // Requests are recorded instead of sent. A test can look for a call by name and data, and
        // since no answer comes back, nothing a server would say can change the state halfway
        // through.
        s.call_server = [this](const std::string& fn, const Json& data,
                               std::function<void(bool, const Json&)> done) {
            calls.push_back({fn, data});
            held.push_back(std::move(done));  // never answered: requests stay in flight
        };
    }
    // The pointer is null until this runs, so queue() and each direct use of hub need open()
    // first. Save fields such as the ledger or speedrun_active are set ahead of it.
    HubScreen& open() {
        hub = &env.open();
        return *hub;
    }
    RewardQueue& queue() { return hub->reward_queue(); }
    Speedrun& sr() { return env.services->get<Speedrun>(); }
    Firebase& fb() { return env.services->get<Firebase>(); }
    // Sets an unseen league result: the player is second of two rows, and yesterday_rank agrees
    // with the row of rank 2. The tests call it after open() and then push the "pvp" item
    // themselves.
    void league_result_waiting() {
        fb().has_yesterday_data = true;
        fb().yesterday_seen = false;
        fb().yesterday_rank = 2;
        fb().yesterday_tier = 3;
        fb().yesterday_endergy = 200;
        fb().yesterday_results = Json::array({{{"user_id", "a"},
                                               {"player_name", "A"},
                                               {"max_level", 90},
                                               {"rank", 1},
                                               {"endergy_reward", 25}},
                                              {{"user_id", "b"},
                                               {"player_name", "B"},
                                               {"max_level", 80},
                                               {"rank", 2},
                                               {"endergy_reward", 20}}});
    }
    // Lists the waiting items in queue order, by id, so that a failed comparison prints readable
    // names.
    std::vector<std::string> queued_ids() {
        std::vector<std::string> ids;
        for (const RewardItem& i : queue().queue()) ids.push_back(i.id);
        return ids;
    }

    HubEnv env;
    HubScreen* hub = nullptr;
    struct Call {
        std::string fn;
        Json data;
    };
    std::vector<Call> calls;
    std::vector<std::function<void(bool, const Json&)>> held;
};

}  // namespace

// The keys are read as text. A speedrun key starts with 1 and the league's is 9, so the league
// sorts last. Within week 2026-12-14, attempt 2 ends in 02 and the rank in 1, and 0 sorts before
// 1, so the rank follows the attempts. The split literals join into one string; the split just
// shows where the week stops.
TEST(RewardOrder, SpeedrunScreensComeFirstByWeekThenAttemptThenRankAndTheLeagueLast) {
    struct Case {
        RewardItem item;
        std::string key;
    };
    const Case cases[] = {
        {{"pvp", "pvp", Json::object()}, "9"},
        {{"sr", "a", end_screen("2026-12-14", 2)},
         "12026-12-14"
         "02"},
        {{"sr", "b", rank_screen("2026-12-14")},
         "12026-12-14"
         "1"},
        {{"sr", "c", {{"kind", "end"}}},
         "1"
         "01"},  // no week, no attempt: empty and 1
        {{"sr", "d", Json::object()},
         "1"
         "1"},  // any other kind reads as the rank
    };
    for (const Case& c : cases) EXPECT_EQ(RewardQueue::order_key(c.item), c.key) << c.item.id;
}

TEST_F(RewardQueueTest, TheQueueFromTheLedgerAndTheLeagueIsShownInItsOrder) {
    // The records are stored out of order on purpose: rank, attempt 2, one without an id, attempt
    // 1. The order expected below can then come from sorting alone.
    env.save().speedrun_ledger = {
        {"show", Json::array({rank_screen("2026-12-14"), end_screen("2026-12-14", 2),
                              Json::object({{"kind", "end"}}),  // no id: never queued
                              end_screen("2026-12-14", 1)})}};
    open();
    league_result_waiting();
    hub->reward_push("pvp", "pvp");
    hub->reward_push("pvp", "pvp");  // twice: once
    EXPECT_EQ(queued_ids(), (std::vector<std::string>{"end-2026-12-14-1", "end-2026-12-14-2",
                                                      "rank-2026-12-14", "pvp"}));
    // Shown one after the other: each one acknowledged after its lock.
    std::vector<std::string> shown;
    // Each round waits 0.5 s, enough for the idle wait, then 1.3 s, enough for the 1.2 s lock.
    // With a shorter second wait ack() would do nothing and the screen would still be up at the
    // end of the round.
    for (int i = 0; i < 4; ++i) {
        env.run_for(0.5);
        ASSERT_TRUE(queue().shown()) << i;
        shown.push_back(queue().current().id);
        // A push of the shown item changes nothing.
        hub->reward_push(queue().current().kind, queue().current().id);
        // The id was read before this point because ack() closes the screen and the item is no
        // longer the current one.
        env.run_for(1.3);
        queue().ack(false);
        EXPECT_FALSE(queue().shown());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"end-2026-12-14-1", "end-2026-12-14-2",
                                               "rank-2026-12-14", "pvp"}));
    EXPECT_TRUE(fb().yesterday_seen) << "the league result is acknowledged with the client";
    // The speedrun screens with the ledger: only the record without an id is left.
    EXPECT_EQ(sr().pending_screens(), Json::array({Json::object({{"kind", "end"}})}));
}

// Times are counted in frames of a sixtieth of a second. The idle wait ends between 20 and 26
// frames, and the lock between 30 and 75 frames after the screen appears.
TEST_F(RewardQueueTest, AScreenWaitsForAnIdleHubAndItsButtonsForTheLock) {
    open();
    queue().push({"sr", "end-x", end_screen("2026-12-14", 1)});
    env.step(20);  // a third of a second
    EXPECT_FALSE(queue().shown());
    // The 20 idle frames already counted are lost here. Had they been kept, the 20 frames after
    // the popup closes would make 40 and the screen would be up too early.
    hub->_show_sim_info_popup();  // busy: the idle time starts again
    env.step(60);
    EXPECT_FALSE(queue().shown());
    hub->_close_popup();
    env.step(20);
    EXPECT_FALSE(queue().shown());
    // 26 idle frames in a row, about 0.43 s, are enough where 20 were not.
    env.step(6);
    ASSERT_TRUE(queue().shown());
    RewardScreen* screen = queue().screen();
    EXPECT_EQ(screen->z_index(), RewardScreen::Z);
    EXPECT_TRUE(screen->continue_button()->disabled);
    EXPECT_EQ(screen->board_button(), nullptr) << "an attempt's end has Continue only";

    // Back (Escape, the pad's back) and Continue do nothing for 1.2 seconds.
    env.step(30);
    // Escape is reported as handled although the screen stays. The lock swallows the key, so it
    // does not reach whatever lies below.
    EXPECT_TRUE(env.escape());
    queue().ack(false);
    EXPECT_TRUE(queue().shown());
    EXPECT_LT(screen->lock_bar()->offset_right, RewardScreen::TRACK_W);
    // 30 and 45 frames make 75, or 1.25 s, just past the lock of 1.2 s. The bar has then reached
    // its full track width, and the same Escape that did nothing before closes the screen.
    env.step(45);
    EXPECT_FALSE(screen->continue_button()->disabled);
    EXPECT_EQ(screen->lock_bar()->offset_right, RewardScreen::TRACK_W);
    EXPECT_TRUE(env.escape());
    EXPECT_FALSE(queue().shown());
}

TEST_F(RewardQueueTest, TheLeagueResultWaitsSixIdleSecondsForAPendingWeeklyRank) {
    // A week marked as played, with no rank screen in the ledger for it, is what makes the rank
    // check pending and so holds the league result back.
    env.save().speedrun_ledger = {{"played", Json::array({"2026-12-14"})}};
    open();
    ASSERT_TRUE(sr().rank_check_pending());
    league_result_waiting();
    hub->reward_push("pvp", "pvp");
    // The two parts are the idle wait of 0.4 s and then 3 s of the league's own wait. wait_s()
    // counts the second part alone, so it reads about 3.0 and not 3.4.
    env.run_for(0.4 + 3.0);
    EXPECT_FALSE(queue().shown());
    EXPECT_NEAR(queue().wait_s(), 3.0, 0.05);
    hub->_open_menu_by_index(HubScreen::MENU_CHARACTER);  // a menu: the wait stops, kept
    env.run_for(2.0);
    EXPECT_NEAR(queue().wait_s(), 3.0, 0.05);
    hub->_close_all_menus();
    // After the menu closes the idle wait is served again in full, but the league's wait goes on
    // from 3.0. With 2.9 more it stands at 5.9, still short of six; the next 0.2 s takes it over.
    env.run_for(0.4 + 2.9);
    EXPECT_FALSE(queue().shown());
    env.run_for(0.2);
    ASSERT_TRUE(queue().shown());
    EXPECT_EQ(queue().current().id, "pvp");
    // Showing the item resets the wait, so a later league result would start from zero.
    EXPECT_EQ(queue().wait_s(), 0.0);
}

TEST_F(RewardQueueTest, PlayShowsAWaitingScreenAtOnceInsteadOfStartingTheRun) {
    open();
    // Opening and closing a popup restarts the idle time, and no frame runs before Play. The
    // screen can therefore come only from the press itself, not from the idle wait.
    queue().push({"sr", "end-x", end_screen("2026-12-14", 1)});
    hub->_show_sim_info_popup();
    hub->_close_popup();
    hub->_on_play();
    EXPECT_TRUE(queue().shown());
    env.step();
    EXPECT_FALSE(env.on_run_scene());
    // The first press was spent on showing the screen. A second one while it is up must not start
    // the run behind it.
    hub->_on_play();  // refused while the screen is up
    env.step();
    EXPECT_FALSE(env.on_run_scene());
}

TEST_F(RewardQueueTest, ALeagueResultSeenMeanwhileShowsNothingAndPlayGoesOn) {
    open();
    league_result_waiting();
    hub->reward_push("pvp", "pvp");
    // The result is marked as seen after it was queued. The stale item is dropped at the moment it
    // would be shown, and since nothing goes up, the same press still starts the run.
    fb().yesterday_seen = true;
    hub->_on_play();
    EXPECT_FALSE(queue().shown());
    EXPECT_TRUE(queue().queue().empty());
    env.step();
    EXPECT_TRUE(env.on_run_scene());
}

TEST_F(RewardQueueTest, ViewRankingOpensTheBoardOfThatWeekAfterTheScreenCloses) {
    open();
    queue().push({"sr", "rank-2026-12-14", rank_screen("2026-12-14")});
    env.run_for(0.5);
    ASSERT_TRUE(queue().shown());
    Button* board = queue().screen()->board_button();
    ASSERT_NE(board, nullptr);
    // The board button is under the same lock as Continue, so the tap has to come after 1.2 s.
    env.run_for(1.3);
    env.tap(board);
    env.step();
    EXPECT_FALSE(queue().shown());
    ASSERT_TRUE(hub->has_popup());
    EXPECT_EQ(hub->popup()->title()->text, "WEEKLY SPEEDRUN");
    // Opening the board sends a request that stays unanswered, so the recorded call is the proof
    // of which week was asked for. Other calls may stand before it, hence the search through the
    // list.
    bool asked = false;
    for (const Call& c : calls)
        asked = asked || (c.fn == "speedrunBoard" && json_str(c.data, "week") == "2026-12-14");
    EXPECT_TRUE(asked);
}

TEST_F(RewardQueueTest, ARebuildPutsTheShownItemBackAtTheFront) {
    open();
    queue().push({"sr", "end-1", end_screen("2026-12-14", 1)});
    queue().push({"sr", "end-2", end_screen("2026-12-14", 2)});
    env.run_for(0.5);
    ASSERT_EQ(queue().current().id, "end-1");
    // The rebuild takes the shown screen down without an acknowledgement. Its item has to return
    // ahead of end-2, or the player would lose it or see the attempts in the wrong order.
    hub->_rebuild();
    env.step();
    EXPECT_FALSE(queue().shown());
    EXPECT_EQ(queued_ids(), (std::vector<std::string>{"end-1", "end-2"}));
    env.run_for(0.5);
    ASSERT_TRUE(queue().shown());
    EXPECT_EQ(queue().current().id, "end-1");
    // The screen made after the rebuild must be on top of the hub's stack as well, not just known
    // to the queue.
    EXPECT_EQ(hub->stack().top(), queue().screen());
}

TEST_F(RewardQueueTest, NothingIsQueuedShownOrPolledInTheSpeedrunProfile) {
    env.save().speedrun_active = true;
    open();
    queue().push({"sr", "end-1", end_screen("2026-12-14", 1)});
    EXPECT_TRUE(queue().queue().empty());
    EXPECT_FALSE(queue().show_pending_now());
    // Opening the hub may send requests of its own, so the count is taken after it. The 30 s that
    // follow reach past the 25 s mark of the first poll.
    const size_t before = calls.size();
    env.run_for(30.0);
    EXPECT_FALSE(queue().shown());
    EXPECT_EQ(calls.size(), before) << "no poll from the hub";
}

TEST_F(RewardQueueTest, TheSpeedrunIsPolledTwentyFiveSecondsInThenEverySixtyScreenOrNot) {
    open();
    int polls = 0;
    // The counter replaces the real poll, so the test measures the timing alone.
    queue().poll_speedrun = [&] { ++polls; };
    env.run_for(24.8);  // the hub's first frame was one sixtieth in
    EXPECT_EQ(polls, 0);
    env.run_for(0.3);
    EXPECT_EQ(polls, 1);
    queue().push({"sr", "end-1", end_screen("2026-12-14", 1)});
    // The first poll came at about 25 s and the next is due at 85. This run ends at 84.8 s, with
    // the pushed screen up and not acknowledged, and the last 0.3 s crosses the mark.
    env.run_for(59.7);
    ASSERT_TRUE(queue().shown());
    EXPECT_EQ(polls, 1);
    env.run_for(0.3);
    EXPECT_EQ(polls, 2) << "a shown screen does not stop the poll";
}
