#include "engine/media/clipboard.h"

#include <SDL2/SDL.h>

namespace velk {

bool set_clipboard_text(const std::string& text) {
    // Without the video subsystem the library keeps no clipboard: say so instead of pretending.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    return SDL_SetClipboardText(text.c_str()) == 0;
}

}  // namespace velk
