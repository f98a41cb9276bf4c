// The renderer override file, read at start before the window's renderer is made: the real
// `velk` program started with each file says which renderer it made.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app/velk_child.h"
#include "support/temp_dir.h"

using namespace velk;
using velk::test::Child;
using velk::test::read_text;
using velk::test::TempDir;
using velk::test::VELK;

namespace {

struct Start {
    std::string renderer;  // as the program logged it; "" when it said nothing
    std::string out;
};

// `content` written as the data folder's override file (none: no file; "/" makes a folder of
// that name, which cannot be read), then a few frames of the game.
Start start_with(const std::optional<std::string>& content, bool headless) {
    TempDir dir;
    const std::string data = dir.file("data");
    std::filesystem::create_directory(data);
    const std::string path = data + "/render_override.cfg";
    if (content && *content == "/")
        std::filesystem::create_directory(path);
    else if (content)
        std::ofstream(path) << *content;
    std::vector<std::string> args = {"--data-dir", data, "--frames", "3"};
    if (headless) args.insert(args.begin(), "--headless");
    // The display server's client libraries keep a few buffers past the end of the program.
    Child game(args, dir.file("out.txt"), {}, {"ASAN_OPTIONS=detect_leaks=0"});
    Start s;
    if (game.pid() <= 0 || !game.wait(120.0)) return s;
    s.out = read_text(dir.file("out.txt"));
    const std::string mark = "[Display] renderer \"";
    if (size_t at = s.out.find(mark); at != std::string::npos) {
        at += mark.size();
        s.renderer = s.out.substr(at, s.out.find('"', at) - at);
    }
    return s;
}

std::string method(const std::string& value) {
    return "[rendering]\n\nrenderer/rendering_method=\"" + value + "\"\n";
}

}  // namespace

// Needs a display server: CI and `./velk.sh test` give it a virtual one.
TEST(RendererOverride, TheWindowMakesTheRendererTheFileNames) {
    ASSERT_TRUE(std::filesystem::exists(VELK)) << "build the velk program first";
    const char* disp = std::getenv("DISPLAY");
    if (!disp || !*disp) GTEST_SKIP() << "no display server";
    const Start plain = start_with(std::nullopt, false);
    ASSERT_FALSE(plain.renderer.empty()) << plain.out;
    EXPECT_EQ(plain.out.find("render_override.cfg"), std::string::npos) << plain.out;
    struct Case {
        const char* what;
        std::optional<std::string> content;
        std::string renderer;  // "": the default one
        const char* logged;    // what the log says of the file, or nothing
    };
    const Case cases[] = {
        // What the options tab's renderer row writes.
        {"the compatibility method", method("gl_compatibility"), "opengl", nullptr},
        {"the software renderer", method("software"), "software", nullptr},
        {"spaces and a comment",
         "; by hand\n[ rendering ]\nrenderer/rendering_method = \"software\"\r\n", "software",
         nullptr},
        {"an unknown method", method("vulkan"), "", "names no renderer known here (\"vulkan\")"},
        {"the key outside its section", "[display]\nrenderer/rendering_method=\"software\"\n", "",
         "names no renderer known here"},
        {"an unreadable file", "/", "", "render_override.cfg could not be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Start s = start_with(c.content, false);
        EXPECT_EQ(s.renderer, c.renderer.empty() ? plain.renderer : c.renderer) << s.out;
        if (c.logged) {
            const size_t first = s.out.find(c.logged);
            EXPECT_NE(first, std::string::npos) << s.out;
            EXPECT_EQ(s.out.find(c.logged, first + 1), std::string::npos) << "said once";
        }
    }
}

// Headless draws off-screen in software whatever the file says, and does not read it.
TEST(RendererOverride, HeadlessDrawsInSoftwareWhateverTheFileSays) {
    ASSERT_TRUE(std::filesystem::exists(VELK)) << "build the velk program first";
    for (const std::optional<std::string>& content :
         {std::optional<std::string>(), std::optional<std::string>(method("opengl")),
          std::optional<std::string>(method("vulkan"))}) {
        const Start s = start_with(content, true);
        EXPECT_EQ(s.renderer, "software") << s.out;
        EXPECT_EQ(s.out.find("render_override.cfg"), std::string::npos) << s.out;
    }
}
