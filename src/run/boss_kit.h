#pragma once
// The attacks that bosses and last-stand creatures carry: which kit each boss gets by name, the
// mapping from a player's attack id to a creature attack, and the attack state a creature keeps.
// The per-frame handlers are members of `Enemy` (boss_kit.cpp); the shots they launch are in
// boss_shots.h.
#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/media/texture.h"
#include "engine/node.h"

namespace velk {

class CosmicOrb;

inline constexpr double BOSS_TENTACLE_LENGTH = 120;
inline constexpr double BOSS_TENTACLE_SWEEP_ANGLE = 2.5;
inline constexpr double BOSS_TENTACLE_SWEEP_SPEED = 4.0;
inline constexpr double BOSS_TENTACLE_PAUSE = 0.8;
inline constexpr double BOSS_TENTACLE_DMG_PERCENT = 1.5;
inline constexpr double BOSS_TENTACLE_HIT_WIDTH = 25;
inline constexpr double BOSS_DASH_PAUSE = 0.8;
inline constexpr double BOSS_DASH_DISTANCE = 120;
inline constexpr double BOSS_DASH_DISTANCE_ALPHA = 80;
inline constexpr double BOSS_DASH_DISTANCE_T11 = 60;
inline constexpr double BOSS_DASH_DISTANCE_T14 = 75;
inline constexpr double BOSS_DASH_DISTANCE_TARDIGRADE = 45;
inline constexpr double BOSS_DASH_DURATION = 0.2;
inline constexpr double BOSS_DASH_DMG_PERCENT = 2.0;
inline constexpr double BOSS_DASH_HIT_RADIUS = 30;
inline constexpr double BOSS_TP_FADE_DURATION = 0.2;
inline constexpr double BOSS_TP_COOLDOWN = 1.5;
inline constexpr double BOSS_TP_TRIGGER_SCREENS = 2.0;
inline constexpr double BOSS_ANNEAU_RADIUS = 100;
inline constexpr double BOSS_ANNEAU_THICKNESS = 30;
inline constexpr double BOSS_ANNEAU_INTERVAL = 0.2;
inline constexpr double BOSS_ANNEAU_DMG_PERCENT = 1.0;
inline constexpr double BOSS_REBOND_INTERVAL = 1.25;
inline constexpr double BOSS_REBOND_SPEED = 250;
inline constexpr double BOSS_REBOND_DMG_PERCENT = 1.5;
inline constexpr double BOSS_PULSE_INTERVAL = 2.0;
inline constexpr double BOSS_PULSE_RADIUS = 120;
inline constexpr double BOSS_PULSE_DMG_PERCENT = 0.25;
inline constexpr double BOSS_PULSE_KNOCKBACK = 15;
inline constexpr double BOSS_RAY_WARMUP = 0.75;
inline constexpr double BOSS_RAY_ROTATION_SPEED = 0.6;
inline constexpr double BOSS_RAY_RANGE = 350;
inline constexpr double BOSS_RAY_HALF_ANGLE = 0.3;
inline constexpr double BOSS_RAY_INTERVAL = 0.4;
inline constexpr double BOSS_RAY_DMG_PERCENT = 1.35;
inline constexpr double BOSS_NEF_INTERVAL = 3.0;
inline constexpr double BOSS_NEF_SPEED = 160;
inline constexpr double BOSS_NEF_DMG_PERCENT = 0.3;
inline constexpr int BOSS_NEF_COUNT = 3;
inline constexpr double BOSS_NEF_SPREAD = 0.3;
inline constexpr double BOSS_VIF_INTERVAL = 0.5;
inline constexpr double BOSS_VIF_SPEED = 300;
inline constexpr double BOSS_VIF_DMG_PERCENT = 0.2;
inline constexpr double BOSS_GRAVITY_RADIUS = 200;
inline constexpr double BOSS_GRAVITY_PULL = 80;
inline constexpr double BOSS_ECLAIR_INTERVAL = 1.5;
inline constexpr double BOSS_ECLAIR_VISUAL_DURATION = 0.45;
inline constexpr double BOSS_COSMIC_INTERVAL = 0.5;
inline constexpr double BOSS_COSMIC_SPEED = 90;
inline constexpr double BOSS_COSMIC_DMG_PERCENT = 0.3;
inline constexpr double BOSS_COSMIC_ORB_RADIUS = 18;
inline constexpr double BOSS_COSMIC_HIT_INTERVAL = 0.4;
inline constexpr double BOSS_COSMIC_LIFETIME = 8.0;
inline constexpr double LAST_STAND_ATK_SCALE = 0.5;
inline constexpr double STORYTELLER_ROTATE_INTERVAL = 15;

inline constexpr std::array<std::string_view, 9> STORYTELLER_ATTACK_POOL = {
    "rebond", "pulse", "anneau", "vif", "nef", "ray", "gravitation", "cosmic", "eclair"};

inline constexpr const char* BOSS_TENTACLE_PICTURE = "resources/Sprites/Tentacule.png";
inline constexpr const char* LS_TENTACLE_PICTURE = "resources/icon/atk/atkTentacule.png";
inline constexpr const char* BOSS_ORB_PICTURE = "resources/mob/CosmicAttack Enemy.png";

// What a tier boss carries, by name. A name missing from the table gets `DEFAULT_BOSS_KIT`.
struct BossKitRow {
    std::string_view name;
    double dash_distance = BOSS_DASH_DISTANCE;  // 0: no dash
    bool tentacle = false;
    bool vif = false, rebond = false, nef = false, pulse = false, anneau = false;
    bool ray = false;  // always without warm-up: the first test runs at once
    bool gravity = false, cosmic = false, eclair = false;
    bool aura_glow = false;
};

inline constexpr BossKitRow DEFAULT_BOSS_KIT{};

// One row per tier boss, in tier order.
inline constexpr size_t BOSS_KIT_ROWS = 17;
std::span<const BossKitRow> boss_kit_table();
// The row of `name`, or null when the name has none.
const BossKitRow* find_boss_kit(std::string_view name);
// The row of `name`, or the default kit (the plain 120-px dash).
const BossKitRow& boss_kit_for(std::string_view name);

// The tentacle image: a picture drawn behind the creature, stretched and turned by the sweep.
struct TentacleImage {
    Texture texture;
    bool visible = false;
    Vec2 position;
    double rotation = 0;
    Vec2 scale{1, 1};
};

// A creature's attack state; every field starts as a creature with no attack.
struct BossAttackState {
    bool has_tentacle = false;  // a tentacle image is set: it sweeps and the dash is off
    TentacleImage boss_tentacle_sprite;
    double boss_tentacle_timer = 1.0;
    double boss_tentacle_sweep = -1;
    double boss_tentacle_base_angle = 0;
    bool boss_tentacle_hit = false;

    double boss_dash_timer = BOSS_DASH_PAUSE;
    bool boss_dashing = false;
    Vec2 boss_dash_dir;
    double boss_dash_progress = 0;
    bool boss_dash_hit = false;
    Vec2 boss_dash_start_pos;
    double boss_dash_distance = BOSS_DASH_DISTANCE;

    int boss_tp_phase = 0;
    double boss_tp_timer = 0, boss_tp_cooldown = 0;

    bool boss_has_anneau = false;
    double boss_anneau_timer = 0, boss_anneau_flash = 0;
    bool boss_has_rebond = false;
    double boss_rebond_timer = 2.0;
    bool boss_has_pulse = false;
    double boss_pulse_timer = 2.0, boss_pulse_wave = 0;
    bool boss_has_ray = false;
    double boss_ray_angle = 0, boss_ray_timer = 0, boss_ray_warmup = 0;
    bool boss_has_nef = false;
    double boss_nef_timer = 4.0;
    std::vector<uint32_t> _boss_nef_projectiles;  // ids in the boss shot pool
    bool boss_has_vif = false;
    double boss_vif_timer = 1.0;
    bool boss_has_gravity = false;
    bool boss_has_eclair = false;
    double boss_eclair_timer = 2.0;
    std::vector<Vec2> boss_eclair_chain;  // world points
    double boss_eclair_visual_timer = 0;
    bool boss_has_aura_glow = false;
    bool boss_has_cosmic = false;
    double boss_cosmic_timer = 0.5;
    std::vector<NodeRef<CosmicOrb>> _boss_cosmic_orbs;

    double _st_rotate_timer = 0;

    // Back to a creature with no attack, keeping the lists' room for the next life.
    void reset();
    bool any_attack() const;
};

}  // namespace velk
