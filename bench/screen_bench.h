#pragma once
// What the benchmarks of drawn frames share: the game's services on a screen, whether a window
// can be opened, wall and CPU time, quantiles, and the renderer's name for the label.
#include <SDL2/SDL.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "engine/media/display.h"
#include "engine/resources.h"
#include "engine/scene_tree.h"
#include "engine/services.h"

namespace velk::bench {

inline bool has_display() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

// The game's services and scenes over the source folder's resources, drawing headless or into a
// window, as the app makes them. A window's present does not wait for the display's refresh, so
// a drawn frame's time is its own (under Xvfb the wait alone is about 16 ms).
struct ScreenGame {
    Platform platform;
    SceneTree tree;
    std::unique_ptr<Services> services;

    ScreenGame(bool headless, uint64_t seed) : platform(Platform::for_tests(nullptr, seed)) {
        SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
        platform.log->set_quiet(true);
        platform.resources = std::make_unique<DirResources>(VELK_SOURCE_DIR);
        services = std::make_unique<Services>(platform, &tree);
        create_media_services(*services, headless);
        create_services(*services);
        register_scenes(tree, *services);
        tree.step(0);
    }
    ~ScreenGame() {
        // The scenes go before the services they use.
        while (tree.root()->child_count() > 0) tree.root()->remove_child(tree.root()->child(0));
        services.reset();
    }
    ScreenGame(const ScreenGame&) = delete;
    ScreenGame& operator=(const ScreenGame&) = delete;
    Display& display() { return services->get<Display>(); }
};

// The game as it starts for a player (`App`) on a fresh copy of the folder `source` in
// `folder`: headless or in a window, at fixed steps of `step`, its log quiet, no wait for the
// display's refresh at present. Null, with `error` said, when it cannot start or draw.
inline std::unique_ptr<App> start_game_on_copy(const std::string& source,
                                               const std::string& folder, bool window,
                                               double step, uint64_t seed, std::string& error) {
    namespace fs = std::filesystem;
    fs::remove_all(folder);
    fs::copy(source, folder, fs::copy_options::recursive);
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    AppOptions opts;
    opts.headless = !window;
    opts.fixed_dt = step;
    opts.seed = seed;
    opts.data_dir = folder;
    auto platform = make_desktop_platform(opts, VELK_SOURCE_DIR "/velk", error);
    if (!platform) return nullptr;
    platform->log->set_quiet(true);
    auto app = std::make_unique<App>(opts, std::move(platform));
    if (!app->services().get<Display>().ok()) {
        error = "no renderer";
        return nullptr;
    }
    return app;
}

// This thread's CPU time, in ms.
inline double thread_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The value at quantile `q` (0 the least, 1 the most) of `v`; 0 for none.
inline double quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(double(v.size()) * q))];
}

inline double ms_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
        .count();
}

// The renderer's name as the library reports it ("software", "opengl", ...).
inline std::string renderer_name(Display& d) {
    SDL_RendererInfo info{};
    if (!d.renderer() || SDL_GetRendererInfo(d.renderer(), &info) != 0 || !info.name) return "?";
    return info.name;
}

}  // namespace velk::bench
