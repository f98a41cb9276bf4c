// The cost of the translation service: building the table at start-up, and the lookups and
// fills that every label of every screen goes through; and of cutting a name from outside, of
// any length, to the width of its row.
#include <benchmark/benchmark.h>

#include "engine/log.h"
#include "engine/media/fonts.h"
#include "engine/media/text_layout.h"
#include "engine/resources.h"
#include "text/text_fill.h"
#include "text/tr.h"

using namespace velk;

static void BM_TrStartUp(benchmark::State& state) {
    MemoryResources res;
    for (auto _ : state) {
        Tr tr(res, "fr");
        benchmark::DoNotOptimize(tr.size());
    }
}
BENCHMARK(BM_TrStartUp);

static void BM_TrLookup(benchmark::State& state) {
    MemoryResources res;
    res.files["resources/translations/de.json"] = R"({"PLAY": "SPIELEN"})";
    Tr tr(res, state.range(0) == 0 ? "fr" : "de");
    for (auto _ : state) {
        benchmark::DoNotOptimize(tr.t("SPEEDRUN_RULES_MULTI_TEXT"));
        benchmark::DoNotOptimize(tr.t("MOB_Noyau d'Helium"));
        benchmark::DoNotOptimize(tr.t("NOT_A_KEY"));
    }
    state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_TrLookup)->Arg(0)->Arg(1);

static void BM_FillFormat(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            fill("Fragments: %d/%d, Artifacts: %s (+%s%% DMG Overall)", {12, 40, "3", "4.5"}));
}
BENCHMARK(BM_FillFormat);

static void BM_EllipsizeName(benchmark::State& state) {
    Logger log;
    Fonts fonts(log, Fonts::system_chain());
    auto measure = fonts.measure_at(16);
    const std::string name(static_cast<size_t>(state.range(0)), 'W');
    for (auto _ : state) benchmark::DoNotOptimize(ellipsize(name, 200, measure));
}
BENCHMARK(BM_EllipsizeName)->Arg(16)->Arg(1 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
