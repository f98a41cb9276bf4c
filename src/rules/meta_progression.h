#pragma once
// The permanent-progress half of GameManager in one piece: GameManager owns one and forwards
// the operations of that half to its parts under their own names. The run counters work on
// GameManager's own fields, so GameManager holds its RunCounters<GameManager> beside this.
#include "rules/meta_absolute_tree.h"
#include "rules/meta_drops.h"
#include "rules/meta_hooks.h"
#include "rules/meta_metacoins.h"
#include "rules/meta_passive.h"
#include "rules/meta_quests.h"
#include "rules/meta_singularity.h"
#include "rules/meta_storyteller.h"

namespace velk {

struct MetaHooks {
    MetaRunHooks& run;
    MetaEndergyHooks& endergy;
    MetaSpeedrunHooks& speedrun;
    MetaAccountHooks& account;
    MetaSignals signals;
    // The run's memory list of ranking names (`_global_top_names` of GameManager).
    std::vector<std::string>& top_names;
};

class MetaProgression {
public:
    MetaProgression(SaveManager& save, Clock& clock, Random& random, Logger& log,
                    const MetaHooks& hooks)
        : metacoins(save, hooks.run, hooks.endergy, hooks.speedrun, hooks.signals),
          drops(save, metacoins, hooks.run, random, log, hooks.signals),
          passive(save, clock, metacoins, hooks.endergy),
          quests(save, clock, random, hooks.endergy),
          absolute(save, hooks.run, log),
          storyteller(save, metacoins, drops, hooks.run, hooks.signals),
          singularity(save, random, hooks.account, hooks.top_names) {}

    MetaProgression(const MetaProgression&) = delete;
    MetaProgression& operator=(const MetaProgression&) = delete;

    MetacoinShop metacoins;
    MetacoinDrops drops;
    PassiveEndergy passive;
    Quests quests;
    AbsoluteTree absolute;
    Storyteller storyteller;
    SingularityNames singularity;
};

}  // namespace velk
