#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "media_fixture.h"
#include "window_checks.h"

using namespace velk;
using namespace velk::testing;

namespace {

// The window's checks, run in a child process: the display server's client libraries keep a few
// allocations past shutdown, which the leak checker would blame on the test. Returns the number
// of failed checks, each written to stderr.
int window_checks() {
    WindowChecks check;
    Logger log;
    Input input;
    Display display(log, input, {false, 270, 600, "window test"});
    if (!display.ok()) return 100;
    display.set_clear_color({0, 0, 1, 1});
    for (int i = 0; i < 20 && display.viewport().output_height() != 600; ++i) display.pump_events();
    check(display.viewport().output_width() == 270, "the window opens at the asked size");
    display.begin_frame();
    PixelImage img = display.read_pixels();
    check(!img.empty(), "the window's pixels read back");
    check(near(img.at(135, 5), {0, 0, 0, 1}), "a window narrower than a phone has a bar above");
    check(near(img.at(135, 300), {0, 0, 1, 1}), "the layout shows between the bars");
    display.present();

    Vec2 reported;
    display.size_changed.connect([&](Vec2 v) { reported = v; });
    display.resize(1200, 500);
    for (int i = 0; i < 50 && display.viewport().output_width() != 1200; ++i) display.pump_events();
    check(display.viewport().output_width() == 1200, "the window resizes");
    check(std::abs(display.visible_size().x - 1200 * 960.0 / 500) < 1e-6,
          "a wider window shows more");
    check(std::abs(reported.x - display.visible_size().x) < 1e-6,
          "the new visible size is reported");
    return check.failed;
}

}  // namespace

// Needs a display server: CI and `./velk.sh test` give it a virtual one.
TEST(Window, OpensResizesAndLetterboxes) {
    if (!has_display_server()) GTEST_SKIP() << "no display server";
    expect_window_checks(window_checks);
}
