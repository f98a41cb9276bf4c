/*
 * Decides whether the player is using a pad or keyboard and pointer, and tells the rest of the UI
 * through mode_changed. Input events go through observe(), which switches the mode and, on a pad
 * push, updates the controller family first. The flag `active` is written before the signal goes
 * out, because handlers here and in the glyphs read it. Registering the default bindings comes
 * first in the constructor; move_vector() and button_for() later read those same actions.
 */
#include "ui/pad_input.h"

#include <cmath>
#include <cstdio>

#include "engine/log.h"
#include "engine/media/canvas_item.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "engine/strings.h"
#include "engine/ui/control.h"
#include "engine/ui/gui.h"
#include "engine/ui/line_edit.h"
#include "profile/save_manager.h"
#include "ui/key_input.h"

namespace velk {

// Several actions share a button: one press of B matches both pad_back and pad_ban. The table does
// not choose between them; that depends on which action the caller asks for.
const std::vector<PadInput::ButtonAction> PadInput::BUTTON_ACTIONS = {
    {"pad_dash", PadButton::A},
    {"pad_back", PadButton::B},
    {"pad_ban", PadButton::B},
    {"pad_reroll", PadButton::X},
    {"pad_fusion", PadButton::X},
    {"pad_set_next", PadButton::Y},
    {"pad_freeze", PadButton::LeftShoulder},
    {"pad_hold", PadButton::RightShoulder},
    {"pad_tab_prev", PadButton::LeftShoulder},
    {"pad_tab_next", PadButton::RightShoulder},
    {"pad_pause", PadButton::Start},
    {"pad_quest", PadButton::Back},
};
const std::vector<PadInput::TriggerAction> PadInput::TRIGGER_ACTIONS = {
    {"pad_event", PadAxis::TriggerLeft},
    {"pad_dps", PadAxis::TriggerRight},
};
const std::vector<PadInput::MoveAction> PadInput::MOVE_ACTIONS = {
    {"pad_move_left", PadButton::DpadLeft, PadAxis::LeftX, -1},
    {"pad_move_right", PadButton::DpadRight, PadAxis::LeftX, +1},
    {"pad_move_up", PadButton::DpadUp, PadAxis::LeftY, -1},
    {"pad_move_down", PadButton::DpadDown, PadAxis::LeftY, +1},
};

namespace {
// Device names come from drivers: control bytes are shown as "?" so a log line stays one line.
std::string printable(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    // The loop variable is unsigned so that bytes from 0x80 up, as in UTF-8 accents, pass
    // unchanged; as negative chars they would count as below 0x20 and become "?".
    for (unsigned char c : s) out.push_back(c < 0x20 || c == 0x7f ? '?' : char(c));
    return out;
}
std::string ascii_lower(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}
}  // namespace

PadInput::PadInput(SaveManager& save, Input& input, KeyInput& keys, Logger& log, Gui* gui,
                   SceneTree* tree, const Clock* clock)
    : save_(save), input_(input), keys_(keys), log_(log), gui_(gui), tree_(tree), clock_(clock) {
    register_actions();
    connection_watch_ = input_.pad_connection_changed.connect([this](int device, bool connected) {
        // A device number can come back with another controller, so the remembered device is
        // forgotten and the next push works out the family again.
        family_device_ = NO_DEVICE;
        // An unplugged pad is already gone from the devices: its name is the one kept when it came.
        std::string text = device_text(device);
        if (connected) {
            pad_texts_[device] = text;
        } else if (auto it = pad_texts_.find(device); it != pad_texts_.end()) {
            text = it->second;
            pad_texts_.erase(it);
        }
        log_.info(concat({"[Pad] Manette ", connected ? "branchée" : "débranchée", " : ", text}));
    });
    auto pads = input_.connected_pads();
    for (int d : pads) pad_texts_[d] = device_text(d);
    std::string list;
    for (size_t i = 0; i < pads.size(); ++i) list += (i ? ", " : "") + device_text(pads[i]);
    log_.info(concat({"[Pad] Manettes connectées au lancement : ", std::to_string(pads.size()),
                      pads.empty() ? "" : " [" + list + "]"}));
    // After the screens' own handlers: an event that a screen consumed never reaches navigation.
    event_watch_ =
        input_.input_event_late.connect([this](const InputEvent& ev) { handle_event(ev); });
    if (gui_)
        focus_watch_ = gui_->focus_changed.connect([this](Control* c) { _on_focus_changed(c); });
    mode_watch_ = mode_changed.connect([this](bool) {
        _prune();
        for (auto& r : focusables_)
            if (Control* c = r.get()) _apply_style(c);
        // Dropping dead references first is what allows the next loop to dereference without a
        // check.
        std::erase_if(pad_only_, [](const NodeRef<CanvasItem>& r) { return !r.get(); });
        for (auto& r : pad_only_) r->set_visible(active);
    });
    _build_cursor();
}

std::unique_ptr<PadInput> PadInput::from_services(Services& services) {
    return std::make_unique<PadInput>(services.get<SaveManager>(), services.get<Input>(),
                                      services.get<KeyInput>(), services.log(),
                                      services.find<Gui>(), services.tree(), &services.clock());
}

void PadInput::register_actions() {
    // Skips a binding the action already has, so registering again adds no duplicates. Other
    // bindings stay in place beside the defaults.
    auto add_once = [&](const std::string& name, const InputBinding& b) {
        for (auto& have : input_.action_bindings(name))
            if (have == b) return;
        input_.action_add_binding(name, b);
    };
    if (!input_.has_action("ui_accept")) input_.add_action("ui_accept");
    // Button A is added only if ui_accept has no pad button or trigger yet. A stick axis does not
    // count, as button_for() passes over it.
    if (button_for("ui_accept") == -1) add_once("ui_accept", InputBinding::of_pad(PadButton::A));
    for (auto& a : BUTTON_ACTIONS) {
        if (!input_.has_action(a.name)) input_.add_action(a.name);
        add_once(a.name, InputBinding::of_pad(a.button));
    }
    for (auto& a : MOVE_ACTIONS) {
        // The dead zone is given only on creation; an action that already exists keeps its own.
        if (!input_.has_action(a.name)) input_.add_action(a.name, MOVE_DEADZONE);
        add_once(a.name, InputBinding::of_pad(a.dpad));
        add_once(a.name, InputBinding::of_axis(a.axis, a.sign));
    }
    for (auto& a : TRIGGER_ACTIONS) {
        if (!input_.has_action(a.name)) input_.add_action(a.name, TRIGGER_DEADZONE);
        add_once(a.name, InputBinding::of_axis(a.axis, +1));
    }
}

std::string PadInput::device_text(int device) const {
    const PadInfo* info = input_.pad(device);
    return concat({"#", std::to_string(device), " « ", info ? printable(info->name) : "?", " »"});
}

std::string PadInput::event_text(const InputEvent& ev) {
    if (ev.type == InputEvent::Type::PadButton)
        return "bouton " + std::to_string(int(ev.pad_button));
    char buf[48];
    std::snprintf(buf, sizeof buf, "axe %d = %.2f", int(ev.axis), ev.axis_value);
    return buf;
}

bool PadInput::enabled() const {
    return save_.pad_enabled;
}

void PadInput::set_enabled(bool v) {
    save_.pad_enabled = v;
    save_.save_data();
    // Turning the option on does not start pad mode; the next push does, through observe().
    if (!v) set_active(false);
}

bool PadInput::text_field_has_focus() const {
    return gui_ && dynamic_cast<LineEdit*>(gui_->focus_owner()) != nullptr;
}

// Returns true only for a pad event that arrives while pad mode is on and the option is enabled.
// Small axis movements and button releases never switch the mode, but still return the current
// state.
bool PadInput::observe(const InputEvent& ev) {
    if (ev.is_pad()) {
        bool push = ev.type == InputEvent::Type::PadButton
                        ? ev.pressed
                        : std::abs(ev.axis_value) >= SWITCH_THRESHOLD;
        // Logged before the option is tested, so the log shows that a pad was heard even when the
        // option is off.
        if (push && !first_pad_event_logged_) {
            first_pad_event_logged_ = true;
            log_.info(concat(
                {"[Pad] Premier appui manette de la session : ", device_text(ev.device), ", ",
                 event_text(ev), ", option Manette ", enabled() ? "activée" : "coupée"}));
        }
        if (!enabled()) return false;
        if (push) {
            // The family goes first: while pad mode is still off update_family() emits nothing, so
            // set_active() sends one signal with the right family already set. In pad mode, a
            // changed family emits by itself.
            update_family(ev.device);
            set_active(true);
        }
        return active;
    }
    bool pointer_press = (ev.type == InputEvent::Type::Touch && ev.pressed) ||
                         (ev.type == InputEvent::Type::MouseButton && ev.pressed);
    if (pointer_press) {
        set_active(false);
    } else if (ev.type == InputEvent::Type::Key && ev.pressed && !ev.echo &&
               keys_.is_game_key(ev)) {
        // Tested before note_keyboard(), so letters typed into a field are not noted as game keys
        // either.
        if (text_field_has_focus()) return false;  // typing never switches mode
        keys_.note_keyboard(ev);
        set_active(false);
    }
    return false;
}

int PadInput::family_of(int vendor_id, const std::string& name, const std::string& raw_name) {
    // Both names are joined and lowercased, so a word in either one is enough: "Wireless
    // Controller" with raw name "PS4 Controller" matches "ps4". PlayStation is tested before
    // Nintendo, and a pad matching neither counts as Xbox.
    std::string n = ascii_lower(name + " " + raw_name);
    auto has_any = [&](std::initializer_list<const char*> words) {
        for (const char* w : words)
            if (n.find(w) != std::string::npos) return true;
        return false;
    };
    if (vendor_id == 1356 ||
        has_any({"dualsense", "dualshock", "playstation", "ps3", "ps4", "ps5", "sony"}))
        return FAMILY_PS;
    if (vendor_id == 1406 || has_any({"nintendo", "switch", "pro controller", "joy-con", "joycon"}))
        return FAMILY_NINTENDO;
    return FAMILY_XBOX;
}

void PadInput::update_family(int device) {
    if (device == family_device_) return;
    family_device_ = device;
    const PadInfo* info = input_.pad(device);
    if (!info) return;  // a device no longer listed keeps the family as it was
    int f = family_of(info->vendor_id, info->name, info->raw_name);
    if (f == family) return;
    family = f;
    if (active) mode_changed.emit(true);
}

void PadInput::set_active(bool on) {
    if (on == active) return;
    active = on;
    // Entering pad mode drops the GUI focus, except from a text field, so that typing is not cut
    // off.
    if (on && gui_ && gui_->focus_owner() && !text_field_has_focus()) gui_->release_focus();
    mode_changed.emit(on);
}

Vec2 PadInput::move_vector() const {
    if (!active || !enabled()) return {};
    auto s = [&](const char* a) { return input_.get_action_raw_strength(a); };
    Vec2 v{s("pad_move_right") - s("pad_move_left"), s("pad_move_down") - s("pad_move_up")};
    double len = v.length();
    if (len <= MOVE_DEADZONE) return {};
    // Rescales the length so that movement starts from 0 at the edge of the dead zone instead of
    // jumping. With a dead zone of 0.2, a length of 0.6 gives 0.4 / 0.8 = 0.5. Two D-pad
    // directions give (1, 1), whose length is capped at 1, so the result is about (0.71, 0.71) and
    // diagonals are no faster.
    double scaled = std::min(1.0, (std::min(len, 1.0) - MOVE_DEADZONE) / (1.0 - MOVE_DEADZONE));
    return v / len * scaled;
}

bool PadInput::_in_gameplay() const {
    Node* n = gameplay_node_.get();
    // The reference may be empty or the node outside the tree; both count as not in gameplay, and
    // the test must precede the use of tree().
    if (!n || !n->is_inside_tree()) return false;
    return !n->tree()->is_paused();
}

int PadInput::button_for(const std::string& action) const {
    if (!input_.has_action(action)) return -1;
    // The first pad button or trigger in binding order wins. Keys and stick axes are passed over,
    // so pad_move_left yields its D-pad button, and -1 means there is nothing to show.
    for (auto& b : input_.action_bindings(action)) {
        if (b.type == InputEvent::Type::PadButton) return int(b.pad_button);
        if (b.type == InputEvent::Type::PadAxis) {
            if (b.axis == PadAxis::TriggerLeft) return GLYPH_LT;
            if (b.axis == PadAxis::TriggerRight) return GLYPH_RT;
        }
    }
    return -1;
}

bool action_pressed(Services& services, const InputEvent& ev, const char* action) {
    const Input* in = services.find<Input>();
    // A missing Input service or an unknown action reads as not pressed.
    return in && in->has_action(action) && in->event_is_action_pressed(ev, action);
}

}  // namespace velk
