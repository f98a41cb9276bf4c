#pragma once
// Small answers of the HUD's input routing. An event goes first down the HUD's screen stack
// (each screen answers for itself: `Screen::input`); what every screen lets by reaches the
// HUD's own keys (`Hud::_pad_input`, `Hud::_key_input`, `Hud::_pad_close_menu`).
#include "engine/media/input_event.h"
#include "ui/screen_stack.h"

namespace velk {

class Hud;
class Services;

// The keys and pad buttons that dismiss the last stand's intro as a press of the screen does.
bool is_intro_dismiss_key(KeyCode key);
bool is_intro_dismiss_button(PadButton button);
// The card a digit key names on a choice screen (0 for the key 1), or -1.
int choice_digit(const InputEvent& ev);
// Whether the event presses the input map's action (false without an input or the action).
bool action_pressed(Services& services, const InputEvent& ev, const char* action);
// A key over a choice screen: a digit picks its card; Escape and the damage meter's key go on to
// the HUD's keys, as does every key while a menu stands over the screen; the rest stops there.
InputAnswer choice_screen_key(Hud& hud, const InputEvent& ev);

}  // namespace velk
