#pragma once
// A vertical scroll area: one content child as wide as the page, the offset clamped to the
// content's height minus the page, a scroll bar, the mouse wheel, and scrolling a descendant
// into view. The content's rows wholly outside the page and a margin around it are placed but
// neither laid out inside nor drawn, so a long list costs what it shows.
#include "engine/ui/control.h"

namespace velk {

class ScrollContainer : public Control {
public:
    explicit ScrollContainer(std::string name = "ScrollContainer");

    // In whole units, clamped to 0 .. max_scroll().
    int scroll_vertical() const { return scroll_; }
    void set_scroll_vertical(int v);
    int max_scroll() const;
    double wheel_step = 40.0;
    bool show_scroll_bar = true;
    // Off: the page never scrolls vertically (neither wheel, drag nor focus navigation).
    bool vertical_scroll_enabled = true;
    // Vertical scrolling is on and the content is taller than the page by more than a unit.
    bool can_scroll_vertically() const { return vertical_scroll_enabled && max_scroll() > 1; }
    double scroll_bar_width = 6.0;
    Color scroll_bar_color{1, 1, 1, 0.35};
    Signal<int> scrolled;

    Control* content() const;
    // Scrolls the least that shows the whole of `c` (a descendant), or its top when it is taller
    // than the page.
    void ensure_control_visible(const Control* c);

    Vec2 _get_minimum_size() const override;
    // Rows within this many units above and below the page, or half a page if more, are laid
    // out, so focus moving to the next row finds it placed.
    static constexpr double VIEW_MARGIN = 120.0;

protected:
    void _layout_children() override;
    bool _minimum_size_from_children() const override { return true; }
    std::optional<Rect> _children_view(const std::optional<Rect>& view) const override;
    void _on_gui_input(const InputEvent& ev) override;
    void _draw(Canvas& canvas) override;

private:
    int scroll_ = 0;
};

}  // namespace velk
