#pragma once
// What the combat and progression rules read of the permanent-progress half (metacoin levels,
// code alterations, the absolute tree's attack slots, quests) and which run rules of other
// rooms they hand over to (checkpoint, elites, events, last-stand awards). The meta values come
// through an interface registered in Services; while none is registered GameManager reads
// neutral values: no metacoin level, no alteration, no absolute node, no quest.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace velk {

class CombatMetaValues {
public:
    virtual ~CombatMetaValues() = default;
    virtual double get_crit_cap() const = 0;                              // 150, 199 with overcrit
    virtual double metacoin_mult(std::string_view bonus_id) const = 0;     // 1 at level 0
    virtual double get_metacoin_overall_mult() const = 0;                 // 1 at level 0
    virtual double get_metacoin_tier_echo_chance() const = 0;             // 0 at level 0
    virtual double get_metacoin_endergy_flux_mult() const = 0;            // 1 at level 0
    virtual double get_metacoin_endergy_gain_bonus() const = 0;           // 0 at level 0
    virtual double balance_alter_mult_for_id(const std::string& attack_id) const = 0;
    // Percent bonus of the absolute tree for one attack slot index.
    virtual double abs_attack_bonus(int64_t slot_index) const = 0;
    virtual void advance_quest(std::string_view quest_id, int64_t amount) = 0;
};

// Run rules kept in other rooms that the kill, offer and pick rules call at fixed points. Each
// stays a no-op until its owner installs it.
struct RunRuleHooks {
    // Writes the run checkpoint, creating it when none exists yet.
    std::function<void()> save_run_state;
    std::function<void()> try_spawn_elite;
    std::function<void()> try_trigger_special_event;
    std::function<void()> end_special_event;
    // The kills that end the running special event; 150 when unset.
    std::function<double()> special_event_kills_needed;
    std::function<void(double bonus_mult)> award_last_stand_absolute;
};

}  // namespace velk
