// The run's score at run end with its waits, and the global daily ranking through its day
// cycle and its read.
#include <gtest/gtest.h>

#include "online/league_fixture.h"
#include "rules/meta_rules.h"

namespace velk::test {
namespace {

using store::integer_value;
using store::string_value;

class DailyRankingTest : public LeagueFixture {
protected:
    // Reads what the server holds rather than the client's cache, so a score that was never sent
    // cannot pass for a stored one.
    double global_score(LeagueDevice& d) {
        return store::score_of(fields("global_rankings/" + d.fb().user_id));
    }
    // Puts a row straight into the store without going through a client. The date decides which
    // day's ranking the row counts in, so a high score with an old date must not appear.
    void put_global(const std::string& id, int64_t score, const std::string& date) {
        put_document("global_rankings/" + id, {{"player_name", string_value("g_" + id)},
                                               {"max_level", integer_value(score)},
                                               {"date", string_value(date)},
                                               {"user_id", string_value(id)}});
    }
};

TEST_F(DailyRankingTest, RunsThatDoNotCountSendNothing) {
    LeagueDevice& d = device();
    Firebase& f = d.fb();
    const std::pair<const char*, std::function<void(SaveManager&)>> cases[] = {
        {"speedrun", [](SaveManager& s) { s.speedrun_active = true; }},
        {"simulation run", [](SaveManager& s) { s.simulation_mode = true; }},
        {"last stand", [](SaveManager& s) { s.last_stand_mode = true; }},
        {"no simulation", [](SaveManager& s) { s.simulations_completed = 0; }},
    };
    for (const auto& [name, setup] : cases) {
        // One device serves all the cases, so the switches of the previous case are undone before
        // the next one sets its own.
        SaveManager& s = d.save();
        s.speedrun_active = s.simulation_mode = s.last_stand_mode = false;
        s.simulations_completed = 1;
        setup(s);
        // Both caches are marked as filled so that it shows whether submit_run_score() drops them
        // even when it sends nothing.
        f._cached_pool_rankings_ready = f._cached_global_ready = true;
        f.submit_run_score();
        ASSERT_TRUE(pump());
        EXPECT_TRUE(server.requests().empty()) << name;
        // Only a speedrun leaves the caches as they were.
        EXPECT_EQ(f._cached_pool_rankings_ready, s.speedrun_active) << name;
        EXPECT_EQ(f._cached_global_ready, s.speedrun_active) << name;
    }
    EXPECT_TRUE(d.capture->contains("Score non envoyé: simulations_completed=0"));
}

// The score is put off in steps of 3 s, ending at 3, 6 and 9 s after the run. The level is read
// when the score is sent and not when the run ends, so 12 is stored and not 10.
TEST_F(DailyRankingTest, AScoreWaitsForTheProfileAndIsReadWhenItIsFinallySent) {
    LeagueDevice& d = device();
    Firebase& f = d.fb();
    f._profile_loaded_ok = false;
    d.gm().player_level = 10;
    f.submit_run_score();
    pass(3.0);
    pass(3.0);
    pass(1.0);  // the profile arrives 7 s after the run ended
    f._profile_loaded_ok = true;
    d.gm().player_level = 12;
    EXPECT_TRUE(server.requests().empty());
    pass(2.0);  // the third wait ends at 9 s
    EXPECT_TRUE(d.capture->contains("score différé (3/10)"));
    EXPECT_FALSE(f.current_pool_id.empty());
    EXPECT_EQ(stored_score(f.current_pool_id, f.user_id), 12.0);
    EXPECT_EQ(f._submit_retries, 0);
}

// A pending resolution of yesterday's pool holds a score back just as an unloaded profile does.
// Ten waits of 3 s use up the allowance at 30 s; the extra pass afterwards shows that no further
// wait was left behind.
TEST_F(DailyRankingTest, AScoreIsDroppedAfterTenWaitsAndTheCounterStartsAgain) {
    LeagueDevice& d = device();
    Firebase& f = d.fb();
    f._resolving_yesterday = true;
    f.submit_run_score();
    for (int i = 0; i < 10; ++i) pass(3.0);
    EXPECT_TRUE(d.capture->contains("score différé (10/10)"));
    EXPECT_TRUE(d.capture->contains(
        "Profil/résolution toujours indisponible, score de cette run non envoyé"));
    EXPECT_EQ(f._submit_retries, 0);
    pass(3.0);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(DailyRankingTest, TheDailyDocumentFollowsTheDayCycle) {
    LeagueDevice& d = device();
    Firebase& f = d.fb();
    SaveManager& s = d.save();
    auto run = [&](int64_t level) {
        d.gm().player_level = level;
        f.submit_run_score();
        ASSERT_TRUE(pump());
    };
    run(100);
    EXPECT_EQ(global_score(d), 100.0);
    EXPECT_EQ(f._last_global_date, TODAY);
    // The test records the daily best itself. The next run is measured against it: 50 is below
    // today's 100, so the global ranking gets no request at all.
    s.daily_best_date = TODAY;
    s.daily_best_level = 100;

    // A lower run of the same day: the gate spares the daily board; the pool refuses it.
    server.clear_requests();
    run(50);
    EXPECT_EQ(server.count_requests("", "global_rankings"), 0u);
    EXPECT_TRUE(d.capture->contains("Score non mis à jour (run inférieure au meilleur score)"));

    // The next day's first run is lower than yesterday's best: replaced, not refused.
    pass(DAY_S);
    run(30);
    // An update cannot lower a score, so yesterday's 100 is deleted and created again with 30
    // under the new date.
    EXPECT_EQ(global_score(d), 30.0);
    EXPECT_EQ(fields("global_rankings/" + f.user_id)["date"], string_value("2026-03-03"));
    EXPECT_TRUE(d.capture->contains("Global ranking supprimé, recréation..."));

    // Later that day, higher: straight to an update.
    server.clear_requests();
    run(60);
    EXPECT_EQ(global_score(d), 60.0);
    // The client has already written today's row, so it can skip the read that tells an old row
    // from a current one.
    EXPECT_EQ(server.count_requests("GET", "global_rankings/"), 0u);
    EXPECT_EQ(server.count_requests("PATCH", "global_rankings/"), 1u);
}

// A 403 makes the client read the row again to learn why. The row is dated today, so it is a valid
// score to keep and not a leftover to replace: the exchange is GET, PATCH, GET and then stops,
// with 20 still stored.
TEST_F(DailyRankingTest, ARefusedUpdateLeadsToOneReadAndNoLoop) {
    LeagueDevice& d = device();
    Firebase& f = d.fb();
    put_global(f.user_id, 20, TODAY);
    server.add_fault({"/global_rankings/", "PATCH", 403, 0.0, false, -1});
    f._write_global_ranking(80);  // first write of the launch: read, then update
    ASSERT_TRUE(pump());
    EXPECT_TRUE(d.capture->contains("Global ranking 403 PATCH, relecture du document"));
    EXPECT_TRUE(d.capture->contains("Global ranking du jour refusé, rien remplacé"));
    EXPECT_EQ(server.count_requests("PATCH", "/global_rankings/"), 1u);
    EXPECT_EQ(server.count_requests("GET", "/global_rankings/"), 2u);
    EXPECT_EQ(global_score(d), 20.0);
}

TEST_F(DailyRankingTest, TheReadListsTheTop100OfTheDayAndTheOwnRowApart) {
    LeagueDevice& d = device();
    d.services.emplace<MetaRules>(d.services);
    Firebase& f = d.fb();
    // The rivals score from 10000 down to 9862, so the own score of 5 comes last among 140. The
    // stale row beats them all and would take first place if the date were ignored.
    for (int i = 0; i < 139; ++i) put_global("rival" + std::to_string(i), 10000 - i, TODAY);
    put_global("stale", 99999, YESTERDAY);
    put_global(f.user_id, 5, TODAY);  // 140th of the day
    f.fetch_global_rankings();
    ASSERT_TRUE(pump());
    ASSERT_EQ(d.global_emissions.size(), 1u);
    const PoolRankings& got = d.global_emissions[0];
    EXPECT_EQ(got.total, 140);
    // A hundred ranked rows plus the player's own, which is added at the end because it lies
    // outside the top.
    ASSERT_EQ(got.rows.size(), 101u);
    EXPECT_EQ(got.rows[0].user_id, "rival0");
    EXPECT_EQ(got.rows[99].rank, 100);
    EXPECT_EQ(got.rows[100].user_id, f.user_id);
    // The appended row carries -100 in place of its true position, 140, which sets it apart from
    // the ranked rows.
    EXPECT_EQ(got.rows[100].rank, -100);
    // The singularities take their names from the top of the day.
    ASSERT_EQ(d.save().cached_top_names.size(), 100u);
    EXPECT_EQ(d.save().cached_top_names[0], "g_rival0");

    // Within 30 s the cache answers, own row included, without a request.
    server.clear_requests();
    f.fetch_global_rankings();
    // Nothing is pumped before these checks, so the cached answer has to be emitted within the
    // call itself.
    EXPECT_TRUE(server.requests().empty());
    ASSERT_EQ(d.global_emissions.size(), 2u);
    EXPECT_EQ(d.global_emissions[1].rows.size(), 101u);
    EXPECT_EQ(d.global_emissions[1].total, 140);
}

// The count comes from a request of its own, so its failure costs only the total, which becomes 0,
// and the list is still delivered. Yesterday's own row is not appended, although its 70 is above
// the rival's 50.
TEST_F(DailyRankingTest, AnOwnRowOfYesterdayIsLeftOutAndAFailedCountGivesZero) {
    LeagueDevice& d = device();
    Firebase& f = d.fb();
    put_global("rival", 50, TODAY);
    put_global(f.user_id, 70, YESTERDAY);
    server.add_fault({":runAggregationQuery", "", 500, 0.0, false, 1});
    f.fetch_global_rankings();
    ASSERT_TRUE(pump());
    ASSERT_EQ(d.global_emissions.size(), 1u);
    ASSERT_EQ(d.global_emissions[0].rows.size(), 1u);
    EXPECT_EQ(d.global_emissions[0].rows[0].user_id, "rival");
    EXPECT_EQ(d.global_emissions[0].total, 0);

    f.is_authenticated = false;  // signed out: at once, empty, nothing cached
    // Clearing the flag keeps the previous answer from being served from the cache. It must still
    // be false afterwards, or the empty list could be served as a real ranking after a new
    // sign-in.
    f._cached_global_ready = false;
    f.fetch_global_rankings();
    ASSERT_EQ(d.global_emissions.size(), 2u);
    EXPECT_TRUE(d.global_emissions[1].rows.empty());
    EXPECT_FALSE(f._cached_global_ready);
}

}  // namespace
}  // namespace velk::test
