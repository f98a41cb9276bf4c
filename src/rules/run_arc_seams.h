#pragma once
// What the run's arcs (bosses, phases and events, elites, last stands, storyteller hooks) read
// of the permanent-progress rules (the achievements they report to are in run_seams.h). It is
// registered in Services under its interface type; while it is missing the arcs read neutral
// values: no storyteller encounter due, metacoins locked, plain drop amounts, no gain factor
// and no cached leaderboard name.
#include <cstdint>
#include <string>

namespace velk {

class RunArcMeta {
public:
    virtual ~RunArcMeta() = default;
    // The hell of the storyteller encounter due now, -1 when none.
    virtual int64_t get_next_storyteller_hell() const = 0;
    virtual bool metacoins_unlocked() const = 0;
    virtual int64_t get_metacoin_drop_amount() const = 0;
    virtual int64_t get_metacoin_flat_drop_level() const = 0;
    // The hell and dividend factors of a metacoin drop.
    virtual int64_t apply_metacoin_drop_tail(int64_t amount) const = 0;
    // Adds metacoins (or owes them during a speedrun) and writes the run checkpoint.
    virtual void grant_metacoins(int64_t amount) = 0;
    virtual double get_metacoin_absolute_mult() const = 0;
    // A leaderboard name for a singularity, "" when none is cached.
    virtual std::string pick_singularity_name() = 0;
};

}  // namespace velk
