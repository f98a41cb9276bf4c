/*
 * Pins how an equipment item turns its stats, the profile's levels and the translations into
 * display text, and how it is read from JSON. Most display tests fill a TestItemContext, set
 * fields on a bare item and compare the whole text, so a change in order, rounding or factor shows
 * up. The item takes levels from the context at the time of the call: the same item gives other
 * figures once a level there changes. Two factors are at work, reality level and hell level, and
 * some stats take neither.
 */
#include "profile/equipment_item.h"

#include <gtest/gtest.h>

#include "profile/item_test_context.h"

using namespace velk;
using velk::test::TestItemContext;

namespace {

// Stats stay at their defaults, and the item is neither eternal nor from the shop, so a reality
// level in the context scales it.
EquipmentItem item(const std::string& id) {
    EquipmentItem it;
    it.item_id = id;
    return it;
}

}  // namespace

TEST(EquipmentItem, StatNumbersAreWholeNearAWholeNumberElseOneDecimal) {
    // A value about 0.05 or less from a whole number prints as that number, so 11.96 gives 12 and
    // 0.04 gives 0. Ties go up: 26.25 is exact in binary and must give 26.3, where rounding half
    // to even would give 26.2. The last case is large enough for a default stream format to switch
    // to an exponent.
    const std::pair<double, const char*> cases[] = {
        {12, "12"},    {11.96, "12"}, {11.94, "11.9"}, {11.95, "12"},   {12.5, "12.5"},
        {3.75, "3.8"}, {0.04, "0"},   {0.06, "0.1"},   {26.25, "26.3"}, {8500000 * 2.5, "21250000"},
    };
    for (const auto& [v, text] : cases) EXPECT_EQ(stat_number_text(v), text) << v;
}

TEST(EquipmentItem, RealityLevelScalesOnlyDroppedOrScalingEternalItems) {
    TestItemContext ctx;
    ctx.reality_levels["x"] = 3;
    struct Case {
        bool eternal, scales, shop;
        const char* summary;
    };
    // Level 3 gives main stats the factor 1 + 0.5 x 3 = 2.5 and the others 1 + 0.25 x 3 = 1.75; 3
    // x 1.75 = 5.25 is then shown as 5.3. The shop flag wins over the other two, as the last row
    // shows.
    const Case cases[] = {
        {false, false, false, "+25 ATK\n+5.3% CRIT"},  // 10 x 2.5, 3 x 1.75
        {true, false, false, "+10 ATK\n+3% CRIT"},    {true, true, false, "+25 ATK\n+5.3% CRIT"},
        {false, false, true, "+10 ATK\n+3% CRIT"},    {true, true, true, "+10 ATK\n+3% CRIT"},
    };
    for (const auto& c : cases) {
        EquipmentItem it = item("x");
        it.flat_atk = 10;
        it.crit_chance = 3;
        it.is_eternal = c.eternal;
        it.scales_with_rl = c.scales;
        it.shop_item = c.shop;
        EXPECT_EQ(it.get_stat_summary(ctx), c.summary) << c.eternal << c.scales << c.shop;
    }
    // A chosen reality level replaces the profile's, still only for items that scale.
    EquipmentItem dropped = item("x");
    dropped.flat_atk = 10;
    // A passed level of 0 is a real choice, not a request for the profile's level 3, which would
    // give +25.
    EXPECT_EQ(dropped.get_stat_summary(ctx, 0), "+10 ATK");
    EXPECT_EQ(dropped.get_stat_summary(ctx, 1), "+15 ATK");
    dropped.shop_item = true;
    EXPECT_EQ(dropped.get_stat_summary(ctx, 4), "+10 ATK");
}

TEST(EquipmentItem, SummaryListsEveryStatInOrderWithItsFactor) {
    TestItemContext ctx;
    ctx.texts["STAT_LIFE"] = "LIFE";
    ctx.reality_levels["all"] = 2;  // main x2, other x1.5
    EquipmentItem it = item("all");
    it.flat_atk = 1;
    it.flat_hp = 2;
    it.flat_def = 3;
    it.flat_luck = 4;
    it.percent_atk = 5;
    it.percent_hp = 6;
    it.percent_def = 7;
    it.percent_luck = 8;
    it.crit_chance = 2;
    it.xp_bonus = 4;
    it.crit_damage = 6;
    it.move_speed = 8;
    it.attack_speed = 10;
    it.lifesteal = 3;
    it.resilience = 12;
    it.extra_projectiles = 2;
    // Size and event chance are stored as fractions and shown as percentages: 0.1 x 100 x 1.5
    // gives 15%.
    it.projectile_size_bonus = 0.1;
    it.damage_percent_bonus = 14;
    it.overall_dmg = 5;
    it.overall_res = 6;
    it.special_event_chance = 0.05;
    it.final_hp_percent = 16;
    it.loot_chance_bonus = 1;
    it.matter_percent_bonus = 18;
    it.endergy_percent_bonus = 20;
    it.projectile_speed_bonus = 50;  // never listed
    it.aura_size_bonus = 0.2;        // never listed
    // The main stats are the first eight, flat and percent alike. Lifesteal, projectiles, the two
    // overall stats, event chance and loot keep their stored value even though the item scales.
    const char* expected =
        "+2 ATK\n+4 HP\n+6 DEF\n+8 LCK\n"
        "+10% ATK\n+12% HP\n+14% DEF\n+16% LCK\n"
        "+3% CRIT\n+6% XP\n+9% CRIT DMG\n+12% MSPD\n+15% ATK SPD\n"
        "+3% LIFESTEAL\n+18% RES\n+2 PROJ\n+15% SIZE\n+21% DMG\n"
        "+5% OVERALL DMG\n+6% OVERALL RES\n+5% EVENT\n+24% LIFE\n+1% LOOT\n"
        "+27% MATTER\n+30% ENDERGY";
    EXPECT_EQ(it.get_stat_summary(ctx), expected);
    // With last stand active the endergy bonus keeps its 30% but is labelled ABSOLUTE.
    ctx.last_stand = true;
    EXPECT_NE(it.get_stat_summary(ctx).find("+30% ABSOLUTE"), std::string::npos);

    // The absolute share: one entry per summary line, empty for stats that never scale.
    ctx.last_stand = false;
    // The share is taken from the scaled figure, not the stored one. Blank entries keep each share
    // at the index of its summary line; leaving them out would shift the shares after the gap.
    auto lines = it.get_abs_detail_lines(ctx, 50);
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[0], "+1");      // 2 x 0.5
    EXPECT_EQ(lines[4], "+5%");     // 10 x 0.5
    EXPECT_EQ(lines[8], "+1.5%");   // 3 x 0.5
    EXPECT_EQ(lines[13], "");       // lifesteal
    EXPECT_EQ(lines[15], "");       // projectiles
    EXPECT_EQ(lines[16], "+7.5%");  // size 15 x 0.5
    EXPECT_EQ(lines[20], "");       // event
    EXPECT_EQ(lines[24], "+15%");
    EXPECT_TRUE(it.get_abs_detail_lines(ctx, 0).empty());
}

TEST(EquipmentItem, AnItemWithoutStatsSaysSo) {
    TestItemContext ctx;
    ctx.texts["NO_BONUS"] = "No bonus";
    EquipmentItem it = item("empty");
    EXPECT_EQ(it.get_stat_summary(ctx), "No bonus");
    // The no-bonus text is not a stat line, so it gets no entry among the shares, not even a blank
    // one.
    EXPECT_TRUE(it.get_abs_detail_lines(ctx, 30).empty());
}

TEST(EquipmentItem, HellLevelScalesSinItemsAndNamesThem) {
    TestItemContext ctx;
    ctx.texts["ITEM_elem_eternel_colere"] = "Wrath";
    ctx.hell_scaled.insert("elem_eternel_colere");
    EquipmentItem it = item("elem_eternel_colere");
    it.is_eternal = true;
    it.flat_atk = 10;
    it.crit_chance = 10;
    it.lifesteal = 2;
    it.overall_dmg = 4;
    it.loot_chance_bonus = 1;
    struct Case {
        int64_t hell;
        const char* name;
        const char* summary;
    };
    // Hell level h multiplies atk and crit alike by 1 + 0.1 x (h - 1): level 4 gives 10 x 1.3 = 13
    // and level 13 gives 10 x 2.2 = 22. The name has no suffix at level 1, a Roman numeral at 4
    // and plain digits at 13.
    const Case cases[] = {
        {1, "\xE2\x98\x85 Wrath", "+10 ATK\n+10% CRIT\n+2% LIFESTEAL\n+4% OVERALL DMG\n+1% LOOT"},
        {4, "\xE2\x98\x85 Wrath IV",
         "+13 ATK\n+13% CRIT\n+2% LIFESTEAL\n+4% OVERALL DMG\n+1% LOOT"},
        {13, "\xE2\x98\x85 Wrath 13",
         "+22 ATK\n+22% CRIT\n+2% LIFESTEAL\n+4% OVERALL DMG\n+1% LOOT"},
    };
    for (const auto& c : cases) {
        ctx.hell_levels["elem_eternel_colere"] = c.hell;
        EXPECT_EQ(it.get_display_name(ctx), c.name);
        EXPECT_EQ(it.get_stat_summary(ctx), c.summary);
    }
    // Reality level changes nothing of the unscaled stats either.
    EquipmentItem dropped = it;
    dropped.is_eternal = false;
    ctx.reality_levels["elem_eternel_colere"] = 4;
    // Back at hell level 1 that factor is 1, so the result shows reality level 4 alone: atk 10 x
    // 3, crit 10 x 2.
    ctx.hell_levels["elem_eternel_colere"] = 1;
    EXPECT_EQ(dropped.get_stat_summary(ctx),
              "+30 ATK\n+20% CRIT\n+2% LIFESTEAL\n+4% OVERALL DMG\n+1% LOOT");
}

TEST(EquipmentItem, DisplayNameFallsBackFromTranslationToStoredNameToId) {
    TestItemContext ctx;
    EquipmentItem it = item("elem_photon");
    EXPECT_EQ(it.get_display_name(ctx), "elem_photon");
    it.item_name = "Photon";
    EXPECT_EQ(it.get_display_name(ctx), "Photon");
    ctx.texts["ITEM_elem_photon"] = "Photon lumineux";
    EXPECT_EQ(it.get_display_name(ctx), "Photon lumineux");
    // Without the profile: no hell suffix even for a sin item.
    EquipmentItem sin = item("elem_eternel_envie");
    sin.item_name = "Envy";
    EXPECT_EQ(sin.get_display_name(PreviewItemContext()), "Envy");
}

TEST(EquipmentItem, EliteSynergyAndPassiveLinesFollowTheStats) {
    TestItemContext ctx;
    ctx.texts["ITEM_noyau_eternel_orgueil"] = "Pride";
    ctx.texts["ITEM_coeur_eternel_gourmandise"] = "Gluttony";
    ctx.texts["PVP_PASSIVE_LINE"] = "Passive: %s";
    EquipmentItem chaotic = item("noyau_elite_chaotic_univers");
    chaotic.percent_atk = 10;
    EXPECT_EQ(chaotic.get_stat_summary(ctx), "+10% ATK");
    ctx.owned.insert("noyau_eternel_orgueil");
    ctx.hell_levels["noyau_eternel_orgueil"] = 3;
    // The line appears only once the eternal item is owned, and its bonus follows that item's hell
    // level: 3 x 100%.
    EXPECT_EQ(chaotic.get_stat_summary(ctx), "+10% ATK\n+300% ATK (Pride)");

    EquipmentItem devouring = item("coeur_elite_devouring_multiverse");
    ctx.owned.insert("coeur_eternel_gourmandise");
    // No hell level is set for this one, so the context answers 1 and the line reads 100%. The
    // synergy line also keeps the no-bonus text away from an item without stats.
    EXPECT_EQ(devouring.get_stat_summary(ctx), "+100% HP/DEF (Gluttony)");

    EXPECT_EQ(EquipmentItem::pvp_passive_text("elem_eternel_pvp_humain"),
              "+200% ATK, +10% CRIT DMG");
    EXPECT_EQ(EquipmentItem::pvp_passive_text("elem_eternel_pvp_cosmique"),
              "+25% XP, +50% MATTER, +50% ENDERGY, +1% LOOT");
    EXPECT_EQ(EquipmentItem::pvp_passive_text("elem_photon"), "");
    EquipmentItem humain = item("elem_eternel_pvp_humain");
    EXPECT_EQ(humain.get_stat_summary(ctx), "Passive: +200% ATK, +10% CRIT DMG");
}

TEST(EquipmentItem, FileReadsEveryFieldAndRefusesWhatItCannotRead) {
    auto parsed = parse_json(R"({"item_id": "noyau_lithium", "item_name": "Lithium",
        "slot_type": "noyau", "tier": 3, "icon_tint": "fed132", "flat_atk": 7,
        "percent_atk": 20, "crit_chance": 3, "extra_projectiles": 1, "shop_item": true,
        "shop_price": 1500, "special_event_chance": 0.05})");
    ASSERT_TRUE(parsed);
    std::string error;
    auto it = EquipmentItem::from_json(*parsed.value, "noyau_lithium.json", error);
    ASSERT_TRUE(it) << error;
    EXPECT_EQ(it->slot_type, SlotType::NOYAU);
    EXPECT_EQ(it->tier, 3);
    EXPECT_EQ(it->flat_atk, 7);
    EXPECT_DOUBLE_EQ(it->percent_atk, 20);
    EXPECT_EQ(it->extra_projectiles, 1);
    EXPECT_TRUE(it->shop_item);
    EXPECT_EQ(it->shop_price, 1500);
    EXPECT_EQ(it->icon_tint, Color::hex("fed132"));
    EXPECT_DOUBLE_EQ(it->special_event_chance, 0.05);

    // Each text is well-formed JSON, so the refusal has to come from from_json. Wrong types are
    // not converted: the text "3" is no number and 1 is no bool. An unknown key is an error too,
    // so a misspelt stat can't get lost silently.
    const std::pair<const char*, const char*> bad[] = {
        {R"([1, 2])", "not a JSON object"},
        {R"({"item_name": "x"})", "\"item_id\" is missing"},
        {R"({"item_id": "x", "flat_atkk": 3})", "unknown key \"flat_atkk\""},
        {R"({"item_id": "x", "flat_atk": 2.5})", "\"flat_atk\" must be a whole number"},
        {R"({"item_id": "x", "crit_chance": "3"})", "\"crit_chance\" must be a number"},
        {R"({"item_id": "x", "slot_type": 0})", "\"slot_type\" must be one of"},
        {R"({"item_id": "x", "icon_tint": "yellow"})", "\"icon_tint\" must be a colour"},
        {R"({"item_id": "x", "is_eternal": 1})", "\"is_eternal\" must be true or false"},
    };
    for (const auto& [text, message] : bad) {
        auto json = parse_json(text);
        ASSERT_TRUE(json) << text;
        std::string err;
        EXPECT_FALSE(EquipmentItem::from_json(*json.value, "x.json", err)) << text;
        EXPECT_NE(err.find(message), std::string::npos) << err;
        // The message must begin with the file name; rfind from position 0 can match only there.
        EXPECT_EQ(err.rfind("x.json: ", 0), 0u) << err;
    }
}

// The drop popup fills one kept text again and again: each summary must replace the last one
// whole, whatever it held (longer, shorter, the no-bonus text, a passive line).
TEST(EquipmentItem, ASummaryFilledOverAnotherIsTheSameAsAFreshOne) {
    TestItemContext ctx;
    ctx.texts["NO_BONUS"] = "No bonus";
    ctx.texts["STAT_LIFE"] = "Life";
    ctx.texts["PVP_PASSIVE_LINE"] = "Passive: %s";
    struct Case {
        EquipmentItem item;
        const char* summary;
    };
    std::vector<Case> cases;
    {
        EquipmentItem it = item("elem_many");
        it.flat_atk = 12;
        it.percent_hp = 2.5;
        it.extra_projectiles = 2;
        it.final_hp_percent = 20;
        it.endergy_percent_bonus = 7;
        cases.push_back({it, "+12 ATK\n+2.5% HP\n+2 PROJ\n+20% Life\n+7% ENDERGY"});
    }
    cases.push_back({item("empty"), "No bonus"});
    cases.push_back({item("elem_eternel_pvp_humain"), "Passive: +200% ATK, +10% CRIT DMG"});
    {
        EquipmentItem it = item("elem_eternel_pvp_humain");
        it.percent_atk = 5;
        cases.push_back({it, "+5% ATK\nPassive: +200% ATK, +10% CRIT DMG"});
    }
    {
        EquipmentItem it = item("elem_one");
        it.lifesteal = 1;
        cases.push_back({it, "+1% LIFESTEAL"});
    }
    // Lives across both rounds and is not cleared here, so replacing the old content is up to
    // fill_stat_summary.
    std::string kept;
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < cases.size(); ++i) {
            // Forwards, then backwards, so that every case follows a longer and a shorter one.
            const Case& c = cases[round == 0 ? i : cases.size() - 1 - i];
            // The second round begins with the case that ended the first, so one summary is also
            // filled over itself.
            c.item.fill_stat_summary(kept, ctx);
            EXPECT_EQ(kept, c.summary) << c.item.item_id << " round " << round;
            EXPECT_EQ(c.item.get_stat_summary(ctx), c.summary) << c.item.item_id;
        }
    }
}
