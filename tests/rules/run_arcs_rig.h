#pragma once
// A GameManager set up for the run's arcs: the combat rig plus fake permanent-progress values,
// an achievements recorder, an endergy table, and the run scene's pickup record (so that
// checkpoints are allowed) unless a test takes it away.
#include <string>
#include <vector>

#include "rules/combat_rig.h"

namespace velk::test {

struct FakeArcMeta : RunArcMeta {
    int64_t next_storyteller_hell = -1;
    bool unlocked = false;
    int64_t drop_amount = 1, flat_drop = 0, tail_mult = 1;
    double absolute_mult = 1;
    std::vector<std::string> names;
    std::vector<int64_t> grants;

    int64_t get_next_storyteller_hell() const override { return next_storyteller_hell; }
    bool metacoins_unlocked() const override { return unlocked; }
    int64_t get_metacoin_drop_amount() const override { return drop_amount; }
    int64_t get_metacoin_flat_drop_level() const override { return flat_drop; }
    int64_t apply_metacoin_drop_tail(int64_t amount) const override { return amount * tail_mult; }
    void grant_metacoins(int64_t amount) override { grants.push_back(amount); }
    double get_metacoin_absolute_mult() const override { return absolute_mult; }
    std::string pick_singularity_name() override {
        return names.empty() ? std::string() : names.front();
    }
};

struct FakeBossAchievements : AchievementEvents {
    std::vector<std::string> bosses;
    std::vector<int64_t> hells;
    bool on_boss_defeated(const std::string& name) override {
        bosses.push_back(name);
        return true;
    }
    std::vector<std::string> on_hell_unlocked(int64_t next) override {
        hells.push_back(next);
        return {};
    }
};

struct ArcRig : CombatRig {
    FakeArcMeta arc;
    FakeBossAchievements achievements;
    TestEndergyTable endergy;

    ArcRig() {
        services.add_ref<RunArcMeta>(arc);
        services.add_ref<AchievementEvents>(achievements);
        services.add_ref<EndergyUpgradeTable>(endergy);
        gm().phase_pickup_source = [] { return std::optional<Json>(Json{{"sets", 1}}); };
    }
    // Buys an endergy upgrade `count` times, adding its record to the table.
    void buy(const std::string& id, const std::string& stat, double value, int64_t count) {
        endergy.pages.push_back({id, stat, value});
        save->endergy_purchases[id] = count;
    }
    // Makes an event (or singularity, elite) chance certain (1) or impossible (0).
    void event_chance(double chance) { gm()._equipment_event_chance_bonus = chance - 0.03; }
};

}  // namespace velk::test
