#pragma once
// The endergy screen's colours, shared by the screen and its summary.
#include "engine/math.h"

namespace velk::endergy_screen {

inline constexpr Color BACKGROUND = Color::from_rgba8(0x14, 0x14, 0x14);
inline constexpr Color DIM = Color::from_rgba8(0x5a, 0x5a, 0x5a);

}  // namespace velk::endergy_screen
