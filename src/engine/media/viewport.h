#pragma once
// How the window's pixels map to layout units. The layout is 540 units wide and 960 high; the
// height always shows 960 units, so a wider window shows a wider visible area (reported for the
// wide layout) and a narrower one is letterboxed with bars above and below.
#include "engine/math.h"

namespace velk {

constexpr double DESIGN_WIDTH = 540.0;
constexpr double DESIGN_HEIGHT = 960.0;

class Viewport {
public:
    // The output's size in pixels (the renderer's, so high-DPI displays count real pixels).
    void set_output_size(int w, int h);
    int output_width() const { return out_w_; }
    int output_height() const { return out_h_; }

    // Pixels per layout unit.
    double scale() const { return scale_; }
    // The visible area in layout units: at least 540 x 960, wider on wide windows.
    Vec2 visible_size() const { return visible_; }
    // Where the visible area sits in the output, in pixels (the bars are outside it).
    Rect content_pixels() const { return content_px_; }

    Vec2 to_layout(Vec2 pixel) const { return (pixel - content_px_.position) / scale_; }
    Vec2 to_pixels(Vec2 layout) const { return content_px_.position + layout * scale_; }

private:
    int out_w_ = static_cast<int>(DESIGN_WIDTH);
    int out_h_ = static_cast<int>(DESIGN_HEIGHT);
    double scale_ = 1.0;
    Vec2 visible_{DESIGN_WIDTH, DESIGN_HEIGHT};
    Rect content_px_{0, 0, DESIGN_WIDTH, DESIGN_HEIGHT};
};

}  // namespace velk
