/*
 * Draws exploration pickups as pulsing gold discs, scales their reward texts by a multiplier, and
 * marks out-of-view pickups with arrows. Both text functions leave the wording alone when the
 * multiplier is 1 or less or the stat is `projectile`. The radar rebuilds its arrow list at the
 * start of a draw from the player's position, the camera and the pickup references it was given,
 * skipping null ones. Without a player or camera the list stays empty and no arrow appears.
 */
#include "run/pickups.h"

#include <cctype>
#include <cmath>
#include <string>

#include "rules/meta_metacoins.h"
#include "run/effects.h"
#include "run/run_rules.h"

namespace velk {

void ExplorationPickup::_draw(Canvas& canvas) {
    const double k = major ? 3.0 : 3.5, ball = major ? 14.0 : 8.0;
    // The radius swings between 0.87 and 1.03 of `ball`, so a major is drawn at about 12.2 to 14.4
    // units, inside its touch radius of 18.
    const double r = ball * (0.95 + 0.08 * std::sin(k * age));
    const double glow_a = major ? 0.12 + 0.08 * std::sin(4.0 * age) : 0.1 + 0.07 * std::sin(4.5 * age);
    canvas.draw_circle({}, r * (major ? 1.6 : 1.5), {1.0, 0.85, 0.1, glow_a});
    canvas.draw_circle({}, r, {1.0, 0.88, 0.15, major ? 0.7 : 0.65});
    canvas.draw_circle({}, r * (major ? 0.55 : 0.5), {1.0, 0.95, 0.5, major ? 0.9 : 0.85});
    canvas.draw_circle(major ? Vec2{-0.2 * r, -0.25 * r} : Vec2{-0.2 * r, -0.2 * r},
                       r * (major ? 0.25 : 0.2), {1.0, 1.0, 0.85, major ? 0.6 : 0.5});
}

std::string pickup_line1(std::string_view line1, std::string_view stat, double value, double m) {
    if (m <= 1.0 || stat == "projectile") return std::string(line1);
    // `proj_size` is held as a fraction, other stats as a percentage: 0.15 with m = 2 gives +30%,
    // and so does 15 of another stat.
    return "+" + fmt_pct_short(value * m * (stat == "proj_size" ? 100.0 : 1.0)) + "%";
}

std::string pickup_toast_text(const std::string& translated, std::string_view stat, double value,
                              double m) {
    if (m <= 1.0 || stat == "projectile") return translated;
    const std::string repl = "+" + fmt_pct_short(value * m * (stat == "proj_size" ? 100.0 : 1.0)) + "%";
    std::string out;
    size_t i = 0;
    const size_t n = translated.size();
    auto digit = [&](size_t j) { return j < n && std::isdigit(static_cast<unsigned char>(translated[j])); };
    while (i < n) {
        // A match needs a plus, digits, an optional decimal part and a percent sign, with spaces
        // allowed before it. With value 15 and m = 2, "+15 % damage" becomes "+30% damage", while
        // "+3 arrows" is copied unchanged.
        if (translated[i] == '+' && digit(i + 1)) {
            size_t j = i + 1;
            while (digit(j)) ++j;
            if (j < n && (translated[j] == '.' || translated[j] == ',') && digit(j + 1)) {
                ++j;
                while (digit(j)) ++j;
            }
            size_t k = j;
            while (k < n && translated[k] == ' ') ++k;
            if (k < n && translated[k] == '%') {
                out += repl;
                i = k + 1;
                continue;
            }
        }
        out += translated[i++];
    }
    return out.empty() ? translated : out;
}

void BonusArrows::compute(std::vector<Arrow>& out) const {
    out.clear();
    CanvasItem* player = player_.get();
    if (!player || !camera) return;
    const Vec2 zoom = camera->zoom;
    const Vec2 h{visible_size.x / zoom.x * 0.5, visible_size.y / zoom.y * 0.5};
    const Vec2 centre = player->position + camera->offset;
    for (const auto& ref : pickups_) {
        const ExplorationPickup* p = ref.get();
        if (!p) continue;
        const Vec2 d = p->position - centre;
        Vec2 pos;
        if (circle_mode) {
            // 180 is a screen distance: at zoom 2 the ring lies 90 world units from the player.
            if (d.length() * zoom.x < 180) continue;
            pos = player->position + d.normalized() * (180 / zoom.x);
        } else {
            if (std::abs(d.x) < h.x - 20 && std::abs(d.y) < h.y - 20) continue;
            const Vec2 hh = h - Vec2{20, 20};
            if (d.length() < 0.1) {
                pos = centre;
            } else {
                // The ray from the centre is cut at the nearer edge of the inset rectangle. With
                // hh = (250, 460) and d = (600, 300), t is min(279.5, 1028.6), which puts the
                // arrow at (250, 125) from the centre.
                const Vec2 u = d.normalized();
                double t = 1e300;
                if (std::abs(u.x) > 0.001) t = std::min(t, hh.x / std::abs(u.x));
                if (std::abs(u.y) > 0.001) t = std::min(t, hh.y / std::abs(u.y));
                pos = centre + u * t;
            }
        }
        out.push_back({pos, d.angle(), d.length()});
    }
}

void BonusArrows::_draw(Canvas& canvas) {
    compute(arrows_);
    const double zoom = camera ? camera->zoom.x : 1.0;
    for (const Arrow& a : arrows_) {
        const Vec2 tip = a.pos + Vec2::from_angle(a.angle) * 4;
        const Vec2 b1 = tip + Vec2::from_angle(a.angle + 2.5) * 8;
        const Vec2 b2 = tip + Vec2::from_angle(a.angle - 2.5) * 8;
        canvas.draw_polygon({tip, b1, b2}, THEME_YELLOW);
        canvas.draw_polyline({tip, b1, b2}, {0, 0, 0, 1}, 1.5, true, true);
        if (!show_distance) continue;
        const std::string text = std::to_string(static_cast<int64_t>(a.distance));
        TextStyle s;
        // Dividing by the zoom keeps the text the same size on screen; the 24 offset copies below
        // form its outline.
        s.size = 14 / zoom;
        const Vec2 at = a.pos + Vec2::from_angle(a.angle) * 14;
        const double w = canvas.fonts().available() ? canvas.fonts().width(text, s.size) : 0;
        const Vec2 base = at + Vec2{-w * 0.5, s.size * 0.35};
        s.color = {0, 0, 0, 1};
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy)
                if (dx || dy) canvas.draw_string(text, base + Vec2{double(dx), double(dy)} / zoom, s);
        s.color = {1, 1, 1, 1};
        canvas.draw_string(text, base, s);
    }
}

}  // namespace velk
