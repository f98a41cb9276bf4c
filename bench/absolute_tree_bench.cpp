// The absolute tree screen with a long list of bought nodes, as the hub shows it: opened alone at
// the root, scrolled to its end as it opens, every node with its level button.
//
// BM_AbsoluteTreeFrame/N/W: one frame of the open screen with N nodes: the scene step, the
// controls' layout and the drawing (clear to present). Reported: the frame's CPU time on the
// main thread (`cpu_ms`, median; the machine's load does not stretch it) and its wall time
// (median and 99th percentile), and the layout's and the drawing's CPU parts. The list scrolls by a few units
// each frame, as under a finger, so the rows in view change.
// BM_AbsoluteTreePurchase/N/W: a level bought on a node in view, to the end of the next drawn
// frame (the screen builds itself again after each purchase): what a player waits to see it.
//
// W = 0 draws into the headless off-screen picture (the library's software renderer); W = 1 into
// a window, skipped when there is no display (under Xvfb: `xvfb-run -a build/bench/velk_bench`).
// Left out: the hub behind the screen (the screen covers it), sound, and the profile's write
// after a purchase (the writer's thread does it).
#include <benchmark/benchmark.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "screen_bench.h"
#include "app/app.h"
#include "engine/media/display.h"
#include "engine/media/input.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "engine/ui/gui.h"
#include "menus/absolute_menu.h"
#include "menus/progression_menus.h"
#include "rules/meta_rules.h"
#include "profile/save_manager.h"
#include "rules/meta_absolute_tree.h"
#include "ui/touch_scroll.h"

using namespace velk;
using velk::bench::has_display;
using velk::bench::ms_since;
using velk::bench::quantile;
using velk::bench::renderer_name;
using velk::bench::thread_cpu_ms;

namespace {


struct TreeScreen : bench::ScreenGame {
    AbsoluteMenu* menu = nullptr;
    double layout_ms = 0, draw_ms = 0;

    TreeScreen(int nodes, bool headless) : ScreenGame(headless, 3) {
        SaveManager& save = services->get<SaveManager>();
        // Overall nodes take no cap, so every row keeps its level button; half their levels.
        static const char* const choices[] = {"dmg", "res", "vie"};
        save.absolute_nodes.clear();
        for (int i = 0; i < nodes; ++i)
            save.absolute_nodes.push_back(AbsoluteNode{"overall", choices[i % 3], 5});
        save.absolute = 1e300;
        auto m = make_absolute_menu(*services);
        menu = static_cast<AbsoluteMenu*>(tree.root()->add_child(std::move(m)));
        menu->open();
        for (int i = 0; i < 10; ++i) frame();
    }

    // As `App::frame`: step, lay out, draw.
    void frame() {
        tree.step(1.0 / 60.0);
        static_cast<ManualClock&>(*platform.clock).advance(1.0 / 60.0);
        services->get<Input>().end_frame();
        const double t0 = thread_cpu_ms();
        Gui& gui = services->get<Gui>();
        gui.set_visible_size(display().visible_size());
        gui.layout();
        const double t1 = thread_cpu_ms();
        layout_ms = t1 - t0;
        display().begin_frame();
        display().draw(tree.root());
        display().present();
        draw_ms = thread_cpu_ms() - t1;
    }
};

void BM_AbsoluteTreeFrame(benchmark::State& state) {
    const bool headless = state.range(1) == 0;
    if (!headless && !has_display()) {
        state.SkipWithError("no display: run under xvfb-run for the window");
        return;
    }
    TreeScreen s(int(state.range(0)), headless);
    std::vector<double> ms, cpu, layout, draw;
    int dir = -1;
    for (auto _ : state) {
        // A slow drag up and down the last few pages.
        TouchScroll* list = s.menu->list.get();
        int at = list->scroll_vertical() + dir * 7;
        if (at <= list->max_scroll() - 3000 || at >= list->max_scroll()) dir = -dir;
        list->set_scroll_vertical(at);
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = thread_cpu_ms();
        s.frame();
        cpu.push_back(thread_cpu_ms() - c0);
        ms.push_back(ms_since(t0));
        layout.push_back(s.layout_ms);
        draw.push_back(s.draw_ms);
    }
    state.SetLabel(renderer_name(s.display()));
    state.counters["cpu_ms"] = quantile(cpu, 0.5);
    state.counters["median_ms"] = quantile(ms, 0.5);
    state.counters["p99_ms"] = quantile(ms, 0.99);
    state.counters["layout_cpu_ms"] = quantile(layout, 0.5);
    state.counters["draw_cpu_ms"] = quantile(draw, 0.5);
}
BENCHMARK(BM_AbsoluteTreeFrame)
    ->ArgsProduct({{100, 400, 1200}, {0, 1}})
    ->Iterations(120)
    ->Unit(benchmark::kMillisecond);

void BM_AbsoluteTreePurchase(benchmark::State& state) {
    const bool headless = state.range(1) == 0;
    if (!headless && !has_display()) {
        state.SkipWithError("no display: run under xvfb-run for the window");
        return;
    }
    const int nodes = int(state.range(0));
    TreeScreen s(nodes, headless);
    std::vector<double> ms, cpu;
    int64_t next = nodes - 1;
    for (auto _ : state) {
        // A node near the end, in view since the screen opened there; each takes five levels.
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = thread_cpu_ms();
        const bool bought = s.menu->_buy_level(next);
        s.frame();
        cpu.push_back(thread_cpu_ms() - c0);
        ms.push_back(ms_since(t0));
        if (!bought) {
            state.SkipWithError("the purchase was refused");
            return;
        }
        if (s.services->get<SaveManager>().absolute_nodes[size_t(next)].level >= ABS_UPGRADE_COUNT)
            next = std::max<int64_t>(0, next - 1);
        // The screen settles (its scroll restore) before the next purchase, as between taps.
        for (int i = 0; i < 6; ++i) s.frame();
    }
    state.SetLabel(renderer_name(s.display()));
    state.counters["cpu_ms"] = quantile(cpu, 0.5);
    state.counters["median_ms"] = quantile(ms, 0.5);
    state.counters["p99_ms"] = quantile(ms, 0.99);
}
BENCHMARK(BM_AbsoluteTreePurchase)
    ->ArgsProduct({{100, 400, 1200}, {0, 1}})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The cap migration on a tree whose attack slots stand far over their caps (as a profile from
// before the caps, or the late-game profile of the start benchmark: 120 level-10 attack nodes on
// six slots), over the game's services in memory. Timed: `abs_migrate_caps` alone, which moves
// every level over a cap and then saves once (the small in-memory profile here) and derives.
void BM_AbsoluteCapsMigration(benchmark::State& state) {
    bench::ScreenGame g(true, 3);
    SaveManager& save = g.services->get<SaveManager>();
    AbsoluteTree& abs = g.services->get<MetaRules>().meta().absolute;
    std::vector<AbsoluteNode> over;
    for (int64_t i = 0; i < state.range(0); ++i)
        over.push_back(AbsoluteNode{"attack", std::to_string(i % 6), 10});
    std::vector<double> ms;
    for (auto _ : state) {
        save.absolute_nodes = over;
        save.absolute = 0;
        const double c0 = thread_cpu_ms();
        abs.abs_migrate_caps();
        ms.push_back(thread_cpu_ms() - c0);
    }
    state.counters["cpu_ms"] = quantile(ms, 0.5);
    state.counters["refunded"] = save.absolute;
}
BENCHMARK(BM_AbsoluteCapsMigration)->Arg(120)->Arg(1200)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
