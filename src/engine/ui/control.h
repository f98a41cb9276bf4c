#pragma once
// The base of every widget: a rectangle placed in its parent by four anchors (fractions of the
// parent's size) and four offsets, a minimum size that grows with content, size flags for
// containers, a pointer filter, a focus mode and a focus frame.
#include <optional>

#include "engine/media/canvas_item.h"
#include "engine/media/input_event.h"
#include "engine/signal.h"

namespace velk {

class Gui;
class Fonts;

enum class MouseFilter { Stop, Pass, Ignore };
enum class FocusMode { None, Click, All };
enum class GrowDirection { Begin, End, Both };

// Size flags, as containers read them.
enum SizeFlags : int {
    SIZE_SHRINK_BEGIN = 0,
    SIZE_FILL = 1,
    SIZE_EXPAND = 2,
    SIZE_EXPAND_FILL = 3,
    SIZE_SHRINK_CENTER = 4,
    SIZE_SHRINK_END = 8,
};

enum class LayoutPreset {
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
    CenterLeft,
    CenterTop,
    CenterRight,
    CenterBottom,
    Center,
    LeftWide,
    TopWide,
    RightWide,
    BottomWide,
    VCenterWide,
    HCenterWide,
    FullRect,
};

class Control : public CanvasItem {
public:
    explicit Control(std::string name = "Control");
    ~Control() override;

    // --- placement -------------------------------------------------------------------------
    double anchor_left = 0, anchor_top = 0, anchor_right = 0, anchor_bottom = 0;
    double offset_left = 0, offset_top = 0, offset_right = 0, offset_bottom = 0;
    GrowDirection grow_horizontal = GrowDirection::End;
    GrowDirection grow_vertical = GrowDirection::End;
    // Anchors of the preset; offsets become 0 (with `margin` inside the parent's edges).
    void set_anchors_and_offsets_preset(LayoutPreset preset, double margin = 0.0);
    void set_anchors_preset(LayoutPreset preset);

    Vec2 custom_minimum_size;
    int size_flags_horizontal = SIZE_FILL;
    int size_flags_vertical = SIZE_FILL;
    double size_flags_stretch_ratio = 1.0;

    // The larger of `custom_minimum_size` and what the content needs. A container keeps its
    // fold of its children's from one layout to the next until something it depends on
    // changes: a child added or removed, or, found as the layout places the children, a child
    // shown, hidden or measuring otherwise. A control outside a scroll list's view is not laid
    // out, so a change inside it shows once it comes into view (or after `update_minimum_size`).
    Vec2 get_combined_minimum_size() const;
    virtual Vec2 _get_minimum_size() const { return {}; }
    // Marks the kept minimum of this control and of its ancestors stale.
    void update_minimum_size();

    // The laid-out rectangle, in the parent's units (containers and the layout set it).
    Vec2 size() const { return size_; }
    Rect rect() const { return {position, size_}; }
    void set_rect(const Rect& r);
    Rect global_rect() const;  // in layout units, without rotation
    bool has_point(Vec2 local) const { return Rect{{0, 0}, size_}.has_point(local); }
    Vec2 pivot_offset;

    // --- pointer and focus -------------------------------------------------------------------
    MouseFilter mouse_filter = MouseFilter::Stop;
    FocusMode focus_mode = FocusMode::None;
    bool has_focus() const;
    void grab_focus();
    void release_focus();
    // Drawn over the control while it has focus; an empty style draws nothing.
    StyleBoxFlat focus_style = StyleBoxFlat::make_empty();
    // Sliders, spin boxes and scroll bars take left and right themselves while focused, so
    // focus navigation leaves those presses to them.
    virtual bool is_value_control() const { return false; }

    // Cuts the children's drawing and pointer hits to the rectangle.
    void set_clip_contents(bool c) { set_clip_children(c); }
    bool clip_contents() const { return clip_children(); }
    Rect clip_rect() const override { return {{0, 0}, size_}; }

    // Every event that reaches this control, in its local units (touches with their finger index
    // included); a listener marks what it takes as handled.
    Signal<const InputEvent&> gui_input;
    Signal<> resized;
    Signal<> focus_entered;
    Signal<> focus_exited;
    Signal<> mouse_entered;
    Signal<> mouse_exited;

    Gui* gui() const { return gui_; }
    Fonts* fonts() const;
    Control* parent_control() const;
    bool is_hovered() const;

    Transform2D local_transform() const override;

protected:
    friend class Gui;
    friend class ScrollContainer;
    // Places the children: by their anchors here, by the container's rule in containers.
    virtual void _layout_children();
    // True for a control whose minimum folds its children's (containers): it keeps the fold and
    // reports the one it finds while placing them (`note_minimum`). Any other control measures
    // itself at each call (a label keeps its own measure of its text).
    virtual bool _minimum_size_from_children() const { return false; }
    // A control whose minimum follows its width (wrapped text).
    virtual bool _minimum_depends_on_width() const { return false; }
    // A container's own minimum (`_get_minimum_size`) as its layout finds it now: a change from
    // the kept one marks it and its ancestors stale, and the layout runs a second pass.
    void note_minimum(Vec2 own) const;
    // The part of this control's rectangle (local units) that its children are laid out and
    // drawn in, or none for all of it: a scroll list's page with a margin.
    virtual std::optional<Rect> _children_view(const std::optional<Rect>& view) const {
        return view;
    }
    virtual void _on_gui_input(const InputEvent& /*local*/) {}
    virtual void _on_focus_changed(bool /*focused*/) {}
    static void place_by_anchors(Control& child, Vec2 parent_size);
    void _draw(Canvas& canvas) override;
    // A control draws itself here; the focus frame follows.
    virtual void _draw_control(Canvas& /*canvas*/) {}
    void _exit_tree() override;

private:
    // Lays this control's subtree out; `view` (local units) is the part a scroll list shows,
    // children wholly outside it are left out of the layout and the drawing.
    void layout_tree(const std::optional<Rect>& view, Vec2 visible);
    Gui* gui_ = nullptr;
    Vec2 size_;
    friend void layout_top_level(Node* n, Vec2 visible);
    // A container's kept minimum and what it was made of.
    mutable Vec2 min_combined_, min_own_, min_custom_;
    mutable bool min_valid_ = false;
    // Something inside changed since the last layout (new, resized, a minimum gone stale): a
    // row outside a scroll list's view is laid out once more then, and not again until it is.
    bool layout_dirty_ = true;
};

// Lays out the controls under `n` that stand on their own (below no control, or below a node
// that is not one) in the visible area.
void layout_top_level(Node* n, Vec2 visible);

// Anchors (fractions of the parent's size) and offsets (units) in one call.
void place_control(Control* c, double al, double at, double ar, double ab, double ol, double ot,
                   double orr, double ob);

// Children of a control that are controls, in order.
std::vector<Control*> child_controls(const Node* n);

// The same walked in place, without a list (the layout runs every frame); only the visible ones
// with `visible_only`. Walked by index, so a child added on the way (a resize handler building a
// row) is safe.
class ControlChildren {
public:
    class iterator {
    public:
        iterator(const Node* n, size_t i, bool visible_only) : n_(n), i_(i), visible_(visible_only) {
            skip();
        }
        Control* operator*() const { return static_cast<Control*>(n_->children()[i_].get()); }
        iterator& operator++() {
            ++i_;
            skip();
            return *this;
        }
        bool operator!=(const iterator&) const { return i_ < n_->children().size(); }

    private:
        void skip() {
            const auto& kids = n_->children();
            while (i_ < kids.size()) {
                auto* c = dynamic_cast<Control*>(kids[i_].get());
                if (c && (!visible_ || c->is_visible())) return;
                ++i_;
            }
        }
        const Node* n_;
        size_t i_;
        bool visible_;
    };
    ControlChildren(const Node* n, bool visible_only) : n_(n), visible_(visible_only) {}
    iterator begin() const { return {n_, 0, visible_}; }
    iterator end() const { return {n_, n_->children().size(), visible_}; }
    size_t count() const {
        size_t k = 0;
        for (auto it = begin(); it != end(); ++it) ++k;
        return k;
    }

private:
    const Node* n_;
    bool visible_;
};
inline ControlChildren controls_of(const Node* n) { return {n, false}; }
inline ControlChildren visible_controls_of(const Node* n) { return {n, true}; }

}  // namespace velk
