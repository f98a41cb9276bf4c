// The cost of the engine core's hot paths: stepping a large tree and emitting to many listeners.
#include <benchmark/benchmark.h>

#include "engine/scene_tree.h"
#include "engine/signal.h"

using namespace velk;

namespace {
struct Mover : Node {
    double x = 0;
    void _process(double dt) override { x += dt; }
};
}  // namespace

static void BM_StepTree(benchmark::State& state) {
    SceneTree tree;
    const int n = static_cast<int>(state.range(0));
    Node* enemies = tree.root()->add<Node>("Enemies");
    for (int i = 0; i < n; ++i) enemies->add<Mover>();
    for (auto _ : state) tree.step(1.0 / 60.0);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StepTree)->Arg(100)->Arg(1000)->Arg(5000);

static void BM_EmitToListeners(benchmark::State& state) {
    Signal<int> s;
    int64_t sum = 0;
    const int n = static_cast<int>(state.range(0));
    std::vector<Lifetime> owners(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) s.connect(owners[static_cast<size_t>(i)], [&sum](int v) { sum += v; });
    for (auto _ : state) s.emit(1);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_EmitToListeners)->Arg(10)->Arg(1000);
