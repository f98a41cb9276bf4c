#pragma once
// Play and Resume: what a press does, step by step, and the run mode that Resume copies back
// from the checkpoint.
#include <string>

#include "engine/json.h"

namespace velk {
class SaveManager;
}

namespace velk::hub {

enum class LaunchAction { Play, Resume };

struct LaunchFacts {
    bool reward_shown = false;         // a reward screen is on display
    bool reward_shows_now = false;     // a queued one is put up by this press
    bool speedrun_active = false;
    bool speedrun_running = true;      // the event's state is "running"
    bool selection_sounds = false;
    bool has_name = true;
    bool has_run_save = false;
    bool connection_wait = false;      // the hub waits for the online profile (Play held)
};

enum class LaunchStep {
    Nothing,         // the reward screen has its say first
    HoldForProfile,  // kept until the wait for the online profile ends, then pressed again
    SpeedrunTimeUp,  // the event is over: its time-up popup again, no run
    FirstName,       // ask for a name, then go on with the same action
    AbandonPopup,    // a new run would replace the checkpoint: ask
    LaunchNew,
    Resume,
};

struct LaunchDecision {
    LaunchStep step = LaunchStep::Nothing;
    bool selection_sound = false;
    bool operator==(const LaunchDecision&) const = default;
};

// A name asked for on the way goes back here with `has_name` set, so Resume resumes and Play
// still asks before it replaces a checkpoint.
LaunchDecision decide_launch(LaunchAction action, const LaunchFacts& f);

// Copies the checkpoint's run mode into the profile, each key falling back to the profile's
// value when it is missing, of another kind or out of range (a level above the highest unlocked
// hell, a stand tier outside 1 to 3). Returns false when the checkpoint is empty (nothing
// copied).
bool copy_checkpoint_mode(const Json& checkpoint, SaveManager& save);

}  // namespace velk::hub
