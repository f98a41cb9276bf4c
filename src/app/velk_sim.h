#pragma once
// velk-sim: the game's rules without a screen, over the game's own start-up. `run` plays a
// seeded run with a simple policy (creatures of the current tier drawn by spawn weight from the
// creature definitions and killed one by one, the first choice of every offer, bosses that
// fall after ten hits) over a data folder and reports it as one JSON object; `inspect` reports
// what a profile folder holds, working on a copy so the folder is left as it was.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/json.h"

namespace velk {

struct SimRunConfig {
    std::string data_dir;
    std::string resources_root;
    bool dev_files = false;  // the `_editor` twins of the development environment
    static constexpr uint64_t DEFAULT_SEED = 1;
    // The run's random seed; a resume without one takes the seed its run started with.
    std::optional<uint64_t> seed;
    double now_unix = 1767225600.0;  // 2026-01-01 00:00 UTC
    bool resume = false;
    std::optional<int64_t> until_tier;  // stop on reaching this tier
    int64_t max_kills = 20000;          // kills played in this session before it stops
};

class DataDir;
class Logger;
// Opens the data folder at `dir` for the game (a disk folder when none is given).
using SimFolderOpener = std::function<std::unique_ptr<DataDir>(const std::string& dir, Logger&)>;

struct SimInspectConfig {
    std::string data_dir;
    std::string resources_root;
    bool dev_files = false;
    SimFolderOpener open_folder = {};  // tests: a folder that watches what the game does
};

struct SimOutcome {
    int exit_code = 0;  // 0 fine, 2 bad arguments or folder, 3 a broken invariant
    Json report;        // the printed object; empty when `error` is set
    std::string error;
};

SimOutcome sim_run(const SimRunConfig& config);
SimOutcome sim_inspect(const SimInspectConfig& config);

// Parses the command line (without the program name) and runs it; prints the report on `out`
// and any message on `err`; returns the exit code.
int velk_sim_main(const std::vector<std::string>& args, const std::string& resources_root,
                  bool dev_files, std::ostream& out, std::ostream& err);

}  // namespace velk
