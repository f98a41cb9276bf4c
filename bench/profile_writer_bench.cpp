// What saving costs the frame now that the writes leave it: a frame of 100 kills on the
// late-game profile with saving off, through the background writer, and written at once on the
// frame (as before); the snapshot that a hand-over copies; and the writer's own cost per
// second of play. The CPU column of the frame benchmarks is the frame thread's alone.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "bench_game.h"
#include "support/late_game_profile.h"

using namespace velk;

namespace {

enum Saving { OFF = 0, BACKGROUND = 1, AT_ONCE = 2 };

struct LateGame : bench::BenchGame {
    explicit LateGame(int saving) : BenchGame(true) {
        bench::fill_late_game(*save);
        gm->gold = save->gold;
        save->save_data();
        if (saving == BACKGROUND) save->start_background_writes();
        save->set_writes_enabled(saving != OFF);
    }
    void frame_of_kills(int kills) {
        for (int i = 0; i < kills; ++i) {
            gm->register_kill(99);
            gm->add_xp(5);
            gm->add_gold(3);
        }
        tree.step(1.0 / 60.0);
    }
};

double thread_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double process_cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto s = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return s(u.ru_utime) + s(u.ru_stime);
}

}  // namespace

// Arg: 0 saving off, 1 the background writer, 2 every save written on the frame.
static void BM_FrameOf100KillsLateGame(benchmark::State& state) {
    LateGame g(static_cast<int>(state.range(0)));
    for (auto _ : state) g.frame_of_kills(100);
    state.SetItemsProcessed(state.iterations() * 100);
    g.save->flush();
}
BENCHMARK(BM_FrameOf100KillsLateGame)
    ->Arg(OFF)
    ->Arg(BACKGROUND)
    ->Arg(AT_ONCE)
    ->Unit(benchmark::kMicrosecond);

// A plain copy of the whole record, for comparison with the hand-over.
static void BM_ProfileRecordCopy(benchmark::State& state) {
    LateGame g(OFF);
    for (auto _ : state) {
        ProfileRecord copy = *g.save;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_ProfileRecordCopy)->Unit(benchmark::kMicrosecond);

// The frame's cost of one hand-over (the snapshot, at most once per write interval): a kill's
// save asked for once the interval has passed. Arg 1: a new item in a long list since the last
// snapshot, so that list is copied again. Arg 2: the same kill with saving off, as cold after
// the pause, for comparison.
static void BM_HandOver(benchmark::State& state) {
    LateGame g(state.range(0) == 2 ? OFF : BACKGROUND);
    int64_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g.save->flush();
        std::this_thread::sleep_for(std::chrono::duration<double>(SaveManager::WRITE_INTERVAL));
        if (state.range(0) == 1) g.save->collected_equipment_ids.push_back(std::to_string(++n));
        state.ResumeTiming();
        g.gm->add_gold(3);
    }
}
BENCHMARK(BM_HandOver)->Arg(0)->Arg(1)->Arg(2)->Iterations(20)->Unit(benchmark::kMicrosecond);

// One iteration is one second of play at 60 frames a second, each frame with 100 kills (far
// more than a real field): the worst frame's CPU on the frame thread, and the writer's wall
// and CPU time and writes in that second.
static void BM_WriterCostPerSecondOfPlay(benchmark::State& state) {
    LateGame g(BACKGROUND);
    double worst_frame = 0, writer_busy = 0, writer_cpu = 0, frame_cpu = 0;
    int64_t writes = 0;
    for (auto _ : state) {
        const auto before = g.save->writer_stats();
        const double proc0 = process_cpu_seconds(), main0 = thread_cpu_seconds();
        auto next = std::chrono::steady_clock::now();
        for (int f = 0; f < 60; ++f) {
            const double t0 = thread_cpu_seconds();
            g.frame_of_kills(100);
            const double spent = thread_cpu_seconds() - t0;
            worst_frame = std::max(worst_frame, spent);
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
        }
        const auto after = g.save->writer_stats();
        const double main_cpu = thread_cpu_seconds() - main0;
        frame_cpu += main_cpu;
        writer_cpu += (process_cpu_seconds() - proc0) - main_cpu;
        writer_busy += after.busy_seconds - before.busy_seconds;
        writes += after.done - before.done;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["worst_frame_ms"] = worst_frame * 1e3;
    state.counters["frame_thread_ms_per_s"] = frame_cpu * 1e3 / n;
    state.counters["writer_cpu_ms_per_s"] = writer_cpu * 1e3 / n;
    state.counters["writer_busy_ms_per_s"] = writer_busy * 1e3 / n;
    state.counters["writes_per_s"] = static_cast<double>(writes) / n;
    g.save->flush();
}
BENCHMARK(BM_WriterCostPerSecondOfPlay)->Iterations(5)->Unit(benchmark::kMillisecond);
