#pragma once
// GameManager: the live run. Its run state is a set of plain public fields that the run scene,
// the player, the HUD and the menus read and write directly; changes that screens must show
// are announced by its signals. It has no per-frame step: the run director drives the clocks.
// The permanent-progress rules share these fields and signals; what the run half reads of them
// and of other neighbours comes through the seams of rules/run_seams.h.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/json.h"
#include "engine/math.h"
#include "engine/signal.h"
#include "profile/equipment_item.h"
#include "profile/item_context.h"
#include "profile/kept_sources.h"
#include "profile/mob_data.h"
#include "profile/power_matrix.h"
#include "rules/attack_catalogue.h"
#include "rules/combat_seams.h"
#include "rules/item_catalogue.h"
#include "rules/meta_run_counters.h"
#include "rules/number_format.h"
#include "rules/phases_events.h"
#include "rules/run_seams.h"
#include "rules/run_arc_seams.h"
#include "rules/scaling.h"
#include "rules/tier_bonus_offers.h"

namespace velk {

class Services;
class SaveManager;
struct PhasePickupRecord;
struct RunCheckpointRecord;
struct RunCheckpointFile;

// A call into the caller's code that, unlike a std::function, never allocates.
template <class... A>
class CallbackRef {
public:
    template <class F>
    CallbackRef(F& f)  // NOLINT: made from the caller's lambda
        : obj_(&f), call_([](void* o, A... a) { (*static_cast<F*>(o))(a...); }) {}
    void operator()(A... a) const { call_(obj_, a...); }

private:
    void* obj_;
    void (*call_)(void*, A...);
};
// An entry of the run's looted items; either may be empty.
using LootedItem = std::variant<EquipmentRef, MatrixRef>;

enum class Path : int64_t { NONE = 0, MER = 1, TERRE = 2 };

// Where the player stands and where it moves, for the alcove block of boss shots.
struct PlayerPose {
    Vec2 position;
    Vec2 move_direction;
};

// How one drawn shot shows: the display options may hide it or lower its opacity.
struct DrawLook {
    bool visible = true;
    double opacity = 1.0;
};

class GameManager : public ItemContext {
public:
    static constexpr double HOLD_DURATION = 20.0;
    static constexpr double FREEZE_DURATION = 5.0;
    static constexpr double LAST_STAND_MAX_REGEN_RATE = 0.5;
    static constexpr double LAST_STAND_MIN_DMG_PCT = 0.05;
    static constexpr int ELEMENT_SLOT_COUNT = 8;

    // Start-up: the item registry, the absolute cap migration, the first derivation, and at the
    // end of the start-up frame the cloud-load hook. SaveManager must exist already.
    explicit GameManager(Services& services);
    GameManager(const GameManager&) = delete;
    GameManager& operator=(const GameManager&) = delete;

    // ---- Neighbours found in Services (none: nothing bought, no absolute node)
    const EndergyUpgradeTable* endergy_table() const;
    AbsoluteTreeBonuses* absolute_tree() const;
    double abs_equip_bonus(const std::string& slot) const;
    double abs_overall_bonus(const std::string& stat) const;
    void abs_migrate_caps();

    // ---- Number formatting (stateless)
    static std::string fmt(double n) { return velk::fmt(n); }
    static std::string fmt_level(int64_t n) { return velk::fmt_level(n); }
    static std::string fmt_score(double v) { return velk::fmt_score(v); }

    // ---- Base and derived stats
    double base_atk = 10, base_hp = 10, base_def = 10, base_luck = 10;
    double atk = 10, hp_stat = 10, def_stat = 10, luck = 10;
    double crit_chance = 5.0;
    double crit_damage = 200.0;
    double xp_bonus = 0.0;
    double move_speed_percent = 100.0;
    double attack_speed_percent = 100.0;
    double lifesteal_percent = 0.0;
    double resilience_percent = 0.0;
    double matter_bonus = 0.0;
    double endergy_bonus = 0.0;
    double loot_chance_bonus = 0.0;
    double equip_overall_dmg = 0.0, equip_overall_res = 0.0;
    int64_t projectile_count = 1;
    double attack_delay = 0.55;
    double projectile_size = 1.0;
    double projectile_speed = 300.0;
    double aura_size = 1.0;
    double damage_percent = 100.0;

    // ---- Attacks of the run
    std::vector<std::string> unlocked_attacks;
    int64_t max_attacks = 2;
    std::string fusion_slot_attack;
    bool fusion_slot_active = true;
    bool has_fusion_slot = false, has_overpowered_attack = false, has_dps_meter = false,
         has_event_toggle = false;
    std::string _current_attack_id;
    std::map<std::string, double> damage_tracked, damage_tracked_base, damage_tracked_op;
    double run_time = 0.0;

    // ---- Player progress
    int64_t player_level = 1;
    double player_xp = 0.0;
    double player_max_hp = 100.0;
    double player_current_hp = 100.0;
    double gold = 0.0;
    double run_endergy_gained = 0.0, run_matter_gained = 0.0;
    std::vector<LootedItem> run_items_gained;

    // ---- Tiers, path and bosses
    int64_t current_max_tier = 1;
    double tier_kill_progress = 0.0;
    int64_t total_kills = 0;
    Path chosen_path = Path::NONE;
    bool boss_active = false;
    bool boss_spawned = false;
    double boss_current_hp = 0.0, boss_max_hp = 0.0;
    bool waiting_for_tier_bonus = false;
    bool waiting_for_boss_spawn = false;
    bool player_invincible = false;
    bool has_second_chance = false;
    bool is_dead = false;
    double enrage_dmg_mult = 1.0;
    double _pending_lifesteal = 0.0;
    bool _last_hit_was_floor = false;

    // ---- Phases, events and rifts
    bool in_glitch_phase = false;
    int64_t glitch_wave = 0;
    double glitch_kill_progress = 0.0;
    bool in_special_event = false;
    double special_event_kill_progress = 0.0;
    int64_t special_event_ref_tier = 0;
    double special_event_base_hp = 0.0, special_event_base_dmg = 0.0, special_event_base_xp = 0.0,
           special_event_base_gold = 0.0;
    bool glitch_event_seen_this_run = false;
    std::string special_event_rare_name = "8-bits";
    bool _special_event_bonus_pending = false;
    double _equipment_event_chance_bonus = 0.0;
    bool is_faille_mode = false;
    std::string current_faille_type;
    bool in_within_phase = false;
    int64_t within_wave = 0;
    double within_kill_progress = 0.0;
    double within_base_level = 0.0;
    std::string within_rare_name;

    // ---- Elites
    std::vector<MobData> elite_pending_mobs;
    std::vector<int64_t> _elite_spawned_tiers;

    // ---- Last stand
    bool in_last_stand = false;
    int64_t stand_tier = 1;
    int64_t last_stand_wave = 0;
    double last_stand_absolute_gained = 0.0;
    bool in_singularity = false;
    std::string singularity_name;
    std::vector<std::string> _global_top_names;

    // ---- Hold and freeze
    bool hold_active = false;
    double hold_timer = 0.0;
    int64_t hold_uses = 0;
    int64_t hold_max_uses = 1;
    bool freeze_active = false;
    double freeze_timer = 0.0;
    int64_t freeze_uses = 0;
    int64_t freeze_max_uses = 1;
    bool freeze_boss_enabled = false;

    // ---- Exploration and information flags
    bool has_near_phase_pickup = false, has_start_near_pickups = false,
         has_near_mer_terre_pickups = false, has_near_espace_pickups = false;
    bool has_info_skills = false, has_info_bestiary = false;

    // ---- Items: registry, owned and equipped
    Registry<PowerMatrix> _all_matrices;
    Registry<EquipmentItem> _all_equipment;
    MatrixRef _base_matrix;
    std::vector<MatrixRef> collected_matrices;
    MatrixRef equipped_matrix;
    std::vector<EquipmentRef> collected_equipment;
    EquipmentRef equipped_noyau;
    EquipmentRef equipped_coeur;
    std::array<EquipmentRef, ELEMENT_SLOT_COUNT> equipped_elements{};
    int64_t element_slots_unlocked = 1;

    // ---- Checkpoint and resume
    bool resuming_run = false;
    Json resumed_phase_pickups = Json::object();
    std::vector<TierBonusOffer> _saved_tier_choices;
    bool _tier_echo_active = false;
    bool run_resume_disabled = false;

    // ---- Storyteller
    bool _storyteller_spawned_this_run = false;
    bool storyteller_boss_active = false;
    double _storyteller_boss_hp = 0.0;
    bool _deus_cinematic_after_final = false;

    // ---- Run fields of the permanent-progress half
    int64_t rerolls_remaining = 0, bans_remaining = 0, extra_initial_choices = 0;
    int64_t extra_phase_pickup = 0;
    std::vector<std::string> banned_bonuses;
    double _tier_attack_speed = 0, _tier_projectile_size = 0, _tier_aura_size = 0,
           _tier_projectile_speed = 0, _tier_projectile_count = 0, _tier_damage_percent = 0,
           _tier_crit_chance = 0, _tier_crit_damage = 0, _tier_resilience = 0, _tier_hp_percent = 0,
           _tier_xp_bonus = 0, _tier_overall_dmg = 0, _tier_overall_res = 0, _tier_overall_vie = 0;
    double _total_life_percent = 0;
    double _phase_bonus_xp = 0, _phase_bonus_res = 0, _phase_bonus_crit = 0, _phase_bonus_cdmg = 0,
           _phase_bonus_dmg = 0, _phase_bonus_proj = 0, _phase_bonus_aspd = 0,
           _phase_bonus_mspd = 0, _phase_bonus_size = 0, _phase_bonus_aura_size = 0;
    std::vector<std::string> collected_major_stats;

    // ---- Developer hooks of editor builds; the run director's quota setting
    bool dev_storyteller_test = false;
    bool debug_skip_to_cinematic = false;
    int64_t kills_to_advance = 50;

    // ---- Signals, delivered synchronously in connection order
    Signal<> level_up;
    Signal<> xp_changed;
    Signal<> kills_changed;
    Signal<int64_t> tier_advanced;  // new tier
    Signal<> stats_changed;
    Signal<> gold_changed;
    Signal<> endergy_changed;
    Signal<int64_t> endergy_gained;  // the credited amount, whole
    Signal<> player_died;
    Signal<> second_chance_triggered;
    Signal<> second_chance_knockback;
    Signal<const std::vector<std::string>&> attack_choice_needed;  // attack ids
    Signal<> attack_chosen;
    Signal<const std::vector<TierBonusOffer>&> tier_bonus_choices;
    Signal<> tier_bonus_chosen;
    Signal<> boss_spawn_needed;
    Signal<const MatrixRef&> matrix_looted;
    Signal<const EquipmentRef&> equipment_looted;
    Signal<const EquipmentRef&, const std::array<double, 2>&>
        equipment_duplicate_matter;  // [endergy, matter]
    Signal<> boss_hp_changed;
    Signal<> boss_defeated;
    Signal<> boss_killed_visual;
    Signal<const std::string&, const std::string&> boss_ability_unlocked;  // title, description
    Signal<> rate_popup_requested;
    Signal<> glitch_phase_started;
    Signal<int64_t> glitch_wave_advanced;
    Signal<> special_event_started;
    Signal<> special_event_ended;
    Signal<> within_phase_started;
    Signal<int64_t> within_wave_advanced;
    Signal<> elite_mob_spawned;
    Signal<> elite_mob_killed;
    Signal<> deus_cinematic_started;
    Signal<> game_completed;
    Signal<int64_t> last_stand_wave_complete;  // the new wave
    Signal<> last_stand_singularity_started;
    Signal<> last_stand_singularity_ended;
    Signal<double> last_stand_absolute_awarded;
    Signal<> last_stand_intro_done;
    Signal<> hold_activated;
    Signal<> freeze_activated;
    Signal<> hold_expired;
    Signal<> freeze_expired;
    Signal<> run_counters_changed;
    Signal<int64_t> metacoins_gained;
    Signal<> metacoins_changed;
    Signal<int64_t> storyteller_dialogue_requested;  // hell level
    Signal<> storyteller_final_dialogue_requested;
    Signal<> storyteller_boss_requested;

    // ---- Run checkpoint
    // Rewrites the run checkpoint when one is due; the checkpoint rules install the writer.
    // Without one, a loot writes nothing.
    void set_checkpoint_writer(std::function<void()> writer) {
        checkpoint_writer_ = std::move(writer);
    }
    void checkpoint_run_if_active() {
        if (checkpoint_writer_) checkpoint_writer_();
    }

    // ==== Run arcs: fresh start, checkpoint and resume, bosses, phases and events, elites,
    // last stands, storyteller hooks (bodies in run_reset.cpp, run_checkpoint.cpp, bosses.cpp,
    // phases_events.cpp, elites.cpp, last_stand.cpp, storyteller_hooks.cpp).

    // The run director's exploration-pickup record while the run scene is the current scene;
    // unset (or nullopt) elsewhere, and then no later checkpoint is written.
    std::function<std::optional<Json>()> phase_pickup_source;
    // The same record filled in place (the run scene's: no allocation once warm); asked first,
    // and the JSON one only when this gives none. False: no record.
    std::function<bool(PhasePickupRecord&)> phase_pickup_fill;
    RunArcMeta* run_arc_meta() const;
    AchievementEvents* achievement_events() const;
    // Hands the checkpoint, elite, event and last-stand rules to the kill and offer rules.
    void _install_run_arc_hooks();

    // Fresh start and checkpoint
    void reset();
    void _reset_base_stats();
    void _apply_endergy_run_flags();
    int64_t _count_stat_purchases(const std::string& stat) const;
    // No death, no ended run, and a checkpoint file to rewrite; the writer also needs the run
    // scene's pickup record.
    bool _checkpoint_allowed();
    void save_run_state();
    // The checkpoint with the run scene's pickup record when it offers one. At a drop
    // (`need_pickups`) nothing is written without it; the run's own saves write without one.
    void _write_run_save_with_scene(bool need_pickups);
    // The checkpoint with `pickups` as its pickup record (none when nullopt).
    void _write_run_save(std::optional<Json> pickups);
    // The checkpoint's members copied into `out`, whose room is kept; not its pickups, and the
    // offer's choices only when `out` does not already share equal ones.
    void fill_run_checkpoint(RunCheckpointRecord& out) const;
    Json build_run_save() const;
    bool restore_run_state();

    // Bosses and the simulation reset
    std::string get_boss_name(int64_t tier) const;
    // The same name as a view of the boss table: a boss's spawn makes no text.
    std::string_view boss_name_view(int64_t tier) const;
    void activate_boss(double hp);
    void update_boss_hp(double hp);
    void _check_boss_unlock(int64_t boss_tier);
    void on_boss_defeated();
    // The director found no definition for the tier's boss: the run goes on as if it had
    // fallen, without its reports, instead of staying blocked on a met quota.
    void on_boss_unavailable();
    void _resolve_boss_outcome();
    void perform_simulation_reset();

    // Glitch, within, special events and rifts
    double get_glitch_mob_mult() const;
    double get_glitch_rare_chance() const;
    double get_within_mob_mult() const;
    double get_within_tier_progress() const;
    void start_within_phase();
    double get_special_event_chance() const;
    bool _is_faille_context() const;
    bool is_glitch_context() const;
    std::span<const RiftRecord> _get_active_faille_table() const;
    const RiftRecord& _get_faille_data(const std::string& key) const;
    int64_t _get_current_event_kills_needed() const;
    void _try_trigger_special_event();
    std::string _roll_faille_type();
    std::string _roll_faille_rare() const;
    std::string _roll_special_event_rare();
    int64_t get_meta_rift_metacoin_reward() const;
    void _end_special_event();

    // Elites
    void _try_spawn_elite();
    double get_elite_scale_for_tier(int64_t tier) const;

    // Last stands
    int64_t get_last_stand_entity_projectiles() const;
    double get_last_stand_hp_mult() const;
    double get_last_stand_dmg_mult() const;
    double get_stand_dmg_base() const;
    double get_stand_hp_scaling() const;
    double get_stand_dmg_scaling() const;
    double get_stand_hp_wave_mult(int64_t wave) const;
    double get_stand_dmg_wave_mult(int64_t wave) const;
    double get_stand_abs_mult() const;
    double get_stand_abs_flat() const;
    double get_wave_abs_multiplier() const;
    std::string get_stand_name_key() const;
    std::string get_stand_wave_key() const;
    std::vector<std::string> get_last_stand_unlocked_attacks() const;
    std::string pick_last_stand_entity_attack();
    void award_last_stand_absolute(double bonus_mult = 1.0);
    bool try_trigger_singularity();

    // Storyteller hooks and the completion snapshot
    bool has_steam_key() const;
    void request_storyteller_final();
    void complete_storyteller_final();
    static std::string get_game_version();
    Json build_finish_snapshot() const;
    // ==== End of run arcs

    // ---- Item catalogue and owned items
    void _register_equipment();
    void _load_saved_matrices();
    void _load_saved_equipment();
    EquipmentRef get_equipment_by_id(const std::string& item_id) const;
    // One creature definition by its resource path without the extension
    // ("resources/mobs/t1_quark"), its loot resolved against the registry; none when invalid.
    std::optional<MobData> load_mob_data(std::string_view path) const;
    int64_t get_element_slots() const { return element_slots_unlocked + 1; }

    // ---- Derived stats
    void update_derived_stats();
    // Under a scene tree a level-up refreshes only what the base stats enter (the four main
    // stats and the maximum hit points, from the sums the last derivation kept), and the whole
    // derivation with its `stats_changed` runs once at the frame's end: a sweep of kills that
    // levels up at every kill then costs one derivation and one refresh of the HUD. Without a
    // tree every level-up derives at once.
    void _apply_matrix_stats_batch(int64_t levels);
    void _apply_pvp_matrix_passive(int64_t levels);
    int64_t get_endergy_purchase_count(const std::string& id) const;
    // A level-up's derivation is still owed to the frame's end.
    bool derivation_pending() const { return _derivation_pending; }

    // ---- Scaling by reality, hell, sin and speedrun
    ScalingInputs scaling_inputs() const;
    int64_t get_effective_reality() const;
    double get_simulation_matter_mult() const;
    double get_simulation_endergy_mult() const;
    double get_hell_resource_mult() const;
    double get_simulation_mob_hp_mult() const;
    double get_simulation_mob_dmg_mult() const;
    double get_simulation_xp_mult() const;
    int64_t get_hell_score_mult() const;
    double get_pvp_score() const;
    double get_loot_base_chance() const;
    static std::string get_hell_level_suffix(int64_t level) {
        return velk::get_hell_level_suffix(level);
    }
    static std::string get_hell_name(int64_t level) { return velk::get_hell_name(level); }
    static bool is_sin_item(std::string_view id) { return velk::is_sin_item(id); }
    static bool is_elite_item(std::string_view id) { return velk::is_elite_item(id); }
    static bool is_sin_matrix(std::string_view id) { return velk::is_sin_matrix(id); }
    int64_t get_sin_hell_level(const std::string& id) const { return sin_hell_level(id); }
    double get_sin_stat_mult(const std::string& id) const { return sin_stat_mult(id); }
    CycleSynergy get_cycle_synergy() const { return cycle_synergy(); }
    EliteSynergy get_elite_item_synergy(const std::string& id) const {
        return elite_item_synergy(id);
    }
    int64_t speedrun_shards() const;
    static int64_t speedrun_artifacts_for(int64_t shards) {
        return velk::speedrun_artifacts_for(shards);
    }
    double speedrun_artifact_dmg() const;

    // ---- ItemContext over the live profile
    std::string t(const std::string& key) const override;
    int64_t reality_level(const std::string& id) const override;
    int64_t sin_hell_level(const std::string& id) const override;
    bool is_hell_scaled_item(const std::string& id) const override {
        return velk::is_hell_scaled_item(id);
    }
    bool is_hell_scaled_matrix(const std::string& id) const override {
        return velk::is_hell_scaled_matrix(id);
    }
    bool has_equipment(const std::string& item_id) const override;
    bool owns_equipment(std::string_view item_id) const;  // the same, without making a text
    bool has_matrix(const std::string& matrix_id) const override;
    bool last_stand_active() const override { return in_last_stand; }

    // ==== Combat and progression: damage, kills and tiers, experience and currencies, attacks
    // and fusions, tier-bonus offers and their picks, equipping (bodies in damage.cpp,
    // kills_tiers.cpp, experience.cpp, attack_choices.cpp, tier_bonus_offers.cpp,
    // tier_bonuses.cpp, equipping.cpp).
    // The permanent-progress rules set the level cap; the experience rule reads it here.
    static constexpr int64_t LEVEL_MAX = velk::LEVEL_MAX;
    static constexpr double PROJ_TRANSPARENT_ALPHA = 0.35;
    static constexpr double SECOND_CHANCE_HEAL = 0.3;
    static constexpr double SECOND_CHANCE_INVINCIBILITY = 1.0;

    bool _last_crit_was_super = false;
    int64_t _proj_display_counter = 0;
    // The second chance's own invincibility window, apart from the dash's `player_invincible`,
    // so that a dash ending inside the window does not cut the rescue short.
    bool _rescue_invincible = false;
    RunRuleHooks run_rule_hooks;

    // Meta values, neutral while no CombatMetaValues is registered.
    CombatMetaValues* combat_meta() const;
    double get_crit_cap() const;
    double metacoin_mult(std::string_view bonus_id) const;
    double get_metacoin_overall_mult() const;
    double get_metacoin_tier_echo_chance() const;
    double get_metacoin_endergy_flux_mult() const;
    double get_metacoin_endergy_gain_bonus() const;
    double balance_alter_mult_for_id(const std::string& attack_id) const;
    double abs_attack_bonus(int64_t slot_index) const;
    void advance_quest(std::string_view quest_id, int64_t amount = 1);

    // Damage dealt and taken
    double get_attack_damage(const std::string& attack_id = "") const;
    bool is_crit();
    double get_crit_multiplier() const;
    void track_damage(const std::string& attack_id, double amount);
    double abs_attack_mult_for_id(const std::string& attack_id) const;
    std::string _resolve_fusion_id(const std::string& atk_id) const;
    void take_damage(double raw_damage);
    bool is_blocked_by_alcoves(Vec2 proj_pos, const PlayerPose* player) const;
    void apply_projectile_display(DrawLook& look);

    // Kills and tiers
    void register_kill(int64_t tier);
    int64_t get_kills_to_advance() const;
    double get_tier_progress() const;
    double get_scale_progress() const;
    double get_scale_for_tier(int64_t tier) const;
    std::vector<int64_t> get_available_tiers() const;
    bool _is_boss_tier() const;
    // One tier up: the best tier record, and the path draw on entering tier 9 without one.
    void _enter_next_tier(std::string_view cause);
    int64_t get_last_stand_kills_needed() const;
    int64_t get_stand_best_wave() const;
    void set_stand_best_wave(int64_t wave);

    // Experience and currencies
    double get_xp_for_level() const;
    void add_xp(double amount);
    void add_gold(double amount);
    void spend_gold(double amount);
    // A purchase with matter: `spend_gold` of the price and then `grant` (what it buys) are one
    // change of the profile, saved together, so a crash never keeps the price without the grant.
    void buy_with_gold(double price, const std::function<void()>& grant);
    void _save_gold();
    void _patch_run_save_gold(double spent);
    void add_endergy(double amount);

    // Attacks and fusions
    void unlock_attack(std::string_view attack_id);
    bool has_attack(std::string_view attack_id) const;
    std::vector<std::string> get_available_attack_choices(bool exclude_starting = false) const;
    std::vector<FusionRecipe> get_available_fusions() const;
    // The same one by one, without a list.
    void _for_each_attack_choice(bool exclude_starting, CallbackRef<const std::string&> fn) const;
    void _for_each_available_fusion(CallbackRef<const FusionRecipe&> fn) const;
    void apply_fusion(const FusionRecipe& recipe);
    bool can_fusion_slot_receive() const;
    void toggle_fusion_slot();
    std::vector<std::string> get_overpowered_rotation() const { return overpowered_rotation(); }
    std::string get_daily_overpowered_fusion() const;
    double get_overpowered_bonus_pct(const std::string& fusion_id) const {
        return overpowered_bonus_pct(fusion_id);
    }
    double overpowered_mult_for_id(const std::string& attack_id) const;

    // Tier-bonus offers and picks
    void _trigger_tier_bonus(bool force = false);
    void reroll_tier_bonus();
    int64_t get_tier_choice_count() const;
    // New attacks, fusions and stat bonuses that an offer may hold now, in that order.
    std::vector<TierBonusOffer> get_available_bonuses() const;
    void _fill_available_bonuses(std::vector<TierBonusOffer>& out) const;
    int64_t get_available_bonus_count() const;
    int64_t get_available_stat_bonus_count() const;
    bool is_stat_bonus_available(const std::string& id) const;
    void ban_tier_bonus(const std::string& id);
    int64_t _roll_rarity();
    bool _roll_tier_echo();
    void apply_tier_bonus(std::string_view bonus_id, int64_t rarity = 0);

    // Equipping, sets and slots
    bool collect_matrix(const MatrixRef& matrix);
    void equip_matrix(const MatrixRef& matrix);
    bool collect_equipment(const EquipmentRef& item);
    // Room in the owned and gained lists (and the profile's) for every item of the catalogue,
    // taken ahead of the run so that a drop in play finds it.
    void reserve_item_room();
    void equip_noyau(const EquipmentRef& item);
    void equip_coeur(const EquipmentRef& item);
    void equip_element(const EquipmentRef& item, int64_t slot);
    void unequip_element(int64_t slot);
    void switch_equipment_set(int64_t index);
    void switch_set_bank(bool to_stand);
    std::vector<EquipmentRef> get_collected_by_slot(SlotType kind) const;
    std::string try_upgrade_end_deus(const EquipmentRef& item);
    void _replace_equipment(const std::string& old_id, const EquipmentRef& item);
    int64_t get_max_attacks() const { return max_attacks + 1; }
    void unlock_element_slot();
    void unlock_attack_slot();
    // ==== End of combat and progression

    SaveManager& save() const { return save_; }

private:
    void _connect_cloud_hook();
    // What a derivation keeps of its sums for the level-ups that follow it: the base stats
    // enter the derived stats only through these.
    struct LevelTerms {
        std::array<double, 4> flat{};           // atk, hp, def, luck: the items' flat sums
        std::array<double, 4> mult{1, 1, 1, 1};  // 1 + the percent sums / 100
        double life_mult = 1.0;                   // 1 + the final life percent / 100
        double vie_mult = 1.0;                    // 1 + the overall life percent / 100
    };
    // The four main stats and the maximum hit points from the base stats and `_level_terms`;
    // the full derivation goes through it too, so both give the same values to the bit.
    void _derive_main_stats();
    LevelTerms _level_terms;
    bool _derivation_pending = false;
    bool _derive_at_frame_end = false;  // a scene tree steps this object's frames
    // Combat and progression
    void _inject_overall_bonus(std::vector<TierBonusOffer>& offer);
    // The offer's kept lists (an offer a tier makes no list), and the parts of owned fusions.
    std::vector<TierBonusOffer> _offer_shown, _offer_available, _offer_others;
    mutable std::vector<TierBonusOffer> _offer_scratch;
    mutable std::vector<std::string_view> _blocked_parts;
    bool _offer_emitting = false;
    // The most choices an offer can list: every attack, every fusion, every stat bonus and one
    // overall bonus.
    static size_t _max_offer_size();
    // Gives the run's growing lists (the offer's, the owned attacks, the elites' tiers) their
    // largest size at the run's start, so that a pick or an elite adds without allocating.
    void _keep_run_room();
    void _close_tier_bonus_offer(bool write_checkpoint);
    void _rebuild_equipment();
    void _store_element_ids();
    // The day's overpowered fusion, recomputed only when the UTC day changes.
    mutable int64_t _op_cache_day_ = INT64_MIN;
    mutable std::string _op_cache_fusion_;

    Services& services_;
    SaveManager& save_;
    std::function<void()> checkpoint_writer_;
    // The checkpoint files handed to the writer, filled again once it holds no job of them.
    KeptSources<RunCheckpointFile> checkpoint_files_;
    // A kept file the writer holds no job of, and its hand-over once its pickups are set.
    std::shared_ptr<RunCheckpointFile> _checkpoint_file();
    // Makes the kept files (once), with room for the run's largest lists.
    void _keep_checkpoint_files();
    void _hand_over_checkpoint(std::shared_ptr<RunCheckpointFile> file);
    ScopedConnection cloud_hook_;
    Lifetime lifetime_;
};

}  // namespace velk
