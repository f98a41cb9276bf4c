// The scenes' own headers stay theirs: a file of the hub that defines nothing of `HubScreen`
// includes neither hub/hub_screen.h nor a header of the hub's own files (one whose .cpp
// includes hub/hub_screen.h), and the same for the run's HUD and hud/hud.h. Either would tie a
// panel or a screen to the scene it stands in, in a circle (the scene includes the screens).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The quoted includes of a file, as written ("hub/hub_screen.h").
std::set<std::string> includes_of(const std::string& text) {
    std::set<std::string> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t hash = line.find_first_not_of(" \t");
        if (hash == std::string::npos || line[hash] != '#') continue;
        const size_t word = line.find_first_not_of(" \t", hash + 1);
        if (word == std::string::npos || line.compare(word, 7, "include") != 0) continue;
        const size_t open = line.find('"', word);
        const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
        if (close != std::string::npos) out.insert(line.substr(open + 1, close - open - 1));
    }
    return out;
}

// The files of `folder` (under src/) that include a header of the scene's own, though they
// define no member of `scene_class`.
std::vector<std::string> strays(const std::string& folder, const std::string& scene_header,
                                const std::string& scene_class) {
    const fs::path src = fs::path(VELK_SOURCE_DIR) / "src";
    // The scene's own headers: its header, and each header whose .cpp includes it.
    std::set<std::string> own{scene_header};
    for (const auto& e : fs::directory_iterator(src / folder)) {
        if (e.path().extension() != ".cpp") continue;
        if (!includes_of(read(e.path())).count(scene_header)) continue;
        fs::path header = e.path();
        header.replace_extension(".h");
        if (fs::exists(header)) own.insert(folder + "/" + header.filename().string());
    }
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(src / folder)) {
        const std::string ext = e.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        const std::string text = read(e.path());
        if (text.find(scene_class + "::") != std::string::npos) continue;  // the scene's own
        const std::string self = folder + "/" + e.path().filename().string();
        for (const std::string& inc : includes_of(text))
            if (own.count(inc) && inc != self) out.push_back(self + " includes " + inc);
    }
    return out;
}

TEST(SceneTies, PanelsAndScreensIncludeNoHeaderOfTheirScene) {
    struct Case {
        const char* folder;
        const char* header;
        const char* scene_class;
    };
    const Case cases[] = {{"hub", "hub/hub_screen.h", "HubScreen"}, {"hud", "hud/hud.h", "Hud"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(strays(c.folder, c.header, c.scene_class), std::vector<std::string>{});
    }
}

}  // namespace
