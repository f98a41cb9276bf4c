// The software renderer's copies in their colour and size, against the plain per-pixel filter
// they replace (four taps a pixel in doubles, worked out pixel by pixel).
#include "engine/media/picture_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace velk {
namespace {

uint8_t to8(double v) {
    return uint8_t(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5);
}

// Bilinear with alpha weights; texels past the part's edge weigh 0.
std::vector<uint8_t> reference_copy(const PixelImage& src, const CopyPart& p) {
    std::vector<uint8_t> out(size_t(p.dw) * p.dh * 4);
    const double kx = p.sw / p.fw, ky = p.sh / p.fh;
    const double ox = (p.dw - p.fw) / 2, oy = (p.dh - p.fh) / 2;
    auto tap = [](double f, int lo, int n, int& i0, int& i1, double& w0, double& w1) {
        const int i = int(std::floor(f));
        const double t = f - i;
        i0 = std::clamp(i, lo, lo + n - 1);
        i1 = std::clamp(i + 1, lo, lo + n - 1);
        w0 = (i >= lo && i < lo + n) ? 1 - t : 0;
        w1 = (i + 1 >= lo && i + 1 < lo + n) ? t : 0;
    };
    constexpr double K = 1.0 / (255.0 * 255.0);
    const double tint[4] = {p.r * K, p.g * K, p.b * K, p.a * K};
    for (int y = 0; y < p.dh; ++y)
        for (int x = 0; x < p.dw; ++x) {
            int cx0, cx1, ry0, ry1;
            double cw0, cw1, rw0, rw1;
            tap(p.sx + (x + 0.5 - ox) * kx - 0.5, p.sx, p.sw, cx0, cx1, cw0, cw1);
            tap(p.sy + (y + 0.5 - oy) * ky - 0.5, p.sy, p.sh, ry0, ry1, rw0, rw1);
            const int xs[4] = {cx0, cx1, cx0, cx1}, ys[4] = {ry0, ry0, ry1, ry1};
            const double w[4] = {cw0 * rw0, cw1 * rw0, cw0 * rw1, cw1 * rw1};
            double acc[4] = {0, 0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                const uint8_t* q = &src.rgba[(size_t(ys[k]) * src.width + xs[k]) * 4];
                const double wa = w[k] * q[3];
                for (int c = 0; c < 3; ++c) acc[c] += wa * q[c];
                acc[3] += wa;
            }
            uint8_t* o = &out[(size_t(y) * p.dw + x) * 4];
            for (int c = 0; c < 3; ++c) o[c] = to8(acc[3] > 0 ? acc[c] / acc[3] * tint[c] : 0);
            o[3] = to8(acc[3] * tint[3]);
        }
    return out;
}

// Noise with whole clear and whole opaque texels among the rest, so clear texels sit next to
// opaque ones everywhere.
PixelImage noise(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    PixelImage img;
    img.width = w;
    img.height = h;
    img.rgba.resize(size_t(w) * h * 4);
    for (size_t i = 0; i < img.rgba.size(); i += 4) {
        for (int c = 0; c < 3; ++c) img.rgba[i + c] = uint8_t(rng());
        const unsigned kind = rng() % 4;
        img.rgba[i + 3] = kind == 0 ? 0 : kind == 1 ? 255 : uint8_t(rng());
    }
    return img;
}

TEST(PictureCopy, MatchesThePlainFilterWithinALevel) {
    const PixelImage src = noise(97, 61, 7);
    struct Case {
        const char* what;
        CopyPart part;
    };
    const Case cases[] = {
        {"unscaled, tinted", {0, 0, 97, 61, 97, 61, 97, 61, 200, 100, 50, 255}},
        {"unscaled, faded", {0, 0, 97, 61, 97, 61, 97, 61, 255, 255, 255, 128}},
        {"unscaled sub-rect", {13, 7, 40, 30, 40, 30, 40, 30, 255, 255, 255, 8}},
        {"four times up", {10, 5, 20, 15, 80, 60, 80, 60, 255, 255, 255, 255}},
        {"three times up, grey", {0, 0, 33, 21, 99, 63, 99, 63, 184, 184, 184, 255}},
        {"halved", {0, 0, 96, 60, 48, 30, 48, 30, 255, 255, 255, 255}},
        {"shrunk to a third, odd", {1, 2, 95, 58, 31.75, 19.25, 32, 20, 10, 255, 128, 248}},
        {"up by a fraction, quarter pixels", {3, 5, 61, 47, 100.25, 77.75, 101, 78, 255, 128, 0, 96}},
        {"a few pixels", {40, 30, 7, 5, 2.5, 1.75, 3, 2, 255, 255, 255, 255}},
        {"one texel to many", {50, 20, 1, 1, 9, 7, 9, 7, 0, 255, 0, 255}},
        {"a column", {5, 0, 1, 61, 3, 120, 3, 120, 255, 255, 255, 200}},
        {"odd width across vectors", {0, 0, 97, 61, 131, 13, 131, 13, 255, 255, 255, 255}},
        {"black, clear", {0, 0, 97, 61, 50, 50, 50, 50, 0, 0, 0, 0}},
    };
    PictureCopier copier;  // one for all: its kept rows serve copies of every size in turn
    for (const Case& c : cases) {
        const std::vector<uint8_t> want = reference_copy(src, c.part);
        // Rows further apart than the copy's width, with bytes between them left alone.
        const int pitch = c.part.dw * 4 + 12;
        std::vector<uint8_t> got(size_t(pitch) * c.part.dh, 0xA5);
        copier.copy(src, c.part, got.data(), pitch);
        int worst = 0;
        size_t off = 0;
        for (int y = 0; y < c.part.dh; ++y) {
            for (int i = 0; i < c.part.dw * 4; ++i) {
                const int d = std::abs(int(got[size_t(y) * pitch + i]) -
                                       int(want[size_t(y) * c.part.dw * 4 + i]));
                worst = std::max(worst, d);
                off += d > 0;
            }
            for (int i = c.part.dw * 4; i < pitch; ++i)
                ASSERT_EQ(got[size_t(y) * pitch + i], 0xA5) << c.what << ": past row " << y;
        }
        EXPECT_LE(worst, 1) << c.what;
        // Only sums that land on a rounding's edge may go either way.
        EXPECT_LE(off, want.size() / 100 + 1) << c.what;
    }
}

TEST(PictureCopy, ClearStaysBlackAndOpaqueWhiteStaysWhole) {
    // The extremes a missing clamp would wrap: all clear gives clear black, all opaque white
    // at any scale gives 255 everywhere, never 0.
    PixelImage white;
    white.width = 9;
    white.height = 5;
    white.rgba.assign(9 * 5 * 4, 255);
    PixelImage clear = white;
    for (size_t i = 3; i < clear.rgba.size(); i += 4) clear.rgba[i] = 0;
    PictureCopier copier;
    for (double scale : {1.0, 0.37, 2.5, 7.0}) {
        const double fw = 9 * scale, fh = 5 * scale;
        const CopyPart part{0, 0, 9, 5, fw, fh, int(std::ceil(fw)), int(std::ceil(fh))};
        std::vector<uint8_t> out(size_t(part.dw) * part.dh * 4);
        copier.copy(white, part, out.data(), part.dw * 4);
        // The middle pixel lies wholly inside the picture.
        const size_t mid = (size_t(part.dh / 2) * part.dw + part.dw / 2) * 4;
        for (int c = 0; c < 4; ++c) EXPECT_EQ(out[mid + c], 255) << "scale " << scale;
        copier.copy(clear, part, out.data(), part.dw * 4);
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t v) { return v == 0; }))
            << "scale " << scale;
    }
}

}  // namespace
}  // namespace velk
