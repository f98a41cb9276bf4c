#pragma once
// Reads one definition file (an item, a matrix, a creature) field by field. Every problem is
// collected, also keys that no field reads, so that a content check lists them all at once and
// a typo in a key never passes as a default value.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/json.h"
#include "engine/math.h"

namespace velk {

class DefinitionReader {
public:
    DefinitionReader(const Json& obj, std::string source);

    void text(const char* key, std::string& out);
    // Whole numbers must be written without a fraction.
    void whole(const char* key, int64_t& out, int64_t lo = INT64_MIN, int64_t hi = INT64_MAX);
    void real(const char* key, double& out, double lo = -1e300, double hi = 1e300);
    void flag(const char* key, bool& out);
    // "rrggbb" or "rrggbbaa", with or without "#".
    void color(const char* key, Color& out);
    // One of `names`; `out` is the index of the name.
    void choice(const char* key, int& out, const std::vector<std::string>& names);

    void problem(std::string message);
    // Adds the unread keys to the problems; true when there is none. `error` gets them all,
    // joined by "; " and led by the source.
    bool finish(std::string& error);

private:
    const Json* take(const char* key);

    const Json& obj_;
    std::string source_;
    std::set<std::string> seen_;
    std::vector<std::string> problems_;
};

}  // namespace velk
