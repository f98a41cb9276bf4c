// The document store's wire forms: typed values, scores, ids, paths and query answers.
#include "online/store_values.h"

#include <gtest/gtest.h>

#include <cmath>

#include "online/firebase.h"

namespace velk::test {
namespace {

using namespace velk::store;

// The limit itself decides which wire form a score takes: below it the fraction is cut off, so
// 12.7 is sent as the whole number 12, and from it on the score stays a real. NaN becomes whole 0.
TEST(ScoreValues, WholeNumbersBelowTheLimitRealsFromItOn) {
    struct Case {
        double v;
        Json expected;
    };
    // The largest double below the limit, so this case and the one at the limit are neighbours and
    // an off-by-one comparison in score_field fails one of them.
    const double just_below = std::nextafter(SCORE_INT_LIMIT, 0.0);
    for (const Case& c : {Case{12.7, integer_value(12)}, Case{0.0, integer_value(0)},
                          Case{just_below, integer_value(static_cast<int64_t>(just_below))},
                          Case{SCORE_INT_LIMIT, double_value(SCORE_INT_LIMIT)},
                          Case{1e30, double_value(1e30)}, Case{NAN, integer_value(0)}}) {
        EXPECT_EQ(score_field(c.v), c.expected) << c.v;
    }
}

TEST(ScoreValues, ReadsTheRealBeforeTheWholeNumberAndZeroOtherwise) {
    struct Case {
        Json fields;
        double expected;
    };
    // The second case compares as doubles: near 9e18 they lie 1024 apart, so both sides round to
    // 9e18. A bare 5 and the text "x" are malformed values and read as 0 instead of throwing.
    for (const Case& c : {
             Case{{{"max_level", {{"doubleValue", 2.5}, {"integerValue", "7"}}}}, 2.5},
             Case{{{"max_level", integer_value(9000000000000000000 - 1)}}, 9e18 - 1},
             Case{{{"max_level", double_value(1e20)}}, 1e20},
             Case{{{"other", integer_value(3)}}, 0},
             Case{{{"max_level", 5}}, 0},
             Case{{{"max_level", {{"integerValue", "x"}}}}, 0},
             Case{Json::object(), 0},
         }) {
        EXPECT_EQ(score_of(c.fields), c.expected) << c.fields;
    }
}

TEST(TypedValues, ReadersTakeTheirKindOrTheDefault) {
    Json f = {{"s", string_value("t")},
              {"i", integer_value(-42)},
              {"big", {{"integerValue", "9223372036854775807"}}},
              {"d", double_value(1.5)},
              {"b", bool_value(true)},
              {"m", map_value({{"x", integer_value(1)}})},
              {"a", array_value(Json::array({string_value("v")}))},
              {"empty", array_value(Json::array())},
              {"wrong", integer_value(3)}};
    EXPECT_EQ(read_string(f, "s"), "t");
    EXPECT_EQ(read_string(f, "missing", "?"), "?");
    EXPECT_EQ(read_string(f, "wrong", "?"), "?");
    EXPECT_EQ(read_integer(f, "i"), -42);
    // Whole numbers travel as decimal text, so INT64_MAX comes back exactly; passing through a
    // double would round it to 2^63.
    EXPECT_EQ(read_integer(f, "big"), INT64_MAX);
    EXPECT_EQ(read_integer(f, "missing", 1), 1);
    EXPECT_EQ(read_double(f, "d"), 1.5);
    EXPECT_TRUE(read_bool(f, "b"));
    EXPECT_FALSE(read_bool(f, "missing"));
    EXPECT_EQ(read_integer(read_map(f, "m"), "x"), 1);
    EXPECT_EQ(read_array(f, "a").size(), 1u);
    EXPECT_TRUE(read_array(f, "missing").empty());
    EXPECT_EQ(array_value(Json::array()), (Json{{"arrayValue", {{"values", Json::array()}}}}));
    EXPECT_EQ(integer_value(42), (Json{{"integerValue", "42"}}));
}

TEST(QueryAnswers, DocumentsInOrderSkippingItemsWithoutOne) {
    Json answer = Json::array(
        {{{"readTime", "t"}},
         {{"document", {{"name", "projects/p/databases/(default)/documents/ls_scores/ab_asc"}}}},
         {{"document", {{"name", "x/y/zz"}}}}});
    // The first item has just a readTime, as in an answer without a match, and is skipped. The two
    // names differ in depth, yet the id is what follows the last slash.
    auto docs = query_documents(answer);
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(document_id(docs[0]), "ab_asc");
    EXPECT_EQ(document_id(docs[1]), "zz");
    EXPECT_TRUE(query_documents(Json::array({{{"readTime", "t"}}})).empty());
    EXPECT_TRUE(query_documents(Json::object()).empty());
    Json count = Json::array({{{"result", {{"aggregateFields", {{"total", integer_value(61)}}}}}}});
    EXPECT_EQ(aggregate_count(count), 61);
    EXPECT_EQ(aggregate_count(Json::array()), 0);
}

TEST(DocumentPaths, AccountIdsAreCheckedAndSegmentsEncoded) {
    struct Case {
        std::string id;
        bool valid;
    };
    // An id becomes one path segment, so a slash, "..", a space or a query sign is refused, as is
    // a letter outside ASCII. The last pair fixes the length limit: 128 characters pass and 129 do
    // not.
    for (const Case& c :
         {Case{"AbC09_-x", true}, Case{"", false}, Case{"a/b", false}, Case{"..", false},
          Case{"a b", false}, Case{"a?x=1", false}, Case{"é", false},
          Case{std::string(128, 'a'), true}, Case{std::string(129, 'a'), false}}) {
        EXPECT_EQ(is_valid_account_id(c.id), c.valid) << c.id;
    }
    EXPECT_EQ(document_path({"players", "a b/c"}), "players/a%20b%2Fc");
    EXPECT_EQ(update_mask({"a", "b.c"}), "?updateMask.fieldPaths=a&updateMask.fieldPaths=b.c");
    EXPECT_EQ(update_mask({}), "");
}

TEST(ShortAccountIds, FourCharactersAndAnEllipsis) {
    struct Case {
        std::string id, shown;
    };
    for (const Case& c :
         {Case{"abcd", "abcd"}, Case{"abcde", "abcd…"}, Case{"ab", "ab"}, Case{"", ""}}) {
        // The ellipsis appears from the fifth character on: "abcd" is shown whole, while "abcde"
        // gives "abcd…".
        EXPECT_EQ(Firebase::_short(c.id), c.shown);
    }
}

}  // namespace
}  // namespace velk::test
