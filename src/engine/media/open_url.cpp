/*
 * Refuses an empty address, otherwise reports whether SDL could launch it.
 */
#include "engine/media/open_url.h"

#include <SDL2/SDL.h>

namespace velk {

bool open_url(const std::string& url) {
    return !url.empty() && SDL_OpenURL(url.c_str()) == 0;
}

}  // namespace velk
