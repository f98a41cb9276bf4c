/*
 * Checks how a running attempt's best level is sent to the backend, how the weekly board is
 * fetched and cached, and how bands, percentages and fragments are turned into values and texts.
 * The submission tests write the record in `meta` directly, move time with advance() and then
 * count the recorded calls. A level counts as unsent while `best_level` is above
 * `submitted_level`, so the replies are judged by what they do to those two fields. The band tests
 * need no service and call static functions.
 */
#include <gtest/gtest.h>

#include "online/speedrun_fixture.h"
#include "text/tr.h"

namespace velk::test {
namespace {

class SpeedrunResultsTest : public SpeedrunFixture {
protected:
    // An attempt the backend knows, running since now, with a best level not yet sent.
    Speedrun& running_attempt(double best = 10) {
        auto& s = start_speedrun();
        double t = clock().unix_time();
        // Filled in directly, with no speedrunStart call, so `calls` is still free of entries from
        // the start. A `submitted_level` of 0 under the best is what makes a submission due.
        s.meta = {{"week", s.current_week()}, {"variant", "sim"},    {"started_at", t},
                  {"ends_at", t + 3600},      {"server", true},      {"best_level", best},
                  {"reached_s", 30},          {"submitted_level", 0}};
        return s;
    }
};

// With one-second frames the first send comes on the 120th frame, and later ones only if the best
// has risen since.
TEST_F(SpeedrunResultsTest, SubmissionsFollowTheScheduleWhileTheBestRises) {
    auto& s = running_attempt();
    replies["speedrunSubmit"] = {{"status", "ok"}, {"best_level", 10}};
    advance(119);
    EXPECT_EQ(count("speedrunSubmit"), 0u);
    advance(1);
    ASSERT_EQ(count("speedrunSubmit"), 1u);
    EXPECT_EQ(calls.back().data,
              (Json{{"week", "2026-12-14"}, {"level", 10.0}, {"reached_s", 30.0}}));
    EXPECT_DOUBLE_EQ(json_num(s.meta, "submitted_level"), 10);
    advance(300);  // nothing new to send
    EXPECT_EQ(count("speedrunSubmit"), 1u);
    // A failure is retried after 10 s.
    s.meta["best_level"] = 11.0;
    replies["speedrunSubmit"] = nullptr;
    advance(120);
    // Exactly two also pins the moment: a send more than 10 s before the end of this stretch would
    // already have been retried.
    EXPECT_EQ(count("speedrunSubmit"), 2u);
    advance(10);
    EXPECT_EQ(count("speedrunSubmit"), 3u);
    // Pausing the app sends on the next frame instead of waiting.
    replies["speedrunSubmit"] = {{"status", "ok"}, {"best_level", 11}};
    // Lets the outstanding retry succeed, so that the next send can only come from the new best of
    // 12.
    advance(10);
    s.meta["best_level"] = 12.0;
    size_t before = count("speedrunSubmit");
    s.on_app_paused();
    advance(1);
    EXPECT_EQ(count("speedrunSubmit"), before + 1);
}

TEST_F(SpeedrunResultsTest, AResultIsOwedOnlyUntilTheGraceAfterTheEnd) {
    auto& s = running_attempt();
    double end = json_num(s.meta, "ends_at");
    // Sets the clock without running frames, so no scheduled send happens on the way. The limit is
    // inclusive: 110 s after the end still counts, 111 s does not.
    clock().set_unix_time(end + 110);
    EXPECT_TRUE(s.submission_needed());
    clock().set_unix_time(end + 111);
    EXPECT_FALSE(s.submission_needed());
    // Even an explicit request to send is dropped once the result is no longer owed.
    s.flush_submit();
    advance(200);
    EXPECT_EQ(count("speedrunSubmit"), 0u);
    // The level stays unsent at 10 against 0; giving up does not mark it as submitted.
    EXPECT_GT(json_num(s.meta, "best_level"), json_num(s.meta, "submitted_level"));
}

// A reply that settles the matter brings `submitted_level` up to `best_level`, which is what ends
// the resending. Only the case with a pending identity leaves it at 0.
TEST_F(SpeedrunResultsTest, RepliesRaiseTheBestOrStopALevelFromBeingResent) {
    struct Case {
        const char* name;
        Json reply;
        double best, submitted;
        bool pending_identity;
    };
    for (const Case& c :
         {Case{"ok", {{"status", "ok"}, {"best_level", 10}}, 10, 10, false},
          // another device did better: the record takes it and stops sending its own
          Case{"better elsewhere", {{"status", "not_better"}, {"best_level", 25}}, 25, 25, false},
          Case{"refused", {{"status", "implausible"}}, 10, 10, false},
          Case{"not started", {{"status", "not_started"}}, 10, 10, false},
          // during an account switch the backend may not know the attempt yet: try again
          Case{"not started while switching", {{"status", "not_started"}}, 10, 0, true}}) {
        FakeAccountSwitch account;
        account.pending = c.pending_identity;
        services.add_ref<AccountSwitch>(account);
        auto& s = running_attempt();
        replies["speedrunSubmit"] = c.reply;
        s.flush_submit();
        advance(1);
        EXPECT_DOUBLE_EQ(json_num(s.meta, "best_level"), c.best) << c.name;
        EXPECT_DOUBLE_EQ(json_num(s.meta, "submitted_level"), c.submitted) << c.name;
        size_t sent = count("speedrunSubmit");
        // Ten seconds is the retry delay, so the unsettled case sends exactly once more and the
        // others stay silent.
        advance(10);
        EXPECT_EQ(count("speedrunSubmit"), sent + (c.pending_identity ? 1 : 0)) << c.name;
        calls.clear();
        // Replaces the reference to `account` with an object that `services` owns, before the
        // local goes out of scope at the end of this pass.
        services.add<AccountSwitch>(std::make_unique<FakeAccountSwitch>());
    }
}

TEST_F(SpeedrunResultsTest, AReplyForAReplacedRecordChangesNothing) {
    auto& s = running_attempt();
    hold = true;
    s.flush_submit();
    advance(1);
    ASSERT_EQ(count("speedrunSubmit"), 1u);
    Json next_week = {{"week", "2026-12-21"}, {"best_level", 3}, {"submitted_level", 0}};
    s.meta = next_week;
    // Set after the request was made, yet used, since replies are looked up when answered. A level
    // of 99 would show at once if it reached the new record.
    replies["speedrunSubmit"] = {{"status", "ok"}, {"best_level", 99}};
    answer_held();
    EXPECT_EQ(s.meta, next_week);
}

TEST_F(SpeedrunResultsTest, TheBoardIsCachedForTenMinutesPerWeek) {
    auto& s = start_speedrun();
    int updates = 0;
    s.board_updated.connect([&] { ++updates; });
    replies["speedrunBoard"] = {{"status", "ok"}, {"week", "2026-12-07"}, {"total", 3}};
    s.fetch_board();
    EXPECT_EQ(count("speedrunBoard"), 1u);
    EXPECT_EQ(calls.back().data, Json::object());
    s.fetch_board();  // fresh: served from the cache
    // The cached reply names this week, so asking for it explicitly is a hit as well.
    s.fetch_board(false, "2026-12-07");
    EXPECT_EQ(count("speedrunBoard"), 1u);
    s.fetch_board(false, "2026-11-30");  // another week asked
    EXPECT_EQ(count("speedrunBoard"), 2u);
    EXPECT_EQ(calls.back().data, (Json{{"week", "2026-11-30"}}));
    s.fetch_board(true);
    EXPECT_EQ(count("speedrunBoard"), 3u);
    // Ten frames of 60 s; at exactly 600 s the cache no longer counts as fresh.
    advance(600, 60);
    s.fetch_board();
    EXPECT_EQ(count("speedrunBoard"), 4u);
    // A failure keeps a good board ...
    replies["speedrunBoard"] = nullptr;
    s.fetch_board(true);
    EXPECT_EQ(json_str(s.board, "status"), "ok");
    // ... and otherwise shows it offline.
    s.board = {{"status", "not_published"}};
    s.fetch_board(true);
    EXPECT_EQ(s.board, (Json{{"status", "offline"}}));
    // Six of these come from server calls, including the two failed ones, and two from the cache
    // hits: listeners are told even when nothing was fetched.
    EXPECT_EQ(updates, 8);
    // One fetch at a time; the second call gets no answer of its own.
    hold = true;
    s.fetch_board(true);
    s.fetch_board(true);
    EXPECT_EQ(count("speedrunBoard"), 7u);
    answer_held();
    EXPECT_EQ(updates, 9);
}

// The reply is cut down on arrival: 5000 rows become 100, and a name loses its control characters
// and is limited in length.
TEST_F(SpeedrunResultsTest, TheBoardKeepsABoundedTopWithCleanNames) {
    auto& s = start_speedrun();
    Json top = Json::array();
    for (int i = 0; i < 5000; ++i)
        top.push_back({{"rank", i + 1},
                       {"uid", "u" + std::to_string(i)},
                       {"name", i == 0 ? "Two\nlines\x1b[2J" + std::string(100000, 'z') : "n"},
                       {"level", 10.0}});
    replies["speedrunBoard"] = {{"status", "ok"}, {"week", "2026-12-07"}, {"top", top}};
    s.fetch_board(true);
    ASSERT_TRUE(s.board["top"].is_array());
    EXPECT_EQ(s.board["top"].size(), 100u);
    // The newline and the escape byte are dropped but the printable "[2J" stays. That leaves 11
    // characters, and 21 of the z's fill the name up to 32.
    EXPECT_EQ(s.board["top"][0]["name"], "Twolines[2J" + std::string(21, 'z'));
}

TEST(SpeedrunBands, LimitsRoundUpAndRanksFallInTheFirstBandThatHoldsThem) {
    using L = std::array<int64_t, 5>;
    // The bands end at 1, 5, 10, 25 and 50 %, rounded up: of 37 players these are 0.37, 1.85, 3.7,
    // 9.25 and 18.5. Rounding up gives even a single player a place in top1.
    EXPECT_EQ(Speedrun::band_limits(37), (L{1, 2, 4, 10, 19}));
    EXPECT_EQ(Speedrun::band_limits(199), (L{2, 10, 20, 50, 100}));
    EXPECT_EQ(Speedrun::band_limits(0), (L{0, 0, 0, 0, 0}));
    EXPECT_EQ(Speedrun::band_limits(1), (L{1, 1, 1, 1, 1}));
    struct Case {
        int64_t rank, total;
        const char* band;
    };
    // With 199 players top1 ends at rank 2 and top5 at rank 10, so rank 3 is top5. Ranks below 1
    // have no band, and with a total of 0 the limits are all 0, which leaves rank 5 in the rest.
    for (const Case& c : {Case{1, 199, "top1"}, Case{3, 199, "top5"}, Case{100, 199, "top50"},
                          Case{101, 199, "rest"}, Case{0, 199, "none"}, Case{-2, 5, "none"},
                          Case{1, 1, "top1"}, Case{5, 0, "rest"}})
        EXPECT_EQ(Speedrun::band_for(c.rank, c.total), c.band) << c.rank << "/" << c.total;
    EXPECT_EQ(Speedrun::bands_with_limits(37)[3]["limit"], 10);
    EXPECT_EQ(Speedrun::band_pcts("top5"), (std::pair{75.0, 37.5}));
    EXPECT_EQ(Speedrun::band_pcts("rest"), (std::pair{5.0, 2.5}));
    // An unknown band pays no percentages, unlike "rest", but still earns one shard.
    EXPECT_EQ(Speedrun::band_pcts("gold"), (std::pair{0.0, 0.0}));
    EXPECT_EQ(Speedrun::shards_for_band("top1"), 10);
    EXPECT_EQ(Speedrun::shards_for_band("gold"), 1);
}

TEST_F(SpeedrunResultsTest, PercentagesUseADecimalCommaInFiveLanguages) {
    auto& tr = services.emplace<Tr>(*platform.resources, "en");
    auto& s = start_speedrun();
    struct Case {
        const char* lang;
        double v;
        const char* text;
    };
    // The language is switched on the same `tr` between calls, so pct_text must follow the current
    // one. A whole number shows no decimals, and 0.1 + 0.2, slightly above 0.3 in binary, is
    // rounded.
    for (const Case& c :
         {Case{"fr", 37.5, "37,5"}, Case{"en", 37.5, "37.5"}, Case{"it", 12.5, "12,5"},
          Case{"ja", 12.5, "12.5"}, Case{"ru", 2.5, "2,5"}, Case{"de", 5.0, "5"},
          Case{"en", 100.0, "100"}, Case{"es", 0.1 + 0.2, "0,3"}}) {
        tr.set_language(c.lang);
        EXPECT_EQ(s.pct_text(c.v), c.text) << c.lang << " " << c.v;
    }
    // The label formats come from FakeTexts, so they stay English although `tr` was last set to
    // "es".
    EXPECT_EQ(s.band_label("top25"), "Top 25%");
    EXPECT_EQ(s.band_label("whatever"), "Rest of the ranking");
}

TEST_F(SpeedrunResultsTest, ShardTextsShowFragmentsUntilTheArtifactCap) {
    auto& s = start_speedrun();
    // 23 shards at 10 per artifact leave a remainder of 3, and 2 artifacts at 10 % each give 20 %.
    // At the cap of 5 the remainder is no longer shown.
    EXPECT_EQ(s.shards_status_text(23, 2, 10, 10.0),
              "Fragments: 3/10, Artifacts: 2 (+20% DMG Overall)");
    EXPECT_EQ(s.shards_status_text(70, 5, 10, 10.0),
              "Power Artifacts: 5/5, maximum reached (+50% DMG Overall)");
    // A price of 0 shards per artifact is read as 1, which avoids a division by zero and leaves no
    // remainder.
    EXPECT_EQ(s.shards_status_text(7, 0, 0, 10.0),
              "Fragments: 0/1, Artifacts: 0 (+0% DMG Overall)");
    save().speedrun_ledger = {{"shards", 34}};
    EXPECT_EQ(s.shards_status_now(), "Fragments: 4/10, Artifacts: 3 (+30% DMG Overall)");
}

}  // namespace
}  // namespace velk::test
