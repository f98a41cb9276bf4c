#pragma once
// A part of a picture scaled and tinted into a copy of its own, for SDL's software renderer,
// which draws a picture fast only unscaled and untinted (see `Canvas::prepared_quad`).
#include <cstdint>
#include <vector>

#include "engine/media/texture.h"

namespace velk {

// What to copy: the part (sx, sy, sw, sh) of the source in its pixels, drawn `fw` x `fh` output
// pixels large (fractions allowed) in the middle of a copy of `dw` x `dh` whole pixels, in the
// tint r, g, b, a (each out of 255).
struct CopyPart {
    int sx = 0, sy = 0, sw = 0, sh = 0;
    double fw = 0, fh = 0;
    int dw = 0, dh = 0;
    uint8_t r = 255, g = 255, b = 255, a = 255;
};

// Bilinear with alpha weights, so a clear texel's colour does not bleed in; past the part's
// edge texels count as clear. Weights are worked out once a column and once a row, and each
// source row is filtered across once for all the copy's rows that read it (a background drawn
// four times its size reads each row four times). Keeps its scratch storage between copies.
class PictureCopier {
public:
    // Writes the copy's `dh` rows of `dw` RGBA pixels to `out`, rows `pitch` bytes apart. The
    // part must lie inside `src`.
    void copy(const PixelImage& src, const CopyPart& part, uint8_t* out, int pitch);

private:
    struct Tap {
        int i0 = 0, i1 = 0;
        float w0 = 0, w1 = 0;
    };
    // Source row `i` filtered across: premultiplied colour and alpha, four floats a column of
    // the copy, kept in one of two rows (not the one holding row `keep`).
    const float* across(const PixelImage& src, int i, int keep);

    std::vector<Tap> columns_;  // texels from the part's left edge
    std::vector<float> texels_;  // a source row's part, premultiplied
    std::vector<float> rows_[2];
    int row_of_[2] = {-1, -1};
    int sx_ = 0, sw_ = 0;
    bool one_to_one_ = false;
};

}  // namespace velk
