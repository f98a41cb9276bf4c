#pragma once
// The gamepad's input side: the pad actions in the action table, the switch between pad mode
// and touch/keyboard mode, the controller family that decides how buttons are labelled, the
// controller option, the steering vector, and which scene is live play.
#include <string>
#include <vector>

#include "engine/media/input.h"
#include "engine/node.h"
#include "engine/signal.h"

namespace velk {

class Services;
class SaveManager;
class KeyInput;
class Gui;
class Logger;
class SceneTree;

class PadInput {
public:
    static constexpr double MOVE_DEADZONE = 0.25;
    static constexpr double SWITCH_THRESHOLD = 0.5;
    static constexpr double TRIGGER_DEADZONE = 0.5;
    static constexpr int FAMILY_XBOX = 0;
    static constexpr int FAMILY_PS = 1;
    static constexpr int FAMILY_NINTENDO = 2;
    static constexpr int GLYPH_LT = 100;
    static constexpr int GLYPH_RT = 101;
    static constexpr int NO_DEVICE = -999;

    struct ButtonAction {
        const char* name;
        PadButton button;
    };
    struct MoveAction {
        const char* name;
        PadButton dpad;
        PadAxis axis;
        int sign;
    };
    struct TriggerAction {
        const char* name;
        PadAxis axis;
    };
    static const std::vector<ButtonAction> BUTTON_ACTIONS;
    static const std::vector<TriggerAction> TRIGGER_ACTIONS;
    static const std::vector<MoveAction> MOVE_ACTIONS;

    // `gui` (may be null) holds the keyboard focus; `tree` (may be null) tells the pause.
    PadInput(SaveManager& save, Input& input, KeyInput& keys, Logger& log, Gui* gui = nullptr,
             SceneTree* tree = nullptr);
    static std::unique_ptr<PadInput> from_services(Services& services);

    // The new value of `active`; true again when the family changes in pad mode.
    Signal<bool> mode_changed;

    bool active = false;
    int family = FAMILY_XBOX;

    // Feeds the mode switch; true only for a pad event routed in pad mode.
    bool observe(const InputEvent& ev);
    bool enabled() const;
    void set_enabled(bool v);
    Vec2 move_vector() const;
    void set_gameplay_scene(Node* node) { gameplay_node_ = NodeRef<Node>(node); }
    bool _in_gameplay() const;
    int button_for(const std::string& action) const;

    // The family that a device's vendor id and names give.
    static int family_of(int vendor_id, const std::string& name, const std::string& raw_name);

private:
    void register_actions();
    void update_family(int device);
    void set_active(bool on);
    bool text_field_has_focus() const;
    std::string device_text(int device) const;
    static std::string event_text(const InputEvent& ev);

    SaveManager& save_;
    Input& input_;
    KeyInput& keys_;
    Logger& log_;
    Gui* gui_;
    SceneTree* tree_;
    int family_device_ = NO_DEVICE;
    bool first_pad_event_logged_ = false;
    NodeRef<Node> gameplay_node_;
    ScopedConnection connection_watch_;
};

}  // namespace velk
