// The worst frame of the figure's attacks on the real run scene: the highest tier's creature
// cap, every attack family owned at projectile count 20, and a given number of live shots kept
// up by topping the pool before each frame. Reports the frame's CPU time (median and 99th
// percentile over the frames measured) and the allocations per frame once warm.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "alloc_count.h"
#include "app/app.h"
#include "engine/media/input.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "profile/save_manager.h"
#include "rules/bosses.h"
#include "rules/game_manager.h"
#include "run/enemy.h"
#include "run/player.h"
#include "run/run_hud.h"
#include "run/run_scene.h"
#include "run/shot.h"

using namespace velk;

namespace {

struct Field {
    Platform platform = Platform::for_tests(nullptr, 3);
    SceneTree tree;
    std::unique_ptr<Services> services;
    RunScene* scene = nullptr;

    Field() {
        platform.log->set_quiet(true);
        platform.resources = std::make_unique<DirResources>(VELK_SOURCE_DIR);
        services = std::make_unique<Services>(platform, &tree);
        create_services(*services);
        if (!services->find<Input>()) services->emplace<Input>();
        register_scenes(tree, *services);
        tree.step(0);
        SaveManager& save = services->get<SaveManager>();
        GameManager& gm = services->get<GameManager>();
        save.has_played = true;
        tree.change_scene_now(RUN_SCENE_PATH);
        scene = static_cast<RunScene*>(tree.current_scene());
        scene->hud()->auto_pick = false;
        gm.current_max_tier = 20;
        gm.player_invincible = true;
        gm.projectile_count = 20;
        // Every family of the figure at once: shots, sweeps, clones, ships, gravitation and
        // lightning (an attack and its fusion are never owned together in play; here they are,
        // as far as their slots allow).
        gm.unlocked_attacks = {"eclat",  "rafale",   "rapidfire", "vif",          "stars",  "etoile_filante",
                               "impact", "rebond",   "fractal",   "constellation", "cardinal", "laser",
                               "helios", "cone",     "ray",       "tentacle",     "tail",   "wings",
                               "astral", "paratonnerre", "nef_arme", "vortex",     "eclair"};
        scene->pending_spawns = 1000;
        step(3);
    }
    ~Field() {
        while (tree.root()->child_count() > 0) tree.root()->remove_child(tree.root()->child(0));
        services.reset();
    }
    void step(int n) {
        for (int i = 0; i < n; ++i) {
            keep_field();
            tree.step(1.0 / 60.0);
        }
    }
    // The creatures stay on the field, full, and the cap stays filled.
    void keep_field() {
        scene->pending_spawns = 100;
        scene->for_each_enemy([](Enemy& e) {
            e.max_hp = e.current_hp = 1e15;
        });
    }
    void top_up_shots(int n, Random& rng) {
        ShotPool& pool = scene->player()->shots();
        const Vec2 at = scene->player()->position;
        while (pool.live() < n) {
            Shot& s = pool.spawn(at + Vec2{rng.randf_range(-400, 400), rng.randf_range(-400, 400)});
            s.direction = Vec2::from_angle(rng.randf() * TAU);
            s.damage = 1;
            s.speed = 300;
            s.attack_id = &atk::projectile;
        }
    }
};

void BM_AttackFrame(benchmark::State& state) {
    Field f;
    Random rng(9);
    const int shots = static_cast<int>(state.range(0));
    f.top_up_shots(shots, rng);
    f.step(120);  // warm: pools, maps and lists at their working sizes
    std::vector<double> us;
    us.reserve(1 << 16);
    uint64_t allocs = 0, frames = 0;
    for (auto _ : state) {
        f.top_up_shots(shots, rng);
        f.keep_field();
        const uint64_t a0 = bench::malloc_count();
        const auto t0 = std::chrono::steady_clock::now();
        f.tree.step(1.0 / 60.0);
        const auto t1 = std::chrono::steady_clock::now();
        allocs += bench::malloc_count() - a0;
        ++frames;
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    std::sort(us.begin(), us.end());
    if (!us.empty()) {
        state.counters["median_us"] = us[us.size() / 2];
        state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    }
    state.counters["allocs_per_frame"] = frames ? double(allocs) / double(frames) : 0;
    state.counters["creatures"] = f.scene->live_enemy_count();
    state.counters["live_shots"] = f.scene->player()->shots().live();
}
BENCHMARK(BM_AttackFrame)->Arg(100)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
