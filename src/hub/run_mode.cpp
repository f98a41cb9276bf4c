/*
 * Turns the profile's mode fields into a value that the mode popup and its button work on, and
 * back. of and store move that value between profile and UI, apply_pick changes a copy, and the
 * remaining functions compute what is offered, highlighted or drawn. Apart from store nothing here
 * writes to the profile, and store itself does not save it to disk.
 */
#include "hub/run_mode.h"

#include <algorithm>

#include "profile/save_manager.h"
#include "ui/ui_utils.h"

namespace velk::hub {

// The values are matched by position, so a field added to the struct has to be added here and in
// store at the same place.
RunModeSelection RunModeSelection::of(const SaveManager& s) {
    return {s.simulation_mode, s.hell_level, s.last_stand_mode, s.stand_tier, s.last_hell_picked};
}

void RunModeSelection::store(SaveManager& s) const {
    s.simulation_mode = simulation_mode;
    s.hell_level = hell_level;
    s.last_stand_mode = last_stand_mode;
    s.stand_tier = stand_tier;
    s.last_hell_picked = last_hell_picked;
}

ModeUnlocks ModeUnlocks::of(const SaveManager& s) {
    return {s.hell_max_unlocked, s.last_stand_ever_played, s.final_stand_ever_played,
            s.ultimate_stand_ever_played};
}

// With level 7 unlocked and no stand played, the last and final stands are offered and the
// ultimate one is not, as it needs 12. A stand played once stays on offer whatever the level, but
// the two higher ones also need the last stand's offer.
ModeOffer mode_offer(const ModeUnlocks& u) {
    ModeOffer o;
    o.grid_levels = std::clamp<int64_t>(u.hell_max_unlocked, 0, HELL_GRID_MAX);
    o.picker = u.hell_max_unlocked > HELL_GRID_MAX;
    o.last_stand = u.hell_max_unlocked >= 1 || u.last_stand_ever_played;
    o.final_stand = o.last_stand && (u.hell_max_unlocked >= 6 || u.final_stand_ever_played);
    o.ultimate_stand = o.last_stand && (u.hell_max_unlocked >= 12 || u.ultimate_stand_ever_played);
    return o;
}

// Everything is cleared first, so at most one of simulation, hell and last stand is set
// afterwards. stand_tier and last_hell_picked outlive picks that do not set them, which lets the
// picker reopen at the last level chosen there.
RunModeSelection apply_pick(RunModeSelection s, const ModePick& p) {
    s.simulation_mode = p.kind == ModePickKind::Simulation;
    s.hell_level = 0;
    s.last_stand_mode = false;
    switch (p.kind) {
        case ModePickKind::Simulation:
        case ModePickKind::RealWorld: break;
        case ModePickKind::HellGrid: s.hell_level = p.level; break;
        case ModePickKind::HellGo:
            s.hell_level = p.level;
            s.last_hell_picked = p.level;
            break;
        case ModePickKind::LastStand:
            s.last_stand_mode = true;
            s.stand_tier = 1;
            break;
        case ModePickKind::FinalStand:
            s.last_stand_mode = true;
            s.stand_tier = 2;
            break;
        case ModePickKind::UltimateStand:
            s.last_stand_mode = true;
            s.stand_tier = 3;
            break;
    }
    return s;
}

// Starts at the current level if it belongs to the picker, otherwise at the last one picked there.
// The inner max keeps the upper bound from falling below the lower one, which std::clamp requires.
int64_t picker_start(const RunModeSelection& s, int64_t max) {
    const int64_t start = s.hell_level >= HELL_PICKER_MIN ? s.hell_level : s.last_hell_picked;
    return std::clamp(start, HELL_PICKER_MIN, std::max(max, HELL_PICKER_MIN));
}

// Stops at either end instead of wrapping round: a step of +1 at max stays at max.
int64_t picker_step(int64_t level, int dir, int64_t max) {
    return std::clamp(level + dir, HELL_PICKER_MIN, std::max(max, HELL_PICKER_MIN));
}

std::optional<ModePick> mode_highlight(const RunModeSelection& s, const ModeOffer& o) {
    // The higher tiers are tested first, so a tier 3 selection whose button is not offered falls
    // through to the plain last stand. When no offered stand or hell level matches, the result is
    // the simulation or the real world, so some pick is always returned.
    if (s.last_stand_mode && s.stand_tier == 3 && o.ultimate_stand)
        return ModePick{ModePickKind::UltimateStand};
    if (s.last_stand_mode && s.stand_tier == 2 && o.final_stand)
        return ModePick{ModePickKind::FinalStand};
    if (s.last_stand_mode && o.last_stand) return ModePick{ModePickKind::LastStand};
    if (s.hell_level >= 1 && s.hell_level <= HELL_GRID_MAX && s.hell_level <= o.grid_levels)
        return ModePick{ModePickKind::HellGrid, s.hell_level};
    if (s.hell_level >= HELL_PICKER_MIN && o.picker) return ModePick{ModePickKind::HellGo};
    if (s.simulation_mode) return ModePick{ModePickKind::Simulation};
    return ModePick{ModePickKind::RealWorld};
}

// Tests last stand, then hell, then simulation, the same precedence as mode_highlight but without
// regard to what is offered. For a hell level it fills hell_level and sets no text_key, so the
// caption has to be made from the number.
ModeButtonLook mode_button_look(const RunModeSelection& s) {
    ModeButtonLook l;
    if (s.last_stand_mode) {
        l.text_key = s.stand_tier == 2   ? "FINAL_STAND"
                     : s.stand_tier == 3 ? "ULTIMATE_STAND"
                                         : "LAST_STAND";
        l.bg = {0.05, 0.05, 0.05, 1};
        l.border = UIUtils::YELLOW;
        l.border_w = 2;
        l.text = UIUtils::YELLOW;
    } else if (s.hell_level > 0) {
        l.hell_level = s.hell_level;
        l.bg = {0.2, 0.18, 0.05, 1};
        l.border = UIUtils::YELLOW;
        l.border_w = 2;
        l.text = UIUtils::YELLOW;
    } else if (s.simulation_mode) {
        l.text_key = "SIMULATION";
        l.bg = {0.12, 0.12, 0.12, 1};
        l.border = {0.3, 0.3, 0.3, 1};
        l.text = UIUtils::LIGHT_TEXT;
    } else {
        l.text_key = "SIM_MODE_REAL";
        l.bg = {0.18, 0.17, 0.05, 1};
        l.border = {1.0, 0.95, 0.6, 1};
        l.text = {1.0, 0.95, 0.6, 1};
    }
    return l;
}

}  // namespace velk::hub
