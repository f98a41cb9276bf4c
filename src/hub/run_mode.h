#pragma once
// The run mode of the next run as the hub offers it: what the run-mode popup holds, what each
// pick sets, which button is marked as the current choice, and the mode button's text and look.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/math.h"

namespace velk {
class SaveManager;
}

namespace velk::hub {

// The five profile fields of the run mode.
struct RunModeSelection {
    bool simulation_mode = false;
    int64_t hell_level = 0;
    bool last_stand_mode = false;
    int64_t stand_tier = 1;
    int64_t last_hell_picked = 13;
    bool operator==(const RunModeSelection&) const = default;

    static RunModeSelection of(const SaveManager& save);
    void store(SaveManager& save) const;
};

// The grid shows levels 1 to 12; the picker reaches the rest.
constexpr int64_t HELL_GRID_MAX = 12;
constexpr int64_t HELL_PICKER_MIN = 13;

struct ModeOffer {
    int64_t grid_levels = 0;  // grid buttons for levels 1 .. grid_levels
    bool picker = false;
    bool last_stand = false;
    bool final_stand = false;
    bool ultimate_stand = false;
    bool operator==(const ModeOffer&) const = default;
};

struct ModeUnlocks {
    int64_t hell_max_unlocked = 0;
    bool last_stand_ever_played = false;
    bool final_stand_ever_played = false;
    bool ultimate_stand_ever_played = false;
    static ModeUnlocks of(const SaveManager& save);
};

ModeOffer mode_offer(const ModeUnlocks& u);

enum class ModePickKind { Simulation, RealWorld, HellGrid, HellGo, LastStand, FinalStand, UltimateStand };
struct ModePick {
    ModePickKind kind = ModePickKind::RealWorld;
    int64_t level = 0;  // the grid's level, or the picker's for GO
};

// After any pick at most one of simulation, hell and stand is set; `stand_tier` stays when the
// stand mode is left.
RunModeSelection apply_pick(RunModeSelection sel, const ModePick& pick);

// The level the picker opens at: `hell_level` from 13 on, else `last_hell_picked`, clamped to
// 13 .. hell_max_unlocked.
int64_t picker_start(const RunModeSelection& sel, int64_t hell_max_unlocked);
// One step of "◀" (-1) or "▶" (+1), held within 13 .. hell_max_unlocked.
int64_t picker_step(int64_t level, int dir, int64_t hell_max_unlocked);

// The button marked when the popup opens; `level` names the grid button for HellGrid.
// nullopt never happens today (Real World always exists), kept for a popup without buttons.
std::optional<ModePick> mode_highlight(const RunModeSelection& sel, const ModeOffer& offer);

struct ModeButtonLook {
    std::string text_key;  // a text key, or "" when `hell_name` carries the text
    int64_t hell_level = 0;
    Color bg;
    Color border;
    int border_w = 1;
    Color text;
};
ModeButtonLook mode_button_look(const RunModeSelection& sel);

}  // namespace velk::hub
