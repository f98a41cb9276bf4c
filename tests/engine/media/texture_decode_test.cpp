// Pictures decoded off the frame: a deferred PNG has its size at once, its pixels when the worker
// is done (or at once when something needs it drawn), and a broken one becomes the stand-in.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/media/texture.h"
#include "media_fixture.h"

using namespace velk;
using namespace velk::testing;

namespace {
// A 6 x 4 picture: a red left half and a green right half, opaque.
PixelImage halves() {
    PixelImage img;
    img.width = 6;
    img.height = 4;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            for (uint8_t v : {uint8_t(x < 3 ? 255 : 0), uint8_t(x < 3 ? 0 : 255), uint8_t(0),
                              uint8_t(255)})
                img.rgba.push_back(v);
    return img;
}

// Polls until the worker's pictures are handed over (a bound, not a timing: the worker has a
// handful of tiny pictures).
void settle(Images& images, const Texture& tex) {
    for (int i = 0; i < 2000 && tex.waiting(); ++i) {
        images.poll();
        if (tex.waiting()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
}  // namespace

TEST(DeferredPictures, ArriveWithTheirSizeAndDrawOnceHandedOverOrNeeded) {
    HeadlessScreen s;
    MemoryResources res;
    const std::string png = encode_image(halves(), "png");
    ASSERT_FALSE(png.empty());
    res.files["later.png"] = png;
    res.files["now.png"] = png;
    res.files["plain.png"] = png;
    Images images(s.display.canvas(), res, s.log);

    images.set_deferred(true);
    Texture later = images.load("later.png");
    Texture now = images.load("now.png");
    EXPECT_TRUE(later.waiting());
    EXPECT_EQ(later.size(), Vec2(6, 4)) << "the size comes from the header, for the layout";
    EXPECT_FALSE(later.is_placeholder());
    EXPECT_EQ(images.load("later.png"), later) << "asked again while deferred: the same picture";

    // Needed now: decoded at once, whether the worker had it queued, in hand or done.
    images.ready(now);
    EXPECT_FALSE(now.waiting());
    // Left to the worker: handed over by the poll.
    settle(images, later);
    ASSERT_FALSE(later.waiting());
    EXPECT_GE(images.counts().decoded_off, 1);
    EXPECT_EQ(images.counts().waiting, 0);

    images.set_deferred(false);
    Texture plain = images.load("plain.png");
    EXPECT_FALSE(plain.waiting()) << "outside the start a picture comes back decoded";

    s.sketch([&](Canvas& c) {
        c.draw_texture_rect(later, {{10, 10}, {6, 4}});
        c.draw_texture_rect(now, {{30, 10}, {6, 4}});
        c.draw_texture_rect(plain, {{50, 10}, {6, 4}});
    });
    PixelImage img = s.render();
    for (int x0 : {10, 30, 50}) {
        EXPECT_TRUE(near(img.at(x0 + 1, 11), {1, 0, 0, 1})) << "left half at " << x0;
        EXPECT_TRUE(near(img.at(x0 + 4, 12), {0, 1, 0, 1})) << "right half at " << x0;
    }
}

TEST(DeferredPictures, APictureStillWaitingDrawsNothingAndALookDecodesItFirst) {
    HeadlessScreen s;
    MemoryResources res;
    res.files["a.png"] = encode_image(halves(), "png");
    res.files["b.png"] = encode_image(halves(), "png");
    Images images(s.display.canvas(), res, s.log);
    images.set_deferred(true);
    Texture waiting = images.load("a.png");
    Texture looked_at = images.load("b.png");
    // Drawn before its pixels are taken: nothing, not garbage (no poll runs in between).
    s.sketch([&](Canvas& c) { c.draw_texture_rect(waiting, {{10, 10}, {6, 4}}); });
    PixelImage before = s.render();
    EXPECT_TRUE(near(before.at(11, 11), {0, 0, 0.5, 1})) << "the clear colour shows";
    settle(images, waiting);
    PixelImage after = s.render();
    EXPECT_TRUE(near(after.at(11, 11), {1, 0, 0, 1})) << "drawn from the frame it arrived";

    // A look is made from the pixels: it waits for no poll.
    Texture outlined = images.with_look(looked_at, OutlineLook::white_outline());
    EXPECT_FALSE(looked_at.waiting());
    EXPECT_EQ(outlined.size(), Vec2(10, 8)) << "the look pads the decoded picture";
}

TEST(DeferredPictures, AHeaderThatLiesGivesTheStandInAndAWarning) {
    HeadlessScreen s;
    MemoryResources res;
    // A PNG whose header reads well and whose data does not.
    std::string broken = encode_image(halves(), "png").substr(0, 40);
    res.files["broken.png"] = broken;
    res.files["broken_too.png"] = broken;
    auto capture = std::make_shared<CaptureSink>();
    Logger log(capture);
    Images images(s.display.canvas(), res, log);
    images.set_deferred(true);
    Texture needed = images.load("broken.png");
    Texture polled = images.load("broken_too.png");
    EXPECT_EQ(needed.size(), Vec2(6, 4));
    images.ready(needed);
    settle(images, polled);
    for (const Texture& t : {needed, polled}) {
        EXPECT_FALSE(t.waiting()) << t.path();
        EXPECT_TRUE(t.is_placeholder()) << t.path();
        EXPECT_EQ(t.size(), Vec2(16, 16)) << "the stand-in's own size: " << t.path();
    }
    EXPECT_TRUE(capture->contains("cannot load \"broken.png\"")) << capture->text();
    EXPECT_TRUE(capture->contains("cannot load \"broken_too.png\"")) << capture->text();
    s.sketch([&](Canvas& c) { c.draw_texture_rect(needed, {{100, 10}, {16, 16}}); });
    EXPECT_TRUE(near(s.render().at(101, 11), {1, 0, 1, 1})) << "the magenta chequer";
}
