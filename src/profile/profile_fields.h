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
//
// The four maps the game keeps as JSON trees take the bound of an id for every key and a bound
// of their own for every value, measured on the value's compact JSON text (a list or a map as a
// whole): a key no id can be, or a value no record of the game reaches, drops its entry.
// The other profile held by the ascension swap takes the profile's own bounds field by field.
enum class TextKind { NONE, ID, SLOT_ID, DATE, NAME, TOKEN, RECORD, POOL_RESULTS, PROFILE };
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
    // A value of the finish snapshot or of the speedrun ledger. The largest are the snapshot's
    // attacks (every attack of the game, ids of at most 128 bytes) and the ledger's reward
    // screens (at most six of about twenty short fields, 1 KiB each): a few KiB.
    {TextKind::RECORD, 16 * 1024},
    // A value of yesterday's pool record: its results list holds a row per member of a pool
    // that may have raced past its 100 members to 1000, each row six short fields (an account
    // id, a name of 18 characters, four numbers) of at most 384 bytes.
    {TextKind::POOL_RESULTS, 384 * 1024},
    // The other profile: its fields take their own bounds; a key that names no field of a
    // profile keeps a value as long as a record's.
    {TextKind::PROFILE, 16 * 1024},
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

// The nodes kept for the kept records' maps of whole numbers (the quests' progress) that the
// calling thread has left: a new key takes one of them.
size_t spare_map_nodes_left();

// Every saved key, in the order of the record.
const std::vector<ProfileField>& profile_fields();
const ProfileField* find_profile_field(std::string_view key);
// The value of a new profile.
const ProfileRecord& profile_defaults();

// A save object with every text held to the profile's bounds, as a load would take it: each
// field present passes through its own reading (a value of the wrong kind becomes the default,
// an entry past its bound goes), a key that names no field keeps a value as long as a
// record's, and a key longer than an id goes. Absent fields stay absent. For the copies of a
// save that come from outside the profile's own load (the cloud copy).
Json bounded_save_object(const Json& obj);
// The value's compact JSON text is at most `max` bytes; counted without writing out a value
// that is plainly longer.
bool json_text_fits(const Json& v, size_t max);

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
