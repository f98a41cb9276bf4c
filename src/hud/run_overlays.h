#pragma once
// Three full-screen overlays of the run, each a screen on the HUD's stack that owns its state:
// the weekly speedrun's time-up overlay and the first run's controls choice (both keep the run
// paused while they stand: the stack pauses on their push and lets go when the last keeper
// leaves), and the fresh last stand's intro, which pauses nothing (the director holds the stand
// until the intro is done).
#include <functional>
#include <memory>

#include "engine/media/input_event.h"
#include "engine/tween.h"
#include "engine/ui/button.h"
#include "hud/hud_link.h"
#include "ui/screen_stack.h"

namespace velk {

class Services;

// "Time's up!" with the speedrun's result and its one way out, "Back to my save". Nothing under
// it answers a key or a pad button: no shortcut may open a menu whose close would let the run
// go on. Enter or Space presses the button; the pad reaches it by focus.
class TimeUpScreen : public Screen {
public:
    static constexpr int Z = 300;
    // Adds the overlay to the HUD's layer and pushes it; `leave` is the button's action.
    static TimeUpScreen* open(HudPort& hud, std::function<void()> leave);
    explicit TimeUpScreen(HudPort& hud) : Screen("SpeedrunTimeUp"), hud_(hud) {}
    InputAnswer input(const InputEvent& ev) override;
    // Back leaves nothing: the button is the one way out.
    bool back(BackKind) override { return true; }
    NodeRef<Button> leave_button;

private:
    HudLink hud_;
};

// "Choose how to move": the joystick card and the touch card, locked for their first moments.
// `chosen` hears the pick once; the choice then closes.
class ControlsChoice : public Screen {
public:
    static constexpr Vec2 CARD_SIZE{205, 250};
    static constexpr double GAP = 96.0;
    static constexpr double LOCK_S = 0.4;

    static ControlsChoice* open(HudPort& hud, std::function<void(bool joystick)> chosen);
    ControlsChoice(HudPort& hud, std::function<void(bool)> chosen)
        : Screen("ControlsChoice"), hud_(hud), chosen_(std::move(chosen)) {}
    InputAnswer input(const InputEvent& ev) override;
    // Back leaves nothing: a card is the one way out.
    bool back(BackKind) override { return true; }
    // A card's press: saves the choice, tells `chosen` and closes; nothing once closed.
    void choose(bool joystick);
    NodeRef<Button> joystick_card, touch_card;

private:
    HudLink hud_;
    std::function<void(bool)> chosen_;
};

// The two lines of a fresh last stand over a dark screen. A press of a touch or a mouse button,
// the pad's A or Start, or Space, Enter or Escape dismisses it once, which the rules hear as
// `last_stand_intro_done`; the rest passes to the run under it.
class LastStandIntro : public Screen {
public:
    static constexpr int Z = 200;
    static constexpr double FADE_S = 0.8;
    static constexpr double GAP_S = 0.3;

    static LastStandIntro* open(HudPort& hud);
    explicit LastStandIntro(HudPort& hud) : Screen("LastStandIntro"), hud_(hud) {}
    // The keys and pad buttons that dismiss it as a press of the screen does.
    static bool dismiss_key(KeyCode key) {
        return key == keys::SPACE || key == keys::RETURN || key == keys::KP_ENTER ||
               key == keys::ESCAPE;
    }
    static bool dismiss_button(PadButton button) {
        return button == PadButton::A || button == PadButton::Start;
    }
    bool keeps_paused() const override { return false; }
    InputAnswer input(const InputEvent& ev) override;
    // Closes it and sends `last_stand_intro_done`; once.
    void dismiss();
    // Closes it without a word (the stand ended under it).
    void drop();
    // The fade of the two lines, while it runs.
    const std::shared_ptr<Tween>& fade() const { return fade_; }

private:
    HudLink hud_;
    std::shared_ptr<Tween> fade_;
    bool done_ = false;
};

}  // namespace velk
