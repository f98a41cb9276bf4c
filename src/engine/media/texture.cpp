#include "engine/media/texture.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstring>
#include <vector>

#include "engine/media/canvas.h"
#include "engine/media/texture_data.h"

namespace velk {

int Texture::width() const {
    return data_ ? data_->w : 0;
}
int Texture::height() const {
    return data_ ? data_->h : 0;
}
bool Texture::is_placeholder() const {
    return data_ && data_->placeholder;
}
const std::string& Texture::path() const {
    static const std::string none;
    return data_ ? data_->path : none;
}

Color PixelImage::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
    return Color::from_rgba8(p[0], p[1], p[2], p[3]);
}

PixelImage pixels_of(SDL_Surface* surface) {
    PixelImage img;
    if (!surface) return img;
    SDL_Surface* conv = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (!conv) return img;
    img.width = conv->w;
    img.height = conv->h;
    img.rgba.resize(size_t(conv->w) * conv->h * 4);
    SDL_LockSurface(conv);
    for (int y = 0; y < conv->h; ++y)
        std::memcpy(&img.rgba[size_t(y) * conv->w * 4],
                    static_cast<uint8_t*>(conv->pixels) + y * conv->pitch, size_t(conv->w) * 4);
    SDL_UnlockSurface(conv);
    SDL_FreeSurface(conv);
    return img;
}

namespace {
void ensure_image_lib() {
    static bool done = false;  // the library's own init is idempotent; this only saves calls
    if (!done) IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG | IMG_INIT_WEBP);
    done = true;
}

PixelImage decode(const std::string& bytes) {
    ensure_image_lib();
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return {};
    SDL_Surface* s = IMG_Load_RW(rw, 1);
    PixelImage img = pixels_of(s);
    if (s) SDL_FreeSurface(s);
    return img;
}
}  // namespace

PixelImage decode_image(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) return {};
    return decode(std::string(bytes));
}

std::string encode_image(const PixelImage& img, std::string_view format) {
    if (img.empty()) return "";
    ensure_image_lib();
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(img.rgba.data()), img.width,
                                           img.height, 32, img.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return "";
    std::string out;
    // Never larger than the raw pixels plus the format's own overhead.
    std::vector<char> buf(size_t(img.width) * img.height * 4 + 65536);
    SDL_RWops* rw = SDL_RWFromMem(buf.data(), static_cast<int>(buf.size()));
    int rc = -1;
    if (rw) {
        rc = format == "jpg" ? IMG_SaveJPG_RW(s, rw, 0, 90) : IMG_SavePNG_RW(s, rw, 0);
        const Sint64 n = SDL_RWtell(rw);
        if (rc == 0 && n > 0) out.assign(buf.data(), static_cast<size_t>(n));
        SDL_RWclose(rw);
    }
    SDL_FreeSurface(s);
    return out;
}

PixelImage read_image_file(const std::string& path) {
    ensure_image_lib();
    SDL_Surface* s = IMG_Load(path.c_str());
    PixelImage img = pixels_of(s);
    if (s) SDL_FreeSurface(s);
    return img;
}

PixelImage apply_look(const PixelImage& src, const OutlineLook& look) {
    if (look.kind == OutlineLook::Kind::None || src.empty()) return src;
    const int pad = std::max(0, look.outline_width);
    PixelImage out;
    out.width = src.width + pad * 2;
    out.height = src.height + pad * 2;
    out.rgba.assign(size_t(out.width) * out.height * 4, 0);
    auto alpha = [&](int x, int y) -> int {
        if (x < 0 || y < 0 || x >= src.width || y >= src.height) return 0;
        return src.rgba[(size_t(y) * src.width + x) * 4 + 3];
    };
    auto put = [&](int x, int y, Color c, double a) {
        uint8_t* p = &out.rgba[(size_t(y) * out.width + x) * 4];
        p[0] = uint8_t(std::clamp(c.r, 0.0, 1.0) * 255 + 0.5);
        p[1] = uint8_t(std::clamp(c.g, 0.0, 1.0) * 255 + 0.5);
        p[2] = uint8_t(std::clamp(c.b, 0.0, 1.0) * 255 + 0.5);
        p[3] = uint8_t(std::clamp(a, 0.0, 1.0) * 255 + 0.5);
    };
    const int r2 = pad * pad;
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            int sx = x - pad, sy = y - pad;
            int a = alpha(sx, sy);
            if (a > 127) {
                if (look.kind == OutlineLook::Kind::FlatBody) {
                    put(x, y, look.body_color, look.body_color.a * a / 255.0);
                } else {
                    const uint8_t* p = &src.rgba[(size_t(sy) * src.width + sx) * 4];
                    std::memcpy(&out.rgba[(size_t(y) * out.width + x) * 4], p, 4);
                }
                continue;
            }
            // The rim: any solid source pixel within the outline width.
            bool near = false;
            for (int dy = -pad; dy <= pad && !near; ++dy)
                for (int dx = -pad; dx <= pad && !near; ++dx)
                    if (dx * dx + dy * dy <= r2 && alpha(sx + dx, sy + dy) > 127) near = true;
            if (near) put(x, y, look.outline_color, look.outline_color.a);
        }
    }
    return out;
}

Images::Images(Canvas& canvas, Resources& resources, Logger& log)
    : canvas_(canvas), resources_(resources), log_(log) {}

Images::~Images() = default;

Texture Images::placeholder() {
    if (placeholder_.valid()) return placeholder_;
    // A magenta and black chequer, plain to see.
    PixelImage img;
    img.width = img.height = 16;
    img.rgba.resize(16 * 16 * 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            bool on = ((x / 4) + (y / 4)) % 2 == 0;
            uint8_t* p = &img.rgba[(y * 16 + x) * 4];
            p[0] = on ? 255 : 0;
            p[1] = 0;
            p[2] = on ? 255 : 0;
            p[3] = 255;
        }
    placeholder_ = canvas_.make_texture(img, "", true);
    return placeholder_;
}

Texture Images::load(const std::string& path) {
    if (auto it = cache_.find(path); it != cache_.end()) return it->second;
    Texture tex;
    auto bytes = resources_.read(path);
    PixelImage img = bytes ? decode(*bytes) : PixelImage{};
    if (img.empty()) {
        log_.warn("Image", "cannot load \"" + path + "\"" +
                               (bytes ? ": " + std::string(IMG_GetError()) : ""));
        tex = placeholder();
    } else {
        tex = canvas_.make_texture(img, path, false);
    }
    cache_[path] = tex;
    return tex;
}

Texture Images::from_pixels(const PixelImage& img, const std::string& name) {
    return canvas_.make_texture(img, name, false);
}

Texture Images::with_look(const Texture& tex, const OutlineLook& look) {
    if (!tex.valid() || look.kind == OutlineLook::Kind::None) return tex;
    for (auto& l : looks_)
        if (l.source == tex && l.look == look) return l.out;
    Texture out = canvas_.make_texture(apply_look(tex.data()->pixels, look), tex.path(),
                                       tex.is_placeholder());
    looks_.push_back({tex, look, out});
    return out;
}

}  // namespace velk
