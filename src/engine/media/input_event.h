#pragma once
// One input event, whatever its device. Positions are in layout units; the window converts.
#include <cstdint>
#include <string>

#include "engine/math.h"

namespace velk {

// Logical keys carry the layout's character for printable keys and a scancode-based code for the
// others, as the platform library numbers them; physical keys are the position's scancode.
using KeyCode = int32_t;
using PhysicalKey = int32_t;

namespace keys {
constexpr KeyCode SCANCODE_MASK = 1 << 30;
constexpr KeyCode from_scancode(int sc) {
    return sc | SCANCODE_MASK;
}
constexpr KeyCode RETURN = '\r';
constexpr KeyCode ESCAPE = 27;
constexpr KeyCode BACKSPACE = '\b';
constexpr KeyCode TAB = '\t';
constexpr KeyCode SPACE = ' ';
constexpr KeyCode DELETE = 127;
constexpr KeyCode F11 = from_scancode(68);
constexpr KeyCode RIGHT = from_scancode(79);
constexpr KeyCode LEFT = from_scancode(80);
constexpr KeyCode DOWN = from_scancode(81);
constexpr KeyCode UP = from_scancode(82);
constexpr KeyCode HOME = from_scancode(74);
constexpr KeyCode END = from_scancode(77);
constexpr KeyCode KP_ENTER = from_scancode(88);
constexpr KeyCode LSHIFT = from_scancode(225);
constexpr KeyCode LALT = from_scancode(226);
constexpr KeyCode RALT = from_scancode(230);
}  // namespace keys

// Physical positions (scancodes) that the game names.
namespace scancodes {
constexpr PhysicalKey A = 4;
constexpr PhysicalKey D = 7;
constexpr PhysicalKey Q = 20;
constexpr PhysicalKey S = 22;
constexpr PhysicalKey W = 26;
constexpr PhysicalKey Z = 29;
constexpr PhysicalKey RETURN = 40;
constexpr PhysicalKey ESCAPE = 41;
constexpr PhysicalKey SPACE = 44;
}  // namespace scancodes

// Buttons of a standard controller, by place.
enum class PadButton : int {
    A = 0,
    B,
    X,
    Y,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    Count
};
enum class PadAxis : int { LeftX = 0, LeftY, RightX, RightY, TriggerLeft, TriggerRight, Count };

enum class MouseButton : int {
    None = 0,
    Left = 1,
    Middle = 2,
    Right = 3,
    WheelUp = 4,
    WheelDown = 5
};

struct InputEvent {
    enum class Type {
        None,
        Key,          // key, physical, pressed, echo
        Text,         // text: characters typed (any script)
        MouseButton,  // button, position, pressed, synthetic
        MouseMotion,  // position, relative
        Touch,        // finger, position, pressed
        TouchDrag,    // finger, position, relative
        PadButton,    // device, pad_button, pressed
        PadAxis,      // device, axis, axis_value
    };
    Type type = Type::None;
    bool pressed = false;
    bool echo = false;       // key repeat
    bool synthetic = false;  // injected, not from a device
    KeyCode key = 0;
    PhysicalKey physical = 0;
    uint16_t modifiers = 0;
    std::string text;
    MouseButton button = MouseButton::None;
    Vec2 position;
    Vec2 relative;
    int finger = 0;
    int device = 0;
    PadButton pad_button = PadButton::A;
    PadAxis axis = PadAxis::LeftX;
    double axis_value = 0.0;  // sticks -1..1, triggers 0..1

    mutable bool handled = false;
    void set_handled() const { handled = true; }

    bool is_pointer() const {
        return type == Type::MouseButton || type == Type::MouseMotion || type == Type::Touch ||
               type == Type::TouchDrag;
    }
    bool is_pad() const { return type == Type::PadButton || type == Type::PadAxis; }

    static InputEvent key_event(KeyCode k, bool down, PhysicalKey phys = 0, bool echo = false);
    static InputEvent mouse_button(Vec2 pos, bool down, MouseButton b = MouseButton::Left);
    static InputEvent mouse_motion(Vec2 pos, Vec2 rel = {});
    static InputEvent touch(int finger, Vec2 pos, bool down);
    static InputEvent drag(int finger, Vec2 pos, Vec2 rel);
    static InputEvent pad_button_event(int device, PadButton b, bool down);
    static InputEvent pad_axis_event(int device, PadAxis a, double value);
    static InputEvent text_event(std::string t);
};

}  // namespace velk
