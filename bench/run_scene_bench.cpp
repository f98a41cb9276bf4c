// The run scene's worst-case frame: the highest tier's creature cap, a kill every frame, damage
// numbers and death puffs at their caps. Reports CPU time per frame (median and 99th percentile
// over the measured frames) and heap allocations per frame, with and without drawing into the
// off-screen picture, and the same frame without kills and with 100 kills (as in play, far
// below the level cap, where kills level the figure up; and at the cap, where they do not).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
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
    Lifetime lifetime;
    int drops = 0;

    int level_ups = 0;

    Field(bool on_disk, bool at_cap = true) {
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
        // At the level cap the frames measure the kills alone; below it, as in play, a kill at
        // this tier pays for levels (each a text and the stats worked out again).
        if (at_cap) gm.player_level = GameManager::LEVEL_MAX;
        gm.level_up.connect(lifetime, [this] { ++level_ups; });
        scene->_on_tier_advanced(LAST_TIER);
        scene->pending_spawns = 400;
        // A run past its first tier has its checkpoint, so every drop writes it again.
        gm.save_run_state();
        // Every item owned: a drop is a duplicate, turned into endergy and matter with a popup.
        gm.equipment_duplicate_matter.connect(lifetime, [this](const EquipmentRef&, const std::array<double, 2>&) { ++drops; });
    }
    ~Field() {
        while (tree.root()->child_count() > 0) tree.root()->remove_child(tree.root()->child(0));
        services.reset();
    }

    // One worst-case frame: a kill, 40 hits (the numbers fill their 30), 20 puffs asked for.
    int killed = 0;  // kills made so far
    bool level_up = false;  // a level-up in each frame (its text, the stats worked out again)
    void frame(int kills, bool draw) {
        GameManager& gm = services->get<GameManager>();
        gm.tier_kill_progress = 0;  // stay in the tier: no quota, no boss
        if (level_up) {
            gm.player_level = 1000;
            gm.player_xp = 0;
            gm.add_xp(2.0 * 1000 * 3);  // a few levels at once
        }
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

struct Timing {
    std::vector<double> us;
    uint64_t allocs = 0, all_threads = 0;
    template <class Fn>
    void measure(Fn&& fn) {
        const uint64_t a0 = bench::new_count(), all0 = bench::new_count_all_threads();
        const auto t0 = std::chrono::steady_clock::now();
        fn();
        const auto t1 = std::chrono::steady_clock::now();
        allocs += bench::new_count() - a0;
        all_threads += bench::new_count_all_threads() - all0;
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    double pct(double p) {
        std::sort(us.begin(), us.end());
        return us.empty() ? 0.0 : us[std::min(us.size() - 1, size_t(p * double(us.size())))];
    }
    double per_frame(uint64_t n) const { return us.empty() ? 0.0 : double(n) / double(us.size()); }
};

// `refill`: each measured frame is followed by one that brings the creatures back to the cap
// (killed creatures leave at the end of their frame, so a full sweep can only come every other
// frame); that frame is measured apart (`refill_*`).
void run_frames(benchmark::State& state, int kills, bool draw, bool on_disk, bool refill = false,
                bool level_up = false, bool at_cap = true) {
    Field f(on_disk, at_cap);
    f.level_up = level_up;
    auto warm = [&] {
        f.frame(kills, draw);
        if (refill) f.frame(0, draw);
    };
    for (int i = 0; i < WARM_FRAMES; ++i) warm();
    bench::trace_begin();  // a second more of warm frames, traced under VELK_TRACE_ALLOCS
    for (int i = 0; i < 60; ++i) warm();
    bench::trace_end();
    Timing main, after;
    main.us.reserve(100000);
    after.us.reserve(100000);
    int fewest = INT32_MAX, drops = 0, level_ups = 0;
    const int64_t checkpoints_before = f.services->get<SaveManager>().run_saves();
    bench::trace_begin();  // and the measured frames
    for (auto _ : state) {
        const int before = f.killed, drops_before = f.drops, ups_before = f.level_ups;
        main.measure([&] { f.frame(kills, draw); });
        fewest = std::min(fewest, f.killed - before);
        drops += f.drops - drops_before;
        level_ups += f.level_ups - ups_before;
        if (refill) after.measure([&] { f.frame(0, draw); });
    }
    bench::trace_end();
    state.counters["median_us"] = main.pct(0.5);
    state.counters["p99_us"] = main.pct(0.99);
    state.counters["allocs_per_frame"] = main.per_frame(main.allocs);
    // With the profile writer's, which serialises off the frame.
    state.counters["allocs_all_threads"] = main.per_frame(main.all_threads);
    if (refill) {
        state.counters["refill_median_us"] = after.pct(0.5);
        state.counters["refill_allocs"] = after.per_frame(after.allocs);
    }
    state.counters["creatures"] = f.scene->live_enemy_count();
    state.counters["fewest_kills"] = kills > 0 ? fewest : 0;
    state.counters["drops_per_frame"] = main.per_frame(uint64_t(drops));
    // Checkpoints written in the measured frames (with the refill frames'): one at each drop.
    state.counters["checkpoints_per_frame"] = main.per_frame(
        uint64_t(f.services->get<SaveManager>().run_saves() - checkpoints_before));
    state.counters["level_ups_per_frame"] = main.per_frame(uint64_t(level_ups));
    state.counters["level"] = double(f.services->get<GameManager>().player_level);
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

// A hundred kills in one frame (a sweep through the whole crowd at the creature cap), far below
// the level cap as in play: nearly every kill levels up (`level_ups_per_frame`). Compare with
// the frame without kills; the frame after it brings the creatures back.
static void BM_RunFrameHundredKills(benchmark::State& state) {
    run_frames(state, 100, false, false, true, false, false);
}
BENCHMARK(BM_RunFrameHundredKills)->Iterations(900)->Unit(benchmark::kMicrosecond);

// The same sweep at the level cap: the kills without their level-ups.
static void BM_RunFrameHundredKillsAtCap(benchmark::State& state) { run_frames(state, 100, false, false, true); }
BENCHMARK(BM_RunFrameHundredKillsAtCap)->Iterations(900)->Unit(benchmark::kMicrosecond);

// A level-up in every frame, without kills: compare with the frame without kills.
static void BM_RunFrameLevelUp(benchmark::State& state) { run_frames(state, 0, false, false, false, true); }
BENCHMARK(BM_RunFrameLevelUp)->Iterations(900)->Unit(benchmark::kMicrosecond);

// Kills write the profile (matter, drops); on a real folder the frame must still not wait.
static void BM_RunFrameWorstCaseOnDisk(benchmark::State& state) { run_frames(state, 1, false, true); }
BENCHMARK(BM_RunFrameWorstCaseOnDisk)->Iterations(900)->Unit(benchmark::kMicrosecond);
