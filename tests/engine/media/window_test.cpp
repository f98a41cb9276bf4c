#include <gtest/gtest.h>

#include <cstdlib>

#include "media_fixture.h"

using namespace velk;
using namespace velk::testing;

// Needs a display server: CI and `./velk.sh test` give it a virtual one.
TEST(Window, OpensResizesAndLetterboxes) {
    const char* disp = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    if ((!disp || !*disp) && (!wl || !*wl)) GTEST_SKIP() << "no display server";
    Logger log;
    Input input;
    Display display(log, input, {false, 270, 600, "window test"});
    if (!display.ok()) GTEST_SKIP() << "the window could not be opened here";
    display.set_clear_color({0, 0, 1, 1});
    // A window narrower than a phone: bars above and below.
    for (int i = 0; i < 20 && display.viewport().output_height() != 600; ++i) display.pump_events();
    ASSERT_EQ(display.viewport().output_width(), 270);
    display.begin_frame();
    PixelImage img = display.read_pixels();
    ASSERT_FALSE(img.empty());
    EXPECT_TRUE(near(img.at(135, 5), {0, 0, 0, 1})) << "bar";
    EXPECT_TRUE(near(img.at(135, 300), {0, 0, 1, 1})) << "layout";

    Vec2 reported;
    display.size_changed.connect([&](Vec2 v) { reported = v; });
    display.resize(1200, 500);
    for (int i = 0; i < 50 && display.viewport().output_width() != 1200; ++i) display.pump_events();
    EXPECT_EQ(display.viewport().output_width(), 1200);
    EXPECT_NEAR(display.visible_size().x, 1200 * 960.0 / 500, 1e-6) << "a wider window shows more";
    EXPECT_NEAR(reported.x, display.visible_size().x, 1e-6);
    display.present();
}
