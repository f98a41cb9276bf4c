#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "media_fixture.h"
#include "window_checks.h"

using namespace velk;
using namespace velk::testing;

namespace {

constexpr int W = 400, H = 520;  // the window's least height is 480

// A picture with a different colour and alpha in every texel, so that filtering it shows any
// change in where it is read.
PixelImage gradient(int w, int h) {
    PixelImage img;
    img.width = w;
    img.height = h;
    img.rgba.resize(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &img.rgba[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(x * 255 / (w - 1));
            p[1] = uint8_t(y * 255 / (h - 1));
            p[2] = uint8_t((x * 7 + y * 13) % 256);
            p[3] = uint8_t(128 + (x + y) % 128);
        }
    return img;
}

// Half-clear pieces of every kind the canvas makes, overlapping, many of them across the lines
// x = 100, x = 300, y = 100 and y = 300 (and none past the output).
void scene(Canvas& c, const Texture& pic) {
    c.set_view(Transform2D{});
    c.set_transform(Transform2D{});
    c.draw_texture_rect(pic, {{60, 80}, {91.3, 77.7}}, {1, 0.8, 0.9, 0.7});
    c.draw_texture_rect(pic, {{250, 260}, {120, 120}}, {1, 1, 1, 0.8}, Rect{4, 4, 20, 20});
    for (int i = 0; i < 12; ++i)
        c.draw_circle({90.0 + i * 19.3, 298.0 + (i % 3) * 3.1}, 6.0 + i * 1.7,
                      {0.9, 0.4, 0.1, 0.55});
    c.draw_rect({{280, 150}, {70, 30.5}}, {0.2, 0.9, 0.3, 0.6});
    c.draw_line({40, 120}, {360, 90}, {1, 1, 0.2, 0.6}, 5.5);
    c.draw_polyline({{120, 40}, {180, 140}, {260, 60}, {330, 170}}, {0.9, 0.9, 0.9, 0.5}, 2.3);
    c.draw_polygon({{280, 220}, {350, 240}, {330, 330}, {260, 320}}, {0.3, 0.5, 1, 0.6});
    c.draw_circle({100, 200}, 30, {1, 0.2, 0.8, 0.7}, false, 3);
    StyleBoxFlat box;
    box.bg_color = {0.1, 0.6, 0.6, 0.6};
    box.border_color = {1, 1, 1, 0.7};
    box.set_border_width_all(3);
    box.set_corner_radius_all(12);
    c.draw_style_box(box, {{260, 40}, {90, 80}});
    // Many quads across the lines at uneven places, their diagonals crossing them too.
    for (int i = 0; i < 60; ++i) {
        const double t = i * 0.61803398875;
        const Vec2 at{(i % 2 ? 100 : 300) - 17.3 + std::fmod(t * 31.7, 23.9),
                      40 + std::fmod(t * 97.1, 290.3)};
        const Rect r{i % 4 < 2 ? at : Vec2{at.y, at.x}, {13.7 + std::fmod(t * 7.9, 19.1),
                                                         9.3 + std::fmod(t * 5.3, 17.7)}};
        if (i % 3)
            c.draw_rect(r, {0.3 + 0.01 * i, 1, 0.6, 0.5});
        else
            c.draw_texture_rect(pic, r, {1, 1, 1, 0.6});
    }
    // Turned, so its quad is cut into more than four corners.
    c.set_transform(Transform2D::make({300, 300}, 0.6));
    c.draw_texture_rect(pic, {{-40, -30}, {80, 60}}, {0.9, 1, 1, 0.75});
    c.set_transform(Transform2D{});
}

// The window's checks, run in a child process (see window_test.cpp). Returns the number of
// failed checks, each written to stderr.
int cut_checks() {
    WindowChecks check;
    Logger log;
    Input input;
    Display display(log, input, {false, W, H, "cut test"}, "opengl");
    if (!display.ok()) return 100;
    if (display.renderer_name() != "opengl") {
        std::fprintf(stderr, "no renderer of the graphics card here: nothing is cut\n");
        return 0;
    }
    if (!reaches_size(display, W, H)) return 101;
    display.set_clear_color({0, 0, 0.5, 1});
    Canvas& c = display.canvas();
    const Texture pic = c.make_texture(gradient(37, 29), "", false);

    display.begin_frame();
    const PixelImage blank = display.read_pixels();
    display.present();

    // The whole scene lies inside the output: the driver draws it as it is.
    display.begin_frame();
    scene(c, pic);
    c.flush();
    check(c.frame_stats().cut == 0, "nothing inside the output is cut");
    const PixelImage whole = display.read_pixels();
    display.present();

    // The same scene drawn under a clip: the pieces across its edges are cut to it.
    display.begin_frame();
    c.set_clip_pixels(Rect{{100, 100}, {200, 200}});
    scene(c, pic);
    c.flush();
    check(c.frame_stats().cut > 20, "pieces across the clip's edges are cut");
    check(c.frame_stats().vertices > 0, "the batches' own corners are counted");
    const PixelImage clipped = display.read_pixels();
    display.present();
    if (blank.empty() || whole.empty() || clipped.empty()) return check.failed + 1;

    // Inside the clip every pixel is what the uncut scene drew there, to the rounding of a
    // corner's colour and place taken in proportion; outside, nothing was drawn.
    int inside_off = 0, outside_off = 0, worst = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const size_t i = (size_t(y) * W + x) * 4;
            const bool in = x >= 100 && x < 300 && y >= 100 && y < 300;
            int diff = 0;
            for (int k = 0; k < 3; ++k) {
                const int want = in ? whole.rgba[i + k] : blank.rgba[i + k];
                diff = std::max(diff, std::abs(int(clipped.rgba[i + k]) - want));
            }
            if (in) {
                worst = std::max(worst, diff);
                inside_off += diff > 0;
            } else {
                outside_off += diff > 0;
            }
        }
    std::fprintf(stderr, "inside: %d pixels off, by %d at most; outside: %d\n", inside_off, worst,
                 outside_off);
    check(worst <= 1, "inside the clip the cut scene matches the whole one to 1/255");
    check(inside_off < 200, "only pixels along the cuts may round differently");
    check(outside_off == 0, "nothing is drawn outside the clip");
    return check.failed;
}

}  // namespace

// Needs a display server whose renderer is the graphics card's (under Xvfb: Mesa's).
TEST(WindowDrawing, PiecesAcrossTheDrawnRegionAreCutToItAndLookTheSame) {
    if (!has_display_server()) GTEST_SKIP() << "no display server";
    expect_window_checks(cut_checks);
}
