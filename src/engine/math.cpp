/*
 * Reads a colour from hex text and packs a colour into one 32-bit number, with red in the highest
 * byte.
 */
#include "engine/math.h"

#include <cstring>

namespace velk {

namespace {
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

Color Color::hex(const char* text) {
    if (!text) return {};
    if (*text == '#') ++text;
    size_t n = std::strlen(text);
    if (n != 6 && n != 8) return {};
    // Alpha starts at 255, so six digits, which fill only the first three bytes, give an opaque
    // colour.
    uint8_t v[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < n / 2; ++i) {
        int hi = hex_digit(text[i * 2]), lo = hex_digit(text[i * 2 + 1]);
        if (hi < 0 || lo < 0) return {};
        v[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return from_rgba8(v[0], v[1], v[2], v[3]);
}

uint32_t Color::to_rgba32() const {
    // Clamped before scaling, so no channel spills into its neighbour's bits; 0.5 becomes 128.
    auto c = [](double x) { return static_cast<uint32_t>(std::lround(std::clamp(x, 0.0, 1.0) * 255.0)); };
    return (c(r) << 24) | (c(g) << 16) | (c(b) << 8) | c(a);
}

}  // namespace velk
