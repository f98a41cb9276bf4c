// Elites of hell runs and the storyteller: one roll per eligible elite each time an offer
// closes, the queue the director spawns from, and the size of an elite by its age.
#include "rules/elites.h"

#include <algorithm>

#include "engine/services.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"

namespace velk {

// Blends linearly between the step of this age and the next one. At age 1 and p 0.5 the size is
// 0.85 + (0.65 - 0.85) * 0.5 = 0.75. Returning early at the reach keeps a + 1 within the five
// steps, as the largest age left is 3.
double elite_scale(int64_t age, double p) {
    if (age < 0) age = 0;
    if (age >= ELITE_TIER_REACH) return 0.0;
    const size_t a = static_cast<size_t>(age);
    return ELITE_SHRINK_STEPS[a] + (ELITE_SHRINK_STEPS[a + 1] - ELITE_SHRINK_STEPS[a]) * p;
}

double GameManager::get_elite_scale_for_tier(int64_t tier) const {
    return elite_scale(current_max_tier - tier, get_scale_progress());
}

void GameManager::_try_spawn_elite() {
    if (in_glitch_phase || in_special_event || in_within_phase || in_last_stand) return;
    // Nothing new is rolled while an earlier creature still waits in the queue.
    if (!elite_pending_mobs.empty()) return;

    RunArcMeta* meta = run_arc_meta();
    // The storyteller goes first and ends the call, so no elite is rolled beside it. The flag is
    // set only once its data has loaded; after a failed load the elites roll as usual and a later
    // call can try again.
    if (!_storyteller_spawned_this_run && current_max_tier >= STORYTELLER_FIRST_TIER &&
        current_max_tier <= STORYTELLER_LAST_TIER && meta &&
        meta->get_next_storyteller_hell() > 0) {
        if (std::optional<MobData> st = load_mob_data(STORYTELLER_RESOURCE)) {
            _storyteller_spawned_this_run = true;
            elite_pending_mobs.push_back(std::move(*st));
            elite_mob_spawned.emit();
            return;
        }
    }

    const std::string_view path = chosen_path == Path::MER     ? "MER"
                                  : chosen_path == Path::TERRE ? "TERRE"
                                                               : "NONE";
    auto spent = [this](int64_t tier) {
        return std::find(_elite_spawned_tiers.begin(), _elite_spawned_tiers.end(), tier) !=
               _elite_spawned_tiers.end();
    };
    std::vector<const EliteSpawnRecord*> candidates;
    for (const EliteSpawnRecord& row : ELITE_MOBS) {
        // With current_max_tier 13, the rows of tiers 10 to 13 pass.
        if (row.tier > current_max_tier || current_max_tier - row.tier >= ELITE_TIER_REACH)
            continue;
        if (spent(row.tier)) continue;
        if (row.path != "NONE" && row.path != path) continue;
        if (save_.simulations_completed < row.min_reality || save_.hell_level < row.min_hell)
            continue;
        candidates.push_back(&row);
    }
    if (candidates.empty()) return;

    // Whatever the special event chance has gained over its base is added to each row: a gain of
    // 0.02 lifts 0.03 to 0.05.
    const double bonus = get_special_event_chance() - SPECIAL_EVENT_BASE_CHANCE;
    Random& rng = services_.random();
    for (const EliteSpawnRecord* row : candidates) {
        if (rng.randf() >= row->base_chance + bonus) {
            // A miss at a tier already left behind is final; the current tier rolls again.
            if (row->tier < current_max_tier && !spent(row->tier))
                _elite_spawned_tiers.push_back(row->tier);
            continue;
        }
        std::optional<MobData> mob = load_mob_data(row->resource);
        // A failed load leaves the tier unspent, so it can be rolled again.
        if (!mob) continue;
        // The name is copied first because the next line moves the mob's contents away.
        const std::string name = mob->mob_name;
        elite_pending_mobs.push_back(std::move(*mob));
        if (!spent(row->tier)) _elite_spawned_tiers.push_back(row->tier);
        auto& seen = save_.ever_seen_elite_names;
        if (std::find(seen.begin(), seen.end(), name) == seen.end()) {
            seen.push_back(name);
            save_.save_data();
        }
        elite_mob_spawned.emit();
    }
}

}  // namespace velk
