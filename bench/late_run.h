#pragma once
// The folder of a player deep in the game, for the benchmarks of real play: the late-game
// profile, then the rules' own play of a run up to a tier, leaving its checkpoint.
#include <string>

#include "app/velk_sim.h"
#include "bench_game.h"
#include "engine/data_dir.h"
#include "engine/json.h"
#include "support/late_game_profile.h"
#include "rules/meta_run_counters.h"
#include "rules/game_manager.h"

namespace velk::bench {

// The late-game profile with every attack slot bought, then the rules' run to `tier` with
// `seed` (the first choice of every offer): the folder a player who has reached it holds.
inline bool write_late_run(const std::string& dir, int64_t tier, uint64_t seed,
                           std::string& error) {
    {
        BenchGame g(dir);
        SaveManager& save = *g.save;
        fill_late_game(save);
        save.player_name = "Bench";
        // A late player has bought every attack slot and the fusion slot.
        save.attack_slots_unlocked = 5;
        save.endergy_purchases["end_fusion_slot"] = 1;
        save.save_data();
        g.close();
    }
    SimRunConfig config;
    config.data_dir = dir;
    config.resources_root = VELK_SOURCE_DIR;
    config.seed = seed;
    config.until_tier = tier;
    const SimOutcome out = sim_run(config);
    if (out.exit_code != 0) {
        error = "the rules' run to tier " + std::to_string(tier) + " failed: " + out.error;
        return false;
    }
    if (json_str(out.report, "stop") != "tier reached") {
        error = "the rules' run stopped before its tier: " + out.report.dump();
        return false;
    }
    return true;
}

// The heavy loadout: the checkpoint's attacks and projectile count as a player who built the
// late game on shots would hold them.
inline void give_shot_loadout(const std::string& dir) {
    Platform platform = Platform::for_tests();
    platform.log->set_quiet(true);
    platform.data = std::make_unique<FsDataDir>(dir, *platform.log);
    Services services{platform};
    SaveManager save(services);
    save.load_data();
    Json run = save.load_run();
    run["unlocked_attacks"] =
        Json::array({"projectile", "stars", "etoile_filante", "fractal", "rapidfire", "vif"});
    run["_tier_projectile_count"] = double(PROJECTILE_CAP);
    save.save_run(std::move(run));
    save.flush();
}

}  // namespace velk::bench
