// The layer checks. The include check reads a small source tree of its own; the pass over the
// compiled code builds a small layered project with CMake and Ninja through the same CMake code
// as the game, once for each way code can reach a layer it may not use, disguised so that its
// include lines do not show it or so that only a layer allowed it compiles the header that does.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

using velk::test::TempDir;
namespace fs = std::filesystem;

namespace {

// Used twice: to find the checker script, and in place of @CHECKS@ in the small project's
// CMakeLists.txt, so that project includes the same layers.cmake as the game.
const std::string kChecks = std::string(VELK_SOURCE_DIR) + "/tools/check-layers";
const std::string kChecker = kChecks + "/check_layers.py";

// What a command left behind. The tests compare both parts, because a status alone does not tell a
// refusal from a fault that happens to exit with the same number.
struct Ran {
    int status = -1;  // the exit status, -1 when the command did not exit by itself
    std::string output;
};

// The command goes to the shell as written, so a caller quotes whatever the shell would otherwise
// interpret. Error output is merged into the normal output, so messages are caught whichever
// stream they were written to.
Ran run(const std::string& cmd) {
    Ran r;
    FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return {-1, "popen failed"};
    // A line longer than 511 characters arrives in several pieces, which are simply joined again
    // in the output.
    std::array<char, 512> buf{};
    while (std::fgets(buf.data(), int(buf.size()), p)) r.output += buf.data();
    // pclose waits for the command to end and returns a wait status, not the exit status: an exit
    // with 1 usually arrives as 256. The macros unpack it, and an end by a signal becomes -1.
    const int wait = ::pclose(p);
    r.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    return r;
}

// Creates the folders on the way and overwrites an existing file. The stream is a temporary,
// closed at the end of the statement, so a command started next reads the complete text.
void write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
}

// Replaces every occurrence. The search goes on behind the inserted text, so a replacement that
// contains `from` is not replaced again. `from` must not be empty, as an empty text is found at
// every position and the loop would not end. Example: "a b c" with " " to "|" gives "a|b|c".
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Matches a whole line, not a part of one. The newline put in front lets the first line of the
// output match as well; the last line matches only if the output ends with a newline.
bool has_line(const std::string& output, const std::string& line) {
    return ("\n" + output).find("\n" + line + "\n") != std::string::npos;
}

// Runs the include check on `dir`/src with the table hub -> menus, hud -> menus, media
// (engine/media, engine/net; SDL and curl) at the bottom.
Ran check_includes(const TempDir& dir) {
    // Each row reads name, folders, layers it may use, outside libraries it may use, split by "|"
    // with commas inside a field. The table lies beside src, not in it, so it is no part of the
    // tree that is checked.
    const std::string table = dir.file("layers.txt");
    std::ofstream(table) << "media|engine/media,engine/net||SDL,curl\n"
                            "menus|menus|media|\n"
                            "hud|hud|menus|\n"
                            "hub|hub|menus|\n";
    return run("python3 " + kChecker + " --table " + table + " --src " + dir.file("src"));
}

}  // namespace

TEST(CheckLayers, EverySpellingOfAForbiddenIncludeIsRefused) {
    // One source file put into a fresh tree, and the exact output expected for it. The name
    // appears only in the trace of a failure, so it may contain spaces.
    struct Case {
        const char* name;
        std::string file, text;  // @SRC@ is the tree's src folder
        std::string message;     // "" when allowed; @SRC@ as above
        const char* link = nullptr;  // a folder link made first: "link=>target" under src/
    };
    const Case cases[] = {
        {"plain", "hub/a.cpp", "#include \"hud/hud.h\"",
         "src/hub/a.cpp:1: the hub layer includes \"hud/hud.h\" of the hud layer, which it may "
         "not use"},
        {"relative", "hub/a.cpp", "#include \"../hud/hud.h\"",
         "src/hub/a.cpp:1: the hub layer includes \"../hud/hud.h\" of the hud layer, which it "
         "may not use"},
        {"out of src and back", "hub/a.cpp", "#include \"../../src/hud/hud.h\"",
         "src/hub/a.cpp:1: the hub layer includes \"../../src/hud/hud.h\" of the hud layer, "
         "which it may not use"},
        {"absolute", "hub/a.cpp", "#include \"@SRC@/hud/hud.h\"",
         "src/hub/a.cpp:1: the hub layer includes \"@SRC@/hud/hud.h\" of the hud layer, which "
         "it may not use"},
        {"angle brackets", "hub/a.cpp", "#include <hud/hud.h>",
         "src/hub/a.cpp:1: the hub layer includes <hud/hud.h> of the hud layer, which it may not "
         "use"},
        {"a line splice", "hub/a.cpp", "// doors\n#include \\\n  \"hud/hud.h\"",
         "src/hub/a.cpp:2: the hub layer includes \"hud/hud.h\" of the hud layer, which it may "
         "not use"},
        {"a comment in the directive", "hub/a.cpp", "#/**/include /* x */ \"hud/hud.h\"",
         "src/hub/a.cpp:1: the hub layer includes \"hud/hud.h\" of the hud layer, which it may "
         "not use"},
        {"an .inc file", "hub/doors.inc", "#include \"hud/hud.h\"",
         "src/hub/doors.inc:1: the hub layer includes \"hud/hud.h\" of the hud layer, which it "
         "may not use"},
        {"an .hpp file", "hub/doors.hpp", "#include \"hud/hud.h\"",
         "src/hub/doors.hpp:1: the hub layer includes \"hud/hud.h\" of the hud layer, which it "
         "may not use"},
        {"a folder link", "hub/a.cpp", "#include \"hub/overlay/hud.h\"",
         "src/hub/a.cpp:1: the hub layer includes \"hub/overlay/hud.h\" of the hud layer, which "
         "it may not use",
         "hub/overlay=>../hud"},
        {"SDL in a screen", "menus/m.cpp", "#include <SDL2/SDL.h>",
         "src/menus/m.cpp:1: the menus layer includes <SDL2/SDL.h> of SDL, which only the media "
         "layer may use"},
        {"SDL spelled from the current folder", "menus/m.cpp", "#include <./SDL2/SDL.h>",
         "src/menus/m.cpp:1: the menus layer includes <./SDL2/SDL.h> of SDL, which only the "
         "media layer may use"},
        {"an SDL companion", "hud/h.cpp", "#include \"SDL_image.h\"",
         "src/hud/h.cpp:1: the hud layer includes \"SDL_image.h\" of SDL, which only the media "
         "layer may use"},
        {"curl in a screen", "hub/a.cpp", "#include <curl/curl.h>",
         "src/hub/a.cpp:1: the hub layer includes <curl/curl.h> of curl, which only the media "
         "layer may use"},
        {"allowed: a lower layer", "hub/a.cpp", "#include \"menus/menu_host.h\"", ""},
        {"allowed: relative within the layer", "hub/a.cpp", "#include \"./b.h\"", ""},
        {"allowed: SDL in media", "engine/media/w.cpp", "#include <SDL2/SDL.h>", ""},
        {"allowed: curl in net", "engine/net/h.cpp", "#include <curl/curl.h>", ""},
        {"allowed: the standard library", "hub/a.cpp", "#include <vector>", ""},
        {"allowed: an include in a comment", "hub/a.cpp",
         "/* once:\n#include \"hud/hud.h\"\n*/\n// #include \"hud/hud.h\"", ""},
        {"allowed: an include in a string", "hub/a.cpp",
         "const char* s = R\"(\n#include \"hud/hud.h\"\n)\";", ""},
        {"allowed: an include under #if 0", "hub/a.cpp",
         "#if 0 // kept for later\n#include \"hud/hud.h\"\n#endif", ""},
        {"allowed: the #else of #if 1, nested", "hub/a.cpp",
         "#ifdef VELK_X\n#if (1)\n#else\n#include \"hud/hud.h\"\n#endif\n#endif", ""},
        {"allowed: an #elif after a branch taken", "hub/a.cpp",
         "#if 1\n#elif VELK_X\n#include \"hud/hud.h\"\n#endif", ""},
        {"the #else of #if 0", "hub/a.cpp", "#if 0\n#else\n#include \"hud/hud.h\"\n#endif",
         "src/hub/a.cpp:3: the hub layer includes \"hud/hud.h\" of the hud layer, which it may "
         "not use"},
        {"a condition it cannot tell", "hub/a.cpp",
         "#if VELK_X\n#elif 0\n#else\n#include \"hud/hud.h\"\n#endif",
         "src/hub/a.cpp:4: the hub layer includes \"hud/hud.h\" of the hud layer, which it may "
         "not use"},
        {"an #ifdef", "hub/a.cpp", "#ifdef VELK_HUD\n#include \"hud/hud.h\"\n#endif",
         "src/hub/a.cpp:2: the hub layer includes \"hud/hud.h\" of the hud layer, which it may "
         "not use"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tree for each case, so files and links of one case cannot influence the next.
        TempDir dir;
        const std::string src = dir.file("src");
        write(src + "/hud/hud.h", "#pragma once\n");
        write(src + "/menus/menu_host.h", "#pragma once\n");
        // Besides being a target for "./b.h", this creates src/hub, which must exist before a link
        // can be made inside it.
        write(src + "/hub/b.h", "#pragma once\n");
        if (c.link) {
            const std::string link = c.link;
            const size_t arrow = link.find("=>");
            // For "hub/overlay=>../hud" the arrow is at 11, giving the link "hub/overlay" and the
            // target "../hud". A relative target is resolved from the folder that holds the link,
            // here src/hub, so it leads to src/hud.
            fs::create_directory_symlink(link.substr(arrow + 2), src + "/" + link.substr(0, arrow));
        }
        // @SRC@ stands in for the temporary folder, whose path is known only at run time; the same
        // replacement is made in the expected message.
        write(src + "/" + c.file, replaced(c.text, "@SRC@", src) + "\n");
        const Ran r = check_includes(dir);
        // An allowed case must be silent as well as succeed. A refused one is compared with the
        // whole output, so a second or repeated message fails the test too.
        if (c.message.empty()) {
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.output, "");
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.output, replaced(c.message, "@SRC@", src) + "\n");
        }
    }
}

// The table itself: a layer may use only layers below it, so a circle is refused, by either
// pass, before any file is read.
TEST(CheckLayers, ACircleInTheTableIsRefused) {
    // The table is the only thing that varies here.
    struct Case {
        const char* name;
        std::string table;
        std::string message;  // "" when the table is sound
    };
    // The message names only the layers on the circle: in the third table a uses base and c, c
    // uses b and b uses a, so base is not mentioned. Two separate circles are both reported in one
    // run. In the diamond, d reaches a by way of b and of c, but no path leads back to where it
    // started, so meeting a layer twice is not a circle.
    const Case cases[] = {
        {"two layers", "a|a|b\nb|b|a\n",
         "layers.txt: the a and b layers use each other (a -> b -> a); a layer may use only "
         "layers below it"},
        {"a layer on itself", "a|a|a\n",
         "layers.txt: the a layer uses itself; a layer may use only layers below it"},
        {"three, under a sound one", "base|base|\na|a|base,c\nb|b|a\nc|c|b\n",
         "layers.txt: the a, b and c layers use each other (a -> c -> b -> a); a layer may use "
         "only layers below it"},
        {"two circles", "a|a|b\nb|b|a\nc|c|d\nd|d|c\n",
         "layers.txt: the a and b layers use each other (a -> b -> a); a layer may use only "
         "layers below it\n"
         "layers.txt: the c and d layers use each other (c -> d -> c); a layer may use only "
         "layers below it"},
        {"allowed: a diamond", "a|a|\nb|b|a\nc|c|a\nd|d|b,c\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The one source file includes nothing, so a refusal can come only from the table.
        write(dir.file("src/a/a.h"), "#pragma once\n");
        std::ofstream(dir.file("layers.txt")) << c.table;
        const Ran r = run("python3 " + kChecker + " --table " + dir.file("layers.txt") +
                          " --src " + dir.file("src"));
        if (c.message.empty()) {
            EXPECT_EQ(r.status, 0) << r.output;
            EXPECT_EQ(r.output, "");
        } else {
            EXPECT_EQ(r.status, 1) << r.output;
            EXPECT_EQ(r.output, c.message + "\n");
        }
    }
}

// CTest's refusal test passes on exit status 1 with exactly the expected message, so a check
// that crashes (a Python fault, which exits 1 too when left to itself) fails it.
TEST(CheckLayers, TheRefusalTestFailsWhenTheCheckCrashes) {
    // A small tree whose check is expected to be refused, with the expected message next to it in
    // refused.txt.
    const std::string fixture = std::string(VELK_SOURCE_DIR) + "/tests/fixtures/layers";
    const std::string args = " --table " + fixture + "/layers.txt --src " + fixture + "/src";
    // Runs a command through the script that judges refusals; status 0 means the command refused
    // as expected. The command's spaces become "|" so that it travels as one value, and the single
    // quotes keep the shell from reading those as pipes. The -D settings come before -P because
    // CMake defines them only for a script named after them.
    const auto refusal_test = [&](const std::string& command) {
        return run(std::string(VELK_CMAKE_COMMAND) + " '-DCOMMAND=" + replaced(command, " ", "|") +
                   "' -DEXPECTED=" + fixture + "/refused.txt -P " + VELK_SOURCE_DIR +
                   "/tests/tools/expect_refusal.cmake");
    };
    // The check as CTest runs it: refused, and the test passes.
    const Ran refused = refusal_test("python3 " + kChecker + args);
    EXPECT_EQ(refused.status, 0) << refused.output;

    // The same check with a fault of its own (its folder walk breaks): it reports the fault
    // with a status of its own, and the refusal test fails.
    TempDir dir;
    // os.walk is replaced before the checker runs in the same Python process, so the checker finds
    // None there and calling it raises an error. The run_name makes its main part run as if it had
    // been started directly, and the arguments after the script's name reach it unchanged.
    write(dir.file("crash.py"), "import os, runpy, sys\n"
                                "os.walk = None\n"
                                "runpy.run_path('" + kChecker + "', run_name='__main__')\n");
    // First run without the refusal script, to see the checker's own status: 70 for a fault,
    // distinct from the 1 of a refusal.
    const Ran crash = run("python3 " + dir.file("crash.py") + args);
    EXPECT_EQ(crash.status, 70) << crash.output;
    EXPECT_NE(crash.output.find("Traceback"), std::string::npos) << crash.output;
    const Ran crashed = refusal_test("python3 " + dir.file("crash.py") + args);
    EXPECT_NE(crashed.status, 0) << crashed.output;
    // The reason is checked too, so the test does not pass merely because the refusal script
    // failed over something else.
    EXPECT_NE(crashed.output.find("expected a refusal (exit status 1), got 70"),
              std::string::npos) << crashed.output;

    // A fault that exits 1 with a traceback in place of the refusal fails it too.
    write(dir.file("fault.py"), "import sys\n"
                                "sys.stderr.write('Traceback (most recent call last):\\n')\n"
                                "sys.exit(1)\n");
    // Here the status is the expected 1, so only the comparison of the message can tell this fault
    // from a refusal.
    const Ran faulted = refusal_test("python3 " + dir.file("fault.py") + args);
    EXPECT_NE(faulted.status, 0) << faulted.output;
    EXPECT_NE(faulted.output.find("but the check said"), std::string::npos) << faulted.output;
    EXPECT_NE(faulted.output.find("Traceback"), std::string::npos) << faulted.output;
}

namespace {

// A small game in the game's own layout: engine -> media (SDL) -> menus -> hud, hub -> app,
// with a program over app.
const std::vector<std::pair<std::string, std::string>> kProject = {
    {"CMakeLists.txt",
     "cmake_minimum_required(VERSION 3.20)\n"
     "project(layered CXX)\n"
     "set(CMAKE_CXX_STANDARD 20)\n"
     "include(@CHECKS@/layers.cmake)\n"
     "velk_layer(engine DIRS engine)\n"
     "target_include_directories(velk_engine PUBLIC src)\n"
     "velk_layer(media DIRS engine/media DEPS engine USES SDL)\n"
     "velk_layer(menus DIRS menus DEPS media)\n"
     "velk_layer(hud DIRS hud DEPS menus)\n"
     "velk_layer(hub DIRS hub DEPS menus)\n"
     "velk_layer(app DIRS app DEPS hub hud EXCLUDE app/main.cpp)\n"
     "add_library(game INTERFACE)\n"
     "target_link_libraries(game INTERFACE velk_app)\n"
     "add_executable(layered src/app/main.cpp)\n"
     "target_link_libraries(layered PRIVATE game)\n"
     "velk_layer_checks(game PROGRAMS layered)\n"},
    {"src/engine/clock.h", "#pragma once\nnamespace velk { int ticks(); }\n"},
    {"src/engine/clock.cpp", "#include \"engine/clock.h\"\nint velk::ticks() { return 1; }\n"},
    {"src/engine/media/window.h",
     "#pragma once\n#include \"engine/clock.h\"\nnamespace velk { int window_width(); }\n"},
    {"src/engine/media/window.cpp",
     "#include \"engine/media/window.h\"\n#include <SDL2/SDL.h>\n"
     "int velk::window_width() { return ticks() + SDL_MAJOR_VERSION; }\n"},
    {"src/menus/menu.h",
     "#pragma once\n#include \"engine/media/window.h\"\nnamespace velk {\nint menu_width();\n"
     "inline int menu_half() { return window_width() / 2; }  // calls down: lawful\n}\n"},
    {"src/menus/menu.cpp",
     "#include \"menus/menu.h\"\nint velk::menu_width() { return window_width(); }\n"},
    {"src/hud/hud.h", "#pragma once\n#include \"menus/menu.h\"\nnamespace velk { int hud_score(); }\n"},
    {"src/hud/hud.cpp", "#include \"hud/hud.h\"\nint velk::hud_score() { return menu_width(); }\n"},
    {"src/hub/hub.h", "#pragma once\nnamespace velk { int hub_doors(); }\n"},
    {"src/hub/hub.cpp",
     "#include \"hub/hub.h\"\n#include \"menus/menu.h\"\n"
     "int velk::hub_doors() { return menu_width(); }\n"},
    {"src/app/app.h", "#pragma once\nnamespace velk { int app_start(); }\n"},
    {"src/app/app.cpp",
     "#include \"app/app.h\"\n#include \"hub/hub.h\"\n#include \"hud/hud.h\"\n"
     "int velk::app_start() { return hub_doors() + hud_score(); }\n"},
    {"src/app/main.cpp", "#include \"app/app.h\"\nint main() { return velk::app_start() == 0; }\n"},
};

// The hub's source with `line` after its two includes (line 3).
std::string hub_with(const std::string& line, const std::string& body = "menu_width()") {
    return "#include \"hub/hub.h\"\n#include \"menus/menu.h\"\n" + line +
           "\nint velk::hub_doors() { return " + body + "; }\n";
}

// One way to reach a forbidden layer, with the verdict of each pass. The files replace whole files
// of the project or add new ones. The include check can name a line, while the pass over the
// compiled code names the file only.
struct Disguise {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // over the project; @SRC@ is its src
    std::string include_fault;  // what the include check says; "" when it cannot see it
    std::string built_fault;    // what the pass over the compiled code says; @SDL@ is SDL.h
    const char* link = nullptr;  // a folder link made first: "link=>target" under src/
};

// Names a disguise in test listings.
[[maybe_unused]] void PrintTo(const Disguise& d, std::ostream* os) { *os << d.name; }

const std::string kHubReadsHud =
    "src/hub/hub.cpp: the hub layer reads src/hud/hud.h of the hud layer, which it may not use";

// An empty include fault marks what include lines cannot show: a header named by a macro, SDL
// included lawfully by media and passed on through window.h to menu.cpp, or a function declared by
// hand with no include at all. In the last kind the compiled code still refers to the function, so
// velk::hud_score() can be traced to src/hud/hud.cpp. In the inline case app.cpp compiles the call
// and app may use hud, yet the fault belongs to menus, whose header contains it.
const Disguise kDisguises[] = {
    {"plain", {{"src/hub/hub.cpp", hub_with("#include \"hud/hud.h\"")}},
     "src/hub/hub.cpp:3: the hub layer includes \"hud/hud.h\" of the hud layer, which it may not "
     "use",
     kHubReadsHud},
    {"out_of_src_and_back", {{"src/hub/hub.cpp", hub_with("#include \"../../src/hud/hud.h\"")}},
     "src/hub/hub.cpp:3: the hub layer includes \"../../src/hud/hud.h\" of the hud layer, which "
     "it may not use",
     kHubReadsHud},
    {"absolute_path", {{"src/hub/hub.cpp", hub_with("#include \"@SRC@/hud/hud.h\"")}},
     "src/hub/hub.cpp:3: the hub layer includes \"@SRC@/hud/hud.h\" of the hud layer, which it "
     "may not use",
     kHubReadsHud},
    {"macro_include",
     {{"src/hub/hub.cpp", hub_with("#define VELK_SCREEN \"hud/hud.h\"\n#include VELK_SCREEN")}},
     "", kHubReadsHud},
    {"line_splice", {{"src/hub/hub.cpp", hub_with("#include \\\n\"hud/hud.h\"")}},
     "src/hub/hub.cpp:3: the hub layer includes \"hud/hud.h\" of the hud layer, which it may not "
     "use",
     kHubReadsHud},
    {"comment_in_the_directive", {{"src/hub/hub.cpp", hub_with("#/**/include \"hud/hud.h\"")}},
     "src/hub/hub.cpp:3: the hub layer includes \"hud/hud.h\" of the hud layer, which it may not "
     "use",
     kHubReadsHud},
    {"inc_file",
     {{"src/hub/screens.inc", "#include \"hud/hud.h\"\n"},
      {"src/hub/hub.cpp", hub_with("#include \"hub/screens.inc\"")}},
     "src/hub/screens.inc:1: the hub layer includes \"hud/hud.h\" of the hud layer, which it may "
     "not use",
     kHubReadsHud},
    {"hpp_file",
     {{"src/hub/screens.hpp", "#pragma once\n#include \"hud/hud.h\"\n"},
      {"src/hub/hub.cpp", hub_with("#include \"hub/screens.hpp\"")}},
     "src/hub/screens.hpp:2: the hub layer includes \"hud/hud.h\" of the hud layer, which it may "
     "not use",
     kHubReadsHud},
    {"folder_link", {{"src/hub/hub.cpp", hub_with("#include \"hub/overlay/hud.h\"")}},
     "src/hub/hub.cpp:3: the hub layer includes \"hub/overlay/hud.h\" of the hud layer, which it "
     "may not use",
     "src/hub/hub.cpp: the hub layer reads src/hud/hud.h (as src/hub/overlay/hud.h) of the hud "
     "layer, which it may not use",
     "hub/overlay=>../hud"},
    {"sdl_from_the_current_folder",
     {{"src/menus/menu.cpp",
       "#include \"menus/menu.h\"\n#include <./SDL2/SDL.h>\n"
       "int velk::menu_width() { return window_width(); }\n"}},
     "src/menus/menu.cpp:2: the menus layer includes <./SDL2/SDL.h> of SDL, which only the media "
     "layer may use",
     "src/menus/menu.cpp: the menus layer reads @SDL@ of SDL, which only the media layer may use"},
    {"sdl_through_an_engine_header",
     {{"src/engine/media/window.h",
       "#pragma once\n#include \"engine/clock.h\"\n#include <SDL2/SDL.h>\n"
       "namespace velk { int window_width(); }\n"}},
     "",
     "src/menus/menu.cpp: the menus layer reads @SDL@ of SDL (through "
     "src/engine/media/window.h), which only the media layer may use"},
    {"hud_function_declared_by_hand",
     {{"src/hub/hub.cpp", hub_with("namespace velk { int hud_score(); }", "hud_score()")}},
     "",
     "src/hub/hub.cpp: the hub layer uses velk::hud_score() of the hud layer (defined in "
     "src/hud/hud.cpp), which it may not use"},
    // A header is judged by its own folder, though only objects of a layer above include it.
    {"lower_header_reaches_up_through_a_macro",
     {{"src/menus/overlay.h",
       "#pragma once\n#define VELK_OVERLAY \"hud/hud.h\"\n#include VELK_OVERLAY\n"},
      {"src/hud/hud.cpp",
       "#include \"hud/hud.h\"\n#include \"menus/overlay.h\"\n"
       "int velk::hud_score() { return menu_width(); }\n"}},
     "",
     "src/menus/overlay.h: the menus layer reads src/hud/hud.h of the hud layer, which it may not "
     "use"},
    {"lower_header_calls_up_inline",
     {{"src/menus/score.h",
       "#pragma once\nnamespace velk {\nint hud_score();\n"
       "inline int menu_score() { return hud_score() + 1; }\n}\n"},
      {"src/app/app.cpp",
       "#include \"app/app.h\"\n#include \"hub/hub.h\"\n#include \"hud/hud.h\"\n"
       "#include \"menus/score.h\"\n"
       "int velk::app_start() { return hub_doors() + menu_score(); }\n"}},
     "",
     "src/menus/score.h: the menus layer uses velk::hud_score() of the hud layer (defined in "
     "src/hud/hud.cpp), which it may not use"},
    {"sdl_function_declared_by_hand",
     {{"src/menus/menu.cpp",
       "#include \"menus/menu.h\"\nextern \"C\" unsigned SDL_GetTicks(void);\n"
       "int velk::menu_width() { return window_width() + int(SDL_GetTicks()); }\n"}},
     "", "src/menus/menu.cpp: the menus layer uses SDL_GetTicks of SDL, which only the media layer "
         "may use"},
};

// Builds the small project in a temporary folder of its own. The order is make, then configure,
// then either check_includes or build_it: the include check reads the layer table from the build
// folder, which is there only after configuring.
class LayeredProject : public testing::Test {
protected:
    // Writes the project with `changes` over it into the temp folder.
    void make(const std::vector<std::pair<std::string, std::string>>& changes,
              const char* link = nullptr) {
        // The base project goes first, because the link needs its parent folder to exist and the
        // changes must overwrite the base files. For example, a changed src/hub/hub.cpp replaces
        // the lawful one written here.
        for (const auto& [rel, text] : kProject)
            write(dir_.file(rel), replaced(text, "@CHECKS@", kChecks));
        if (link) {
            const std::string l = link;
            const size_t arrow = l.find("=>");
            fs::create_directory_symlink(l.substr(arrow + 2), src() + "/" + l.substr(0, arrow));
        }
        // A file that the project does not have, such as src/hub/screens.inc, is simply added.
        for (const auto& [rel, text] : changes) write(dir_.file(rel), replaced(text, "@SRC@", src()));
    }
    // The compiler and Ninja are passed by path, so CMake does not search for others. The switch
    // decides whether the build itself runs the include check; the pass over the compiled code is
    // not affected by it.
    Ran configure(bool include_check) {
        return run(std::string(VELK_CMAKE_COMMAND) + " -S " + dir_.path() + " -B " + build() +
                   " -G Ninja -DCMAKE_MAKE_PROGRAM=" + VELK_NINJA +
                   " -DCMAKE_CXX_COMPILER=" + VELK_CXX_COMPILER +
                   " -DVELK_CHECK_LAYER_INCLUDES=" + (include_check ? "ON" : "OFF"));
    }
    // A refusal by a check makes the build fail, so it shows in the status, and its message stands
    // among the build's other output.
    Ran build_it() { return run(std::string(VELK_CMAKE_COMMAND) + " --build " + build() + " -j 2"); }
    // Uses the table that CMake wrote from the velk_layer calls, so it also shows that those calls
    // describe the layers correctly. Inside the fixture this name hides the function above that
    // checks a handmade table.
    Ran check_includes() {
        return run("python3 " + kChecker + " --table " + build() + "/layers.txt --src " + src());
    }
    std::string src() const { return dir_.file("src"); }
    std::string build() const { return dir_.file("build"); }

    void SetUp() override {
        // The path is empty or ends in NOTFOUND when CMake's search found no Ninja. Skipping in
        // SetUp keeps the test body from running, so no build is tried without it.
        const std::string ninja = VELK_NINJA;
        if (ninja.empty() || ninja.find("NOTFOUND") != std::string::npos)
            GTEST_SKIP() << "the layered build needs Ninja";
    }

    TempDir dir_;
};

// Joins the project fixture with a parameter, so each disguise gets its own test and its own
// folder and reads its data through GetParam.
class CompiledLayerCheck : public LayeredProject, public testing::WithParamInterface<Disguise> {};

// The real path of SDL.h with links resolved, as the messages are expected to name it. The form
// with an error code returns an empty text for a missing file, where the other form would throw.
std::string sdl_header() {
    std::error_code ec;
    const fs::path real = fs::canonical("/usr/include/SDL2/SDL.h", ec);
    return ec ? "" : real.string();
}

}  // namespace

// The counterpart to the disguises: the unchanged project passes, so a refusal further down is due
// to the disguise and not to the project itself.
TEST_F(LayeredProject, BuildsThroughBothChecksWhenClean) {
    make({});
    const Ran configured = configure(true);
    ASSERT_EQ(configured.status, 0) << configured.output;
    const Ran built = build_it();
    EXPECT_EQ(built.status, 0) << built.output;
    // Both progress lines must appear, because a build in which the checks were never hooked up
    // would end with status 0 as well.
    EXPECT_NE(built.output.find("Checking the includes against the layers"), std::string::npos);
    EXPECT_NE(built.output.find("Checking what the layers' code read"), std::string::npos);
    // Nothing changed: nothing is checked again.
    const Ran again = build_it();
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.output.find("Checking what the layers' code read"), std::string::npos)
        << again.output;
}

// Each disguise builds as far as the pass over the compiled code (the include check is off here,
// so that this pass is seen to catch everything by itself), which refuses it; the include check
// sees what its include lines show.
TEST_P(CompiledLayerCheck, RefusesTheDisguise) {
    const Disguise& d = GetParam();
    const std::string sdl = sdl_header();
    // Without the header's path the expected message cannot be completed, so the disguises that
    // need it are skipped; the others do not depend on it.
    if (d.built_fault.find("@SDL@") != std::string::npos && sdl.empty())
        GTEST_SKIP() << "SDL's headers are not in /usr/include/SDL2";
    make(d.files, d.link);
    const Ran configured = configure(false);
    ASSERT_EQ(configured.status, 0) << configured.output;

    // Run by hand between configuring and building: the table exists by now, and the result does
    // not depend on whether the build succeeds.
    const Ran includes = check_includes();
    if (d.include_fault.empty()) {
        // For these disguises silence is the expected result. It records what the include check
        // cannot see, and why the second pass is needed.
        EXPECT_EQ(includes.status, 0) << includes.output;
        EXPECT_EQ(includes.output, "");
    } else {
        EXPECT_EQ(includes.status, 1) << includes.output;
        EXPECT_EQ(includes.output, replaced(d.include_fault, "@SRC@", src()) + "\n");
    }

    const Ran built = build_it();
    EXPECT_NE(built.status, 0) << built.output;
    // The build's output also holds progress lines of Ninja and the compiler, so the message is
    // looked for as one whole line and not compared with everything.
    EXPECT_TRUE(has_line(built.output, replaced(d.built_fault, "@SDL@", sdl))) << built.output;
    // A crash of the pass would break the build too; a traceback shows that the failure was not a
    // plain refusal.
    EXPECT_EQ(built.output.find("Traceback"), std::string::npos) << built.output;
}

// The disguise's name becomes part of the test's name, where GoogleTest accepts only letters,
// digits and underscores and requires each to be unique. That is why these names use underscores,
// unlike the case names further up, and a new disguise must follow suit.
INSTANTIATE_TEST_SUITE_P(Disguises, CompiledLayerCheck, testing::ValuesIn(kDisguises),
                         [](const testing::TestParamInfo<Disguise>& info) {
                             return std::string(info.param.name);
                         });
