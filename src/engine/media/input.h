#pragma once
// Input devices and the table of named input actions. Every event goes through `dispatch`, which
// updates the device state and the actions, then hands the event on in three phases: the
// listeners that see every event first, the controls (the UI's hook), and the listeners of the
// events that nobody handled.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/media/input_event.h"
#include "engine/signal.h"

namespace velk {

struct PadInfo {
    int device = 0;
    std::string name;      // the controller database's name
    std::string raw_name;  // the device's own name
    int vendor_id = 0;     // USB vendor id, 0 when unknown
};

// A binding of an action: a key (logical or physical), a mouse button, a pad button, or one
// direction of a pad axis (sign of `axis_value`). Pad bindings with device -1 take every device.
struct InputBinding {
    InputEvent::Type type = InputEvent::Type::Key;
    KeyCode key = 0;
    PhysicalKey physical = 0;
    MouseButton button = MouseButton::None;
    PadButton pad_button = PadButton::A;
    PadAxis axis = PadAxis::LeftX;
    int axis_sign = 1;
    int device = -1;

    static InputBinding of_key(KeyCode k);
    static InputBinding of_physical(PhysicalKey p);
    static InputBinding of_mouse(MouseButton b);
    static InputBinding of_pad(PadButton b, int device = -1);
    static InputBinding of_axis(PadAxis a, int sign, int device = -1);
    bool operator==(const InputBinding&) const = default;
    // This binding's strength in `ev` (0..1), or a negative value when `ev` does not concern it.
    double strength_in(const InputEvent& ev) const;
};

class Input {
public:
    Input();

    // --- the three phases -------------------------------------------------------------------
    // Updates state and actions, then delivers `ev` to the phases until one marks it handled.
    void dispatch(const InputEvent& ev);
    Signal<const InputEvent&> input_event;             // first, every event (also while paused)
    // Still first, after every `input_event` listener: services that act on what the screens'
    // own handlers left (gamepad focus navigation).
    Signal<const InputEvent&> input_event_late;
    std::function<void(const InputEvent&)> gui_input;  // the controls' hit test (set by the UI)
    Signal<const InputEvent&> unhandled_input;         // last, what nobody took
    // A mouse press and release at `pos`, delivered now (not queued), marked synthetic. `held_s`
    // is how long the touch it stands for was held: a control inside a list sees its press only
    // at the release, so it asks `injected_hold_s` for a long hold.
    void inject_click(Vec2 pos, MouseButton b = MouseButton::Left, double held_s = 0.0);
    // While an injected click is delivered (the lists that inject them react to nothing
    // meanwhile), and how long its touch was held; false and 0 at any other time.
    bool injecting_click() const { return injecting_ > 0; }
    double injected_hold_s() const { return injecting_ > 0 ? injected_hold_s_ : 0.0; }

    // --- frames ------------------------------------------------------------------------------
    // Called by the frame loop after the scene's step: "just pressed" lasts one frame.
    void end_frame() { ++frame_; }
    uint64_t frame() const { return frame_; }

    // --- the action table ----------------------------------------------------------------------
    void add_action(const std::string& name, double deadzone = 0.5);
    bool has_action(const std::string& name) const { return actions_.count(name) != 0; }
    std::vector<std::string> actions() const;
    void action_set_deadzone(const std::string& name, double deadzone);
    double action_deadzone(const std::string& name) const;
    void action_add_binding(const std::string& name, const InputBinding& b);
    std::vector<InputBinding> action_bindings(const std::string& name) const;

    bool event_is_action(const InputEvent& ev, const std::string& name) const;
    // The event presses the action: a press (not a key repeat unless `allow_echo`) or an axis
    // past the dead zone.
    bool event_is_action_pressed(const InputEvent& ev, const std::string& name,
                                 bool allow_echo = false) const;
    bool event_is_action_released(const InputEvent& ev, const std::string& name) const;
    bool is_action_pressed(const std::string& name) const;
    bool is_action_just_pressed(const std::string& name) const;
    bool is_action_just_released(const std::string& name) const;
    // 0 below the dead zone, else the raw strength.
    double get_action_strength(const std::string& name) const;
    double get_action_raw_strength(const std::string& name) const;

    // --- device state --------------------------------------------------------------------------
    bool is_key_pressed(KeyCode k) const { return keys_down_.count(k) != 0; }
    bool is_physical_key_pressed(PhysicalKey p) const { return phys_down_.count(p) != 0; }
    bool is_mouse_button_pressed(MouseButton b) const { return mouse_down_.count(int(b)) != 0; }
    Vec2 mouse_position() const { return mouse_pos_; }
    // Fingers now on the screen, by index.
    const std::map<int, Vec2>& touches() const { return touches_; }

    // Gamepads: the window's event pump reports connections; tests may too.
    void pad_connected(const PadInfo& info);
    void pad_disconnected(int device);
    std::vector<PadInfo> pads() const;
    // The connected devices in ascending order; kept storage, so the frame's readers copy nothing.
    const std::vector<int>& connected_pads() const { return pad_ids_; }
    const PadInfo* pad(int device) const;
    bool is_pad_button_pressed(int device, PadButton b) const;
    double pad_axis(int device, PadAxis a) const;
    Signal<int, bool> pad_connection_changed;  // device, connected

    // Forgets held keys, buttons and actions (focus loss: no key stays stuck).
    void release_all();

    // --- key names -----------------------------------------------------------------------------
    // "Space", "Return", "A", ...; empty for an unknown key.
    static std::string key_name(KeyCode k);
    // The logical key that a physical position types in the current keyboard layout.
    static KeyCode key_for_physical(PhysicalKey p);
    static PhysicalKey physical_for_key(KeyCode k);

private:
    int injecting_ = 0;
    double injected_hold_s_ = 0.0;
    struct Action {
        double deadzone = 0.5;
        std::vector<InputBinding> bindings;
        std::vector<double> values;  // per binding
        bool pressed = false;
        double strength = 0.0;
        uint64_t pressed_frame = UINT64_MAX;
        uint64_t released_frame = UINT64_MAX;
    };
    void update_state(const InputEvent& ev);
    void update_actions(const InputEvent& ev);
    // Strength and pressed state from the bindings' values.
    void settle(Action& a);

    std::map<std::string, Action> actions_;
    std::set<KeyCode> keys_down_;
    std::set<PhysicalKey> phys_down_;
    std::set<int> mouse_down_;
    Vec2 mouse_pos_;
    std::map<int, Vec2> touches_;
    struct PadState {
        PadInfo info;
        std::set<int> buttons;
        double axes[int(PadAxis::Count)] = {};
    };
    std::map<int, PadState> pads_;
    std::vector<int> pad_ids_;  // the keys of `pads_`, in order
    uint64_t frame_ = 0;
};

}  // namespace velk
