#pragma once
// What the permanent-progress rules need from their neighbours: the run half of GameManager,
// the endergy economy, the weekly speedrun and the online account. The rules take these as
// interfaces so that they run (and are tested) without the run scene or the network.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/signal.h"

namespace velk {

// The run half of GameManager (and the text table it reaches).
class MetaRunHooks {
public:
    virtual ~MetaRunHooks() = default;

    virtual void update_derived_stats() = 0;
    virtual void checkpoint_run_if_active() = 0;

    virtual bool in_last_stand() const = 0;
    virtual bool in_singularity() const = 0;
    virtual std::string singularity_name() const = 0;
    virtual double loot_chance_bonus() const = 0;

    // The fusion that consumed an attack (the id itself when owned or consumed by none).
    virtual std::string resolve_fusion_id(const std::string& attack_id) const = 0;
    virtual bool is_fusion_attack(const std::string& attack_id) const = 0;

    // Equipment of the run and the item catalogue, for the storyteller's gift.
    virtual bool has_equipment_definition(const std::string& item_id) const = 0;
    virtual bool owns_equipment(const std::string& item_id) const = 0;
    // Adds the item to the owned equipment and to the items gained this run.
    virtual void add_owned_equipment(const std::string& item_id) = 0;

    // Display texts for the completion certificate; nullopt when no definition carries the id.
    virtual std::optional<std::string> attack_name_key(const std::string& attack_id) const = 0;
    virtual std::optional<std::string> matrix_display_name(const std::string& id) const = 0;
    virtual std::optional<std::string> item_display_name(const std::string& id) const = 0;
    // The shared number formatter.
    virtual std::string fmt(double value) const = 0;
    // The text table.
    virtual std::string tr(const std::string& key) const = 0;
};

// The endergy economy: page purchases and the reward base.
class MetaEndergyHooks {
public:
    virtual ~MetaEndergyHooks() = default;
    // The reward base with the infinite floor; 300 when no page is unlocked.
    virtual int64_t last_page_cost() const = 0;
    // Sum of the purchase counts of every page record of this stat kind.
    virtual int64_t count_stat_purchases(std::string_view stat) const = 0;
    virtual int64_t purchase_count(std::string_view upgrade_id) const = 0;
    // Stat kind of the first page record with this id.
    virtual std::optional<std::string> upgrade_stat(std::string_view upgrade_id) const = 0;
    virtual int64_t pages_unlocked_count() const = 0;
    virtual bool infinite_costs_maxed() const = 0;
};

// What these rules use of the weekly speedrun service (`Speedrun`): whether the attempt is an
// altered one, for the reading rules, and its ledger of owed grants. The app registers an
// adapter over `Speedrun` under this interface; without one there is no altered week.
class MetaSpeedrunHooks {
public:
    virtual ~MetaSpeedrunHooks() = default;
    virtual bool altered() const = 0;
    virtual void add_grant(const std::string& kind, int64_t amount) = 0;
};

// The backend account, for telling the player's own ranking rows apart.
class MetaAccountHooks {
public:
    virtual ~MetaAccountHooks() = default;
    virtual std::string user_id() const = 0;
    virtual std::string player_name() const = 0;
};

// The signals these rules send. They are GameManager's own signals (declared with the run
// half); the rules hold references to them.
struct MetaSignals {
    Signal<>& metacoins_changed;
    Signal<int64_t>& metacoins_gained;
    Signal<const std::string&, const std::string&>& boss_ability_unlocked;  // title, description
    Signal<>& run_counters_changed;
    Signal<>& hold_activated;
    Signal<>& freeze_activated;
};

}  // namespace velk
