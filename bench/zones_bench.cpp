// The zones around the figure and the cosmic orbs at their worst on the real run scene: the
// highest tier's creature cap, every zone attack and both orb throwers owned at a given
// projectile count (nova rings of that many orbs, the clouds, stase slowing every frame, the
// alcoves pushing). Reports the frame's CPU time (median and 99th percentile) and the orbs alive.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "app/app.h"
#include "engine/media/input.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "hud/hud.h"
#include "profile/save_manager.h"
#include "rules/bosses.h"
#include "rules/game_manager.h"
#include "run/attacks/cosmic.h"
#include "run/enemy.h"
#include "run/player.h"
#include "run/run_hud.h"
#include "run/run_scene.h"

using namespace velk;

namespace {

struct ZoneField {
    Platform platform = Platform::for_tests(nullptr, 5);
    SceneTree tree;
    std::unique_ptr<Services> services;
    RunScene* scene = nullptr;

    explicit ZoneField(int64_t projectiles) {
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
        // Offers (a tier passed by the first frames' kills) are taken at once, never a screen.
        scene->hud()->auto_pick = true;
        if (auto* hud = dynamic_cast<Hud*>(scene->hud())) hud->choice_screens = false;
        gm.current_max_tier = 20;
        gm.player_invincible = true;
        gm.projectile_count = projectiles;
        gm.attack_speed_percent = 200;
        // Each zone slot once (a fusion's variant where it has one), the barrier, the alcoves
        // and both orb throwers.
        gm.unlocked_attacks = {"aura",      "barriere",    "alcoves",   "pulse", "knock", "stase",
                               "citadelle", "irradiation", "repulsion", "nova",  "cosmic"};
        scene->pending_spawns = 1000;
        step(3);
    }
    ~ZoneField() {
        while (tree.root()->child_count() > 0) tree.root()->remove_child(tree.root()->child(0));
        services.reset();
    }
    void keep_field() {
        scene->pending_spawns = 100;
        scene->for_each_enemy([](Enemy& e) { e.max_hp = e.current_hp = 1e15; });
    }
    void step(int n) {
        for (int i = 0; i < n; ++i) {
            keep_field();
            tree.step(1.0 / 60.0);
        }
    }
};

void BM_ZonesAndOrbsFrame(benchmark::State& state) {
    ZoneField f(state.range(0));
    f.step(600);  // ten seconds: the orb pool at its working size
    std::vector<double> us;
    us.reserve(1 << 16);
    for (auto _ : state) {
        f.keep_field();
        const auto t0 = std::chrono::steady_clock::now();
        f.tree.step(1.0 / 60.0);
        const auto t1 = std::chrono::steady_clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    std::sort(us.begin(), us.end());
    if (!us.empty()) {
        state.counters["median_us"] = us[us.size() / 2];
        state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    }
    state.counters["creatures"] = f.scene->live_enemy_count();
    state.counters["orbs"] = f.scene->player()->cosmic().live_orbs();
    if (f.tree.is_paused()) state.SkipWithError("the run paused: the frames measured nothing");
}
BENCHMARK(BM_ZonesAndOrbsFrame)->Arg(20)->Arg(60)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
