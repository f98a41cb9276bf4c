#pragma once
// Pad buttons, triggers and keys sent through the game's input, as the devices would.
#include "engine/media/input.h"
#include "hud/hud_fixture.h"

namespace velk::test {

inline void connect_pad(HudEnv& env) {
    if (!env.input().pad(0)) env.input().pad_connected({0, "Xbox Wireless Controller", "", 0x045E});
}

// A press and its release; true when the press was consumed.
inline bool pad_press(HudEnv& env, PadButton b) {
    connect_pad(env);
    InputEvent down = InputEvent::pad_button_event(0, b, true);
    env.input().dispatch(down);
    env.input().dispatch(InputEvent::pad_button_event(0, b, false));
    return down.handled;
}

inline bool pad_axis(HudEnv& env, PadAxis a, double v) {
    connect_pad(env);
    InputEvent ev = InputEvent::pad_axis_event(0, a, v);
    env.input().dispatch(ev);
    return ev.handled;
}

// One key event; true when it was consumed.
inline bool key_event(HudEnv& env, KeyCode k, bool down, bool echo = false, PhysicalKey phys = 0) {
    InputEvent ev = InputEvent::key_event(k, down, phys, echo);
    env.input().dispatch(ev);
    return ev.handled;
}

// A press and its release; true when the press was consumed.
inline bool key_tap(HudEnv& env, KeyCode k, PhysicalKey phys = 0) {
    const bool taken = key_event(env, k, true, false, phys);
    key_event(env, k, false, false, phys);
    return taken;
}

}  // namespace velk::test
