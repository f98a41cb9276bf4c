/*
 * Builds input events, keeps the held state of the devices and maps events to named actions.
 * `dispatch` first records the event in the device state, then stores each matching binding's
 * strength in its action and settles the action's pressed state, and only then calls listeners, so
 * these can query up-to-date state. The "just pressed" and "just released" queries compare the
 * frame of the last change with the current one, so they rely on the frame counter being advanced
 * once per frame. The end of the file translates between logical and physical keys, falling back
 * to a US layout.
 */
#include "engine/media/input.h"

#include <SDL2/SDL.h>

namespace velk {

// The engine's key, button and axis numbers are cast straight to and from SDL's, with no
// translation table. These checks stop the build if a sampled value differs.
static_assert(keys::RETURN == SDLK_RETURN && keys::ESCAPE == SDLK_ESCAPE && keys::F11 == SDLK_F11 &&
              keys::LEFT == SDLK_LEFT && keys::UP == SDLK_UP && keys::KP_ENTER == SDLK_KP_ENTER &&
              keys::LALT == SDLK_LALT && keys::DELETE == SDLK_DELETE && keys::HOME == SDLK_HOME);
static_assert(scancodes::A == SDL_SCANCODE_A && scancodes::W == SDL_SCANCODE_W &&
              scancodes::SPACE == SDL_SCANCODE_SPACE && scancodes::Z == SDL_SCANCODE_Z);
static_assert(int(PadButton::A) == SDL_CONTROLLER_BUTTON_A &&
              int(PadButton::Start) == SDL_CONTROLLER_BUTTON_START &&
              int(PadButton::DpadRight) == SDL_CONTROLLER_BUTTON_DPAD_RIGHT &&
              int(PadAxis::TriggerRight) == SDL_CONTROLLER_AXIS_TRIGGERRIGHT);

using T = InputEvent::Type;

InputEvent InputEvent::key_event(KeyCode k, bool down, PhysicalKey phys, bool echo_) {
    InputEvent e;
    e.type = T::Key;
    e.key = k;
    // A caller that knows only the logical key passes 0, and the position is looked up, so
    // bindings to physical keys match such events too.
    e.physical = phys ? phys : Input::physical_for_key(k);
    e.pressed = down;
    e.echo = echo_;
    return e;
}
InputEvent InputEvent::mouse_button(Vec2 pos, bool down, MouseButton b) {
    InputEvent e;
    e.type = T::MouseButton;
    e.position = pos;
    e.pressed = down;
    e.button = b;
    return e;
}
InputEvent InputEvent::mouse_motion(Vec2 pos, Vec2 rel) {
    InputEvent e;
    e.type = T::MouseMotion;
    e.position = pos;
    e.relative = rel;
    return e;
}
InputEvent InputEvent::touch(int finger_, Vec2 pos, bool down) {
    InputEvent e;
    e.type = T::Touch;
    e.finger = finger_;
    e.position = pos;
    e.pressed = down;
    return e;
}
InputEvent InputEvent::drag(int finger_, Vec2 pos, Vec2 rel) {
    InputEvent e;
    e.type = T::TouchDrag;
    e.finger = finger_;
    e.position = pos;
    e.relative = rel;
    return e;
}
InputEvent InputEvent::pad_button_event(int dev, PadButton b, bool down) {
    InputEvent e;
    e.type = T::PadButton;
    e.device = dev;
    e.pad_button = b;
    e.pressed = down;
    return e;
}
InputEvent InputEvent::pad_axis_event(int dev, PadAxis a, double value) {
    InputEvent e;
    e.type = T::PadAxis;
    e.device = dev;
    e.axis = a;
    // The range -1..1 is enforced here, which keeps the strength of an axis binding within 0..1.
    e.axis_value = std::clamp(value, -1.0, 1.0);
    return e;
}
InputEvent InputEvent::text_event(std::string t) {
    InputEvent e;
    e.type = T::Text;
    e.text = std::move(t);
    return e;
}

// The type is left at its default, Key. The physical field stays 0, which `strength_in` takes as
// unset.
InputBinding InputBinding::of_key(KeyCode k) {
    InputBinding b;
    b.key = k;
    return b;
}
InputBinding InputBinding::of_physical(PhysicalKey p) {
    InputBinding b;
    b.physical = p;
    return b;
}
InputBinding InputBinding::of_mouse(MouseButton m) {
    InputBinding b;
    b.type = T::MouseButton;
    b.button = m;
    return b;
}
InputBinding InputBinding::of_pad(PadButton pb, int device) {
    InputBinding b;
    b.type = T::PadButton;
    b.pad_button = pb;
    b.device = device;
    return b;
}
InputBinding InputBinding::of_axis(PadAxis a, int sign, int device) {
    InputBinding b;
    b.type = T::PadAxis;
    b.axis = a;
    // Any negative sign becomes -1 and anything else, 0 included, becomes 1, so `strength_in` can
    // multiply by it without changing the magnitude.
    b.axis_sign = sign < 0 ? -1 : 1;
    b.device = device;
    return b;
}

// Three outcomes matter to callers: negative means the event is about something else and a stored
// value must stay, 0 means released, and above 0 means held.
double InputBinding::strength_in(const InputEvent& ev) const {
    if (ev.type != type) return -1.0;
    switch (type) {
        case T::Key:
            // A field of 0 is unset and must not be compared, or a binding by logical key would
            // match any event whose physical key is 0.
            if ((key != 0 && ev.key == key) || (physical != 0 && ev.physical == physical))
                return ev.pressed ? 1.0 : 0.0;
            return -1.0;
        case T::MouseButton:
            return ev.button == button ? (ev.pressed ? 1.0 : 0.0) : -1.0;
        case T::PadButton:
            if (device >= 0 && ev.device != device) return -1.0;
            return ev.pad_button == pad_button ? (ev.pressed ? 1.0 : 0.0) : -1.0;
        case T::PadAxis:
            if (device >= 0 && ev.device != device) return -1.0;
            // Movement the other way gives 0, not -1, so it releases the binding. With sign -1, an
            // axis value of -0.7 gives 0.7 and a value of 0.4 gives 0.
            return ev.axis == axis ? std::max(0.0, ev.axis_value * axis_sign) : -1.0;
        default:
            return -1.0;
    }
}

// Makes the default actions for UI navigation. The pad bindings name no device, so any pad can
// drive them.
Input::Input() {
    add_action("ui_accept");
    for (KeyCode k : {keys::RETURN, keys::KP_ENTER, keys::SPACE})
        action_add_binding("ui_accept", InputBinding::of_key(k));
    add_action("ui_cancel");
    action_add_binding("ui_cancel", InputBinding::of_key(keys::ESCAPE));
    const std::pair<const char*, std::pair<KeyCode, PadButton>> nav[] = {
        {"ui_left", {keys::LEFT, PadButton::DpadLeft}},
        {"ui_right", {keys::RIGHT, PadButton::DpadRight}},
        {"ui_up", {keys::UP, PadButton::DpadUp}},
        {"ui_down", {keys::DOWN, PadButton::DpadDown}},
    };
    for (auto& [name, b] : nav) {
        add_action(name);
        action_add_binding(name, InputBinding::of_key(b.first));
        action_add_binding(name, InputBinding::of_pad(b.second));
    }
}

// State and actions change even if a listener later marks the event handled, so a consumed release
// still lets its key go. The handled mark is tested between the phases, and the first phase that
// leaves it set ends the delivery.
void Input::dispatch(const InputEvent& ev) {
    update_state(ev);
    update_actions(ev);
    input_event.emit(ev);
    if (ev.handled) return;
    input_event_late.emit(ev);
    if (ev.handled) return;
    if (gui_input) gui_input(ev);
    if (ev.handled) return;
    unhandled_input.emit(ev);
}

void Input::inject_click(Vec2 pos, MouseButton b, double held_s) {
    // Kept so that a click injected from within another one gives the outer click its own hold
    // time back. `injecting_` is a counter for the same reason.
    const double outer_hold = injected_hold_s_;
    ++injecting_;
    injected_hold_s_ = held_s;
    for (bool down : {true, false}) {
        // A fresh event for each half, so a press marked handled doesn't stop the release from
        // being delivered.
        InputEvent e = InputEvent::mouse_button(pos, down, b);
        e.synthetic = true;
        dispatch(e);
    }
    injected_hold_s_ = outer_hold;
    --injecting_;
}

void Input::update_state(const InputEvent& ev) {
    switch (ev.type) {
        case T::Key:
            if (ev.pressed) {
                keys_down_.insert(ev.key);
                if (ev.physical) phys_down_.insert(ev.physical);
            } else {
                keys_down_.erase(ev.key);
                phys_down_.erase(ev.physical);
            }
            break;
        case T::MouseButton:
            mouse_pos_ = ev.position;
            if (ev.pressed)
                mouse_down_.insert(int(ev.button));
            else
                mouse_down_.erase(int(ev.button));
            break;
        case T::MouseMotion:
            mouse_pos_ = ev.position;
            break;
        case T::Touch:
            if (ev.pressed)
                touches_[ev.finger] = ev.position;
            else
                touches_.erase(ev.finger);
            break;
        case T::TouchDrag:
            // A drag also enters a finger that had no recorded press, so `touches` can gain an
            // entry here.
            touches_[ev.finger] = ev.position;
            break;
        case T::PadButton:
            // Buttons and axes are recorded only for a pad already announced by `pad_connected`;
            // looking it up with find keeps a stray event from creating an entry.
            if (auto it = pads_.find(ev.device); it != pads_.end()) {
                if (ev.pressed)
                    it->second.buttons.insert(int(ev.pad_button));
                else
                    it->second.buttons.erase(int(ev.pad_button));
            }
            break;
        case T::PadAxis:
            if (auto it = pads_.find(ev.device); it != pads_.end())
                it->second.axes[int(ev.axis)] = ev.axis_value;
            break;
        default:
            break;
    }
}

// Each binding keeps its own last value. With Return and Space both bound and held, letting go of
// Space zeroes only that value and the action stays pressed through Return.
void Input::update_actions(const InputEvent& ev) {
    if (ev.type == T::Key && ev.echo) return;  // a repeat changes nothing that is held
    for (auto& [name, a] : actions_) {
        bool touched = false;
        for (size_t i = 0; i < a.bindings.size(); ++i) {
            double s = a.bindings[i].strength_in(ev);
            if (s < 0) continue;
            a.values[i] = s;
            touched = true;
        }
        if (touched) settle(a);
    }
}

// The strongest binding decides. With a dead zone of 0.5, an axis at 0.4 leaves the action
// unpressed with raw strength 0.4, and at 0.6 it is pressed. The frame numbers are written only
// when the state flips, so further events while held don't make it "just pressed" again.
void Input::settle(Action& a) {
    double raw = 0.0;
    for (double v : a.values) raw = std::max(raw, v);
    // The test against 0 matters for a dead zone of 0, where an action at rest would otherwise
    // count as pressed.
    bool now = raw > 0.0 && raw >= a.deadzone;
    a.strength = raw;
    if (now && !a.pressed) a.pressed_frame = frame_;
    if (!now && a.pressed) a.released_frame = frame_;
    a.pressed = now;
}

// For a name already in the table only the dead zone changes; its bindings and held state stay.
void Input::add_action(const std::string& name, double deadzone) {
    auto& a = actions_[name];
    a.deadzone = deadzone;
}

std::vector<std::string> Input::actions() const {
    std::vector<std::string> out;
    for (auto& [n, a] : actions_) out.push_back(n);
    return out;
}

void Input::action_set_deadzone(const std::string& name, double deadzone) {
    // Unknown names are ignored. The pressed state isn't recomputed here; the new limit counts
    // from the next time the action is settled.
    if (auto it = actions_.find(name); it != actions_.end()) it->second.deadzone = deadzone;
}

double Input::action_deadzone(const std::string& name) const {
    auto it = actions_.find(name);
    return it == actions_.end() ? 0.0 : it->second.deadzone;
}

void Input::action_add_binding(const std::string& name, const InputBinding& b) {
    auto it = actions_.find(name);
    if (it == actions_.end()) return;
    // An equal binding is added only once. `bindings` and `values` must grow together, as they are
    // read with the same index.
    for (auto& have : it->second.bindings)
        if (have == b) return;
    it->second.bindings.push_back(b);
    it->second.values.push_back(0.0);
}

std::vector<InputBinding> Input::action_bindings(const std::string& name) const {
    auto it = actions_.find(name);
    return it == actions_.end() ? std::vector<InputBinding>{} : it->second.bindings;
}

// True for a release as well as a press, since a strength of 0 still means that the event concerns
// the action.
bool Input::event_is_action(const InputEvent& ev, const std::string& name) const {
    auto it = actions_.find(name);
    if (it == actions_.end()) return false;
    for (auto& b : it->second.bindings)
        if (b.strength_in(ev) >= 0) return true;
    return false;
}

// Judges the event alone, not the action's held state. An axis that moves from 0.6 to 0.8 with a
// dead zone of 0.5 therefore answers true for both events.
bool Input::event_is_action_pressed(const InputEvent& ev, const std::string& name,
                                    bool allow_echo) const {
    auto it = actions_.find(name);
    if (it == actions_.end() || (ev.echo && !allow_echo)) return false;
    for (auto& b : it->second.bindings) {
        double s = b.strength_in(ev);
        if (s > 0 && s >= it->second.deadzone) return true;
    }
    return false;
}

bool Input::event_is_action_released(const InputEvent& ev, const std::string& name) const {
    auto it = actions_.find(name);
    if (it == actions_.end()) return false;
    for (auto& b : it->second.bindings) {
        double s = b.strength_in(ev);
        // An axis inside the dead zone counts as a release, whether or not the action was held
        // before: 0.3 with a dead zone of 0.5 gives true. The test for 0 covers a dead zone of 0,
        // where nothing lies below the limit.
        if (s >= 0 && (s == 0 || s < it->second.deadzone)) return true;
    }
    return false;
}

bool Input::is_action_pressed(const std::string& name) const {
    auto it = actions_.find(name);
    return it != actions_.end() && it->second.pressed;
}

bool Input::is_action_just_pressed(const std::string& name) const {
    auto it = actions_.find(name);
    // The frame numbers start at UINT64_MAX, so an action that was never used doesn't match frame
    // 0.
    return it != actions_.end() && it->second.pressed && it->second.pressed_frame == frame_;
}

bool Input::is_action_just_released(const std::string& name) const {
    auto it = actions_.find(name);
    return it != actions_.end() && !it->second.pressed && it->second.released_frame == frame_;
}

// Unlike the raw strength, this is 0 until the action is pressed, then jumps to the full value
// with no rescaling past the dead zone.
double Input::get_action_strength(const std::string& name) const {
    auto it = actions_.find(name);
    return it != actions_.end() && it->second.pressed ? it->second.strength : 0.0;
}

double Input::get_action_raw_strength(const std::string& name) const {
    auto it = actions_.find(name);
    return it == actions_.end() ? 0.0 : it->second.strength;
}

// Announcing a device number again replaces its info but keeps its held buttons and axes. The id
// list is rebuilt from the map, which gives ascending order, and listeners are told once both are
// up to date.
void Input::pad_connected(const PadInfo& info) {
    pads_[info.device].info = info;
    pad_ids_.clear();
    for (auto& [d, p] : pads_) pad_ids_.push_back(d);
    pad_connection_changed.emit(info.device, true);
}

void Input::pad_disconnected(int device) {
    // An unknown device, or one already removed, sends no signal.
    if (pads_.erase(device) == 0) return;
    std::erase(pad_ids_, device);
    // Whatever that pad held is let go.
    for (auto& [name, a] : actions_) {
        bool touched = false;
        for (size_t i = 0; i < a.bindings.size(); ++i)
            if ((a.bindings[i].type == T::PadButton || a.bindings[i].type == T::PadAxis) &&
                a.values[i] != 0) {
                a.values[i] = 0;
                touched = true;
            }
        // Settling stamps the release frame, so an action let go by unplugging reads as just
        // released in this frame.
        if (touched) settle(a);
    }
    pad_connection_changed.emit(device, false);
}

std::vector<PadInfo> Input::pads() const {
    std::vector<PadInfo> out;
    for (auto& [d, p] : pads_) out.push_back(p.info);
    return out;
}

// The pointer refers to the stored entry and holds until that pad is disconnected; other pads
// coming or going don't move it, as the map's nodes stay in place.
const PadInfo* Input::pad(int device) const {
    auto it = pads_.find(device);
    return it == pads_.end() ? nullptr : &it->second.info;
}

bool Input::is_pad_button_pressed(int device, PadButton b) const {
    auto it = pads_.find(device);
    return it != pads_.end() && it->second.buttons.count(int(b)) != 0;
}

double Input::pad_axis(int device, PadAxis a) const {
    auto it = pads_.find(device);
    // `Count` is the length of the axes array, so as an index it would read one past the end.
    return it == pads_.end() || a == PadAxis::Count ? 0.0 : it->second.axes[int(a)];
}

// Works on the state directly, without sending release events. Pads stay connected and the mouse
// position is kept. Held actions go through `settle`, so they read as just released in this frame.
void Input::release_all() {
    keys_down_.clear();
    phys_down_.clear();
    mouse_down_.clear();
    touches_.clear();
    for (auto& [d, p] : pads_) {
        p.buttons.clear();
        for (double& ax : p.axes) ax = 0;
    }
    for (auto& [name, a] : actions_) {
        for (double& v : a.values) v = 0;
        settle(a);
    }
}

std::string Input::key_name(KeyCode k) {
    const char* n = SDL_GetKeyName(static_cast<SDL_Keycode>(k));
    // Copied into a string because SDL may reuse its buffer on a later call.
    return n ? n : "";
}

namespace {
// The US layout, which the library reports only once a window exists (headless runs have none).
KeyCode us_key_for(PhysicalKey p) {
    // Letters are consecutive in SDL's scancodes, so the offset carries over: the position of D is
    // A + 3 and gives 'd'.
    if (p >= SDL_SCANCODE_A && p <= SDL_SCANCODE_Z) return 'a' + (p - SDL_SCANCODE_A);
    if (p >= SDL_SCANCODE_1 && p <= SDL_SCANCODE_9) return '1' + (p - SDL_SCANCODE_1);
    switch (p) {
        // SDL numbers the 0 key after 9, so it can't be part of the range from 1 to 9.
        case SDL_SCANCODE_0:
            return '0';
        case SDL_SCANCODE_RETURN:
            return SDLK_RETURN;
        case SDL_SCANCODE_ESCAPE:
            return SDLK_ESCAPE;
        case SDL_SCANCODE_BACKSPACE:
            return SDLK_BACKSPACE;
        case SDL_SCANCODE_TAB:
            return SDLK_TAB;
        case SDL_SCANCODE_SPACE:
            return SDLK_SPACE;
        case SDL_SCANCODE_DELETE:
            return SDLK_DELETE;
        default:
            return p > 0 ? keys::from_scancode(p) : 0;
    }
}
}  // namespace

// SDL's current layout is asked first; the US table answers only when SDL knows no key for the
// position.
KeyCode Input::key_for_physical(PhysicalKey p) {
    KeyCode k = static_cast<KeyCode>(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(p)));
    return k != SDLK_UNKNOWN ? k : us_key_for(p);
}

PhysicalKey Input::physical_for_key(KeyCode k) {
    auto p = static_cast<PhysicalKey>(SDL_GetScancodeFromKey(static_cast<SDL_Keycode>(k)));
    if (p != SDL_SCANCODE_UNKNOWN) return p;
    // Keys without a character carry their scancode inside the key code under a marker bit, so
    // removing the bit yields the position.
    if (k & keys::SCANCODE_MASK) return k & ~keys::SCANCODE_MASK;
    // Searches the US table backwards by trying positions in turn: '5' is found at the position of
    // 1 plus 4. A key that isn't found gives 0, which bindings treat as unset.
    for (int sc = SDL_SCANCODE_A; sc <= SDL_SCANCODE_DELETE; ++sc)
        if (us_key_for(sc) == k) return sc;
    return 0;
}

}  // namespace velk
