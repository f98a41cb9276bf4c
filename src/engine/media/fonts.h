#pragma once
// The game's fonts: a chain of font files where each character is taken from the first file that
// has it (Latin, symbols, Cyrillic, CJK), measured in layout units at any size.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log.h"

namespace velk {

class Fonts {
public:
    // `files` in fallback order; the missing ones are skipped with a log line.
    Fonts(Logger& log, std::vector<std::string> files);
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    // The Debian fonts that the game uses (DejaVu, Noto, Noto CJK), those present on this system.
    static std::vector<std::string> system_chain();

    bool available() const { return !faces_.empty(); }

    // Index of the first face that has `cp`, or -1 when none does.
    int face_for(char32_t cp);
    bool covers(char32_t cp) { return face_for(cp) >= 0; }

    double width(std::string_view text, double size);
    double ascent(double size);
    double descent(double size);  // positive, below the baseline
    double line_height(double size);
    // A measure of widths at one size, for wrap_text and ellipsize.
    auto measure_at(double size) {
        return [this, size](std::string_view s) { return width(s, size); };
    }

    // The library's font object of face `i` at `px` pixels (for the renderer); nullptr when the
    // face can't be opened at that size.
    void* handle(int face, int px);
    // Advance of `cp` in face `face` at `px` pixels.
    int advance(int face, int px, char32_t cp);

private:
    struct Face {
        std::string file;
        void* probe = nullptr;  // opened at 16 pixels, to ask which characters it has
        // Opened by pixel size (index), made with the face so that a size drawn for the first
        // time allocates nothing.
        std::vector<void*> by_size;
        std::vector<bool> tried;  // a size that could not be opened is not tried again
    };
    static int px_for(double size);

    // A table of fixed room, made once, so that measuring a text never allocates (labels are
    // measured in the frame); when three quarters full it starts over.
    class FixedCache {
    public:
        explicit FixedCache(size_t room_log2);
        const int* find(uint64_t key) const;
        void put(uint64_t key, int value);
        size_t size() const { return used_; }

    private:
        struct Slot {
            uint64_t key = 0;
            int value = 0;
            bool used = false;
        };
        size_t index(uint64_t key) const;
        std::vector<Slot> slots_;
        size_t used_ = 0;
        int shift_;
    };

    Logger& log_;
    std::vector<Face> faces_;
    FixedCache coverage_{12};  // code point -> face
    FixedCache advances_{14};  // face, pixel size and code point -> advance
    bool ttf_ok_ = false;
};

}  // namespace velk
