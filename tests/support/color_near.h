#pragma once
// Colour comparison with a tolerance, for pixels read back from pictures.
#include <cmath>

#include "engine/math.h"

namespace velk::testing {

inline bool near(Color a, Color b, double tol = 0.04) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol &&
           std::abs(a.a - b.a) <= tol;
}

// The pixels of `r` within `tol` of `c` (alpha aside).
template <class Image>
int count_near(const Image& img, Rect r, Color c, double tol) {
    int n = 0;
    for (int y = int(r.position.y); y < int(r.position.y + r.size.y); ++y)
        for (int x = int(r.position.x); x < int(r.position.x + r.size.x); ++x) {
            const Color p = img.at(x, y);
            if (std::abs(p.r - c.r) <= tol && std::abs(p.g - c.g) <= tol && std::abs(p.b - c.b) <= tol) ++n;
        }
    return n;
}

}  // namespace velk::testing
