#pragma once
// Filling the speedrun's translated formats. A translated format cannot go through printf
// (its text comes from a language file), so each placeholder ("%d", "%s", "%02d", "%.1f")
// takes the next text given, already formatted by the caller, and "%%" stands for "%".
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

inline std::string fill_format(std::string_view format, std::initializer_list<std::string> args) {
    std::string out;
    auto next = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        if (format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < format.size() &&
               std::string_view("0123456789.-+ ").find(format[j]) != std::string_view::npos)
            ++j;
        if (j < format.size() &&
            std::string_view("dsfi").find(format[j]) != std::string_view::npos) {
            if (next != args.end()) out += *next++;
            i = j;
        } else {
            out += '%';
        }
    }
    return out;
}

inline std::string join_lines(const std::vector<std::string>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}

}  // namespace velk
