// Every rule the game's endergy page table must keep, checked against the data it loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "rules/endergy_pages.h"
#include "rules/endergy_test_support.h"

namespace velk {
namespace {

// Gives the tests below one shared table and two ways to pick records from it: by stat together
// with the page, and by the flat prefix.
class EndergyTableData : public ::testing::Test {
protected:
    static const EndergyPageTable& table() { return test::game_endergy_pages(); }

    // The record pointer refers into the shared table and owns nothing, so it is good as long as
    // that table is.
    struct Placed {
        int page;
        const EndergyUpgrade* rec;
    };
    // Pages are walked from first to last, so the result is in page order. The ladder and spread
    // tests depend on that order when they compare neighbours or whole lists of pages.
    static std::vector<Placed> placed(std::string_view stat) {
        std::vector<Placed> out;
        for (int p = 0; p < table().page_count(); ++p)
            for (const auto& r : table().page(p))
                if (r.stat == stat) out.push_back({p, &r});
        return out;
    }
    // Being static, this can be handed straight to std::count_if as a predicate.
    static bool is_flat(const EndergyUpgrade& r) { return r.stat.starts_with("flat_"); }
};

std::vector<std::string> ids(const std::string& prefix, std::vector<int> numbers) {
    std::vector<std::string> out;
    for (int n : numbers) out.push_back(prefix + std::to_string(n));
    return out;
}
// Both ends are included, so span(2, 4) gives 2, 3, 4, and a start above the end gives an empty
// list.
std::vector<int> span(int a, int b) {
    std::vector<int> v;
    for (int i = a; i <= b; ++i) v.push_back(i);
    return v;
}
// The first list is taken by value and extended, so the caller's own list stays unchanged.
std::vector<int> join(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Every family of ids, each in the order its members appear page by page.
std::vector<std::vector<std::string>> id_families() {
    // The numbers have gaps that belong to the data: end_dmg and end_aspd start at 2, end_size and
    // end_xp skip 7, and end_proj skips several. An id is a key in saved purchases, so a gap
    // should not be closed by renumbering. The families together name 889 ids, the same number as
    // the table's records.
    std::vector<std::vector<std::string>> f = {
        ids("end_atk", span(1, 42)),
        ids("end_hp", span(1, 42)),
        ids("end_def", span(1, 42)),
        ids("end_lck", span(1, 42)),
        ids("end_patk", span(1, 39)),
        ids("end_php", span(1, 61)),
        ids("end_pdef", span(1, 60)),
        ids("end_plck", span(1, 36)),
        ids("end_dmg", span(2, 95)),
        ids("end_cdmg", span(1, 77)),
        ids("end_crit", span(1, 19)),
        ids("end_aspd", span(2, 30)),
        ids("end_mvt", span(1, 26)),
        ids("end_size", join(span(1, 6), span(8, 21))),
        ids("end_xp", join(span(1, 6), span(8, 41))),
        ids("end_matter", span(1, 36)),
        ids("end_endergy", span(1, 39)),
        ids("end_res", span(1, 23)),
        ids("end_vie", span(1, 20)),
        ids("end_steal", {1, 2}),
        ids("end_proj", {1, 2, 3, 5, 7, 8, 9, 10, 11, 13, 14, 18}),
        ids("end_ban", span(3, 14)),
        ids("end_event", span(1, 6)),
        ids("end_loot", span(1, 6)),
        ids("end_pickup", {1, 2}),
        ids("end_quest_mult", span(1, 4)),
        {"end_extra_choice0", "end_extra_choice", "end_extra_choice2"},
        {"end_hold", "end_hold2"},
        {"end_freeze", "end_freeze2"},
        {"end_free_tier2", "end_free_tier3"},
    };
    // The early ids of this family follow no even step, and the first has no number, so they are
    // written out. From 15 on the numbers run without a gap.
    std::vector<std::string> reroll = {"end_reroll",  "end_reroll2",  "end_reroll4",
                                       "end_reroll5", "end_reroll10", "end_reroll12"};
    for (auto& id : ids("end_reroll", span(15, 32))) reroll.push_back(id);
    f.push_back(reroll);
    // The id ending in 1 comes before the one without a number, because the order here is that of
    // the pages and not of the names.
    std::vector<std::string> passive = {"end_passive_mult1", "end_passive_mult"};
    for (auto& id : ids("end_passive_mult", span(2, 6))) passive.push_back(id);
    f.push_back(passive);
    // A family of one has no order to keep, so for these the check comes down to the id being
    // present.
    for (const char* single :
         {"end_xp_p14", "end_second_chance", "end_radar", "end_radar_dist", "end_info_skills",
          "end_info_bestiary", "end_4th_choice", "end_5th_choice", "end_extra_set",
          "end_freeze_boss", "end_near_pickup", "end_start_near", "end_overpowered",
          "end_event_toggle", "end_near_mer_terre", "end_near_espace", "end_dps_meter",
          "end_fusion_slot"})
        f.push_back({single});
    return f;
}

TEST_F(EndergyTableData, HasTheShapeOfTwoHundredPages) {
    // The test stops here on a wrong page count, because the lines below index fixed pages such as
    // 49.
    ASSERT_EQ(table().page_count(), 200);
    EXPECT_EQ(table().records().size(), 889u);
    std::map<size_t, int> sizes;
    for (const auto& p : table().pages()) ++sizes[p.size()];
    // The sizes account for the whole table: 1 x 3 + 111 x 4 + 86 x 5 + 2 x 6 = 889 records.
    // Moving a record to another page changes two of these groups even though the total stays the
    // same.
    EXPECT_EQ(sizes, (std::map<size_t, int>{{3, 1}, {4, 111}, {5, 86}, {6, 2}}));
    EXPECT_EQ(table().page(0).size(), 6u);
    EXPECT_EQ(table().page(49).size(), 6u);
    EXPECT_EQ(table().page(9).size(), 3u);
    std::map<int64_t, int> maxes;
    for (const auto& r : table().records()) ++maxes[r.max];
    // The 172 records with five levels are the 168 flat ones plus the first record of the four
    // percent ladders. The four groups again add up to 889.
    EXPECT_EQ(maxes, (std::map<int64_t, int>{{1, 130}, {2, 64}, {3, 523}, {5, 172}}));
}

TEST_F(EndergyTableData, HoldsExactlyTheIdFamiliesInPageOrder) {
    std::set<std::string> expected;
    for (const auto& family : id_families()) {
        // Starting at -1 lets a family begin on page 0.
        int last_page = -1;
        for (const auto& id : family) {
            expected.insert(id);
            int page = -1;
            ASSERT_NE(table().find(id, &page), nullptr) << id;
            // The comparison is strict, so two members of one family cannot share a page.
            EXPECT_GT(page, last_page) << id << " does not follow its family's page order";
            last_page = page;
        }
    }
    std::set<std::string> actual;
    for (const auto& r : table().records()) {
        actual.insert(r.id);
        EXPECT_TRUE(r.id.starts_with("end_")) << r.id;
        // Ids are limited to lower-case letters, digits and underscores. Explicit ranges are used,
        // so the result does not depend on the locale.
        EXPECT_TRUE(std::all_of(r.id.begin(), r.id.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        })) << r.id;
    }
    // Comparing whole sets catches an id too many as well as one too few. A set would hide a
    // repeated id, but the families name 889 ids and the shape test demands 889 records, which
    // leaves no room for a repeat.
    EXPECT_EQ(actual, expected);
}

TEST_F(EndergyTableData, EveryKindHasItsRecordsLevelsAndValues) {
    struct Kind {
        const char* stat;
        int records;
        int levels;
        double value;  // 0: checked by its own rule below
    };
    // The levels column is the sum of the records' max. For pct_atk that is one record with 5
    // levels and 38 with 3, so 5 + 114 = 119. For pct_final_hp it is 19 x 2 + 3 = 41. When a
    // record is added or its max changes, both columns have to be worked out again.
    const Kind kinds[] = {
        {"flat_atk", 42, 210, 0},
        {"flat_hp", 42, 210, 0},
        {"flat_def", 42, 210, 0},
        {"flat_luck", 42, 210, 0},
        {"pct_atk", 39, 119, 0},
        {"pct_hp", 61, 185, 0},
        {"pct_def", 60, 182, 0},
        {"pct_luck", 36, 110, 0},
        {"pct_damage", 94, 282, 1},
        {"pct_crit_damage", 77, 231, 2},
        {"pct_crit", 19, 57, 1},
        {"pct_atk_speed", 29, 87, 1},
        {"pct_move_speed", 26, 51, 1},
        {"pct_size", 20, 39, 1},
        {"extra_proj", 12, 12, 1},
        {"pct_xp", 41, 119, 0},
        {"pct_matter", 36, 106, 1},
        {"pct_endergy", 39, 114, 1},
        {"pct_lifesteal", 2, 2, 1},
        {"pct_resilience", 23, 23, 1},
        {"pct_final_hp", 20, 41, 0},
        {"pct_event", 6, 6, 0.01},
        {"pct_loot", 6, 6, 1},
        {"reroll", 24, 24, 1},
        {"ban", 12, 12, 1},
        {"extra_choice", 3, 3, 1},
        {"tier_choices", 2, 2, 1},
        {"second_chance", 1, 1, 1},
        {"hold", 2, 2, 1},
        {"freeze", 2, 2, 1},
        {"freeze_boss", 1, 1, 1},
        {"radar", 1, 1, 1},
        {"radar_distance", 1, 1, 1},
        {"free_tier_bonus", 2, 2, 1},
        {"extra_phase_pickup", 2, 2, 1},
        {"near_phase_pickup", 1, 1, 1},
        {"start_near_pickups", 1, 1, 1},
        {"near_mer_terre_pickups", 1, 1, 1},
        {"near_espace_pickups", 1, 1, 1},
        {"info_skills", 1, 1, 1},
        {"info_bestiary", 1, 1, 1},
        {"extra_set", 1, 1, 1},
        {"overpowered", 1, 1, 1},
        {"event_toggle", 1, 1, 1},
        {"dps_meter", 1, 1, 1},
        {"fusion_slot", 1, 1, 1},
        {"passive_endergy_mult", 7, 7, 1},
        {"quest_endergy_mult", 4, 4, 1},
    };
    // A kind added to ENDERGY_STAT_KINDS fails here until it gets a row. The comparison covers the
    // number of kinds, while a misspelled stat shows up below, where it finds no records.
    ASSERT_EQ(std::size(kinds), ENDERGY_STAT_KINDS.size());
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.stat);
        auto recs = placed(k.stat);
        int64_t levels = 0;
        for (const auto& p : recs) {
            levels += p.rec->max;
            // Kinds marked 0 skip this check. The flat and percent ones have their values checked
            // in other tests, and pct_xp and pct_final_hp follow right after this loop.
            if (k.value != 0) {
                EXPECT_DOUBLE_EQ(p.rec->value, k.value) << p.rec->id;
            }
        }
        EXPECT_EQ(static_cast<int>(recs.size()), k.records);
        EXPECT_EQ(levels, k.levels);
    }
    for (const auto& p : placed("pct_xp"))
        EXPECT_DOUBLE_EQ(p.rec->value, p.rec->id == "end_xp_p14" ? 2.0 : 1.0) << p.rec->id;
    // The value may be 3, 4 or 5 and is not tied to the page order. The last record of the kind is
    // the one with a third level.
    for (const auto& p : placed("pct_final_hp")) {
        EXPECT_TRUE(p.rec->value == 3 || p.rec->value == 4 || p.rec->value == 5) << p.rec->id;
        EXPECT_EQ(p.rec->max, p.rec->id == "end_vie20" ? 3 : 2) << p.rec->id;
    }
}

TEST_F(EndergyTableData, PercentLaddersRiseThroughTheirLabelValues) {
    // Steps by two from a, so the parity of a decides the numbers: even(14, 78) gives 33 values
    // and includes both ends.
    auto even = [](int a, int b) {
        std::vector<int> v;
        for (int i = a; i <= b; i += 2) v.push_back(i);
        return v;
    };
    // The HP and defence ladders end in the same 14 values. They differ near the start, where HP
    // has a 3 and defence has a 4.
    const std::vector<int> hp_def_top = {82,  86,  90,  94,  98,  102, 106,
                                         110, 116, 122, 128, 136, 142, 150};
    struct Ladder {
        const char* stat;
        std::vector<int> values;  // besides 1
    };
    // Attack and luck have as many records as values, 39 and 36, so each value appears once. HP
    // and defence have 56 values, counting the 1, for 61 and 60 records, so some values appear
    // more than once.
    const Ladder ladders[] = {
        {"pct_atk",
         {2,  4,  6,  8,  10, 12, 14, 16, 18, 20, 22, 24, 28, 30, 32,  34,  36,  38,  40,
          42, 44, 46, 50, 54, 58, 62, 66, 70, 74, 78, 82, 88, 94, 100, 106, 114, 122, 130}},
        {"pct_hp", join(join({2, 3, 5, 6, 7, 8, 10, 12}, even(14, 78)), hp_def_top)},
        {"pct_def", join(join({2, 4, 5, 6, 7, 8, 10, 12}, even(14, 78)), hp_def_top)},
        {"pct_luck", {2,  4,  6,  8,  10, 12, 14, 16, 20, 22, 24, 26, 28, 30,  32,  34,  36, 38,
                      40, 44, 48, 52, 56, 60, 64, 68, 72, 76, 82, 88, 94, 100, 108, 116, 124}},
    };
    for (const Ladder& l : ladders) {
        SCOPED_TRACE(l.stat);
        std::set<int> allowed(l.values.begin(), l.values.end());
        // The 1 is added here because the ladders leave it out of their lists.
        allowed.insert(1);
        std::set<int> seen;
        double last = 0;
        auto recs = placed(l.stat);
        for (size_t i = 0; i < recs.size(); ++i) {
            const auto& r = *recs[i].rec;
            // Equal neighbours are accepted because the HP and defence ladders repeat values. A
            // drop from one page to a later one is not.
            EXPECT_GE(r.value, last) << r.id;
            // The first record of a ladder has five levels and the later ones three.
            EXPECT_EQ(r.max, i == 0 ? 5 : 3) << r.id;
            last = r.value;
            seen.insert(static_cast<int>(r.value));
        }
        // Equality works both ways: a value outside the list fails, and so does a listed value
        // that no record carries.
        EXPECT_EQ(seen, allowed);
        EXPECT_DOUBLE_EQ(recs.front().rec->value, 1);
    }
}

// Builds the label key of a flat record. The value 10 takes the plain word, whole thousands are
// shortened and the rest is written out: 10 gives END_ATK, 1500 gives END_ATK_1500, 2000 gives
// END_ATK_2K and 1,000,000 gives END_ATK_1000K.
std::string flat_key(const std::string& word, double value) {
    auto v = static_cast<int64_t>(value);
    if (v == 10) return "END_" + word;
    return "END_" + word + "_" +
           (v % 1000 == 0 ? std::to_string(v / 1000) + "K" : std::to_string(v));
}

TEST_F(EndergyTableData, LabelKeysFollowTheKindRules) {
    // Flat and percent kinds share their words, so the prefix and the number are what tell their
    // keys apart.
    const std::map<std::string, std::string> words = {
        {"flat_atk", "ATK"}, {"flat_hp", "HP"}, {"flat_def", "DEF"}, {"flat_luck", "LCK"},
        {"pct_atk", "ATK"},  {"pct_hp", "HP"},  {"pct_def", "DEF"},  {"pct_luck", "LCK"}};
    // One key serves all records of such a kind, whatever their value. The kinds that need a key
    // per record are listed by id below.
    const std::map<std::string, std::string> single_key = {
        {"pct_damage", "END_DAMAGE"},
        {"pct_crit_damage", "END_CRIT_DMG"},
        {"pct_crit", "END_CRIT"},
        {"pct_atk_speed", "END_ATK_SPEED"},
        {"pct_move_speed", "END_MOVE_SPEED"},
        {"pct_size", "END_SIZE"},
        {"extra_proj", "END_PROJ"},
        {"pct_xp", "END_XP"},
        {"pct_matter", "END_MATTER"},
        {"pct_endergy", "END_ENDERGY"},
        {"pct_lifesteal", "END_LIFESTEAL"},
        {"pct_resilience", "END_RESILIENCE"},
        {"pct_event", "END_EVENT"},
        {"pct_loot", "END_LOOT"},
        {"reroll", "END_REROLL"},
        {"ban", "END_BAN"},
        {"extra_choice", "END_EXTRA_CHOICE"},
        {"second_chance", "END_SECOND_CHANCE"},
        {"freeze_boss", "END_FREEZE_BOSS"},
        {"radar", "END_RADAR"},
        {"radar_distance", "END_RADAR_DIST"},
        {"free_tier_bonus", "END_FREE_TIER"},
        {"extra_phase_pickup", "END_EXPLORATION"},
        {"near_phase_pickup", "END_NEAR_PICKUP"},
        {"start_near_pickups", "END_START_NEAR"},
        {"near_mer_terre_pickups", "END_NEAR_MER_TERRE"},
        {"near_espace_pickups", "END_NEAR_ESPACE"},
        {"info_skills", "END_INFO_SKILLS"},
        {"info_bestiary", "END_INFO_BESTIARY"},
        {"extra_set", "END_EXTRA_SET"},
        {"overpowered", "END_OVERPOWERED"},
        {"event_toggle", "END_EVENT_TOGGLE"},
        {"dps_meter", "END_DPS_METER"},
        {"fusion_slot", "END_FUSION_SLOT"},
        {"passive_endergy_mult", "END_PASSIVE_MULT"}};
    // These records share a stat with others but have labels of their own, so the stat alone
    // cannot give the key.
    const std::map<std::string, std::string> by_id = {{"end_quest_mult1", "END_QUEST_MULT"},
                                                      {"end_quest_mult2", "END_QUEST_MULT_2"},
                                                      {"end_quest_mult3", "END_QUEST_MULT_3"},
                                                      {"end_quest_mult4", "END_QUEST_MULT_4"},
                                                      {"end_hold", "END_HOLD"},
                                                      {"end_hold2", "END_HOLD_2"},
                                                      {"end_freeze", "END_FREEZE"},
                                                      {"end_freeze2", "END_FREEZE_2"},
                                                      {"end_4th_choice", "END_4TH_CHOICE"},
                                                      {"end_5th_choice", "END_5TH_CHOICE"}};
    for (const auto& r : table().records()) {
        std::string want;
        // The order of the branches matters. The ids come first because their stats have no entry
        // in single_key. The flat test comes before the lookup in words, since words also contains
        // the flat kinds and would give them an END_PCT_ key.
        if (auto it = by_id.find(r.id); it != by_id.end())
            want = it->second;
        else if (is_flat(r))
            want = flat_key(words.at(r.stat), r.value);
        else if (words.count(r.stat)) {
            // A value of 1 has no suffix, so pct_hp gives END_PCT_HP at 1 and END_PCT_HP_2 at 2.
            auto v = static_cast<int64_t>(r.value);
            want = "END_PCT_" + words.at(r.stat) + (v == 1 ? "" : "_" + std::to_string(v));
        } else if (r.stat == "pct_final_hp")
            want = "END_FINAL_HP_" + std::to_string(static_cast<int64_t>(r.value));
        else
            want = single_key.at(r.stat);
        // A stat that no rule covers does not get as far as this line: at() throws on the unknown
        // key and the test fails.
        EXPECT_EQ(r.name_key, want) << r.id;
    }
}

TEST_F(EndergyTableData, FullPricesMeetTheirTotals) {
    int64_t total = 0, largest = 0;
    int largest_page = -1;
    for (int p = 0; p < 200; ++p) {
        const int64_t full = table().page_total_cost(p);
        // An even full price makes half of it a whole number, as with the 21,000,000 of 42,000,000
        // that fills half of the last page.
        EXPECT_EQ(full % 2, 0) << "page " << p;
        total += full;
        // The strict comparison keeps the first page if two were equally dear.
        if (full > largest) largest = full, largest_page = p;
    }
    // Four flat records of 5 levels at 10 make 200, and two single records at 50 make up the rest.
    EXPECT_EQ(table().page_total_cost(0), 300);
    EXPECT_EQ(table().page_total_cost(199), 42'000'000);
    EXPECT_EQ(total, 1'159'865'200);
    // The dearest page is not the last one. Page 190 has four flat records of 5 levels at
    // 2,496,000, which is 49,920,000, and its fifth record adds 7,488,000. Page 199 has four
    // records of 3 levels at 3,500,000, which comes to 42,000,000.
    EXPECT_EQ(largest, 57'408'000);
    EXPECT_EQ(largest_page, 190);
    // The reward base examples lean on these two.
    EXPECT_EQ(table().page_total_cost(11), 4'250);
    EXPECT_EQ(table().page_total_cost(12), 3'400);
}

TEST_F(EndergyTableData, EveryBandOfTenPagesKeepsItsRanges) {
    struct Band {
        int records;
        int64_t level_lo, level_hi, full_lo, full_hi;
    };
    // Each row covers ten pages and gives exact extremes, not loose limits, so changing the
    // cheapest or dearest entry of a band means changing its row. The records column adds up to
    // 889.
    const Band bands[20] = {
        {46, 10, 200, 300, 2'000},
        {50, 150, 600, 3'400, 9'200},
        {50, 600, 2'500, 11'200, 34'000},
        {48, 2'000, 3'000, 24'000, 58'000},
        {51, 3'000, 6'000, 41'000, 112'000},
        {46, 8'000, 10'500, 97'000, 238'000},
        {43, 12'000, 15'000, 128'000, 302'000},
        {48, 16'000, 24'000, 216'000, 510'000},
        {46, 26'000, 42'000, 287'000, 966'000},
        {46, 48'000, 75'000, 532'000, 1'656'000},
        {42, 85'000, 119'000, 921'000, 2'438'000},
        {42, 124'000, 174'000, 1'280'000, 3'565'000},
        {41, 180'000, 253'000, 1'870'000, 4'140'000},
        {42, 262'000, 368'000, 2'720'000, 7'567'000},
        {42, 382'000, 535'000, 3'960'000, 8'786'000},
        {41, 556'000, 779'000, 5'770'000, 12'788'000},
        {41, 809'000, 1'134'000, 8'400'000, 18'607'000},
        {41, 1'178'000, 1'651'000, 12'230'000, 27'094'000},
        {42, 1'715'000, 2'404'000, 18'834'000, 49'404'000},
        {41, 2'496'000, 3'500'000, 29'290'000, 57'408'000},
    };
    for (int b = 0; b < 20; ++b) {
        SCOPED_TRACE("pages " + std::to_string(b * 10) + "-" + std::to_string(b * 10 + 9));
        int records = 0;
        // The low marks start at the largest integer and the high ones at zero, so the first price
        // found replaces both.
        int64_t level_lo = INT64_MAX, level_hi = 0, full_lo = INT64_MAX, full_hi = 0;
        for (int p = b * 10; p < b * 10 + 10; ++p) {
            records += static_cast<int>(table().page(p).size());
            // Records with one level are left out of the level range, as their prices stand apart:
            // in the first band the range ends at 200 while end_freeze costs 600. They still count
            // in the full price of the page.
            for (const auto& r : table().page(p))
                if (r.max > 1)
                    level_lo = std::min(level_lo, r.cost), level_hi = std::max(level_hi, r.cost);
            full_lo = std::min(full_lo, table().page_total_cost(p));
            full_hi = std::max(full_hi, table().page_total_cost(p));
        }
        EXPECT_EQ(records, bands[b].records);
        EXPECT_EQ(level_lo, bands[b].level_lo);
        EXPECT_EQ(level_hi, bands[b].level_hi);
        EXPECT_EQ(full_lo, bands[b].full_lo);
        EXPECT_EQ(full_hi, bands[b].full_hi);
    }
}

TEST_F(EndergyTableData, FlatPagesHoldTheFourFlatKindsAtOneValueAndPrice) {
    // Maps a page index to the value and the price per level that its four flat records share. On
    // page 10 one level gives 100 and costs 150, so the four records come to 4 x 5 x 150 = 3,000,
    // and the single record there brings the page to 3,500.
    const std::map<int, std::pair<int64_t, int64_t>> flat = {{0, {10, 10}},
                                                             {4, {25, 30}},
                                                             {8, {50, 80}},
                                                             {10, {100, 150}},
                                                             {14, {200, 250}},
                                                             {18, {350, 400}},
                                                             {20, {500, 600}},
                                                             {24, {750, 900}},
                                                             {28, {1000, 1500}},
                                                             {32, {1500, 2000}},
                                                             {36, {2000, 2500}},
                                                             {40, {3000, 3000}},
                                                             {44, {4000, 4000}},
                                                             {48, {5000, 5000}},
                                                             {51, {7000, 8000}},
                                                             {55, {10000, 9000}},
                                                             {59, {12000, 10500}},
                                                             {63, {16000, 12000}},
                                                             {68, {22000, 14000}},
                                                             {71, {28000, 16500}},
                                                             {75, {36000, 20000}},
                                                             {79, {48000, 24000}},
                                                             {82, {62000, 28000}},
                                                             {85, {80000, 34000}},
                                                             {89, {100000, 42000}},
                                                             {92, {130000, 52000}},
                                                             {95, {160000, 60000}},
                                                             {98, {200000, 72000}},
                                                             {100, {260000, 85000}},
                                                             {106, {340000, 106000}},
                                                             {110, {440000, 124000}},
                                                             {116, {580000, 155000}},
                                                             {120, {760000, 180000}},
                                                             {130, {1000000, 262000}},
                                                             {136, {1300000, 329000}},
                                                             {140, {1700000, 382000}},
                                                             {150, {2200000, 556000}},
                                                             {160, {2900000, 809000}},
                                                             {170, {3800000, 1178000}},
                                                             {180, {5000000, 1715000}},
                                                             {186, {6500000, 2148000}},
                                                             {190, {8500000, 2496000}}};
    // There is one entry for each of the 42 records that a flat kind has, so a page listed twice
    // by mistake would show up here as a missing entry.
    ASSERT_EQ(flat.size(), 42u);
    for (int p = 0; p < 200; ++p) {
        SCOPED_TRACE("page " + std::to_string(p));
        const auto& recs = table().page(p);
        const auto flats = std::count_if(recs.begin(), recs.end(), is_flat);
        auto it = flat.find(p);
        // A page outside the map must have no flat record at all, so the group of four cannot be
        // split over two pages.
        if (it == flat.end()) {
            EXPECT_EQ(flats, 0);
            // Two to five repeatable records and up to three one-level ones, except the
            // pages of one-level records only.
            const auto ones =
                std::count_if(recs.begin(), recs.end(), [](auto& r) { return r.max == 1; });
            const auto reps = static_cast<long>(recs.size()) - ones;
            // These two pages consist of one-level records, so the lower limit of two repeatable
            // ones would fail on them.
            if (p == 2 || p == 3) {
                EXPECT_EQ(reps, 0);
            } else {
                EXPECT_GE(reps, 2);
                EXPECT_LE(reps, 5);
                EXPECT_LE(ones, 3);
            }
            continue;
        }
        ASSERT_EQ(flats, 4);
        std::set<std::string> kinds;
        for (const auto& r : recs) {
            if (!is_flat(r)) continue;
            kinds.insert(r.stat);
            EXPECT_DOUBLE_EQ(r.value, static_cast<double>(it->second.first)) << r.id;
            EXPECT_EQ(r.cost, it->second.second) << r.id;
            EXPECT_EQ(r.max, 5) << r.id;
        }
        // With exactly four flat records, four different kinds mean that each kind appears once.
        EXPECT_EQ(kinds.size(), 4u);
        // A flat page has room for one further record. The first page has two, end_reroll and
        // end_second_chance.
        EXPECT_EQ(recs.size(), p == 0 ? 6u : 5u);
    }
}

TEST_F(EndergyTableData, RecordsOfTheirOwnUseSitOnTheirPagesAtTheirPrices) {
    struct At {
        const char* id;
        int page;
        int64_t cost;
    };
    // These records are pinned by id because their place and price are set one by one and follow
    // no ladder. Each has a single level, so its cost is also its full price.
    const At fixed[] = {
        {"end_second_chance", 0, 50},
        {"end_extra_choice0", 1, 50},
        {"end_radar", 2, 100},
        {"end_steal1", 3, 100},
        {"end_extra_choice", 4, 200},
        {"end_hold", 6, 400},
        {"end_radar_dist", 7, 500},
        {"end_freeze", 9, 600},
        {"end_info_skills", 10, 500},
        {"end_info_bestiary", 14, 800},
        {"end_4th_choice", 19, 2000},
        {"end_free_tier2", 24, 2500},
        {"end_extra_set", 29, 4000},
        {"end_pickup1", 31, 6000},
        {"end_extra_choice2", 35, 5000},
        {"end_freeze_boss", 38, 7000},
        {"end_steal2", 39, 5000},
        {"end_5th_choice", 39, 10000},
        {"end_hold2", 40, 7000},
        {"end_freeze2", 42, 8000},
        {"end_near_pickup", 45, 10000},
        {"end_start_near", 47, 8000},
        {"end_pickup2", 49, 8000},
        {"end_overpowered", 49, 8000},
        {"end_event_toggle", 74, 25000},
        {"end_near_mer_terre", 81, 35000},
        {"end_near_espace", 94, 65000},
        {"end_dps_meter", 99, 50000},
        {"end_fusion_slot", 149, 400000},
        {"end_free_tier3", 189, 2765000},
        {"end_xp_p14", 13, 1000},
    };
    for (const At& a : fixed) {
        int page = -1;
        const EndergyUpgrade* r = table().find(a.id, &page);
        // The test stops on a missing id, as the lines below read the record through this pointer.
        ASSERT_NE(r, nullptr) << a.id;
        EXPECT_EQ(page, a.page) << a.id;
        EXPECT_EQ(r->cost, a.cost) << a.id;
        EXPECT_EQ(r->max, 1) << a.id;
    }
    // Describes a kind whose single-level records are scattered over the table, with the pages in
    // rising order and the costs in the same order.
    struct Spread {
        const char* stat;
        std::vector<int> pages;
        std::vector<int64_t> costs;  // every cost, or the first and the last
    };
    // The page lists are complete for every kind here, so they also fix the number of records. The
    // reroll and ban rows give two costs for 24 and 12 records, which selects the short form of
    // the check.
    const Spread spreads[] = {
        {"pct_event", {20, 36, 70, 128, 155, 178}, {1600, 8000, 24000, 279000, 772000, 1830000}},
        {"pct_loot", {25, 41, 61, 83, 134, 168}, {3500, 8000, 18000, 32000, 351000, 1257000}},
        {"passive_endergy_mult",
         {26, 43, 60, 79, 123, 153, 173},
         {3000, 7000, 20000, 30000, 232000, 715000, 1516000}},
        {"quest_endergy_mult", {71, 92, 143, 184}, {28000, 60000, 491000, 2292000}},
        {"extra_proj",
         {1, 3, 5, 11, 15, 17, 19, 21, 23, 27, 34, 48},
         {100, 200, 400, 750, 1200, 1500, 2000, 2500, 3000, 4000, 6000, 12000}},
        {"reroll",
         {0,  2,  6,  8,   18,  22,  28,  30,  32,  50,  55,  63,
          68, 77, 87, 105, 119, 128, 135, 148, 165, 169, 179, 194},
         {50, 3336000}},
        {"ban", {15, 19, 23, 52, 58, 62, 73, 84, 114, 139, 158, 185}, {800, 2379000}},
    };
    for (const Spread& s : spreads) {
        SCOPED_TRACE(s.stat);
        auto recs = placed(s.stat);
        std::vector<int> pages;
        std::vector<int64_t> costs;
        for (const auto& p : recs) {
            pages.push_back(p.page);
            costs.push_back(p.rec->cost);
            EXPECT_EQ(p.rec->max, 1) << p.rec->id;
        }
        EXPECT_EQ(pages, s.pages);
        // When the row gives two costs and more were found, the found list is cut to its ends
        // before the comparison. The costs in between are then not compared. A kind with exactly
        // two records would still be compared in full.
        if (s.costs.size() == 2 && costs.size() > 2) costs = {costs.front(), costs.back()};
        EXPECT_EQ(costs, s.costs);
    }
}

// One expected record, written in the same order as the fields are compared below. The label key
// is not part of it, because the key rules have their own test.
struct Row {
    const char* id;
    const char* stat;
    double value;
    int64_t max;
    int64_t cost;
};

TEST_F(EndergyTableData, TellingRowsStandAsWritten) {
    // The first ten pages and the last one are written out in full, including the order of the
    // records on the page. Swapping two records fails here even though the counts and totals of
    // the other tests would not notice.
    const std::map<int, std::vector<Row>> pages = {
        {0,
         {{"end_atk1", "flat_atk", 10, 5, 10},
          {"end_hp1", "flat_hp", 10, 5, 10},
          {"end_def1", "flat_def", 10, 5, 10},
          {"end_lck1", "flat_luck", 10, 5, 10},
          {"end_reroll", "reroll", 1, 1, 50},
          {"end_second_chance", "second_chance", 1, 1, 50}}},
        {1,
         {{"end_pdef1", "pct_def", 1, 5, 20},
          {"end_php1", "pct_hp", 1, 5, 20},
          {"end_extra_choice0", "extra_choice", 1, 1, 50},
          {"end_proj1", "extra_proj", 1, 1, 100}}},
        {2,
         {{"end_radar", "radar", 1, 1, 100},
          {"end_matter1", "pct_matter", 1, 1, 50},
          {"end_xp1", "pct_xp", 1, 1, 50},
          {"end_reroll2", "reroll", 1, 1, 100}}},
        {3,
         {{"end_mvt1", "pct_move_speed", 1, 1, 50},
          {"end_size1", "pct_size", 1, 1, 50},
          {"end_endergy1", "pct_endergy", 1, 1, 50},
          {"end_steal1", "pct_lifesteal", 1, 1, 100},
          {"end_proj2", "extra_proj", 1, 1, 200}}},
        {4,
         {{"end_atk2", "flat_atk", 25, 5, 30},
          {"end_hp2", "flat_hp", 25, 5, 30},
          {"end_def2", "flat_def", 25, 5, 30},
          {"end_lck2", "flat_luck", 25, 5, 30},
          {"end_extra_choice", "extra_choice", 1, 1, 200}}},
        {5,
         {{"end_aspd2", "pct_atk_speed", 1, 3, 50},
          {"end_dmg2", "pct_damage", 1, 3, 50},
          {"end_php2", "pct_hp", 1, 3, 50},
          {"end_pdef2", "pct_def", 1, 3, 50},
          {"end_proj3", "extra_proj", 1, 1, 400}}},
        {6,
         {{"end_hold", "hold", 1, 1, 400},
          {"end_xp2", "pct_xp", 1, 3, 75},
          {"end_matter2", "pct_matter", 1, 3, 75},
          {"end_reroll4", "reroll", 1, 1, 300}}},
        {7,
         {{"end_res1", "pct_resilience", 1, 1, 150},
          {"end_mvt2", "pct_move_speed", 1, 2, 100},
          {"end_size2", "pct_size", 1, 2, 100},
          {"end_endergy2", "pct_endergy", 1, 2, 100},
          {"end_radar_dist", "radar_distance", 1, 1, 500}}},
        {8,
         {{"end_atk3", "flat_atk", 50, 5, 80},
          {"end_hp3", "flat_hp", 50, 5, 80},
          {"end_def3", "flat_def", 50, 5, 80},
          {"end_lck3", "flat_luck", 50, 5, 80},
          {"end_reroll5", "reroll", 1, 1, 400}}},
        {9,
         {{"end_dmg3", "pct_damage", 1, 3, 200},
          {"end_aspd3", "pct_atk_speed", 1, 3, 200},
          {"end_freeze", "freeze", 1, 1, 600}}},
        {199,
         {{"end_xp41", "pct_xp", 1, 3, 3'500'000},
          {"end_cdmg77", "pct_crit_damage", 2, 3, 3'500'000},
          {"end_vie20", "pct_final_hp", 4, 3, 3'500'000},
          {"end_dmg95", "pct_damage", 1, 3, 3'500'000}}},
    };
    // Indexed by page, for the first ten pages. Page 5 has four records of 3 levels at 50 and one
    // single record at 400, so 600 + 400 = 1,000.
    const int64_t fulls[10] = {300, 350, 300, 450, 800, 1000, 1150, 1250, 2000, 1800};
    for (const auto& [p, rows] : pages) {
        SCOPED_TRACE("page " + std::to_string(p));
        const auto& recs = table().page(p);
        // The sizes have to match before the loop, which uses one index for both lists.
        ASSERT_EQ(recs.size(), rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(recs[i].id, rows[i].id);
            EXPECT_EQ(recs[i].stat, rows[i].stat);
            EXPECT_DOUBLE_EQ(recs[i].value, rows[i].value);
            EXPECT_EQ(recs[i].max, rows[i].max);
            EXPECT_EQ(recs[i].cost, rows[i].cost);
        }
        // Page 199 has no entry in the ten totals. Its full price is checked with the other
        // totals.
        if (p < 10) {
            EXPECT_EQ(table().page_total_cost(p), fulls[p]);
        }
    }
    // This record has the same label key as the other pct_xp records although it gives 2 instead
    // of 1.
    const EndergyUpgrade* p14 = table().find("end_xp_p14");
    ASSERT_NE(p14, nullptr);
    EXPECT_EQ(p14->name_key, "END_XP");
    EXPECT_DOUBLE_EQ(p14->value, 2);
}

// The price most of a page's repeatable records share.
int64_t level_price(const std::vector<EndergyUpgrade>& recs) {
    // The map counts the repeatable records at each price. It is sorted by price and max_element
    // returns the first of equal counts, so a tie goes to the lower price. The page must have at
    // least one repeatable record, because the result is read without a check for an empty map.
    // Pages 2 and 3 have none and must not be passed in.
    std::map<int64_t, int> n;
    for (const auto& r : recs)
        if (r.max > 1) ++n[r.cost];
    return std::max_element(n.begin(), n.end(),
                            [](auto& a, auto& b) { return a.second < b.second; })
        ->first;
}

TEST_F(EndergyTableData, LevelPriceRisesPageByPageFromPage83) {
    // The loop stops at 198 because each step also reads the next page. Earlier pages do not keep
    // the rule: the shared price is 100 on page 7 and 80 on page 8.
    for (int p = 83; p < 199; ++p)
        EXPECT_LT(level_price(table().page(p)), level_price(table().page(p + 1))) << "page " << p;
}

TEST_F(EndergyTableData, PrefixMaximaMatchTheRewardBaseSteps) {
    // The first number is how many pages are counted from the start, so 12 covers the indexes 0 to
    // 11. At 10 the answer is the 2,000 of page 8, since page 9 costs 1,800. At 191 the dearest
    // page has just come in, and the later pages up to 200 leave the maximum unchanged.
    const std::pair<int64_t, int64_t> steps[] = {
        {1, 300},         {2, 350},          {5, 800},         {10, 2'000},   {11, 3'500},
        {12, 4'250},      {13, 4'250},       {20, 9'200},      {50, 112'000}, {100, 1'656'000},
        {150, 8'786'000}, {191, 57'408'000}, {200, 57'408'000}};
    for (auto [count, cost] : steps) EXPECT_EQ(table().max_page_cost(count), cost) << count;
}

}  // namespace
}  // namespace velk
