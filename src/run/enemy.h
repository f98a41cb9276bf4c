#pragma once
// One creature of the field: its setup by kind (normal, boss, storyteller boss, last-stand
// entity and boss), stats and size, movement, the hit interface that every attack uses, and its
// death. Creatures are pooled by the run scene and reused; anything that remembers one holds its
// `id()` (an index and a generation) and looks it up with `RunScene::find_enemy`.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/media/canvas_item.h"
#include "engine/media/texture.h"
#include "profile/mob_data.h"
#include "run/boss_kit.h"
#include "run/boss_shots.h"
#include "run/effects.h"

namespace velk {

class RunScene;
class GameManager;
class SaveManager;

enum class MoveStyle { NORMAL, HOP, SWIM };
enum class EnemyKind { Normal, Boss, StorytellerBoss, LastStand, LastStandBoss };

inline constexpr double SPRITE_SCALE = 0.2;
// The top of the hit-point bar, and the damage number's place above it: floating texts are drawn
// centred on their place, so a number nearer the body would sit on the bar.
inline constexpr double HP_BAR_TOP = -22.0;
// The share of a creature picture's height that its body fills (the rest is margin and glow).
inline constexpr double PICTURE_BODY_SHARE = 0.84;
inline constexpr double DAMAGE_NUMBER_Y = -32.0;
inline constexpr double BOSS_HP_MULT = 4.0;
inline constexpr double BOSS_DMG_MULT = 1.5;
inline constexpr double BOSS_XP_MULT = 3.0;
inline constexpr double BOSS_GOLD_MULT = 3.0;
inline constexpr double BOSS_SCALE_MULT = 3.0;
inline constexpr double BOSS_SPEED = 80.0;
inline constexpr double ELITE_SCALE_MULT = 1.8;
inline constexpr double SMALL_ELITE_SCALE_MULT = 1.1;
inline constexpr double STORYTELLER_SCALE_MULT = 0.7;
inline constexpr double LAST_STAND_ENTITY_RADIUS = 8.0;
inline constexpr double LAST_STAND_BOSS_RADIUS = 45.0;
inline constexpr double HOP_DURATION = 0.35;
inline constexpr double HOP_PAUSE = 0.22;
inline constexpr double HOP_SPEED_MULT = 2.2;
inline constexpr double HOP_HEIGHT = 22.0;
inline constexpr double SWIM_FREQ = 3.2;
inline constexpr double SWIM_LATERAL_MULT = 0.8;
inline constexpr double RARE_FLEE_THRESHOLD = 0.5;
inline constexpr double SEPARATION_RADIUS = 45.0;
inline constexpr double SEPARATION_STRENGTH = 140.0;
inline constexpr double FLIP_DEADZONE = 50.0;
inline constexpr double ROTATE_DEADZONE = 80.0;
inline constexpr double BOSS_DEATH_TIME = 1.2;
inline constexpr double BOSS_LOOT_CHANCE = 0.33;
inline constexpr double ELITE_LOOT_CHANCE = 0.06;

// Flat damage added to creatures and bosses of the first six tiers.
double early_tier_dmg_bonus(int64_t tier);
// The path factor of hit points and damage: 0.6 from tier 15, 0.8 in tiers 9 to 14, else 1.
double path_mult(int64_t tier);

// What a setup derives from a definition and the run, apart from the object.
struct CreatureStats {
    double max_hp = 0, damage = 0, xp_value = 0, gold_value = 0;
    double base_scale = 1.0;
    double move_speed = 60.0;
};
CreatureStats normal_stats(const MobData& d, const GameManager& gm, const SaveManager& save);
CreatureStats boss_stats(const MobData& d, const GameManager& gm, const SaveManager& save);
CreatureStats storyteller_stats(const MobData& deus, const GameManager& gm);
// `black` picks the colour; the boss's stats do not depend on it.
CreatureStats last_stand_stats(GameManager& gm, int64_t wave, bool black, bool boss);

class Enemy : public CanvasItem {
public:
    using Id = uint32_t;
    Enemy(RunScene& scene, std::string name);

    Id id() const { return id_; }

    // ---- Setup, once per life (the scene calls one right after adding it to `Enemies`).
    void setup(const MobData& data, CanvasItem* player);
    void setup_boss(const MobData& data, CanvasItem* player);
    void setup_storyteller_boss(const MobData& deus_data, CanvasItem* player);
    void setup_last_stand(CanvasItem* player, int64_t wave);
    void setup_last_stand_boss(CanvasItem* player, int64_t wave);
    double _elite_scale_mult() const;

    // ---- The hit interface
    // `supercrit`: -1 takes the rules' last roll, 0 or 1 is the shot's own flag.
    void take_damage(double amount, bool crit = false, int supercrit = -1);
    double get_collision_radius() const;
    // The top of the hit-point bar in the creature's own frame: above the body as drawn.
    double hp_bar_top() const;

    // ---- Fields other parts read and write
    MobData mob_data;
    bool has_mob_data = false;
    EnemyKind kind = EnemyKind::Normal;
    double current_hp = 0, max_hp = 0, damage = 0, xp_value = 0, gold_value = 0;
    int64_t tier = 1;
    double move_speed = 60;
    // The speed this creature was set up with; the enrage and the freeze are measured from it.
    double own_speed = 60;
    double slow_factor = 1.0;
    bool is_alive = true;
    bool is_boss = false, is_last_stand_entity = false, is_storyteller_boss = false;
    double base_scale = 1.0;
    double time_alive = 0, breathing_speed = 3.0;
    Color ls_entity_color{0, 0, 0, 1};
    std::string ls_entity_attack;
    bool is_rare_loot() const { return is_rare_loot_; }
    bool is_fleeing() const { return is_fleeing_; }
    Vec2 flee_direction() const { return flee_direction_; }
    MoveStyle move_style() const { return move_style_; }
    double facing_sign() const { return facing_sign_; }
    double sprite_rotation() const { return sprite_rotation_; }
    bool is_elite() const { return has_mob_data && mob_data.is_elite; }
    // The image's scale and opacity as last set by the frame (breathing, dash stretch, jump fade).
    Vec2 image_scale() const { return image_scale_; }
    double image_alpha() const { return sprite_alpha_; }
    // Waiting for its removal at the end of the frame (dead, or shrunk away), or in a boss's
    // death animation.
    bool is_leaving() const { return leaving_; }

    // The scene's pool: a fresh life with a new id; the old id finds nothing from now on.
    void _reset_for_reuse(Id new_id);
    void _mark_leaving() { leaving_ = true; }

    // One frame of the creature: jump, walk, size, facing and attacks (`_process` runs it).
    void step(double dt);

    // ---- Boss attacks (boss_kit.cpp)
    BossAttackState attacks;
    // Reach factor of the attacks: the body's size against a full-size boss, halved for the
    // last-stand kinds.
    double attack_scale() const;
    // One attack for a player's attack id (last stands and the storyteller's trio).
    void _assign_ls_boss_attack(std::string_view attack_id);
    void _st_assign_new_trio();
    void _clear_boss_attacks();
    void _boss_reposition_near_player();

protected:
    void _process(double dt) override;
    void _draw(Canvas& canvas) override;

private:
    void common_after_setup(bool random_breath);
    void load_sprite(const std::string& path);
    Vec2 _hop_velocity(Vec2 dir, double dt);
    void walk(double dt);
    void recycle();
    bool update_size();
    void update_facing();
    void show_damage_number(double amount, bool crit, bool super);
    void die();
    void die_boss();

    // ---- Boss attacks (boss_kit.cpp)
    void assign_boss_kit(const BossKitRow& row);
    void run_boss_attacks(double dt);
    void remove_boss_entities();
    FigureHit hurt_player(double factor);
    bool _handle_boss_teleport(double dt);
    void _handle_storyteller_rotation(double dt);
    void _handle_boss_tentacle(double dt);
    void _handle_boss_dash(double dt);
    void _handle_boss_anneau(double dt);
    void _handle_boss_rebond(double dt);
    void _handle_boss_vif(double dt);
    void _handle_boss_pulse(double dt);
    void _handle_boss_nef(double dt);
    void _handle_boss_ray(double dt);
    void _handle_boss_gravity(double dt);
    void _handle_boss_cosmic(double dt);
    void _handle_boss_eclair(double dt);
    void _spawn_boss_rebond_projectile();
    void _spawn_boss_vif_projectile();
    void _spawn_dash_particles();
    void draw_tentacle(Canvas& canvas) const;
    void draw_boss_attacks(Canvas& canvas);

    RunScene& scene_;
    Id id_ = 0;
    NodeRef<CanvasItem> player_;
    MoveStyle move_style_ = MoveStyle::NORMAL;
    bool is_rare_loot_ = false;
    double flee_threshold_ = RARE_FLEE_THRESHOLD;
    bool is_fleeing_ = false;
    Vec2 flee_direction_;
    double hop_timer_ = 0;
    bool hop_active_ = false;
    double swim_time_ = 0;
    Vec2 last_velocity_;
    int sep_frame_ = 0;
    Vec2 cached_sep_;
    double last_flip_sign_ = 1.0;
    double facing_sign_ = 1.0;
    double sprite_rotation_ = 0;
    double hop_lift_ = 0;
    double breath_ = 1.0;
    Vec2 image_scale_{1, 1};
    double sprite_alpha_ = 1.0;
    std::vector<Vec2> fan_;  // reused by the ray drawing
    Texture sprite_;
    bool sprite_hidden_ = false;
    bool has_hell_look_ = false;
    Color tint_{1, 1, 1, 1};
    Color body_color_{0.5, 0.5, 0.5, 1};
    FloatingTextRef active_ft_;
    bool leaving_ = false;
    double boss_death_timer_ = -1;  // counting down the 1.2-s death of a boss kind
};

}  // namespace velk
