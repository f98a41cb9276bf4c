// The local backend's weekly speedrun, called directly with the server's clock set by the test,
// and the client's service against it over the loopback.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "online/backend_fixture.h"
#include "online/speedrun_fixture.h"
#include "rules/game_manager.h"
#include "velk-backend/server/backend_store.h"
#include "velk-backend/server/speedrun_functions.h"

namespace velk::test {
namespace {

using backend::SpeedrunFunctions;

constexpr double MONDAY = 1797206400.0;  // 2026-12-14 00:00 UTC
constexpr double DAY = 86400;

// The start and submit helpers return the status alone and leave the whole reply in `last`, so a
// test must read other fields before its next call.
class SpeedrunBackendTest : public ::testing::Test {
protected:
    // rules() is static because it runs while the object is still being built. The clock begins on
    // Monday at 01:00, inside the launch window.
    SpeedrunBackendTest() : sr(rules()), store(backend::StoreOptions{}) {
        sr.set_now(MONDAY + 3600);
    }
    static backend::SpeedrunRules rules() {
        backend::SpeedrunRules r;
        r.testers = {"tester"};
        return r;
    }
    // The name sent here is what the board later shows. `retry` is left out, not sent as false,
    // when it isn't asked for.
    std::string start(const std::string& uid, bool retry = false) {
        Json data = {{"name", uid + " name"}};
        if (retry) data["retry"] = true;
        last = sr.start(uid, data);
        return json_str(last, "status");
    }
    std::string submit(const std::string& uid, double level, double reached,
                       const std::string& week = "2026-12-14") {
        last = sr.submit(uid, {{"week", week}, {"level", level}, {"reached_s", reached}});
        return json_str(last, "status");
    }
    // `uid` plays one attempt now and reaches `level` after `reached` seconds.
    void play(const std::string& uid, double level, double reached) {
        // Gtest's ASSERT macros need a function returning void, which is why this one gives no
        // result. When one fails, it leaves this helper alone, and the calling test goes on.
        ASSERT_EQ(start(uid), "started");
        sr.advance(reached);
        ASSERT_EQ(submit(uid, level, reached), "ok");
        // Turns the clock back so that the next player begins at the same moment. Without it, the
        // attempts would be spread over the week in the order of the calls.
        sr.advance(-reached);
    }
    void left_for(const std::string& old, const std::string& into) {
        // Fields of a stored document are wrapped by their type, so the target account has to sit
        // under "stringValue".
        store.put_document("players/" + old, {{"merged_into", {{"stringValue", into}}}});
    }

    SpeedrunFunctions sr;
    backend::BackendStore store;
    Json last;
};

// Follows one player through three attempts, then checks a tester, the closing time and the next
// week. The server's clock decides each step; the caller sends no time.
TEST_F(SpeedrunBackendTest, AttemptsAreCountedAndLimitedWithinTheWeekOnTheServersClock) {
    EXPECT_EQ(start("alice"), "started");
    EXPECT_EQ(json_str(last, "week"), "2026-12-14");
    EXPECT_EQ(json_str(last, "variant"), "sim");
    // The server's clock is set in seconds, but the times in a reply are in milliseconds.
    EXPECT_DOUBLE_EQ(json_num(last, "server_now"), (MONDAY + 3600) * 1000);
    EXPECT_DOUBLE_EQ(json_num(last, "ends_at") - json_num(last, "started_at"), 3600 * 1000);
    EXPECT_EQ(json_int(last, "attempt"), 1);
    EXPECT_EQ(json_int(last, "attempts_left"), 2);
    double started = json_num(last, "started_at");
    sr.advance(1800);
    EXPECT_EQ(start("alice", true), "running");  // no second attempt while one runs
    EXPECT_DOUBLE_EQ(json_num(last, "started_at"), started);
    // 1800 + 1800 = 3600 s, so the attempt counts as over at exactly its end time.
    sr.advance(1800);
    EXPECT_EQ(start("alice"), "finished");  // another attempt only when asked for
    EXPECT_EQ(start("alice", true), "started");
    EXPECT_EQ(json_int(last, "attempt"), 2);
    sr.advance(3600);
    EXPECT_EQ(start("alice", true), "started");
    sr.advance(3600);
    // The refusal still describes the last attempt, number 3, and doesn't count a fourth.
    EXPECT_EQ(start("alice", true), "finished");
    EXPECT_EQ(json_int(last, "attempt"), 3);
    EXPECT_EQ(json_int(last, "attempts_left"), 0);
    // A tester is never out of attempts.
    for (int i = 0; i < 4; ++i) {
        // The first launch is a plain one and the other three are retries; four in a row already
        // pass the limit of three.
        EXPECT_EQ(start("tester", i > 0), "started") << i;
        EXPECT_TRUE(json_bool(last, "tester"));
        sr.advance(3600);
    }
    // From Sunday 22:00 UTC nothing is launched; the next Monday starts a new week.
    sr.set_now(MONDAY + 597600);
    // Bob has no attempt this week and learns that launches are closed. Alice has used hers up,
    // and that answer comes before the closing time.
    EXPECT_EQ(start("bob"), "closed");
    EXPECT_EQ(start("alice", true), "finished");
    sr.set_now(MONDAY + 7 * DAY);
    // No retry is needed here, because last week's attempts don't count for the new week.
    EXPECT_EQ(start("alice"), "started");
    EXPECT_EQ(json_str(last, "week"), "2026-12-21");
    EXPECT_EQ(json_str(last, "variant"), "world");
    EXPECT_TRUE(json_bool(last, "altered"));
    EXPECT_EQ(json_int(last, "attempt"), 1);
}

TEST_F(SpeedrunBackendTest, StatusDescribesTheCallersAttemptOfTheWeek) {
    EXPECT_EQ(json_str(sr.status(store, "alice", {}), "status"), "none");
    start("alice");
    sr.advance(60);
    EXPECT_EQ(json_str(sr.status(store, "alice", {}), "status"), "running");
    sr.advance(3600);
    Json st = sr.status(store, "alice", {});
    EXPECT_EQ(json_str(st, "status"), "finished");
    EXPECT_EQ(json_int(st, "attempt"), 1);
    // The merges field appears when the caller asked for a merge, so a client can't expect it in a
    // plain status reply.
    EXPECT_FALSE(st.contains("merges"));
}

// A result is checked against the time since the launch on the server's clock. A rejected one
// changes nothing, and the reply still carries the best level kept so far.
TEST_F(SpeedrunBackendTest, SubmissionsKeepThePlausibleBestUntilTheGraceAfterTheEnd) {
    EXPECT_EQ(submit("alice", 5, 1), "not_started");
    start("alice");
    sr.advance(100);
    // Comparisons with NaN are false, so a check written as "above the limit" would let it
    // through. It needs its own case.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double level, reached;
        const char* status;
        double best;
    };
    // The order matters, since the cases share one attempt 100 s old. The first sets 50, and the
    // next six must leave it there. Level 300 at 100 s is too fast, while 180 at 99 s is accepted.
    for (const Case& c :
         {Case{"first level", 50, 90, "ok", 50}, Case{"lower", 40, 95, "not_better", 50},
          Case{"faster than the rules allow", 300, 100, "implausible", 50},
          Case{"reached after the time elapsed", 60, 200, "implausible", 50},
          Case{"not a number", nan, 90, "implausible", 50},
          Case{"negative time", 60, -1, "implausible", 50},
          Case{"zero level", 0, 10, "implausible", 50}, Case{"higher", 180, 99, "ok", 180}}) {
        EXPECT_EQ(submit("alice", c.level, c.reached), c.status) << c.name;
        EXPECT_DOUBLE_EQ(json_num(last, "best_level"), c.best) << c.name;
    }
    // The level and time would be fine for the running attempt; the other week alone makes it
    // "not_started".
    EXPECT_EQ(submit("alice", 200, 99, "2026-12-07"), "not_started");
    // The last result is taken until 110 s after the end, measured on the server's clock.
    sr.set_now(MONDAY + 3600 + 3600 + 110);
    // Exactly 110 s after the end is still in time.
    EXPECT_EQ(submit("alice", 400, 3000), "ok");
    sr.advance(1);
    // The level was reached within the hour, but what counts is when the result arrives: 111 s
    // after the end is too late, so 400 stays.
    EXPECT_EQ(submit("alice", 500, 3590), "too_late");
    EXPECT_DOUBLE_EQ(json_num(last, "best_level"), 400);
}

// Ranks go by level, then by the shorter time. Bob leads with 150, carol and alice share 120 but
// carol took 300 s against 400 s, and dave comes last with 20.
TEST_F(SpeedrunBackendTest, TheBoardIsPublishedAfterTheWeekWithRanksAndBands) {
    play("alice", 120, 400);
    play("bob", 150, 500);
    play("carol", 120, 300);  // same level as alice, reached sooner
    play("dave", 20, 60);
    start("erin");  // started but never reached a level: not ranked
    EXPECT_EQ(json_str(sr.board("alice", {{"week", "2026-12-14"}}), "status"), "not_published");
    EXPECT_EQ(json_str(sr.board("alice", {{"week", "soon"}}), "status"), "bad_week");
    // The board can be read from the first second of the following week.
    sr.set_now(MONDAY + 7 * DAY);
    Json board = sr.board("alice", Json::object());  // last week by default
    ASSERT_EQ(json_str(board, "status"), "ok");
    EXPECT_EQ(json_str(board, "week"), "2026-12-14");
    EXPECT_EQ(json_int(board, "total"), 4);
    std::vector<std::string> order;
    for (const auto& row : board["top"]) order.push_back(json_str(row, "uid"));
    EXPECT_EQ(order, (std::vector<std::string>{"bob", "carol", "alice", "dave"}));
    EXPECT_EQ(json_str(board["top"][0], "name"), "bob name");
    // The limits are the last rank of each band. With four players they are 1, 1, 1, 1 and 2, so
    // rank 3 lies past them all and falls into "rest", while rank 1 gets the first band.
    std::vector<int64_t> limits;
    for (const auto& b : board["bands"]) limits.push_back(json_int(b, "limit"));
    EXPECT_EQ(limits, (std::vector<int64_t>{1, 1, 1, 1, 2}));
    // Compares the whole object, so an added or missing field fails here too.
    EXPECT_EQ(board["me"], (Json{{"rank", 3},
                                 {"level", 120.0},
                                 {"reached_s", 400.0},
                                 {"band", "rest"},
                                 {"endergy_pct", 5.0},
                                 {"absolute_pct", 2.5}}));
    EXPECT_EQ(json_str(sr.board("bob", {{"week", "2026-12-14"}})["me"], "band"), "top1");
    // A player without a ranked result gets the board with a null `me`, not an error.
    EXPECT_TRUE(sr.board("erin", {{"week", "2026-12-14"}})["me"].is_null());
}

// The old account has to name its successor before its week can move; a claim by the new account
// is not enough. The refusals come first, because a successful merge empties the old account.
TEST_F(SpeedrunBackendTest, AWeekIsMergedOnlyIntoTheAccountTheOldOneNamed) {
    play("old", 80, 200);
    sr.advance(3600);
    struct Case {
        const char* name;
        const char* merged_into;  // "" leaves the old account unmarked
        const char* caller;
        const char* result;
    };
    for (const Case& c : {Case{"unmarked", "", "new", "refused"},
                          Case{"marked for another", "other", "new", "refused"},
                          Case{"itself", "old", "old", "refused"}}) {
        // An empty string ends at its first character, so the first case writes no mark. It has to
        // stay first, since the marks written by later cases remain in the store.
        if (*c.merged_into) left_for("old", c.merged_into);
        Json st = sr.status(store, c.caller, {{"merge_from", {"old"}}});
        EXPECT_EQ(st["merges"], (Json{{"old", c.result}})) << c.name;
    }
    // None of the refused requests moved anything to the new account.
    EXPECT_EQ(json_str(sr.status(store, "new", {}), "status"), "none");
    left_for("old", "new");
    Json st = sr.status(store, "new", {{"merge_from", {"old", "ghost"}}});
    // Each requested account gets its own result, so an unknown one doesn't stop the other from
    // being merged.
    EXPECT_EQ(json_str(st["merges"], "old"), "merged");
    EXPECT_EQ(json_str(st["merges"], "ghost"), "refused");
    EXPECT_EQ(json_str(st, "status"), "finished");
    EXPECT_DOUBLE_EQ(json_num(st, "best_level"), 80);
    // The moved attempt counts for the new account: 3 - 1 leaves 2. Merging gives no extra
    // attempts.
    EXPECT_EQ(json_int(st, "attempts_left"), 2);
    // Once moved there is nothing left to merge; the old account's week is gone.
    st = sr.status(store, "new", {{"merge_from", {"old"}}});
    // The mark is still there, so the answer is "none" and not "refused".
    EXPECT_EQ(json_str(st["merges"], "old"), "none");
    EXPECT_EQ(json_str(sr.status(store, "old", {}), "status"), "none");
}

// The device's clock runs 40 s ahead of the server's: the service works on the corrected clock.
class SpeedrunOnlineTest : public BackendFixture {
protected:
    SpeedrunOnlineTest() {
        functions.install(server);
        set_clocks(MONDAY + 3600);
    }
    // Members of this class are destroyed before those of the base. The services hold a reference
    // to `rules` and the server calls into `functions`, so both have to be shut down here.
    ~SpeedrunOnlineTest() override {
        services.clear();
        server.stop();  // before the functions it calls go
    }
    void set_clocks(double server_unix) {
        functions.set_now(server_unix);
        clock().set_unix_time(server_unix + 40);
    }
    // Moves both clocks by the same amount, which keeps the device 40 s ahead.
    void both_advance(double seconds) {
        functions.advance(seconds);
        advance(seconds);
    }

    backend::SpeedrunFunctions functions;
    FakeRewardRules rules;
};

// Takes one attempt from launch to payment through the real calls, so replies arrive later and
// have to be pumped for. The reward rules and the game manager are registered before the service
// that uses them.
TEST_F(SpeedrunOnlineTest, AnAttemptIsPlayedSubmittedRankedAndPaidOnce) {
    signed_in_with_profile();
    save().hell_max_unlocked = 2;
    services.add_ref<SpeedrunRewardRules>(rules);
    auto& game = services.emplace<GameManager>(services);
    auto& s = services.emplace<Speedrun>(services);
    std::string answer;
    s.request_start([&](const std::string& a) { answer = a; });
    ASSERT_TRUE(pump_until([&] { return !answer.empty(); }));
    ASSERT_EQ(answer, "started");
    EXPECT_TRUE(save().speedrun_active);
    // The offset is the server's time minus the device's, hence negative for a device that runs
    // ahead.
    EXPECT_NEAR(json_num(s.meta, "clock_offset"), -40, 1);
    // Level 30 a minute in: the time it took is measured on the server's clock, so the
    // backend finds it plausible.
    both_advance(60);
    game.player_level = 30;
    game.level_up.emit();
    EXPECT_NEAR(json_num(s.meta, "reached_s"), 60, 1);
    // Pausing the app makes the service send the best level now instead of waiting for the end of
    // the hour.
    s.on_app_paused();
    both_advance(0.1);
    ASSERT_TRUE(settle());
    EXPECT_DOUBLE_EQ(json_num(s.meta, "submitted_level"), 30);
    s.leave();
    // The week is over and published: the end and the rank are paid once each.
    set_clocks(MONDAY + 7 * DAY + 120);
    advance(0.1);
    s.poll_rewards();
    ASSERT_TRUE(settle());
    std::vector<std::string> ids;
    for (const auto& sc : s.pending_screens()) ids.push_back(json_str(sc, "id"));
    EXPECT_EQ(ids, (std::vector<std::string>{"end_2026-12-14", "rank_2026-12-14"}));
    // The only player of the week has rank 1, which lies in the first band.
    EXPECT_EQ(json_str(s.pending_screens()[1], "band"), "top1");
    double endergy = save().endergy;
    // A second poll finds both rewards already paid: the balance stays the same and no further
    // screen is added.
    s.poll_rewards();
    ASSERT_TRUE(settle());
    EXPECT_DOUBLE_EQ(save().endergy, endergy);
    EXPECT_EQ(s.pending_screens().size(), 2u);
}

}  // namespace
}  // namespace velk::test
