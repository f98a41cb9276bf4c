#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "media_fixture.h"
#include "window_checks.h"

using namespace velk;
using namespace velk::testing;

namespace {

constexpr int W = 400, H = 520;  // the window's least height is 480

// A different colour and alpha in every texel, so that filtering shows any change in where it is
// read; `seed` tells pictures apart.
PixelImage gradient(int w, int h, int seed = 0) {
    PixelImage img;
    img.width = w;
    img.height = h;
    img.rgba.resize(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &img.rgba[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(x * 255 / std::max(1, w - 1));
            p[1] = uint8_t(y * 255 / std::max(1, h - 1));
            p[2] = uint8_t((x * 7 + y * 13 + seed * 41) % 256);
            p[3] = uint8_t(128 + (x + y + seed) % 128);
        }
    return img;
}

// Pictures and discs in turn, the way creatures and their shadows are drawn: scaled up and down,
// tinted, parts of them (one reaching past a picture's edge), turned, across the output's edges, and a picture too large for the page.
void scene(Canvas& c, const std::vector<Texture>& pics, const Texture& large) {
    c.set_view(Transform2D{});
    c.set_transform(Transform2D{});
    for (int i = 0; i < 24; ++i) {
        const Texture& p = pics[size_t(i) % pics.size()];
        const Vec2 at{-20.0 + (i % 6) * 73.1, -15.0 + (i / 6) * 141.7};
        c.draw_circle(at + Vec2{20, 40}, 4.0 + i * 2.3, {0, 0, 0, 0.45});
        const double s = 0.4 + 0.23 * i;  // from shrunk to more than twice as large
        const Color tint = i % 2 ? Color{1, 1, 1, 1} : Color{1, 0.6, 0.8, 0.85};
        if (i % 3 == 2)
            c.draw_texture_rect(p, {at, {p.width() * s, p.height() * s}}, tint,
                                Rect{3, 2, p.width() - 7.0, p.height() - 5.0});
        else
            c.draw_texture_rect(p, {at, {p.width() * s, p.height() * s}}, tint);
        c.draw_rect({at + Vec2{5, 5}, {9, 7}}, {0.2, 0.9, 0.3, 0.5});
    }
    c.set_transform(Transform2D::make({250, 300}, 0.7));
    c.draw_texture_rect(pics[0], {{-50, -40}, {100, 80}}, {0.9, 1, 1, 0.75});
    c.set_transform(Transform2D{});
    c.draw_texture_rect(large, {{300, 380}, {150, 170}}, {1, 1, 1, 0.9});
    c.draw_circle({350, 420}, 60, {1, 0.3, 0.1, 0.5});
    c.draw_circle({100, 450}, 1.5, {1, 1, 1, 0.8});  // the smallest disc
}

// The largest difference of a colour channel, and how many pixels differ at all.
void compare(const PixelImage& a, const PixelImage& b, int& worst, int& off) {
    worst = off = 0;
    for (size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4) {
        int d = 0;
        for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(int(a.rgba[i + k]) - b.rgba[i + k]));
        worst = std::max(worst, d);
        off += d > 0;
    }
}

// The window's checks, run in a child process (see window_test.cpp). Returns the number of
// failed checks, each written to stderr.
int shared_page_checks() {
    WindowChecks check;
    Logger log;
    Input input;
    Display display(log, input, {false, W, H, "shared page test"}, "opengl");
    if (!display.ok()) return 100;
    if (display.renderer_name() != "opengl") {
        std::fprintf(stderr, "no renderer of the graphics card here: no shared page\n");
        return 0;
    }
    if (!reaches_size(display, W, H)) return 101;
    display.set_clear_color({0, 0, 0.5, 1});
    Canvas& c = display.canvas();
    std::vector<Texture> pics;
    for (auto [w, h] : {std::pair{37, 29}, {1, 1}, {64, 3}, {256, 256}, {11, 200}})
        pics.push_back(c.make_texture(gradient(w, h, int(pics.size())), "", false));
    const Texture large = c.make_texture(gradient(300, 40), "", false);

    auto draw = [&](bool shared, int& calls) {
        c.set_shared_page(shared);
        display.begin_frame();
        scene(c, pics, large);
        c.flush();
        calls = c.frame_stats().draw_calls;
        PixelImage img = display.read_pixels();
        display.present();
        return img;
    };
    int own_calls = 0, shared_calls = 0, worst = 0, off = 0;
    const PixelImage own = draw(false, own_calls);
    const PixelImage shared = draw(true, shared_calls);
    if (own.empty() || shared.empty()) return check.failed + 1;
    compare(own, shared, worst, off);
    std::fprintf(stderr, "draw calls %d -> %d; %d pixels off, by %d at most\n", own_calls,
                 shared_calls, off, worst);
    check(worst <= 1, "drawn from the page, pictures and discs match their own textures to 1/255");
    // The part reaching past its picture's edge and the large picture draw from their own
    // textures, each in a batch of its own with one after it; the rest share one.
    check(shared_calls <= 5 && shared_calls < own_calls, "pictures and discs share batches");

    // A device made again: the page is made again and filled as drawn.
    c.reset_device(display.renderer());
    const PixelImage own_after = draw(false, own_calls);
    const PixelImage shared_after = draw(true, shared_calls);
    compare(own_after, shared_after, worst, off);
    check(!shared_after.empty() && worst <= 1, "after a reset the page draws the same");

    // More pictures than the page holds twice in one frame: it starts over once, the rest draw
    // from their own textures, and all look the same as before. Each is drawn small by a disc.
    std::vector<Texture> many;
    for (int i = 0; i < 150; ++i)  // the page holds 64 of them
        many.push_back(c.make_texture(gradient(250, 250, i), "", false));
    auto crowd = [&](bool shared, int& calls) {
        c.set_shared_page(shared);
        display.begin_frame();
        c.set_view(Transform2D{});
        for (int i = 0; i < int(many.size()); ++i) {
            const Vec2 at{double(i % 15) * 26, double(i / 15) * 50};
            c.draw_texture_rect(many[size_t(i)], {at, {37, 45}}, {1, 1, 1, 0.9});
            c.draw_circle(at + Vec2{30, 40}, 9, {0, 0, 0, 0.5});
        }
        c.flush();
        calls = c.frame_stats().draw_calls;
        PixelImage img = display.read_pixels();
        display.present();
        return img;
    };
    for (int round = 0; round < 2; ++round) {  // the second finds the page full from the first
        const PixelImage a = crowd(false, own_calls);
        const PixelImage b = crowd(true, shared_calls);
        compare(a, b, worst, off);
        std::fprintf(stderr, "full page, round %d: draw calls %d -> %d; off by %d at most\n",
                     round, own_calls, shared_calls, worst);
        check(!b.empty() && worst <= 1, "a page filling up still draws right");
        check(shared_calls < own_calls, "a full page still shares what it holds");
    }
    return check.failed;
}

}  // namespace

// Needs a display server whose renderer is the graphics card's (under Xvfb: Mesa's).
TEST(WindowDrawing, SmallPicturesAndDiscsShareOnePageAndLookTheSame) {
    if (!has_display_server()) GTEST_SKIP() << "no display server";
    expect_window_checks(shared_page_checks);
}
