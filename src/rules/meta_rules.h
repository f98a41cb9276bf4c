#pragma once
// The permanent-progress rules as a service: built once GameManager and the endergy economy
// exist, it answers the rules' questions from them, and offers the absolute tree to the run
// rules and the save summary through their seams.
#include <memory>
#include <string>
#include <vector>

#include "profile/profile_seams.h"
#include "rules/meta_progression.h"
#include "rules/meta_run_counters.h"
#include "rules/run_seams.h"

namespace velk {

class Services;
class GameManager;
class EndergyEconomy;

class MetaRules : public AbsoluteTreeBonuses, public SaveSummaryRules {
public:
    // Needs SaveManager, GameManager and EndergyEconomy in `services`; registers itself as the
    // absolute tree and the save summary rules there, and runs the start-up cap migration.
    explicit MetaRules(Services& services);
    ~MetaRules() override;
    MetaRules(const MetaRules&) = delete;
    MetaRules& operator=(const MetaRules&) = delete;

    MetaProgression& meta() { return *meta_; }
    RunCounters<GameManager>& counters() { return *counters_; }

    // AbsoluteTreeBonuses
    double abs_equip_bonus(const std::string& slot) const override;
    double abs_overall_bonus(const std::string& stat) const override;
    void abs_migrate_caps() override;
    // SaveSummaryRules
    int64_t count_endergy_pages_for(const std::map<std::string, int64_t>& counts) const override;
    double abs_total_spent_for(const std::vector<AbsoluteNode>& nodes) const override;

private:
    struct Adapters;
    Services& services_;
    std::unique_ptr<Adapters> adapters_;
    std::unique_ptr<MetaProgression> meta_;
    std::unique_ptr<RunCounters<GameManager>> counters_;
};

}  // namespace velk
