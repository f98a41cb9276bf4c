/*
 * Each effect here keeps its own clock: a start call zeroes it and raises a flag, the frame step
 * adds the frame's time, and the frame that reaches the end drops the flag. Opacity is worked out
 * from that clock. The burst and the matter popup idle until started, while a floating text runs
 * from its creation. ShownValue has no clock; it compares a label's inputs with the last ones.
 */
#include "hud/hud_effects.h"

#include <algorithm>
#include <cmath>

#include "engine/media/canvas.h"
#include "rules/game_manager.h"
#include "ui/ui_utils.h"

namespace velk {

namespace {
// A small repeatable sequence: the sparks need no shared random stream.
double next_unit(uint32_t& s) {
    s = s * 1664525u + 1013904223u;
    // Drops the 8 weakest bits; the other 24 give a value from 0 up to, but not including, 1.
    return double(s >> 8) / double(1u << 24);
}
}  // namespace

BarBurstFx::BarBurstFx() : Control("BarBurst") {
    mouse_filter = MouseFilter::Ignore;
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    set_z_index(200);
}

void BarBurstFx::start(Vec2 origin, uint32_t seed) {
    bar_origin = origin;
    seed_ = seed ? seed : 1u;
    t_ = 0;
    playing_ = true;
    for (auto& s : sparks_) {
        // Braces evaluate left to right, so the draws keep their order and a seed repeats its
        // burst.
        s.pos = bar_origin + Vec2{next_unit(seed_) * bar_width, (next_unit(seed_) - 0.5) * bar_height};
        s.vel = {(next_unit(seed_) - 0.5) * 60.0, -(60.0 + next_unit(seed_) * 140.0)};
    }
}

void BarBurstFx::_process(double dt) {
    if (!playing_) return;
    t_ += dt;
    for (auto& s : sparks_) s.pos += s.vel * dt;
    if (t_ < DURATION) return;
    playing_ = false;
    // The flag is already down here, so `finished` may call `start` again at once.
    if (finished) finished();
    else queue_free();
}

void BarBurstFx::_draw_control(Canvas& canvas) {
    const double w = bar_width, h = bar_height;
    const double a = std::clamp(1.0 - t_ / DURATION, 0.0, 1.0);
    canvas.draw_rect({bar_origin.x, bar_origin.y - h * 0.5, w, h}, UIUtils::YELLOW.with_alpha(0.6 * a));
    for (const auto& s : sparks_) canvas.draw_circle(s.pos, 2.0, UIUtils::YELLOW.with_alpha(a));
}

FloatingText::FloatingText() : CanvasItem("FloatingText") {}

void FloatingText::_ready() {
    // Replaces any sideways velocity set earlier; `spread` and `seed` must be set before this
    // runs.
    if (spread > 0) velocity.x = (next_unit(seed) * 2.0 - 1.0) * spread;
    set_z_index(100);
}

void FloatingText::restart() {
    t_ = 0;
    running_ = true;
    show();
}

void FloatingText::_process(double dt) {
    if (!running_) return;
    t_ += dt;
    position += velocity * dt;
    velocity.y *= 0.95;
    if (t_ >= duration) {
        running_ = false;
        hide();
    }
}

void FloatingText::_draw(Canvas& canvas) {
    const double a = std::clamp(1.0 - t_ / std::max(duration, 1e-6), 0.0, 1.0);
    TextStyle s;
    s.size = font_size;
    s.color = color.with_alpha(color.a * a);
    s.outline_size = 2;
    s.outline_color = outline_color.with_alpha(outline_color.a * a);
    canvas.draw_string(text, {0, 0}, s);
}

MatterPopup::MatterPopup() : Label("", "MatterGain") {
    font_size = 14;
    outline_size = 2;
    mouse_filter = MouseFilter::Ignore;
    hide();
}

void MatterPopup::show_gain(int64_t amount, double x0) {
    // A gain of 3 coming 0.7 s after a 5 finds opacity 0.75 and shows +8; past 0.9 s it would show
    // +3.
    if (running_ && font_color.a > 0.5) amount += amount_;
    amount_ = amount;
    text = "+" + GameManager::fmt(double(amount));
    x0_ = x0;
    t_ = 0;
    running_ = true;
    place(0);
    show();
}

void MatterPopup::place(double t) {
    const double p = std::min(t / DRIFT_TIME, 1.0);
    // Halfway through the drift, at 0.6 s, the text has already moved 15 of its 20 units.
    const double dx = DRIFT * (1 - (1 - p) * (1 - p));  // quadratic, easing out
    offset_left = x0_ + dx;
    offset_right = x0_ + dx + 80;
    const double a = std::clamp(1 - (t - FADE_DELAY) / FADE_TIME, 0.0, 1.0);
    font_color.a = a;
    outline_color.a = a;
}

void MatterPopup::_process(double dt) {
    if (!running_) return;
    t_ += dt;
    place(t_);
    if (t_ >= std::max(DRIFT_TIME, FADE_DELAY + FADE_TIME)) {
        running_ = false;
        hide();
    }
}

bool ShownValue::changed(std::string_view value, std::string_view lang, int flag) {
    // Without `valid_`, a first empty value would pass as already shown.
    if (valid_ && value == value_ && lang == lang_ && flag == flag_) return false;
    value_ = value;
    lang_ = lang;
    flag_ = flag;
    valid_ = true;
    return true;
}

}  // namespace velk
