/*
 * Plain double-based values that are copied freely and hold no resources. Methods return new
 * values, except the compound assignments of Vec2, which change the vector in place. Rect is built
 * on Vec2, and its edge tests leave out the right and bottom edges. Color channels run from 0 to 1
 * but are not clamped by the arithmetic here; the clamp comes in to_rgba32.
 */
#pragma once
// Small value types of the engine: positions, sizes, rectangles and colours.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace velk {

struct Vec2 {
    double x = 0.0;
    double y = 0.0;

    constexpr Vec2() = default;
    constexpr Vec2(double x_, double y_) : x(x_), y(y_) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(double s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(double s) const { return {x / s, y / s}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    constexpr Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    constexpr Vec2& operator*=(double s) { x *= s; y *= s; return *this; }
    // Exact comparison of doubles: results that differ by a rounding error are not equal.
    constexpr bool operator==(const Vec2&) const = default;

    double length() const { return std::sqrt(x * x + y * y); }
    // Enough for comparing distances, and it saves the square root.
    constexpr double length_squared() const { return x * x + y * y; }
    double distance_to(Vec2 o) const { return (*this - o).length(); }
    constexpr double distance_squared_to(Vec2 o) const { return (*this - o).length_squared(); }
    constexpr double dot(Vec2 o) const { return x * o.x + y * o.y; }
    // The sign tells the side: (1, 0) cross (0, 1) is 1, and swapping the two gives -1.
    constexpr double cross(Vec2 o) const { return x * o.y - y * o.x; }
    double angle() const { return std::atan2(y, x); }
    double angle_to_point(Vec2 o) const { return (o - *this).angle(); }
    Vec2 normalized() const {
        double l = length();
        // A zero vector stays zero instead of dividing by zero, so the result has length 1 or 0.
        return l > 0.0 ? Vec2{x / l, y / l} : Vec2{};
    }
    // The angle is in radians: (1, 0) rotated by PI / 2 gives (0, 1), up to rounding.
    Vec2 rotated(double a) const {
        double c = std::cos(a), s = std::sin(a);
        return {x * c - y * s, x * s + y * c};
    }
    static Vec2 from_angle(double a) { return {std::cos(a), std::sin(a)}; }
    // t is not clamped: from 0 to 10, t = 1.5 gives 15.
    constexpr Vec2 lerp(Vec2 to, double t) const { return {x + (to.x - x) * t, y + (to.y - y) * t}; }
};

constexpr Vec2 operator*(double s, Vec2 v) { return v * s; }

struct Rect {
    Vec2 position;
    Vec2 size;

    constexpr Rect() = default;
    constexpr Rect(Vec2 p, Vec2 s) : position(p), size(s) {}
    constexpr Rect(double x, double y, double w, double h) : position(x, y), size(w, h) {}

    constexpr Vec2 end() const { return position + size; }
    constexpr Vec2 center() const { return position + size * 0.5; }
    // The left and top edges count and the right and bottom do not, so of two rectangles side by
    // side only one has a point on their shared edge. An empty rectangle has none.
    constexpr bool has_point(Vec2 p) const {
        return p.x >= position.x && p.y >= position.y && p.x < position.x + size.x &&
               p.y < position.y + size.y;
    }
    // Strict comparisons: rectangles that only touch along an edge do not intersect.
    constexpr bool intersects(const Rect& o) const {
        return position.x < o.position.x + o.size.x && o.position.x < position.x + size.x &&
               position.y < o.position.y + o.size.y && o.position.y < position.y + size.y;
    }
    // Moves all four sides outward, so the centre stays: (10, 10, 20, 20) grown by 2 is (8, 8, 24,
    // 24). A negative value shrinks, and the size may then fall below zero.
    constexpr Rect grow(double by) const {
        return {position - Vec2{by, by}, size + Vec2{by * 2, by * 2}};
    }
    constexpr bool operator==(const Rect&) const = default;
};

struct Color {
    double r = 1.0, g = 1.0, b = 1.0, a = 1.0;

    constexpr Color() = default;
    constexpr Color(double r_, double g_, double b_, double a_ = 1.0) : r(r_), g(g_), b(b_), a(a_) {}

    // "fed132" or "#fed132" or "fed132cc"; an unreadable text gives opaque white.
    static Color hex(const char* text);
    static constexpr Color from_rgba8(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        return {r / 255.0, g / 255.0, b / 255.0, a / 255.0};
    }

    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr Color with_alpha(double alpha) const { return {r, g, b, alpha}; }
    constexpr Color lerp(const Color& to, double t) const {
        return {r + (to.r - r) * t, g + (to.g - g) * t, b + (to.b - b) * t, a + (to.a - a) * t};
    }
    constexpr bool operator==(const Color&) const = default;
    uint32_t to_rgba32() const;
};

inline double lerp(double a, double b, double t) { return a + (b - a) * t; }
// lo must not be greater than hi, as std::clamp requires.
inline double clampd(double v, double lo, double hi) { return std::clamp(v, lo, hi); }
inline Vec2 lerp(Vec2 a, Vec2 b, double t) { return a.lerp(b, t); }
inline Color lerp(const Color& a, const Color& b, double t) { return a.lerp(b, t); }

constexpr double PI = 3.14159265358979323846;
constexpr double TAU = 2.0 * PI;

}  // namespace velk
