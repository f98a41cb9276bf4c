#pragma once
// Passive endergy: an hourly rate from the endergy progress, piled up for a fixed number of
// hours after the last collection and computed from the wall clock whenever it is read.
#include <array>
#include <cstdint>

#include "rules/meta_hooks.h"

namespace velk {

class SaveManager;
class Clock;
class MetacoinShop;

inline constexpr double PASSIVE_TABLE_MULT = 1.5;
inline constexpr double PASSIVE_PRICE_MULT = 1.14040168;
inline constexpr double PASSIVE_BASE_RATIO = 0.01;

// Endergy per hour that each unlocked page adds (page 0 first).
extern const std::array<int64_t, 200> PASSIVE_ENDERGY_PER_PAGE;

// The rate before the reactor: the larger of the page-table part and the reward-base part.
int64_t passive_rate_before_reactor(int64_t pages_unlocked, int64_t mult_levels,
                                    int64_t reward_base, bool infinite_costs_maxed);

class PassiveEndergy {
public:
    PassiveEndergy(SaveManager& save, Clock& clock, MetacoinShop& shop, MetaEndergyHooks& endergy);

    int64_t get_passive_endergy_rate() const;
    double get_passive_endergy_max() const;
    double get_pending_passive_endergy() const;
    // Credits the pending amount and restarts the clock; returns what reached the balance.
    double collect_passive_endergy();

private:
    SaveManager& save_;
    Clock& clock_;
    MetacoinShop& shop_;
    MetaEndergyHooks& endergy_;
};

}  // namespace velk
