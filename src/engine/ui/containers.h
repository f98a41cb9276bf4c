#pragma once
// Containers place their children by a rule instead of by anchors: boxes in a row or column,
// a grid, a panel with a style and margins, a centre, a plain stack; and the separator line.
#include <array>
#include <vector>

#include "engine/ui/control.h"

namespace velk {

// Every child fills the whole rectangle.
class Container : public Control {
public:
    explicit Container(std::string name = "Container");
    Vec2 _get_minimum_size() const override;

protected:
    void _layout_children() override;
    bool _minimum_size_from_children() const override { return true; }
    // Places `c` in `r` by its size flags; a forced axis fills the slot whatever the flags.
    // `min` is the child's combined minimum, when the caller has it already.
    static void fit_child(Control& c, const Rect& r, bool force_fill_x = false,
                          bool force_fill_y = false);
    static void fit_child(Control& c, const Rect& r, Vec2 min, bool force_fill_x,
                          bool force_fill_y);
};

enum class BoxAlignment { Begin, Center, End };

class BoxContainer : public Container {
public:
    BoxContainer(bool vertical, std::string name);
    bool vertical;
    double separation = 4.0;
    BoxAlignment alignment = BoxAlignment::Begin;
    Vec2 _get_minimum_size() const override;

protected:
    void _layout_children() override;

private:
    // A child's length along the box and its minimum size, for one layout.
    struct Slot {
        double len = 0;
        Vec2 min;
    };
    // Room for `n` slots: in the box itself for the usual few children, so a box made or
    // given children mid-run lays them out without allocating; a list past that.
    Slot* slots(size_t n);
    static constexpr size_t INLINE_SLOTS = 12;
    std::array<Slot, INLINE_SLOTS> inline_slots_;
    std::vector<Slot> more_slots_;
};

class VBoxContainer : public BoxContainer {
public:
    explicit VBoxContainer(std::string name = "VBoxContainer")
        : BoxContainer(true, std::move(name)) {}
};
class HBoxContainer : public BoxContainer {
public:
    explicit HBoxContainer(std::string name = "HBoxContainer")
        : BoxContainer(false, std::move(name)) {}
};

class GridContainer : public Container {
public:
    explicit GridContainer(int columns = 1, std::string name = "GridContainer");
    int columns;
    double h_separation = 4.0;
    double v_separation = 4.0;
    Vec2 _get_minimum_size() const override;

protected:
    void _layout_children() override;

private:
    void measure(std::vector<double>& cols, std::vector<double>& rows) const;
    // Room kept between layouts.
    std::vector<double> cols_, rows_;
    mutable std::vector<double> min_cols_, min_rows_;
    std::vector<char> xcol_, xrow_;
};

// The style box behind the children, which sit inside its content margins.
class PanelContainer : public Container {
public:
    explicit PanelContainer(std::string name = "PanelContainer");
    StyleBoxFlat style;
    Vec2 _get_minimum_size() const override;

protected:
    void _layout_children() override;
    void _draw_control(Canvas& canvas) override;
};

// A plain panel: the style box only, children by anchors.
class Panel : public Control {
public:
    explicit Panel(std::string name = "Panel");
    StyleBoxFlat style;

protected:
    void _draw_control(Canvas& canvas) override;
};

// Children at their minimum size, centred.
class CenterContainer : public Container {
public:
    explicit CenterContainer(std::string name = "CenterContainer") : Container(std::move(name)) {}

protected:
    void _layout_children() override;
};

// A thin line across a box: horizontal in a column, vertical in a row.
class Separator : public Control {
public:
    explicit Separator(bool vertical = false, std::string name = "Separator");
    bool vertical;
    double thickness = 1.0;
    double margin = 4.0;  // room on each side of the line
    Color color{1, 1, 1, 0.2};
    Vec2 _get_minimum_size() const override;

protected:
    void _draw_control(Canvas& canvas) override;
};

}  // namespace velk
