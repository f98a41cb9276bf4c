#pragma once
// The table of saved fields: each file key with how its field is written to JSON, read back
// from JSON (converted to the field's type) and set to its default. Used by the save, the load,
// the ascension swap and the speedrun profile, so that every key is listed once.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/json.h"
#include "profile/save_manager.h"

namespace velk {

// The kinds of saved text, each with the longest value it can hold (in bytes). A stored text
// past its bound is invalid: the field falls back as for a value of the wrong type (a list
// drops the entry, a map the entry with that key, an equipment slot is left empty).
enum class TextKind { NONE, ID, SLOT_ID, DATE, NAME, TOKEN };
struct TextBound {
    TextKind kind;
    size_t max_bytes;
};
inline constexpr TextBound TEXT_BOUNDS[] = {
    {TextKind::ID, 128},        // item, matrix, upgrade, quest, pool and account ids
    {TextKind::SLOT_ID, 128},   // an id in an equipment slot
    {TextKind::DATE, 32},       // "2026-01-04" or "2026-01-04 14:04:05"
    {TextKind::NAME, 256},      // a player's or a creature's name (32 characters of UTF-8)
    {TextKind::TOKEN, 8192},    // the account's refresh token, a store key
};
constexpr size_t text_bound(TextKind kind) {
    for (const TextBound& b : TEXT_BOUNDS)
        if (b.kind == kind) return b.max_bytes;
    return static_cast<size_t>(-1);
}

struct ProfileField {
    std::string_view key;
    bool per_profile;  // one of PROFILE_KEYS
    Json (*save)(const ProfileRecord&);
    // Sets the field from a stored value; a value of the wrong kind gives the default.
    void (*load)(ProfileRecord&, const Json&);
    void (*reset)(ProfileRecord&);
    TextKind text = TextKind::NONE;  // the bound of its texts, for a field that holds text
    // Copies the field into a kept record, reusing the room its texts, lists and maps already
    // have, so that a copy of an unchanged profile allocates nothing. JSON trees are not
    // copied (`tree` names them): the writer's snapshot shares them instead.
    void (*copy)(ProfileRecord& to, const ProfileRecord& from) = nullptr;
    Json ProfileRecord::*tree = nullptr;
};

// Every saved key, in the order of the record.
const std::vector<ProfileField>& profile_fields();
const ProfileField* find_profile_field(std::string_view key);
// The value of a new profile.
const ProfileRecord& profile_defaults();

// Conversions shared with the summary and the migrations.
std::string json_to_text(const Json& v);
int64_t json_to_whole(const Json& v, int64_t fallback = 0);
// Eight slots: entry i from `ids` for i below 8, "" for the rest.
std::vector<std::string> eight_slots(const std::vector<std::string>& ids);
// An absolute node rebuilt from a stored one: `type` and `choice` as text, `level` whole.
AbsoluteNode absolute_node_from_json(const Json& j);
// Whole part of a real, saturated to the 64-bit range (NaN gives 0).
int64_t whole_part(double v);

}  // namespace velk
