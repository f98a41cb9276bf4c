// The current pool's ranking with its cache, the pool score's creation and update with the
// server's lower-score refusal, and renames.
#include <gtest/gtest.h>

#include "online/league_fixture.h"

namespace velk::test {
namespace {

using store::integer_value;
using store::string_value;

// These tests start from a pool that is already filled and set as the current one, so no join runs
// first. What they compare is the emitted ranking, the stored scores and the requests the server
// counted, the last being how a cached or skipped read is told from a real one.
class LeagueRankingsTest : public LeagueFixture {
protected:
    // A pool of `n` other scores 1000, 990, ... with the player's own score among them.
    void pool_of(LeagueDevice& d, const std::string& pool, int n, int64_t own) {
        put_pool(pool);
        // One less than `n`, because the player's own score makes up the rest. The others are
        // multiples of 10, so an own score ending in 5 never ties with them.
        for (int i = 0; i < n - 1; ++i) put_score(pool, "other" + std::to_string(i), 1000 - 10 * i);
        put_score(pool, d.fb().user_id, own);
        // Set by hand: `_pool_score_exists` stays as the device has it, and a test that needs the
        // update path has to set it.
        d.fb().current_pool_id = pool;
    }
};

TEST_F(LeagueRankingsTest, TheOwnRowOutsideTheTop50ComesLastWithRankMinus50) {
    struct Case {
        int64_t own;
        size_t rows;
        bool own_read;
    };
    // 37th of 80: listed; 63rd of 80: read apart.
    const Case cases[] = {{1000 - 10 * 36 + 5, 50, false}, {1000 - 10 * 62 + 5, 51, true}};
    // The own scores are 645 and 385. Above 645 stand the 36 others from 1000 down to 650, so it
    // is 37th; above 385 stand the 62 from 1000 down to 390, so it is 63rd.
    int i = 0;
    for (const Case& c : cases) {
        LeagueDevice& d = device();
        const std::string pool = "pool" + std::to_string(i++);
        pool_of(d, pool, 80, c.own);
        d.fb().fetch_current_pool_rankings();
        ASSERT_TRUE(pump());
        ASSERT_EQ(d.pool_emissions.size(), 1u);
        const PoolRankings& got = d.pool_emissions[0];
        EXPECT_EQ(got.total, 80);
        ASSERT_EQ(got.rows.size(), c.rows);
        EXPECT_EQ(got.rows[0].rank, 1);
        EXPECT_EQ(got.rows[49].rank, 50);
        // A player already in the listed top costs no extra request. The own document is fetched
        // only when the list does not hold it.
        EXPECT_EQ(server.count_requests("GET", "/scores/" + d.fb().user_id), c.own_read ? 1u : 0u);
        if (c.own_read) {
            EXPECT_EQ(got.rows.back().user_id, d.fb().user_id);
            // The rank is a marker for "outside the top 50", not a position: the player is really
            // 63rd. A screen must not show it as a number.
            EXPECT_EQ(got.rows.back().rank, -50);
            EXPECT_EQ(got.rows.back().max_level, static_cast<double>(c.own));
        }
        server.clear_requests();
    }
}

// List and count are separate requests, and only the count fails here. The rows are still emitted,
// with their number, 12, standing in for the size.
TEST_F(LeagueRankingsTest, AFailedCountGivesTheListLengthAsSize) {
    LeagueDevice& d = device();
    pool_of(d, "p12", 12, 500);
    server.add_fault({":runAggregationQuery", "", 500, 0.0, false, 1});
    d.fb().fetch_current_pool_rankings();
    ASSERT_TRUE(pump());
    ASSERT_EQ(d.pool_emissions.size(), 1u);
    EXPECT_EQ(d.pool_emissions[0].rows.size(), 12u);
    EXPECT_EQ(d.pool_emissions[0].total, 12);
    EXPECT_TRUE(d.capture->contains("Erreur fetch pool count: 500"));
}

TEST_F(LeagueRankingsTest, ReadsWithin30SecondsComeFromTheCacheUntilAScoreIsCreated) {
    LeagueDevice& d = device();
    pool_of(d, "pc", 3, 500);
    Firebase& f = d.fb();
    f.fetch_current_pool_rankings();
    ASSERT_TRUE(pump());
    // Request totals are compared rather than emissions, since a read answered from the cache
    // emits just as a real one does.
    const size_t sent = server.requests().size();
    pass(29.0);
    f.fetch_current_pool_rankings();
    ASSERT_TRUE(pump());
    EXPECT_EQ(server.requests().size(), sent);
    ASSERT_EQ(d.pool_emissions.size(), 2u);
    EXPECT_EQ(d.pool_emissions[1].rows.size(), 3u);
    EXPECT_EQ(d.pool_emissions[1].total, 3);

    pass(2.0);  // 31 s after the read
    f.fetch_current_pool_rankings();
    ASSERT_TRUE(pump());
    EXPECT_GT(server.requests().size(), sent);

    // A new member's score makes the very next read go to the store.
    put_score("pc", "late", 1);
    // The read above has just filled the cache again with a total of 3, so it is far from
    // expiring. The 4 can come only from the handler dropping the cache and starting a new read
    // itself, as the test asks for none.
    f._on_score_sent(HttpResponse{true, 200, {}, "{}", {}});
    ASSERT_TRUE(pump());
    EXPECT_EQ(d.pool_emissions.back().total, 4);
}

TEST_F(LeagueRankingsTest, WithoutPoolTheAnswerIsEmptyUnlessAJoinIsPending) {
    LeagueDevice& d = device();
    Firebase& f = d.fb();
    // While a join is pending the call stays silent: an empty ranking now would show the player as
    // without a pool just before the real one arrives.
    f._pool_join_pending = true;
    f.fetch_current_pool_rankings();
    EXPECT_TRUE(d.pool_emissions.empty());
    f._pool_join_pending = false;
    f.fetch_current_pool_rankings();
    // Nothing is pumped before this check, so the empty answer has to be emitted inside the call
    // itself.
    ASSERT_EQ(d.pool_emissions.size(), 1u);
    EXPECT_TRUE(d.pool_emissions[0].rows.empty());
    EXPECT_EQ(d.pool_emissions[0].total, 0);
    EXPECT_TRUE(f._cached_pool_rankings_ready);
    EXPECT_TRUE(server.requests().empty());
}

// The client never compares: the server keeps the best score and answers 403 otherwise.
TEST_F(LeagueRankingsTest, AnUpdateRaisesTheStoredScoreAndALowerOneIsRefusedByTheServer) {
    // The stored score is 500 in both cases: 800 replaces it, 300 is refused and 500 stays. The
    // log line tells the two outcomes apart.
    const std::tuple<int64_t, double, const char*> cases[] = {
        {800, 800.0, "Score mis à jour!"},
        {300, 500.0, "Score non mis à jour (run inférieure au meilleur score)"}};
    int i = 0;
    for (auto [level, stored, log] : cases) {
        LeagueDevice& d = device();
        const std::string pool = "up" + std::to_string(i++);
        pool_of(d, pool, 2, 500);
        // Sends the submission straight to the update. With the flag clear it would try to create
        // the score first, as the next test shows.
        d.fb()._pool_score_exists = true;
        d.gm().player_level = level;
        d.fb().submit_run_score();
        ASSERT_TRUE(pump());
        EXPECT_EQ(stored_score(pool, d.fb().user_id), stored) << level;
        EXPECT_TRUE(d.capture->contains(log)) << level;
        // Counted for the lower score as well: the client sends it regardless and leaves the
        // decision to the server.
        EXPECT_EQ(server.count_requests("PATCH", "/scores/" + d.fb().user_id), 1u);
        EXPECT_GE(server.count_requests("", "/global_rankings/" + d.fb().user_id), 1u);
        ASSERT_FALSE(d.pool_emissions.empty());
        // An update adds no member, so the size stays 2. The ranking is emitted after a refusal
        // too.
        EXPECT_EQ(d.pool_emissions.back().total, 2);
        server.clear_requests();
    }
}

// With the flag clear the client tries a creation, meets the document already there and turns to
// the update, which raises 100 to 250. It then sets the flag, so later runs update at once.
TEST_F(LeagueRankingsTest, AScoreThatExistsAlreadyIsUpdatedInstead) {
    LeagueDevice& d = device();
    pool_of(d, "p409", 2, 100);
    d.gm().player_level = 250;
    d.fb().submit_run_score();  // `_pool_score_exists` is clear after a restart
    ASSERT_TRUE(pump());
    EXPECT_TRUE(d.fb()._pool_score_exists);
    EXPECT_EQ(stored_score("p409", d.fb().user_id), 250.0);
}

TEST_F(LeagueRankingsTest, ARenameChangesEveryExistingEntryOfBothScoreIdsAndCreatesNone) {
    LeagueDevice& d = device();
    Firebase& f = d.fb();
    const std::string uid = f.user_id;
    pool_of(d, "pr", 1, 10);
    // A player can have two ids per collection, the plain one and the one ending in "_asc". Three
    // of the six possible entries exist here, one in each collection, so both ids and all
    // collections are covered.
    put_document("global_rankings/" + uid + "_asc",
                 {{"player_name", string_value("★ old")}, {"max_level", integer_value(3)}});
    put_document("ls_scores/" + uid,
                 {{"player_name", string_value("old")}, {"max_wave", integer_value(4)}});
    f.player_name = "Nova";
    f.update_player_name_in_all_pools();
    ASSERT_TRUE(pump());
    EXPECT_EQ(fields("pools/pr/scores/" + uid)["player_name"], string_value("Nova"));
    // The score has to survive: a write that replaced the whole document instead of the name would
    // lose it.
    EXPECT_EQ(fields("pools/pr/scores/" + uid)["max_level"], integer_value(10));
    EXPECT_EQ(fields("global_rankings/" + uid + "_asc")["player_name"], string_value("★ Nova"));
    EXPECT_EQ(fields("ls_scores/" + uid)["player_name"], string_value("Nova"));
    // The other three of the six. A rename that created them would leave entries with a name and
    // no score in the rankings.
    for (const std::string& missing :
         {"global_rankings/" + uid, "ls_scores/" + uid + "_asc", "pools/pr/scores/" + uid + "_asc"})
        EXPECT_FALSE(document(missing)) << missing;
}

}  // namespace
}  // namespace velk::test
