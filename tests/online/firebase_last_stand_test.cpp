// The last-stand record and ranking, against the local backend.
#include <gtest/gtest.h>

#include "online/backend_fixture.h"
#include "online/store_values.h"

namespace velk::test {
namespace {

using store::integer_value;
using store::string_value;

class LastStandTest : public BackendFixture {
protected:
    // One emission of the ranking signal. It holds its own rows and id, so it stays valid after
    // the signal handler returns.
    struct Emission {
        std::vector<RankingEntry> rows;
        std::string my_id;
        int64_t total;
    };
    // Connects to the current Firebase, so it must be called after signed_in_with_profile() and
    // again if the service is replaced.
    void listen() {
        fb().ls_pool_rankings_received.connect(
            [this](std::vector<RankingEntry> rows, std::string id, int64_t total) {
                emissions.push_back({std::move(rows), std::move(id), total});
            });
    }
    // Writes straight into the backend's store, bypassing the submission logic, so a test can set
    // up any ranking it needs.
    void put_score(const std::string& id, int64_t wave) {
        put_document("ls_scores/" + id, {{"player_name", string_value("p" + id)},
                                         {"max_wave", integer_value(wave)},
                                         {"user_id", string_value(id)}});
    }
    // The default of -1 keeps a document without the field apart from a stored wave of 0.
    int64_t stored_wave(const std::string& id) {
        return store::read_integer(fields("ls_scores/" + id), "max_wave", -1);
    }
    std::vector<Emission> emissions;
};

// The first submission finds no document and creates one; the second finds 60, which is lower than
// 300, and patches it. Each write is followed by one ranking, so the emissions go from 1 to 2.
TEST_F(LastStandTest, RecordIsCreatedThenRaisedAndEachWriteEndsWithAFreshRanking) {
    SeededAccount a = signed_in_with_profile();
    listen();
    Firebase& f = fb();
    f.player_name = "Nova";
    f.submit_last_stand_score(60);
    settle();
    Json doc = fields("ls_scores/" + a.uid);
    EXPECT_EQ(doc["max_wave"], integer_value(60));
    EXPECT_EQ(doc["user_id"], string_value(a.uid));
    EXPECT_EQ(doc["player_name"], string_value("Nova"));
    EXPECT_EQ(f._pending_ls_score, 0);
    ASSERT_EQ(emissions.size(), 1u);
    ASSERT_EQ(emissions[0].rows.size(), 1u);
    EXPECT_EQ(emissions[0].rows[0].max_wave, 60);
    EXPECT_EQ(emissions[0].rows[0].rank, 1);
    EXPECT_EQ(emissions[0].total, 1);

    f.submit_last_stand_score(300);
    settle();
    EXPECT_EQ(stored_wave(a.uid), 300);
    EXPECT_EQ(server.count_requests("PATCH", "/ls_scores/"), 1u);
    EXPECT_EQ(emissions.size(), 2u);
    EXPECT_TRUE(capture->contains("LS score mis à jour: wave 300"));
}

// An equal record is not written again: 80 against 80 counts as already stored. The pending value
// is cleared all the same, otherwise the score would be sent again later.
TEST_F(LastStandTest, StoredRecordAsGoodAsTheNewOneIsLeftAlone) {
    SeededAccount a = signed_in_with_profile();
    put_score(a.uid, 80);
    fb().submit_last_stand_score(80);
    settle();
    EXPECT_TRUE(capture->contains("LS score existant meilleur: 80"));
    EXPECT_EQ(server.count_requests("PATCH", ""), 0u);
    // The question mark limits the match to requests with a query right after the collection name,
    // which is how a new document is created.
    EXPECT_EQ(server.count_requests("POST", "ls_scores?"), 0u);
    EXPECT_EQ(fb()._pending_ls_score, 0);
}

// Both calls are dropped before anything is noted as pending, so a later refresh has nothing to
// send either.
TEST_F(LastStandTest, ZeroRecordAndSpeedrunSendNothing) {
    signed_in_with_profile();
    fb().submit_last_stand_score(0);
    save().speedrun_active = true;
    fb().submit_last_stand_score(50);
    settle();
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(fb()._pending_ls_score, 0);
}

// The read of the stored record fails each time. Calls one to three count up to 3 tries; the
// fourth sends nothing, drops the record and clears the pending value.
TEST_F(LastStandTest, FailedAttemptsKeepTheHigherRecordPendingAndTheFourthCallGivesUp) {
    SeededAccount a = signed_in_with_profile();
    server.add_fault({"/ls_scores/" + a.uid, "GET", 503});
    Firebase& f = fb();
    f.submit_last_stand_score(90);
    settle();
    EXPECT_TRUE(capture->contains("Erreur lecture LS score: 503 — score 90 reste en attente"));
    f.submit_last_stand_score(40);  // lower: the pending 90 is tried, the count goes on
    settle();
    // The lower 40 must not replace the pending 90, and it does not restart the count: this call
    // is the second try for 90.
    EXPECT_EQ(f._pending_ls_score, 90);
    EXPECT_EQ(f._pending_ls_retries, 2);
    f.submit_last_stand_score(90);
    settle();
    EXPECT_EQ(f._pending_ls_retries, 3);
    // Clearing the list makes the check below cover the fourth call alone.
    server.clear_requests();
    f.submit_last_stand_score(90);
    settle();
    EXPECT_TRUE(capture->contains("LS score abandon après 3 tentatives"));
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(f._pending_ls_score, 0);

    // A later higher record starts a fresh count and, with the store back, goes out.
    server.clear_faults();
    f.submit_last_stand_score(95);
    settle();
    EXPECT_EQ(stored_wave(a.uid), 95);
}

TEST_F(LastStandTest, FailedWriteKeepsTheRecordPendingAndStillReadsTheRanking) {
    SeededAccount a = signed_in_with_profile();
    listen();
    // The fault hits the creation of the document, after the read that finds none.
    server.add_fault({"/ls_scores", "POST", 0, 0.0, false, 1});
    fb().submit_last_stand_score(33);
    settle();
    EXPECT_TRUE(capture->contains("Erreur création LS score: 0 — score 33 reste en attente"));
    EXPECT_EQ(fb()._pending_ls_score, 33);
    // The failed write does not hold back the ranking, so a screen that waits for it still gets
    // its rows.
    EXPECT_EQ(emissions.size(), 1u);
    // The fault is not cleared by the test, yet this call succeeds, as it applied to one request
    // only.
    fb().submit_last_stand_score(33);
    settle();
    EXPECT_EQ(stored_wave(a.uid), 33);
}

TEST_F(LastStandTest, OwnRecordOutsideTheTopFiftyComesLastWithRankMinusFifty) {
    SeededAccount a = signed_in_with_profile();
    // The others hold waves 1000 down to 932, so the top fifty ends at 951 and the player's 7 is
    // last of 70.
    for (int i = 0; i < 69; ++i) put_score("other" + std::to_string(i), 1000 - i);
    put_score(a.uid, 7);
    listen();
    fb().fetch_ls_pool_rankings();
    settle();
    ASSERT_EQ(emissions.size(), 1u);
    const auto& rows = emissions[0].rows;
    ASSERT_EQ(rows.size(), 51u);
    EXPECT_EQ(rows[0].max_wave, 1000);
    EXPECT_EQ(rows[49].rank, 50);
    EXPECT_EQ(rows[50].user_id, a.uid);
    // The value -50 marks "beyond the top fifty" and is not a position; the real place here would
    // be 70. Code that shows ranks has to treat negative values apart.
    EXPECT_EQ(rows[50].rank, -50);
    EXPECT_EQ(rows[50].max_wave, 7);
    EXPECT_EQ(emissions[0].total, 70);
    EXPECT_EQ(emissions[0].my_id, a.uid);
}

// Within the 30 seconds a request is answered inside the call, from the stored ranking. At 29
// seconds no request goes out; one second later the cache has expired and the backend is asked
// again.
TEST_F(LastStandTest, RankingIsServedFromTheCacheForThirtySeconds) {
    signed_in_with_profile();
    put_score("someone", 5);
    listen();
    fb().fetch_ls_pool_rankings();
    settle();
    size_t requests = server.requests().size();
    clock().advance(29.0);
    fb().fetch_ls_pool_rankings();
    EXPECT_EQ(emissions.size(), 2u);  // at once, from the cache
    EXPECT_EQ(server.requests().size(), requests);
    clock().advance(1.0);
    fb().fetch_ls_pool_rankings();
    settle();
    EXPECT_EQ(emissions.size(), 3u);
    EXPECT_GT(server.requests().size(), requests);
}

// The ranking is put together from separate requests, and the signal must come once, whichever of
// them fail. The own entry is read by itself and survives; "someone" with 30 came only from the
// failed query and is missing.
TEST_F(LastStandTest, FailedQueriesStillEmitOnceWithWhatCameBack) {
    SeededAccount a = signed_in_with_profile();
    put_score(a.uid, 12);
    put_score("someone", 30);
    listen();
    server.add_fault({":runQuery", "POST", 500});
    server.add_fault({":runAggregationQuery", "POST", 0});
    fb().fetch_ls_pool_rankings();
    settle();
    ASSERT_EQ(emissions.size(), 1u);
    ASSERT_EQ(emissions[0].rows.size(), 1u);  // the own entry alone
    EXPECT_EQ(emissions[0].rows[0].rank, -50);
    // Without an answer to the count, the total falls back to the one row at hand, although the
    // store holds two.
    EXPECT_EQ(emissions[0].total, 1);
    EXPECT_TRUE(capture->contains("Erreur fetch LS top 50: 500"));
    EXPECT_TRUE(capture->contains("Erreur fetch LS count: 0"));
}

TEST_F(LastStandTest, SignedOutRankingIsEmptyAtOnce) {
    auto& f = services.emplace<Firebase>(services, OnlineSettings{});
    std::vector<int64_t> totals;
    // Starts at 99 so that the 0 below can only come from the handler.
    size_t rows = 99;
    f.ls_pool_rankings_received.connect([&](std::vector<RankingEntry> r, std::string, int64_t t) {
        rows = r.size();
        totals.push_back(t);
    });
    f.fetch_ls_pool_rankings();
    EXPECT_EQ(rows, 0u);
    EXPECT_EQ(totals, std::vector<int64_t>{0});
}

}  // namespace
}  // namespace velk::test
