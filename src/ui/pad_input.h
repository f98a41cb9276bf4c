#pragma once
// The gamepad's input side: the pad actions in the action table, the switch between pad mode
// and touch/keyboard mode, the controller family that decides how buttons are labelled, the
// controller option, the steering vector, and which scene is live play.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/media/canvas.h"
#include "engine/media/canvas_item.h"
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
class Clock;
class Control;
class ScrollContainer;
class CanvasLayer;
class PadGlyph;
class HBoxContainer;
class CanvasItem;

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

    // Focus navigation.
    static constexpr double BLOCKER_MIN_ALPHA = 0.45;
    static constexpr double BLOCKER_MIN_COVER = 0.8;
    static constexpr double FOCUS_CHECK_PERIOD = 0.2;
    static constexpr double REPEAT_DELAY = 0.35;
    static constexpr double REPEAT_RATE = 0.09;
    static constexpr double SCROLL_STEP = 160.0;
    static constexpr double SCROLL_SPEED = 900.0;
    static constexpr double RIGHT_STICK_DEADZONE = 0.25;
    static constexpr double STICK_NAV_THRESHOLD = 0.5;
    static constexpr double VERTICAL_BIAS_DEFAULT = 1.15;
    static constexpr int ACCEPT_GRACE_MS = 450;
    // The focus cursor.
    static constexpr int CURSOR_LAYER = 128;
    static constexpr double CURSOR_MARGIN = 4.0;

    enum class Dir { None, Left, Right, Up, Down };

    // `gui` (may be null) holds the keyboard focus; `tree` (may be null) tells the pause and,
    // when given, carries the focus cursor's layer and the per-frame update; `clock` (may be
    // null: the frames' own time is counted) times the default control and the accept swallow.
    PadInput(SaveManager& save, Input& input, KeyInput& keys, Logger& log, Gui* gui = nullptr,
             SceneTree* tree = nullptr, const Clock* clock = nullptr);
    ~PadInput();
    PadInput(const PadInput&) = delete;
    PadInput& operator=(const PadInput&) = delete;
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

    // --- focus navigation ------------------------------------------------------------------
    // `register` of the screens: adds `btn` to the restyled list; with `first` it becomes the
    // default control, ready `delay` seconds from now; `wide` frames its parent with the cursor.
    void register_control(Control* btn, bool first = false, double delay = 0.0, bool wide = false);
    // Makes a row that is not a button focusable; accept on it calls `cb`.
    void register_target(Control* node, std::function<void()> cb);
    // In pad mode, moves the focus to `c` and scrolls it into view.
    void focus(Control* c);
    std::string focused_key(const Node* root) const;
    bool focus_key(Node* root, const std::string& key);
    // The per-event handler (connected to the input's first phase) and the per-frame update
    // (run by the tree, also while paused, when a tree was given).
    void handle_event(const InputEvent& ev);
    void update(double dt);

    // What navigation sees now (also for tests): kept lists, valid until the next call, so that
    // the focus checks of a pad in use allocate nothing.
    const std::vector<Control*>& _top_layer() const;
    const std::vector<Control*>& _candidates() const;
    bool _is_blocker(const Control* c) const;
    bool _is_focusable(const Control* c) const;
    bool _focus_valid() const;
    Control* _best_in_direction(const Control* from, Dir d,
                                const std::vector<Control*>& candidates) const;
    static double direction_score(const Rect& from, const Rect& to, Dir d);  // < 0: skipped
    void _nav_step(Dir d);
    void _focus_default();
    void _check_focus();
    Dir _resolve_stick_dir(int device) const;
    double _vertical_bias() const;
    ScrollContainer* _scroll_target();
    bool _scroll_by(double amount);
    bool nav_latched() const { return nav_latch_; }
    Control* default_control() const { return focus_first_.get(); }

    // --- the focus cursor -------------------------------------------------------------------
    bool cursor_shown() const { return cursor_shown_; }
    Rect cursor_rect() const { return cur_rect_; }
    std::optional<Rect> _cursor_target_rect() const;
    void _draw_cursor(Canvas& canvas) const;

    // --- glyphs -----------------------------------------------------------------------------
    std::unique_ptr<PadGlyph> make_glyph(int button, double height = 22.0);
    std::unique_ptr<PadGlyph> make_key_glyph(const std::string& key_role, double height = 20.0);
    // Visible exactly in pad mode, from now on.
    void attach_pad_only(CanvasItem* node);
    // (action, translated label) pairs; actions without a pad button are left out.
    std::unique_ptr<HBoxContainer> make_hint_row(
        const std::vector<std::pair<std::string, std::string>>& pairs);
    KeyInput& keys() const { return keys_; }
    Gui* gui() const { return gui_; }

private:
    struct Saved {
        NodeRef<Control> control;
        bool had_style = false;
        StyleBoxFlat style;
    };
    struct Target {
        NodeRef<Control> control;
        std::function<void()> cb;
    };
    uint64_t now_ms() const;
    bool _sync_context();
    bool any_direction_held() const;
    void _move_focus(Control* c);
    void _apply_style(Control* c);
    void _prune();
    void _on_focus_changed(Control* c);
    void _update_hold(double dt);
    void _update_stick();
    void _update_right_stick(double dt);
    Dir _held_dir() const;
    void _update_cursor(double dt);
    void _build_cursor();
    Rect visible_rect() const;
    const Target* target_of(const Control* c) const;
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
    std::map<int, std::string> pad_texts_;  // connected pads as the log names them

    const Clock* clock_;
    double own_time_ = 0.0;  // seconds of frames seen, without a clock
    std::vector<NodeRef<Control>> focusables_;
    std::vector<Saved> saved_styles_;
    std::vector<Target> targets_;
    NodeRef<Control> focus_first_;
    uint64_t first_ready_ms_ = 0;
    bool first_pending_ = false;  // the default control takes the focus when ready
    uint64_t nav_frame_ = UINT64_MAX;
    double check_acc_ = 0.0;
    Dir hold_dir_ = Dir::None;
    double hold_time_ = 0.0, repeat_acc_ = 0.0;
    Dir stick_dir_ = Dir::None;
    int stick_device_ = 0;
    bool stick_dirty_ = false;
    bool scroll_mode_ = false;
    NodeRef<ScrollContainer> scroll_cache_;
    uint64_t scroll_cache_ms_ = 0;
    double scroll_frac_ = 0.0;
    bool was_gameplay_ = false;
    bool nav_latch_ = false;
    uint64_t accept_block_ms_ = 0;
    bool cursor_shown_ = false;
    Rect cur_rect_;
    std::vector<NodeRef<CanvasItem>> pad_only_;
    NodeRef<CanvasLayer> cursor_layer_;
    NodeRef<Control> cursor_;
    ScopedConnection event_watch_, focus_watch_, mode_watch_;
    // The kept lists of `_top_layer` and `_candidates`.
    mutable std::vector<DrawEntry> order_;
    mutable std::vector<Control*> top_, candidates_;
};

// Whether the event presses the input map's action (false without an input or the action).
bool action_pressed(Services& services, const InputEvent& ev, const char* action);

}  // namespace velk
