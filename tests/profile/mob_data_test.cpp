/*
 * Checks the combat and reward figures derived from a mob's level and tier, and the reading of a
 * mob file with its loot. The figures come from public fields that a test may set freely, while
 * from_json applies ranges: tier 40 works when set in code but would be refused in a file. Loot
 * ids are resolved through the lookup passed to from_json.
 */
#include "profile/mob_data.h"

#include <gtest/gtest.h>

using namespace velk;

TEST(MobData, BaseStatsFollowTheLevelPolynomialsAndTierFactor) {
    struct Case {
        int64_t tier, level;
        double hp, dmg, xp, gold;
    };
    // Before percent and tier factor, level L gives hp 10 + 50L + 0.05L^2, damage 20 + 5L +
    // 0.005L^2, xp 5L + L^2 / 12 and gold 18 + 2L + 2.5 sqrt(L). At level 10, hp is 10 + 500 + 5 =
    // 515. Only hp and damage take the tier factor, so tiers 7 and 9 share xp and gold.
    const Case cases[] = {
        {1, 1, 21.0175, 8.75175, 5.083333, 22.5},
        {6, 10, 515.0 * 0.89, 70.5 * 0.89, 50 + 100 / 12.0, 38 + 2.5 * std::sqrt(10.0)},
        {7, 10, 515.0, 70.5, 58.333333, 45.905694},
        {9, 10, 515.0 * 0.85, 70.5 * 0.85, 58.333333, 45.905694},
        {15, 1, 60.05 * 0.55, 25.005 * 0.55, 5.083333, 22.5},
        {99, 1, 60.05 * 0.55, 25.005 * 0.55, 5.083333, 22.5},
        {40, 1, 60.05 * 0.55, 25.005 * 0.55, 5.083333, 22.5},
        // The square is a whole number before the division by 12: 7^2 / 12, not rounded away.
        {1, 7, (10 + 350 + 2.45) * 0.35, (20 + 35 + 0.245) * 0.35, 35 + 49 / 12.0,
         (18 + 14 + 2.5 * std::sqrt(7.0))},
    };
    for (const auto& c : cases) {
        MobData m;
        m.tier = c.tier;
        m.level = c.level;
        EXPECT_NEAR(m.get_max_hp(), c.hp, 1e-4) << c.tier << "/" << c.level;
        EXPECT_NEAR(m.get_damage(), c.dmg, 1e-4) << c.tier << "/" << c.level;
        EXPECT_NEAR(m.get_xp_value(), c.xp, 1e-4) << c.tier << "/" << c.level;
        EXPECT_NEAR(m.get_gold_value(), c.gold, 1e-4) << c.tier << "/" << c.level;
    }
    MobData strong;
    strong.level = 4;
    strong.tier = 2;
    strong.hp_percent = 2.0;
    strong.dmg_percent = 0.5;
    strong.xp_percent = 3.0;
    strong.gold_percent = 1.5;
    // Each percent field scales just its own figure; for hp and damage it multiplies with 0.458,
    // the factor of tier 2.
    EXPECT_NEAR(strong.get_max_hp(), (10 + 200 + 0.8) * 2.0 * 0.458, 1e-9);
    EXPECT_NEAR(strong.get_damage(), (20 + 20 + 0.08) * 0.5 * 0.458, 1e-9);
    EXPECT_NEAR(strong.get_xp_value(), 3.0 * (20 + 16 / 12.0), 1e-9);
    EXPECT_NEAR(strong.get_gold_value(), 1.5 * (18 + 8 + 5), 1e-9);
}

TEST(MobData, TierFactorIsNotMonotonic) {
    // Tiers 1 to 6 climb by 0.108 each, from 0.35 to 0.89; 7 and 8 hold the peak of 1, after which
    // the factor falls in two steps, at 9 and at 15.
    const std::pair<int64_t, double> factors[] = {{1, 0.35},  {2, 0.458}, {3, 0.566}, {4, 0.674},
                                                  {5, 0.782}, {6, 0.89},  {7, 1.0},   {8, 1.0},
                                                  {9, 0.85},  {14, 0.85}, {15, 0.55}, {34, 0.55}};
    for (const auto& [tier, f] : factors) {
        MobData m;
        m.tier = tier;
        EXPECT_NEAR(m.tier_factor(), f, 1e-12) << tier;
    }
}

TEST(MobData, FileResolvesLootAndChecksTheAuthoringRanges) {
    auto adn = std::make_shared<PowerMatrix>();
    adn->matrix_id = "matrix_adn";
    auto photon = std::make_shared<EquipmentItem>();
    photon->item_id = "elem_photon";
    // One callback for matrices, one for items; a null result means an unknown id, which makes
    // from_json fail.
    ItemLookup lookup{
        [&](const std::string& id) { return id == "matrix_adn" ? MatrixRef(adn) : nullptr; },
        [&](const std::string& id) {
            return id == "elem_photon" ? EquipmentRef(photon) : nullptr;
        }};
    std::string error;
    auto ok = parse_json(R"({"mob_name": "Slime", "tier": 3, "level": 12, "path_tag": "MER",
        "hp_percent": 1.5, "spawn_weight": 80, "loot_matrix": "matrix_adn",
        "loot_matrix_chance": 0.5, "loot_equipment": "elem_photon", "loot_equipment_chance": 1,
        "rotate_to_player": true, "base_angle": 1.57, "is_elite": true})");
    auto mob = MobData::from_json(*ok.value, "slime.json", lookup, error);
    ASSERT_TRUE(mob) << error;
    EXPECT_EQ(mob->path_tag, MobData::PathTag::MER);
    // Compares pointers: the mob must share the object the lookup returned, not hold a copy.
    EXPECT_EQ(mob->loot_matrix, adn);
    EXPECT_EQ(mob->loot_equipment, photon);
    EXPECT_EQ(mob->spawn_weight, 80);
    EXPECT_TRUE(mob->is_elite);
    // The file leaves this key out, so the neutral factor of 1 applies.
    EXPECT_DOUBLE_EQ(mob->dmg_percent, 1.0);

    // Tier has two checks, the range 1 ... 99 and the gap 35 ... 98 inside it, so 0 and 35 are
    // refused with different messages.
    const std::pair<const char*, const char*> bad[] = {
        {R"({"tier": 35})", "\"tier\" must be 1 ... 34, or 99"},
        {R"({"tier": 0})", "\"tier\" must lie in 1 ... 99"},
        {R"({"hp_percent": 0.05})", "\"hp_percent\" must lie in 0.1 ... 5"},
        {R"({"spawn_weight": 0})", "\"spawn_weight\" must lie in 1 ... 100"},
        {R"({"loot_matrix_chance": 1.5})", "\"loot_matrix_chance\" must lie in 0 ... 1"},
        {R"({"path_tag": "AIR"})", "\"path_tag\" must be one of \"NONE\", \"MER\", \"TERRE\""},
        {R"({"loot_matrix": "matrix_gone"})", "names no known matrix: matrix_gone"},
        {R"({"loot_equipment": "elem_gone"})", "names no known item: elem_gone"},
        {R"({"mob_name": ""})", "\"mob_name\" is empty"},
    };
    for (const auto& [text, message] : bad) {
        auto json = parse_json(text);
        std::string err;
        EXPECT_FALSE(MobData::from_json(*json.value, "m.json", lookup, err)) << text;
        EXPECT_NE(err.find(message), std::string::npos) << err;
    }
}
