// Answers longer than their request can honestly return: the results of yesterday's pool, the
// listing of its scores and the cloud functions' answers are refused before they are parsed,
// and each refusal is the failed answer its reader already handles.
#include <gtest/gtest.h>

#include "online/answer_limits.h"
#include "online/league_fixture.h"

namespace velk::test {
namespace {

using store::bool_value;
using store::integer_value;
using store::string_value;

// A results document of `n` rows in the store's typed form, written as text (a Json of this
// many rows would take longer to build than the test to run).
std::string results_body(size_t n, const std::string& own_id) {
    std::string rows;
    for (size_t i = 0; i < n; ++i) {
        const std::string id = i == 0 ? own_id : "member" + std::to_string(i);
        if (i) rows += ",";
        rows += R"({"mapValue":{"fields":{"user_id":{"stringValue":")" + id +
                R"("},"player_name":{"stringValue":"p"},"max_level":{"integerValue":"1"},)" +
                R"("rank":{"integerValue":")" + std::to_string(i + 1) +
                R"("},"endergy_reward":{"integerValue":"5"},"promoted":{"booleanValue":false}}}})";
    }
    return R"({"name":"projects/velk-test/databases/(default)/documents/pools/p/results/rankings",)"
           R"("fields":{"rankings":{"arrayValue":{"values":[)" +
           rows + "]}}}}";
}

// A page of a pool's score listing with `n` documents, whose names take `name_bytes` each.
std::string scores_page(size_t n, size_t name_bytes, const std::string& next_token) {
    std::string docs;
    const std::string name(name_bytes, 'n');
    for (size_t i = 0; i < n; ++i) {
        if (i) docs += ",";
        docs += R"({"name":"projects/velk-test/databases/(default)/documents/pools/p/scores/m)" +
                std::to_string(i) + R"(","fields":{"player_name":{"stringValue":")" + name +
                R"("},"max_level":{"integerValue":")" + std::to_string(i) + R"("}}})";
    }
    std::string page = R"({"documents":[)" + docs + "]";
    if (!next_token.empty()) page += R"(,"nextPageToken":")" + next_token + "\"";
    return page + "}";
}

class AnswerBoundsTest : public LeagueFixture {};

TEST_F(AnswerBoundsTest, YesterdaysResultsPastTheirBoundAreAFailedReadThatTheNextCheckRetries) {
    LeagueDevice& d = device();
    put_pool("huge", {{"resolved", bool_value(true)}}, YESTERDAY);
    put_document("pools/huge/results/rankings",
                 {{"rankings",
                   store::array_value({store::map_value(
                       {{"user_id", string_value(d.fb().user_id)},
                        {"player_name", string_value("me")},
                        {"max_level", integer_value(9)},
                        {"rank", integer_value(1)},
                        {"endergy_reward", integer_value(25)},
                        {"promoted", bool_value(true)}})})}});
    d.fb().current_pool_id = "huge";
    // The player is in the first row: before, the whole list was parsed, paid and kept.
    const std::string body = results_body(100000, d.fb().user_id);
    ASSERT_GT(body.size(), answer_limits::rows(answer_limits::MAX_POOL_SCORES,
                                               answer_limits::RESULT_ROW));
    server.add_fault({"/pools/huge/results/rankings", "GET", 200, 0.0, false, 1, body});
    d.fb().check_yesterday_pool();
    ASSERT_TRUE(pump([&] { return !d.fb()._resolving_yesterday; }));
    EXPECT_TRUE(d.rewards.empty());
    EXPECT_TRUE(d.save().last_rewarded_pool_id.empty());
    EXPECT_EQ(d.fb().current_pool_id, "huge") << "kept for the next check";
    EXPECT_FALSE(d.fb().has_yesterday_data);
    EXPECT_TRUE(d.capture->contains("[Http] réponse trop longue"));

    // The next check reads the document as the store holds it and pays from it.
    d.fb().check_yesterday_pool();
    ASSERT_TRUE(pump([&] { return !d.rewards.empty(); }));
    EXPECT_EQ(d.rewards[0].rank, 1);
    EXPECT_EQ(d.rewards[0].results.size(), 1u);
    EXPECT_EQ(d.save().last_rewarded_pool_id, "huge");
}

TEST_F(AnswerBoundsTest, AListingPastAPagesBoundOrPastThePoolsMostScoresFails) {
    const size_t page_bound =
        answer_limits::rows(300, answer_limits::SCORE_ROW);  // the listing's page size
    struct Case {
        const char* what;
        std::string page;
        int pages;
        const char* log;
    };
    const Case cases[] = {
        {"a page past its bound", scores_page(5000, page_bound / 5000, ""), 1,
         "Erreur page scores pool: 0"},
        {"pages past the most scores a pool holds", scores_page(300, 8, "more"), 4,
         "Erreur page scores pool: plus de 1000 scores"},
    };
    LeagueDevice& d = device();
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string pool = "listed" + std::to_string(i++);
        put_pool(pool, Json::object(), YESTERDAY);
        put_score(pool, d.fb().user_id, 50);
        d.fb().current_pool_id = pool;
        server.add_fault({"/pools/" + pool + "/scores", "GET", 200, 0.0, false, c.pages, c.page});
        d.capture->lines.clear();
        server.clear_requests();
        d.fb().check_yesterday_pool();
        ASSERT_TRUE(pump([&] { return !d.fb()._resolving_yesterday; }));
        EXPECT_TRUE(d.capture->contains(c.log)) << d.capture->text();
        EXPECT_TRUE(d.capture->contains("Erreur lecture scores pool — nouvel essai plus tard"));
        EXPECT_EQ(server.count_requests("GET", "/pools/" + pool + "/scores"),
                  static_cast<size_t>(c.pages));
        EXPECT_EQ(server.count_requests("POST", "/pools/" + pool + "/results"), 0u);
        EXPECT_TRUE(d.rewards.empty());
        EXPECT_EQ(d.fb().current_pool_id, pool);
        server.clear_faults();
    }
}

class FunctionBoundsTest : public BackendFixture {};

// A function's answer: {"result": {"status": "ok", "top": [n rows, names of name_bytes]}}.
std::string board_answer(size_t rows, size_t name_bytes) {
    Json top = Json::array();
    for (size_t i = 0; i < rows; ++i)
        top.push_back({{"rank", i + 1},
                       {"uid", "u" + std::to_string(i)},
                       {"name", std::string(name_bytes, 'n')},
                       {"level", 10.0},
                       {"reached_s", 5.0}});
    return to_json_text(Json{{"result", {{"status", "ok"}, {"week", "2026-12-07"}, {"top", top}}}});
}

TEST_F(FunctionBoundsTest, AFunctionsAnswerPastWhatItCanReturnIsAFailedCall) {
    signed_in_with_profile();
    struct Case {
        const char* fn;
        std::string answer;
        bool ok;
    };
    const Case cases[] = {
        // The board as the client keeps it, long names and all: past the inline size, so it
        // is read off the frame, and well under its bound.
        {"speedrunBoard", board_answer(answer_limits::BOARD_TOP_KEPT, 300), true},
        {"speedrunBoard", board_answer(5000, 16), false},
        {"speedrunBoard", board_answer(10, 1 << 20), false},
        {"speedrunStatus", board_answer(2000, 16), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fn) + " of " + std::to_string(c.answer.size()) + " bytes");
        if (c.ok) {
            ASSERT_GT(c.answer.size(), HttpClient::DIGEST_INLINE_BYTES);
        }
        server.add_fault({std::string("/functions/") + c.fn, "POST", 200, 0.0, false, 1, c.answer});
        std::optional<bool> ok;
        Json result;
        fb().call_function(c.fn, Json::object(), [&](bool done_ok, const Json& r) {
            ok = done_ok;
            result = r;
        });
        ASSERT_TRUE(pump_until([&] { return ok.has_value(); }));
        EXPECT_EQ(*ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(result["top"].size(), answer_limits::BOARD_TOP_KEPT);
        } else {
            EXPECT_EQ(result, Json::object());
        }
    }
    EXPECT_TRUE(capture->contains("[Http] réponse trop longue"));
    EXPECT_TRUE(capture->contains("fonction speedrunBoard en échec (code 0)"));
}

}  // namespace
}  // namespace velk::test
