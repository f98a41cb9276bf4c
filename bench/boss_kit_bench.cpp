// A boss fight at its busiest: the storyteller boss with rays, fast and bouncing shots next to
// the figure, forty last-stand creatures each firing, and the boss shots they keep in flight.
// Reports CPU time per frame (median and 99th percentile) and the shots alive.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "app/app.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "profile/save_manager.h"
#include "rules/bosses.h"
#include "rules/game_manager.h"
#include "run/boss_shots.h"
#include "run/enemy.h"
#include "run/player.h"
#include "run/run_hud.h"
#include "run/run_scene.h"

using namespace velk;

namespace {

// Builds the real run scene with one boss and forty creatures around an invincible figure, then
// times how long a frame of it takes. The constructor sets up the services and the scene before it
// places the fighters, and `frame` moves the game on by a sixtieth of a second. The benchmark runs
// 600 frames unmeasured, ten seconds of game time, then times 900 more and sorts them for the
// percentiles.
struct BossFight {
    Platform platform = Platform::for_tests(nullptr, 4);
    SceneTree tree;
    std::unique_ptr<Services> services;
    RunScene* scene = nullptr;
    Enemy* boss = nullptr;

    BossFight() {
        platform.log->set_quiet(true);
        platform.resources = std::make_unique<DirResources>(VELK_SOURCE_DIR);
        services = std::make_unique<Services>(platform, &tree);
        create_services(*services);
        register_scenes(tree, *services);
        tree.step(0);
        GameManager& gm = services->get<GameManager>();
        services->get<SaveManager>().has_played = true;
        tree.change_scene_now(RUN_SCENE_PATH);
        scene = static_cast<RunScene*>(tree.current_scene());
        if (scene->hud()) scene->hud()->auto_pick = true;
        gm.player_invincible = true;
        gm.current_max_tier = LAST_TIER;
        scene->player()->shooting_enabled = false;
        gm.storyteller_boss_active = true;
        scene->_spawn_storyteller_boss();
        boss = scene->test_find_boss();
        // Whatever the spawn handed out is dropped first, so the boss fights with exactly the
        // three attacks assigned next.
        boss->_clear_boss_attacks();
        for (const char* id : {"ray", "vif", "rebond"}) boss->_assign_ls_boss_attack(id);
        boss->attacks._st_rotate_timer = 1e12;
        // Health this large does not wear down over the 1500 frames, so the load stays the same to
        // the end.
        boss->max_hp = boss->current_hp = 1e300;
        // The fixed seed puts the creatures in the same places on each run, which keeps results
        // comparable.
        Random rng(5);
        for (int i = 0; i < 40; ++i) {
            Enemy* e = scene->_spawn_last_stand_entity();
            e->_clear_boss_attacks();
            e->attacks.has_tentacle = false;
            // Odd indexes get "vif" and even ones "rebond", twenty creatures of each.
            e->_assign_ls_boss_attack(i % 2 ? "vif" : "rebond");
            e->position = scene->player()->position +
                          Vec2::from_angle(rng.randf() * TAU) * rng.randf_range(150, 400);
            e->move_speed = 0;
            e->max_hp = e->current_hp = 1e300;
        }
        scene->pending_spawns = 0;
    }
    // The nodes must go while the services still exist; left to member order, the services would
    // be destroyed before the tree and its nodes.
    ~BossFight() {
        while (tree.root()->child_count() > 0) tree.root()->remove_child(tree.root()->child(0));
        services.reset();
    }
    void frame() {
        // Put back before each step, so the boss's own movement never changes its distance from
        // the figure.
        boss->position = scene->player()->position + Vec2{0, 150};
        tree.step(1.0 / 60.0);
        static_cast<ManualClock&>(*platform.clock).advance(1.0 / 60.0);
    }
};

void BM_BossFightFrame(benchmark::State& state) {
    BossFight f;
    for (int i = 0; i < 600; ++i) f.frame();  // warm: the shot pool at its working size
    std::vector<double> us;
    us.reserve(1 << 14);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        f.frame();
        const auto t1 = std::chrono::steady_clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    std::sort(us.begin(), us.end());
    auto pct = [&](double p) {
        // Needs `us` sorted. With 900 samples, 0.5 picks index 450 and 0.99 index 891; the cap
        // keeps p = 1 inside the list.
        return us.empty() ? 0.0 : us[std::min(us.size() - 1, size_t(p * double(us.size())))];
    };
    state.counters["median_us"] = pct(0.5);
    state.counters["p99_us"] = pct(0.99);
    const BossShotPool* pool =
        static_cast<const BossShotPool*>(f.scene->find_child(BossShotPool::NODE_NAME, false));
    state.counters["boss_shots"] = pool ? pool->live() : 0;
    state.counters["pool_slots"] = pool ? double(pool->capacity()) : 0.0;
}
BENCHMARK(BM_BossFightFrame)->Iterations(900)->Unit(benchmark::kMicrosecond);

}  // namespace
