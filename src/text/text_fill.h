#pragma once
// Fills the placeholders of a translated format. Only the forms the text table uses are
// understood (%s, %d, %02d, %.Nf with one digit N, %%); anything else after a percent sign is
// copied as it stands. A translated text is never handed to printf as a format.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/strings.h"

namespace velk {

// One value for a placeholder: an integer, a real number or a text. A text is viewed, not
// copied: the values live for the call that fills them (a braced list of arguments).
class FillValue {
public:
    FillValue(int v) : v_(static_cast<int64_t>(v)) {}
    FillValue(long v) : v_(static_cast<int64_t>(v)) {}
    FillValue(long long v) : v_(static_cast<int64_t>(v)) {}
    FillValue(unsigned v) : v_(static_cast<int64_t>(v)) {}
    FillValue(double v) : v_(v) {}
    FillValue(const char* v) : v_(std::string_view(v)) {}
    FillValue(std::string_view v) : v_(v) {}
    FillValue(const std::string& v) : v_(std::string_view(v)) {}

    std::string as_text() const;          // %s
    std::string as_int(int width) const;  // %d, %02d (reals are cut toward zero)
    std::string as_real(int decimals) const;
    // The same, appended to `out` without a text of their own.
    void append_text(std::string& out) const;
    void append_int(std::string& out, int width) const;
    void append_real(std::string& out, int decimals) const;

private:
    std::variant<int64_t, double, std::string_view> v_;
};

// Replaces each placeholder of `format`, in order, by the next value. A placeholder without a
// value stays as it is written; values left over are ignored.
std::string fill(std::string_view format, std::initializer_list<FillValue> values);
// The same into `out`, whose room is kept: texts made again and again allocate nothing.
void fill_into(std::string& out, std::string_view format, std::initializer_list<FillValue> values);

// The lines joined by line breaks, without one at the end.
std::string join_lines(const std::vector<std::string>& lines);

// The placeholders of a text in order, written out ("%s%d%%"); "" for a plain text. Two texts
// can be filled with the same values exactly when their signatures are equal.
std::string placeholder_signature(std::string_view text);

}  // namespace velk
