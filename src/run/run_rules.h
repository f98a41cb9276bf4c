#pragma once
// The run scene's own numbers: creature cap and spawns per kill, the enrage curves, the phases of
// tiers, the music bands and the points beyond the screen edge where creatures appear. Plain
// functions, so the tests read them without a scene.
#include <cstdint>
#include <string_view>

#include "engine/math.h"
#include "engine/random.h"

namespace velk {

class GameManager;

inline constexpr double ENRAGE_TIME = 60.0;
inline constexpr double BASE_ENEMY_SPEED = 60.0;
// The exponential part of the enrage stops growing after this many seconds beyond 60, so the
// factors stay finite in a run that is left enraged (both are far past lethal by then).
inline constexpr double ENRAGE_EXP_CAP = 120.0;
inline constexpr int INITIAL_ENEMIES = 5;
inline constexpr int DEATH_FX_MAX = 20;
inline constexpr int64_t PHASE_CREATURE_TIER = 99;
inline constexpr double OFFSCREEN_MARGIN = 60.0;
inline constexpr double OFFSCREEN_MARGIN_LS = 150.0;
inline constexpr double SECOND_CHANCE_KNOCKBACK_RADIUS = 200.0;
inline constexpr double SECOND_CHANCE_KNOCKBACK_FORCE = 250.0;
inline constexpr int64_t LAST_STAND_EXTRA_KILL_INTERVAL = 10;

// The theme yellow "fed132".
inline constexpr Color THEME_YELLOW{0.996, 0.82, 0.196, 1.0};

struct TierConfig {
    int max_enemies;
    int enemies_per_kill;
};
TierConfig tier_config(int64_t tier);
// The creature cap and the spawns owed per kill, for the mode the run is in.
int tier_max_enemies(const GameManager& gm);
int tier_enemies_per_kill(const GameManager& gm);

double enrage_speed_mult(double elapsed);
double enrage_dmg_mult(double elapsed);

// Index into the seven phases of tiers (1-8, 9-14, 15-20, 21-24, 25-28, 29-33, 34); 6 outside.
int phase_index(int64_t tier);
// "1-8", "9-14" or "15-20".
std::string_view music_for_tier(int64_t tier);
// Score weight of a last stand by its stand tier: 1, 5 or 25.
int64_t stand_score_weight(int64_t stand_tier);

// A point just beyond the edge of the visible area (`view` is the world size it shows) around
// `center`: one of four sides at even chance, `margin` outside.
Vec2 offscreen_point(Random& rng, Vec2 center, Vec2 view, double margin);

}  // namespace velk
