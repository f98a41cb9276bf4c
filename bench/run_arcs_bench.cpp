// The cost of the run checkpoint on a folder on the disk: the rewrite that every loot, pick and
// metacoin grant asks for, and the resume that rebuilds a run from it.
#include <benchmark/benchmark.h>

#include "bench_game.h"

using namespace velk;

namespace {

// The run's checkpoint on the disk.
struct CheckpointBench : velk::bench::BenchGame {
    CheckpointBench() : BenchGame(true) {
        gm->phase_pickup_source = [] { return std::optional<Json>(Json{{"collected", 3}}); };
        gm->reset();
        // A run well under way: attacks, bans and an offer open.
        gm->current_max_tier = 20;
        gm->player_level = 5000;
        gm->unlocked_attacks = {"projectile", "aura", "orbit", "cone", "tail", "wings"};
        gm->banned_bonuses = {"size", "crit", "new_attack:rapidfire"};
        gm->_elite_spawned_tiers = {10, 11, 13, 16};
        gm->_saved_tier_choices = {TierBonusOffer::from_json(Json{{"id", "damage"}, {"rarity", 2}}),
                                   TierBonusOffer::from_json(Json{{"id", "crit"}, {"rarity", 1}}),
                                   TierBonusOffer::from_json(Json{{"id", "size"}, {"rarity", 0}})};
        gm->save_run_state();
        gm->_saved_tier_choices.clear();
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
