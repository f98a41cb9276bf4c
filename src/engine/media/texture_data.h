#pragma once
// The private side of Texture: the device texture and its pixels. Only media sources include this.
#include <SDL2/SDL.h>

#include <memory>
#include <string>

#include "engine/media/texture.h"

namespace velk {

struct TextureData : std::enable_shared_from_this<TextureData> {
    SDL_Texture* tex = nullptr;
    int w = 0;
    int h = 0;
    bool placeholder = false;
    bool waiting = false;  // its pixels are still being decoded off the frame (Images)
    std::string path;
    PixelImage pixels;           // kept for the outline looks
    std::weak_ptr<void> device;  // the renderer frees its textures itself once it is gone
    // Where a graphics card's canvas keeps a copy in its shared page (see Canvas::in_page):
    // valid while `page_generation` is the page's.
    uint64_t page_generation = 0;
    int page_x = 0, page_y = 0;

    ~TextureData() {
        if (tex && !device.expired()) SDL_DestroyTexture(tex);
    }
};

// Surface pixels as RGBA bytes.
PixelImage pixels_of(SDL_Surface* surface);

}  // namespace velk
