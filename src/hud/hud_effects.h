#pragma once
// Short-lived effects of the HUD: the burst over a bar, floating texts, the menu-switch flash.
#include <array>
#include <string>

#include "engine/media/canvas_item.h"
#include "engine/ui/control.h"

namespace velk {

// A full-screen holder that ignores the pointer; for 1.0 s it flashes the bar's rectangle and
// sends 50 yellow sparks upward from it, then frees itself. The bar's size is read from the
// metadata `bar_width` and `bar_height` (300 and 12 by default).
class BarBurstFx : public Control {
public:
    static constexpr double DURATION = 1.0;
    static constexpr int PARTICLES = 50;
    explicit BarBurstFx(Vec2 bar_origin, uint32_t seed);
    Vec2 bar_origin;  // left edge, vertical centre of the bar

protected:
    void _ready() override;
    void _process(double dt) override;
    void _draw_control(Canvas& canvas) override;

private:
    struct Spark {
        Vec2 pos, vel;
    };
    std::array<Spark, PARTICLES> sparks_{};
    uint32_t seed_;
    double t_ = 0;
};

// A text that drifts by its velocity, damps its vertical speed and fades over `duration`.
class FloatingText : public CanvasItem {
public:
    FloatingText();
    std::string text;
    Color color{1, 1, 1, 1};
    Color outline_color{0, 0, 0, 1};
    double font_size = 14;
    double duration = 1.5;
    Vec2 velocity{0, -30};
    double spread = 0;
    double elapsed() const { return t_; }

protected:
    void _ready() override;
    void _process(double dt) override;
    void _draw(Canvas& canvas) override;

private:
    double t_ = 0;
};

}  // namespace velk
