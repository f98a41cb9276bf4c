#pragma once
// The run's creature table: the fixed list of definitions, the phase creatures appended after it,
// and the pick of the next creature by the rules of the mode the run is in.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "profile/mob_data.h"

namespace velk {

class GameManager;
class SaveManager;
class Logger;
class Random;

// The files of the fixed list under resources/mobs, in table order.
const std::vector<std::string_view>& fixed_mob_files();
// The tier-99 definitions always appended, unless one of the same name is already there.
const std::vector<std::string_view>& tier99_mob_files();

class CreatureTable {
public:
    std::vector<MobData> mobs;

    // The fixed list; a definition that does not load is left out.
    void _load_mob_database(const GameManager& gm);
    void _ensure_glitch_mobs_loaded(const GameManager& gm);

    // The index in `mobs` of the next creature to spawn, or nullopt when the pick yields none.
    // An elite from the queue is appended to the table and its index returned.
    std::optional<size_t> _get_random_mob(GameManager& gm, const SaveManager& save, Random& rng,
                                          Logger& log);
    // The first definition with this name and tier.
    const MobData* find(std::string_view name, int64_t tier) const;

private:
    std::optional<size_t> pick_named(Random& rng, std::string_view a, std::string_view b);
    std::optional<size_t> pick_normal(const GameManager& gm, const SaveManager& save, Random& rng);
    std::vector<size_t> pool_;  // reused between picks
};

}  // namespace velk
