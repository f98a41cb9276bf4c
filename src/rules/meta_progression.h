#pragma once
// The permanent-progress half of GameManager in one piece, each part holding the operations of
// its rules under their own names. The MetaRules service owns the game's one; the run counters
// work on GameManager's own fields, so they stand beside it there (RunCounters<GameManager>).
#include <functional>
#include <utility>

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
    // `quest_save` is the quests' profile write (see Quests); by default at once.
    MetaProgression(SaveManager& save, Clock& clock, Random& random, Logger& log,
                    const MetaHooks& hooks, std::function<void()> quest_save = {})
        : metacoins(save, hooks.run, hooks.endergy, hooks.speedrun, hooks.signals),
          drops(save, metacoins, hooks.run, random, log, hooks.signals),
          passive(save, clock, metacoins, hooks.endergy),
          quests(save, clock, random, hooks.endergy, std::move(quest_save)),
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
