// Resolving yesterday's pool: one results document per pool, the payment from it, promotion,
// league prizes, the yesterday record and the local backend's results rule.
#include <gtest/gtest.h>

#include "online/league_fixture.h"

namespace velk::test {
namespace {

using store::bool_value;
using store::integer_value;
using store::string_value;

// Most tests put a pool of yesterday in the store, call `check_yesterday_pool()` and wait for the
// reward or for the check to end. `resolved_pool` skips the ranking step and goes straight to
// payment from a given document, while tests that store only scores make the device rank the pool
// itself. The last two tests ask the store directly, to check what it accepts from a client.
class LeagueResolutionTest : public LeagueFixture {
protected:
    // A stored results document, written by other means than a client when `resolved_by` is "".
    void put_results(const std::string& pool, const std::vector<Json>& rows,
                     const std::string& resolved_by = "") {
        Json values = Json::array();
        for (const Json& r : rows) {
            Json f = Json::object();
            for (auto& [k, v] : r.items()) {
                // Store values carry their type, so each plain value is wrapped by kind. What is
                // neither text nor boolean is read as a whole number: a fraction would lose its
                // decimals, and a null or nested value does not fit here.
                if (v.is_string())
                    f[k] = string_value(v.get<std::string>());
                else if (v.is_boolean())
                    f[k] = bool_value(v.get<bool>());
                else
                    f[k] = integer_value(v.get<int64_t>());
            }
            values.push_back(store::map_value(f));
        }
        Json fields = {{"rankings", store::array_value(values)}};
        // Left out entirely when empty. The payment tells a client's document from another by this
        // field, and trusts the amounts and promotions of a client's document less.
        if (!resolved_by.empty()) fields["resolved_by"] = string_value(resolved_by);
        put_document("pools/" + pool + "/results/rankings", fields);
    }
    // The level falls as the rank rises (rank 1 gives 99, rank 2 gives 98), so the rows agree with
    // the order they are listed in.
    static Json row(const std::string& id, int64_t rank, int64_t reward, bool promoted) {
        return {{"user_id", id}, {"player_name", "p_" + id}, {"max_level", 100 - rank},
                {"rank", rank},  {"endergy_reward", reward}, {"promoted", promoted}};
    }
    // The device's pool of yesterday, already resolved with these results.
    void resolved_pool(LeagueDevice& d, const std::string& pool, const std::vector<Json>& rows,
                       const std::string& resolved_by = "") {
        // Marked resolved, so the check reads the stored results instead of listing and ranking
        // the pool's scores, of which there are none.
        put_pool(pool, {{"resolved", bool_value(true)}}, YESTERDAY);
        put_results(pool, rows, resolved_by);
        d.fb().current_pool_id = pool;
    }
};

// Both devices find the pool unresolved and both send a ranking, but the document can be created
// once only. The one that comes second has to pay from what is stored, not from what it computed.
TEST_F(LeagueResolutionTest, TwoClientsResolvingOnePoolBothPayFromTheOneDocumentWritten) {
    LeagueDevice& a = device();
    LeagueDevice& b = device();
    a.fb().pvp_tier = b.fb().pvp_tier = 5;
    put_pool("shared", {{"tier", integer_value(5)}, {"tier_group", integer_value(105)}}, YESTERDAY);
    put_score("shared", a.fb().user_id, 900);
    put_score("shared", b.fb().user_id, 400);
    a.fb().current_pool_id = b.fb().current_pool_id = "shared";
    a.fb().check_yesterday_pool();
    b.fb().check_yesterday_pool();
    // Waits for both rewards, since either device may finish first. For the same reason the
    // resolver may be either of them below.
    ASSERT_TRUE(pump([&] { return !a.rewards.empty() && !b.rewards.empty(); }));

    EXPECT_EQ(server.count_requests("POST", "/pools/shared/results"), 2u);
    Json results = fields("pools/shared/results/rankings");
    const std::string resolver = store::read_string(results, "resolved_by");
    EXPECT_TRUE(resolver == a.fb().user_id || resolver == b.fb().user_id) << resolver;
    EXPECT_EQ(fields("pools/shared")["resolved"], bool_value(true));

    // Two scores: rank 1 promoted (25 %), rank 2 in band 2 (20 %) of a base of 1,000.
    EXPECT_EQ(a.rewards[0].rank, 1);
    EXPECT_EQ(a.rewards[0].endergy, 250);
    EXPECT_TRUE(a.rewards[0].promoted);
    // The reward names the tier the pool was played in. The promotion shows in `pvp_tier`, which
    // is already 6.
    EXPECT_EQ(a.rewards[0].tier, 5);
    EXPECT_EQ(a.fb().pvp_tier, 6);
    EXPECT_EQ(b.rewards[0].rank, 2);
    EXPECT_EQ(b.rewards[0].endergy, 200);
    EXPECT_FALSE(b.rewards[0].promoted);
    EXPECT_EQ(b.fb().pvp_tier, 5);
    EXPECT_EQ(a.rewards[0].results, b.rewards[0].results);
    // Once paid, a device records the pool, frees the flag and joins a pool of today. The record
    // is what keeps the old pool from being paid twice on this device.
    for (LeagueDevice* d : {&a, &b}) {
        EXPECT_EQ(d->save().last_rewarded_pool_id, "shared");
        EXPECT_FALSE(d->fb()._resolving_yesterday);
        EXPECT_FALSE(d->fb().current_pool_id.empty());
        EXPECT_NE(d->fb().current_pool_id, "shared");
        EXPECT_EQ(fields("pools/" + d->fb().current_pool_id)["date"], string_value(TODAY));
    }
    // Only the tier reached by promotion is reported to the achievements.
    EXPECT_EQ(a.achievements.tiers, std::vector<int64_t>{6});
}

TEST_F(LeagueResolutionTest, PaymentByStoredRewardReadAsPercentOrAbsoluteAmount) {
    // `reward` is the amount in the results row, `base` what a percentage is taken of, `paid` the
    // amount told to the player and `pct` the percentage shown with it, 0 for an absolute amount.
    struct Case {
        int64_t reward;
        int64_t base;
        std::string resolved_by;
        double endergy_before;
        int64_t paid;
        int64_t pct;
        double endergy_after;
    };
    constexpr double MAX = SaveManager::ENDERGY_MAX;
    // One device goes through all cases. Each needs a pool name of its own, because a pool
    // matching `last_rewarded_pool_id` is dropped without payment.
    LeagueDevice& d = device();
    const Case cases[] = {
        {5, 1000, "", 0, 50, 5, 50},
        {5, 10, "", 0, 1, 5, 1},  // never less than 1
        {50, 1000, "", 0, 500, 50, 500},
        {51, 1000, "", 0, 51, 0, 51},  // above 50: an absolute amount
        {40000, 1000, "", 0, 40000, 0, 40000},
        // A client writes the rank's band only: any other amount pays that band (1 of 1: 25).
        {40000, 1000, d.fb().user_id, 0, 250, 25, 250},
        {50, 1000, d.fb().user_id, 0, 250, 25, 250},
        {25, 1000, "", MAX, 250, 25, MAX},  // at the cap it stays there
    };
    int i = 0;
    for (const Case& c : cases) {
        const std::string pool = "pay" + std::to_string(i++);
        d.set_reward_base(c.base);
        d.save().endergy = c.endergy_before;
        resolved_pool(d, pool, {row(d.fb().user_id, 1, c.reward, false)}, c.resolved_by);
        d.fb().check_yesterday_pool();
        // `i` has already been raised for this case, so it equals the number of rewards expected
        // so far and the wait ends on this case's reward, not on an earlier one.
        ASSERT_TRUE(pump([&] { return d.rewards.size() == static_cast<size_t>(i); })) << pool;
        EXPECT_EQ(d.rewards.back().endergy, c.paid) << pool;
        EXPECT_EQ(d.fb().yesterday_endergy, static_cast<double>(c.paid)) << pool;
        EXPECT_EQ(d.fb().yesterday_endergy_pct, static_cast<double>(c.pct)) << pool;
        // Compared apart from the amount paid: at the cap the reward still reads 250 while the
        // balance does not move.
        EXPECT_EQ(d.save().endergy.value(), c.endergy_after) << pool;
    }
}

// Concurrent joins can push a pool past one page of 300: every score is ranked.
TEST_F(LeagueResolutionTest, APoolPastOnePageIsListedWholeBeforeItIsRanked) {
    LeagueDevice& d = device();
    put_pool("big", Json::object(), YESTERDAY);
    // Together with the own score this makes 301, one more than a page holds. The own 5000 lies
    // above the members' 1000 to 1299, so rank 1 is certain.
    for (int i = 0; i < 300; ++i) put_score("big", "member" + std::to_string(i), 1000 + i);
    put_score("big", d.fb().user_id, 5000);
    d.fb().current_pool_id = "big";
    d.fb().check_yesterday_pool();
    ASSERT_TRUE(pump([&] { return !d.rewards.empty(); }));
    // One request for the first 300 scores and one for the rest. Ranking after the first page
    // would leave a member out of the results and so without a reward.
    EXPECT_EQ(server.count_requests("GET", "/pools/big/scores"), 2u);
    EXPECT_EQ(d.rewards[0].results.size(), 301u);
    EXPECT_EQ(d.rewards[0].rank, 1);
    EXPECT_TRUE(d.rewards[0].promoted);
    // 301 scores: 31 promoted, rank 32 is the first of band 2.
    EXPECT_TRUE(json_bool(d.rewards[0].results[30], "promoted"));
    // The list counts from 0: index 30 is rank 31, the last promoted, and index 31 is rank 32.
    EXPECT_FALSE(json_bool(d.rewards[0].results[31], "promoted"));
    EXPECT_EQ(json_int(d.rewards[0].results[31], "endergy_reward"), 20);
}

// Equal scores stand in the results as the pool's ranking showed them all day: the store's query
// puts them by document id from the last. Before, the listing's order put them the other way, so
// the promotion went to other players than the ranking's first.
TEST_F(LeagueResolutionTest, TiedPlayersStandInTheResultsAsInThePoolsRanking) {
    LeagueDevice& d = device();
    put_pool("ties");
    // Stored in neither rising nor falling order of id, so the expected order cannot come from the
    // order of insertion.
    for (const char* id : {"tie1", "tie3", "tie0", "tie2"}) put_score("ties", id, 500);
    put_score("ties", d.fb().user_id, 100);
    d.fb().current_pool_id = "ties";
    d.fb().fetch_current_pool_rankings();
    ASSERT_TRUE(pump([&] { return !d.pool_emissions.empty(); }));
    // The four tied players stand by falling id, and the own score of 100 comes last on its
    // points.
    const std::vector<std::string> expected = {"tie3", "tie2", "tie1", "tie0", d.fb().user_id};
    std::vector<std::string> shown;
    for (const RankingEntry& e : d.pool_emissions.back().rows) shown.push_back(e.user_id);
    EXPECT_EQ(shown, expected);

    pass(DAY_S);  // the pool's day is over
    d.fb().check_yesterday_pool();
    ASSERT_TRUE(pump([&] { return !d.rewards.empty(); }));
    const Json& results = d.rewards[0].results;
    std::vector<std::string> ranked;
    for (const Json& row : results) ranked.push_back(json_str(row, "user_id"));
    EXPECT_EQ(ranked, expected);
    // The order is checked three times: in the ranking shown during the day, in the results paid
    // from and in the stored document, which is the one other members are paid from.
    std::vector<std::string> stored;
    for (const Json& row : store::read_array(fields("pools/ties/results/rankings"), "rankings"))
        stored.push_back(
            store::read_string(store::fields_of(row.value("mapValue", Json::object())), "user_id"));
    EXPECT_EQ(stored, expected);
    // Five scores: the first two are promoted.
    EXPECT_TRUE(json_bool(results[1], "promoted"));
    // Index 2 is "tie1", which has the same 500 points as the two promoted. Between equal scores
    // the order alone decides the promotion, which is why it has to match the ranking shown.
    EXPECT_FALSE(json_bool(results[2], "promoted"));
    EXPECT_EQ(d.rewards[0].rank, 5);
}

// A pool or results gone from the store are given up for a new pool; a failed listing keeps
// the pool for the next check.
TEST_F(LeagueResolutionTest, APoolThatIsGoneIsLeftAndOneThatCannotBeListedIsKept) {
    // `setup` prepares the store for a pool of the given name, `log` is the line the check must
    // leave, and `kept` says whether the device still holds the pool afterwards.
    struct Case {
        std::string name;
        std::function<void(const std::string&)> setup;
        const char* log;
        bool kept;
    };
    const Case cases[] = {
        {"gone", [](const std::string&) {},
         "Pool précédente introuvable (supprimée), on repart sur une nouvelle pool", false},
        {"cleaned",
         [this](const std::string& pool) {
             // Marked resolved but without a results document: there is nothing to pay from, and
             // the pool is not ranked again.
             put_pool(pool, {{"resolved", bool_value(true)}}, YESTERDAY);
         },
         "Résultats introuvables (pool nettoyée), abandon de la pool", false},
        {"unlisted",
         [this](const std::string& pool) {
             put_pool(pool, Json::object(), YESTERDAY);
             // The pool itself can be read; only the listing of its scores fails. That may pass,
             // unlike a missing document, so the pool is worth another check.
             server.add_fault({"/" + pool + "/scores", "GET", 500, 0.0, false, 1});
         },
         "Erreur lecture scores pool — nouvel essai plus tard", true},
    };
    for (const Case& c : cases) {
        LeagueDevice& d = device();
        c.setup(c.name);
        d.fb().current_pool_id = c.name;
        d.fb().check_yesterday_pool();
        ASSERT_TRUE(pump()) << c.name;
        EXPECT_TRUE(d.capture->contains(c.log)) << c.name;
        EXPECT_TRUE(d.rewards.empty()) << c.name;
        EXPECT_FALSE(d.fb()._resolving_yesterday) << c.name;
        // Nothing was paid, so nothing may be recorded as paid. For the pool that is kept, a
        // record here would make the next check drop it without a reward.
        EXPECT_TRUE(d.save().last_rewarded_pool_id.empty()) << c.name;
        if (c.kept) {
            EXPECT_EQ(d.fb().current_pool_id, c.name);
            // No ranking may be written from a listing that failed: results can be created once
            // and not changed by a client, so an incomplete ranking would stand for all members.
            EXPECT_FALSE(document("pools/" + c.name + "/results/rankings")) << c.name;
        } else {
            ASSERT_FALSE(d.fb().current_pool_id.empty()) << c.name;
            EXPECT_NE(d.fb().current_pool_id, c.name);
            EXPECT_EQ(fields("pools/" + d.fb().current_pool_id)["date"], string_value(TODAY));
        }
    }
}

// The two documents hold the same rows and differ in `resolved_by` alone. For a client's document
// the promotion is worked out again from the rank; for one without the field the stored flag
// counts.
TEST_F(LeagueResolutionTest, AClientsResultsPromoteOnlyTheRanksOfTheFirstBand) {
    struct Case {
        std::string resolved_by;
        bool promoted;
        int64_t tier_after;
    };
    LeagueDevice& d = device();
    d.fb().pvp_tier = 5;
    // The order matters, as one device takes both cases: the refused promotion leaves tier 5, and
    // only then does the accepted one raise it to 6.
    const Case cases[] = {{"someone", false, 5}, {"", true, 6}};
    int i = 0;
    for (const Case& c : cases) {
        const std::string pool = "forged" + std::to_string(i++);
        // Second of two, written as promoted: band 2 for a client's document.
        resolved_pool(d, pool, {row("someone", 1, 25, true), row(d.fb().user_id, 2, 20, true)},
                      c.resolved_by);
        d.fb().check_yesterday_pool();
        ASSERT_TRUE(pump([&] { return d.rewards.size() == static_cast<size_t>(i); })) << pool;
        EXPECT_EQ(d.rewards.back().promoted, c.promoted) << pool;
        // Rank 2 of 2 pays 20 % of 1,000 in both cases. The false promotion is dropped without
        // touching the reward that the rank has earned.
        EXPECT_EQ(d.rewards.back().endergy, 200) << pool;
        EXPECT_EQ(d.fb().pvp_tier, c.tier_after) << pool;
    }
}

TEST_F(LeagueResolutionTest, APromotionAtTheTopTierKeepsTheTierAndPrizesAreMadeUp) {
    LeagueDevice& d = device();
    // The highest tier. The promotion is still reported to the player, but the tier stays and the
    // achievements hear of no new one.
    d.fb().pvp_tier = 47;
    resolved_pool(d, "top", {row(d.fb().user_id, 1, 25, true)});
    d.fb().check_yesterday_pool();
    ASSERT_TRUE(pump([&] { return !d.rewards.empty(); }));
    EXPECT_EQ(d.fb().pvp_tier, 47);
    EXPECT_TRUE(d.rewards[0].promoted);
    EXPECT_EQ(d.rewards[0].tier, 47);
    EXPECT_TRUE(d.fb().yesterday_promoted);
    EXPECT_TRUE(d.achievements.tiers.empty());

    // Tier 30, not promoted, never given its prizes: those of the test catalogue up to tier 30
    // come now (ids missing from the catalogue are skipped), each once.
    LeagueDevice& e = device();
    e.fb().pvp_tier = 30;
    resolved_pool(e, "mid", {row("someone", 1, 25, true), row(e.fb().user_id, 2, 20, false)});
    e.fb().check_yesterday_pool();
    ASSERT_TRUE(pump([&] { return !e.rewards.empty(); }));
    EXPECT_EQ(e.fb().pvp_tier, 30);
    EXPECT_EQ(e.collected,
              (std::vector<std::string>{"elem_eternel_pvp_humain", "matrix_pvp_planetaire"}));
}

TEST_F(LeagueResolutionTest, OnlyAPoolOfAnEarlierDayIsResolved) {
    struct Case {
        std::string date;
        std::string log;
    };
    // The three dates that must not be resolved: today, a day after today and none at all. In each
    // case the log line names the reason.
    const Case cases[] = {{TODAY, "Pool actuelle est d'aujourd'hui, pas de résultats à récupérer"},
                          // A device clock set back must not freeze a live pool.
                          {"2026-03-03", "après aujourd'hui"},
                          {"", "Pool précédente sans date"}};
    int i = 0;
    for (const Case& c : cases) {
        LeagueDevice& d = device();
        const std::string pool = "keep" + std::to_string(i++);
        put_pool(pool, Json::object(), c.date);
        // The pool holds a score, so it could be ranked. That it is not can be due only to its
        // date.
        put_score(pool, d.fb().user_id, 10);
        d.fb().current_pool_id = pool;
        d.fb().check_yesterday_pool();
        ASSERT_TRUE(pump());
        EXPECT_TRUE(d.capture->contains(c.log)) << pool;
        EXPECT_EQ(d.fb().current_pool_id, pool);
        // The flag has to be released on these early ways out too, not only after a payment.
        EXPECT_FALSE(d.fb()._resolving_yesterday);
        EXPECT_FALSE(document("pools/" + pool + "/results/rankings")) << pool;
        EXPECT_EQ(fields("pools/" + pool)["resolved"], bool_value(false));
    }
}

TEST_F(LeagueResolutionTest, EveryProfileLoadChecksThePoolItNames) {
    LeagueDevice& d = device();
    put_pool("named", {{"resolved", bool_value(true)}}, YESTERDAY);
    put_results("named", {row(d.fb().user_id, 1, 25, true)});
    // The pool is named by the stored profile alone and never set on the device, so the check can
    // learn of it only through the load.
    put_document("players/" + d.fb().user_id,
                 {{"current_pool_id", string_value("named")}, {"pvp_tier", integer_value(3)}});
    d.fb()._load_profile();
    ASSERT_TRUE(pump([&] { return !d.rewards.empty(); }));
    // Tier 3 is the one the profile was loaded with. The promotion to 4 comes with the payment and
    // shows in the achievements below.
    EXPECT_EQ(d.rewards[0].tier, 3);
    EXPECT_EQ(d.save().last_rewarded_pool_id, "named");
    // The load tells the achievements what it found, the promotion what it gave.
    EXPECT_EQ(d.achievements.tiers, (std::vector<int64_t>{3, 4}));
    EXPECT_GE(d.achievements.pools_joined, 1);
}

TEST_F(LeagueResolutionTest, APoolAlreadyPaidOnThisDeviceIsOnlyDropped) {
    LeagueDevice& d = device();
    resolved_pool(d, "paid", {row(d.fb().user_id, 1, 25, true)});
    // The results hold a row for this player that would pay 25 %, so the absence of a reward comes
    // from this record alone.
    d.save().last_rewarded_pool_id = "paid";
    d.fb().check_yesterday_pool();
    ASSERT_TRUE(pump());
    EXPECT_TRUE(d.rewards.empty());
    EXPECT_NE(d.fb().current_pool_id, "paid");
    // The record is compared before anything is asked of the server: the pool's document is not
    // even read.
    EXPECT_EQ(server.count_requests("GET", "/pools/paid"), 0u);
}

TEST_F(LeagueResolutionTest, APlayerMissingFromTheResultsIsLookedUpOnceMoreAfter8Seconds) {
    LeagueDevice& d = device();
    // No score at all: the resolution writes an empty ranking, then finds no own row twice.
    put_pool("empty", Json::object(), YESTERDAY);
    d.fb().current_pool_id = "empty";
    d.fb().check_yesterday_pool();
    // The pump returns while the check is still waiting for its second look, which is why the flag
    // is set and the pool kept at this point.
    ASSERT_TRUE(pump());
    EXPECT_TRUE(document("pools/empty/results/rankings"));
    EXPECT_TRUE(d.fb()._resolving_yesterday);
    EXPECT_EQ(d.fb().current_pool_id, "empty");
    pass(7.9);
    // The first look used the ranking the device had just written and needed no read. The second
    // is the first GET of the results, and it must not come before the 8 seconds are over.
    EXPECT_EQ(server.count_requests("GET", "/results/rankings"), 0u);
    // 7.9 and 0.2 make 8.1 seconds, just past the delay.
    pass(0.2);
    EXPECT_EQ(server.count_requests("GET", "/results/rankings"), 1u);
    EXPECT_TRUE(d.rewards.empty());
    EXPECT_FALSE(d.fb()._resolving_yesterday);
    EXPECT_NE(d.fb().current_pool_id, "empty");
    EXPECT_FALSE(d.fb().has_yesterday_data);
    // The pool is left without a reward, so it is not recorded as paid either.
    EXPECT_TRUE(d.save().last_rewarded_pool_id.empty());
}

// The normal and the ascension profile each have their own yesterday record in the save, while the
// Firebase object holds one at a time. A check after a switch has to replace the one held with
// that of the active profile, or with none.
TEST_F(LeagueResolutionTest, TheYesterdayRecordBelongsToTheProfileThatWasPaid) {
    LeagueDevice& d = device();
    resolved_pool(d, "normal", {row(d.fb().user_id, 1, 25, true)});
    d.fb().check_yesterday_pool();
    ASSERT_TRUE(pump([&] { return !d.rewards.empty(); }));
    EXPECT_TRUE(d.fb().has_yesterday_data);
    EXPECT_FALSE(d.fb().yesterday_seen);

    d.save().switch_ascension_mode();
    d.fb().check_yesterday_pool();
    ASSERT_TRUE(pump());
    EXPECT_FALSE(d.fb().has_yesterday_data);
    // With no record there is nothing to announce, so it counts as seen.
    EXPECT_TRUE(d.fb().yesterday_seen);
    d.fb().mark_yesterday_seen();  // nothing held: nothing stored into the ascension profile
    EXPECT_TRUE(d.save().yesterday_pool_data.empty());

    d.save().switch_ascension_mode();
    // Back in the normal profile the record comes out of the save, whole and still unseen, as it
    // was not acknowledged before the switch. The pool is not paid again for it.
    d.fb().check_yesterday_pool();
    ASSERT_TRUE(pump());
    EXPECT_TRUE(d.fb().has_yesterday_data);
    EXPECT_EQ(d.fb().yesterday_rank, 1);
    EXPECT_EQ(d.fb().yesterday_endergy, 250.0);
    EXPECT_TRUE(d.fb().yesterday_promoted);
    EXPECT_EQ(d.fb().yesterday_tier, 1);
    ASSERT_EQ(d.fb().yesterday_results.size(), 1u);
    EXPECT_EQ(d.fb().yesterday_results[0]["user_id"], d.fb().user_id);
    EXPECT_FALSE(d.fb().yesterday_seen);
    d.fb().mark_yesterday_seen();
    // The acknowledgement has to reach the save. Set on the Firebase object alone, it would be
    // lost when the record is next taken from the save.
    EXPECT_TRUE(json_bool(d.save().yesterday_pool_data, "seen"));
}

// A cloud copy brought another account and its own league result: once the device has switched
// to that account, the result held is the save's, never the account left's.
TEST_F(LeagueResolutionTest, AfterAnAccountSwitchTheYesterdayRecordIsTheSaves) {
    LeagueDevice& d = device();
    resolved_pool(d, "left", {row(d.fb().user_id, 1, 25, true)});
    d.fb().check_yesterday_pool();
    ASSERT_TRUE(pump([&] { return !d.rewards.empty(); }));
    ASSERT_EQ(d.fb().yesterday_rank, 1);

    // `record` is what the restored save holds. The other three fields are what the device must
    // hold after the switch: whether there is a result, its rank and whether it counts as seen.
    struct Case {
        std::string name;
        Json record;  // the restored save's
        bool held;
        int64_t rank;
        bool seen;
    };
    // The numbers are doubles in this record, so the load has to turn 3.0 into rank 3 and 4.0 into
    // tier 4.
    const Json other_row = {{"user_id", "other"}, {"player_name", "p_other"}, {"max_level", 40.0},
                            {"rank", 3.0},        {"endergy_reward", 10.0},   {"promoted", false}};
    const Case cases[] = {
        {"unseen",
         {{"results", {other_row}},
          {"rank", 3.0},
          {"endergy", 100.0},
          {"endergy_pct", 10.0},
          {"promoted", false},
          {"tier", 4.0},
          {"seen", false}},
         true,
         3,
         false},
        {"none", Json::object(), false, 0, true},
    };
    // The account adopted in the first pass is the one left in the second. The second pass
    // therefore starts with a result held, and an empty record must clear it.
    for (const Case& c : cases) {
        const std::string left = d.fb().user_id;
        SeededAccount next = seed_account();
        put_document("players/" + next.uid, Json::object());
        // Record, account id and token are put into the save together, before the reconciliation,
        // as a restored copy would bring them.
        d.save().yesterday_pool_data = c.record;
        d.save().firebase_user_id = next.uid;
        d.save().firebase_refresh_token = next.refresh_token;
        std::vector<std::string> switched;
        // The listener writes into a vector that lives for this pass only, so its connection must
        // not outlast the pass either.
        ScopedConnection listening = d.fb().identity_changed.connect(
            [&](std::string, std::string now_id) { switched.push_back(now_id); });
        ASSERT_TRUE(d.fb().reconcile_identity_with_save()) << c.name;
        // Both conditions are needed: the adoption has to be over and the new account's profile
        // loaded before the record held can be judged.
        ASSERT_TRUE(pump([&] { return !d.fb()._adopting && d.fb()._profile_loaded_ok; })) << c.name;
        EXPECT_EQ(switched, std::vector<std::string>{next.uid}) << c.name;
        EXPECT_NE(d.fb().user_id, left) << c.name;
        EXPECT_EQ(d.fb().has_yesterday_data, c.held) << c.name;
        EXPECT_EQ(d.fb().yesterday_rank, c.rank) << c.name;
        EXPECT_EQ(d.fb().yesterday_seen, c.seen) << c.name;
        if (c.held) {
            EXPECT_EQ(d.fb().yesterday_tier, 4) << c.name;
            EXPECT_EQ(d.fb().yesterday_endergy, 100.0) << c.name;
            ASSERT_EQ(d.fb().yesterday_results.size(), 1u) << c.name;
            EXPECT_EQ(d.fb().yesterday_results[0]["user_id"], "other") << c.name;
            // The hub's acknowledgement stores it back into the save it came from.
            d.fb().mark_yesterday_seen();
            EXPECT_TRUE(json_bool(d.save().yesterday_pool_data, "seen")) << c.name;
        }
    }
}

// The switch waits at most 10 seconds for a pool check; one still answering afterwards belongs
// to the account left and leaves the new account's pool alone.
TEST_F(LeagueResolutionTest, ACheckOfTheAccountLeftAnsweringAfterTheSwitchChangesNothing) {
    LeagueDevice& d = device();
    put_pool("old", {{"resolved", bool_value(true)}}, YESTERDAY);
    d.fb().current_pool_id = "old";
    // The results are gone, but the answer comes only after the switch.
    server.add_fault({"/pools/old/results/rankings", "GET", 404, 3.0, false, 1});
    d.fb().check_yesterday_pool();
    // Steps by hand, with no time passing, until the server has the request. The answer must still
    // be on its way when the switch begins. The limit of 5000 rounds keeps a request that never
    // comes from hanging the test.
    for (int i = 0; i < 5000 && server.count_requests("GET", "/results/rankings") == 0; ++i) {
        d.tree.step(0.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(server.count_requests("GET", "/results/rankings"), 1u);

    SeededAccount next = seed_account();
    put_document("players/" + next.uid, Json::object());
    d.save().firebase_user_id = next.uid;
    d.save().firebase_refresh_token = next.refresh_token;
    ASSERT_TRUE(d.fb().reconcile_identity_with_save());
    // 22 steps of 0.5 s make 11 s, past the 10 s the switch is ready to wait, so the adoption goes
    // on while the old check is unanswered.
    for (int i = 0; i < 22; ++i) {  // the adoption's waits for the check, 0.5 s each
        d.clock().advance(0.5);
        d.tree.step(0.5);
    }
    ASSERT_TRUE(pump([&] { return !d.fb()._adopting && d.fb()._profile_loaded_ok; }));
    ASSERT_EQ(d.fb().user_id, next.uid);
    // Makes sure the late answer did arrive. Without it the checks below would hold simply because
    // nothing had happened.
    ASSERT_TRUE(d.capture->contains("Résultats introuvables"));  // the old check's answer came
    // The new account joined today's pool once, and the old answer did not make it leave it.
    EXPECT_EQ(server.count_requests("POST", "documents:runQuery"), 1u);
    ASSERT_FALSE(d.fb().current_pool_id.empty());
    EXPECT_NE(d.fb().current_pool_id, "old");
    EXPECT_FALSE(d.fb()._resolving_yesterday);
}

TEST_F(LeagueResolutionTest, ASwitchOfProfileDuringTheResultsReadPaysNothingUntilItsReturn) {
    LeagueDevice& d = device();
    resolved_pool(d, "slow", {row(d.fb().user_id, 1, 25, true)});
    server.add_fault({"/results/rankings", "GET", 0, 0.3, false, 1});
    d.fb().check_yesterday_pool();
    // Stops once the server has the request, while the answer is held back for 0.3 s, so the
    // switch falls in the middle of the read.
    ASSERT_TRUE(pump([&] { return server.count_requests("GET", "/results/rankings") == 1; }));
    // The hub's switch: clears the flag and checks the other profile.
    d.save().switch_ascension_mode();
    d.fb()._resolving_yesterday = false;
    d.fb().check_yesterday_pool();
    ASSERT_TRUE(pump());
    // The late answer finds the other profile active. Paying it now would put the reward into a
    // save profile that did not play the pool.
    EXPECT_TRUE(d.rewards.empty());
    EXPECT_EQ(d.save().endergy.value(), 0.0);

    // Back in the profile that played. The dropped answer left no record of payment, so the new
    // check reads the results again and pays 25 % of 1,000, once.
    d.save().switch_ascension_mode();
    d.fb()._resolving_yesterday = false;
    d.fb().check_yesterday_pool();
    ASSERT_TRUE(pump([&] { return !d.rewards.empty(); }));
    EXPECT_EQ(d.save().last_rewarded_pool_id, "slow");
    EXPECT_EQ(d.save().endergy.value(), 250.0);
}

TEST_F(LeagueResolutionTest, TheServerTakesOnlyTheResolversHonestRankingOnceThePoolsDayIsOver) {
    put_pool("live");
    put_pool("over", Json::object(), YESTERDAY);
    put_score("over", "u1", 900);
    put_score("over", "u2", 300);
    // A ranking that agrees with the two stored scores. Only the first reward can be varied, so a
    // refusal over it cannot have another cause in the rows.
    auto rows = [](int64_t first_reward) {
        Json v = Json::array();
        v.push_back(store::map_value({{"user_id", string_value("u1")},
                                      {"player_name", string_value("p_u1")},
                                      {"max_level", integer_value(900)},
                                      {"rank", integer_value(1)},
                                      {"endergy_reward", integer_value(first_reward)},
                                      {"promoted", bool_value(true)}}));
        v.push_back(store::map_value({{"user_id", string_value("u2")},
                                      {"player_name", string_value("p_u2")},
                                      {"max_level", integer_value(300)},
                                      {"rank", integer_value(2)},
                                      {"endergy_reward", integer_value(20)},
                                      {"promoted", bool_value(false)}}));
        return store::array_value(v);
    };
    auto body = [&](int64_t reward, const std::string& by) {
        return Json{{"fields", {{"rankings", rows(reward)}, {"resolved_by", string_value(by)}}}};
    };
    // The refusals come before the one creation that succeeds: once the document exists, a further
    // creation is answered with 409 and no longer shows which rule refused it.
    server.with_store([&](backend::BackendStore& s) {
        const std::vector<std::string> over = {"pools", "over", "results"};
        EXPECT_EQ(s.create("u2", {"pools", "live", "results"}, "rankings", body(25, "u2")).status,
                  403);
        // The pool's day is over and the caller is a member, but 40000 is not what rank 1 may be
        // given. The next two calls are refused for naming another player as resolver and for a
        // document id other than "rankings".
        EXPECT_EQ(s.create("u2", over, "rankings", body(40000, "u2")).status, 403);
        EXPECT_EQ(s.create("u2", over, "rankings", body(25, "u1")).status, 403);
        EXPECT_EQ(s.create("u2", over, "other", body(25, "u2")).status, 403);
        // Accepted from the second-placed player: the resolver need not be the first, only named
        // truthfully.
        EXPECT_EQ(s.create("u2", over, "rankings", body(25, "u2")).status, 200);
        EXPECT_EQ(s.create("u1", over, "rankings", body(25, "u1")).status, 409);
        const std::vector<std::string> doc = {"pools", "over", "results", "rankings"};
        // Even the resolver, with the very same body, can neither rewrite nor delete the document.
        // Members who are paid later thus read the same ranking as those paid first.
        EXPECT_EQ(s.update("u2", doc, {}, body(25, "u2")).status, 403);
        EXPECT_EQ(s.remove("u2", doc).status, 403);
        return 0;
    });
}

// A pool dated back, or marked resolved before its results exist, would freeze or empty the
// rankings of all its members: the server keeps a pool's day and lets it close only with results.
TEST_F(LeagueResolutionTest, TheServerKeepsAPoolsDayAndMarksItResolvedOnlyWithItsResults) {
    put_pool("live");
    put_pool("over", Json::object(), YESTERDAY);
    // An empty ranking is enough: closing the pool depends on the results document being there,
    // not on its rows.
    put_results("over", {});
    const std::string prefix = settings().document_name_prefix();
    // A copy of the other pool with yesterday's date. Sent without a field list, it tries to
    // change the day by replacing the whole document instead of naming the field.
    const Json whole_pool = {{"fields", fields("pools/over")}};
    auto patch = [](const char* field, Json value) { return Json{{"fields", {{field, value}}}}; };
    // Builds a commit that adds 1 to one field of one document, the kind of write that does not
    // pass through `update` and so needs the same rules.
    auto commit = [&](const std::string& path, const char* field) {
        return Json{
            {"writes",
             Json::array(
                 {{{"transform",
                    {{"document", prefix + path},
                     {"fieldTransforms", Json::array({{{"fieldPath", field},
                                                       {"increment", integer_value(1)}}})}}}}})}};
    };
    server.with_store([&](backend::BackendStore& s) {
        const std::vector<std::string> live = {"pools", "live"};
        const std::vector<std::string> over = {"pools", "over"};
        EXPECT_EQ(s.update("u", live, {"date"}, patch("date", string_value(YESTERDAY))).status,
                  403);
        EXPECT_EQ(s.update("u", live, {}, whole_pool).status, 403);
        EXPECT_EQ(s.update("u", live, {"count"}, patch("count", integer_value(5))).status, 200);
        // The same write is refused here and accepted for "over" below. "live" has no results and
        // its day is not past.
        EXPECT_EQ(s.update("u", live, {"resolved"}, patch("resolved", bool_value(true))).status,
                  403);
        EXPECT_EQ(s.update("u", over, {"resolved"}, patch("resolved", bool_value(true))).status,
                  200);
        // Only the count may be raised this way: an increment of the pool's group or of its
        // results is refused.
        EXPECT_EQ(s.commit("u", commit("pools/live", "tier_group")).status, 403);
        EXPECT_EQ(s.commit("u", commit("pools/over/results/rankings", "rankings")).status, 403);
        EXPECT_EQ(s.commit("u", commit("pools/live", "count")).status, 200);
        return 0;
    });
    EXPECT_EQ(fields("pools/live")["date"], string_value(TODAY));
    // 5 from the update and 1 from the commit. The refused writes left no trace, neither here nor
    // in the date.
    EXPECT_EQ(fields("pools/live")["count"], integer_value(6));
}

}  // namespace
}  // namespace velk::test
