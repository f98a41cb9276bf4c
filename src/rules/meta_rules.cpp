/*
 * Connects the permanent-progress rules to the running game. Adapters present GameManager, the
 * endergy economy and the optional speedrun and account services as the narrow hook interfaces
 * that MetaProgression takes. The constructor builds that chain, points the economy's hooks at it
 * and registers this object under four interfaces, through which other code reaches the rules.
 * Calls then pass straight to the matching part of meta_ or to the economy. Quest advances take a
 * longer way: their profile writes are gathered into one per frame.
 */
#include "rules/meta_rules.h"

#include "engine/scene_tree.h"
#include "engine/services.h"
#include "profile/save_manager.h"
#include "rules/attack_catalogue.h"
#include "rules/endergy_economy.h"
#include "rules/game_manager.h"

namespace velk {

namespace {

// The run half of GameManager as the permanent-progress rules read it.
class GameManagerHooks : public MetaRunHooks {
public:
    explicit GameManagerHooks(GameManager& gm) : gm_(gm) {}
    void update_derived_stats() override { gm_.update_derived_stats(); }
    void checkpoint_run_if_active() override { gm_.checkpoint_run_if_active(); }
    bool in_last_stand() const override { return gm_.in_last_stand; }
    bool in_singularity() const override { return gm_.in_singularity; }
    std::string singularity_name() const override { return gm_.singularity_name; }
    double loot_chance_bonus() const override { return gm_.loot_chance_bonus; }
    std::string resolve_fusion_id(const std::string& attack_id) const override {
        return gm_._resolve_fusion_id(attack_id);
    }
    bool is_fusion_attack(const std::string& attack_id) const override {
        // The velk:: qualifier picks the free function; without it the name would find this method
        // and call itself.
        return velk::is_fusion_attack(attack_id);
    }
    bool has_equipment_definition(const std::string& id) const override {
        return gm_.get_equipment_by_id(id) != nullptr;
    }
    bool owns_equipment(const std::string& id) const override { return gm_.has_equipment(id); }
    // An id without a definition is ignored. A known item goes both into the collection and into
    // the list of items gained in this run; ownership is not checked here, so callers that must
    // avoid duplicates ask owns_equipment first.
    void add_owned_equipment(const std::string& id) override {
        if (EquipmentRef item = gm_.get_equipment_by_id(id)) {
            gm_.collected_equipment.push_back(item);
            gm_.run_items_gained.emplace_back(item);
        }
    }
    // Returns nullopt for an unknown attack, leaving the choice of a fallback text to the caller;
    // the two display-name lookups below do the same.
    std::optional<std::string> attack_name_key(const std::string& attack_id) const override {
        if (const AttackRecord* a = find_attack(attack_id)) return a->name_key;
        return std::nullopt;
    }
    std::optional<std::string> matrix_display_name(const std::string& id) const override {
        if (MatrixRef m = gm_._all_matrices.get(id)) return m->get_display_name(gm_);
        return std::nullopt;
    }
    std::optional<std::string> item_display_name(const std::string& id) const override {
        if (EquipmentRef it = gm_._all_equipment.get(id)) return it->get_display_name(gm_);
        return std::nullopt;
    }
    std::string fmt(double value) const override { return GameManager::fmt(value); }
    std::string tr(const std::string& key) const override { return gm_.t(key); }

private:
    GameManager& gm_;
};

// Gives the rules read-only access to page costs and purchase counts. It holds a plain reference,
// so the economy must outlive it.
class EconomyHooks : public MetaEndergyHooks {
public:
    explicit EconomyHooks(EndergyEconomy& e) : e_(e) {}
    int64_t last_page_cost() const override { return e_._get_last_page_cost(); }
    int64_t count_stat_purchases(std::string_view stat) const override {
        return e_._count_stat_purchases(stat);
    }
    int64_t purchase_count(std::string_view id) const override {
        return e_.get_endergy_purchase_count(std::string(id));
    }
    // The stat an upgrade raises, or nullopt when no page contains the id.
    std::optional<std::string> upgrade_stat(std::string_view id) const override {
        if (const EndergyUpgrade* r = e_.endergy_pages().find(id)) return r->stat;
        return std::nullopt;
    }
    int64_t pages_unlocked_count() const override { return e_.get_endergy_pages_unlocked_count(); }
    bool infinite_costs_maxed() const override { return e_.are_infinite_costs_maxed(); }

private:
    EndergyEconomy& e_;
};

// The weekly speedrun and the backend account register these seams when they exist; until
// then there is no altered week, no owed grant and no account.
class ServiceSpeedrun : public MetaSpeedrunHooks {
public:
    explicit ServiceSpeedrun(Services& s) : s_(s) {}
    bool altered() const override {
        // Looked up on every call rather than stored, so a service registered after construction
        // is found. This adapter must not itself be registered under MetaSpeedrunHooks, or the
        // lookup could return it and recurse.
        auto* sr = s_.find<MetaSpeedrunHooks>();
        return sr && sr->altered();
    }
    void add_grant(const std::string& kind, int64_t amount) override {
        if (auto* sr = s_.find<MetaSpeedrunHooks>())
            sr->add_grant(kind, amount);
        else
            s_.log().warn("Metacoin", "no speedrun service: an owed grant was dropped");
    }

private:
    Services& s_;
};

// Does the same late lookup for the account; both texts are empty while no account service is
// registered.
class ServiceAccount : public MetaAccountHooks {
public:
    explicit ServiceAccount(Services& s) : s_(s) {}
    std::string user_id() const override {
        auto* a = s_.find<MetaAccountHooks>();
        return a ? a->user_id() : "";
    }
    std::string player_name() const override {
        auto* a = s_.find<MetaAccountHooks>();
        return a ? a->player_name() : "";
    }

private:
    Services& s_;
};

}  // namespace

// Keeps the four adapters in one heap object so that their addresses stay fixed. MetaProgression
// and the run counters receive references to them, so this object must live as long as those do.
struct MetaRules::Adapters {
    Adapters(Services& s, GameManager& gm, EndergyEconomy& e)
        : run(gm), endergy(e), speedrun(s), account(s) {}
    GameManagerHooks run;
    EconomyHooks endergy;
    ServiceSpeedrun speedrun;
    ServiceAccount account;
};

// SaveManager, GameManager and EndergyEconomy must already be registered. The order below matters:
// the adapters come first, then the rules that refer to them, then the counters that need the
// rules' metacoins, and only then the hooks and registrations that let outside code call in.
MetaRules::MetaRules(Services& services) : services_(services) {
    auto& save = services.get<SaveManager>();
    auto& gm = services.get<GameManager>();
    auto& economy = services.get<EndergyEconomy>();
    adapters_ = std::make_unique<Adapters>(services, gm, economy);
    // Filled by position, so the order must match the fields of MetaSignals.
    const MetaSignals signals{gm.metacoins_changed,     gm.metacoins_gained,
                              gm.boss_ability_unlocked, gm.run_counters_changed,
                              gm.hold_activated,        gm.freeze_activated};
    meta_ = std::make_unique<MetaProgression>(
        save, services.clock(), services.random(), services.log(),
        MetaHooks{adapters_->run, adapters_->endergy, adapters_->speedrun, adapters_->account,
                  signals, gm._global_top_names},
        [this] { request_quest_save(); });
    // Shares the metacoin shop inside meta_ rather than owning one, so it depends on meta_ staying
    // in place.
    counters_ = std::make_unique<RunCounters<GameManager>>(gm, meta_->metacoins, adapters_->endergy,
                                                           signals);
    // The first hook passes the id of a purchased upgrade to the run counters, the second
    // recomputes the derived stats. The first captures this object, which is why the destructor
    // replaces both.
    economy.set_hooks(
        {[this](const EndergyUpgrade& r) { counters_->_apply_run_counter_purchase(r.id); },
         [&gm] { gm.update_derived_stats(); }});
    // By now meta_ and counters_ exist, so a call arriving through any of these interfaces finds
    // the rules ready, including calls made during the cap migration below.
    services.add_ref<AbsoluteTreeBonuses>(*this);
    services.add_ref<SaveSummaryRules>(*this);
    services.add_ref<CombatMetaValues>(*this);
    services.add_ref<RunArcMeta>(*this);
    // GameManager's start-up ran before the tree existed.
    gm.abs_migrate_caps();
}

MetaRules::~MetaRules() {
    // The economy outlives this object: leave it the stat derivation alone.
    GameManager& gm = services_.get<GameManager>();
    // Drops the purchase hook, which would otherwise point at a destroyed object; the remaining
    // one captures only the GameManager.
    services_.get<EndergyEconomy>().set_hooks({{}, [&gm] { gm.update_derived_stats(); }});
    // A frame's quest progress still waiting for its write is not lost.
    if (quest_save_pending_) services_.get<SaveManager>().save_data();
}

// Handed to Quests as its save function. Without a scene tree there is no frame to wait for, so it
// writes at once. Otherwise it only marks a write as pending: thirty kills in one frame call this
// thirty times but save the profile once.
void MetaRules::request_quest_save() {
    SaveManager& save = services_.get<SaveManager>();
    SceneTree* tree = services_.tree();
    if (!tree) {
        save.save_data();
        return;
    }
    // A write is already due this frame and will include this change too, since it saves the
    // profile as it stands then.
    if (quest_save_pending_) return;
    quest_save_pending_ = true;
    // One write for the frame's quest advances, once the frame's steps are done; the connection
    // is made once, so that a kill queues nothing.
    if (quest_save_connected_) return;
    // Separate from the pending flag, which is cleared after each write: this one stays set, so
    // later frames reuse the same connection instead of adding another.
    quest_save_connected_ = true;
    // The handler runs on every frame signal and returns at once when nothing is pending. It
    // clears the flag before saving, so a request made during the save is kept for the next frame.
    // It captures this object, hence the connection is tied to lifetime_.
    tree->process_frame.connect(lifetime_, [this, &save] {
        if (!quest_save_pending_) return;
        quest_save_pending_ = false;
        save.save_data();
    });
}

// From here on the methods add no rules of their own: they forward to a part of meta_ or to the
// economy, converting types where the interface asks for it. A change in behaviour belongs in the
// part that is called.
double MetaRules::abs_equip_bonus(const std::string& slot) const {
    return meta_->absolute.abs_equip_bonus(slot);
}
double MetaRules::abs_overall_bonus(const std::string& stat) const {
    return meta_->absolute.abs_overall_bonus(stat);
}
void MetaRules::abs_migrate_caps() {
    meta_->absolute.abs_migrate_caps();
}

// Works from the counts passed in rather than the loaded profile's purchases, so a caller can ask
// about another save.
int64_t MetaRules::count_endergy_pages_for(const std::map<std::string, int64_t>& counts) const {
    return services_.get<EndergyEconomy>().count_endergy_pages_for(counts);
}
double MetaRules::abs_total_spent_for(const std::vector<AbsoluteNode>& nodes) const {
    // A static call that sees just the given nodes, not the tree held by meta_.
    return AbsoluteTree::abs_total_spent_for(nodes);
}

double MetaRules::get_crit_cap() const {
    return meta_->metacoins.get_crit_cap();
}
double MetaRules::metacoin_mult(std::string_view bonus_id) const {
    return meta_->metacoins.metacoin_mult(bonus_id);
}
double MetaRules::get_metacoin_overall_mult() const {
    return meta_->metacoins.get_metacoin_overall_mult();
}
double MetaRules::get_metacoin_tier_echo_chance() const {
    return meta_->metacoins.get_metacoin_tier_echo_chance();
}
double MetaRules::get_metacoin_endergy_flux_mult() const {
    return meta_->metacoins.get_metacoin_endergy_flux_mult();
}
double MetaRules::get_metacoin_endergy_gain_bonus() const {
    return meta_->metacoins.get_metacoin_endergy_gain_bonus();
}
double MetaRules::balance_alter_mult_for_id(const std::string& attack_id) const {
    return meta_->metacoins.balance_alter_mult_for_id(attack_id);
}
double MetaRules::abs_attack_bonus(int64_t slot_index) const {
    return meta_->absolute.abs_attack_bonus(slot_index);
}
// A change to a listed quest comes back through request_quest_save, so the profile is normally
// written on the next frame signal, not before this returns.
void MetaRules::advance_quest(std::string_view quest_id, int64_t amount) {
    meta_->quests.advance_quest(quest_id, amount);
}
int64_t MetaRules::get_next_storyteller_hell() const {
    return meta_->storyteller.get_next_storyteller_hell();
}
bool MetaRules::metacoins_unlocked() const {
    return meta_->metacoins.metacoins_unlocked();
}
int64_t MetaRules::get_metacoin_drop_amount() const {
    return meta_->drops.get_metacoin_drop_amount();
}
int64_t MetaRules::get_metacoin_flat_drop_level() const {
    return meta_->metacoins.get_metacoin_flat_drop_level();
}
int64_t MetaRules::apply_metacoin_drop_tail(int64_t amount) const {
    return meta_->drops._apply_metacoin_drop_tail(amount);
}
void MetaRules::grant_metacoins(int64_t amount) {
    meta_->metacoins.grant_metacoins(amount);
}
double MetaRules::get_metacoin_absolute_mult() const {
    return meta_->metacoins.get_metacoin_absolute_mult();
}
std::string MetaRules::pick_singularity_name() {
    return meta_->singularity._pick_singularity_name();
}
void MetaRules::cache_global_top_names(const std::vector<RankingEntry>& rows) {
    meta_->singularity.cache_global_top_names(rows);
}

double MetaRules::endergy_page_cost() const {
    return static_cast<double>(services_.get<EndergyEconomy>().speedrun_endergy_page_cost());
}
// Converts the saved JSON purchases to counts first, then prices a page for those counts instead
// of the current ones.
double MetaRules::endergy_page_cost_for(const Json& endergy_purchases) const {
    return static_cast<double>(services_.get<EndergyEconomy>().speedrun_endergy_page_cost_for(
        endergy_purchases_from_json(endergy_purchases)));
}
double MetaRules::abs_node_cost() const {
    const AbsoluteTree& tree = meta_->absolute;
    // Two steps: the current tree supplies the node index, and the static function prices that
    // index.
    return AbsoluteTree::abs_full_node_cost(tree.speedrun_abs_node_index());
}
bool MetaRules::absolute_unlocked() const {
    // The unlock is decided by the storyteller part, not by the absolute tree itself.
    return meta_->storyteller.absolute_unlocked();
}

}  // namespace velk
