#pragma once
// The run scene `scenes/main`: the run director at its root and its named children `Player`,
// `Enemies`, `Projectiles`, `UI`, `Background`, `BackgroundLointain`. It starts the run (fresh or
// from the checkpoint), turns the rules' signals into changes of the field, owns the creatures
// and the exploration pickups, and runs the frame step: the damage-meter clock, the spawn
// budget, hold and freeze, the enrage clock.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/json.h"
#include "engine/media/canvas_item.h"
#include "engine/spatial_grid.h"
#include "rules/run_checkpoint.h"
#include "rules/run_driver.h"
#include "run/creature_table.h"
#include "run/effects.h"
#include "run/backgrounds.h"
#include "run/enemy.h"
#include "run/kill_road.h"
#include "run/pickups.h"
#include "run/run_audio.h"

namespace velk {

class Services;
class GameManager;
class SaveManager;
class Images;
class Player;
class RunHud;
class Random;

class RunScene : public CanvasItem {
public:
    explicit RunScene(Services& services);
    ~RunScene() override;

    // ---- Offered to creatures, the rules and the HUD
    void on_enemy_killed();
    void spawn_death_fx(Vec2 pos);
    Json get_phase_pickup_save_data() const;
    // The same record filled in place (the checkpoint at a drop).
    void fill_phase_pickups(PhasePickupRecord& out) const;

    bool game_over = false;
    int pending_spawns = 0;
    double tier_timer = 0;
    bool enraged = false;
    double enrage_elapsed = 0;
    bool _ls_intro_active = false;
    int _current_phase = -1;
    double _mini_pickup_timer = 0;
    bool initial_attack_pending() const { return driver_.first_attack_pending(); }
    std::vector<NodeRef<ExplorationPickup>> _phase_bonuses;
    std::vector<NodeRef<ExplorationPickup>> _mini_pickups;
    static constexpr size_t MINI_PICKUP_MAX = 10;
    NodeRef<BonusArrows> _bonus_arrows;

    // ---- Children and helpers
    Player* player() const { return player_.get(); }
    CanvasItem* enemies() const { return enemies_; }
    CanvasItem* projectiles() const { return projectiles_; }
    RunHud* hud() const { return hud_.get(); }
    RunCamera* camera() const;
    CreatureTable& mob_database() { return table_; }
    FloatingTexts& floating_texts() { return *texts_; }
    DeathPuffs& death_puffs() { return *puffs_; }
    RunEffects& effects() { return effects_; }
    KillRoad& kill_road() { return road_; }
    RunDriver& run_driver() { return driver_; }
    RunAudio& audio() { return audio_; }
    Images* images() const { return images_; }
    Services& services() const { return services_; }
    GameManager& gm() const { return gm_; }
    SaveManager& save() const { return save_; }
    Random& rng() const { return rng_; }
    // The world size the camera shows (the visible area divided by the zoom).
    Vec2 view_size() const;
    Vec2 visible_size() const;

    // A live creature by id; null for one that died, left or was reused since.
    Enemy* find_enemy(Enemy::Id id) const;
    // The creatures of the field by place, refreshed once per frame at the first call (attacks
    // run after the creatures have moved). Its ids are pool slots: `enemy_in_slot` turns one into
    // the living creature there, or null.
    const SpatialGrid& enemy_grid();
    Enemy* enemy_in_slot(SpatialGrid::Id slot) const;
    static SpatialGrid::Id slot_of(Enemy::Id id) { return id & 0xFFFFu; }
    int live_enemy_count() const { return static_cast<int>(enemies_->child_count()); }
    template <class Fn>
    void for_each_enemy(Fn&& fn) const {
        for (auto& c : enemies_->children()) fn(static_cast<Enemy&>(*c));
    }

    // ---- Creature table and spawning
    int _get_tier_max_enemies() const;
    int _get_tier_enemies_per_kill() const;
    Enemy* _spawn_enemy_offscreen();
    Enemy* _spawn_enemy_nearby(double distance);
    Enemy* _spawn_last_stand_entity();
    Enemy* _spawn_last_stand_boss();
    Vec2 _get_offscreen_pos();
    Vec2 _get_offscreen_pos_ls();

    // ---- Enrage and bosses
    void _activate_enrage();
    void _clear_enrage();
    void _apply_enrage_speed();
    void _reset_enemy_speeds();
    void _freeze_all_enemies();
    void _spawn_boss();
    void _spawn_storyteller_boss();

    // ---- Tier change and music
    void _on_tier_advanced(int64_t new_tier);
    void _update_music();

    // ---- Exploration pickups
    void _spawn_phase_bonuses();
    void _restore_phase_bonuses(const Json& state);
    void _despawn_phase_bonuses();
    void _check_phase_bonus_pickups();
    void _spawn_mini_pickups(int count);
    void _despawn_far_mini_pickups();
    void _check_mini_pickups();
    void _spawn_pickup_fx(Vec2 pos);
    void _sync_bonus_arrows();

    // ---- Mode phases: glitch, special events and rifts, the within, the last stands
    void _on_glitch_phase_started();
    void _on_glitch_wave_advanced(int64_t wave);
    void _on_special_event_started();
    void _on_special_event_ended();
    void _on_within_phase_started();
    void _on_within_wave_advanced(int64_t wave);
    void _on_last_stand_intro_done();
    void _on_last_stand_attack_chosen();
    void _on_last_stand_wave_complete(int64_t wave);
    void _on_singularity_started();
    void _on_singularity_ended();
    void _compute_special_event_stats();
    void _compute_within_base_stats();
    void _show_wave_absolute_message(int64_t wave, double multiplier);
    // Frees every creature at the end of the frame; `keep_living_elites` spares the elites alive.
    void _free_field(bool keep_living_elites = false);

    // ---- Backgrounds
    BackgroundManager* bg_manager() const { return bg_manager_.get(); }
    FogLayer* background_near() const { return background_; }
    FogLayer* background_far() const { return background_far_; }

    // ---- Death and second chance
    void _on_player_died();
    void _on_second_chance();
    void _on_second_chance_knockback();
    bool death_sequence_running() const { return death_clock_ >= 0; }

    // ---- Test hooks: kill creatures as an attack would, and read the field.
    // Kills the creature with one hit of its remaining hit points.
    void test_kill(Enemy& e);
    // Kills up to `n` live creatures (bosses included when `bosses`); returns how many.
    int test_kill_some(int n, bool bosses = false);
    Enemy* test_find_boss() const;
    // A creature of `def` at `pos`, set up as an ordinary one (also the elite observation's).
    Enemy* spawn_enemy_at(const MobData& def, Vec2 pos);

protected:
    void _ready() override;
    void _process(double dt) override;
    void _exit_tree() override;

private:
    friend class Enemy;
    std::unique_ptr<Enemy> acquire_enemy();
    void end_of_frame();
    void connect_signals();
    void start_run();
    void _trigger_initial_attack_choice();
    void _on_initial_attack_done();
    void _trigger_next_free_tier();
    void _on_free_tier_chosen();
    void schedule_free_tier_offer();
    void _resume_tier_bonus();
    void place_initial_enemies();
    void defer(void (*fn)(RunScene&));
    void setup_backgrounds();
    void connect_last_stand_signals();
    // Ends the last-stand intro state; the first attack choice follows only on a fresh run.
    void end_last_stand_intro(bool offer_first_attack);
    ExplorationPickup* make_pickup(bool major, Vec2 pos);
    // Minis taken or left behind wait here, hidden, for the next spawn.
    std::vector<NodeRef<ExplorationPickup>> _mini_spare;
    ExplorationPickup* _reuse_mini_pickup(Vec2 pos);
    void _put_away_mini(ExplorationPickup& p);
    // Majors taken or left behind at a phase's end wait here, hidden, for the next phase.
    std::vector<NodeRef<ExplorationPickup>> _phase_spare;
    ExplorationPickup* _reuse_phase_bonus(Vec2 pos);
    void _keep_phase_spares();
    void _put_away_phase_bonus(ExplorationPickup& p);
    void take_major(ExplorationPickup& p);
    void take_mini(ExplorationPickup& p);
    void announce_pickup(ExplorationPickup& p, double explo_mult, double maxed_dmg_pct,
                         double pitch);
    void show_second_chance_message();
    void finish_death_sequence();

    Services& services_;
    GameManager& gm_;
    SaveManager& save_;
    Random& rng_;
    Images* images_ = nullptr;
    CreatureTable table_;
    RunDriver driver_;
    KillRoad road_;
    RunAudio audio_;
    NodeRef<Player> player_;
    CanvasItem* enemies_ = nullptr;
    CanvasItem* projectiles_ = nullptr;
    NodeRef<RunHud> hud_;
    // Children of the scene for its whole life.
    FogLayer* background_ = nullptr;
    FogLayer* background_far_ = nullptr;
    NodeRef<BackgroundManager> bg_manager_;
    bool ls_first_attack_seen_ = false;
    FloatingTexts* texts_ = nullptr;
    DeathPuffs* puffs_ = nullptr;
    RunEffects effects_;

    // The creature pool: `slots_[i]` is the creature of index i, alive or resting in `spare_`
    // or in `fresh_`. The run makes one new creature a frame until the pool holds
    // ENEMY_POOL_SIZE, so that a field that fills up later takes them without allocating;
    // they are handed out in the order of their slots, as made on demand they would be.
    static constexpr size_t ENEMY_POOL_SIZE = 128;
    std::vector<Enemy*> slots_;
    std::vector<std::unique_ptr<Enemy>> spare_;
    std::vector<std::unique_ptr<Enemy>> fresh_;  // from `fresh_next_` on, never used yet
    size_t fresh_next_ = 0;
    std::unique_ptr<Enemy> make_enemy();
    std::vector<Enemy*> leaving_;
    int kills_this_frame_ = 0;
    SpatialGrid grid_{64.0};
    uint64_t grid_frame_ = UINT64_MAX;
    double death_clock_ = -1;  // seconds since the player died, while the sequence runs
    bool end_screen_shown_ = false;
    bool free_offer_scheduled_ = false;
    Lifetime life_;
};

}  // namespace velk

