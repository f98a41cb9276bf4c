/*
 * Checks how player names from a ranking board become a pool of names to draw from. A fetched
 * board is filtered, stored in the live pool and copied to the save; a draw can then fall back on
 * the saved copy when the live pool is empty. The player's own rows are kept out by user id and by
 * name, and the fixture sets both the account name and the saved name for that purpose.
 */
#include <gtest/gtest.h>

#include <set>

#include "meta_fakes.h"

using namespace velk;
using velk::test::MetaTest;

namespace {
RankingEntry row(const std::string& name, const std::string& uid) {
    RankingEntry r;
    r.player_name = name;
    r.user_id = uid;
    return r;
}
// Builds n rows with distinct names and ids, such as "p0" with "uidp0", so a test can spoil chosen
// rows and know the rest are valid.
std::vector<RankingEntry> rows(int n, const std::string& prefix) {
    std::vector<RankingEntry> r;
    for (int i = 0; i < n; ++i)
        r.push_back(row(prefix + std::to_string(i), "uid" + prefix + std::to_string(i)));
    return r;
}
}  // namespace

TEST(TopNameSanitizing, KeepsPlainTextOnly) {
    // Control characters, invalid UTF-8 bytes and the right-to-left override are dropped where
    // they stand and the text around them is kept: losing the escape byte leaves "[31m". Outer
    // blanks are trimmed, accented letters and the star survive, and 40 letters are cut to 32.
    const std::pair<std::string, std::string> cases[] = {
        {"Alice", "Alice"},
        {"  Bob \t", "Bob"},
        {"Eve\nRoot\x1b[31m", "EveRoot[31m"},
        {"\u2605 Star", "\u2605 Star"},
        {"bad\xff\xfe utf8", "bad utf8"},
        {"rtl\u202eevil", "rtlevil"},
        {std::string(40, 'x'), std::string(32, 'x')},
        {"\u00e9\u00e9\u00e9", "\u00e9\u00e9\u00e9"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(sanitize_top_name(in), out) << in;
}

class SingularityTest : public MetaTest {
protected:
    SingularityNames& names = meta.singularity;
    void SetUp() override {
        account.uid = "me";
        account.name = "MyOnlineName";
        save.player_name = "MyName";
    }
};

TEST_F(SingularityTest, RefreshTakesTheFirstHundredDistinctForeignNames) {
    // The board is longer than the part that is read. Rows 3 to 9 are spoiled, and later rows do
    // not fill their places, so the last name is "p99" and not one from row 100 onwards.
    auto board = rows(150, "p");
    board[3].player_name = "p1";                // a repeat
    board[4] = row("\u2605 MyName", "me_asc");  // my ascension row
    board[5] = row("SomeoneElse", "me");        // my row under another name
    board[6] = row("???", "x");
    board[7] = row("Z_No_Name", "y");
    board[8] = row("", "z");
    board[9] = row("MyOnlineName", "other");  // my name on another id
    names.cache_global_top_names(board);
    const auto& pool = top_names;
    EXPECT_EQ(pool.size(), 93u);  // 100 rows, 7 left out
    // A set drops repeats, so equal sizes prove that the pool has none.
    EXPECT_EQ(std::set<std::string>(pool.begin(), pool.end()).size(), pool.size());
    EXPECT_EQ(pool.back(), "p99");
    EXPECT_EQ(save.cached_top_names, pool);
    EXPECT_EQ(saves(), 1);
}

TEST_F(SingularityTest, ShortBoardsAreToppedUpWithEarlierNames) {
    names.cache_global_top_names(rows(30, "old"));
    // Five names are too few to replace the pool: they go in front and the 30 earlier ones follow,
    // giving 35.
    names.cache_global_top_names(rows(5, "new"));
    const auto& pool = top_names;
    ASSERT_EQ(pool.size(), 35u);
    EXPECT_EQ(pool[0], "new0");
    EXPECT_EQ(pool[5], "old0");
    names.cache_global_top_names(rows(20, "fresh"));  // 20 names: the earlier ones go
    EXPECT_EQ(top_names.size(), 20u);
    EXPECT_EQ(top_names[0], "fresh0");
}

TEST_F(SingularityTest, SavedCopyServesOfflineAndSkipsTheNewOwnName) {
    // The live pool is empty here, so the draw has to use the saved list. That list is filtered
    // again at this point, because the own name may have changed since it was stored.
    save.cached_top_names = {"Alpha", "Beta", "NewMe", "Beta", "bad\x07name"};
    save.player_name = "NewMe";  // chosen after the fetch
    std::set<std::string> seen;
    // The draw is random; fifty tries over so few names make it very unlikely that one is missed.
    for (int i = 0; i < 50; ++i) seen.insert(names._pick_singularity_name());
    EXPECT_EQ(seen, (std::set<std::string>{"Alpha", "Beta", "badname"}));
}

TEST_F(SingularityTest, NoNamesAnywhereGivesAnEmptyName) {
    EXPECT_EQ(names._pick_singularity_name(), "");
    // An empty board leaves nothing to store, yet the result is still saved once.
    names.cache_global_top_names({});
    EXPECT_TRUE(save.cached_top_names.empty());
    EXPECT_EQ(saves(), 1);
}

TEST_F(SingularityTest, OwnEntryTest) {
    struct Case {
        const char* name;
        const char* uid;
        bool own;
    };
    // A row is own when its id equals the account id, alone or with "_asc" added; another ending
    // such as "_x" does not match. With no id, the name decides, after the star and outer blanks
    // are removed.
    const Case cases[] = {{"Anyone", "me", true},
                          {"Anyone", "me_asc", true},
                          {"\u2605 MyName", "", true},
                          {"  MyOnlineName ", "", true},
                          {"Anyone", "me_x", false},
                          {"Z_No_Name", "", false},
                          {"", "", false}};
    for (const Case& c : cases)
        EXPECT_EQ(names._is_own_ranking_entry(c.name, c.uid), c.own) << c.name << "/" << c.uid;
    // The placeholder and an empty name must not match even when the player's own names hold the
    // same values, or nameless rows would count as the player's.
    account.name = "Z_No_Name";
    save.player_name = "";
    EXPECT_FALSE(names._is_own_ranking_entry("Z_No_Name", ""));
    // Two empty ids are not a match either.
    account.uid = "";
    EXPECT_FALSE(names._is_own_ranking_entry("x", ""));
}
