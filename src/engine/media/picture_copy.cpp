#include "engine/media/picture_copy.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace velk {

namespace {

// Four pixels' values of one channel (or a texel's four channels) worked on at once, in the
// compiler's vectors (SSE, NEON).
using V4 = float __attribute__((vector_size(16)));
using V4i = int32_t __attribute__((vector_size(16)));
constexpr size_t LANES = 4;

V4 splat(float v) {
    return V4{v, v, v, v};
}
V4 load(const float* p) {
    V4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
void store(float* p, V4 v) {
    std::memcpy(p, &v, sizeof v);
}
// 0..255 rounded, in a byte of its word. No clamp is needed: every sum is of terms at least 0,
// and a weighted mean of values up to 255 (times a tint up to 1) stays below 255.5 whatever
// the floats round.
V4i to8(V4 v) {
    return __builtin_convertvector(v + 0.5f, V4i);
}

// The two texels a column (or a row) at `f` reads and their weights; one outside the part
// [lo, lo + n) weighs 0 and is read from a texel inside.
template <class Tap>
void taps(double f, int lo, int n, Tap& t) {
    const int i = int(std::floor(f));
    const double w1 = f - i;
    t.i0 = std::clamp(i, lo, lo + n - 1);
    t.i1 = std::clamp(i + 1, lo, lo + n - 1);
    t.w0 = float((i >= lo && i < lo + n) ? 1 - w1 : 0);
    t.w1 = float((i + 1 >= lo && i + 1 < lo + n) ? w1 : 0);
}

}  // namespace

const float* PictureCopier::across(const PixelImage& src, int i, int keep) {
    if (row_of_[0] == i) return rows_[0].data();
    if (row_of_[1] == i) return rows_[1].data();
    const int slot = row_of_[0] == keep ? 1 : 0;
    row_of_[slot] = i;
    const uint8_t* row = &src.rgba[(size_t(i) * size_t(src.width) + size_t(sx_)) * 4];
    const size_t n = columns_.size();
    float* h = rows_[slot].data();
    if (one_to_one_) {
        // Column x reads texel x alone: premultiplied straight into the planes.
        for (int x = 0; x < sw_; ++x, row += 4) {
            const float a = row[3];
            h[x] = a * row[0];
            h[n + x] = a * row[1];
            h[2 * n + x] = a * row[2];
            h[3 * n + x] = a;
        }
        return h;
    }
    // The part's texels premultiplied by their alpha, once each...
    float* p = texels_.data();
    for (int x = 0; x < sw_; ++x, row += 4, p += 4) {
        const float a = row[3];
        p[0] = a * row[0];
        p[1] = a * row[1];
        p[2] = a * row[2];
        p[3] = a;
    }
    // ...then weighed into the copy's columns, four at a time, turned into a plane a channel.
    const float* t = texels_.data();
    for (size_t x = 0; x < n; x += LANES) {
        V4 c[LANES];
        for (size_t j = 0; j < LANES; ++j) {
            const Tap& k = columns_[x + j];
            c[j] = splat(k.w0) * load(t + k.i0 * 4) + splat(k.w1) * load(t + k.i1 * 4);
        }
        const V4 rg01 = __builtin_shufflevector(c[0], c[1], 0, 4, 1, 5);
        const V4 rg23 = __builtin_shufflevector(c[2], c[3], 0, 4, 1, 5);
        const V4 ba01 = __builtin_shufflevector(c[0], c[1], 2, 6, 3, 7);
        const V4 ba23 = __builtin_shufflevector(c[2], c[3], 2, 6, 3, 7);
        store(h + x, __builtin_shufflevector(rg01, rg23, 0, 1, 4, 5));
        store(h + n + x, __builtin_shufflevector(rg01, rg23, 2, 3, 6, 7));
        store(h + 2 * n + x, __builtin_shufflevector(ba01, ba23, 0, 1, 4, 5));
        store(h + 3 * n + x, __builtin_shufflevector(ba01, ba23, 2, 3, 6, 7));
    }
    return rows_[slot].data();
}

void PictureCopier::copy(const PixelImage& src, const CopyPart& part, uint8_t* out, int pitch) {
    static_assert(std::endian::native == std::endian::little, "a pixel's word is R, G, B, A");
    const int dw = part.dw, dh = part.dh;
    if (dw <= 0 || dh <= 0 || part.sw <= 0 || part.sh <= 0) return;
    const double kx = part.sw / part.fw, ky = part.sh / part.fh;
    const double ox = (dw - part.fw) / 2, oy = (dh - part.fh) / 2;  // the content's place
    sx_ = part.sx;
    sw_ = part.sw;
    // Columns past the copy's edge, up to whole vectors, weigh nothing.
    const size_t n = (size_t(dw) + LANES - 1) / LANES * LANES;
    columns_.assign(n, Tap{});
    for (int x = 0; x < dw; ++x) {
        Tap& c = columns_[size_t(x)];
        taps(part.sx + (x + 0.5 - ox) * kx - 0.5, part.sx, part.sw, c);
        c.i0 -= part.sx;  // into the part's premultiplied row
        c.i1 -= part.sx;
    }
    // Unscaled across, each column reads one texel with weight 1 (and the other with 0).
    one_to_one_ = part.fw == part.sw && dw == part.sw;
    texels_.resize(size_t(part.sw) * 4);
    for (auto& r : rows_) r.resize(n * 4);
    row_of_[0] = row_of_[1] = -1;
    // The mean colour and the summed alpha are out of 255, and so is the tint.
    const float k = 1.0f / 255.0f;
    const V4 tr = splat(part.r * k), tg = splat(part.g * k), tb = splat(part.b * k),
             ta = splat(part.a * k);
    for (int y = 0; y < dh; ++y) {
        Tap r;
        taps(part.sy + (y + 0.5 - oy) * ky - 0.5, part.sy, part.sh, r);
        // A row of weight 0 adds nothing: the other one stands in for it.
        const float* h0 = across(src, r.w0 != 0 || r.w1 == 0 ? r.i0 : r.i1, r.i1);
        const float* h1 = r.w1 != 0 ? across(src, r.i1, r.i0) : h0;
        const V4 w0 = splat(r.w0), w1 = splat(r.w1);
        auto mix = [&](size_t plane, size_t x) {
            return w0 * load(h0 + plane * n + x) + w1 * load(h1 + plane * n + x);
        };
        uint8_t* o = out + size_t(y) * size_t(pitch);
        for (size_t x = 0; x < size_t(dw); x += LANES) {
            const V4 a = mix(3, x);
            // The colour is the alpha-weighted mean; where all is clear its sums are 0, and
            // so is what the floor on the divisor leaves of them.
            const V4 inv = 1.0f / (a > FLT_MIN ? a : FLT_MIN);
            const V4i px = to8(mix(0, x) * inv * tr) | to8(mix(1, x) * inv * tg) << 8 |
                           to8(mix(2, x) * inv * tb) << 16 | to8(a * ta) << 24;
            if (x + LANES <= size_t(dw))
                std::memcpy(o + x * 4, &px, sizeof px);
            else
                std::memcpy(o + x * 4, &px, (size_t(dw) - x) * 4);
        }
    }
}

}  // namespace velk
