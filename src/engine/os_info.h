#pragma once
// Facts about the operating system and the device that the game asks for.
#include <set>
#include <string>

#include "engine/math.h"

namespace velk {

struct OsInfo {
    std::string platform_name = "Linux";  // "Android", "iOS", "Windows", "macOS", "Linux"
    std::string architecture = "x86_64";
    std::string system_language = "en_US";  // "fr_FR", "en", ...
    std::set<std::string> features;          // "pc", "mobile", "editor", "headless", ...
    Vec2 screen_size{540, 960};
    Rect safe_area{0, 0, 540, 960};
    int viewport_height = 960;        // the design viewport height of the project
    bool dev_environment = false;      // the development environment: `_editor` file twins
    bool headless = false;

    bool has_feature(const std::string& f) const { return features.count(f) != 0; }

    // The facts of this desktop: architecture from the build, language from LANG / LC_ALL.
    static OsInfo detect(bool headless);
};

}  // namespace velk
