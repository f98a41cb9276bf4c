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

    ~TextureData() {
        if (tex && !device.expired()) SDL_DestroyTexture(tex);
    }
};

// Surface pixels as RGBA bytes.
PixelImage pixels_of(SDL_Surface* surface);

}  // namespace velk
