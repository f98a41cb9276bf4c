#pragma once
// The controls' side of input and layout: lays every control out each frame, finds the control
// under the pointer in drawing order (honouring the pointer filters), delivers key and text
// events to the focus owner, and keeps the one focus owner. It is the second of the three input
// phases of `Input`: the listeners that see every event come before, the listeners of unhandled
// events after. The first finger of a touch screen also acts as the mouse for the controls;
// other fingers reach them only as touches.
#include <optional>
#include <vector>

#include "engine/media/fonts.h"
#include "engine/media/input.h"
#include "engine/media/texture.h"
#include "engine/media/transform.h"
#include "engine/node.h"
#include "engine/scene_tree.h"
#include "engine/signal.h"

namespace velk {

class Control;
class Camera2D;

class Gui {
public:
    Gui(SceneTree& tree, Input& input, Fonts* fonts, Images* images = nullptr);
    ~Gui();
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    Fonts* fonts() const { return fonts_; }
    Images* images() const { return images_; }
    // Pictures that controls draw with a look (outlines); none leaves looks undrawn.
    void set_images(Images* images) { images_ = images; }
    Input& input() const { return input_; }

    // The visible area that top-level controls are anchored to.
    void set_visible_size(Vec2 s) { visible_ = s; }
    Vec2 visible_size() const { return visible_; }
    // Places every control (the frame loop calls it before drawing), from the minimum sizes
    // the containers keep; a minimum found changed on the way brings a second pass, which
    // settles wrapped text too. Inside a scroll list only the rows in its view (with a margin)
    // are laid out and drawn. The controls' hit order is taken afresh at the next pointer
    // event, then reused for the frame's other events.
    void layout();
    // A kept minimum size went stale (Control::update_minimum_size).
    void minimum_changed() { ++minimum_changes_; }
    // While a layout runs, containers answer from their kept minimum sizes; a read at any other
    // time measures afresh (and marks a kept size found stale).
    bool laying_out() const { return laying_out_ > 0; }

    // The controls' phase of an input event.
    void route(const InputEvent& ev);
    // The control that a press at `pos` (layout units) would reach first, if any: among the
    // controls as last laid out and drawn, skipping those hidden, paused or gone since.
    Control* control_at(Vec2 pos) const;

    Control* focus_owner() const { return focus_.get(); }
    void grab_focus(Control* c);
    void release_focus();
    Signal<Control*> focus_changed;  // the new owner, or nullptr
    Control* hovered() const { return hover_.get(); }

    // A control leaving the tree or dying lets go of what it held.
    void forget(Control* c);

private:
    void adopt(Node* n);
    void route_pointer(const InputEvent& ev);
    // Delivers to `target` and up its parents by the pointer filters; the control that took it.
    Control* deliver(Control* target, const InputEvent& ev);
    void set_hover(Control* c);
    // A control's own units to layout units, the camera included where it applies.
    Transform2D screen_transform(const Control& c) const;
    // `ev` in `c`'s own units, not yet handled.
    InputEvent localised(const InputEvent& ev, const Control& c) const;

    SceneTree& tree_;
    Input& input_;
    Fonts* fonts_;
    Images* images_;
    Vec2 visible_{540, 960};
    NodeRef<Control> focus_;
    NodeRef<Control> hover_;
    NodeRef<Control> capture_;  // the control that took the press, until its release
    // Controls in drawing order, topmost last, with the inverse of their drawn transform.
    struct HitEntry {
        Control* control;
        Transform2D to_local;
        std::optional<Rect> clip;
    };
    void build_hit_order() const;

    ScopedConnection added_;
    ScopedConnection removed_;
    // Raw pointers are safe here: a control leaving the tree (before it can be freed) or joining
    // it marks the order stale, and a stale order is rebuilt before it is read.
    mutable std::vector<HitEntry> hit_order_;
    mutable bool hit_order_stale_ = true;
    mutable Camera2D* hit_camera_ = nullptr;
    uint64_t minimum_changes_ = 0;
    int laying_out_ = 0;
};

}  // namespace velk
