/*
 * Decides what a press on Play or Resume leads to and restores a checkpoint's run mode.
 * decide_launch works on the given facts alone and changes nothing, so the caller carries out the
 * step. copy_checkpoint_mode writes to the profile and saves it once at the end.
 */
#include "hub/run_launch.h"

#include "profile/save_manager.h"

namespace velk::hub {

// The first matching fact wins: the online wait, a reward screen, an ended speedrun, a missing
// name, then the action itself. The early returns leave selection_sound false, so a press that is
// held or diverted makes no such sound.
LaunchDecision decide_launch(LaunchAction action, const LaunchFacts& f) {
    LaunchDecision d;
    // The connection overlay says the hub waits; the press goes on once it may.
    if (f.connection_wait) {
        d.step = LaunchStep::HoldForProfile;
        return d;
    }
    if (f.reward_shown || f.reward_shows_now) return d;
    if (f.speedrun_active && !f.speedrun_running) {
        d.step = LaunchStep::SpeedrunTimeUp;
        return d;
    }
    d.selection_sound = f.selection_sounds;
    if (!f.has_name)
        d.step = LaunchStep::FirstName;
    else if (action == LaunchAction::Resume)
        d.step = LaunchStep::Resume;
    else
        d.step = f.has_run_save ? LaunchStep::AbandonPopup : LaunchStep::LaunchNew;
    return d;
}

bool copy_checkpoint_mode(const Json& cp, SaveManager& save) {
    if (!cp.is_object() || cp.empty()) return false;
    if (const Json* h = json_find(cp, "hell_level")) {
        const auto level = json_as_int(*h);
        // Level 0 is valid and clears a hell level chosen since. With 3 as the highest unlocked, a
        // checkpoint level of 5 leaves the profile's level as it was.
        if (level && *level >= 0 && *level <= save.hell_max_unlocked) save.hell_level = *level;
    }
    save.simulation_mode = json_bool(cp, "sim_mode", save.simulation_mode);
    // Older checkpoints carry only in_last_stand.
    save.last_stand_mode = json_bool(cp, "last_stand_mode",
                                     json_bool(cp, "in_last_stand", save.last_stand_mode));
    // The tier is read only when the line above ended in a last stand; otherwise the profile keeps
    // its own.
    if (save.last_stand_mode) {
        if (const Json* t = json_find(cp, "stand_tier")) {
            const auto tier = json_as_int(*t);
            if (tier && *tier >= 1 && *tier <= 3) save.stand_tier = *tier;
        }
    }
    save.save_data();
    return true;
}

}  // namespace velk::hub
