// The run scene's worst-case frame: the highest tier's creature cap, a kill every frame, damage
// numbers and death puffs at their caps. Reports CPU time per frame (median and 99th percentile
// over the measured frames) and heap allocations per frame, with and without drawing into the
// off-screen picture, and the same frame without kills and with 100 kills.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "alloc_count.h"
#include "app/app.h"
#include "bench_game.h"
#include "engine/media/display.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "profile/save_manager.h"
#include "rules/bosses.h"
#include "rules/game_manager.h"
#include "run/enemy.h"
#include "run/player.h"
#include "run/run_scene.h"

using namespace velk;

namespace {

constexpr int WARM_FRAMES = 600;

struct Field {
    Platform platform = Platform::for_tests(nullptr, 9);
    std::unique_ptr<bench::BenchFolder> folder;
    SceneTree tree;
    std::unique_ptr<Services> services;
    RunScene* scene = nullptr;

    Field(bool on_disk) {
        platform.log->set_quiet(true);
        platform.resources = std::make_unique<DirResources>(VELK_SOURCE_DIR);
        if (on_disk) {
            folder = std::make_unique<bench::BenchFolder>();
            platform.data = std::make_unique<FsDataDir>(folder->path, *platform.log);
        }
        services = std::make_unique<Services>(platform, &tree);
        create_media_services(*services, true);
        create_services(*services);
        // As the game does: the profile and checkpoint writes leave the frame.
        services->get<SaveManager>().start_background_writes();
        register_scenes(tree, *services);
        tree.step(0);
        services->get<SaveManager>().has_played = false;
        tree.change_scene_now(RUN_SCENE_PATH);
        scene = static_cast<RunScene*>(tree.current_scene());
        GameManager& gm = services->get<GameManager>();
        gm.player_invincible = true;
        gm.current_max_tier = LAST_TIER;
        scene->_on_tier_advanced(LAST_TIER);
        scene->pending_spawns = 400;
    }
    ~Field() {
        while (tree.root()->child_count() > 0) tree.root()->remove_child(tree.root()->child(0));
        services.reset();
    }

    // One worst-case frame: a kill, 40 hits (the numbers fill their 30), 20 puffs asked for.
    int killed = 0;  // kills made so far
    void frame(int kills, bool draw) {
        GameManager& gm = services->get<GameManager>();
        gm.tier_kill_progress = 0;  // stay in the tier: no quota, no boss
        if (kills > 0) killed += scene->test_kill_some(kills);
        int hits = 0;
        scene->for_each_enemy([&](Enemy& e) {
            if (hits < 40 && e.is_alive && !e.is_boss) {
                e.take_damage(1e-3, hits % 7 == 0, 0);
                ++hits;
            }
        });
        for (int i = 0; i < 20; ++i) scene->spawn_death_fx(scene->player()->position);
        scene->pending_spawns = std::max(scene->pending_spawns, kills + 4);
        tree.step(1.0 / 60.0);
        static_cast<ManualClock&>(*platform.clock).advance(1.0 / 60.0);
        if (draw) {
            Display& d = services->get<Display>();
            d.begin_frame();
            d.draw(tree.root());
        }
    }
};

void run_frames(benchmark::State& state, int kills, bool draw, bool on_disk) {
    Field f(on_disk);
    for (int i = 0; i < WARM_FRAMES; ++i) f.frame(kills, draw);
    std::vector<double> times;
    times.reserve(100000);
    uint64_t allocs = 0, frames = 0;
    for (auto _ : state) {
        const uint64_t a0 = bench::new_count();
        const auto t0 = std::chrono::steady_clock::now();
        f.frame(kills, draw);
        const auto t1 = std::chrono::steady_clock::now();
        allocs += bench::new_count() - a0;
        ++frames;
        times.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    std::sort(times.begin(), times.end());
    auto pct = [&](double p) {
        return times.empty() ? 0.0 : times[std::min(times.size() - 1, size_t(p * double(times.size())))];
    };
    state.counters["median_us"] = pct(0.5);
    state.counters["p99_us"] = pct(0.99);
    state.counters["allocs_per_frame"] = frames ? double(allocs) / double(frames) : 0.0;
    state.counters["creatures"] = f.scene->live_enemy_count();
    state.counters["kills_per_frame"] = frames ? double(f.killed) / double(frames + WARM_FRAMES) : 0.0;
    state.counters["numbers"] = f.scene->floating_texts().active_count();
    state.counters["puffs"] = f.scene->death_puffs().alive();
}

}  // namespace

static void BM_RunFrameWorstCase(benchmark::State& state) { run_frames(state, 1, false, false); }
BENCHMARK(BM_RunFrameWorstCase)->Iterations(900)->Unit(benchmark::kMicrosecond);

static void BM_RunFrameWorstCaseDrawn(benchmark::State& state) { run_frames(state, 1, true, false); }
BENCHMARK(BM_RunFrameWorstCaseDrawn)->Iterations(900)->Unit(benchmark::kMicrosecond);

static void BM_RunFrameWithoutKills(benchmark::State& state) { run_frames(state, 0, false, false); }
BENCHMARK(BM_RunFrameWithoutKills)->Iterations(900)->Unit(benchmark::kMicrosecond);

// A hundred kills in one frame (a sweep through a crowd): compare with the frame without kills.
static void BM_RunFrameHundredKills(benchmark::State& state) { run_frames(state, 100, false, false); }
BENCHMARK(BM_RunFrameHundredKills)->Iterations(900)->Unit(benchmark::kMicrosecond);

// Kills write the profile (matter, drops); on a real folder the frame must still not wait.
static void BM_RunFrameWorstCaseOnDisk(benchmark::State& state) { run_frames(state, 1, false, true); }
BENCHMARK(BM_RunFrameWorstCaseOnDisk)->Iterations(900)->Unit(benchmark::kMicrosecond);
