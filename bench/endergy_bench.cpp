// The endergy questions that screens and rewards ask on every refresh: the unlocked page count
// (one pass over the whole table) and the reward base built on it.
#include <benchmark/benchmark.h>

#include "engine/log.h"
#include "engine/resources.h"
#include "rules/endergy_economy.h"

using namespace velk;

namespace {
const EndergyPageTable& pages() {
    static const EndergyPageTable table = [] {
        DirResources res(VELK_SOURCE_DIR);
        Logger log;
        return EndergyPageTable::load(res, log);
    }();
    return table;
}

// A profile far into the table: every record of the first `n` pages bought.
EndergyPurchases far_profile(int n) {
    EndergyPurchases p;
    for (int page = 0; page < n; ++page)
        for (const auto& r : pages().page(page)) p[r.id] = r.max;
    return p;
}
}  // namespace

static void BM_EndergyPagesUnlocked(benchmark::State& state) {
    const EndergyPurchases p = far_profile(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(pages().pages_unlocked_count(p));
}
BENCHMARK(BM_EndergyPagesUnlocked)->Arg(0)->Arg(100)->Arg(200);

static void BM_EndergyRewardBase(benchmark::State& state) {
    const EndergyPurchases p = far_profile(200);
    for (auto _ : state) benchmark::DoNotOptimize(endergy_reward_base_for(pages(), p));
}
BENCHMARK(BM_EndergyRewardBase);
