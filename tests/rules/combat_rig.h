/*
 * Supplies combat and progression tests with a started GameManager whose meta values,
 * absolute-tree bonuses and scene tree are plain members of the rig. The constructor registers
 * them as services by reference, so a value that a test writes into meta afterwards still counts
 * at the next query. Deferred calls and timers advance when a test calls frame().
 */
#pragma once
// A GameManager with a scene tree and meta values that a test sets by hand, for the combat and
// progression rules.
#include <map>
#include <string>
#include <vector>

#include "rules/game_manager_rig.h"

namespace velk::test {

struct FakeMeta : CombatMetaValues {
    double crit_cap = 150, overall_mult = 1, echo_chance = 0, flux = 1, gain_bonus = 0;
    std::map<std::string, double> mults, balance;
    std::map<int64_t, double> slot_bonus;
    std::map<std::string, int64_t> quests;

    double get_crit_cap() const override { return crit_cap; }
    // An id without an entry gives the neutral factor 1, so a test lists only the ids it changes.
    double metacoin_mult(std::string_view id) const override {
        auto it = mults.find(std::string(id));
        return it == mults.end() ? 1.0 : it->second;
    }
    double get_metacoin_overall_mult() const override { return overall_mult; }
    double get_metacoin_tier_echo_chance() const override { return echo_chance; }
    double get_metacoin_endergy_flux_mult() const override { return flux; }
    double get_metacoin_endergy_gain_bonus() const override { return gain_bonus; }
    double balance_alter_mult_for_id(const std::string& id) const override {
        auto it = balance.find(id);
        return it == balance.end() ? 1.0 : it->second;
    }
    double abs_attack_bonus(int64_t slot) const override {
        auto it = slot_bonus.find(slot);
        return it == slot_bonus.end() ? 0.0 : it->second;
    }
    void advance_quest(std::string_view id, int64_t amount) override {
        quests[std::string(id)] += amount;
    }
};

struct CombatRig : GameRig {
    SceneTree tree;
    FakeMeta meta;
    TestAbsoluteTree absolute;

    CombatRig() {
        // The tree and both references are registered before start(), so they are in place for
        // whatever it looks up.
        services.set_tree(&tree);
        services.add_ref<CombatMetaValues>(meta);
        services.add_ref<AbsoluteTreeBonuses>(absolute);
        start();
    }
    // Runs the end-of-frame work (deferred calls, timers) of one frame of `dt` seconds.
    void frame(double dt = 1.0 / 60.0) { tree.step(dt); }
    // The cast is unchecked: it holds only while platform.data points to a MemoryDataDir.
    MemoryDataDir& disk() { return static_cast<MemoryDataDir&>(*platform.data); }
};

}  // namespace velk::test
