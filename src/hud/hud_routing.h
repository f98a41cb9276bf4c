#pragma once
// Small answers of the HUD's input routing that do not need the HUD (the routing itself is the
// HUD's: `Hud::_pad_input`, `Hud::_key_input`, `Hud::_pad_close_menu`).
#include "engine/media/input_event.h"

namespace velk {

// The keys and pad buttons that dismiss the last stand's intro as a press of the screen does.
bool is_intro_dismiss_key(KeyCode key);
bool is_intro_dismiss_button(PadButton button);
// The card a digit key names on a choice screen (0 for the key 1), or -1.
int choice_digit(const InputEvent& ev);

}  // namespace velk
