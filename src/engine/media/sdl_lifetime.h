#pragma once
// Shared start and end of the platform library's subsystems: the last user to leave shuts the
// library down completely, so that nothing it set up (the session bus link) outlives the game.
#include <SDL2/SDL.h>

namespace velk {

inline void release_sdl_subsystems(Uint32 flags) {
    SDL_QuitSubSystem(flags);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

}  // namespace velk
