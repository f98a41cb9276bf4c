/*
 * Runs the app headless on scripted input and checks what comes out: the events with the frame
 * they arrived on, the pixels of the saved screenshot, and the exit code and log when a script
 * can't be used. The options are filled in before the `App` is built, and listeners are connected
 * before `run()`, which plays the whole script and returns. Scripts and screenshots live in a
 * temporary folder made for each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/app.h"
#include "support/temp_dir.h"

using namespace velk;

namespace {
// The fixed step is what ties script times to frame numbers: frame = seconds * 60, however fast
// the machine is.
AppOptions headless_opts(int frames) {
    AppOptions o;
    o.headless = true;
    o.frames = frames;
    o.fixed_dt = 1.0 / 60.0;
    return o;
}
}  // namespace

TEST(AppFrames, ReplaysTheInputScriptOnTheFixedClockAndWritesTheLastFrame) {
    test::TempDir dir;
    std::ofstream(dir.file("flow.txt")) << "0.05 key F1 down\n0.10 tap 270 480\n";
    AppOptions o = headless_opts(10);
    o.input_script = dir.file("flow.txt");
    o.screenshot = dir.file("last.png");
    App app(o, std::make_unique<Platform>(Platform::for_tests()));
    std::vector<std::pair<uint64_t, InputEvent::Type>> seen;
    app.services().get<Input>().input_event.connect([&](const InputEvent& e) {
        seen.push_back({app.tree().frame_count(), e.type});
    });
    // Green makes an uncovered pixel fail: against the yellow expected below, (0, 1, 0) is outside
    // the 0.12 tolerance in all three channels.
    app.services().get<Display>().set_clear_color({0, 1, 0, 1});
    EXPECT_EQ(app.run(), 0);
    // At 60 frames a second, 0.05 s is frame 3 and 0.10 s frame 6 (counted before their steps).
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], (std::pair<uint64_t, InputEvent::Type>{3, InputEvent::Type::Key}));
    EXPECT_EQ(seen[1].first, 6u);
    EXPECT_EQ(seen[1].second, InputEvent::Type::Touch);
    PixelImage img = read_image_file(dir.file("last.png"));
    ASSERT_EQ(img.width, 540);
    // The last frame is the hub: the figure's yellow body in the middle of what is above the
    // tab bar (a fifth of 540 high).
    const Color centre = img.at(270, (960 - 108) / 2);
    // The sample point is (270, 426), from (960 - 108) / 2 = 426.
    EXPECT_NEAR(centre.r, 0.996, 0.12);
    EXPECT_NEAR(centre.g, 0.82, 0.12);
    EXPECT_NEAR(centre.b, 0.196, 0.12);
}

TEST(AppFrames, AnUnreadableInputScriptStopsWithAMessage) {
    test::TempDir dir;
    // Both runs log into this one sink, so the two messages can be looked for after the loop.
    auto capture = std::make_shared<CaptureSink>();
    std::ofstream(dir.file("bad.txt")) << "0.1 tap 1 2\nlater key A\n";
    for (std::string path : {dir.file("bad.txt"), dir.file("missing.txt")}) {
        AppOptions o = headless_opts(1);
        o.input_script = path;
        App app(o, std::make_unique<Platform>(Platform::for_tests(capture)));
        EXPECT_EQ(app.run(), 2) << path;
    }
    EXPECT_TRUE(capture->contains("line 2")) << capture->text();
    EXPECT_TRUE(capture->contains("cannot read the input script")) << capture->text();
}
