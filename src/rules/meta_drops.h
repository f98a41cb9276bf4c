#pragma once
// Metacoin drops of bosses, and the amount rule that the metacoin rift and the storyteller's
// unlock text share.
#include <cstdint>
#include <vector>

#include "rules/meta_hooks.h"

namespace velk {

class SaveManager;
class MetacoinShop;
class Random;
class Logger;

class MetacoinDrops {
public:
    MetacoinDrops(SaveManager& save, MetacoinShop& shop, MetaRunHooks& run, Random& random,
                  Logger& log, const MetaSignals& signals);

    // Rolls one boss drop; grants it and returns the amount, 0 when nothing drops.
    int64_t try_metacoin_boss_drop();
    double get_metacoin_drop_chance() const;
    int64_t get_metacoin_drop_amount() const;
    int64_t _apply_metacoin_drop_tail(int64_t amount) const;
    // The met hells that drops use: the normal profile's, also inside the speedrun.
    std::vector<int64_t> _mc_hells_met() const;

private:
    SaveManager& save_;
    MetacoinShop& shop_;
    MetaRunHooks& run_;
    Random& random_;
    Logger& log_;
    MetaSignals signals_;
};

}  // namespace velk
