// The profile's hand-over to the writer inside real frames: the run scene with kills in every
// frame (each asks for a save) and the idle hub, on a folder of the disk with the background
// writer, a late-game profile, and frames paced at 60 a second of wall time, so that the
// writer's interval (0.1 s of wall time) puts a hand-over in about one frame of six. Reports the
// frame thread's allocations per frame, over all frames and over the frames that handed the
// profile over. What it leaves out: the writer's own work (its thread serialises and writes),
// and the time of a frame (the pacing's sleeps dominate it; see run_scene_bench.cpp).
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "alloc_count.h"
#include "app/app.h"
#include "bench_game.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "support/late_game_profile.h"
#include "profile/save_manager.h"
#include "rules/bosses.h"
#include "rules/game_manager.h"
#include "run/run_scene.h"

using namespace velk;

namespace {

constexpr double FRAME = 1.0 / 60.0;

struct PacedGame {
    bench::BenchFolder folder;
    Platform platform = Platform::for_tests(nullptr, 9);
    SceneTree tree;
    std::unique_ptr<Services> services;
    std::chrono::steady_clock::time_point next = std::chrono::steady_clock::now();

    explicit PacedGame(bool run) {
        platform.log->set_quiet(true);
        platform.resources = std::make_unique<DirResources>(VELK_SOURCE_DIR);
        platform.data = std::make_unique<FsDataDir>(folder.path, *platform.log);
        {
            // The late-game profile on the disk, as a player's start finds it.
            SceneTree t;
            Services s{platform, &t};
            SaveManager save(s);
            bench::fill_late_game(save);
            save.firebase_refresh_token.clear();  // offline: no sign-in traffic in the frames
            save.has_played = !run;  // a run straight away, without the hub's first visit
            save.save_data();
        }
        services = std::make_unique<Services>(platform, &tree);
        create_media_services(*services, true);
        create_services(*services, true);
        // Every item and matrix owned, as late in the game: a drop is a duplicate.
        GameManager& owner = services->get<GameManager>();
        for (const auto& [id, item] : owner._all_equipment) owner.collect_equipment(item);
        for (const auto& [id, matrix] : owner._all_matrices) owner.collect_matrix(matrix);
        services->get<SaveManager>().flush();
        register_scenes(tree, *services);
        tree.step(0);
        tree.change_scene_now(run ? RUN_SCENE_PATH : FIRST_SCENE);
        if (run) {
            // The highest tier's creatures, as in run_scene_bench.cpp: the kills are real ones.
            auto* scene = static_cast<RunScene*>(tree.current_scene());
            GameManager& gm = services->get<GameManager>();
            gm.player_invincible = true;
            gm.current_max_tier = LAST_TIER;
            gm.player_level = GameManager::LEVEL_MAX;
            scene->_on_tier_advanced(LAST_TIER);
            scene->pending_spawns = 400;
            // A run past its first tier has its checkpoint, so every drop writes it again.
            gm.save_run_state();
        }
    }
    ~PacedGame() {
        while (tree.root()->child_count() > 0) tree.root()->remove_child(tree.root()->child(0));
        services.reset();
    }
    SaveManager& save() { return services->get<SaveManager>(); }
    // One frame, then a sleep until its 1/60 s of wall time is over.
    void frame(int kills) {
        if (kills > 0) {
            auto* scene = static_cast<RunScene*>(tree.current_scene());
            services->get<GameManager>().tier_kill_progress = 0;  // no quota, no boss
            scene->test_kill_some(kills);
            scene->pending_spawns = std::max(scene->pending_spawns, kills + 4);
        }
        tree.step(FRAME);
        static_cast<ManualClock&>(*platform.clock).advance(FRAME);
    }
    void pace() {
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(FRAME));
        std::this_thread::sleep_until(next);
    }
};

void paced_frames(benchmark::State& state, bool run, int kills) {
    PacedGame g(run);
    // Two seconds of warm frames: every kept buffer has its room, every kept snapshot is used.
    for (int i = 0; i < 120; ++i) {
        g.frame(kills);
        g.pace();
    }
    uint64_t allocs = 0, hand_over_allocs = 0;
    int64_t frames = 0, hand_over_frames = 0;
    const int64_t handed_before = g.save().writer_stats().handed;
    const int64_t checkpoints_before = g.save().run_saves();
    bench::trace_begin();
    for (auto _ : state) {
        const int64_t handed = g.save().writer_stats().handed;
        const uint64_t a0 = bench::new_count();
        g.frame(kills);
        const uint64_t a = bench::new_count() - a0;
        allocs += a;
        ++frames;
        if (g.save().writer_stats().handed > handed) {
            ++hand_over_frames;
            hand_over_allocs += a;
        }
        g.pace();
    }
    bench::trace_end();
    state.counters["allocs_per_frame"] = double(allocs) / double(frames);
    state.counters["hand_over_frames"] = double(hand_over_frames);
    state.counters["allocs_per_hand_over_frame"] =
        hand_over_frames ? double(hand_over_allocs) / double(hand_over_frames) : 0.0;
    state.counters["jobs_handed"] = double(g.save().writer_stats().handed - handed_before);
    state.counters["checkpoints"] = double(g.save().run_saves() - checkpoints_before);
}

}  // namespace

// Five kills a frame: each asks for a save; the hand-over comes every 0.1 s.
static void BM_RunFramesWithHandOvers(benchmark::State& state) { paced_frames(state, true, 5); }
BENCHMARK(BM_RunFramesWithHandOvers)->Iterations(360)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_HubIdleFramesWithHandOvers(benchmark::State& state) { paced_frames(state, false, 0); }
BENCHMARK(BM_HubIdleFramesWithHandOvers)->Iterations(360)->Unit(benchmark::kMillisecond)->UseRealTime();
