/*
 * Draws small scenes on an off-screen display and reads single pixels back, mostly at points whose
 * colour follows from the geometry. A sketch holds a drawing function that runs at each render,
 * not when it is added, so whatever it captures by reference must outlive the last render. The
 * Drawing tests check shapes, order, transforms, the camera, clipping and pictures; the Batching
 * tests check that grouping and cached copies change the cost of a frame but not its look. The
 * cost is read from the canvas's counters after a frame has been drawn. The camera shake and the
 * particles need no pixels and are stepped on a SceneTree instead.
 */
#include <gtest/gtest.h>

#include "engine/media/particles.h"
#include "engine/scene_tree.h"
#include "media_fixture.h"
#include "support/temp_dir.h"

using namespace velk;
using namespace velk::testing;
using velk::test::TempDir;

namespace {
const Color RED{1, 0, 0, 1};
const Color GREEN{0, 1, 0, 1};
const Color WHITE{1, 1, 1, 1};
const Color BLACK{0, 0, 0, 1};
// What an undrawn pixel reads in the tests that set no clear colour of their own. Its blue keeps
// it apart from the BLACK of the letterbox bars.
const Color CLEAR{0, 0, 0.5, 1};
}  // namespace

TEST(Drawing, ShapesLandWhereTheyAreDrawnAndTheScreenshotReadsBack) {
    HeadlessScreen s;
    s.sketch([](Canvas& c) {
        c.draw_circle({100, 100}, 40, RED);
        c.draw_circle({300, 100}, 40, GREEN, false, 6);
        c.draw_rect({{50, 300}, {100, 50}}, WHITE);
        c.draw_line({50, 500}, {450, 500}, RED, 4);
        // Angles start at the right and y grows downwards, so 0 to PI passes through the bottom:
        // the middle of the arc is at (270, 700 + 60), which is the point probed below.
        c.draw_arc({270, 700}, 60, 0, PI, 24, GREEN, 8);
        c.draw_ring({450, 300}, 20, 40, WHITE);
    });
    TempDir dir;
    // These steps are spelled out instead of calling render() because the pixels are to come from
    // the saved file, which tests the writing and the reading of the PNG as well.
    s.display.begin_frame();
    s.display.draw(&s.root);
    std::string png = dir.path() + "/shot.png";
    ASSERT_TRUE(s.display.save_png(png));
    PixelImage img = read_image_file(png);
    ASSERT_EQ(img.width, 540);
    ASSERT_EQ(img.height, 960);

    struct Probe {
        int x, y;
        Color want;
        const char* what;
    } probes[] = {
        {100, 100, RED, "inside the disc"},
        {100, 150, CLEAR, "outside the disc"},
        {340, 100, GREEN, "on the circle's outline"},
        {300, 100, CLEAR, "inside the outlined circle"},
        {100, 325, WHITE, "inside the rectangle"},
        {160, 325, CLEAR, "right of the rectangle"},
        {250, 500, RED, "on the line"},
        {250, 510, CLEAR, "beside the line"},
        {270, 760, GREEN, "on the lower half arc (angles grow clockwise)"},
        {270, 640, CLEAR, "where the arc does not go"},
        {480, 300, WHITE, "on the ring"},
        {450, 300, CLEAR, "in the ring's hole"},
    };
    for (auto& p : probes) EXPECT_TRUE(near(img.at(p.x, p.y), p.want, 0.08)) << p.what;
}

TEST(Drawing, EdgesAreAntialiased) {
    HeadlessScreen s;
    s.display.set_clear_color(BLACK);
    s.sketch([](Canvas& c) { c.draw_circle({270, 480}, 100.5, WHITE); });
    PixelImage img = s.render();
    // Somewhere along the rim a pixel is neither the disc nor the background.
    int partial = 0;
    // The rim crosses this row near x = 270 + 100.5 = 370.5, so the scan from 360 to 379 starts
    // well inside the disc and ends well outside it. The half pixel in the radius keeps the edge
    // off a pixel boundary, where a partly covered pixel might not appear.
    for (int x = 360; x < 380; ++x) {
        double r = img.at(x, 480).r;
        if (r > 0.1 && r < 0.9) ++partial;
    }
    EXPECT_GE(partial, 1);
}

TEST(Drawing, StyleBoxHasBorderFillAndRoundedCorners) {
    HeadlessScreen s;
    StyleBoxFlat box;
    box.bg_color = RED;
    box.border_color = WHITE;
    // The last width is the bottom one. The box spans y from 100 to 300, so its bottom border
    // starts at 288: the probe at 292 is in it and the one at 280 is still fill, though 12 pixels
    // from the edge would be the limit.
    box.border_width = {4, 4, 4, 12};
    box.set_corner_radius_all(30);
    s.sketch([&](Canvas& c) { c.draw_style_box(box, {{100, 100}, {200, 200}}); });
    PixelImage img = s.render();
    EXPECT_TRUE(near(img.at(200, 200), RED)) << "fill";
    EXPECT_TRUE(near(img.at(200, 102), WHITE)) << "top border";
    EXPECT_TRUE(near(img.at(200, 292), WHITE)) << "wider bottom border";
    EXPECT_TRUE(near(img.at(200, 280), RED)) << "above the bottom border";
    // The corner's circle is centred at (130, 130) with radius 30, and this point is about 39.6
    // away from it, so it lies outside the rounded shape.
    EXPECT_TRUE(near(img.at(102, 102), CLEAR)) << "a rounded corner leaves its corner empty";

    StyleBoxFlat empty = StyleBoxFlat::make_empty();
    HeadlessScreen s2;
    s2.sketch([&](Canvas& c) { c.draw_style_box(empty, {{100, 100}, {200, 200}}); });
    EXPECT_TRUE(near(s2.render().at(200, 200), CLEAR)) << "an empty style draws nothing";
}

TEST(Drawing, LaterLayersAndHigherZDrawOnTop) {
    HeadlessScreen s;
    auto* back = s.sketch([](Canvas& c) { c.draw_rect({{0, 0}, {100, 100}}, RED); });
    s.sketch([](Canvas& c) { c.draw_rect({{0, 0}, {100, 100}}, GREEN); });
    back->set_z_index(5);  // drawn after its later sibling
    auto* layer = s.root.add<CanvasLayer>(2);
    // On a higher layer even a very low z comes last.
    auto* top = s.sketch([](Canvas& c) { c.draw_rect({{200, 0}, {100, 100}}, WHITE); }, layer);
    top->set_z_index(-100);
    // Even with a z far above the other layer's -100, this item stays below it: the layer is
    // compared first, and z orders items within a layer.
    s.sketch([](Canvas& c) { c.draw_rect({{200, 0}, {100, 100}}, RED); })->set_z_index(4000);
    PixelImage img = s.render();
    EXPECT_TRUE(near(img.at(50, 50), RED));
    EXPECT_TRUE(near(img.at(250, 50), WHITE));
}

TEST(Drawing, RelativeZAddsTheParentsAndAbsoluteZStandsAlone) {
    Node root;
    auto* parent = root.add<CanvasItem>();
    parent->set_z_index(10);
    auto* rel = parent->add<CanvasItem>();
    rel->set_z_index(3);
    auto* abs = parent->add<CanvasItem>();
    abs->set_z_index(3);
    abs->set_z_as_relative(false);
    EXPECT_EQ(rel->effective_z_index(), 13);
    EXPECT_EQ(abs->effective_z_index(), 3);
    rel->set_z_index(100000);
    // The setter limits the item's own value, before any parent's z is added. z_index() reads that
    // own value back, while effective_z_index() gives the sum.
    EXPECT_EQ(rel->z_index(), Z_MAX);
}

TEST(Drawing, TransformsAndModulateAreInherited) {
    HeadlessScreen s;
    auto* parent = s.root.add<CanvasItem>();
    parent->position = {100, 100};
    parent->scale = {2, 2};
    parent->modulate = {1, 0.5, 1, 1};
    auto* child = s.sketch([](Canvas& c) { c.draw_rect({{0, 0}, {10, 10}}, WHITE); }, parent);
    child->position = {10, 0};
    child->self_modulate = {0.5, 1, 1, 1};
    parent->add<Sketch>([](Canvas& c) { c.draw_rect({{0, 40}, {10, 10}}, WHITE); });
    // The parent's scale applies to offsets and sizes alike. The child covers x from 120 to 140
    // and y from 100 to 120; its sibling, drawn at a local y of 40, covers y from 180 to 200. The
    // colours multiply: the child's red is 1 * 0.5 and its green 0.5 * 1.
    PixelImage img = s.render();
    // The child sits at 100 + 2 * 10 and is 20 pixels wide.
    EXPECT_TRUE(near(img.at(130, 110), {0.5, 0.5, 1, 1}));
    EXPECT_TRUE(near(img.at(145, 110), CLEAR));
    // Its sibling gets the parent's modulate but not the child's own.
    EXPECT_TRUE(near(img.at(110, 190), {1, 0.5, 1, 1}));
    parent->hide();
    EXPECT_FALSE(child->is_visible_in_tree());
    // Hiding the parent must take the child off the screen although the child's own flag was not
    // touched. A second render is needed, as the first picture was read before the change.
    EXPECT_TRUE(near(s.render().at(130, 110), CLEAR));
}

TEST(Drawing, CameraCentresZoomsAndShakes) {
    HeadlessScreen s;
    auto* world = s.sketch([](Canvas& c) { c.draw_circle({1000, 1000}, 10, RED); });
    // The camera hangs under the world item, whose own position is left at its default, so the
    // camera's position and the disc's centre are the same point.
    auto* cam = world->add<Camera2D>();
    cam->position = {1000, 1000};
    cam->zoom = {2, 2};
    auto* hud = s.root.add<CanvasLayer>(1);
    s.sketch([](Canvas& c) { c.draw_rect({{0, 0}, {20, 20}}, GREEN); }, hud);
    PixelImage img = s.render();
    EXPECT_TRUE(near(img.at(270, 480), RED)) << "the camera's point is the screen's centre";
    // The disc's radius of 10 becomes 20 on the screen, so a point 15 from the centre is inside
    // it, where without the zoom it would be outside.
    EXPECT_TRUE(near(img.at(270 + 15, 480), RED)) << "zoom 2 doubles the radius";
    EXPECT_TRUE(near(img.at(10, 10), GREEN)) << "a layer that does not follow the camera stays put";

    // The shake runs on time, so it is stepped in a tree without any drawing. After 0.1 of its 0.5
    // seconds the offset must be there and within its strength; the further second carries it past
    // the end, where the offset must be exactly zero, not merely small.
    SceneTree tree;
    auto* shaker = tree.root()->add<Camera2D>();
    shaker->shake(8, 0.5);
    tree.step(0.1);
    Vec2 seen = shaker->shake_offset();
    EXPECT_GT(seen.length(), 0.0);
    EXPECT_LE(std::abs(seen.x), 8.0);
    tree.step(1.0);
    EXPECT_EQ(shaker->shake_offset(), Vec2{}) << "the shake ends after its duration";
}

TEST(Drawing, LetterboxBarsOnNarrowWindowsAndWiderVisibleAreaOnWideOnes) {
    HeadlessScreen tall(540, 1200);
    // The layout needs 960 of the 1200 rows, and the remaining 240 are split into two bars of 120:
    // rows 0 to 119 above and 1080 to 1199 below.
    PixelImage img = tall.render();
    EXPECT_TRUE(near(img.at(270, 50), BLACK)) << "bar above";
    EXPECT_TRUE(near(img.at(270, 1150), BLACK)) << "bar below";
    EXPECT_TRUE(near(img.at(270, 600), CLEAR)) << "the layout between the bars";
    EXPECT_EQ(tall.display.visible_size(), (Vec2{540, 960}));

    HeadlessScreen wide(2400, 960);
    EXPECT_DOUBLE_EQ(wide.display.visible_size().x, 2400.0);
    EXPECT_TRUE(near(wide.render().at(2300, 480), CLEAR)) << "no bars on a wide window";

    struct Case {
        int w, h;
        double visible_w;
    } cases[] = {{1100, 960, 1100}, {1099, 960, 1099}, {2200, 1920, 1100}, {270, 480, 540}};
    for (auto& c : cases) {
        Viewport v;
        v.set_output_size(c.w, c.h);
        EXPECT_NEAR(v.visible_size().x, c.visible_w, 1e-9) << c.w << "x" << c.h;
        EXPECT_EQ(v.visible_size().y, 960.0);
    }
    Viewport v;
    v.set_output_size(540, 1200);
    // Row 120 is the first one under the upper bar, hence the layout's y of 0. Input positions
    // need this shift, or they would land 120 units too low.
    EXPECT_EQ(v.to_layout({270, 120}), (Vec2{270, 0})) << "pixels map past the bar";
}

TEST(Drawing, ClippedItemsCutTheirChildren) {
    HeadlessScreen s;
    struct Clipper : CanvasItem {
        Rect clip_rect() const override { return {{0, 0}, {50, 50}}; }
    };
    auto* clip = s.root.add<Clipper>();
    // Giving a clip_rect is not the whole of it: this test also switches the clipping on, and the
    // child's 100 by 100 square must then end at 50.
    clip->set_clip_children(true);
    s.sketch([](Canvas& c) { c.draw_rect({{0, 0}, {100, 100}}, RED); }, clip);
    PixelImage img = s.render();
    EXPECT_TRUE(near(img.at(25, 25), RED));
    EXPECT_TRUE(near(img.at(75, 75), CLEAR));
}

TEST(Drawing, PicturesTintPlaceholdersAndOutlineLooks) {
    HeadlessScreen s;
    MemoryResources res;
    Images images(s.display.canvas(), res, s.log);
    PixelImage px;
    px.width = px.height = 4;
    px.rgba.assign(4 * 4 * 4, 255);
    Texture white = images.from_pixels(px);
    Texture missing = images.load("sprites/nothing.png");
    EXPECT_TRUE(missing.is_placeholder());
    // Equal handles show that the second load returns the placeholder made by the first, so a
    // missing file does not cost a new texture at each request.
    EXPECT_EQ(images.load("sprites/nothing.png"), missing) << "a miss is remembered";
    s.sketch([&](Canvas& c) {
        c.draw_texture_rect(white, {{10, 10}, {40, 40}}, {1, 0, 0, 1});
        c.draw_texture_rect(missing, {{100, 10}, {16, 16}});
    });
    PixelImage img = s.render();
    EXPECT_TRUE(near(img.at(30, 30), RED));
    EXPECT_TRUE(near(img.at(101, 11), {1, 0, 1, 1})) << "the placeholder is a magenta chequer";
    // A new size of the off-screen picture keeps every picture drawable.
    s.display.resize(1080, 1920);
    // The same sketch runs again with the textures made before the resize. The scale is now 2, so
    // the tinted square from 10 to 50 covers pixels 20 to 100, and (60, 60) is its middle.
    PixelImage big = s.render();
    EXPECT_TRUE(near(big.at(60, 60), RED)) << "drawn again at twice the scale";

    // A 2 x 2 opaque body in a 6 x 6 picture.
    PixelImage body;
    // The body fills pixels 2 and 3 on both axes and leaves two clear pixels around it. The buffer
    // holds four bytes a pixel, row by row, so pixel (2, 2) starts at byte (2 * 6 + 2) * 4 = 56.
    body.width = body.height = 6;
    body.rgba.assign(6 * 6 * 4, 0);
    for (int y = 2; y < 4; ++y)
        for (int x = 2; x < 4; ++x)
            for (int k = 0; k < 4; ++k)
                body.rgba[(y * 6 + x) * 4 + k] = k == 1 ? 0 : 255;  // magenta
    PixelImage hell =
        apply_look(body, OutlineLook::hell_boss({0.05, 0.05, 0.05, 1}, {1, 0.8, 0.2, 1}));
    // Two pixels are added on each side, 6 + 2 * 2, so there is room for the outline even round a
    // body that touches its picture's edge. The body therefore moves from 2 to 4, which is why the
    // probes below look for it at (4, 4).
    EXPECT_EQ(hell.width, 10) << "padded by the outline width";
    EXPECT_TRUE(near(hell.at(4, 4), {0.05, 0.05, 0.05, 1})) << "the body takes the flat colour";
    EXPECT_TRUE(near(hell.at(3, 4), {1, 0.8, 0.2, 1})) << "the rim next to the body";
    EXPECT_EQ(hell.at(0, 0).a, 0.0) << "far from the body stays clear";
    PixelImage rim = apply_look(body, OutlineLook::white_outline());
    EXPECT_TRUE(near(rim.at(4, 4), {1, 0, 1, 1})) << "the white outline keeps the body";
    // Two rows above the body's first row, so the white outline is at least two pixels wide here.
    EXPECT_TRUE(near(rim.at(4, 2), WHITE));
    Texture looked = images.with_look(white, OutlineLook::white_outline());
    // The two looks are separate temporaries, so the match has to come from what a look holds and
    // not from which object was passed.
    EXPECT_EQ(looked, images.with_look(white, OutlineLook::white_outline())) << "looks are cached";
}

namespace {
PixelImage solid(int w, int h, Color c) {
    PixelImage img;
    img.width = w;
    img.height = h;
    // Adding 0.5 before the cast rounds to the nearest byte instead of cutting down: a channel of
    // 0.5 gives 127.5 + 0.5 = 128. The pixels are all alike, so the order of rows does not matter
    // here.
    for (int i = 0; i < w * h; ++i)
        for (double v : {c.r, c.g, c.b, c.a}) img.rgba.push_back(uint8_t(v * 255 + 0.5));
    return img;
}
}  // namespace

TEST(Batching, KeepsTheOrderOfDrawingAcrossPicturesShapesAndText) {
    HeadlessScreen s;
    MemoryResources res;
    Images images(s.display.canvas(), res, s.log);
    Texture green = images.from_pixels(solid(4, 4, GREEN));
    Texture white = images.from_pixels(solid(4, 4, WHITE));
    s.sketch([&](Canvas& c) {
        // Each later piece covers part of the one before, across texture changes.
        c.draw_rect({{10, 10}, {100, 100}}, RED);
        c.draw_texture_rect(green, {{30, 30}, {80, 80}});
        c.draw_circle({70, 70}, 10, RED);
        c.draw_texture_rect(white, {{90, 90}, {40, 40}});
        c.draw_rect({{120, 120}, {30, 30}}, RED);
        c.draw_string("M", {20, 200}, {40, WHITE, 0, {}});
        c.draw_rect({{0, 185}, {200, 4}}, GREEN);
    });
    s.sketch([&](Canvas& c) { c.draw_texture_rect(green, {{140, 140}, {5, 5}}); });
    // Most probes lie where two pieces overlap, so a wrong order shows as the colour of the
    // earlier one. At (125, 125) the white picture reaches to 130 and the red rectangle starts at
    // 120: white there would mean that pictures were sent after shapes.
    PixelImage img = s.render();
    struct Probe {
        int x, y;
        Color want;
        const char* what;
    } probes[] = {
        {15, 15, RED, "the first rectangle"},      {40, 40, GREEN, "the picture over it"},
        {70, 70, RED, "the disc over the picture"}, {100, 100, WHITE, "the second picture"},
        {125, 125, RED, "the rectangle over it"},   {142, 142, GREEN, "the next item's picture"},
        {60, 186, GREEN, "the bar over the glyph"},
    };
    for (auto& p : probes) EXPECT_TRUE(near(img.at(p.x, p.y), p.want, 0.08)) << p.what;
}

// The frame's counts say what the output shows, as the draw benchmark's floor reads them: a quad
// counts the pixels the output (or the clip) keeps of it, and one skipped as clear not at all.
TEST(Batching, TheFrameCountsWhatTheOutputShows) {
    HeadlessScreen s;  // 540 by 960
    MemoryResources res;
    Images images(s.display.canvas(), res, s.log);
    Texture white = images.from_pixels(solid(4, 4, WHITE));
    struct Case {
        const char* name;
        std::function<void(Canvas&)> draw;
        int pictures, rects, triangles;
        double picture_pixels, rect_pixels, triangle_pixels;
    };
    // The areas follow from what remains of each quad. The picture from x = 520 to 560 keeps 20 of
    // its 40 columns, so 20 * 40 = 800; under the clip to 30 it keeps 10 to 30 on both axes, so
    // 400. A picture wholly off the output still counts as one, with no pixels, while a clear one
    // is not counted at all.
    const Case cases[] = {
        {"a picture on the output",
         [&](Canvas& c) { c.draw_texture_rect(white, {{10, 10}, {40, 40}}); }, 1, 0, 0, 1600, 0, 0},
        {"a picture half past the right edge",
         [&](Canvas& c) { c.draw_texture_rect(white, {{520, 0}, {40, 40}}); }, 1, 0, 0, 800, 0, 0},
        {"a picture off the output",
         [&](Canvas& c) { c.draw_texture_rect(white, {{-100, 0}, {40, 40}}); }, 1, 0, 0, 0, 0, 0},
        {"a clear picture",
         [&](Canvas& c) { c.draw_texture_rect(white, {{10, 10}, {40, 40}}, {1, 1, 1, 0}); }, 0, 0,
         0, 0, 0, 0},
        {"a picture under a clip",
         [&](Canvas& c) {
             c.set_clip(Rect{{0, 0}, {30, 30}});
             c.draw_texture_rect(white, {{10, 10}, {40, 40}});
         },
         1, 0, 0, 400, 0, 0},
        {"a rectangle under a clip",
         [&](Canvas& c) {
             c.set_clip(Rect{{0, 0}, {50, 50}});
             c.draw_rect({{0, 0}, {100, 100}}, RED);
         },
         0, 1, 0, 0, 2500, 0},
        {"a clear rectangle", [&](Canvas& c) { c.draw_rect({{0, 0}, {100, 100}}, {1, 0, 0, 0}); },
         0, 0, 0, 0, 0, 0},
        {"a polygon half past the left edge",
         [&](Canvas& c) { c.draw_polygon({{-50, 0}, {50, 0}, {50, 100}, {-50, 100}}, RED, false); },
         0, 0, 4, 0, 0, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh root for each case keeps the earlier sketches out of the frame, so the counts
        // belong to one drawing call.
        Node root{"Root"};
        root.add<Sketch>(c.draw);
        s.display.begin_frame();
        s.display.draw(&root);
        // The pixels themselves are not used: reading them back needs the frame to be finished, so
        // the counts taken next include what was still waiting in a batch.
        s.display.read_pixels();
        const Canvas::FrameStats& got = s.display.canvas().frame_stats();
        EXPECT_EQ(got.pictures, c.pictures);
        EXPECT_EQ(got.rects, c.rects);
        EXPECT_EQ(got.triangles, c.triangles);
        EXPECT_NEAR(got.picture_pixels, c.picture_pixels, 1);
        EXPECT_NEAR(got.rect_pixels, c.rect_pixels, 1);
        EXPECT_NEAR(got.triangle_pixels, c.triangle_pixels, 1);
    }
}

TEST(Batching, AChangeOfClipSendsWhatWasDrawnUnderTheOldOne) {
    HeadlessScreen s;
    s.sketch([](Canvas& c) {
        // The same square is drawn under both clips, and each lets one quarter through. If the red
        // one were still waiting when the clip changed, it would be cut by the second clip and
        // (25, 25) would stay clear.
        c.set_clip(Rect{{0, 0}, {50, 50}});
        c.draw_rect({{0, 0}, {100, 100}}, RED);
        c.set_clip(Rect{{50, 50}, {50, 50}});
        c.draw_rect({{0, 0}, {100, 100}}, GREEN);
        // Without this reset the white rectangle at x = 200 would fall wholly outside the second
        // clip.
        c.set_clip(std::nullopt);
        c.draw_rect({{200, 0}, {10, 10}}, WHITE);
    });
    PixelImage img = s.render();
    EXPECT_TRUE(near(img.at(25, 25), RED)) << "drawn under the first clip";
    EXPECT_TRUE(near(img.at(75, 25), CLEAR)) << "outside both clips";
    EXPECT_TRUE(near(img.at(75, 75), GREEN)) << "drawn under the second clip";
    EXPECT_TRUE(near(img.at(205, 5), WHITE)) << "no clip at the end";
}

TEST(Batching, ManyDiscsOfAnySizeGoOutInAFewBatches) {
    HeadlessScreen s;
    int n = 2000;
    s.sketch([&](Canvas& c) {
        for (int i = 0; i < n; ++i)
            c.draw_circle({double(i * 37 % 540), double(i * 53 % 960)}, 2 + i % 7, {1, 0.8, 0, 1});
    });
    s.render();
    const Canvas::FrameStats stats = s.display.canvas().frame_stats();
    // The radii run from 2 to 8, seven sizes in a single colour, so the 2000 discs need few
    // copies. The bound of 20 below leaves slack for the renderer without allowing the number to
    // grow with n.
    EXPECT_EQ(stats.pictures, n) << "small discs are a picture's quads";
    // Off-screen, the software renderer copies each disc from a copy in its colour and size:
    // one kept per size in use, not one per disc.
    EXPECT_LE(s.display.canvas().prepared_pictures(), 20u);
}

namespace {

// The sum of one channel (0 red, 1 green, 2 blue) over the square of half side `half` around
// (cx, cy): what a drawn shape covers there, against a black background.
double channel_sum(const PixelImage& img, int cx, int cy, int half, int ch) {
    // The loops leave out the upper bound, so the square is 2 * half pixels wide. On black, an
    // edge pixel covered by half adds about a half, so for a white shape the sum is its area in
    // pixels.
    double sum = 0;
    for (int y = cy - half; y < cy + half; ++y)
        for (int x = cx - half; x < cx + half; ++x) {
            const Color p = img.at(x, y);
            sum += ch == 0 ? p.r : ch == 1 ? p.g : p.b;
        }
    return sum;
}

}  // namespace

TEST(Batching, ADiscFromThePictureCoversWhatATracedOneDoes) {
    // Traced with a count of segments given; the same disc from the picture, radius by radius.
    for (double r : {2.5, 6.0, 13.0, 40.0, 100.0}) {
        HeadlessScreen s;
        s.display.set_clear_color(BLACK);
        s.sketch([&](Canvas& c) {
            // The last argument, the count of segments, is what asks for the traced disc; the call
            // after it leaves the count out and takes the picture.
            c.draw_circle({150, 300}, r, WHITE, true, 1, 160);
            c.draw_circle({400, 300}, r, WHITE);
        });
        PixelImage img = s.render();
        // The squares span x from 40 to 259 and from 290 to 509, so they hold the largest disc of
        // radius 100 and never take in each other's pixels.
        const double traced = channel_sum(img, 150, 300, 110, 0),
                     picture = channel_sum(img, 400, 300, 110, 0);
        // The tolerance is a share of the area with a floor for small discs: at radius 2.5 the
        // area is near 20 and 4 percent would be 0.8, less than the rim's pixels can differ, so 2
        // applies. At radius 100 the share gives about 1250.
        EXPECT_NEAR(picture, traced, std::max(2.0, traced * 0.04)) << "radius " << r;
        EXPECT_TRUE(near(img.at(400, 300), WHITE)) << "radius " << r;
        EXPECT_TRUE(near(img.at(400 + int(r) + 3, 300), BLACK)) << "radius " << r;
    }
}

TEST(Batching, ATintedDiscInItsColourCoversWhatATracedOneDoes) {
    // The software renderer draws a tinted or scaled disc from a copy made in its colour and
    // size; it must look like the traced disc of that colour, and fade with its alpha.
    for (Color c : {Color{1, 0.8, 0, 1}, Color{0.2, 0.6, 1, 0.5}}) {
        for (double r : {3.0, 9.5, 30.0}) {
            HeadlessScreen s;
            s.display.set_clear_color(BLACK);
            s.sketch([&](Canvas& cv) {
                cv.draw_circle({150, 300}, r, c, true, 1, 160);
                cv.draw_circle({400, 300}, r, c);
            });
            PixelImage img = s.render();
            // The channels are compared one by one, as a wrong tint could keep the total. A
            // channel that the colour lacks, such as the blue of the first one, must stay near
            // zero in both discs.
            for (int ch = 0; ch < 3; ++ch) {
                const double traced = channel_sum(img, 150, 300, 40, ch),
                             copy = channel_sum(img, 400, 300, 40, ch);
                // The smallest disc covers some forty pixels, and sampling them at their
                // centres moves either sum by a pixel or two.
                EXPECT_NEAR(copy, traced, std::max(2.5, traced * 0.05))
                    << "radius " << r << " channel " << ch;
            }
            // The centres are fully covered, so the rim plays no part here and the tolerance can
            // be tight. For the half clear colour this checks that the alpha is applied once, not
            // twice.
            EXPECT_TRUE(near(img.at(400, 300), img.at(150, 300), 0.03)) << "radius " << r;
        }
    }
}

TEST(Batching, CopiesInTheirColourStayBoundedAndFewAFrame) {
    // A field of discs in ever new colours and sizes: the kept copies stay within their bound,
    // a frame makes only a few, and what it cannot copy is still drawn.
    HeadlessScreen s;
    s.display.set_clear_color(BLACK);
    int frame = 0;
    s.sketch([&](Canvas& c) {
        for (int i = 0; i < 600; ++i)
            c.draw_circle({double(20 + i % 25 * 20), double(20 + i / 25 * 20)}, 3 + (i + frame) % 5,
                          Color{(i * 7 + frame * 13) % 256 / 255.0, 0.5, 1.0, 1.0});
    });
    // The loop drives the outer variable, which the sketch reads by reference at each render.
    // Declaring a new one here would leave the sketch at frame 0, and the same discs would be
    // drawn eight times.
    for (frame = 0; frame < 8; ++frame) {
        PixelImage img = s.render();
        const Canvas& canvas = s.display.canvas();
        EXPECT_LE(canvas.frame_stats().prepared_made, Canvas::MAX_PREPARED_PER_FRAME);
        EXPECT_LE(canvas.prepared_pictures(), Canvas::MAX_PREPARED);
        // The last disc, i = 599, sits in column 24 and row 23. Its red changes from frame to
        // frame but its blue is always 1, so blue tells whether it was drawn, whatever its colour.
        // Being last, it is the likeliest to find the frame's allowance of copies used up.
        EXPECT_GT(img.at(20 + 24 * 20, 20 + 23 * 20).b, 0.5) << "the last disc is drawn";
    }
}

TEST(Batching, ACopyGivenUpInItsOwnFrameStillShowsWhatItDrew) {
    // Seven large copies of a million pixels each overrun the copies' pixel budget within one
    // frame, so the last ones take the place of copies drawn earlier in that very frame: what
    // those drew must stay as drawn, and every quad shows its own colour.
    HeadlessScreen s;
    s.display.set_clear_color(BLACK);
    MemoryResources res;
    Images images(s.display.canvas(), res, s.log);
    const Color colours[] = {RED,          GREEN, {0, 0, 1, 1}, {1, 1, 0, 1},
                             {0, 1, 1, 1}, {1, 0, 1, 1}, {0.5, 0.5, 0.5, 1}};
    std::vector<Texture> pictures;
    // The source is tiny on purpose: a copy is made in the size drawn, so 16 by 16 pixels still
    // cost a million once scaled.
    for (const Color& c : colours) pictures.push_back(images.from_pixels(solid(16, 16, c)));
    s.sketch([&](Canvas& c) {
        // Each scaled to 1000 x 1000 pixels; the next one covers all but its left 70 pixels.
        for (size_t i = 0; i < pictures.size(); ++i)
            c.draw_texture_rect(pictures[i], {{double(i) * 70, 100}, {1000, 1000}});
    });
    const PixelImage img = s.render();
    // One copy for each picture at most: giving one up must not lead to making it again within the
    // frame.
    EXPECT_LE(s.display.canvas().frame_stats().prepared_made, 7);
    // Picture i is left uncovered from x = 70 * i to 70 * i + 69, and the probe is 30 pixels into
    // that strip. The last strip starts at 420, still inside the output's width of 540.
    for (size_t i = 0; i < pictures.size(); ++i)
        EXPECT_TRUE(near(img.at(int(i) * 70 + 30, 500), colours[i])) << "picture " << i;
}

TEST(Batching, KeptCopiesStayInTheirSlotsAndDrawTheirOwnPictureAfterReuse) {
    // Ever new pictures frame after frame: the kept copies stay within their bounds, a slot
    // freed by an old copy serves a new one, and each quad shows the picture it was asked for.
    HeadlessScreen s;
    s.display.set_clear_color(BLACK);
    MemoryResources res;
    Images images(s.display.canvas(), res, s.log);
    std::vector<Texture> pictures;
    for (int i = 0; i < 48; ++i)
        pictures.push_back(images.from_pixels(
            solid(8 + i % 5, 8, Color{(i * 37 % 256) / 255.0, (i * 91 % 256) / 255.0, 0.5, 1})));
    int frame = 0;
    s.sketch([&](Canvas& c) {
        // Twenty pictures a frame, each in a colour and a size of its own that frame.
        for (int k = 0; k < 20; ++k) {
            // Twenty neighbours out of 48 never repeat within a frame. The start moves by 7, which
            // shares no factor with 48, so it comes by each picture once in 48 frames, and
            // pictures whose copies may have been given up return.
            const Texture& t = pictures[size_t((frame * 7 + k) % 48)];
            // The sizes run from 20 to 28 while the quads are 26 apart, so a large one can cover
            // the first two columns of the next. The probe 9 pixels in stays clear of that.
            const double size = 20 + (frame + k) % 9;
            c.draw_texture_rect(t, {{double(10 + k * 26), 10}, {size, size}},
                                {1, 1, 1, 0.5 + 0.5 * ((frame + k) % 3) / 2.0});
        }
    });
    for (frame = 0; frame < 400; ++frame) {
        const PixelImage img = s.render();
        const Canvas& canvas = s.display.canvas();
        // An assertion that ends the test, since a bound once passed would probably fail again in
        // the hundreds of frames that follow.
        ASSERT_LE(canvas.prepared_pictures(), Canvas::MAX_PREPARED);
        ASSERT_LE(canvas.frame_stats().prepared_made, Canvas::MAX_PREPARED_PER_FRAME);
        // The bounds are checked in each frame but the colours in one of fifty, from 49 to 399,
        // late enough for slots to have been used again.
        if (frame % 50 != 49) continue;
        // Every quad is drawn from a copy of its own picture, in its own colour and fade.
        for (int k = 0; k < 20; ++k) {
            const int i = (frame * 7 + k) % 48;
            const double alpha = 0.5 + 0.5 * ((frame + k) % 3) / 2.0;
            // Over black, a faded colour is the colour times its alpha. In frame 49, quad 0 shows
            // picture 343 % 48 = 7 with alpha 0.75: its green is 637 % 256 = 125, so about 0.49 *
            // 0.75 = 0.37 is expected.
            const Color want{(i * 37 % 256) / 255.0 * alpha, (i * 91 % 256) / 255.0 * alpha,
                             0.5 * alpha, 1};
            EXPECT_TRUE(near(img.at(10 + k * 26 + 9, 19), want, 0.03))
                << "frame " << frame << " quad " << k;
        }
    }
}

TEST(Particles, BurstSpreadsFadesAndFinishesOnce) {
    SceneTree tree;
    auto* p = tree.root()->add<CpuParticles>();
    p->amount = 50;
    p->lifetime = 0.5;
    p->emission_rect_extents = {10, 5};
    p->direction = {0, -1};
    p->spread_degrees = 10;
    p->velocity_min = 100;
    p->velocity_max = 200;
    p->damping_min = p->damping_max = 1000;
    int finished = 0;
    // Connected before the restart, so a signal sent at any point of the burst is counted.
    p->finished.connect([&] { ++finished; });
    p->restart();
    // No time has passed yet, so these are the values at birth. They are checked against ranges
    // because they may differ within the limits set above. The half degree added to the spread of
    // 10 leaves room for rounding.
    for (auto& q : p->particles()) {
        EXPECT_LE(std::abs(q.pos.x), 10.0);
        EXPECT_LE(std::abs(q.pos.y), 5.0);
        EXPECT_LT(q.vel.y, 0.0) << "upwards within the spread";
        EXPECT_LE(std::abs(q.vel.x), std::abs(q.vel.y) * std::tan(10.5 * PI / 180));
    }
    tree.step(0.1);
    // Damping takes 1000 * 0.1 = 100 off the speed in this step, so the fastest particle, born at
    // 200, is down to 100.
    for (auto& q : p->particles())
        EXPECT_LE(q.vel.length(), 100.0 + 1e-9) << "damped by 100 a tenth of a second";
    tree.step(0.1);
    tree.step(0.1);
    // After 0.3 seconds damping could have taken 300, more than any particle had, so the speed
    // must stop at exactly zero. The lifetime of 0.5 is not over yet.
    for (auto& q : p->particles())
        EXPECT_EQ(q.vel.length(), 0.0) << "damping stops, never reverses";
    // This brings the total to 1.3 seconds, well past the lifetime. The steps after the last
    // particle's end are there to show that the finished signal is not sent again.
    for (int i = 0; i < 10; ++i) tree.step(0.1);
    EXPECT_EQ(p->alive_count(), 0u);
    EXPECT_FALSE(p->is_emitting());
    EXPECT_EQ(finished, 1);
}
