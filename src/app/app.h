#pragma once
// The game's start-up: the platform, the global services in their order, the scenes, and the
// frame loop. main() only parses the flags and runs this.
#include <memory>

#include "app/app_options.h"
#include "engine/scene_tree.h"
#include "engine/services.h"

namespace velk {

// Builds the desktop platform from the options (data folder, clocks, seed, resources).
// Returns nullptr with `error` set when the data folder can't be made.
std::unique_ptr<Platform> make_desktop_platform(const AppOptions& opts, const char* argv0,
                                                std::string& error);

// Creates the global services in start-up order. Each subsystem adds its own here.
void create_services(Services& services);
// Registers the scenes by path ("scenes/title_screen", "scenes/main").
void register_scenes(SceneTree& tree, Services& services);

constexpr const char* FIRST_SCENE = "scenes/title_screen";

class App {
public:
    App(AppOptions opts, std::unique_ptr<Platform> platform);
    ~App();
    // Runs frames until the game quits or --frames is reached; returns the exit code.
    int run();

    SceneTree& tree() { return tree_; }
    Services& services() { return *services_; }

private:
    AppOptions opts_;
    std::unique_ptr<Platform> platform_;
    SceneTree tree_;
    std::unique_ptr<Services> services_;
};

}  // namespace velk
