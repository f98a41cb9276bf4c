// The cost of the run checkpoint on a folder on the disk: the rewrite that every loot, pick and
// metacoin grant asks for, and the resume that rebuilds a run from it.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/scene_tree.h"
#include "engine/services.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"

using namespace velk;

namespace {

struct CheckpointBench {
    Platform platform = Platform::for_tests();
    SceneTree tree;
    Services services{platform, &tree};
    std::string dir = (std::filesystem::temp_directory_path() / "velk-checkpoint-bench").string();
    std::unique_ptr<SaveManager> save;
    std::unique_ptr<GameManager> gm;

    CheckpointBench() {
        platform.log->set_quiet(true);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        platform.data = std::make_unique<FsDataDir>(dir, *platform.log);
        save = std::make_unique<SaveManager>(services);
        services.add_ref<SaveManager>(*save);
        gm = std::make_unique<GameManager>(services);
        gm->phase_pickup_source = [] { return std::optional<Json>(Json{{"collected", 3}}); };
        gm->reset();
        // A run well under way: attacks, bans and an offer open.
        gm->current_max_tier = 20;
        gm->player_level = 5000;
        gm->unlocked_attacks = {"projectile", "aura", "orbit", "cone", "tail", "wings"};
        gm->banned_bonuses = {"size", "crit", "new_attack:rapidfire"};
        gm->_elite_spawned_tiers = {10, 11, 13, 16};
        gm->_saved_tier_choices = {Json{{"id", "damage"}, {"rarity", 2}},
                                   Json{{"id", "crit"}, {"rarity", 1}},
                                   Json{{"id", "size"}, {"rarity", 0}}};
        gm->save_run_state();
        gm->_saved_tier_choices.clear();
    }
    ~CheckpointBench() {
        gm.reset();
        save.reset();
        std::filesystem::remove_all(dir);
    }
};

}  // namespace

static void BM_CheckpointRewrite(benchmark::State& state) {
    CheckpointBench b;
    for (auto _ : state) {
        b.gm->total_kills += 1;
        b.gm->checkpoint_run_if_active();
    }
}
BENCHMARK(BM_CheckpointRewrite)->Unit(benchmark::kMicrosecond);

static void BM_ResumeFromCheckpoint(benchmark::State& state) {
    CheckpointBench b;
    for (auto _ : state) benchmark::DoNotOptimize(b.gm->restore_run_state());
}
BENCHMARK(BM_ResumeFromCheckpoint)->Unit(benchmark::kMicrosecond);
