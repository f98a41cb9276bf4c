// velk-sim inspect names the copy the game loads even when the game's own start-up save is
// halfway through its renames while the report is made.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>

#include "app/velk_sim.h"
#include "engine/data_dir.h"
#include "support/temp_dir.h"

using namespace velk;
using namespace std::chrono_literals;
using velk::test::TempDir;

namespace {

// What the folder saw: the main file moved aside by a save, and a read of it after the load.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    int main_reads = 0;
    int moved_aside = 0;
    bool read_while_aside = false;
};

// The disk folder, holding a save between its two renames until the main file is read again
// (or two seconds pass), and holding any read after the load until a save has moved the main
// file aside: the moment a report read after the start meets the start's own save.
class BetweenRenames : public FsDataDir {
public:
    BetweenRenames(const std::string& dir, Logger& log, Gate& gate)
        : FsDataDir(dir, log), gate_(gate) {}

    std::optional<std::string> read(std::string_view name, size_t max_bytes) override {
        if (name != "save_data.json") return FsDataDir::read(name, max_bytes);
        std::unique_lock lock(gate_.mutex);
        const bool after_load = ++gate_.main_reads >= 2;
        if (after_load) gate_.changed.wait_for(lock, 10s, [&] { return gate_.moved_aside > 0; });
        lock.unlock();
        auto text = FsDataDir::read(name, max_bytes);
        lock.lock();
        if (after_load && gate_.moved_aside > 0) gate_.read_while_aside = true;
        gate_.changed.notify_all();
        return text;
    }
    bool rename(std::string_view from, std::string_view to) override {
        const bool ok = FsDataDir::rename(from, to);
        if (ok && from == "save_data.json" && to == "save_data.json.bak") {
            std::unique_lock lock(gate_.mutex);
            ++gate_.moved_aside;
            gate_.changed.notify_all();
            gate_.changed.wait_for(lock, 2s, [&] { return gate_.read_while_aside; });
        }
        return ok;
    }

private:
    Gate& gate_;
};

}  // namespace

TEST(VelkSimInspect, AGoodProfileIsReportedAsTheMainFileWhileTheStartsSaveRenamesIt) {
    TempDir dir;
    // Two realities completed with an item below them: the load raises its reality level and
    // asks for a save at once.
    std::ofstream(dir.file("save_data.json"))
        << R"({"gold": 4321, "simulations_completed": 2, "collected_equipment_ids": ["sword"],
              "saved_at": 1767000000})";
    Gate gate;
    SimInspectConfig cfg{dir.path(), VELK_SOURCE_DIR, false};
    cfg.open_folder = [&gate](const std::string& d, Logger& log) -> std::unique_ptr<DataDir> {
        return std::make_unique<BetweenRenames>(d, log, gate);
    };
    const SimOutcome out = sim_inspect(cfg);
    ASSERT_EQ(out.exit_code, 0) << out.error;
    EXPECT_GE(gate.moved_aside, 1) << "the start's save moved the main file aside";
    EXPECT_EQ(out.report["loaded_from"], "main");
    EXPECT_EQ(out.report["summary"]["normal"]["sims"], 2);
}
