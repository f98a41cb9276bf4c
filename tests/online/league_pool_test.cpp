// Joining today's league pool: the four-filter search, the creation, the first score with its
// build, the member count and the ghost cleanup.
#include <gtest/gtest.h>

#include "online/league_fixture.h"

namespace velk::test {
namespace {

using store::bool_value;
using store::integer_value;
using store::string_value;

// Each test seeds the store directly, calls one method of a device's Firebase object and pumps the
// answers through, then compares the stored documents with what the device emitted. The fixture
// holds the whole setup, so a test that needs other helpers should put them here rather than in
// the fixture.
class LeaguePoolTest : public LeagueFixture {};

TEST_F(LeaguePoolTest, WithNoOpenPoolTheJoinCreatesTodaysPoolAndWritesTheScoreWithItsBuild) {
    LeagueDevice& d = device();
    // Pools that the search must pass over: full, of another day, of another group, resolved.
    put_pool("00full", {{"count", integer_value(100)}});
    // Each decoy differs from a pool the search would take in one field, so a filter that is
    // dropped lets exactly one of them through. Their shared "00" prefix is what the check on the
    // pool id below relies on.
    put_pool("00old", {}, YESTERDAY);
    put_pool("00group", {{"tier_group", integer_value(102)}});
    put_pool("00done", {{"resolved", bool_value(true)}});
    Firebase& f = d.fb();
    f.player_name = "Nova";
    d.gm().player_level = 42;
    // Far above what a 64-bit integer holds (about 9.22e18), so the build has to cap it before it
    // can be stored as an integer.
    d.gm().atk = 1e20;
    d.gm().unlocked_attacks = {"laser", "orbe"};
    d.save().equipped_element_ids = {"elem_a", "", "elem_c", "", "", "", "", ""};
    f.join_pool(true);
    ASSERT_TRUE(pump());

    const std::string pool = f.current_pool_id;
    ASSERT_FALSE(pool.empty());
    EXPECT_EQ(pool.rfind("00", 0), std::string::npos) << pool;
    Json p = fields("pools/" + pool);
    EXPECT_EQ(p["date"], string_value(TODAY));
    EXPECT_EQ(p["tier_group"], integer_value(0));
    EXPECT_EQ(p["resolved"], bool_value(false));
    EXPECT_EQ(p["count"], integer_value(2));  // 1 at creation, +1 for the creator's score

    Json s = fields("pools/" + pool + "/scores/" + f.user_id);
    EXPECT_EQ(s["max_level"], integer_value(42));
    EXPECT_EQ(s["player_name"], string_value("Nova"));
    EXPECT_EQ(s["user_id"], string_value(f.user_id));
    Json build = store::read_map(s, "build");
    // 1e20 comes out as 9.2e18, just under the largest int64_t. A plain cast of such a double
    // would be undefined behaviour.
    EXPECT_EQ(build["atk"], integer_value(9200000000000000000));
    // The empty slots are dropped and the order of the others is kept: eight slots with two filled
    // give a list of two.
    EXPECT_EQ(store::read_array(build, "elements"),
              Json::array({string_value("elem_a"), string_value("elem_c")}));
    EXPECT_EQ(store::read_array(build, "attacks"),
              Json::array({string_value("laser"), string_value("orbe")}));
    EXPECT_EQ(build["reality"], integer_value(1));

    EXPECT_TRUE(f._pool_score_exists);
    EXPECT_FALSE(f._pool_join_pending);
    EXPECT_EQ(d.achievements.pools_joined, 1);
    EXPECT_EQ(store::read_string(fields("players/" + f.user_id), "current_pool_id"), pool);
    EXPECT_EQ(store::score_of(fields("global_rankings/" + f.user_id)), 42.0);
    ASSERT_FALSE(d.pool_emissions.empty());
    // The stored count is 2 at this point, yet the size emitted is 1: it follows the scores in the
    // pool, not the pool's `count` field.
    EXPECT_EQ(d.pool_emissions.back().total, 1);
    ASSERT_EQ(d.pool_emissions.back().rows.size(), 1u);
    EXPECT_EQ(d.pool_emissions.back().rows[0].user_id, f.user_id);
}

// The edge of the size filter: 99 is still open, while the full pool of the test above has 100.
// Without a score nothing is added to the pool, so its count stays 99 and the emitted size is 0,
// because no score document stands behind that count.
TEST_F(LeaguePoolTest, AnOpenPoolOf99IsJoinedAndAJoinWithoutScoreWritesOnlyTheProfile) {
    LeagueDevice& d = device();
    put_pool("p99", {{"count", integer_value(99)}});
    Firebase& f = d.fb();
    f.join_pool(false);
    ASSERT_TRUE(pump());
    EXPECT_EQ(f.current_pool_id, "p99");
    EXPECT_EQ(store::read_string(fields("players/" + f.user_id), "current_pool_id"), "p99");
    EXPECT_FALSE(document("pools/p99/scores/" + f.user_id));
    EXPECT_EQ(fields("pools/p99")["count"], integer_value(99));
    ASSERT_EQ(d.pool_emissions.size(), 1u);
    EXPECT_TRUE(d.pool_emissions[0].rows.empty());
    EXPECT_EQ(d.pool_emissions[0].total, 0);
}

// The cache still holds the read of the pool left behind: the pool joined is read from the store.
TEST_F(LeaguePoolTest, APoolJoinedOrCreatedIsNotAnsweredWithThePreviousPoolsCachedRead) {
    for (bool open : {false, true}) {
        LeagueDevice& d = device();
        Firebase& f = d.fb();
        const std::string left = open ? "left1" : "left2";
        put_pool(left, {{"count", integer_value(100)}});  // full: the search passes over it
        put_score(left, "x", 5);
        f.current_pool_id = left;
        // Fills the cache with the one row of the pool left behind. A join answered from it would
        // give a total of 1, which neither pass expects (0 for a created pool, 3 for the open
        // one).
        f.fetch_current_pool_rankings();
        ASSERT_TRUE(pump());
        if (open) {
            put_pool("open", {{"count", integer_value(3)}});
            for (const char* id : {"a", "b", "c"}) put_score("open", id, 10);
        }
        f.current_pool_id.clear();
        f.join_pool(false);
        ASSERT_TRUE(pump());
        ASSERT_FALSE(f.current_pool_id.empty());
        ASSERT_NE(f.current_pool_id, left);
        EXPECT_EQ(f.current_pool_id == "open", open);
        ASSERT_EQ(d.pool_emissions.size(), 2u) << open;
        EXPECT_EQ(d.pool_emissions[1].total, open ? 3 : 0) << open;
        EXPECT_EQ(d.pool_emissions[1].rows.size(), open ? 3u : 0u) << open;
        // The store outlives the pass. The pool created in the first pass would still be open in
        // the second, and the search could choose it instead of "open".
        put_pool(f.current_pool_id, {{"count", integer_value(100)}});  // no longer open
    }
}

// A size of -1 tells a failed join from an empty pool, whose size is 0. The emission must not pass
// through the cache, or the failure would be served again as a ranking.
TEST_F(LeaguePoolTest, AFailedCreationAnswersSizeMinusOneAndLeavesTheCacheAlone) {
    LeagueDevice& d = device();
    Firebase& f = d.fb();
    // One row but a total of 7: the two values differ on purpose, so overwriting either of them
    // shows.
    f._cached_pool_rankings = {RankingEntry{"someone", 1, "S", 5.0, 0}};
    f._cached_pool_total = 7;
    server.add_fault({"/documents/pools", "POST", 500, 0.0, false, 1});
    f.join_pool(true);
    ASSERT_TRUE(pump());
    EXPECT_TRUE(f.current_pool_id.empty());
    EXPECT_FALSE(f._pool_join_pending);
    ASSERT_EQ(d.pool_emissions.size(), 1u);
    EXPECT_EQ(d.pool_emissions[0].total, -1);
    EXPECT_EQ(f._cached_pool_total, 7);
    EXPECT_EQ(f._cached_pool_rankings.size(), 1u);
}

TEST_F(LeaguePoolTest, WithEveryElementSlotEmptyTheBuildListsNoElement) {
    LeagueDevice& d = device();
    d.save().equipped_element_ids = std::vector<std::string>(8);
    // The build comes wrapped as a store map value, so its fields lie two levels down.
    Json build = d.fb()._get_build_data()["mapValue"]["fields"];
    EXPECT_EQ(build["elements"], store::array_value(Json::array()));
}

// The commit is what normally raises the count. When it fails, the client reads 7 and writes 8
// with a PATCH of its own, and the join still succeeds.
TEST_F(LeaguePoolTest, ARefusedCommitFallsBackToReadingAndWritingTheCount) {
    LeagueDevice& d = device();
    put_pool("p7", {{"count", integer_value(7)}});
    server.add_fault({":commit", "POST", 500, 0.0, false, 1});
    d.fb().join_pool(true);
    ASSERT_TRUE(pump());
    EXPECT_EQ(d.fb().current_pool_id, "p7");
    EXPECT_EQ(fields("pools/p7")["count"], integer_value(8));
    EXPECT_EQ(server.count_requests("PATCH", "/pools/p7"), 1u);
}

// The ghost is the score of the account this device left through an adoption: the server
// knows it as merged into the device's account, the device by its before-adopt record.
TEST_F(LeaguePoolTest, OnlyAProvenGhostIsCleanedAndAHigherGhostScoreIsKept) {
    // `proven` says whether the device has its before-adopt record, `ghost` is the old account's
    // score, `expected_own` the player's score afterwards and `ghost_left` whether the old score
    // is still stored.
    struct Case {
        bool proven;
        int64_t ghost;
        double expected_own;
        bool ghost_left;
    };
    // The run scores 42. A proven ghost of 500 is carried over and deleted, one of 10 is deleted
    // and leaves the 42, and an unproven one stays without lending its 500.
    const Case cases[] = {
        {true, 500, 500.0, false}, {true, 10, 42.0, false}, {false, 500, 42.0, true}};
    int i = 0;
    for (const Case& c : cases) {
        LeagueDevice& d = device();
        Firebase& f = d.fb();
        const std::string pool = "ghostpool" + std::to_string(i);
        const std::string old_id = "oldacct" + std::to_string(i++);
        put_pool(pool);
        put_score(pool, old_id, c.ghost);
        // Written in all three cases, so the server would allow the deletion each time. In the
        // unproven case it is the client that holds back.
        put_document("players/" + old_id, {{"merged_into", string_value(f.user_id)}});
        if (c.proven)
            d.data().write("firebase_auth_before_adopt.json",
                           to_json_text(Json{{"user_id", old_id}, {"refresh_token", "x"}}));
        f._previous_user_id = old_id;
        f.current_pool_id = pool;
        d.gm().player_level = 42;
        f.submit_run_score();
        ASSERT_TRUE(pump());
        EXPECT_EQ(stored_score(pool, f.user_id), c.expected_own) << old_id;
        EXPECT_EQ(document("pools/" + pool + "/scores/" + old_id).has_value(), c.ghost_left)
            << old_id;
        // The id is cleared in the unproven case too, so a later run does not take the cleanup up
        // again.
        EXPECT_TRUE(f._previous_user_id.empty());
    }
}

TEST_F(LeaguePoolTest, TheServerRefusesToDeleteAnotherAccountsScoreUnlessMergedIntoTheCaller) {
    put_pool("p");
    put_score("p", "victim", 900);
    // Calls the store directly, with the caller's id as first argument, so the answers are the
    // server's rule alone. The same removal is tried before and after the merge mark, which is
    // therefore the one thing that turns 403 into 200.
    server.with_store([](backend::BackendStore& s) {
        EXPECT_EQ(s.remove("thief", {"pools", "p", "scores", "victim"}).status, 403);
        s.put_document("players/victim", {{"merged_into", string_value("thief")}});
        EXPECT_EQ(s.remove("thief", {"pools", "p", "scores", "victim"}).status, 200);
        return 0;
    });
}

}  // namespace
}  // namespace velk::test
