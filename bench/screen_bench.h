#pragma once
// What the benchmarks of drawn frames share: whether a window can be opened, wall time, and the
// renderer's name for the benchmark's label.
#include <SDL2/SDL.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "engine/media/display.h"

namespace velk::bench {

inline bool has_display() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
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
