// The layer check on a small source tree of its own: each way of spelling an include that goes
// against the table is refused with the line that names it, and the allowed ones pass.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

using velk::test::TempDir;

namespace {

struct CheckRun {
    int rc = 0;
    std::string output;
};

// Runs the check on `src` with the table hub -> menus, hud -> menus, media (engine/media,
// engine/net) at the bottom.
CheckRun check(const TempDir& dir) {
    const std::string table = dir.file("layers.txt");
    std::ofstream(table) << "media|engine/media,engine/net|\n"
                            "menus|menus|media\n"
                            "hud|hud|menus\n"
                            "hub|hub|menus\n";
    const std::string cmd = "python3 " + std::string(VELK_SOURCE_DIR) +
                            "/tools/check-layers/check_layers.py --table " + table + " --src " +
                            dir.file("src") + " 2>&1";
    CheckRun r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return {-1, "popen failed"};
    std::array<char, 512> buf{};
    while (std::fgets(buf.data(), int(buf.size()), p)) r.output += buf.data();
    r.rc = ::pclose(p);
    return r;
}

void write(const TempDir& dir, const std::string& rel, const std::string& text) {
    const std::filesystem::path path = dir.file("src/" + rel);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

}  // namespace

TEST(CheckLayers, EverySpellingOfAForbiddenIncludeIsRefused) {
    struct Case {
        const char* name;
        std::string file, include;
        std::string message;  // "" when allowed
    };
    const Case cases[] = {
        {"plain", "hub/a.cpp", "#include \"hud/hud.h\"",
         "src/hub/a.cpp:1: the hub layer includes \"hud/hud.h\" of the hud layer, which it may "
         "not use"},
        {"relative", "hub/a.cpp", "#include \"../hud/hud.h\"",
         "src/hub/a.cpp:1: the hub layer includes \"../hud/hud.h\" of the hud layer, which it "
         "may not use"},
        {"angle brackets", "hub/a.cpp", "#include <hud/hud.h>",
         "src/hub/a.cpp:1: the hub layer includes <hud/hud.h> of the hud layer, which it may not "
         "use"},
        {"SDL in a screen", "menus/m.cpp", "#include <SDL2/SDL.h>",
         "src/menus/m.cpp:1: includes <SDL2/SDL.h>: only src/engine/media and src/engine/net "
         "talk to SDL and curl"},
        {"an SDL companion", "hud/h.cpp", "#include \"SDL_image.h\"",
         "src/hud/h.cpp:1: includes \"SDL_image.h\": only src/engine/media and src/engine/net "
         "talk to SDL and curl"},
        {"curl in a screen", "hub/a.cpp", "#include <curl/curl.h>",
         "src/hub/a.cpp:1: includes <curl/curl.h>: only src/engine/media and src/engine/net talk "
         "to SDL and curl"},
        {"allowed: a lower layer", "hub/a.cpp", "#include \"menus/menu_host.h\"", ""},
        {"allowed: relative within the layer", "hub/a.cpp", "#include \"./b.h\"", ""},
        {"allowed: SDL in media", "engine/media/w.cpp", "#include <SDL2/SDL.h>", ""},
        {"allowed: curl in net", "engine/net/h.cpp", "#include <curl/curl.h>", ""},
        {"allowed: the standard library", "hub/a.cpp", "#include <vector>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write(dir, "hud/hud.h", "#pragma once\n");
        write(dir, "menus/menu_host.h", "#pragma once\n");
        write(dir, "hub/b.h", "#pragma once\n");
        write(dir, c.file, c.include + "\n");
        const CheckRun r = check(dir);
        if (c.message.empty()) {
            EXPECT_EQ(r.rc, 0);
            EXPECT_EQ(r.output, "");
        } else {
            EXPECT_NE(r.rc, 0);
            EXPECT_EQ(r.output, c.message + "\n");
        }
    }
}
