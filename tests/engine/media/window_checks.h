#pragma once
// What the window tests share. Their checks run in a child process: the display server's client
// libraries keep a few allocations past shutdown, which the leak checker would blame on the test.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "engine/media/display.h"

namespace velk::testing {

// Counts the failed checks, each written to stderr; the child's exit code is their number.
struct WindowChecks {
    int failed = 0;
    void operator()(bool ok, const char* what) {
        if (!ok) {
            std::fprintf(stderr, "window check failed: %s\n", what);
            ++failed;
        }
    }
};

inline bool has_display_server() {
    const char* disp = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    return (disp && *disp) || (wl && *wl);
}

// Runs `checks` in a child process and expects every one of them to pass.
inline void expect_window_checks(int (*checks)()) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(checks()), ::testing::ExitedWithCode(0), "");
}

// Pumps the window's events until it reports the asked size; false when it never does.
inline bool reaches_size(Display& display, int w, int h) {
    for (int i = 0; i < 20 && display.viewport().output_height() != h; ++i) display.pump_events();
    return display.viewport().output_width() == w && display.viewport().output_height() == h;
}

}  // namespace velk::testing
