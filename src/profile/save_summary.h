#pragma once
// The progress summary of a save: a few figures to show and one weight that orders saves. The
// cloud-save sync decides every upload, restore and conflict by comparing weights.
#include <cstdint>
#include <optional>

#include "engine/json.h"

namespace velk {

struct ProfileSummary {
    int64_t hell_max = 0;
    int64_t sims = 0;
    int64_t pages = 1;  // the first endergy page always counts
    int64_t inf_dmg = 0;
    int64_t inf_cdmg = 0;
    int64_t inf_vie = 0;
    bool operator==(const ProfileSummary&) const = default;
    Json to_json() const;
};

struct SaveSummary {
    int64_t saved_at = 0;
    int64_t play_seconds = -1;  // -1 when the save has none
    double absolute = 0.0;
    double absolute_total = 0.0;
    int64_t weight = 0;
    ProfileSummary normal;
    std::optional<ProfileSummary> ascension;  // none when the save has a single profile
    // The summary as a map; `ascension` is {} when there is none.
    Json to_json() const;
};

}  // namespace velk
