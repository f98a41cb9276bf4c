#pragma once
// The permanent-progress rules as a service: built once GameManager and the endergy economy
// exist, it answers the rules' questions from them, and offers the absolute tree to the run
// rules and the save summary through their seams.
#include <memory>
#include <string>
#include <vector>

#include "engine/json.h"
#include "engine/signal.h"
#include "profile/ranking_entry.h"
#include "profile/profile_seams.h"
#include "rules/combat_seams.h"
#include "rules/meta_progression.h"
#include "rules/meta_run_counters.h"
#include "rules/run_arc_seams.h"
#include "rules/run_seams.h"

namespace velk {

class Services;
class GameManager;
class EndergyEconomy;

class MetaRules : public AbsoluteTreeBonuses,
                  public SaveSummaryRules,
                  public CombatMetaValues,
                  public RunArcMeta {
public:
    // Needs SaveManager, GameManager and EndergyEconomy in `services`; registers itself as the
    // absolute tree, the save summary rules and the run rules' two seams there, and runs the
    // start-up cap migration.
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

    // CombatMetaValues
    double get_crit_cap() const override;
    double metacoin_mult(std::string_view bonus_id) const override;
    double get_metacoin_overall_mult() const override;
    double get_metacoin_tier_echo_chance() const override;
    double get_metacoin_endergy_flux_mult() const override;
    double get_metacoin_endergy_gain_bonus() const override;
    double balance_alter_mult_for_id(const std::string& attack_id) const override;
    double abs_attack_bonus(int64_t slot_index) const override;
    void advance_quest(std::string_view quest_id, int64_t amount) override;

    // RunArcMeta
    int64_t get_next_storyteller_hell() const override;
    bool metacoins_unlocked() const override;
    int64_t get_metacoin_drop_amount() const override;
    int64_t get_metacoin_flat_drop_level() const override;
    int64_t apply_metacoin_drop_tail(int64_t amount) const override;
    void grant_metacoins(int64_t amount) override;
    double get_metacoin_absolute_mult() const override;
    std::string pick_singularity_name() override;

    // What the league and the weekly speedrun read of these rules, under the names and shapes
    // their own seams give them.
    void cache_global_top_names(const std::vector<RankingEntry>& rows);
    // The reward bases of the speedrun payout: the endergy page cost with the infinite floor
    // (of the live profile, or of another profile's purchases) and the current node's full cost.
    double endergy_page_cost() const;
    double endergy_page_cost_for(const Json& endergy_purchases) const;
    double abs_node_cost() const;
    bool absolute_unlocked() const;

private:
    // One profile write once the frame's steps are done for every quest advance of that frame;
    // at once when there is no scene tree.
    void request_quest_save();

    struct Adapters;
    Services& services_;
    bool quest_save_pending_ = false;
    bool quest_save_connected_ = false;  // to the tree's frame, at the first request
    Lifetime lifetime_;
    std::unique_ptr<Adapters> adapters_;
    std::unique_ptr<MetaProgression> meta_;
    std::unique_ptr<RunCounters<GameManager>> counters_;
};

}  // namespace velk
