#pragma once
// A 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
#include "engine/math.h"

namespace velk {

struct Transform2D {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Transform2D make(Vec2 position, double rotation = 0.0, Vec2 scale = {1, 1}) {
        double cs = std::cos(rotation), sn = std::sin(rotation);
        return {cs * scale.x, sn * scale.x, -sn * scale.y, cs * scale.y, position.x, position.y};
    }
    static Transform2D translation(Vec2 p) { return {1, 0, 0, 1, p.x, p.y}; }
    static Transform2D scaling(Vec2 s) { return {s.x, 0, 0, s.y, 0, 0}; }

    // (this * o) applies o first, then this.
    Transform2D operator*(const Transform2D& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    Vec2 xform(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Transform2D inverse() const {
        double det = a * d - b * c;
        if (det == 0.0) return {};
        double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
    Vec2 origin() const { return {tx, ty}; }
    // The mean length one unit takes after the transform (for line feathering and text size).
    double scale_factor() const { return std::sqrt(std::abs(a * d - b * c)); }
    bool operator==(const Transform2D&) const = default;
};

}  // namespace velk
