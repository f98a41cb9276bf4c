#pragma once
// Short-lived effects of the HUD: the burst over a bar, floating texts, the matter gained.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/media/canvas_item.h"
#include "engine/ui/control.h"
#include "engine/ui/label.h"

namespace velk {

// A full-screen holder that ignores the pointer; for 1.0 s from its `start` it flashes the bar's
// rectangle (`bar_width` by `bar_height`) and sends 50 yellow sparks upward from it; then it
// calls `finished` (its owner keeps it for the next burst), or frees itself without one.
class BarBurstFx : public Control {
public:
    static constexpr double DURATION = 1.0;
    static constexpr int PARTICLES = 50;
    BarBurstFx();
    Vec2 bar_origin;  // left edge, vertical centre of the bar
    double bar_width = 300.0, bar_height = 12.0;
    std::function<void()> finished;
    // Starts the burst from the bar's origin, its sparks drawn from `seed`.
    void start(Vec2 origin, uint32_t seed);
    bool playing() const { return playing_; }

protected:
    void _process(double dt) override;
    void _draw_control(Canvas& canvas) override;

private:
    struct Spark {
        Vec2 pos, vel;
    };
    std::array<Spark, PARTICLES> sparks_{};
    uint32_t seed_ = 1;
    double t_ = 0;
    bool playing_ = false;
};

// A text that drifts by its velocity, damps its vertical speed and fades over `duration`,
// then hides; `restart` shows it again from the start (one kept for the level-ups).
class FloatingText : public CanvasItem {
public:
    FloatingText();
    void restart();
    bool running() const { return running_; }
    std::string text;
    Color color{1, 1, 1, 1};
    Color outline_color{0, 0, 0, 1};
    double font_size = 14;
    double duration = 1.5;
    Vec2 velocity{0, -30};
    // Above 0, the text drifts sideways by up to this much, drawn from its own `seed` (a run
    // replays the same, whatever texts other runs made).
    double spread = 0;
    uint32_t seed = 12345u;
    double elapsed() const { return t_; }

protected:
    void _ready() override;
    void _process(double dt) override;
    void _draw(Canvas& canvas) override;

private:
    double t_ = 0;
    bool running_ = true;
};

// The matter just gained, beside the counter: it drifts 20 units right over 1.2 s and fades
// from 0.5 s to 1.3 s, then hides. One per counter, kept for the next gain, so kills allocate
// nothing: while it is young (more than half opaque) a new gain adds to what it shows.
class MatterPopup : public Label {
public:
    static constexpr double DRIFT = 20, DRIFT_TIME = 1.2, FADE_DELAY = 0.5, FADE_TIME = 0.8;
    MatterPopup();
    // Shows the gain from `x0` (the left offset; the popup is 80 units wide).
    void show_gain(int64_t amount, double x0);
    int64_t amount() const { return amount_; }
    bool running() const { return running_; }

protected:
    void _process(double dt) override;

private:
    void place(double t);
    double t_ = 0, x0_ = 0;
    int64_t amount_ = 0;
    bool running_ = false;
};

// What a counter label was last made from, so that its text is made again only when what it
// shows changes: kills move the counters many times a frame, their shown values seldom.
class ShownValue {
public:
    // True when `value` (with `flag`) in language `lang` is not what was shown last; it is then
    // kept as shown.
    bool changed(std::string_view value, std::string_view lang, int flag = 0);
    void forget() { valid_ = false; }

private:
    std::string value_, lang_;
    int flag_ = 0;
    bool valid_ = false;
};

}  // namespace velk
