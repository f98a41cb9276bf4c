#pragma once
// Text measuring helpers that need no font: UTF-8 decoding, smart word wrap and ellipsis, with
// the width of any text given by the caller.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

using MeasureFn = std::function<double(std::string_view)>;

// The code points of `text`; malformed bytes become U+FFFD.
std::u32string utf8_decode(std::string_view text);
// The code point at byte `i` of `text` (i < size), moving `i` past it; as utf8_decode reads it.
char32_t utf8_next(std::string_view text, size_t& i);
std::string utf8_encode(std::u32string_view text);
void utf8_append(std::string& out, char32_t cp);

// `text` in capitals, for the titles and buttons written so: Latin with its accents, Greek and
// Cyrillic are raised; scripts without case (CJK) and "ß" stay as they are.
std::string upper_case(std::string_view text);

// Splits `text` into lines no wider than `max_width`: explicit line breaks are kept, lines break
// between words, and a single word longer than a line is broken inside itself. A `max_width` of
// 0 or less only splits at the line breaks.
std::vector<std::string> wrap_text(std::string_view text, double max_width,
                                   const MeasureFn& measure);

// `text` cut so that it and the ellipsis fit into `max_width`; unchanged when it already fits.
std::string ellipsize(std::string_view text, double max_width, const MeasureFn& measure,
                      std::string_view ellipsis = "\u2026");

// The same into kept storage: `out`'s lines and `line` keep their room, so texts laid out again
// and again allocate nothing once they have it.
void wrap_text_into(std::vector<std::string>& out, std::string_view text, double max_width,
                    const MeasureFn& measure);
void ellipsize_into(std::string& line, double max_width, const MeasureFn& measure,
                    std::string_view ellipsis = "\u2026");

}  // namespace velk
