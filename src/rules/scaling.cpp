/*
 * Turns a ScalingInputs snapshot into multipliers, scores and chances, keeping nothing between
 * calls. Creature strength comes from one source, tried in order: the last stand, then hell, then
 * reality, and a speedrun softens the last two at low tiers. The reality tables, matter, endergy,
 * experience and loot chance all go through get_effective_reality, so a change there moves them
 * together.
 */
#include "rules/scaling.h"

#include <algorithm>
#include <cmath>

#include "profile/item_context.h"

namespace velk {

namespace {

template <size_t N>
bool contains(const std::array<const char*, N>& ids, std::string_view id) {
    // Comparing a string_view with a C string compares the text, not the pointers.
    return std::any_of(ids.begin(), ids.end(), [&](const char* x) { return id == x; });
}

// The reality tables have five rows; realities above 4 take the last, a negative count the first.
size_t reality_row(const ScalingInputs& in) {
    // The clamp comes before the cast, since a negative count turned into size_t would index far
    // past the table.
    return static_cast<size_t>(std::clamp<int64_t>(get_effective_reality(in), 0, 4));
}

double hell_or_reality_mult(const ScalingInputs& in, const std::array<double, 5>& reality,
                            const std::array<double, 12>& hell, double per_level,
                            double stand_mult) {
    double m;
    if (in.in_last_stand) {
        m = stand_mult;
    } else if (in.hell_level >= 1) {
        // Levels 1 to 12 read rows 0 to 11; above that the last row grows per level. Creature
        // health at hell 14 is 9437184 x 3^2 = 84934656.
        if (in.hell_level <= 12)
            m = hell[static_cast<size_t>(in.hell_level - 1)];
        else
            m = hell[11] * std::pow(per_level, static_cast<double>(in.hell_level - 12));
    } else {
        m = reality[reality_row(in)];
    }
    // Speedrun creatures start at normal strength and reach the full multiplier at the ramp tier.
    if (in.speedrun_active && !in.in_last_stand && m > 1.0) {
        int64_t full = speedrun_ramp_full_tier(in.speedrun_variant);
        // The ramp is an exponent from 0 to 1. In the "sim" variant, full at tier 15, tier 8 gives
        // 7/14 = 0.5, so a multiplier of 64 becomes 8. The lower bound of 1 keeps the divisor from
        // reaching 0.
        double t = static_cast<double>(in.current_max_tier - 1) /
                   static_cast<double>(std::max<int64_t>(full - 1, 1));
        m = std::pow(m, std::clamp(t, 0.0, 1.0));
    }
    return m;
}

}  // namespace

int64_t speedrun_ramp_full_tier(std::string_view variant) {
    if (variant == "sim") return 15;
    if (variant == "hell") return 20;
    return 18;
}

double speedrun_event_bonus(std::string_view variant) {
    if (variant == "world") return 0.03;
    if (variant == "hell") return 0.05;
    return 0.0;
}

int64_t get_effective_reality(const ScalingInputs& in) {
    // In simulation mode 6 completed count as 3, so creature health takes 18 instead of 64.
    // Outside it 6 stays 6: the tables stop at their last row, but the powers of 2 and 1.5 keep
    // growing.
    if (in.simulation_mode && in.simulations_completed >= 4) return 3;
    return in.simulations_completed;
}

double get_simulation_matter_mult(const ScalingInputs& in) {
    return std::pow(2.0, static_cast<double>(get_effective_reality(in)));
}

double get_simulation_endergy_mult(const ScalingInputs& in) {
    double m = std::pow(2.0, static_cast<double>(get_effective_reality(in)));
    // At reality 2 this gives 8, or 4 in a speedrun.
    return in.speedrun_active ? m : m * 2.0;
}

double get_hell_resource_mult(const ScalingInputs& in) {
    // Hell 3 gives 2.5.
    return in.hell_level >= 1 ? 1.0 + 0.5 * static_cast<double>(in.hell_level) : 1.0;
}

double get_simulation_mob_hp_mult(const ScalingInputs& in) {
    return hell_or_reality_mult(in, REALITY_MOB_HP_MULTS, HELL_HP_MULTS, HELL_HP_MULT_PER_LEVEL,
                                get_last_stand_hp_mult(in.stand_tier));
}

double get_simulation_mob_dmg_mult(const ScalingInputs& in) {
    // Unlike health, the stand's damage does not depend on the stand tier.
    return hell_or_reality_mult(in, REALITY_MOB_DMG_MULTS, HELL_DMG_MULTS, HELL_DMG_MULT_PER_LEVEL,
                                get_last_stand_dmg_mult());
}

double get_simulation_xp_mult(const ScalingInputs& in) {
    double m = std::pow(1.5, static_cast<double>(get_effective_reality(in)));
    if (in.hell_level >= 1) {
        // Hell multiplies the reality factor here, where for creatures it replaces it. Hell 14
        // adds 1.5^12 and then 1.25^2, a slower growth past level 12.
        m *= std::pow(1.5, static_cast<double>(std::min<int64_t>(in.hell_level, 12)));
        if (in.hell_level > 12) m *= std::pow(1.25, static_cast<double>(in.hell_level - 12));
    }
    return m;
}

int64_t get_hell_score_mult(const ScalingInputs& in) {
    if (in.hell_level < 1) return 1;
    // Doubles per level, so hell 3 gives 8, and stops at 4096; the cap also keeps the shift within
    // 64 bits.
    return int64_t{1} << std::min<int64_t>(in.hell_level, 12);
}

double get_pvp_score(int64_t player_level, const ScalingInputs& in) {
    return static_cast<double>(std::max<int64_t>(player_level, 0)) *
           static_cast<double>(get_hell_score_mult(in));
}

double get_loot_base_chance(const ScalingInputs& in) {
    int64_t r = get_effective_reality(in);
    // The chance falls as reality rises. Simulation mode holds reality at 3, so it never goes
    // below 0.02 there.
    if (r <= 0) return 0.04;
    if (r == 1) return 0.03;
    if (r <= 3) return 0.02;
    return 0.01;
}

double get_last_stand_hp_mult(int64_t stand_tier) {
    if (stand_tier == 2) return 55555.0;
    if (stand_tier == 3) return 200000.0;
    return 22222.0;
}

double get_last_stand_dmg_mult() {
    return 50000.0;
}

std::string get_hell_level_suffix(int64_t level) {
    return hell_level_suffix(level);
}

std::string get_hell_name(int64_t level) {
    // Levels 0 and 101 both give an empty name, and level 1 carries no suffix.
    if (level < 1 || level > MAX_HELL_LEVEL) return "";
    if (level == 1) return "Hell";
    return "Hell " + get_hell_level_suffix(level);
}

bool is_sin_item(std::string_view id) {
    return contains(SIN_ITEM_IDS, id);
}
bool is_elite_item(std::string_view id) {
    return contains(ELITE_ITEM_IDS, id);
}
bool is_hell_scaled_item(std::string_view id) {
    return is_sin_item(id) || is_elite_item(id);
}
bool is_sin_matrix(std::string_view id) {
    return contains(SIN_MATRIX_IDS, id);
}
bool is_hell_scaled_matrix(std::string_view id) {
    return is_sin_matrix(id) || contains(ELITE_MATRIX_IDS, id);
}

int64_t speedrun_shards(const Json& ledger) {
    const Json* v = json_find(ledger, "shards");
    if (!v || !v->is_number()) return 0;
    return std::max<int64_t>(json_as_int(*v).value_or(0), 0);
}

int64_t speedrun_artifacts_for(int64_t shards) {
    // Whole division drops the rest: 37 shards make 3 artifacts, and 80 would make 8 but stop at
    // the cap of 5.
    return std::min(std::max<int64_t>(shards, 0) / SPEEDRUN_SHARDS_PER_ARTIFACT,
                    SPEEDRUN_ARTIFACT_CAP);
}

double speedrun_artifact_dmg(bool speedrun_active, int64_t shards) {
    // Artifacts give nothing during a speedrun; outside it 37 shards give 3 x 10 = 30 percent.
    if (speedrun_active) return 0.0;
    return static_cast<double>(speedrun_artifacts_for(shards)) * SPEEDRUN_ARTIFACT_DMG_PCT;
}

}  // namespace velk
