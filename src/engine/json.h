#pragma once
// JSON reading and writing. Integers stay exact 64-bit values (levels reach 9e18); parse
// failures come back as values, never as exceptions.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velk {

using Json = nlohmann::json;

struct JsonParse {
    std::optional<Json> value;
    std::string error;  // empty on success
    explicit operator bool() const { return value.has_value(); }
};

// Deeper than any file the game writes; nesting beyond it counts as unreadable, because copying
// and writing a value recurse once per level and a hostile file could exhaust the stack.
inline constexpr int JSON_MAX_DEPTH = 128;

JsonParse parse_json(std::string_view text, int max_depth = JSON_MAX_DEPTH);

// Compact text by default; indent >= 0 pretty-prints. Invalid UTF-8 is replaced, not thrown.
std::string to_json_text(const Json& value, int indent = -1);

// Field readers that never throw: a missing key or a value of another kind gives `fallback`.
// Numbers convert between integer and floating kinds (a float is cut toward zero for integers).
int64_t json_int(const Json& obj, std::string_view key, int64_t fallback = 0);
double json_num(const Json& obj, std::string_view key, double fallback = 0.0);
bool json_bool(const Json& obj, std::string_view key, bool fallback = false);
std::string json_str(const Json& obj, std::string_view key, std::string fallback = {});
// The value itself, or nullptr when missing.
const Json* json_find(const Json& obj, std::string_view key);

// The same conversions for a value that is not inside an object.
std::optional<int64_t> json_as_int(const Json& v);
std::optional<double> json_as_num(const Json& v);

}  // namespace velk
