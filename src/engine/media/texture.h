#pragma once
// Pictures on the graphics device: loaded from the game's resources (PNG, JPEG, WebP), a
// placeholder when one is missing, and the outline looks drawn around a picture's visible pixels.
// The start asks for pictures it does not show yet: those PNGs are decoded on a worker thread.
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log.h"
#include "engine/math.h"
#include "engine/resources.h"

namespace velk {

struct TextureData;  // the device texture and its pixels, private to the media layer

class Texture {
public:
    Texture() = default;
    explicit Texture(std::shared_ptr<TextureData> d) : data_(std::move(d)) {}
    bool valid() const { return data_ != nullptr; }
    int width() const;
    int height() const;
    Vec2 size() const { return {double(width()), double(height())}; }
    // True for the stand-in drawn when the picture could not be loaded.
    bool is_placeholder() const;
    // True while its pixels are still being decoded off the frame (its size is known already):
    // until they arrive it draws nothing.
    bool waiting() const;
    const std::string& path() const;
    TextureData* data() const { return data_.get(); }
    bool operator==(const Texture& o) const { return data_ == o.data_; }

private:
    std::shared_ptr<TextureData> data_;
};

// A look drawn over a picture by the renderer, named like the game's effect resources.
struct OutlineLook {
    enum class Kind { None, FlatBody, Outline };
    Kind kind = Kind::None;
    Color body_color{1, 1, 1, 1};     // FlatBody: the body's flat colour
    Color outline_color{1, 1, 1, 1};  // the rim
    int outline_width = 2;            // in the picture's pixels

    // "shaders/hell_boss_outline": the body in one flat colour, outlined.
    static OutlineLook hell_boss(Color body, Color outline) {
        return {Kind::FlatBody, body, outline, 2};
    }
    // "shaders/sprite_white_outline": an outline around the visible pixels, white by default.
    static OutlineLook white_outline(Color outline = {1, 1, 1, 1}, int width = 2) {
        return {Kind::Outline, {1, 1, 1, 1}, outline, width};
    }
    bool operator==(const OutlineLook&) const = default;
};

// RGBA pixels in memory (screenshots read back, picture tests).
struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // 4 bytes per pixel, rows top to bottom
    bool empty() const { return width <= 0 || height <= 0; }
    Color at(int x, int y) const;
};

// Reads a PNG (or other supported picture) file into memory; empty on failure.
PixelImage read_image_file(const std::string& path);
// Decodes PNG, JPEG or WebP bytes; empty on failure.
PixelImage decode_image(std::string_view bytes);
// The picture as PNG ("png") or JPEG ("jpg") bytes; "" on failure.
std::string encode_image(const PixelImage& img, std::string_view format);

class Canvas;

// Loads pictures once by resource path and keeps them. Main thread only; its worker thread
// (started by the first deferred picture) sees nothing but the bytes it is handed.
class Images {
public:
    Images(Canvas& canvas, Resources& resources, Logger& log);
    ~Images();
    Images(const Images&) = delete;
    Images& operator=(const Images&) = delete;

    // "sprites/slime.png"; the placeholder (logged once) when it can't be read. While deferred,
    // a PNG comes back at its size at once and its pixels follow from the worker (`poll`);
    // outside, a picture asked for is ready when it comes back.
    Texture load(const std::string& path);
    // The start turns this on while it builds what it may not show yet, and off once its first
    // frame is drawn.
    void set_deferred(bool on) { deferred_ = on; }
    bool deferred() const { return deferred_; }
    // Starts decoding a PNG on the worker ahead of its `load`, so that a scene about to show it
    // finds it decoded instead of decoding it in its first frame; nothing for a picture already
    // asked for or one that is not a PNG (its `load` decodes it as before).
    void prefetch(const std::string& path);
    // Gives the pictures the worker has finished their pixels; once a frame, before drawing.
    void poll();
    // Something needs `tex` drawn now: a decode still waiting is finished at once (taken back
    // from the worker's queue, or awaited if the worker is on it).
    void ready(const Texture& tex);

    struct Counts {
        int64_t decoded_here = 0;  // decoded on the main thread, in its frame
        int64_t awaited = 0;       // needed while the worker was on it (or done, not yet polled)
        int64_t decoded_off = 0;   // decoded by the worker and handed over by `poll`
        int64_t waiting = 0;       // deferred and not handed over yet
    };
    Counts counts() const;
    // A picture made in code from RGBA pixels.
    Texture from_pixels(const PixelImage& img, const std::string& name = "");
    // The picture with `look` applied, padded by the outline width on every side; cached.
    Texture with_look(const Texture& tex, const OutlineLook& look);
    Texture placeholder();

private:
    Canvas& canvas_;
    Resources& resources_;
    Logger& log_;
    std::map<std::string, Texture> cache_;
    struct Look {
        Texture source;  // held so that its address can't be reused by another picture
        OutlineLook look;
        Texture out;
    };
    std::vector<Look> looks_;
    Texture placeholder_;

    class Decoder;  // the worker thread and its queues
    struct Waiting {
        uint64_t job = 0;
        std::weak_ptr<TextureData> target;
        bool to_device = false;  // asked ahead: sent to the device as soon as it is decoded
    };
    void adopt(Waiting& w, PixelImage img, const std::string& error);
    // The picture at its size, its pixels to follow from the worker; none when `bytes` are not
    // a PNG.
    std::optional<Texture> decode_off(const std::string& path, std::string& bytes,
                                      bool to_device = false);
    std::unique_ptr<Decoder> decoder_;
    std::vector<Waiting> waiting_;
    bool deferred_ = false;
    int64_t decoded_here_ = 0;
    int64_t awaited_ = 0;
    int64_t decoded_off_ = 0;
};

// The pixels of a look applied to `src` (exposed for tests).
PixelImage apply_look(const PixelImage& src, const OutlineLook& look);

}  // namespace velk
