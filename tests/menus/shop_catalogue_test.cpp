// The shop's catalogue queries on the game's own definitions: the groups and their order, the
// filters (owned, reality-only, kind), the affordable mark, and the two slot ladders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hud/hud_fixture.h"
#include "menus/shop_catalogue.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"

using namespace velk;
using velk::test::HudEnv;

namespace {

// The live balance and the profile's are separate values, and the affordable mark reads the
// profile's, so a test that sets only one could see the list and the mark disagree.
void set_gold(HudEnv& env, double gold) {
    env.gm().gold = gold;
    env.save().gold = gold;
}

// An entry carries either an item or a matrix; a null item means that the matrix is the one to
// read.
std::vector<std::string> ids(const std::vector<shop::ShopEntry>& list) {
    std::vector<std::string> out;
    for (const auto& e : list) out.push_back(e.item ? e.item->item_id : e.matrix->matrix_id);
    return out;
}

std::vector<int64_t> prices(const std::vector<shop::ShopEntry>& list) {
    std::vector<int64_t> out;
    for (const auto& e : list) out.push_back(e.price);
    return out;
}

}  // namespace

TEST(ShopCatalogue, WhatThePlayerCanPayComesFirstDearestFirstThenTheRestCheapestFirst) {
    struct Case {
        double gold;
        int64_t sims;
        std::vector<int64_t> cores;  // the core list's prices in order
    };
    // The order is split at the balance: at 55'999 the 56'000 core drops from the front of the
    // payable part to the head of the rest, giving 20'000, 9'100, 2'300, then 56'000, 170'000 and
    // up.
    const Case cases[] = {
        // A balance exactly equal to a price counts as affordable.
        {56'000, 0, {56'000, 20'000, 9'100, 2'300, 170'000, 450'000, 1'400'000}},
        {0, 0, {2'300, 9'100, 20'000, 56'000, 170'000, 450'000, 1'400'000}},
        {55'999, 0, {20'000, 9'100, 2'300, 56'000, 170'000, 450'000, 1'400'000}},
        // Reality-only cores join the list from the first completed simulation on.
        {1e12, 1, {580'000'000, 280'000'000, 62'000'000, 8'500'000, 1'400'000, 450'000, 170'000,
                   56'000, 20'000, 9'100, 2'300}},
    };
    for (const Case& c : cases) {
        // Each case gets its own game, so no balance or simulation count carries over.
        HudEnv env;
        env.save().simulations_completed = c.sims;
        set_gold(env, c.gold);
        const auto list = shop::get_shop_items_by_type(env.gm(), env.save(), 0);
        EXPECT_EQ(prices(list), c.cores) << c.gold;
        for (const auto& e : list) {
            EXPECT_EQ(e.item->slot_type, SlotType::NOYAU);
            EXPECT_TRUE(e.item->shop_item);
        }
    }
}

TEST(ShopCatalogue, OwnedOffersLeaveTheListsAndTheMark) {
    HudEnv env;
    // 2'300 pays for the cheapest core alone, the next one costing 9'100. Once that core is owned
    // the mark has to go out.
    set_gold(env, 2'300);
    GameManager& gm = env.gm();
    ASSERT_TRUE(shop::category_has_affordable(gm, env.save(), 0));
    const auto before = ids(shop::get_shop_items_by_type(gm, env.save(), 0));
    ASSERT_EQ(before.front(), "shop_shard_fury");
    ASSERT_TRUE(gm.collect_equipment(gm.get_equipment_by_id("shop_shard_fury")));
    const auto after = ids(shop::get_shop_items_by_type(gm, env.save(), 0));
    // The size shows that just one offer left the list, and the count below that it was the right
    // one.
    EXPECT_EQ(after.size(), before.size() - 1);
    EXPECT_EQ(std::count(after.begin(), after.end(), "shop_shard_fury"), 0);
    EXPECT_FALSE(shop::category_has_affordable(gm, env.save(), 0));  // the rest costs more

    const auto matrices = shop::get_shop_matrices(gm);
    ASSERT_FALSE(matrices.empty());
    EXPECT_EQ(ids(matrices).front(), "shop_matrix_assault");  // the cheapest, none affordable
    EXPECT_TRUE(gm.collect_matrix(gm._all_matrices.get("shop_matrix_assault")));
    EXPECT_EQ(shop::get_shop_matrices(gm).size(), matrices.size() - 1);
}

TEST(ShopCatalogue, TheMarkFollowsTheProfileBalanceAndTheReality) {
    struct Case {
        int category;
        double gold;
        int64_t sims;
        bool marked;
    };
    // The pairs stand one unit either side of the cheapest price, 5'300 for a matrix and 2'300 for
    // a core, to pin the comparison as "at least the price".
    const Case cases[] = {
        {shop::CATEGORY_MATRIX, 5'299, 0, false}, {shop::CATEGORY_MATRIX, 5'300, 0, true},
        {0, 2'299, 0, false},                     {0, 2'300, 0, true},
        {2, 2'300, 0, true},                      {1, 0, 0, false},
    };
    for (const Case& c : cases) {
        HudEnv env;
        env.save().simulations_completed = c.sims;
        env.save().gold = c.gold;
        env.gm().gold = 0;  // the mark reads the profile's balance, not the live one
        EXPECT_EQ(shop::category_has_affordable(env.gm(), env.save(), c.category), c.marked)
            << c.category << " " << c.gold;
    }
    // A reality-only offer that the player could pay counts only once a simulation is completed.
    for (const int64_t sims : {0, 1}) {
        HudEnv env;
        env.save().simulations_completed = sims;
        GameManager& gm = env.gm();
        // With the ordinary cores collected, only reality-only ones can still be offered, so the
        // result depends on the simulation count alone.
        for (const auto& [id, item] : gm._all_equipment)
            if (item->shop_item && item->slot_type == SlotType::NOYAU && !item->reality_only)
                gm.collect_equipment(item);
        // Far above the dearest core at 580'000'000, so an unmarked category cannot be put down to
        // the price.
        env.save().gold = 1e12;
        EXPECT_EQ(shop::category_has_affordable(gm, env.save(), 0), sims == 1);
        EXPECT_EQ(shop::get_shop_items_by_type(gm, env.save(), 0).empty(), sims == 0);
    }
}

TEST(ShopCatalogue, TheSlotLaddersPriceTheNextSlotAndStopAtTheTop) {
    // The first number is the stored counter, which runs one below the slots the player has:
    // counter 1 means two slots, so the next purchase makes three. At counter 7 all eight are
    // there and no offer is returned. The attack ladder below counts the same way, from 2 up to 5.
    const std::pair<int64_t, std::optional<shop::SlotOffer>> elements[] = {
        {1, shop::SlotOffer{25'000, 3}},        {2, shop::SlotOffer{100'000, 4}},
        {3, shop::SlotOffer{500'000, 5}},       {4, shop::SlotOffer{1'000'000, 6}},
        {5, shop::SlotOffer{5'000'000, 7}},     {6, shop::SlotOffer{10'000'000, 8}},
        {7, std::nullopt},
    };
    const std::pair<int64_t, std::optional<shop::SlotOffer>> attacks[] = {
        {2, shop::SlotOffer{75'000, 4}},
        {3, shop::SlotOffer{1'000'000, 5}},
        {4, shop::SlotOffer{100'000'000, 6}},
        {5, std::nullopt},
    };
    HudEnv env;
    GameManager& gm = env.gm();
    for (const auto& [unlocked, want] : elements) {
        // The counter is set directly, without buying, so the offer has to follow from its present
        // value and not from earlier purchases.
        gm.element_slots_unlocked = unlocked;
        const auto got = shop::element_slot_offer(gm);
        // Both sides must agree on whether there is an offer before either is read; on the top
        // rung both are empty and the comparison is skipped.
        ASSERT_EQ(got.has_value(), want.has_value()) << unlocked;
        if (got) {
            EXPECT_EQ(got->price, want->price) << unlocked;
            EXPECT_EQ(got->count_after, want->count_after) << unlocked;
        }
    }
    for (const auto& [max, want] : attacks) {
        gm.max_attacks = max;
        const auto got = shop::attack_slot_offer(gm);
        ASSERT_EQ(got.has_value(), want.has_value()) << max;
        if (got) {
            EXPECT_EQ(got->price, want->price) << max;
            EXPECT_EQ(got->count_after, want->count_after) << max;
        }
    }
}
