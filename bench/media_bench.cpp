// The cost of a frame's drawing in the headless renderer: many discs, and many lines of text
// (glyphs come from the cache after the first frame); and of a pointer event over a screen of
// many controls.
#include <benchmark/benchmark.h>

#include "engine/log.h"
#include "engine/media/canvas_item.h"
#include "engine/media/display.h"
#include "engine/scene_tree.h"
#include "engine/ui/control.h"
#include "engine/ui/gui.h"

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

namespace {
// 2,000 drawn controls: 40 panels of 50 small controls each, over the whole screen.
struct PointerScreen {
    Input input;
    SceneTree tree;
    Gui gui{tree, input, nullptr};
    PointerScreen() {
        for (int p = 0; p < 40; ++p) {
            auto* panel = tree.root()->add<Control>("Panel");
            panel->offset_left = (p % 5) * 108.0;
            panel->offset_top = (p / 5) * 120.0;
            panel->offset_right = panel->offset_left + 108.0;
            panel->offset_bottom = panel->offset_top + 120.0;
            panel->mouse_filter = MouseFilter::Pass;
            for (int k = 0; k < 49; ++k) {
                auto* cell = panel->add<Control>("Cell");
                cell->offset_left = (k % 7) * 15.0;
                cell->offset_top = (k / 7) * 17.0;
                cell->offset_right = cell->offset_left + 14.0;
                cell->offset_bottom = cell->offset_top + 16.0;
            }
        }
        gui.layout();
    }
    InputEvent motion(int64_t i) const {
        return InputEvent::mouse_motion({double(i * 37 % 540), double(i * 53 % 960)}, {1.0, 1.0});
    }
};
}  // namespace

// Mouse motions within one frame: the hit order of the frame serves them all.
static void BM_PointerMotionOver2000Controls(benchmark::State& state) {
    PointerScreen s;
    int64_t i = 0;
    for (auto _ : state) s.input.dispatch(s.motion(i++));
    benchmark::DoNotOptimize(s.gui.hovered());
}
BENCHMARK(BM_PointerMotionOver2000Controls)->Unit(benchmark::kMicrosecond);

// The first pointer event after a frame's layout takes the hit order afresh.
static void BM_FirstPointerMotionOfAFrame(benchmark::State& state) {
    PointerScreen s;
    int64_t i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.gui.layout();
        state.ResumeTiming();
        s.input.dispatch(s.motion(i++));
    }
    benchmark::DoNotOptimize(s.gui.hovered());
}
BENCHMARK(BM_FirstPointerMotionOfAFrame)->Unit(benchmark::kMicrosecond);
