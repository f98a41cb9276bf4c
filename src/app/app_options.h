#pragma once
// Command-line options of the game executable.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace velk {

struct AppOptions {
    bool headless = false;
    std::optional<int64_t> frames;   // quit after this many frames
    std::optional<double> fixed_dt;  // seconds per frame instead of the real clock
    std::optional<uint64_t> seed;
    std::optional<std::string> data_dir;
    std::optional<double> now_unix;  // the UTC clock starts here
    std::optional<std::string> screenshot;
    std::optional<std::string> input_script;
    bool show_help = false;
    bool show_version = false;
};

struct OptionsError {
    std::string message;
};

// Parses argv[1..]; a bad flag or value gives a message for the player.
std::variant<AppOptions, OptionsError> parse_app_options(const std::vector<std::string>& args);

std::string app_usage();

// Whether the frame loop waits out each frame's real time: always, except with --fixed-dt
// (as fast as it goes) and for a headless run bounded by --frames. An unbounded headless run
// is paced too, so that it does not keep a core busy.
bool paces_frames(const AppOptions& opts);

// The data folder: --data-dir, else VELK_DATA_DIR, else $XDG_DATA_HOME/velk, else
// ~/.local/share/velk.
std::string resolve_data_dir(const AppOptions& opts);

}  // namespace velk
