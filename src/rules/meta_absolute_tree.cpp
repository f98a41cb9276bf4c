/*
 * Runs a chain of permanent bonus nodes bought with the absolute currency, all kept in the save as
 * an ordered list. A node's position sets its price and its type and choice name the slot it
 * strengthens, so the list order must not change. A purchase first checks the rotation of types,
 * the choices on offer and the slot caps, then the balance. Bonuses are summed from the list on
 * each query rather than cached. Every change to the list ends in one step that saves the profile
 * and then refreshes the run's derived stats.
 */
#include "rules/meta_absolute_tree.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <set>

#include "engine/log.h"
#include "profile/save_manager.h"

namespace velk {

namespace {

constexpr std::array<std::string_view, 3> OVERALL_CHOICES = {"dmg", "res", "vie"};
constexpr std::array<std::string_view, 3> CORE_EQUIP_CHOICES = {"element_1", "noyau", "coeur"};

// Levels outside 0..10 (a hand-edited or foreign save) are priced as the nearest valid level.
int64_t priced_level(int64_t level) {
    return std::clamp<int64_t>(level, 0, ABS_UPGRADE_COUNT);
}

// A node costs its base price plus one click per level, so level 3 sums the base and clicks 1 to
// 3. Totals, refunds and full-node prices all go through here and stay consistent.
double node_spent(int64_t i, int64_t level) {
    double sum = AbsoluteTree::abs_node_base_cost(i);
    for (int64_t c = 1; c <= priced_level(level); ++c) sum += AbsoluteTree::abs_click_cost(i, c);
    return sum;
}

}  // namespace

AbsoluteTree::AbsoluteTree(SaveManager& save, MetaRunHooks& run, Logger& log)
    : save_(save), run_(run), log_(log) {}

// Each node starts at the price of the previous node's last click times ABS_NEXT_NODE_MULT, so
// prices grow geometrically along the chain.
double AbsoluteTree::abs_node_base_cost(int64_t i) {
    const double step =
        std::pow(ABS_COST_MULT, static_cast<double>(ABS_UPGRADE_COUNT)) * ABS_NEXT_NODE_MULT;
    return ABS_BASE_COST * std::pow(step, static_cast<double>(i));
}

// Clicks count from 1: the click that takes a node from level 4 to level 5 is c = 5.
double AbsoluteTree::abs_click_cost(int64_t i, int64_t c) {
    return abs_node_base_cost(i) * std::pow(ABS_COST_MULT, static_cast<double>(c));
}

double AbsoluteTree::abs_full_node_cost(int64_t i) {
    return node_spent(i, ABS_UPGRADE_COUNT);
}

double AbsoluteTree::abs_new_node_cost() const {
    return abs_node_base_cost(static_cast<int64_t>(save_.absolute_nodes.size()));
}

// The price of the next step: a click on the last node while it has levels left, otherwise a new
// node. A negative saved level is treated as 0, as in abs_buy_upgrade, so the shown and charged
// prices match.
double AbsoluteTree::abs_current_cost() const {
    const auto& nodes = save_.absolute_nodes;
    if (nodes.empty()) return ABS_BASE_COST;
    const int64_t last = static_cast<int64_t>(nodes.size()) - 1;
    if (nodes.back().level < ABS_UPGRADE_COUNT)
        return abs_click_cost(last, std::max<int64_t>(0, nodes.back().level) + 1);
    return abs_new_node_cost();
}

double AbsoluteTree::abs_node_bonus(const AbsoluteNode& node) {
    return ABS_BASE_BONUS + static_cast<double>(node.level) * ABS_UPGRADE_BONUS;
}

double AbsoluteTree::raw_total(std::string_view type, std::string_view choice) const {
    double sum = 0.0;
    for (const AbsoluteNode& n : save_.absolute_nodes)
        if (n.type == type && n.choice == choice) sum += abs_node_bonus(n);
    return sum;
}

// A negative result means the slot has no cap; slot_capped and new_node_allowed both test for that
// sign.
double AbsoluteTree::slot_cap(std::string_view type, std::string_view choice) {
    if (type == "attack") return ABS_ATTACK_SLOT_CAP;
    if (type == "equip" && choice.starts_with("element")) return ABS_ELEMENT_SLOT_CAP;
    return -1.0;
}

// Asks whether one more level would pass the cap, so a slot may land exactly on it. The total
// covers every node of the slot, not just this one.
bool AbsoluteTree::slot_capped(const AbsoluteNode& node) const {
    const double cap = slot_cap(node.type, node.choice);
    return cap >= 0.0 && raw_total(node.type, node.choice) + ABS_UPGRADE_BONUS > cap;
}

// A new node enters at level 0, so it needs room for the base bonus, not for an upgrade step.
bool AbsoluteTree::new_node_allowed(std::string_view type, std::string_view choice) const {
    const double cap = slot_cap(type, choice);
    return cap < 0.0 || raw_total(type, choice) + ABS_BASE_BONUS <= cap;
}

double AbsoluteTree::abs_overall_bonus(std::string_view stat) const {
    return raw_total("overall", stat);
}

// The cap is applied again on reading, so a save whose levels exceed it grants no more than the
// cap.
double AbsoluteTree::abs_equip_bonus(std::string_view slot) const {
    const double raw = raw_total("equip", slot);
    return slot.starts_with("element") ? std::min(raw, ABS_ELEMENT_SLOT_CAP) : raw;
}

double AbsoluteTree::abs_attack_bonus(int64_t slot_index) const {
    return std::min(raw_total("attack", std::to_string(slot_index)), ABS_ATTACK_SLOT_CAP);
}

// The type follows from the number of nodes owned: with 4 nodes, 4 % 3 = 1, so the next is
// "equip".
std::string AbsoluteTree::abs_next_type() const {
    static constexpr std::array<const char*, 3> ROTATION = {"overall", "equip", "attack"};
    return ROTATION[save_.absolute_nodes.size() % 3];
}

bool AbsoluteTree::abs_next_choice_available() const {
    const auto& nodes = save_.absolute_nodes;
    return nodes.empty() || nodes.back().level >= ABS_UNLOCK_THRESHOLD;
}

// Choices do not repeat within a cycle of three. The remainder marks how many recent picks belong
// to the open cycle: after 4 overall nodes only the last one is excluded, after 3 none is.
std::vector<std::string> AbsoluteTree::abs_available_overall_choices() const {
    std::vector<std::string> overall;
    for (const AbsoluteNode& n : save_.absolute_nodes)
        if (n.type == "overall") overall.push_back(n.choice);
    const auto cycle_begin = overall.end() - static_cast<std::ptrdiff_t>(overall.size() % 3);
    std::vector<std::string> out;
    for (std::string_view c : OVERALL_CHOICES) {
        if (std::find(cycle_begin, overall.end(), c) != overall.end()) continue;
        if (c == "res" && abs_overall_bonus("res") >= 90.0) continue;
        out.emplace_back(c);
    }
    return out;
}

// Replays the equip nodes in purchase order to find what the open cycle has used. Both sets empty
// once element_1, noyau and coeur have all been taken.
std::vector<std::string> AbsoluteTree::abs_available_equip_choices() const {
    std::set<std::string> core, other;
    bool any_element_1 = false;
    for (const AbsoluteNode& n : save_.absolute_nodes) {
        if (n.type != "equip") continue;
        any_element_1 = any_element_1 || n.choice == "element_1";
        if (std::find(CORE_EQUIP_CHOICES.begin(), CORE_EQUIP_CHOICES.end(), n.choice) !=
            CORE_EQUIP_CHOICES.end())
            core.insert(n.choice);
        else
            other.insert(n.choice);
        if (core.size() == CORE_EQUIP_CHOICES.size()) {
            core.clear();
            other.clear();
        }
    }
    std::vector<std::string> out;
    for (std::string_view c : CORE_EQUIP_CHOICES)
        if (!core.contains(std::string(c)) && new_node_allowed("equip", c)) out.emplace_back(c);
    // any_element_1 survives the cycle resets, so one element_1 node opens element_2 for good;
    // after that it is offered once per cycle while its cap has room.
    if (any_element_1 && !other.contains("element_2") && new_node_allowed("equip", "element_2"))
        out.emplace_back("element_2");
    return out;
}

// The first attack node must go to slot 0. With one or two distinct slots reinforced, the lowest
// unlocked slot without a node is offered: slot 0 reinforced and three unlocked gives "1". From
// three distinct slots on, every unlocked slot is a candidate.
std::vector<std::string> AbsoluteTree::abs_available_attack_choices() const {
    std::set<std::string> reinforced;
    for (const AbsoluteNode& n : save_.absolute_nodes)
        if (n.type == "attack") reinforced.insert(n.choice);
    std::vector<std::string> candidates;
    const int64_t unlocked = save_.attack_slots_unlocked;
    if (reinforced.empty()) {
        candidates.emplace_back("0");
    } else if (reinforced.size() >= 3) {
        for (int64_t s = 0; s < unlocked; ++s) candidates.push_back(std::to_string(s));
    } else {
        for (int64_t s = 0; s < unlocked; ++s)
            if (!reinforced.contains(std::to_string(s))) {
                candidates.push_back(std::to_string(s));
                break;
            }
        // When every unlocked slot already has a node, all of them are offered again rather than
        // none.
        if (candidates.empty())
            for (int64_t s = 0; s < unlocked; ++s) candidates.push_back(std::to_string(s));
    }
    std::vector<std::string> out;
    for (const std::string& c : candidates)
        if (new_node_allowed("attack", c)) out.push_back(c);
    return out;
}

// A negative index means the last node. On an empty list this still gives -1, which
// abs_can_upgrade rejects.
int64_t AbsoluteTree::resolve_index(int64_t i) const {
    return i < 0 ? static_cast<int64_t>(save_.absolute_nodes.size()) - 1 : i;
}

bool AbsoluteTree::abs_can_upgrade(int64_t i) const {
    i = resolve_index(i);
    if (i < 0 || i >= static_cast<int64_t>(save_.absolute_nodes.size())) return false;
    const AbsoluteNode& node = save_.absolute_nodes[static_cast<size_t>(i)];
    return node.level < ABS_UPGRADE_COUNT && !slot_capped(node);
}

// The type is checked against the rotation first, because the last arm of the offer selection
// takes any type that is neither overall nor equip as an attack.
bool AbsoluteTree::abs_buy_choice(std::string_view type, std::string_view choice) {
    if (!abs_next_choice_available() || type != abs_next_type()) return false;
    const std::vector<std::string> offer = type == "overall" ? abs_available_overall_choices()
                                           : type == "equip" ? abs_available_equip_choices()
                                                             : abs_available_attack_choices();
    if (std::find(offer.begin(), offer.end(), choice) == offer.end()) return false;
    // The price depends on the list size, so it must be taken before the node is appended.
    const double price = abs_new_node_cost();
    if (save_.absolute < price) return false;
    save_.absolute -= price;
    save_.absolute_nodes.push_back(AbsoluteNode{std::string(type), std::string(choice), 0});
    changed();
    return true;
}

bool AbsoluteTree::abs_buy_upgrade(int64_t i) {
    i = resolve_index(i);
    // This check also proves the index is in range, which the element access below relies on.
    if (!abs_can_upgrade(i)) return false;
    AbsoluteNode& node = save_.absolute_nodes[static_cast<size_t>(i)];
    const double price = abs_click_cost(i, std::max<int64_t>(0, node.level) + 1);
    if (save_.absolute < price) return false;
    save_.absolute -= price;
    node.level = std::max<int64_t>(0, node.level) + 1;
    changed();
    return true;
}

double AbsoluteTree::abs_total_spent() const {
    return abs_total_spent_for(save_.absolute_nodes);
}

double AbsoluteTree::abs_total_spent_for(const std::vector<AbsoluteNode>& nodes) {
    double sum = 0.0;
    for (size_t i = 0; i < nodes.size(); ++i)
        sum += node_spent(static_cast<int64_t>(i), nodes[i].level);
    return sum;
}

// Works on raw saved data: a list that is not an array is worth 0, and an entry that is not an
// object still counts its base price at level 0, because its position affects the nodes after it.
double AbsoluteTree::abs_total_spent_for(const Json& nodes) {
    if (!nodes.is_array()) return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Json& n = nodes[i];
        const int64_t level = n.is_object() ? json_int(n, "level", 0) : 0;
        sum += node_spent(static_cast<int64_t>(i), level);
    }
    return sum;
}

bool AbsoluteTree::abs_respec() {
    if (save_.absolute_nodes.empty()) return false;
    // The refund is computed from the nodes, so it has to come before they are cleared.
    save_.absolute += abs_total_spent() * ABS_RESPEC_REFUND;
    save_.absolute_nodes.clear();
    changed();
    return true;
}

// Brings slots that exceed their cap back under it by moving levels to later slots of the same
// group, or refunding them when none has room. With nothing to move it returns without saving.
void AbsoluteTree::abs_migrate_caps() {
    struct Group {
        std::string_view type;
        std::vector<std::string> slots;
        double cap;
    };
    // Slot order matters, since levels only move forward: element_1 can hand its excess to
    // element_2, while an excess on element_2 can only be refunded.
    const std::array<Group, 2> groups = {
        Group{"equip", {"element_1", "element_2"}, ABS_ELEMENT_SLOT_CAP},
        Group{"attack", {"0", "1", "2", "3", "4", "5", "6", "7"}, ABS_ATTACK_SLOT_CAP}};
    auto& nodes = save_.absolute_nodes;
    bool moved = false;
    double refunded = 0.0;
    for (const Group& g : groups) {
        // Each slot's nodes in order and its total, taken once: a profile of many nodes far
        // over the caps moves thousands of levels, one at a time, and only the moves change them.
        const size_t slot_count = g.slots.size();
        std::vector<std::vector<size_t>> of(slot_count);
        std::vector<double> total(slot_count, 0.0);
        for (size_t i = 0; i < nodes.size(); ++i) {
            if (nodes[i].type != g.type) continue;
            for (size_t s = 0; s < slot_count; ++s)
                if (nodes[i].choice == g.slots[s]) {
                    of[s].push_back(i);
                    total[s] += abs_node_bonus(nodes[i]);
                    break;
                }
        }
        for (size_t s = 0; s < slot_count; ++s) {
            // The excess counted in whole levels, rounded so that floating-point noise in the sum
            // does not cost a level. A slot under its cap gives zero or less and skips the loop.
            int64_t steps = std::llround((total[s] - g.cap) / ABS_UPGRADE_BONUS);
            // While this slot gives, its nodes only lose levels and the later slots only gain
            // them: the donor walks back, the receiving slot and node walk on, never returning.
            size_t donor_at = of[s].size();
            size_t t = s + 1, receiver_at = 0;
            while (steps > 0) {
                while (donor_at > 0 && nodes[of[s][donor_at - 1]].level <= 0) --donor_at;
                // With all its nodes at level 0 the slot has nothing left to give. Base bonuses
                // are not taken away, so it may stay over the cap.
                if (donor_at == 0) break;
                const size_t donor = of[s][donor_at - 1];
                AbsoluteNode* receiver = nullptr;
                while (t < slot_count) {
                    if (total[t] + ABS_UPGRADE_BONUS <= g.cap) {
                        while (receiver_at < of[t].size() &&
                               nodes[of[t][receiver_at]].level >= ABS_UPGRADE_COUNT)
                            ++receiver_at;
                        if (receiver_at < of[t].size()) {
                            receiver = &nodes[of[t][receiver_at]];
                            break;
                        }
                    }
                    // This slot has no room under the cap or no node below the top level, so the
                    // search moves on and restarts at the next slot's first node.
                    ++t;
                    receiver_at = 0;
                }
                AbsoluteNode& d = nodes[donor];
                // A level that finds no receiver is given back at its price, so no bought
                // progress is lost (and the save's value does not fall).
                if (!receiver)
                    refunded += abs_click_cost(static_cast<int64_t>(donor), priced_level(d.level));
                // The refund above has to read the level before this step: going from 7 to 6 gives
                // back the price of click 7.
                --d.level;
                total[s] -= ABS_UPGRADE_BONUS;
                if (receiver) {
                    ++receiver->level;
                    total[t] += ABS_UPGRADE_BONUS;
                }
                --steps;
                moved = true;
            }
        }
    }
    if (!moved) return;
    save_.absolute += refunded;
    log_.info("Absolute", "Migration des caps de slots effectuée");
    if (refunded > 0.0) {
        char line[96];
        std::snprintf(line, sizeof line, "levels over the caps refunded: %.4f", refunded);
        log_.info("Absolute", line);
    }
    changed();
}

// An empty list also gives 0, so callers cannot take the result as proof that a node exists.
int64_t AbsoluteTree::speedrun_abs_node_index() const {
    const auto& nodes = save_.absolute_nodes;
    return nodes.empty() ? 0 : static_cast<int64_t>(nodes.size()) - 1;
}

void AbsoluteTree::changed() {
    save_.save_data();
    run_.update_derived_stats();
}

}  // namespace velk
