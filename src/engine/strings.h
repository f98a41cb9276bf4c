#pragma once
// Building texts out of parts.
#include <initializer_list>
#include <string>
#include <string_view>

namespace velk {

// The parts one after the other. Built by appending: chains of literal + std::string draw false
// alarms from GCC 12's optimiser.
inline std::string concat(std::initializer_list<std::string_view> parts) {
    size_t size = 0;
    for (auto p : parts) size += p.size();
    std::string out;
    out.reserve(size);
    for (auto p : parts) out.append(p);
    return out;
}

// Latin letters a-z in capitals; every other byte (accents, CJK, symbols) as it is.
inline std::string ascii_upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

}  // namespace velk
