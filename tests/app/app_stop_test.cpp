// Starting and stopping the game as a player does: the real `velk` program in a child process,
// stopped by a signal or refused a window, and the shipped example input script.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/app.h"
#include "app/velk_child.h"
#include "support/temp_dir.h"

using namespace velk;
using velk::test::Child;
using velk::test::read_text;
using velk::test::TempDir;
using velk::test::VELK;

namespace {

// `rfind` with position 0 is a prefix test, so `save_data.json`, `save_data_editor.json` and their
// `.tmp` or `.bak` copies all count.
bool has_save_file(const std::string& dir) {
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind("save_data", 0) == 0) return true;
    return false;
}

}  // namespace

TEST(StopSignals, CtrlCAndSigtermEndAnUnboundedHeadlessRunAndKeepTheProfile) {
    ASSERT_TRUE(std::filesystem::exists(VELK)) << "build the velk program first";
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
        TempDir dir;
        // The child's output file lands in the data folder too; its name lacks the prefix
        // `has_save_file` looks for, so it can't pass for a save.
        Child game({"--headless", "--data-dir", dir.path()}, dir.file("out.txt"));
        ASSERT_GT(game.pid(), 0);
        // Waits up to 1000 * 20 ms = 20 s for the child to install its handler. A signal sent
        // before that would take the default action and kill it. `wait(0)` ends the loop early if
        // the child has already stopped.
        for (int i = 0; i < 1000 && !game.catches(sig) && !game.wait(0); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_FALSE(game.wait(0)) << read_text(dir.file("out.txt"));
        ASSERT_TRUE(game.catches(sig));
        // Well into its frames, with the sound device open.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ::kill(game.pid(), sig);
        // An empty status means the child outlived the 20 s.
        auto status = game.wait(20.0);
        ASSERT_TRUE(status) << "still running after the signal";
        // A process ended by the signal's default action has no exit code, so a normal exit is
        // checked before the code is read.
        EXPECT_TRUE(WIFEXITED(*status)) << "killed instead of ending";
        EXPECT_EQ(WEXITSTATUS(*status), 0) << read_text(dir.file("out.txt"));
        EXPECT_TRUE(has_save_file(dir.path()));
    }
}

TEST(StopSignals, PipesAndDeviceLinksInTheDataFolderNeitherHangNorCrashTheStart) {
    ASSERT_TRUE(std::filesystem::exists(VELK)) << "build the velk program first";
    // Every file the game reads at its start, in both builds' names: the save and its copies,
    // the checkpoint, the endergy log and the online, site, sign-in and game services settings.
    std::vector<std::string> names;
    // 4 bases * 2 suffixes * 3 copies = 24 names, and the list below adds 6, for 30 in all.
    for (const char* base : {"save_data", "run_save", "speedrun_save", "speedrun_run_save"})
        for (const char* twin : {".json", "_editor.json"})
            for (const char* copy : {"", ".tmp", ".bak"})
                names.push_back(std::string(base) + twin + copy);
    for (const char* n : {"endergy_log.txt", "online_settings.json", "site_settings.json",
                          "firebase_auth.json", "game_services.json", "banner_config.json"})
        names.push_back(n);
    // The two kinds trap a plain read differently: opening a pipe for reading blocks while nobody
    // writes to it, and `/dev/zero` never reaches an end, so reading it whole would fill memory.
    for (bool pipes : {true, false}) {
        SCOPED_TRACE(pipes ? "pipes" : "links to /dev/zero");
        TempDir dir;
        // A folder of its own keeps `out.txt` away from the planted entries.
        const std::string data = dir.file("data");
        ASSERT_TRUE(std::filesystem::create_directory(data));
        for (const auto& n : names) {
            const std::string path = data + "/" + n;
            ASSERT_EQ(pipes ? ::mkfifo(path.c_str(), 0600) : ::symlink("/dev/zero", path.c_str()),
                      0)
                << n;
        }
        Child game({"--headless", "--data-dir", data}, dir.file("out.txt"));
        ASSERT_GT(game.pid(), 0);
        for (int i = 0; i < 1000 && !game.catches(SIGTERM) && !game.wait(0); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_FALSE(game.wait(0)) << read_text(dir.file("out.txt"));
        // Past the reads of its start, into its frames.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        // Checked again after the pause, because a crash in the first frames would come after the
        // handler was installed.
        ASSERT_FALSE(game.wait(0)) << read_text(dir.file("out.txt"));
        ::kill(game.pid(), SIGTERM);
        auto status = game.wait(20.0);
        ASSERT_TRUE(status) << "still running after the signal: " << read_text(dir.file("out.txt"));
        EXPECT_TRUE(WIFEXITED(*status)) << read_text(dir.file("out.txt"));
        EXPECT_EQ(WEXITSTATUS(*status), 0) << read_text(dir.file("out.txt"));
        const std::string out = read_text(dir.file("out.txt"));
        // Shows that the start did come across the planted entries and turned them down, rather
        // than never opening them.
        EXPECT_NE(out.find("refused to read through a link or a special file"), std::string::npos)
            << out;
        // `symlink_status` looks at the entry itself without following it, so a link still in
        // place doesn't count as a regular file.
        EXPECT_TRUE(std::filesystem::is_regular_file(
            std::filesystem::symlink_status(data + "/save_data_editor.json")))
            << "a new save takes the place of the unreadable one";
    }
}

TEST(StopSignals, OnlyRunsAskedForSpeedAreUnpaced) {
    struct Case {
        bool headless;
        std::optional<int64_t> frames;
        std::optional<double> fixed_dt;
        bool paced;
    };
    // A fixed step lifts the pacing with or without a window, but a frame count does so only when
    // headless: a windowed run of 60 frames is still paced.
    const Case cases[] = {
        {false, std::nullopt, std::nullopt, true}, {true, std::nullopt, std::nullopt, true},
        {true, 60, std::nullopt, false},           {true, std::nullopt, 0.01, false},
        {false, 60, std::nullopt, true},           {false, std::nullopt, 0.01, false},
    };
    for (const Case& c : cases) {
        AppOptions o;
        o.headless = c.headless;
        o.frames = c.frames;
        o.fixed_dt = c.fixed_dt;
        EXPECT_EQ(paces_frames(o), c.paced)
            << c.headless << " " << c.frames.value_or(-1) << " " << c.fixed_dt.value_or(-1);
    }
}

TEST(StopSignals, WithoutADisplayTheWindowedGameSaysSoAndEnds) {
    ASSERT_TRUE(std::filesystem::exists(VELK)) << "build the velk program first";
    TempDir dir;
    // These variables are taken out of the child's environment. `SDL_VIDEODRIVER` goes with the
    // display names because it could select a driver that needs no display, and a window would
    // then open.
    Child game({"--data-dir", dir.path()}, dir.file("out.txt"),
               {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
    ASSERT_GT(game.pid(), 0);
    auto status = game.wait(30.0);
    ASSERT_TRUE(status) << "a game running with no window";
    ASSERT_TRUE(WIFEXITED(*status));
    // Code 1 here differs from the 2 that `run()` returns for an unusable input script.
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    EXPECT_NE(read_text(dir.file("out.txt")).find("no window could be opened; try --headless"),
              std::string::npos)
        << read_text(dir.file("out.txt"));
}

TEST(ExampleInputScript, TheReadmesScreenshotCommandRunsAsItStands) {
    const std::string script = std::string(VELK_SOURCE_DIR) + "/docs/examples/flow.txt";
    const std::string readme = read_text(std::string(VELK_SOURCE_DIR) + "/README.md");
    // Ties the README to the script run below, so that renaming either one alone fails here.
    EXPECT_NE(readme.find("--input-script docs/examples/flow.txt"), std::string::npos);
    std::string error;
    // Parsed separately first, so a broken example fails with the parser's own message, and an
    // empty one can't pass by doing nothing.
    auto parsed = InputScript::parse(read_text(script), error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_FALSE(parsed->events().empty());

    TempDir dir;
    AppOptions o;
    o.headless = true;
    // Headless with a frame count is one of the unpaced cases above, so the 60 frames don't wait
    // for real time.
    o.frames = 60;
    o.data_dir = dir.path();
    o.screenshot = dir.file("shot.png");
    o.input_script = script;
    std::string made_error;
    // Uses the desktop platform rather than the test one, as the real command would; a null result
    // leaves its reason in `made_error`. The data folder set above keeps the run's files in the
    // temporary folder.
    auto platform = make_desktop_platform(o, VELK.c_str(), made_error);
    ASSERT_TRUE(platform) << made_error;
    App app(o, std::move(platform));
    EXPECT_EQ(app.run(), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.file("shot.png")));
}
