// Glitch and within phases, special events and rifts: the multipliers the creatures read, the
// start and end of an event, and its draws.
#include "rules/phases_events.h"

#include <algorithm>
#include <cmath>

#include "engine/services.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"

namespace velk {

// Turns waves into creature multipliers and carries an event from its trigger through its draws to
// its reward. A trigger passes the phase and unlock gates, rolls the chance, picks a rift or a
// plain event with its rare creature, and emits the start signal once that state is set. The
// weighted draws share one scheme: weights built from the equipment bonus, a number drawn over
// their sum, and pick_by_weight to find the row. The end pays a metacoin rift before it clears the
// event state.
std::array<double, 3> special_event_rare_weights(double bonus_points) {
    const double shift = bonus_points * SPECIAL_EVENT_RARE_SHIFT_PER_PERCENT;
    // At 2 points the shift is 10 and the weights are 70, 24 and 6. From 12 points on the first
    // weight stays at 20 while the others keep rising, so the sum goes past 100.
    return {std::max(SPECIAL_EVENT_RARE_WEIGHTS_BASE[0] - shift, 20.0),
            SPECIAL_EVENT_RARE_WEIGHTS_BASE[1] + 0.7 * shift,
            SPECIAL_EVENT_RARE_WEIGHTS_BASE[2] + 0.3 * shift};
}

size_t pick_by_weight(std::span<const double> weights, double r) {
    for (size_t i = 0; i < weights.size(); ++i) {
        r -= weights[i];
        if (r <= 0) return i;
    }
    // Rounding can leave r just above zero after the last weight. An empty list also gives 0,
    // which is no valid index, so the caller must have a row.
    return weights.empty() ? 0 : weights.size() - 1;
}

namespace {
// Waves 0 and 1 both give 1.0; wave 3 gives 1.3 squared, 1.69.
double wave_growth(int64_t wave) {
    return std::pow(1.3, static_cast<double>(std::max<int64_t>(wave, 1) - 1));
}
}  // namespace

double GameManager::get_glitch_mob_mult() const {
    const double base = save_.simulations_completed >= 1 ? GLITCH_REALITY_LEVEL_RATIO : 1.0;
    return base * wave_growth(glitch_wave);
}

// Wave 16 gives 0.02 + 0.015 * 15 = 0.245; from wave 17 the cap of 0.25 holds.
double GameManager::get_glitch_rare_chance() const {
    const double waves = static_cast<double>(std::max<int64_t>(glitch_wave, 1) - 1);
    return std::clamp(GLITCH_RARE_BASE + GLITCH_RARE_PER_WAVE * waves, 0.0, GLITCH_RARE_CAP);
}

double GameManager::get_within_mob_mult() const {
    return wave_growth(within_wave);
}

double GameManager::get_within_tier_progress() const {
    return std::clamp(within_kill_progress / static_cast<double>(WITHIN_KILLS_PER_WAVE), 0.0, 1.0);
}

// Drops a running event by clearing its flags directly, so _end_special_event pays no reward and
// opens no tier bonus for it.
void GameManager::start_within_phase() {
    in_within_phase = true;
    within_wave = 1;
    within_kill_progress = 0;
    in_special_event = false;
    is_faille_mode = false;
    current_faille_type.clear();
    waiting_for_tier_bonus = false;
    within_rare_name = std::string(WITHIN_RARE_NAMES[services_.random().chance(0.5) ? 0 : 1]);
    within_phase_started.emit();
}

double GameManager::get_special_event_chance() const {
    return SPECIAL_EVENT_BASE_CHANCE + _equipment_event_chance_bonus;
}

bool GameManager::_is_faille_context() const {
    return save_.simulations_completed >= 4 && !save_.simulation_mode;
}

bool GameManager::is_glitch_context() const {
    return in_glitch_phase || (in_special_event && !is_faille_mode);
}

std::span<const RiftRecord> GameManager::_get_active_faille_table() const {
    if (save_.hell_level >= 1) return FAILLE_PECHE_TYPES;
    return FAILLE_TYPES;
}

// The metacoin rift is in neither table, so it is matched first. A key the active table lacks
// falls back to that table's first row.
const RiftRecord& GameManager::_get_faille_data(const std::string& key) const {
    if (key == FAILLE_METACOIN.key) return FAILLE_METACOIN;
    std::span<const RiftRecord> table = _get_active_faille_table();
    for (const RiftRecord& row : table)
        if (row.key == key) return row;
    return table.front();
}

int64_t GameManager::_get_current_event_kills_needed() const {
    return is_faille_mode ? _get_faille_data(current_faille_type).kills
                          : SPECIAL_EVENT_KILLS_NEEDED;
}

void GameManager::_try_trigger_special_event() {
    if (in_glitch_phase || in_special_event || in_within_phase) return;
    if (in_last_stand) {
        if (try_trigger_singularity()) {
            in_singularity = true;
            last_stand_singularity_started.emit();
        }
        return;
    }
    // Set when an event ends: the next trigger that gets this far uses up the flag and starts
    // nothing.
    if (_special_event_bonus_pending) {
        _special_event_bonus_pending = false;
        return;
    }
    if (save_.simulations_completed < 1) return;
    const bool rift_context = _is_faille_context();
    const bool switched_off = has_event_toggle && save_.events_disabled;
    const bool only_metacoin = switched_off && rift_context;
    if (switched_off && save_.speedrun_active && !rift_context) return;
    RunArcMeta* meta = run_arc_meta();
    const bool metacoins_open = meta && meta->metacoins_unlocked();
    if (only_metacoin && !metacoins_open) return;

    Random& rng = services_.random();
    const double chance = get_special_event_chance();
    if (rng.randf() >= chance) return;
    // The second draw reuses the same chance, so at 0.03 a metacoin rift comes up in 0.03 * 0.03 =
    // 0.0009 of the tries.
    const bool metacoin_roll = metacoins_open && rng.randf() < chance;
    if (only_metacoin && !metacoin_roll) return;

    in_special_event = true;
    special_event_kill_progress = 0;
    special_event_ref_tier = current_max_tier - 1;
    glitch_event_seen_this_run = true;
    if (rift_context) {
        is_faille_mode = true;
        if (metacoin_roll) {
            current_faille_type = std::string(FAILLE_METACOIN.key);
            special_event_rare_name = std::string(FAILLE_METACOIN.rare_mobs[0]);
        } else {
            // The type must be set before the rare creature, which _roll_faille_rare looks up from
            // current_faille_type.
            current_faille_type = _roll_faille_type();
            special_event_rare_name = _roll_faille_rare();
        }
    } else {
        is_faille_mode = false;
        current_faille_type.clear();
        special_event_rare_name = _roll_special_event_rare();
    }
    special_event_started.emit();
}

std::string GameManager::_roll_faille_type() {
    const double b = _equipment_event_chance_bonus * 100.0;
    std::span<const RiftRecord> table = _get_active_faille_table();
    std::vector<const RiftRecord*> rows;
    std::vector<double> weights;
    for (const RiftRecord& row : table) {
        if (!row.requires_unlock.empty() &&
            get_endergy_purchase_count(std::string(row.requires_unlock)) < 1)
            continue;
        const double w = rift_weight(row, b);
        // At 2 points "inversee" weighs 10 and joins the draw, while "abyssale" weighs -15 + 10 =
        // -5 and stays out. A negative weight would raise r in pick_by_weight instead of lowering
        // it.
        if (w <= 0) continue;
        rows.push_back(&row);
        weights.push_back(w);
    }
    if (rows.empty()) return std::string(table.front().key);
    double total = 0;
    for (double w : weights) total += w;
    const double r = services_.random().randf() * total;
    return std::string(rows[pick_by_weight(weights, r)]->key);
}

std::string GameManager::_roll_faille_rare() const {
    return std::string(_get_faille_data(current_faille_type).rare_mobs[0]);
}

std::string GameManager::_roll_special_event_rare() {
    const std::array<double, 3> w =
        special_event_rare_weights(_equipment_event_chance_bonus * 100.0);
    // Draws over the real sum, since the floor on the first weight can take it above 100.
    const double r = services_.random().randf() * (w[0] + w[1] + w[2]);
    return std::string(SPECIAL_EVENT_RARE_NAMES[pick_by_weight(w, r)]);
}

int64_t GameManager::get_meta_rift_metacoin_reward() const {
    RunArcMeta* meta = run_arc_meta();
    if (!meta) return 3;
    const int64_t base =
        3 * (meta->get_metacoin_drop_amount() + meta->get_metacoin_flat_drop_level());
    return meta->apply_metacoin_drop_tail(base);
}

void GameManager::_end_special_event() {
    // Must run before the reset below, which clears the type that marks a metacoin rift.
    if (is_faille_mode && current_faille_type == FAILLE_METACOIN.key) {
        const int64_t amount = get_meta_rift_metacoin_reward();
        if (RunArcMeta* meta = run_arc_meta()) meta->grant_metacoins(amount);
        metacoins_gained.emit(amount);
    }
    in_special_event = false;
    is_faille_mode = false;
    special_event_kill_progress = 0;
    current_faille_type.clear();
    _special_event_bonus_pending = true;
    // Written after the reset, so the checkpoint holds no rift type.
    checkpoint_run_if_active();
    special_event_ended.emit();
    _trigger_tier_bonus();
}

}  // namespace velk
