// The cost of the combat rules' per-hit and per-kill calls: one hit's damage with a critical
// roll and the tally, and a frame of kills with their matter on a folder on the disk, where
// every kill's matter writes the whole profile.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/scene_tree.h"
#include "engine/services.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"

using namespace velk;

namespace {

struct CombatBench {
    Platform platform = Platform::for_tests();
    SceneTree tree;
    Services services{platform, &tree};
    std::string dir;
    std::unique_ptr<SaveManager> save;
    std::unique_ptr<GameManager> gm;

    explicit CombatBench(bool on_disk) {
        platform.log->set_quiet(true);
        if (on_disk) {
            dir = (std::filesystem::temp_directory_path() / "velk-combat-bench").string();
            std::filesystem::remove_all(dir);
            std::filesystem::create_directories(dir);
            platform.data = std::make_unique<FsDataDir>(dir, *platform.log);
        }
        save = std::make_unique<SaveManager>(services);
        services.add_ref<SaveManager>(*save);
        gm = std::make_unique<GameManager>(services);
    }
    ~CombatBench() {
        gm.reset();
        save.reset();
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
};

}  // namespace

static void BM_HitDamage(benchmark::State& state) {
    CombatBench b(false);
    GameManager& gm = *b.gm;
    gm.unlocked_attacks = {"projectile", "aura", "eclat", "nova"};
    gm.has_dps_meter = gm.has_overpowered_attack = true;
    gm.crit_chance = 60;
    gm._current_attack_id = "eclat";
    for (auto _ : state) {
        double d = gm.get_attack_damage();
        if (gm.is_crit()) d *= gm.get_crit_multiplier();
        gm.track_damage("eclat", d);
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_HitDamage);

// Arg: kills in the frame; every kill adds experience and matter, and each matter gain saves
// the profile.
static void BM_FrameOfKillsOnDisk(benchmark::State& state) {
    CombatBench b(true);
    GameManager& gm = *b.gm;
    for (auto _ : state) {
        for (int64_t i = 0; i < state.range(0); ++i) {
            gm.register_kill(99);
            gm.add_xp(5);
            gm.add_gold(3);
        }
        b.tree.step(1.0 / 60.0);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameOfKillsOnDisk)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);
