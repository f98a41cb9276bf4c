#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "meta_fakes.h"

using namespace velk;
using velk::test::MetaTest;

TEST(AbsolutePrices, ByPositionAndLevel) {
    struct Case {
        int64_t node, level;
        double price;
    };
    const Case clicks[] = {{0, 0, 10.0},    {0, 1, 10.5},    {0, 2, 11.025},   {0, 10, 16.2889},
                           {1, 0, 16.2889}, {5, 0, 114.674}, {1, 10, 26.5330}, {2, 0, 26.5330}};
    for (const Case& c : clicks)
        EXPECT_NEAR(AbsoluteTree::abs_click_cost(c.node, c.level), c.price, 1e-3)
            << c.node << "/" << c.level;
    const std::pair<int64_t, double> full[] = {{0, 142.0679}, {1, 231.4136}, {5, 1629.149}};
    for (auto [node, price] : full)
        EXPECT_NEAR(AbsoluteTree::abs_full_node_cost(node), price, 1e-3) << node;
    EXPECT_DOUBLE_EQ(AbsoluteTree::abs_node_base_cost(0), 10.0);
}

class AbsoluteTreeTest : public MetaTest {
protected:
    AbsoluteTree& tree = meta.absolute;
    void nodes(std::vector<AbsoluteNode> list) { save.absolute_nodes = std::move(list); }
    static std::vector<AbsoluteNode> repeat(AbsoluteNode n, int times) {
        return std::vector<AbsoluteNode>(static_cast<size_t>(times), n);
    }
    using Choices = std::vector<std::string>;
};

TEST_F(AbsoluteTreeTest, EmptyTree) {
    EXPECT_EQ(tree.abs_next_type(), "overall");
    EXPECT_TRUE(tree.abs_next_choice_available());
    EXPECT_DOUBLE_EQ(tree.abs_new_node_cost(), 10.0);
    EXPECT_DOUBLE_EQ(tree.abs_current_cost(), 10.0);
    EXPECT_EQ(tree.abs_available_overall_choices(), (Choices{"dmg", "res", "vie"}));
    EXPECT_FALSE(tree.abs_can_upgrade());
    EXPECT_FALSE(tree.abs_buy_upgrade());
    EXPECT_EQ(tree.speedrun_abs_node_index(), 0);
    EXPECT_FALSE(tree.abs_respec());
    EXPECT_DOUBLE_EQ(tree.abs_total_spent(), 0.0);
}

TEST_F(AbsoluteTreeTest, BuyingFollowsTheRotationAndTheUnlockLevel) {
    save.absolute = 1000;
    EXPECT_TRUE(tree.abs_buy_choice("overall", "dmg"));
    EXPECT_DOUBLE_EQ(save.absolute, 990);
    EXPECT_EQ(run.derives, 1);
    EXPECT_FALSE(tree.abs_next_choice_available());
    for (int level = 1; level <= 5; ++level) {
        EXPECT_NEAR(tree.abs_current_cost(), AbsoluteTree::abs_click_cost(0, level), 1e-9);
        ASSERT_TRUE(tree.abs_buy_upgrade());
    }
    EXPECT_TRUE(tree.abs_next_choice_available());
    EXPECT_EQ(tree.abs_next_type(), "equip");
    EXPECT_TRUE(tree.abs_buy_choice("equip", "element_1"));
    EXPECT_NEAR(save.absolute,
                1000 - AbsoluteTree::abs_node_base_cost(0) - AbsoluteTree::abs_node_base_cost(1) -
                    (10.5 + 11.025 + 11.57625 + 12.1550625 + 12.762815625),
                1e-9);
    EXPECT_NEAR(tree.abs_total_spent() + save.absolute, 1000, 1e-9);
    // Earlier nodes still take their levels 6 to 10.
    EXPECT_TRUE(tree.abs_can_upgrade(0));
    EXPECT_TRUE(tree.abs_buy_upgrade(0));
    EXPECT_EQ(save.absolute_nodes[0].level, 6);
    EXPECT_DOUBLE_EQ(tree.abs_overall_bonus("dmg"), 8.0);
    EXPECT_EQ(tree.speedrun_abs_node_index(), 1);
    EXPECT_EQ(saved()["absolute_nodes"][0]["level"], 6);
    EXPECT_EQ(saved()["absolute_nodes"][1]["choice"], "element_1");
}

TEST_F(AbsoluteTreeTest, BuyChoiceRefusesWhatTheOfferDoesNotHold) {
    save.absolute = 1e9;
    EXPECT_FALSE(tree.abs_buy_choice("equip", "noyau"));  // the first node is an overall one
    EXPECT_FALSE(tree.abs_buy_choice("overall", "luck"));
    EXPECT_TRUE(tree.abs_buy_choice("overall", "res"));
    save.absolute_nodes.back().level = 5;
    EXPECT_FALSE(tree.abs_buy_choice("equip", "element_2"));  // needs an element_1 node first
    EXPECT_TRUE(tree.abs_buy_choice("equip", "coeur"));
    EXPECT_FALSE(tree.abs_buy_choice("attack", "0"));  // coeur is still at level 0
    save.absolute = 0;
    save.absolute_nodes.back().level = 5;
    EXPECT_FALSE(tree.abs_buy_choice("attack", "0"));  // too poor
    EXPECT_EQ(save.absolute_nodes.size(), 2u);
}

TEST_F(AbsoluteTreeTest, ElementSlotCaps) {
    // Nine closed equip cycles: element slot 1 at a raw total of 45.
    std::vector<AbsoluteNode> list;
    for (int i = 0; i < 9; ++i)
        for (const char* slot : {"element_1", "noyau", "coeur"}) list.push_back({"equip", slot, 0});
    nodes(list);
    EXPECT_EQ(tree.abs_available_equip_choices(),
              (Choices{"element_1", "noyau", "coeur", "element_2"}));
    save.absolute_nodes[0].level = 1;  // 45.5: no new element_1 node
    EXPECT_EQ(tree.abs_available_equip_choices(), (Choices{"noyau", "coeur", "element_2"}));
    save.absolute_nodes[0].level = 9;  // 49.5: one more level fits
    EXPECT_TRUE(tree.abs_can_upgrade(3));
    save.absolute_nodes[0].level = 10;  // 50: none
    EXPECT_FALSE(tree.abs_can_upgrade(3));
    EXPECT_TRUE(tree.abs_can_upgrade(4));  // noyau has no cap
    EXPECT_DOUBLE_EQ(tree.abs_equip_bonus("element_1"), 50.0);
    save.absolute_nodes.push_back({"equip", "element_1", 4});
    EXPECT_DOUBLE_EQ(tree.abs_equip_bonus("element_1"), 50.0);  // the read stays capped
    EXPECT_DOUBLE_EQ(tree.abs_equip_bonus("noyau"), 45.0);
}

TEST_F(AbsoluteTreeTest, OverallCycleAndTheResistanceCeiling) {
    nodes(
        {{"overall", "dmg", 5}, {"equip", "noyau", 5}, {"attack", "0", 5}, {"overall", "vie", 5}});
    EXPECT_EQ(tree.abs_available_overall_choices(), (Choices{"res"}));
    save.absolute_nodes.push_back({"overall", "res", 5});
    save.absolute_nodes.push_back({"overall", "vie", 5});  // a new cycle after dmg, vie, res
    EXPECT_EQ(tree.abs_available_overall_choices(), (Choices{"dmg", "res"}));

    // With overall res at 90 and dmg and vie in the cycle, nothing is left to buy.
    nodes(repeat({"overall", "res", 10}, 9));  // 9 x 10 = 90, a complete cycle of three each time
    save.absolute_nodes.push_back({"overall", "dmg", 0});
    save.absolute_nodes.push_back({"overall", "vie", 0});
    EXPECT_TRUE(tree.abs_available_overall_choices().empty());
}

TEST_F(AbsoluteTreeTest, EquipCycle) {
    nodes({{"equip", "element_1", 5}, {"equip", "noyau", 5}});
    EXPECT_EQ(tree.abs_available_equip_choices(), (Choices{"coeur", "element_2"}));
    save.absolute_nodes.push_back({"equip", "coeur", 5});
    EXPECT_EQ(tree.abs_available_equip_choices(),
              (Choices{"element_1", "noyau", "coeur", "element_2"}));
    save.absolute_nodes.push_back({"equip", "element_2", 5});
    EXPECT_EQ(tree.abs_available_equip_choices(), (Choices{"element_1", "noyau", "coeur"}));
}

TEST_F(AbsoluteTreeTest, AttackChoices) {
    EXPECT_EQ(tree.abs_available_attack_choices(), (Choices{"0"}));
    nodes({{"attack", "0", 5}});
    EXPECT_EQ(tree.abs_available_attack_choices(), (Choices{"1"}));
    save.absolute_nodes.push_back({"attack", "1", 5});
    EXPECT_EQ(tree.abs_available_attack_choices(), (Choices{"0", "1"}));
    save.attack_slots_unlocked = 3;
    EXPECT_EQ(tree.abs_available_attack_choices(), (Choices{"2"}));
    save.absolute_nodes.push_back({"attack", "2", 5});
    save.attack_slots_unlocked = 4;
    EXPECT_EQ(tree.abs_available_attack_choices(), (Choices{"0", "1", "2", "3"}));
    // A full slot is no longer offered: 19 nodes of slot 0 at level 0 plus one at 5 = 97.5.
    for (int i = 0; i < 18; ++i) save.absolute_nodes.push_back({"attack", "0", 0});
    EXPECT_EQ(tree.abs_available_attack_choices(), (Choices{"1", "2", "3"}));
    EXPECT_DOUBLE_EQ(tree.abs_attack_bonus(0), 97.5);
    EXPECT_DOUBLE_EQ(tree.abs_attack_bonus(7), 0.0);
}

TEST_F(AbsoluteTreeTest, MigrationMovesOverCapLevelsAndRefundsTheRest) {
    // Element slot 1: five level-10 nodes and one level-2 node (raw 56, 12 steps over the cap);
    // element slot 2: one level-0 node that can take ten levels.
    auto list = repeat({"equip", "element_1", 10}, 5);
    list.push_back({"equip", "element_1", 2});
    list.push_back({"equip", "element_2", 0});
    nodes(list);
    save.absolute = 0;
    const double before = tree.abs_total_spent();
    tree.abs_migrate_caps();
    const auto& n = save.absolute_nodes;
    EXPECT_EQ(n[5].level, 0);  // emptied first
    EXPECT_EQ(n[4].level, 0);  // then ten levels from the last level-10 node
    EXPECT_EQ(n[3].level, 10);
    EXPECT_EQ(n[6].level, 10);  // ten levels received
    EXPECT_DOUBLE_EQ(tree.abs_equip_bonus("element_1"), 50.0);
    // The two levels without a receiver were node 4's levels 2 and 1: given back.
    const double refund = AbsoluteTree::abs_click_cost(4, 2) + AbsoluteTree::abs_click_cost(4, 1);
    EXPECT_NEAR(save.absolute, refund, 1e-9);
    EXPECT_GT(tree.abs_total_spent(), 0.0);
    EXPECT_NE(tree.abs_total_spent(), before);
    EXPECT_TRUE(capture->contains("[Absolute] Migration des caps de slots effectuée"));
    EXPECT_EQ(saves(), 1);
    EXPECT_EQ(run.derives, 1);

    // Nothing over a cap: nothing moves, nothing is written.
    tree.abs_migrate_caps();
    EXPECT_EQ(saves(), 1);
}

TEST_F(AbsoluteTreeTest, MigrationOfAttackSlotsSkipsFullSlots) {
    // Slot 0 at 105 (ten steps over), slot 1 at 99.5 (room for one level), slot 2 at 5.
    auto list = repeat({"attack", "0", 10}, 10);
    list.push_back({"attack", "0", 0});
    for (int i = 0; i < 10; ++i) list.push_back({"attack", "1", i == 9 ? 9 : 10});
    list.push_back({"attack", "2", 0});
    nodes(list);
    tree.abs_migrate_caps();
    // The level-0 node has nothing to give, so the last level-10 node of slot 0 gives all ten.
    EXPECT_EQ(save.absolute_nodes[9].level, 0);
    EXPECT_DOUBLE_EQ(tree.abs_attack_bonus(0), 100.0);
    EXPECT_DOUBLE_EQ(tree.abs_attack_bonus(1), 100.0);  // one level, then it is full
    EXPECT_DOUBLE_EQ(tree.abs_attack_bonus(2), 9.5);    // the other nine
    EXPECT_DOUBLE_EQ(save.absolute, 0.0);               // nothing was lost
}

namespace {

// The migration as written step by step: every step looks the donor, the slot totals and the
// receiver up again over the whole list. The tree's own migration must end where this does.
double migrate_by_steps(std::vector<AbsoluteNode>& nodes) {
    auto total = [&](const std::string& type, const std::string& choice) {
        double sum = 0;
        for (const AbsoluteNode& n : nodes)
            if (n.type == type && n.choice == choice) sum += AbsoluteTree::abs_node_bonus(n);
        return sum;
    };
    struct Group {
        std::string type;
        std::vector<std::string> slots;
        double cap;
    };
    const Group groups[] = {{"equip", {"element_1", "element_2"}, 50},
                            {"attack", {"0", "1", "2", "3", "4", "5", "6", "7"}, 100}};
    double refunded = 0;
    for (const Group& g : groups)
        for (size_t s = 0; s < g.slots.size(); ++s) {
            int64_t steps = std::llround((total(g.type, g.slots[s]) - g.cap) / 0.5);
            while (steps-- > 0) {
                int64_t donor = -1;
                for (int64_t i = int64_t(nodes.size()) - 1; i >= 0 && donor < 0; --i)
                    if (nodes[size_t(i)].type == g.type && nodes[size_t(i)].choice == g.slots[s] &&
                        nodes[size_t(i)].level > 0)
                        donor = i;
                if (donor < 0) break;
                AbsoluteNode* receiver = nullptr;
                for (size_t t = s + 1; t < g.slots.size() && !receiver; ++t) {
                    if (total(g.type, g.slots[t]) + 0.5 > g.cap) continue;
                    for (AbsoluteNode& n : nodes)
                        if (!receiver && n.type == g.type && n.choice == g.slots[t] && n.level < 10)
                            receiver = &n;
                }
                AbsoluteNode& d = nodes[size_t(donor)];
                if (!receiver)
                    refunded += AbsoluteTree::abs_click_cost(donor, std::clamp<int64_t>(d.level, 0, 10));
                --d.level;
                if (receiver) ++receiver->level;
            }
        }
    return refunded;
}

}  // namespace

TEST_F(AbsoluteTreeTest, MigrationOfLongTreesEndsWhereOneStepAtATimeDoes) {
    // Trees of many nodes over the caps in every way: slots far over, full receivers, nodes
    // past level 10 or below 0 from a damaged save, other types in between.
    Random rng(91);
    const char* const attack_slots[] = {"0", "1", "2", "3", "4", "5", "6", "7"};
    for (int round = 0; round < 40; ++round) {
        std::vector<AbsoluteNode> list;
        const int count = 20 + int(rng.randi_range(0, 300));
        for (int i = 0; i < count; ++i) {
            const int64_t kind = rng.randi_range(0, 9);
            const int64_t level = rng.randi_range(-2, 13);
            if (kind < 5)
                list.push_back({"attack", attack_slots[rng.randi_range(0, round % 2 ? 3 : 7)], level});
            else if (kind < 8)
                list.push_back({"equip", rng.randi_range(0, 1) ? "element_1" : "element_2", level});
            else
                list.push_back({"overall", "dmg", level});
        }
        std::vector<AbsoluteNode> expected = list;
        const double refund = migrate_by_steps(expected);
        nodes(list);
        save.absolute = 0;
        tree.abs_migrate_caps();
        ASSERT_EQ(save.absolute_nodes.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(save.absolute_nodes[i].level, expected[i].level) << "round " << round << " node " << i;
        EXPECT_DOUBLE_EQ(save.absolute, refund) << "round " << round;
    }
}

TEST_F(AbsoluteTreeTest, RespecAndSpentTotals) {
    nodes({{"overall", "dmg", 0}});
    save.absolute = 0;
    EXPECT_TRUE(tree.abs_respec());
    EXPECT_DOUBLE_EQ(save.absolute, 9.0);
    EXPECT_TRUE(save.absolute_nodes.empty());

    const Json saved = Json::parse(R"([{"type":"overall","choice":"dmg","level":1}, 7,
                                       {"type":"equip","choice":"noyau"}])");
    EXPECT_NEAR(
        AbsoluteTree::abs_total_spent_for(saved),
        10 + 10.5 + AbsoluteTree::abs_node_base_cost(1) + AbsoluteTree::abs_node_base_cost(2),
        1e-9);
    EXPECT_DOUBLE_EQ(AbsoluteTree::abs_total_spent_for(Json::object()), 0.0);
    EXPECT_DOUBLE_EQ(AbsoluteTree::abs_total_spent_for(Json("x")), 0.0);
}
