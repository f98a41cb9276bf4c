#pragma once
// The absolute node tree: one ordered list of nodes bought with absolute; a node's position sets
// its prices, its type follows a fixed rotation, and element and attack slots have caps.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/json.h"
#include "rules/meta_hooks.h"

namespace velk {

class SaveManager;
class Logger;
struct AbsoluteNode;

inline constexpr double ABS_BASE_COST = 10.0;
inline constexpr double ABS_COST_MULT = 1.05;
inline constexpr int64_t ABS_UPGRADE_COUNT = 10;
inline constexpr double ABS_NEXT_NODE_MULT = 1.0;
inline constexpr double ABS_BASE_BONUS = 5.0;
inline constexpr double ABS_UPGRADE_BONUS = 0.5;
inline constexpr int64_t ABS_UNLOCK_THRESHOLD = 5;
inline constexpr double ABS_ELEMENT_SLOT_CAP = 50.0;
inline constexpr double ABS_ATTACK_SLOT_CAP = 100.0;
inline constexpr double ABS_RESPEC_REFUND = 0.9;

class AbsoluteTree {
public:
    AbsoluteTree(SaveManager& save, MetaRunHooks& run, Logger& log);

    static double abs_node_base_cost(int64_t i);
    static double abs_click_cost(int64_t i, int64_t c);
    static double abs_full_node_cost(int64_t i);
    double abs_new_node_cost() const;
    double abs_current_cost() const;
    static double abs_node_bonus(const AbsoluteNode& node);

    double abs_overall_bonus(std::string_view stat) const;
    double abs_equip_bonus(std::string_view slot) const;
    double abs_attack_bonus(int64_t slot_index) const;

    std::string abs_next_type() const;
    bool abs_next_choice_available() const;
    std::vector<std::string> abs_available_overall_choices() const;
    std::vector<std::string> abs_available_equip_choices() const;
    std::vector<std::string> abs_available_attack_choices() const;

    bool abs_can_upgrade(int64_t i = -1) const;
    // Buys a new node; refuses a type or choice that the current offer does not hold.
    bool abs_buy_choice(std::string_view type, std::string_view choice);
    bool abs_buy_upgrade(int64_t i = -1);

    double abs_total_spent() const;
    static double abs_total_spent_for(const Json& nodes);
    static double abs_total_spent_for(const std::vector<AbsoluteNode>& nodes);
    bool abs_respec();
    // Moves levels that lie over a slot cap into later slots; levels with no receiver are
    // refunded at their price.
    void abs_migrate_caps();
    int64_t speedrun_abs_node_index() const;

private:
    double raw_total(std::string_view type, std::string_view choice) const;
    // The cap of a slot, or a negative value for an unbounded one.
    static double slot_cap(std::string_view type, std::string_view choice);
    bool slot_capped(const AbsoluteNode& node) const;
    bool new_node_allowed(std::string_view type, std::string_view choice) const;
    int64_t resolve_index(int64_t i) const;
    void changed();

    SaveManager& save_;
    MetaRunHooks& run_;
    Logger& log_;
};

}  // namespace velk
