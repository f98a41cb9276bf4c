#pragma once
// The pool of real player names that last-stand singularities carry: refreshed from each global
// leaderboard fetch, kept in the profile for offline play, never the player's own.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "profile/ranking_entry.h"
#include "rules/meta_hooks.h"

namespace velk {

class SaveManager;
class Random;

inline constexpr size_t TOP_NAMES_MAX = 100;
inline constexpr size_t TOP_NAMES_REFILL_BELOW = 20;
// Longest name kept, in characters: other players' names are shown in the HUD as they stand.
inline constexpr size_t TOP_NAME_MAX_CHARS = 32;

// Other players' text made safe to show: valid UTF-8 only, no control characters, blanks
// trimmed, at most TOP_NAME_MAX_CHARS characters.
std::string sanitize_top_name(std::string_view name);

class SingularityNames {
public:
    // `names` is the memory list, kept for the life of the app.
    SingularityNames(SaveManager& save, Random& random, MetaAccountHooks& account,
                     std::vector<std::string>& names);

    // Reads `player_name` and `user_id` of the rows, in rank order.
    void cache_global_top_names(const std::vector<RankingEntry>& rankings);
    void load_cached_top_names();
    std::string _pick_singularity_name();
    bool _is_own_ranking_entry(std::string_view name, std::string_view uid) const;

private:
    bool is_own_name(std::string_view name) const { return _is_own_ranking_entry(name, ""); }

    SaveManager& save_;
    Random& random_;
    MetaAccountHooks& account_;
    std::vector<std::string>& names_;
};

}  // namespace velk
