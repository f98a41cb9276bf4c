// What the disk costs velk-sim: the work of `velk-sim run --seed 7 --until-tier 20` on a folder
// of the disk (under the working folder) and on one in memory (/dev/shm), side by side. The
// counter disk_over_memory is the disk run's time over the memory run's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/velk_sim.h"

using namespace velk;
namespace fs = std::filesystem;

namespace {

// Seconds of one seeded run in a fresh folder at `dir`; negative when it did not play.
double seeded_run_seconds(const fs::path& dir) {
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    if (ec) return -1.0;
    SimRunConfig config;
    config.data_dir = dir.string();
    config.resources_root = VELK_SOURCE_DIR;
    config.seed = 7;
    config.until_tier = 20;
    const auto start = std::chrono::steady_clock::now();
    const SimOutcome out = sim_run(config);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    fs::remove_all(dir, ec);
    return out.exit_code == 0 ? took.count() : -1.0;
}

}  // namespace

static void BM_VelkSimSeed7ToTier20DiskAndMemory(benchmark::State& state) {
    const fs::path disk = fs::current_path() / "velk-sim-bench-disk";
    const fs::path memory = "/dev/shm/velk-sim-bench-memory";
    if (!fs::is_directory("/dev/shm")) {
        state.SkipWithError("no memory folder (/dev/shm) on this machine");
        return;
    }
    double disk_s = 0, memory_s = 0;
    for (auto _ : state) {
        const double d = seeded_run_seconds(disk);
        const double m = seeded_run_seconds(memory);
        if (d < 0 || m < 0) {
            state.SkipWithError("the seeded run did not finish");
            return;
        }
        disk_s += d;
        memory_s += m;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["disk_s"] = disk_s / n;
    state.counters["memory_s"] = memory_s / n;
    state.counters["disk_over_memory"] = memory_s > 0 ? disk_s / memory_s : 0.0;
}
BENCHMARK(BM_VelkSimSeed7ToTier20DiskAndMemory)
    ->Iterations(2)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
