#pragma once
// The one formatter of amounts, levels and scores: below 10,000 the whole number, above it
// thousand-step suffixes up to "Dc", and from 10^39 on a compact power of ten ("1.7e308"), so no
// value, however large, makes a long text. Stateless; callable without a run.
#include <cstdint>
#include <string>
#include <string_view>

namespace velk {

// Indexed by the number of divisions by 1,000; index 11 ("Dc") is the last.
inline constexpr const char* FMT_SUFFIXES[12] = {"",   "k",  "M",  "B",  "T",  "Qa",
                                                 "Qi", "Sx", "Sp", "Oc", "No", "Dc"};

// Amounts: one decimal, floored toward zero; infinity is "∞" and a non-number "?".
std::string fmt(double n);
// Levels: two decimals; negative levels are written in full.
std::string fmt_level(int64_t n);
// Scores: the level form below 9 x 10^15, the amount form from there on.
std::string fmt_score(double v);
// Drops trailing "0"s and then a trailing "."; only for texts that hold a decimal point.
std::string trim_trailing_zeros(std::string_view text);

}  // namespace velk
