#pragma once
// The full-screen choice of the run's starting attack, and the frame it shares with the
// tier-bonus screen: the dimmed background, the short input blocker, the bursts of yellow
// particles, the staggered card entrance and the pick's flash.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/control.h"
#include "engine/ui/label.h"
#include "hud/hud_link.h"
#include "ui/accent_burst.h"
#include "ui/screen_stack.h"

namespace velk {

// The choice screens' bursts are the kit's accent burst.
using ChoiceBurstFx = AccentBurst;

namespace choice_frame {
// The band between the menu bar and the bottom displays, in the screen's units.
constexpr double BAND_TOP = 85.0;
constexpr double BAND_BOTTOM = 165.0;
constexpr double INPUT_GRACE = 0.2;
constexpr double COLUMN_W = 460.0;
constexpr double VERTICAL_BIAS = 2.5;
// A picked screen fades out this long before it goes.
constexpr double PICK_CLOSE_DELAY = 0.12;

// A full-screen overlay on the HUD: pad tag, the 80% black background (touches pass), the
// input blocker (lifted after 0.2 s, also while paused) and the column holder for the band.
void setup_overlay(HudPort& hud, Control* overlay);
// The band's rectangle in the overlay's units.
Rect band_rect(HudPort& hud, Control* overlay);
// The column in the band (centred in the phone column in the wide layout).
VBoxContainer* add_column(HudPort& hud, Control* overlay);
// The opening burst over the band, behind the column.
void opening_burst(HudPort& hud, Control* overlay);
// Starts every card transparent at 85% and brings it in 0.05 s after the previous one.
void card_entrance(HudPort& hud, const std::vector<Control*>& cards);
// The blocker above everything else of the overlay.
void raise_blocker(Control* overlay);
// The picked card's flash and the 180-particle burst behind the column.
void pick_feedback(HudPort& hud, Control* overlay, Control* card, bool flash = true);
// A dark rounded card with a flat button over its whole area, wide for the pad cursor.
Button* card_button(Control* card, const std::string& pad_key, bool first_focus, bool second_finger);
// A key over a choice screen: a digit presses the button of its card (`card_at`, from 0; null
// when the card does not answer); Escape and the damage meter's key go on to the HUD's keys, as
// does every key while a menu stands over the screen; the rest stops there.
InputAnswer key_answer(HudPort& hud, const InputEvent& ev,
                       const std::function<Control*(int)>& card_at);
// A button that also fires on a second finger's press, which it swallows.
class SecondFingerButton : public Button {
public:
    explicit SecondFingerButton(std::string text = "", bool second_finger = true);
};
}  // namespace choice_frame

// The open attack choice screen (the HUD's `attack_choice_overlay()`), on the HUD's stack until
// it fades out after the pick. The pad's reroll and the digit keys are its input.
class AttackChoiceScreen : public Screen {
public:
    explicit AttackChoiceScreen(HudPort& hud);
    std::map<std::string, NodeRef<Control>> cards;
    std::vector<std::string> offered;
    bool picked = false;
    // The card of the offer at `index`, while the screen takes a pick; else null.
    Control* card_at(int index) const;
    // Empty when the screen offers no reroll.
    std::function<void()> reroll;
    NodeRef<Button> reroll_button;
    InputAnswer input(const InputEvent& ev) override;
    Lifetime life;

private:
    HudLink hud_;
};

// Opens the screen over the HUD; a second offer while one is open is dropped.
void show_attack_choice(HudPort& hud, const std::vector<std::string>& choices);
// The reroll of the open screen: one reroll spent, a fresh offer raised, the pause kept.
void reroll_attack_choice(HudPort& hud);
// Applies the pick once; the screen closes 0.12 s later.
void on_attack_chosen(HudPort& hud, const std::string& attack_id);
// The description line of an attack card: the description and, above 0, " (N% Dmg)".
// `format` is the language's ATK_CARD_DMG_FMT: the description, then the damage share.
std::string attack_card_desc(const std::string& desc, double dmg_pct,
                             std::string_view format = "%s (%d%% Dmg)");

}  // namespace velk
