#pragma once
// Small answers of the HUD's input routing. An event goes first down the HUD's screen stack
// (each screen answers for itself: `Screen::input`); what every screen lets by reaches the
// HUD's own keys (`Hud::_pad_input`, `Hud::_key_input`, `Hud::_pad_close_menu`).
#include "engine/media/input_event.h"
#include "ui/screen_stack.h"

namespace velk {

// The keys and pad buttons that dismiss the last stand's intro as a press of the screen does.
bool is_intro_dismiss_key(KeyCode key);
bool is_intro_dismiss_button(PadButton button);

}  // namespace velk
