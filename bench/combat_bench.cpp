// The cost of the combat rules' per-hit and per-kill calls: one hit's damage with a critical
// roll and the tally, and a frame of kills with their matter on a folder on the disk, where
// every kill's matter writes the whole profile.
#include <benchmark/benchmark.h>

#include "bench_game.h"

using namespace velk;

using CombatBench = velk::bench::BenchGame;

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
