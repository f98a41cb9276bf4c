/*
 * Turns the state of a run into numbers: how many creatures, how fast and strong, which phase and
 * music, and where to appear. Nothing is stored here; apart from the draws on the generator passed
 * in, a result depends on the arguments alone.
 */
#include "run/run_rules.h"

#include <algorithm>
#include <cmath>

#include "rules/game_manager.h"

namespace velk {

TierConfig tier_config(int64_t tier) {
    switch (tier) {
        case 1: return {65, 2};
        case 2: return {80, 2};
        case 3: return {100, 2};
        case 29: return {10, 2};
        case 30: return {30, 2};
        case 31: return {50, 2};
        case 32: return {70, 2};
        case 33: return {100, 2};
        default: return {100, 2};
    }
}

int tier_max_enemies(const GameManager& gm) {
    // A stand starts from 5 and gains one for each ten waves: wave 27 gives 7.
    if (gm.in_last_stand)
        return static_cast<int>(3 + 2 + gm.last_stand_wave / LAST_STAND_EXTRA_KILL_INTERVAL);
    return tier_config(gm.current_max_tier).max_enemies;
}

int tier_enemies_per_kill(const GameManager& gm) {
    if (gm.in_last_stand) return 1;
    return tier_config(gm.current_max_tier).enemies_per_kill;
}

double enrage_speed_mult(double e) {
    if (e <= 30.0) return 1.0 + 1.5 * std::max(0.0, e) / 30.0;
    if (e <= 60.0) return 2.5 + 1.5 * (e - 30.0) / 30.0;
    return 4.0 * std::pow(1.1, std::min(e - 60.0, ENRAGE_EXP_CAP));
}

double enrage_dmg_mult(double e) {
    if (e <= 30.0) return 1.0 + 4.0 * std::max(0.0, e) / 30.0;
    if (e <= 60.0) return 5.0 + 5.0 * (e - 30.0) / 30.0;
    return 10.0 * std::pow(1.2, std::min(e - 60.0, ENRAGE_EXP_CAP));
}

// Finds the first phase whose last tier is not below `tier`: 22 passes 8, 14 and 20 and stops at
// 24, index 3.
int phase_index(int64_t tier) {
    static constexpr int64_t ends[] = {8, 14, 20, 24, 28, 33, 34};
    if (tier < 1) return 6;
    for (int i = 0; i < 7; ++i)
        if (tier <= ends[i]) return i;
    return 6;
}

std::string_view music_for_tier(int64_t tier) {
    if (tier <= 8) return "1-8";
    if (tier <= 14) return "9-14";
    return "15-20";
}

int64_t stand_score_weight(int64_t stand_tier) {
    if (stand_tier == 2) return 5;
    if (stand_tier == 3) return 25;
    return 1;
}

Vec2 offscreen_point(Random& rng, Vec2 center, Vec2 view, double margin) {
    // Half extents with the margin added: a 1000 by 600 view with margin 60 gives 560 and 360.
    const double hw = view.x * 0.5 + margin, hh = view.y * 0.5 + margin;
    switch (rng.randi_range(0, 3)) {
        case 0: return center + Vec2{rng.randf_range(-hw, hw), -hh};
        case 1: return center + Vec2{rng.randf_range(-hw, hw), hh};
        case 2: return center + Vec2{-hw, rng.randf_range(-hh, hh)};
        default: return center + Vec2{hw, rng.randf_range(-hh, hh)};
    }
}

}  // namespace velk
