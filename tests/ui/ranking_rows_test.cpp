// Ranking rows and section separators: the rank's two forms, the star of an ascension name, the
// player's own look, the separators' texts and where a sectioned list opens a section.
#include "ui/ranking_rows.h"

#include <gtest/gtest.h>

#include "engine/ui/label.h"
#include "ui/ui_utils.h"

namespace velk {
namespace {

// Known keys give the short formats the tests expect. Any other key comes back unchanged, so an
// expected text such as "PVP_REST" shows which key the row code asked for.
std::string t(const std::string& key) {
    if (key == "PVP_LVL_FMT") return "Lv.%s";
    if (key == "LS_POOL_WAVE_FMT") return "Wave %d";
    if (key == "PVP_PAGE_ENDERGY") return "Endergy page";
    if (key == "PVP_PAGE_SHARE_FMT") return "%d%% Endergy page";
    if (key == "PVP_TOP25") return "Top 25%";
    return key;
}

std::string label(const Control* row, const std::string& path) {
    const auto* l = dynamic_cast<const Label*>(row->get_node(path));
    return l ? l->text : "<none>";
}

TEST(RankingRows, RankNameAndValue) {
    struct Case {
        int64_t rank;
        std::string name;
        std::string rank_text, star, shown;
    };
    // The sign of the rank picks the form: zero and above get "#", so 0 is "#0", while a negative
    // rank loses its minus and gets "+", so -50 is "+50".
    const Case cases[] = {
        {3, "Ada", "#3", "<none>", "Ada"},
        {0, "Ada", "#0", "<none>", "Ada"},
        {-50, "Me", "+50", "<none>", "Me"},
        {-100, "Me", "+100", "<none>", "Me"},
        {1, "\u2605 Star", "#1", "\u2605", "Star"},
        // A typed star without the blank keeps every letter; a star alone leaves no name.
        {2, "\u2605Bob", "#2", "\u2605", "Bob"},
        {4, "\u2605", "#4", "\u2605", ""},
        {5, "", "#5", "<none>", "?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + std::to_string(c.rank));
        RankingEntry e;
        e.rank = c.rank;
        e.player_name = c.name;
        e.max_level = 12.5;
        auto row = ranking_rows::make_level_row(e, false, t);
        EXPECT_EQ(label(row.get(), "Row/Rank"), c.rank_text);
        EXPECT_EQ(label(row.get(), "Row/Star"), c.star);
        EXPECT_EQ(label(row.get(), "Row/Name"), c.shown);
        // The row also carries the rank text as metadata, which must stay the same as what its
        // label shows.
        EXPECT_EQ(row->get_meta("rank_text").get<std::string>(), c.rank_text);
    }
    RankingEntry w;
    w.rank = 7;
    w.player_name = "Wave";
    w.max_wave = 31;
    auto row = ranking_rows::make_wave_row(w, true, t);
    EXPECT_EQ(label(row.get(), "Row/Wave"), "Wave 31");
    EXPECT_TRUE(row->get_meta("mine").get<bool>());
    // The own row is yellow, the others are not.
    const auto* mine = dynamic_cast<const Label*>(row->get_node("Row/Name"));
    // Built from the same entry with only the flag changed, so a difference in colour can come
    // from nothing else.
    auto other = ranking_rows::make_wave_row(w, false, t);
    const auto* theirs = dynamic_cast<const Label*>(other->get_node("Row/Name"));
    EXPECT_DOUBLE_EQ(mine->font_color.b, UIUtils::YELLOW.b) << "the own row's name is yellow";
    EXPECT_DOUBLE_EQ(theirs->font_color.b, 1.0);
}

TEST(RankingRows, SeparatorTexts) {
    struct Case {
        std::string section, label, share;
    };
    // The label for TOP25 is upper-cased: the lookup gives "Top 25%" and the row shows "TOP 25%".
    // An unknown section still gets a separator, with an empty label and the share text without a
    // percentage.
    const Case cases[] = {
        {"TOP25", "TOP 25%", "20% Endergy page"},
        {"TOP5", "PVP_TOP10", "25% Endergy page"},
        {"REST", "PVP_REST", "5% Endergy page"},
        {"ODD", "", "Endergy page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        auto sep = ranking_rows::make_section_separator(c.section, true, t);
        EXPECT_EQ(label(sep.get(), "Row/Left/Label"), c.label);
        EXPECT_EQ(label(sep.get(), "Row/Share"), c.share);
    }
    EXPECT_TRUE(ranking_rows::section_look("TOP5").promotion);
    EXPECT_FALSE(ranking_rows::section_look("TOP50").promotion);
}

TEST(RankingRows, ASectionedListOpensASectionAtEachChange) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, int64_t>> rows;  // section, rank
        std::vector<std::string> shape;                     // "S:<section>:<first>" or "R"
    };
    // The trailing 1 needs a section that opens at rank 1; being the topmost separator is not
    // enough. So TOP5 at rank 1 gives "S:TOP5:1", rank 2 stays in that section and adds no
    // separator, and rank 3 opens "S:TOP25:0". A list whose top row is rank 4 starts with 0.
    const Case cases[] = {
        {"from rank 1", {{"TOP5", 1}, {"TOP5", 2}, {"TOP25", 3}},
         {"S:TOP5:1", "R", "R", "S:TOP25:0", "R"}},
        {"a list that starts below rank 1", {{"TOP25", 4}, {"REST", 9}},
         {"S:TOP25:0", "R", "S:REST:0", "R"}},
        {"an empty list", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VBoxContainer list;
        std::vector<ranking_rows::SectionedRow> rows;
        for (const auto& [section, rank] : c.rows) {
            RankingEntry e;
            e.rank = rank;
            rows.push_back({section, rank, ranking_rows::make_level_row(e, false, t)});
        }
        // The rows are handed over here, so the checks below count against c.rows and not the
        // moved vector.
        auto added = ranking_rows::add_sectioned(&list, std::move(rows), [](const std::string& s, bool first) {
            return ranking_rows::make_section_separator(s, first, t);
        });
        // The result counts rows without separators: three in the first case, though the list then
        // has five children.
        EXPECT_EQ(added.size(), c.rows.size());
        std::vector<std::string> shape;
        for (const auto& ch : list.children()) {
            // Only separators carry the "section" metadata, which is how the two kinds of children
            // are told apart.
            if (ch->has_meta("section"))
                shape.push_back("S:" + ch->get_meta("section").get<std::string>() + ":" +
                                (ch->get_meta("is_first").get<bool>() ? "1" : "0"));
            else
                shape.push_back("R");
        }
        EXPECT_EQ(shape, c.shape);
    }
}

}  // namespace
}  // namespace velk
