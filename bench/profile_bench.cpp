// The cost of writing and reading a large late-game profile. `save_data` runs after almost
// every kill, so it is on the frame's path.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/services.h"
#include "support/late_game_profile.h"
#include "profile/save_manager.h"

using namespace velk;

namespace {

using velk::bench::fill_late_game;

struct BenchProfile {
    Platform platform = Platform::for_tests();
    Services services{platform};
    std::string dir;
    std::unique_ptr<SaveManager> save;

    explicit BenchProfile(bool on_disk) {
        platform.log->set_quiet(true);
        if (on_disk) {
            dir = (std::filesystem::temp_directory_path() / "velk-profile-bench").string();
            std::filesystem::remove_all(dir);
            std::filesystem::create_directories(dir);
            platform.data = std::make_unique<FsDataDir>(dir, *platform.log);
        }
        save = std::make_unique<SaveManager>(services);
        fill_late_game(*save);
        save->save_data();
    }
    ~BenchProfile() {
        save.reset();
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
};

}  // namespace

// Arg 0: the in-memory folder (the serialising cost); arg 1: a folder on the disk, with the
// flush of the temporary file and of the folder.
static void BM_SaveData(benchmark::State& state) {
    BenchProfile p(state.range(0) == 1);
    for (auto _ : state) benchmark::DoNotOptimize(p.save->save_data());
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(to_json_text(p.save->save_object()).size()));
}
BENCHMARK(BM_SaveData)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

static void BM_LoadData(benchmark::State& state) {
    BenchProfile p(state.range(0) == 1);
    for (auto _ : state) benchmark::DoNotOptimize(p.save->load_data());
}
BENCHMARK(BM_LoadData)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

static void BM_SaveObject(benchmark::State& state) {
    BenchProfile p(false);
    for (auto _ : state) benchmark::DoNotOptimize(p.save->save_object());
}
BENCHMARK(BM_SaveObject)->Unit(benchmark::kMicrosecond);
