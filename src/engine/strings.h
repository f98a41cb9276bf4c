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

}  // namespace velk
