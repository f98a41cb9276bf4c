#pragma once
// The game's start-up: the platform, the global services in their order, the scenes, and the
// frame loop. main() only parses the flags and runs this.
#include <memory>

#include "app/app_options.h"
#include "engine/media/audio.h"
#include "engine/media/display.h"
#include "engine/media/input.h"
#include "engine/media/input_script.h"
#include "engine/media/texture.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "engine/ui/gui.h"

namespace velk {

// Builds the desktop platform from the options (data folder, clocks, seed, resources).
// Returns nullptr with `error` set when the data folder can't be made.
std::unique_ptr<Platform> make_desktop_platform(const AppOptions& opts, const char* argv0,
                                                std::string& error);

// Creates the global services in start-up order. Each subsystem adds its own here. With
// `background_writes` (the game, velk-sim) the profile's writer starts before the profile is
// read, so that no save of the start-up waits for the disk. With `hold_start_saves` (the game)
// the saves asked for from the profile's load on (a migration's, the achievements caught up)
// stay in memory until the caller lets go (`SaveManager::hold_hand_overs`): nothing is written
// before the first frame unless something flushes to read the files.
void create_services(Services& services, bool background_writes = false,
                     bool hold_start_saves = false);
// Registers the scenes by path ("scenes/title_screen", "scenes/main").
void register_scenes(SceneTree& tree, Services& services);

constexpr const char* FIRST_SCENE = "scenes/title_screen";

// The window renderer that the renderer override file of the data folder asks for, by the
// library's name; "" for the default: no file, or one that cannot be read or names no renderer
// known here (those two say so once in the log).
std::string renderer_from_override(DataDir& data, Logger& log);

// The presentation services that every screen uses: the input devices and actions, the window
// (an off-screen picture when headless), the pictures and the sound. Registered in `services`.
// A window's renderer follows the renderer override file; headless always draws in software.
void create_media_services(Services& services, bool headless);

class App {
public:
    App(AppOptions opts, std::unique_ptr<Platform> platform);
    ~App();
    // Runs frames until the game quits, the window closes or --frames is reached; returns the
    // exit code (1 without a window or when the screenshot can't be written, 2 when the input
    // script can't be read).
    int run();
    // One frame: device and scripted events, the scene's step, sound, drawing.
    void frame(double dt);

    SceneTree& tree() { return tree_; }
    Services& services() { return *services_; }

private:
    bool load_input_script();
    void layout_gui();

    AppOptions opts_;
    std::unique_ptr<Platform> platform_;
    SceneTree tree_;
    std::unique_ptr<Services> services_;
    Images* images_ = nullptr;  // none without a display
    bool first_frame_drawn_ = false;
    std::optional<InputScript> script_;
    double elapsed_ = 0.0;
    Lifetime life_;  // the app's own connections to its services' signals
};

}  // namespace velk
