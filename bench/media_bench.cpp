// The cost of a frame's drawing in the headless renderer: many discs, and many lines of text
// (glyphs come from the cache after the first frame).
#include <benchmark/benchmark.h>

#include "engine/log.h"
#include "engine/media/canvas_item.h"
#include "engine/media/display.h"

using namespace velk;

namespace {
struct Dots : CanvasItem {
    int n = 0;
    void _draw(Canvas& c) override {
        for (int i = 0; i < n; ++i)
            c.draw_circle({double(i % 540), double(i * 7 % 960)}, 6, {1, 0.5, 0, 1});
    }
};
struct Lines : CanvasItem {
    int n = 0;
    void _draw(Canvas& c) override {
        for (int i = 0; i < n; ++i)
            c.draw_string("Niveau 42 · 12.5k ★", {10, 20.0 + i * 18 % 940},
                          {16, {1, 1, 1, 1}, 1, {}});
    }
};

template <class Item>
void draw_frames(benchmark::State& state) {
    Logger log;
    Input input;
    Display display(log, input, {true, 540, 960, "bench"});
    Node root;
    root.add<Item>()->n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        display.begin_frame();
        display.draw(&root);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
}  // namespace

static void BM_DrawDiscs(benchmark::State& state) {
    draw_frames<Dots>(state);
}
BENCHMARK(BM_DrawDiscs)->Arg(100)->Arg(1000);

static void BM_DrawTextLines(benchmark::State& state) {
    draw_frames<Lines>(state);
}
BENCHMARK(BM_DrawTextLines)->Arg(10)->Arg(100);
