// velk.sh as a player types it: `play` builds in the project folder but starts the game where
// the command was typed. The builder and the package check are stand-ins here, the script is
// the real one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/temp_dir.h"

using velk::test::TempDir;

namespace {

void write_program(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
    ::chmod(path.c_str(), 0755);
}

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST(VelkScript, PlayStartsTheGameWhereTheCommandWasTyped) {
    TempDir root;
    const std::string project = root.file("project"), caller = root.file("caller"),
                      stubs = root.file("stubs");
    for (const auto& d : {project + "/build/release", caller, stubs})
        std::filesystem::create_directories(d);
    std::filesystem::copy_file(std::string(VELK_SOURCE_DIR) + "/velk.sh", project + "/velk.sh");
    ::chmod((project + "/velk.sh").c_str(), 0755);
    // Every package is there and building does nothing; the "game" tells where it started.
    write_program(stubs + "/dpkg-query", "#!/bin/sh\nprintf 'install ok installed'\n");
    write_program(stubs + "/cmake", "#!/bin/sh\nexit 0\n");
    const std::string report = root.file("report.txt");
    write_program(project + "/build/release/velk",
                  "#!/bin/sh\npwd > '" + report + "'\nprintf '%s\\n' \"$@\" >> '" + report + "'\n");

    const std::string command = "cd '" + caller + "' && PATH='" + stubs +
                                "':/usr/bin:/bin ../project/velk.sh play --screenshot shot.png "
                                "--input-script=flow.txt >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(read_text(report), caller + "\n--screenshot\nshot.png\n--input-script=flow.txt\n");
}
