// The cost of the engine core's hot paths: stepping a large tree, emitting to many listeners,
// a parent with thousands of children, and hit queries through the spatial grid against testing
// every item.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/scene_tree.h"
#include "engine/signal.h"
#include "engine/spatial_grid.h"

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

// A parent among thousands of namesakes (shots, particles): adding costs the same whatever the
// siblings' names, and removing the oldest first (as shots expire) does not shift the rest.
static void BM_AddAndRemoveSameNamedChildren(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    std::vector<Node*> added(n);
    for (auto _ : state) {
        Node parent("Projectiles");
        for (size_t i = 0; i < n; ++i) added[i] = parent.add<Node>("Shot");
        for (size_t i = 0; i < n; ++i) parent.remove_child(added[i]);
        benchmark::DoNotOptimize(parent.child_count());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}
BENCHMARK(BM_AddAndRemoveSameNamedChildren)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The same inside a live tree, where each child enters and leaves the tree and steps.
static void BM_SpawnStepAndFreeSameNamedNodes(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    SceneTree tree;
    Node* shots = tree.root()->add<Node>("Projectiles");
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) shots->add<Mover>()->set_name("Shot");
        tree.step(1.0 / 60.0);
        for (size_t i = 0; i < shots->child_count(); ++i) shots->child(i)->queue_free();
        tree.step(1.0 / 60.0);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SpawnStepAndFreeSameNamedNodes)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

namespace {

// A field of creatures: n circles of radius 8 to 30 over an arena of 2,000 x 2,000, the player
// in its middle.
struct Field {
    struct Item {
        Vec2 pos;
        double radius;
    };
    std::vector<Item> items;
    SpatialGrid grid;
    explicit Field(int n) {
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> xy(-1000.0, 1000.0), r(8.0, 30.0);
        for (int i = 0; i < n; ++i) {
            items.push_back({{xy(rng), xy(rng)}, r(rng)});
            grid.insert(static_cast<SpatialGrid::Id>(i), items.back().pos, items.back().radius);
        }
    }
    template <class Hit>
    void scan(const Hit& hit, std::vector<SpatialGrid::Id>& out) const {
        out.clear();
        for (size_t i = 0; i < items.size(); ++i)
            if (hit(items[i])) out.push_back(static_cast<SpatialGrid::Id>(i));
    }
};

// Query shapes around the player, moving a little each time: an aura (radius 130), a laser
// (600 long, 10 wide on each side) and a sweeping bar (reach 130, 0.2 rad a frame).
Vec2 query_centre(int64_t i) { return {double(i % 17) * 9.0 - 72.0, double(i % 13) * 11.0 - 66.0}; }

}  // namespace

static void BM_GridCircle(benchmark::State& state) {
    Field f(static_cast<int>(state.range(0)));
    std::vector<SpatialGrid::Id> out;
    int64_t i = 0;
    for (auto _ : state) {
        f.grid.query_circle(query_centre(i++), 130.0, out);
        benchmark::DoNotOptimize(out.data());
    }
}
static void BM_ScanCircle(benchmark::State& state) {
    Field f(static_cast<int>(state.range(0)));
    std::vector<SpatialGrid::Id> out;
    int64_t i = 0;
    for (auto _ : state) {
        const Vec2 c = query_centre(i++);
        f.scan([&](const Field::Item& it) { return circle_meets_circle(it.pos, it.radius, c, 130.0); },
               out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_GridCircle)->Arg(100)->Arg(1000)->Arg(5000);
BENCHMARK(BM_ScanCircle)->Arg(100)->Arg(1000)->Arg(5000);

static void BM_GridSegment(benchmark::State& state) {
    Field f(static_cast<int>(state.range(0)));
    std::vector<SpatialGrid::Id> out;
    int64_t i = 0;
    for (auto _ : state) {
        const Vec2 a = query_centre(i);
        f.grid.query_segment(a, a + Vec2::from_angle(0.37 * double(i)) * 600.0, 10.0, out);
        ++i;
        benchmark::DoNotOptimize(out.data());
    }
}
static void BM_ScanSegment(benchmark::State& state) {
    Field f(static_cast<int>(state.range(0)));
    std::vector<SpatialGrid::Id> out;
    int64_t i = 0;
    for (auto _ : state) {
        const Vec2 a = query_centre(i);
        const Vec2 b = a + Vec2::from_angle(0.37 * double(i)) * 600.0;
        ++i;
        f.scan([&](const Field::Item& it) { return circle_meets_segment(it.pos, it.radius, a, b, 10.0); },
               out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_GridSegment)->Arg(100)->Arg(1000)->Arg(5000);
BENCHMARK(BM_ScanSegment)->Arg(100)->Arg(1000)->Arg(5000);

static void BM_GridSweptArc(benchmark::State& state) {
    Field f(static_cast<int>(state.range(0)));
    std::vector<SpatialGrid::Id> out;
    int64_t i = 0;
    for (auto _ : state) {
        f.grid.query_swept_arc(query_centre(i), 130.0, 0.2 * double(i), 0.2, 14.0, out);
        ++i;
        benchmark::DoNotOptimize(out.data());
    }
}
static void BM_ScanSweptArc(benchmark::State& state) {
    Field f(static_cast<int>(state.range(0)));
    std::vector<SpatialGrid::Id> out;
    int64_t i = 0;
    for (auto _ : state) {
        const Vec2 c = query_centre(i);
        const double start = 0.2 * double(i);
        ++i;
        f.scan(
            [&](const Field::Item& it) {
                return circle_in_swept_arc(it.pos, it.radius, c, 130.0, start, 0.2, 14.0);
            },
            out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_GridSweptArc)->Arg(100)->Arg(1000)->Arg(5000);
BENCHMARK(BM_ScanSweptArc)->Arg(100)->Arg(1000)->Arg(5000);

// Keeping the grid current: every creature moves a step each frame.
static void BM_GridMoveAll(benchmark::State& state) {
    Field f(static_cast<int>(state.range(0)));
    double t = 0.0;
    for (auto _ : state) {
        t += 1.0;
        for (size_t i = 0; i < f.items.size(); ++i)
            f.grid.move(static_cast<SpatialGrid::Id>(i), f.items[i].pos + Vec2{t, 0.5 * t},
                        f.items[i].radius);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GridMoveAll)->Arg(100)->Arg(1000)->Arg(5000);
