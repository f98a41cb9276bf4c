/*
 * Turns formats with printf-like placeholders into text by scanning them by hand and writing each
 * value in the form its placeholder asks for. `read_placeholder` is the one place that knows the
 * accepted forms; filling and the signature both rely on it, so they agree on what counts as a
 * placeholder. The appending methods do the conversion, and the variants that return a string wrap
 * them.
 */
#include "text/text_fill.h"

#include <cmath>
#include <cstdio>

namespace velk {

namespace {

enum class Kind { None, Text, Int, Int02, Real, Percent };

// `length` is how many characters of the format to step over, and `decimals` matters for `Real`
// alone.
struct Placeholder {
    Kind kind = Kind::None;
    int decimals = 0;
    size_t length = 0;
};

// The placeholder that starts at text[i] (a percent sign), or Kind::None.
Placeholder read_placeholder(std::string_view text, size_t i) {
    std::string_view rest = text.substr(i);
    if (rest.starts_with("%%")) return {Kind::Percent, 0, 2};
    if (rest.starts_with("%s")) return {Kind::Text, 0, 2};
    if (rest.starts_with("%d")) return {Kind::Int, 0, 2};
    if (rest.starts_with("%02d")) return {Kind::Int02, 0, 4};
    // One digit exactly: "%.2f" gives 2 decimals, while "%.10f" does not match and is copied as it
    // stands.
    if (rest.size() >= 4 && rest[1] == '.' && rest[2] >= '0' && rest[2] <= '9' && rest[3] == 'f')
        return {Kind::Real, rest[2] - '0', 4};
    return {};
}

}  // namespace

std::string FillValue::as_text() const {
    std::string out;
    append_text(out);
    return out;
}

std::string FillValue::as_int(int width) const {
    std::string out;
    append_int(out, width);
    return out;
}

std::string FillValue::as_real(int decimals) const {
    std::string out;
    append_real(out, decimals);
    return out;
}

// A real number in a text placeholder gets two decimals, so 1.5 becomes "1.50".
void FillValue::append_text(std::string& out) const {
    if (auto* s = std::get_if<std::string_view>(&v_)) {
        out.append(*s);
    } else if (auto* i = std::get_if<int64_t>(&v_)) {
        char buf[24];
        out.append(buf, static_cast<size_t>(std::snprintf(buf, sizeof buf, "%lld",
                                                          static_cast<long long>(*i))));
    } else {
        append_real(out, 2);
    }
}

// The width counts the minus sign: at width 2, 5 becomes "05" and -5 stays "-5"; at width 3, -5
// becomes "-05". Texts go in unpadded. `width` must not be negative, as it is compared as
// unsigned.
void FillValue::append_int(std::string& out, int width) const {
    if (auto* s = std::get_if<std::string_view>(&v_)) {
        out.append(*s);
        return;
    }
    int64_t n = 0;
    if (auto* i = std::get_if<int64_t>(&v_)) {
        n = *i;
    } else {
        // The cast drops the fraction, so -2.7 gives -2; infinities, NaN and reals beyond the
        // limit give 0.
        double d = std::get<double>(v_);
        // Out-of-range or not-a-number reals would be undefined to convert.
        n = std::isfinite(d) && std::fabs(d) < 9.2e18 ? static_cast<int64_t>(d) : 0;
    }
    // The digits of |n| (also of the least int64), then the sign and the zeros before them.
    const unsigned long long magnitude =
        n < 0 ? static_cast<unsigned long long>(-(n + 1)) + 1ULL : static_cast<unsigned long long>(n);
    // A magnitude has at most 19 digits, which leaves room to spare.
    char buf[24];
    const size_t digits = static_cast<size_t>(std::snprintf(buf, sizeof buf, "%llu", magnitude));
    const size_t sign = n < 0 ? 1 : 0;
    if (n < 0) out += '-';
    if (digits + sign < static_cast<size_t>(width))
        out.append(static_cast<size_t>(width) - digits - sign, '0');
    out.append(buf, digits);
}

void FillValue::append_real(std::string& out, int decimals) const {
    if (auto* s = std::get_if<std::string_view>(&v_)) {
        out.append(*s);
        return;
    }
    double d = 0.0;
    // Integers beyond 2^53 may lose their last digits on the way through double.
    if (auto* i = std::get_if<int64_t>(&v_))
        d = static_cast<double>(*i);
    else
        d = std::get<double>(v_);
    // The largest double has 309 digits before the point; with a sign, the point and the nine
    // decimals a placeholder can ask for, it still fits.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, d);  // fixed format, never a table text
    out.append(buf);
}

std::string fill(std::string_view format, std::initializer_list<FillValue> values) {
    std::string out;
    out.reserve(format.size() + 16);
    fill_into(out, format, values);
    return out;
}

// `out` is emptied first, so neither `format` nor a text value may view it. Example: "%s: %02d%%"
// with "HP" and 7 gives "HP: 07%".
void fill_into(std::string& out, std::string_view format, std::initializer_list<FillValue> values) {
    out.clear();
    auto next = values.begin();
    for (size_t i = 0; i < format.size();) {
        if (format[i] != '%') {
            out += format[i++];
            continue;
        }
        Placeholder p = read_placeholder(format, i);
        // Just the percent sign is copied; the characters after it are then read as ordinary text.
        if (p.kind == Kind::None) {
            out += format[i++];
            continue;
        }
        // "%%" uses up no value. Once the values have run out, a placeholder is copied in its
        // written form.
        if (p.kind == Kind::Percent) {
            out += '%';
        } else if (next == values.end()) {
            out.append(format.substr(i, p.length));
        } else {
            // The placeholder picks the form and the value's own type decides how to reach it, so
            // a text given to %d is still written as text.
            switch (p.kind) {
                case Kind::Text:
                    next->append_text(out);
                    break;
                case Kind::Int:
                    next->append_int(out, 0);
                    break;
                case Kind::Int02:
                    next->append_int(out, 2);
                    break;
                default:
                    next->append_real(out, p.decimals);
                    break;
            }
            ++next;
        }
        i += p.length;
    }
}

std::string join_lines(const std::vector<std::string>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        // The break goes before each line but the first, so empty lines are kept: "a", "" and "b"
        // give two breaks in a row.
        if (i) out += '\n';
        out += lines[i];
    }
    return out;
}

// Uses the same reader as the filling, so a stray percent sign adds nothing: "50% of %d" gives
// "%d".
std::string placeholder_signature(std::string_view text) {
    std::string sig;
    for (size_t i = 0; i < text.size();) {
        Placeholder p = text[i] == '%' ? read_placeholder(text, i) : Placeholder{};
        if (p.kind == Kind::None) {
            ++i;
            continue;
        }
        sig.append(text.substr(i, p.length));
        i += p.length;
    }
    return sig;
}

}  // namespace velk
