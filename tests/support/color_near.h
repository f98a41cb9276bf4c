#pragma once
// Colour comparison with a tolerance, for pixels read back from pictures.
#include <cmath>

#include "engine/math.h"

namespace velk::testing {

inline bool near(Color a, Color b, double tol = 0.04) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol &&
           std::abs(a.a - b.a) <= tol;
}

}  // namespace velk::testing
