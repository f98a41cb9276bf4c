/*
 * Draws three display controls: a bar filled by `ratio()`, a flat rectangle, and a picture. For
 * the picture, `placement()` turns the stretch mode into a target and a source rectangle, and
 * `_draw_control` widens both when an outline look swaps in a padded picture.
 */
#include "engine/ui/widgets.h"

#include "engine/ui/gui.h"

namespace velk {

ProgressBar::ProgressBar(std::string name) : Control(std::move(name)) {
    mouse_filter = MouseFilter::Ignore;
    style_background.bg_color = {0.15, 0.15, 0.15, 1};
    style_background.set_corner_radius_all(3);
    style_fill.bg_color = {0.996, 0.8196, 0.196, 1};
    style_fill.set_corner_radius_all(3);
}

double ProgressBar::ratio() const {
    // Written as a negation so that a NaN bound also gives 0, and the division never meets an
    // empty range.
    if (!(max_value > min_value)) return 0.0;
    return std::clamp((value - min_value) / (max_value - min_value), 0.0, 1.0);
}

void ProgressBar::_draw_control(Canvas& canvas) {
    canvas.draw_style_box(style_background, {{0, 0}, size()});
    double w = std::round(size().x * ratio());
    if (w > 0) canvas.draw_style_box(style_fill, {{0, 0}, {w, size().y}});
}

ColorRect::ColorRect(Color c, std::string name) : Control(std::move(name)), color(c) {}

void ColorRect::_draw_control(Canvas& canvas) {
    canvas.draw_rect({{0, 0}, size()}, color);
}

TextureRect::TextureRect(Texture tex, std::string name)
    : Control(std::move(name)), texture(std::move(tex)) {
    mouse_filter = MouseFilter::Pass;
}

Vec2 TextureRect::_get_minimum_size() const {
    return expand || !texture.valid() ? Vec2{} : texture.size();
}

std::pair<Rect, Rect> TextureRect::placement() const {
    Vec2 ts = texture.size(), cs = size();
    Rect whole{{0, 0}, ts};
    if (ts.x <= 0 || ts.y <= 0) return {{}, whole};
    switch (stretch_mode) {
        case StretchMode::Scale:
            return {{{0, 0}, cs}, whole};
        case StretchMode::Keep:
            return {{{0, 0}, ts}, whole};
        case StretchMode::KeepCentered:
            return {{(cs - ts) * 0.5, ts}, whole};
        case StretchMode::KeepAspect:
        case StretchMode::KeepAspectCentered: {
            // Control 200 by 100 and picture 100 by 100: the smaller scale is 1, so the picture
            // stays square, at x 50 when centred and 0 otherwise.
            double k = std::min(cs.x / ts.x, cs.y / ts.y);
            Vec2 s = ts * k;
            Vec2 at = stretch_mode == StretchMode::KeepAspectCentered ? (cs - s) * 0.5 : Vec2{};
            return {{at, s}, whole};
        }
        case StretchMode::KeepAspectCovered: {
            // Fills the control; the picture's overflow is cut off evenly.
            double k = std::max(cs.x / ts.x, cs.y / ts.y);
            // In the same case the larger scale is 2, so a 100 by 50 part shows, starting 25 down.
            Vec2 src = cs / k;
            return {{{0, 0}, cs}, {(ts - src) * 0.5, src}};
        }
    }
    return {{{0, 0}, cs}, whole};
}

void TextureRect::_draw_control(Canvas& canvas) {
    if (!texture.valid()) return;
    // Shown now: a picture the start left to the worker is decoded at once if not done yet.
    if (texture.waiting() && gui() && gui()->images()) gui()->images()->ready(texture);
    Texture tex = texture;
    // Worked out from the unpadded `texture`, so an outline grows outwards and the picture keeps
    // its scale.
    auto [dst, src] = placement();
    if (look.kind != OutlineLook::Kind::None && gui() && gui()->images()) {
        // The look pads the picture by the outline width: grow the target to match.
        tex = gui()->images()->with_look(texture, look);
        double pad = look.outline_width;
        // A picture 100 wide drawn 200 wide has kx 2, so an outline of 3 moves the target 6 left
        // and makes it 12 wider, while the source grows by 6.
        double kx = dst.size.x / std::max(1.0, src.size.x),
               ky = dst.size.y / std::max(1.0, src.size.y);
        dst = {dst.position - Vec2{pad * kx, pad * ky},
               dst.size + Vec2{2 * pad * kx, 2 * pad * ky}};
        src = {src.position, src.size + Vec2{2 * pad, 2 * pad}};
    }
    canvas.draw_texture_rect(tex, dst, tint, src);
}

}  // namespace velk
