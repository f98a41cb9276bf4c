/*
 * Opens a chain of font files through SDL_ttf and measures text with them in layout units.
 * Measuring a string picks a face for each character, rounds the size to whole pixels, adds up the
 * advances at that pixel size and scales the sum back to the size asked for. Two fixed tables
 * remember the face of a character and the advance of a glyph, while opened font objects are kept
 * per face and pixel size until the destructor closes them. With no usable face the measures are
 * 0.
 */
#include "engine/media/fonts.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/media/text_layout.h"

namespace velk {

namespace {
TTF_Font* as_font(void* p) {
    return static_cast<TTF_Font*>(p);
}
// Sizes are measured at this many pixels per layout unit so that small fractional sizes keep
// their proportions.
constexpr int MEASURE_PX_MAX = 512;
// Upper bound of the per-size tables in each face: 2048 pixels, so they hold 2049 entries with
// index 0 left unused. Measuring stays within 512; the rest is room for callers that ask `handle`
// for larger sizes.
constexpr int MAX_HANDLE_PX = MEASURE_PX_MAX * 4;
}  // namespace

// The order of the candidates is the fallback order, so a character found in several files is
// taken from the earliest one. The error code overload keeps an unreadable path from throwing;
// such a path just counts as absent.
std::vector<std::string> Fonts::system_chain() {
    static const char* candidates[] = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
        "/usr/share/fonts/truetype/noto/NotoSansSymbols2-Regular.ttf",
        "/usr/share/fonts/truetype/noto/NotoSansSymbols-Regular.ttf",
        "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
        "/usr/share/fonts/truetype/noto/NotoSansCJK-Regular.ttc",
    };
    std::vector<std::string> out;
    std::error_code ec;
    for (const char* c : candidates)
        if (std::filesystem::is_regular_file(c, ec)) out.emplace_back(c);
    return out;
}

// When the library can't start, `faces_` stays empty, which makes the measuring methods return 0
// instead of touching a font.
Fonts::Fonts(Logger& log, std::vector<std::string> files) : log_(log) {
    ttf_ok_ = TTF_Init() == 0;  // counted: each Fonts pairs it with its own TTF_Quit
    if (!ttf_ok_) {
        log_.error("Font", std::string("font library unavailable: ") + TTF_GetError());
        return;
    }
    for (auto& f : files) {
        TTF_Font* probe = TTF_OpenFont(f.c_str(), 16);
        if (!probe) {
            log_.warn("Font", "cannot open \"" + f + "\"");
            continue;
        }
        Face face{f, probe, std::vector<void*>(size_t(MAX_HANDLE_PX) + 1, nullptr),
                  std::vector<bool>(size_t(MAX_HANDLE_PX) + 1, false)};
        // The probe doubles as the 16 pixel handle. It is therefore closed once, through
        // `by_size`, and must not be closed separately through `probe`.
        face.by_size[16] = probe;
        face.tried[16] = true;
        faces_.push_back(std::move(face));
    }
    if (faces_.empty()) log_.error("Font", "no font found; text is not drawn");
}

// Fonts have to be closed before TTF_Quit, and TTF_Quit runs only if TTF_Init succeeded. Pointers
// given out by `handle` end here too.
Fonts::~Fonts() {
    for (auto& f : faces_)
        for (void* h : f.by_size)
            if (h) TTF_CloseFont(as_font(h));
    faces_.clear();
    if (ttf_ok_) TTF_Quit();
}

// Rounds to whole pixels within 1..512: 20.4 gives 20, 0.3 gives 1 and 900 gives 512. Callers
// multiply by size / px to undo the rounding.
int Fonts::px_for(double size) {
    return std::clamp(static_cast<int>(std::lround(size)), 1, MEASURE_PX_MAX);
}

void* Fonts::handle(int face, int px) {
    if (face < 0 || face >= static_cast<int>(faces_.size())) return nullptr;
    px = std::clamp(px, 1, MAX_HANDLE_PX);
    auto& f = faces_[face];
    void*& slot = f.by_size[size_t(px)];
    // `tried` tells a size not asked for yet from one that failed to open, since both have a null
    // slot.
    if (f.tried[size_t(px)]) return slot;
    f.tried[size_t(px)] = true;
    TTF_Font* font = TTF_OpenFont(f.file.c_str(), px);
    if (font) TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    slot = font;
    return font;
}

// The room is a power of two so that a mask can wrap the probing. With room_log2 = 12 there are
// 4096 slots and the shift is 52, which keeps the top 12 bits of the product as the index.
Fonts::FixedCache::FixedCache(size_t room_log2)
    : slots_(size_t(1) << room_log2), shift_(64 - static_cast<int>(room_log2)) {}

size_t Fonts::FixedCache::index(uint64_t key) const {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
}

// Linear probing from the key's home slot. The loop ends because `put` keeps at least a quarter of
// the slots free. The returned pointer is into the table, so its value should be read before the
// next `put`.
const int* Fonts::FixedCache::find(uint64_t key) const {
    const size_t mask = slots_.size() - 1;
    for (size_t i = index(key);; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (!s.used) return nullptr;
        if (s.key == key) return &s.value;
    }
}

void Fonts::FixedCache::put(uint64_t key, int value) {
    // With 4096 slots, 3072 entries fit; the next `put` first marks all slots unused. Single
    // entries are never removed, so no probe chain gets broken.
    if (4 * (used_ + 1) > 3 * slots_.size()) {
        for (Slot& s : slots_) s.used = false;
        used_ = 0;
    }
    const size_t mask = slots_.size() - 1;
    for (size_t i = index(key);; i = (i + 1) & mask) {
        Slot& s = slots_[i];
        if (s.used && s.key != key) continue;
        if (!s.used) ++used_;
        s = {key, value, true};
        return;
    }
}

int Fonts::face_for(char32_t cp) {
    if (const int* known = coverage_.find(cp)) return *known;
    int found = -1;
    for (size_t i = 0; i < faces_.size() && found < 0; ++i)
        if (TTF_GlyphIsProvided32(as_font(faces_[i].probe), cp))
            found = static_cast<int>(i);
    // A result of -1 is stored as well, so a character that no face has isn't searched for again
    // while the entry lasts.
    coverage_.put(cp, found);
    return found;
}

int Fonts::advance(int face, int px, char32_t cp) {
    // The code point takes the low 32 bits, the pixel size starts at bit 32 and the face at bit
    // 53, so the fields don't overlap while the size stays below 2^21.
    uint64_t key = (uint64_t(uint32_t(face)) << 53) ^ (uint64_t(uint32_t(px)) << 32) ^ cp;
    if (const int* known = advances_.find(key)) return *known;
    int adv = 0;
    if (auto* f = as_font(handle(face, px))) {
        int minx, maxx, miny, maxy;
        if (TTF_GlyphMetrics32(f, cp, &minx, &maxx, &miny, &maxy, &adv) != 0) adv = 0;
    }
    advances_.put(key, adv);
    return adv;
}

// Sums plain advances, without kerning, and skips line breaks, so text of several lines gets the
// sum of its lines. A character that no face covers is measured with face 0. For example, advances
// of 100 at size 20.4 are taken at 20 pixels and give 100 * 20.4 / 20 = 102.
double Fonts::width(std::string_view text, double size) {
    if (faces_.empty() || size <= 0.0) return 0.0;
    int px = px_for(size);
    double total = 0.0;
    for (size_t i = 0; i < text.size();) {
        const char32_t cp = utf8_next(text, i);
        if (cp == U'\n') continue;
        int face = face_for(cp);
        total += advance(face < 0 ? 0 : face, px, cp);
    }
    return total * size / px;
}

// Vertical measures come from face 0 alone, even if the text draws on other faces, so a line's
// height doesn't depend on its characters.
double Fonts::ascent(double size) {
    if (faces_.empty() || size <= 0.0) return 0.0;
    int px = px_for(size);
    auto* f = as_font(handle(0, px));
    return f ? TTF_FontAscent(f) * size / px : 0.0;
}

double Fonts::descent(double size) {
    if (faces_.empty() || size <= 0.0) return 0.0;
    int px = px_for(size);
    auto* f = as_font(handle(0, px));
    // SDL_ttf reports the descent as a negative number below the baseline, hence the sign change.
    return f ? -TTF_FontDescent(f) * size / px : 0.0;
}

double Fonts::line_height(double size) {
    if (faces_.empty() || size <= 0.0) return 0.0;
    int px = px_for(size);
    auto* f = as_font(handle(0, px));
    return f ? TTF_FontLineSkip(f) * size / px : 0.0;
}

}  // namespace velk
