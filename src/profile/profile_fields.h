#pragma once
// The table of saved fields: each file key with how its field is written to JSON, read back
// from JSON (converted to the field's type) and set to its default. Used by the save, the load,
// the ascension swap and the speedrun profile, so that every key is listed once.
#include <string>
#include <string_view>
#include <vector>

#include "engine/json.h"
#include "profile/save_manager.h"

namespace velk {

struct ProfileField {
    std::string_view key;
    bool per_profile;  // one of PROFILE_KEYS
    Json (*save)(const ProfileRecord&);
    // Sets the field from a stored value; a value of the wrong kind gives the default.
    void (*load)(ProfileRecord&, const Json&);
    void (*reset)(ProfileRecord&);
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
