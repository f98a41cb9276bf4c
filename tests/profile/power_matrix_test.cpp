/*
 * Checks the texts and totals a PowerMatrix builds from its per-level gains, and how one is read
 * from JSON. Tests fill a TestItemContext with texts, levels and owned ids, then compare whole
 * strings, so separators and order count as much as the numbers. The matrix holds the raw gains
 * and the context supplies the levels, so changing a level between two calls changes the text of
 * the same matrix.
 */
#include "profile/power_matrix.h"

#include <gtest/gtest.h>

#include "profile/item_test_context.h"

using namespace velk;
using velk::test::TestItemContext;

namespace {

// Fields not set here keep the struct's defaults; a test sets the flags or stored name it needs
// afterwards.
PowerMatrix matrix(const std::string& id, int64_t atk, int64_t hp = 0, int64_t def = 0,
                   int64_t luck = 0) {
    PowerMatrix m;
    m.matrix_id = id;
    m.atk_per_level = atk;
    m.hp_per_level = hp;
    m.def_per_level = def;
    m.luck_per_level = luck;
    return m;
}

}  // namespace

// Reality level 2 multiplies gains by 1.5 (3 becomes 4.5, 4 becomes 6) and a zero gain is left
// out. An explicit level of 0 overrides the context's 2 and gives the raw gains.
TEST(PowerMatrix, SummaryScalesGainsByRealityUnlessShopOrEternal) {
    TestItemContext ctx;
    ctx.texts["PER_LV"] = "per level";
    ctx.reality_levels["m"] = 2;
    PowerMatrix m = matrix("m", 3, 4, 0, 1);
    EXPECT_EQ(m.get_summary(ctx), "+4.5 ATK / +6 HP / +1.5 LCK per level");
    EXPECT_EQ(m.get_summary(ctx, 0), "+3 ATK / +4 HP / +1 LCK per level");
    m.shop_item = true;
    EXPECT_EQ(m.get_summary(ctx), "+3 ATK / +4 HP / +1 LCK per level");
    m.shop_item = false;
    m.is_eternal = true;
    EXPECT_EQ(m.get_summary(ctx), "+3 ATK / +4 HP / +1 LCK per level");
    // This flag outweighs is_eternal, so the 1.5 factor is back.
    m.scales_with_rl = true;
    EXPECT_EQ(m.get_summary(ctx), "+4.5 ATK / +6 HP / +1.5 LCK per level");
    EXPECT_EQ(matrix("zero", 0).get_summary(ctx), " per level");
    // The sum uses the raw gains, 3 + 4 + 0 + 1, even while the summary is scaled.
    EXPECT_EQ(m.get_total_points(), 8);
}

TEST(PowerMatrix, SinMatrixScalesAndNamesByHellLevel) {
    TestItemContext ctx;
    ctx.texts["PER_LV"] = "/lv";
    ctx.texts["MATRIX_matrix_eternel_demon"] = "Demon";
    ctx.hell_scaled.insert("matrix_eternel_demon");
    ctx.hell_levels["matrix_eternel_demon"] = 3;
    // At hell level 3 the gain of 20 shows as 24, a factor of 1.2; the name takes a numeral, which
    // level 1 leaves out.
    PowerMatrix demon = matrix("matrix_eternel_demon", 20);
    demon.is_eternal = true;
    EXPECT_EQ(demon.get_summary(ctx), "+24 ATK /lv");
    EXPECT_EQ(demon.get_display_name(ctx), "\xE2\x98\x85 Demon III");
    ctx.hell_levels["matrix_eternel_demon"] = 1;
    EXPECT_EQ(demon.get_display_name(ctx), "\xE2\x98\x85 Demon");
    demon.matrix_name = "Stored";
    EXPECT_EQ(demon.get_display_name(PreviewItemContext()), "\xE2\x98\x85 Stored");
}

TEST(PowerMatrix, CycleListsOnlyTheSynergySourcesOwnedInOrder) {
    TestItemContext ctx;
    ctx.texts["PER_LV"] = "/lv";
    ctx.texts["MATRIX_matrix_eternel_demon"] = "Demon";
    ctx.texts["MATRIX_matrix_eternel_paix"] = "Peace";
    ctx.texts["MATRIX_matrix_pvp_infini"] = "Infinity";
    ctx.hell_levels["matrix_eternel_demon"] = 5;
    ctx.hell_levels["matrix_eternel_paix"] = 2;
    PowerMatrix cycle = matrix("matrix_eternel_cycle", 1, 1, 1, 1);
    // Levels alone add nothing: with no source owned, only the cycle's own gains are listed.
    EXPECT_EQ(cycle.get_summary(ctx), "+1 ATK / +1 HP / +1 DEF / +1 LCK /lv");
    ctx.owned = {"matrix_pvp_infini", "matrix_eternel_paix"};
    EXPECT_EQ(cycle.get_summary(ctx),
              "+1 ATK / +1 HP / +1 DEF / +1 LCK /lv\n"
              "+2 HP/DEF/LCK /lv (Peace)\n"
              "+10 ATK/HP/DEF/LCK /lv (Infinity)");
    ctx.owned.insert("matrix_eternel_demon");
    EXPECT_EQ(cycle.get_summary(ctx),
              "+1 ATK / +1 HP / +1 DEF / +1 LCK /lv\n"
              "+5 ATK /lv (Demon)\n"
              "+2 HP/DEF/LCK /lv (Peace)\n"
              "+10 ATK/HP/DEF/LCK /lv (Infinity)");
    // Sums the three owned sources: ATK is 5 + 10, HP and LCK are 2 + 10.
    CycleSynergy s = ctx.cycle_synergy();
    EXPECT_DOUBLE_EQ(s.atk, 15);
    EXPECT_DOUBLE_EQ(s.hp, 12);
    EXPECT_DOUBLE_EQ(s.luck, 12);
}

TEST(PowerMatrix, PassiveMatrixDescriptionAddsItsPerLevelLine) {
    TestItemContext ctx;
    ctx.texts["PVP_PASSIVE_LINE"] = "Passive: %s";
    ctx.texts["PVP_PASSIVE_MATRIX"] = "+%s to all stats per level";
    PowerMatrix p = matrix("matrix_pvp_planetaire", 2);
    p.description = "A planet.";
    EXPECT_EQ(p.get_display_description(ctx), "A planet.\nPassive: +5 to all stats per level");
    EXPECT_EQ(matrix("matrix_adn", 1).get_display_description(ctx), "");
}

TEST(PowerMatrix, FileReadsGainsAndRefusesFractionsAndUnknownKeys) {
    std::string error;
    auto ok = parse_json(R"({"matrix_id": "matrix_adn", "atk_per_level": 2, "hp_per_level": 3,
                             "tier": 5, "is_eternal": false})");
    auto m = PowerMatrix::from_json(*ok.value, "matrix_adn.json", error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->hp_per_level, 3);
    EXPECT_EQ(m->tier, 5);
    // Two faults in one file: both must be in the error text, so reading goes on after the first.
    auto bad = parse_json(R"({"matrix_id": "m", "atk_per_level": 1.5, "colour": "red"})");
    EXPECT_FALSE(PowerMatrix::from_json(*bad.value, "m.json", error));
    EXPECT_NE(error.find("\"atk_per_level\" must be a whole number"), std::string::npos);
    EXPECT_NE(error.find("unknown key \"colour\""), std::string::npos);
}
