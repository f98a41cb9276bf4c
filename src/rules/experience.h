#pragma once
// The closed-form level-up: how many levels a pile of experience pays for at once.
#include <cstdint>

namespace velk {

struct LevelGain {
    int64_t levels = 0;
    double remaining_xp = 0.0;  // never negative
};

// The step from level L to L + 1 costs 2L, so n steps cost n (2L + n - 1). Returns the largest n
// (at most `level_max` - `level`) whose cost fits in `xp`, and what is left. Exact for every
// level up to 9 x 10^18: the cost is compared in 128-bit integers, the square root only guesses.
LevelGain solve_level_up(int64_t level, double xp, int64_t level_max);

}  // namespace velk
