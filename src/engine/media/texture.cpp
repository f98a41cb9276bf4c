#include "engine/media/texture.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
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
bool Texture::waiting() const {
    return data_ && data_->waiting;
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
    // Once, whichever thread decodes first (the library's own init is idempotent anyway).
    static const bool done = (IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG | IMG_INIT_WEBP), true);
    (void)done;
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

// A PNG's size from its header, without decoding it; none for anything else (or a size no
// picture of the game has).
std::optional<std::pair<int, int>> png_size(const std::string& b) {
    static const unsigned char SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (b.size() < 24 || std::memcmp(b.data(), SIGNATURE, 8) != 0 ||
        b.compare(12, 4, "IHDR") != 0)
        return std::nullopt;
    auto be32 = [&](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
        return v;
    };
    constexpr uint32_t MAX_SIDE = 16384;
    const uint32_t w = be32(16), h = be32(20);
    if (w == 0 || h == 0 || w > MAX_SIDE || h > MAX_SIDE) return std::nullopt;
    return std::pair<int, int>{int(w), int(h)};
}
}  // namespace

// Decodes PNG bytes on a thread of its own. A job is in one place at a time (the queue, the
// worker's hands, the finished list), each under the one mutex: the worker touches only the job
// it holds, and the main thread takes a job back only whole and finished (or never started).
class Images::Decoder {
public:
    struct Job {
        uint64_t id = 0;
        std::string bytes;
        PixelImage image;
        std::string error;
    };

    Decoder() : thread_([this] { run(); }) {}
    ~Decoder() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    uint64_t submit(std::string bytes) {
        auto job = std::make_unique<Job>();
        job->bytes = std::move(bytes);
        uint64_t id = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            id = job->id = ++last_id_;
            queue_.push_back(std::move(job));
        }
        wake_.notify_one();
        return id;
    }

    // The finished jobs, oldest first.
    void take_done(std::vector<std::unique_ptr<Job>>& out) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& job : done_) out.push_back(std::move(job));
        done_.clear();
    }

    // Job `id` finished: taken back from the queue and decoded here (`here` set), or awaited
    // from the worker; null when it was taken before.
    std::unique_ptr<Job> take(uint64_t id, bool& here) {
        std::unique_lock<std::mutex> lock(mutex_);
        for (auto it = queue_.begin(); it != queue_.end(); ++it) {
            if ((*it)->id != id) continue;
            std::unique_ptr<Job> job = std::move(*it);
            queue_.erase(it);
            lock.unlock();
            decode_job(*job);
            here = true;
            return job;
        }
        finished_.wait(lock, [&] { return busy_ != id; });
        for (auto it = done_.begin(); it != done_.end(); ++it) {
            if ((*it)->id != id) continue;
            std::unique_ptr<Job> job = std::move(*it);
            done_.erase(it);
            return job;
        }
        return nullptr;
    }

private:
    static void decode_job(Job& job) {
        job.image = decode(job.bytes);
        if (job.image.empty()) job.error = IMG_GetError();  // the library's errors are per thread
        job.bytes = std::string();
    }

    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
            if (stop_) break;
            std::unique_ptr<Job> job = std::move(queue_.front());
            queue_.pop_front();
            busy_ = job->id;
            lock.unlock();
            decode_job(*job);
            lock.lock();
            busy_ = 0;
            done_.push_back(std::move(job));
            finished_.notify_all();
        }
        lock.unlock();
        SDL_TLSCleanup();  // the library's per-thread error text; its own threads do this
    }

    std::mutex mutex_;
    std::condition_variable wake_;      // a job queued, or stop
    std::condition_variable finished_;  // the worker put a job down
    std::deque<std::unique_ptr<Job>> queue_;
    std::vector<std::unique_ptr<Job>> done_;
    uint64_t busy_ = 0;  // the job in the worker's hands, 0 for none
    uint64_t last_id_ = 0;
    bool stop_ = false;
    std::thread thread_;  // last: started once everything above exists
};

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

// The worker is stopped (and joined) before the pictures it would have filled go.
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
    if (auto it = cache_.find(path); it != cache_.end()) {
        // Outside the start whoever asks draws it soon: a decode still waiting ends here.
        if (!deferred_) ready(it->second);
        return it->second;
    }
    auto bytes = resources_.read(path);
    if (deferred_ && bytes)
        if (std::optional<Texture> tex = decode_off(path, *bytes)) return *tex;
    Texture tex;
    if (bytes) ++decoded_here_;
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

void Images::prefetch(const std::string& path) {
    if (cache_.count(path)) return;
    if (auto bytes = resources_.read(path)) decode_off(path, *bytes, true);
}

std::optional<Texture> Images::decode_off(const std::string& path, std::string& bytes,
                                          bool to_device) {
    auto size = png_size(bytes);
    if (!size) return std::nullopt;
    auto d = std::make_shared<TextureData>();
    d->w = size->first;
    d->h = size->second;
    d->path = path;
    d->waiting = true;
    if (!decoder_) {
        ensure_image_lib();  // here, so that the worker never is the first to start it
        decoder_ = std::make_unique<Decoder>();
    }
    waiting_.push_back({decoder_->submit(std::move(bytes)), d, to_device});
    Texture tex(d);
    cache_[path] = tex;
    return tex;
}

void Images::adopt(Waiting& w, PixelImage img, const std::string& error) {
    std::shared_ptr<TextureData> d = w.target.lock();
    if (!d) return;
    d->waiting = false;
    if (img.empty()) {
        // The header read well but the picture does not: the stand-in, in the same picture.
        log_.warn("Image", "cannot load \"" + d->path + "\"" + (error.empty() ? "" : ": " + error));
        const PixelImage& stand_in = placeholder().data()->pixels;
        d->w = stand_in.width;
        d->h = stand_in.height;
        d->pixels = stand_in;
        d->placeholder = true;
        return;
    }
    d->w = img.width;
    d->h = img.height;
    d->pixels = std::move(img);  // the canvas sends it to the device at its first draw
}

void Images::poll() {
    if (waiting_.empty()) return;
    std::vector<std::unique_ptr<Decoder::Job>> done;
    decoder_->take_done(done);
    for (auto& job : done) {
        for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
            if (it->job != job->id) continue;
            adopt(*it, std::move(job->image), job->error);
            // A picture asked for ahead is sent to the device in this frame of the scene
            // before, not in the first frame of the one that shows it.
            if (it->to_device)
                if (std::shared_ptr<TextureData> d = it->target.lock())
                    canvas_.send_to_device(Texture(d));
            waiting_.erase(it);
            ++decoded_off_;
            break;
        }
    }
}

void Images::ready(const Texture& tex) {
    TextureData* d = tex.data();
    if (!d || !d->waiting) return;
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
        if (it->target.lock().get() != d) continue;
        Waiting w = std::move(*it);
        waiting_.erase(it);
        bool here = false;
        std::unique_ptr<Decoder::Job> job = decoder_->take(w.job, here);
        if (!job) {
            adopt(w, {}, "its decode was lost");
            return;
        }
        ++(here ? decoded_here_ : awaited_);
        adopt(w, std::move(job->image), job->error);
        return;
    }
}

Images::Counts Images::counts() const {
    return {decoded_here_, awaited_, decoded_off_, int64_t(waiting_.size())};
}

Texture Images::from_pixels(const PixelImage& img, const std::string& name) {
    return canvas_.make_texture(img, name, false);
}

Texture Images::with_look(const Texture& tex, const OutlineLook& look) {
    if (!tex.valid() || look.kind == OutlineLook::Kind::None) return tex;
    ready(tex);  // the look is drawn from its pixels
    for (auto& l : looks_)
        if (l.source == tex && l.look == look) return l.out;
    Texture out = canvas_.make_texture(apply_look(tex.data()->pixels, look), tex.path(),
                                       tex.is_placeholder());
    looks_.push_back({tex, look, out});
    return out;
}

}  // namespace velk
