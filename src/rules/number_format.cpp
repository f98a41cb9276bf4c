#include "rules/number_format.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace velk {

namespace {

constexpr int LAST_SUFFIX = 11;

// Divides one step at a time: the quotient is never recomputed from the original value, which
// decides the last digit at the edges (10^28 gives 9.99.. Oc, not 10 Oc).
int divide_by_thousands(double& r) {
    int tier = 0;
    while (r >= 1000.0 && tier < LAST_SUFFIX) {
        r = r / 1000.0;
        ++tier;
    }
    return tier;
}

std::string fixed(double d, int decimals) {
    // Up to 10^308 with all its integer digits.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, d);
    return buf;
}

// From a million "Dc" on (10^39), every digit more would only widen the text: such a value is
// written as a mantissa floored to one decimal and a power of ten ("1.7e308").
constexpr double COMPACT_FROM = 1e6;

std::string compact(double v) {
    int exponent = static_cast<int>(std::floor(std::log10(v)));
    double mantissa = v / std::pow(10.0, exponent);
    // log10 and pow may land a hair off at exact powers of ten.
    if (mantissa >= 10.0) {
        mantissa /= 10.0;
        ++exponent;
    } else if (mantissa < 1.0) {
        mantissa *= 10.0;
        --exponent;
    }
    return trim_trailing_zeros(fixed(std::floor(mantissa * 10.0) / 10.0, 1)) + "e" +
           std::to_string(exponent);
}

}  // namespace

std::string trim_trailing_zeros(std::string_view text) {
    size_t end = text.size();
    while (end > 0 && text[end - 1] == '0') --end;
    if (end > 0 && text[end - 1] == '.') --end;
    return std::string(text.substr(0, end));
}

std::string fmt(double n) {
    if (std::isnan(n)) return "?";
    double v = std::fabs(n);
    double s = n > 0 ? 1.0 : (n < 0 ? -1.0 : 0.0);
    const std::string sign = n < 0 ? "-" : "";
    if (std::isinf(n)) return sign + "\u221E";
    if (v < 10000.0) return std::to_string(static_cast<int64_t>(std::trunc(n)));
    double r = v;
    int tier = divide_by_thousands(r);
    if (tier == LAST_SUFFIX && r >= COMPACT_FROM) return sign + compact(v);
    double d = s * std::floor(r * 10.0) / 10.0;
    return trim_trailing_zeros(fixed(d, 1)) + FMT_SUFFIXES[tier];
}

std::string fmt_level(int64_t n) {
    if (n < 10000) return std::to_string(n);
    double r = static_cast<double>(n);
    int tier = divide_by_thousands(r);
    double d = std::floor(r * 100.0) / 100.0;
    return trim_trailing_zeros(fixed(d, 2)) + FMT_SUFFIXES[tier];
}

std::string fmt_score(double v) {
    if (v < 9e15) {
        // A score far below zero would not fit a whole number; it is written from the lowest one.
        double whole = std::trunc(v);
        int64_t level = whole <= static_cast<double>(std::numeric_limits<int64_t>::min())
                            ? std::numeric_limits<int64_t>::min()
                            : static_cast<int64_t>(whole);
        return fmt_level(level);
    }
    return fmt(v);
}

}  // namespace velk
