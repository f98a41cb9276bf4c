// The ranking reads against a hostile backend: answers far longer than asked for, names built to
// break rows, scores at the edge of a double and bodies that do not parse. Every screen reads the
// rows these reads emit, so what they keep is what any screen can show.
#include <gtest/gtest.h>

#include "engine/media/text_layout.h"
#include "online/answer_limits.h"
#include "online/league_fixture.h"
#include "online/league_records.h"
#include "rules/number_format.h"

namespace velk::test {
namespace {

using store::integer_value;
using store::string_value;

// A name with line breaks, an escape sequence and a bell in it, long enough that the answer
// is read off the frame, yet within what the read accepts.
const std::string HOSTILE_NAME = "Evil\nName\r\n\x1b[31m\a" + std::string(40000, 'x');
// A name of a megabyte: no ranking read can honestly answer it.
const std::string MEGABYTE_NAME = "Evil" + std::string(1 << 20, 'x');

// One of the three ranking reads: where its rows come from and what it keeps.
struct Read {
    const char* what;
    const char* collection;  // of the own document ("" for the pool's)
    const char* score_field;
    size_t top;
    int64_t own_rank;
    size_t row_bytes;  // the most one row of its answer honestly takes
    const char* top_failure;
};
const Read READS[] = {
    {"pool", "", "max_level", 50, -50, answer_limits::SCORE_ROW, "Erreur fetch pool top 50: 0"},
    {"global", "global_rankings", "max_level", 100, -100, answer_limits::RANKING_ROW,
     "Erreur fetch global top 100: 0"},
    {"last stand", "ls_scores", "max_wave", 50, -50, answer_limits::RANKING_ROW,
     "Erreur fetch LS top 50: 0"}};

class HostileAnswersTest : public LeagueFixture {
protected:
    // A ":runQuery" answer of `n` rows, best first; the first has `first_name` and the
    // largest finite score.
    static std::string rows_answer(size_t n, const Read& read,
                                   const std::string& first_name = HOSTILE_NAME) {
        Json rows = Json::array();
        for (size_t i = 0; i < n; ++i) {
            const std::string id = "other" + std::to_string(i);
            Json score = i == 0 ? (std::string(read.score_field) == "max_wave"
                                       ? integer_value(9'000'000'000'000'000'000)
                                       : store::double_value(1e308))
                                : integer_value(static_cast<int64_t>(100000 - i));
            rows.push_back(
                {{"document",
                  {{"name", "projects/velk-test/databases/(default)/documents/x/" + id},
                   {"fields",
                    {{"player_name", string_value(i == 0 ? first_name : "p" + id)},
                     {read.score_field, score},
                     {"user_id", string_value(id)}}}}}});
        }
        return to_json_text(rows);
    }

    // The player's own entry in the store, far below the listed top.
    void put_own(LeagueDevice& d, const Read& read) {
        const std::string id = d.fb().user_id;
        Json f = {{"player_name", string_value("me")},
                  {read.score_field, integer_value(3)},
                  {"user_id", string_value(id)}};
        if (std::string(read.collection) == "global_rankings") f["date"] = string_value(TODAY);
        if (*read.collection) {
            put_document(std::string(read.collection) + "/" + id, f);
        } else {
            put_pool("hostile");
            put_document("pools/hostile/scores/" + id, f);
            d.fb().current_pool_id = "hostile";
        }
    }

    // Starts the read and gives what it emitted (its one emission), or nothing.
    std::optional<PoolRankings> read_rows(LeagueDevice& d, const Read& read) {
        std::vector<PoolRankings> got;
        d.fb().ls_pool_rankings_received.connect(
            [&](std::vector<RankingEntry> rows, std::string id, int64_t total) {
                got.push_back({std::move(rows), std::move(id), total});
            });
        const std::string what = read.what;
        if (what == "pool") d.fb().fetch_current_pool_rankings();
        if (what == "global") d.fb().fetch_global_rankings();
        if (what == "last stand") d.fb().fetch_ls_pool_rankings();
        if (!pump()) return std::nullopt;
        if (what == "pool") got = d.pool_emissions;
        if (what == "global") got = d.global_emissions;
        if (got.size() != 1) return std::nullopt;
        return got[0];
    }
};

TEST_F(HostileAnswersTest, AnAnswerLongerThanAskedKeepsTheTopAndTheOwnRowWithCleanNames) {
    for (const Read& read : READS) {
        SCOPED_TRACE(read.what);
        LeagueDevice& d = device();
        put_own(d, read);
        const std::string answer = rows_answer(read.top * 3, read);
        ASSERT_GT(answer.size(), HttpClient::DIGEST_INLINE_BYTES);
        ASSERT_LT(answer.size(), answer_limits::rows(read.top, read.row_bytes));
        server.add_fault({":runQuery", "POST", 200, 0.0, false, 1, answer});
        auto got = read_rows(d, read);
        ASSERT_TRUE(got);
        ASSERT_EQ(got->rows.size(), read.top + 1) << "the top asked for and the own row";
        for (size_t i = 0; i < read.top; ++i) EXPECT_EQ(got->rows[i].rank, int64_t(i) + 1);
        EXPECT_EQ(got->rows.back().user_id, d.fb().user_id);
        EXPECT_EQ(got->rows.back().rank, read.own_rank);
        for (const RankingEntry& row : got->rows) {
            const std::u32string cps = utf8_decode(row.player_name);
            EXPECT_LE(cps.size(), league::MAX_NAME_CHARS);
            for (char32_t c : cps) EXPECT_FALSE(c < 0x20 || c == 0x7F) << row.player_name;
        }
        EXPECT_EQ(got->rows[0].player_name, "EvilName[31m" + std::string(20, 'x'));
        // The largest score shows as a short text, not hundreds of digits.
        if (std::string(read.score_field) == "max_level") {
            EXPECT_EQ(got->rows[0].max_level, 1e308);
            EXPECT_EQ(fmt_score(got->rows[0].max_level), "1e308");
        }
        server.clear_faults();
    }
}

TEST_F(HostileAnswersTest, AnAnswerPastWhatTheReadCanReturnIsRefusedAndLeavesTheOwnRow) {
    for (const Read& read : READS) {
        const size_t bound = answer_limits::rows(read.top, read.row_bytes);
        struct Case {
            const char* what;
            std::string answer;
        };
        const Case cases[] = {
            {"a megabyte name", rows_answer(read.top, read, MEGABYTE_NAME)},
            {"rows past the bound", rows_answer(bound / 100, read, "first")},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(read.what) + ", " + c.what);
            ASSERT_GT(c.answer.size(), bound);
            LeagueDevice& d = device();
            put_own(d, read);
            server.add_fault({":runQuery", "POST", 200, 0.0, false, 1, c.answer});
            auto got = read_rows(d, read);
            ASSERT_TRUE(got);
            ASSERT_EQ(got->rows.size(), 1u) << "the own row alone";
            EXPECT_EQ(got->rows[0].user_id, d.fb().user_id);
            EXPECT_EQ(got->rows[0].rank, read.own_rank);
            EXPECT_TRUE(d.capture->contains("[Http] réponse trop longue (plus de " +
                                            std::to_string(bound) + " octets)"));
            EXPECT_TRUE(d.capture->contains(read.top_failure)) << d.capture->text();
            server.clear_faults();
        }
    }
}

TEST_F(HostileAnswersTest, ABodyThatDoesNotParseIsAFailedAnswerAndAddsNoRow) {
    for (const Read& read : READS) {
        SCOPED_TRACE(read.what);
        LeagueDevice& d = device();
        put_own(d, read);
        const std::string own_path = *read.collection
                                         ? std::string(read.collection) + "/" + d.fb().user_id
                                         : "/scores/" + d.fb().user_id;
        server.add_fault({":runQuery", "POST", 200, 0.0, false, 1, std::string("<html>oops")});
        server.add_fault({own_path, "GET", 200, 0.0, false, 1, std::string("{\"fields\": ")});
        auto got = read_rows(d, read);
        ASSERT_TRUE(got);
        // Before, the own document's broken body read as a row "? 0" of its own.
        EXPECT_TRUE(got->rows.empty()) << got->rows.size() << " rows, the first named "
                                       << (got->rows.empty() ? "" : got->rows[0].player_name);
        EXPECT_TRUE(d.capture->contains(": 200")) << "the broken top is logged as a failure";
        server.clear_faults();
    }
}

TEST(CleanName, KeepsWhatAPlayerTypedAndDropsWhatBreaksARow) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"Nova", "Nova"},
        {"\xe2\x98\x85 Luna", "\xe2\x98\x85 Luna"},  // the ascension mark stays
        {"two\nlines", "twolines"},
        {"tab\there\x7f", "tabhere"},
        {"\xc2\x9b" "csi", "csi"},  // a control character of the upper range
        {"\n\n", "?"},
        {"", "?"},
        {"  padded\n ", "padded"},
        {std::string(40, 'a'), std::string(32, 'a')},
        {"bad\xff byte", "bad\xef\xbf\xbd byte"},
    };
    for (const Case& c : cases) EXPECT_EQ(league::clean_name(c.in, "?"), c.out) << c.in;
}

}  // namespace
}  // namespace velk::test
