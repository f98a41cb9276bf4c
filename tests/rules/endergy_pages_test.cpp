// The page rules over purchase dictionaries, and how the table loader treats bad data.
#include "rules/endergy_pages.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "engine/log.h"
#include "engine/resources.h"
#include "rules/endergy_test_support.h"

namespace velk {
namespace {

using test::game_endergy_pages;

// Builds one valid record. The label key and value are fixed because the page rules tested here
// turn on id, max, cost and stat alone; the loader cases below start from this and break one
// member at a time.
Json rec(const std::string& id, int64_t max, int64_t cost, const std::string& stat = "pct_damage") {
    return {{"id", id},    {"name_key", "END_DAMAGE"}, {"max", max}, {"cost", cost}, {"stat", stat},
            {"value", 1.0}};
}

// Page 0: one record of 300 levels at 1, so that any spending can be written; page 1: two.
EndergyPageTable unit_table() {
    // The page totals are 300 x 1 = 300, 2 x 5 + 1 x 10 = 20, and 1 x 4 = 4. They fall from page
    // to page, which lets a test tell the largest total from the last one. Page 2 holds the only
    // record that is not pct_damage.
    Json doc = {{"pages", Json::array({Json::array({rec("end_a", 300, 1)}),
                                       Json::array({rec("end_b", 2, 5), rec("end_c", 1, 10)}),
                                       Json::array({rec("end_d", 1, 4, "reroll")})})}};
    std::string error;
    auto t = EndergyPageTable::from_json(doc, &error);
    // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and cannot be
    // used here. After a failure the caller gets an empty table instead of dereferencing a missing
    // one.
    EXPECT_TRUE(t) << error;
    return t ? std::move(*t) : EndergyPageTable();
}

TEST(EndergyPageRules, NextPageOpensAtHalfThePriceOfThePageBefore) {
    const EndergyPageTable t = unit_table();
    ASSERT_EQ(t.page_total_cost(0), 300);
    EXPECT_EQ(t.pages_unlocked_count({}), 1);
    // The threshold is inclusive: half of 300 is 150, so 149 keeps page 1 shut and 150 opens it.
    EXPECT_FALSE(t.page_unlocked(1, {{"end_a", 149}}));
    EXPECT_TRUE(t.page_unlocked(1, {{"end_a", 150}}));
    EXPECT_EQ(t.pages_unlocked_count({{"end_a", 150}}), 2);

    // On the game's table: five levels each of three flat records of page 0.
    const EndergyPageTable& g = game_endergy_pages();
    EXPECT_EQ(g.pages_unlocked_count({}), 1);
    const EndergyPurchases three_flats = {{"end_atk1", 5}, {"end_hp1", 5}, {"end_def1", 5}};
    EXPECT_EQ(g.page_spent(0, three_flats), 150);
    EXPECT_TRUE(g.page_unlocked(1, three_flats));
    // One level less of end_def1 drops the spending under the threshold, so the 150 above is the
    // exact edge on the real data too.
    EXPECT_FALSE(g.page_unlocked(1, {{"end_atk1", 5}, {"end_hp1", 5}, {"end_def1", 4}}));
}

TEST(EndergyPageRules, EachPageIsJudgedByItsPredecessorAlone) {
    const EndergyPageTable& g = game_endergy_pages();
    // Half of page 5 (1,000 in full) spent, nothing on pages 1 to 4.
    const EndergyPurchases p = {
        {"end_aspd2", 3}, {"end_dmg2", 3}, {"end_php2", 3}, {"end_pdef2", 1}};
    // An ASSERT, because the checks below mean nothing unless page 5 stands at exactly half. If
    // the game's prices change, this line fails first and the purchases need new counts.
    ASSERT_EQ(g.page_spent(5, p), 500);
    EXPECT_TRUE(g.page_unlocked(6, p));
    EXPECT_FALSE(g.page_unlocked(3, p));
    // The result is the number of open pages, not the highest open index. Counting must not stop
    // at the first locked page: that would give 1 here, as page 1 is shut while page 6 is open.
    EXPECT_EQ(g.pages_unlocked_count(p), 2);  // pages 0 and 6
}

TEST(EndergyPageRules, SpendingFinishAndKindTotalsReadTheCounts) {
    const EndergyPageTable t = unit_table();
    EXPECT_EQ(t.page_spent(1, {{"end_b", 1}, {"end_c", 1}}), 15);
    // Finishing needs each record at its max. One of two levels of end_b is not enough, even
    // though 15 of the page's 20 are already spent.
    EXPECT_FALSE(t.page_finished(1, {{"end_b", 1}, {"end_c", 1}}));
    EXPECT_TRUE(t.page_finished(1, {{"end_b", 2}, {"end_c", 1}}));
    EXPECT_TRUE(t.page_finished(1, {{"end_b", 9}, {"end_c", 1}}));  // above max still counts
    // Levels are added up across pages by kind: 3 from page 0 and 2 from page 1 make 5, and end_d
    // is skipped because its kind is reroll.
    EXPECT_EQ(t.count_stat_purchases("pct_damage", {{"end_a", 3}, {"end_b", 2}, {"end_d", 1}}), 5);
    EXPECT_EQ(t.count_stat_purchases("reroll", {{"end_a", 3}, {"end_d", 1}}), 1);
    const EndergyPageTable& g = game_endergy_pages();
    EXPECT_EQ(
        g.count_stat_purchases("reroll", {{"end_reroll", 1}, {"end_reroll32", 1}, {"end_ban3", 1}}),
        2);
}

TEST(EndergyPageRules, DamagedCountsNeitherWrapNorSpendBackwards) {
    const EndergyPageTable t = unit_table();
    // A negative count reads as none; a count near the int64 limit saturates instead of
    // wrapping to a negative spending.
    EXPECT_EQ(endergy_purchase_count({{"end_a", -40}}, "end_a"), 0);
    // Without the clamp, end_b would add -4 x 5 = -20 and pull the page down to -10; read as none,
    // it leaves the 10 of end_c.
    EXPECT_EQ(t.page_spent(1, {{"end_b", -4}, {"end_c", 1}}), 10);
    const int64_t huge = std::numeric_limits<int64_t>::max();
    // Both steps must saturate: the count times the price of 5 already passes the limit, and so
    // does adding the second record to the first.
    EXPECT_EQ(t.page_spent(1, {{"end_b", huge}, {"end_c", huge}}), huge);
    // The saturated spending still has to compare correctly with half of page 1, which is 10. A
    // check that doubled the spending instead would overflow here.
    EXPECT_TRUE(t.page_unlocked(2, {{"end_b", huge}}));
    EXPECT_EQ(t.count_stat_purchases("pct_damage", {{"end_a", huge}, {"end_b", huge}}), huge);
}

TEST(EndergyPageRules, PagesOutsideTheTableAreNeutral) {
    const EndergyPageTable t = unit_table();
    // One index below the table, the first index past its three pages, and one far beyond.
    for (int page : {-1, 3, 200}) {
        EXPECT_EQ(t.page_total_cost(page), 0) << page;
        EXPECT_EQ(t.page_spent(page, {{"end_a", 5}}), 0) << page;
        // Nothing spent against a total of 0 would satisfy a plain "half is spent" comparison, and
        // a page with no records would count as finished, so the range has to be tested first.
        EXPECT_FALSE(t.page_unlocked(page, {})) << page;
        EXPECT_FALSE(t.page_finished(page, {})) << page;
    }
    EXPECT_EQ(t.find("end_zzz"), nullptr);
    // Starts at a value that is no page, so the check below proves that find wrote the index.
    int page = -1;
    ASSERT_NE(t.find("end_c", &page), nullptr);
    EXPECT_EQ(page, 1);
    EXPECT_EQ(t.max_page_cost(0), 300);   // a count of 0 reads the first page
    // The last page costs only 4, so 300 shows that the result is the largest total among the
    // pages read, not the total of the last one.
    EXPECT_EQ(t.max_page_cost(99), 300);  // clamped to the last page
    EXPECT_EQ(EndergyPageTable().max_page_cost(5), 0);
}

TEST(EndergyPageTableLoader, RefusesTheWholeTableForOneBadRecord) {
    struct Case {
        const char* what;
        Json doc;
        // A fragment the message must contain, so the wording around it is free to change.
        const char* error;
    };
    auto one = [](Json r) { return Json{{"pages", Json::array({Json::array({r})})}}; };
    Json no_key = rec("end_a", 1, 1);
    no_key.erase("name_key");
    Json real_cost = rec("end_a", 1, 1);
    real_cost["cost"] = 2.5;
    // Each document has a single defect. Both records of the repeated id are valid alone and sit
    // on different pages, so ids must be unique over the whole table and not just within a page.
    const Case cases[] = {
        {"no pages", Json::object(), "no \"pages\""},
        {"an empty page", Json{{"pages", Json::array({Json::array()})}}, "page 0"},
        {"a repeated id",
         Json{{"pages", Json::array({Json::array({rec("end_a", 1, 1)}),
                                     Json::array({rec("end_a", 1, 2)})})}},
         "end_a appears twice"},
        {"an unknown kind", one(rec("end_a", 1, 1, "pct_everything")), "unknown stat kind"},
        {"an id outside the family", one(rec("upgrade_a", 1, 1)), "\"end_\" id"},
        {"no label key", one(no_key), "no name_key"},
        {"a max of 0", one(rec("end_a", 0, 1)), "max"},
        {"a negative cost", one(rec("end_a", 1, -5)), "cost"},
        {"a cost with a fraction", one(real_cost), "cost"},
        {"a record that is no object", one(Json(3)), "not an object"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that a message left by an earlier case cannot satisfy this
        // one.
        std::string error;
        EXPECT_FALSE(EndergyPageTable::from_json(c.doc, &error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
}

TEST(EndergyPageTableLoader, MissingOrUnreadableDataGivesAnEmptyTableAndALine) {
    auto sink = std::make_shared<CaptureSink>();
    Logger log(sink);
    MemoryResources res;
    // No file has been added yet, so this load takes the missing path; the next one finds a file
    // that does not parse.
    EXPECT_TRUE(EndergyPageTable::load(res, log).empty());
    res.files[std::string(EndergyPageTable::RESOURCE_PATH)] = "{ not json";
    EXPECT_TRUE(EndergyPageTable::load(res, log).empty());
    // An ASSERT, as the lines are indexed next. Two loads must give exactly two lines, one each.
    ASSERT_EQ(sink->lines.size(), 2u);
    EXPECT_TRUE(sink->lines[0].starts_with("[Endergy] page table missing"));
    EXPECT_TRUE(sink->lines[1].starts_with("[Endergy] page table unreadable"));
}

TEST(EndergyPurchaseDictionaries, SavedFormConvertsEachNumberToAWholeCount) {
    const Json saved = {
        {"end_a", 3}, {"end_b", 2.0}, {"end_c", 2.7}, {"end_d", "x"}, {"end_e", nullptr}};
    // Fractions are cut off, so 2.7 becomes 2. The string and the null are left out altogether
    // rather than stored as 0, which comparing the whole dictionary proves.
    EXPECT_EQ(endergy_purchases_from_json(saved),
              (EndergyPurchases{{"end_a", 3}, {"end_b", 2}, {"end_c", 2}}));
    EXPECT_TRUE(endergy_purchases_from_json(Json::array({1, 2})).empty());
}

}  // namespace
}  // namespace velk
