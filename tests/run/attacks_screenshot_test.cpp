// Each attack family in action on the real run scene, drawn headless and kept in docs/ as
// attacks-<family>.png; a few pixels are checked: the figure's body at the centre and the
// family's yellow drawing away from it.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/media/display.h"
#include "run/attacks_fixture.h"

using namespace velk;
using velk::test::AttackField;

namespace {
bool yellowish(Color c) {
    return c.r > 0.8 && c.g > 0.6 && c.b < 0.5;
}
}  // namespace

TEST(AttackScreenshots, EachFamilyInAction) {
    struct Case {
        const char* family;
        std::vector<std::string> attacks;
        int64_t count;
        int frames;
        int min_yellow;  // yellow pixels farther than 45 px from the figure
    };
    const Case cases[] = {
        {"shots", {"eclat", "stars", "fractal"}, 8, 40, 200},
        {"sweeps", {"cardinal", "laser", "cone", "orbit"}, 10, 20, 2000},
        {"clones", {"clone"}, 6, 30, 300},
        {"ships", {"sentinelle", "nef_arme"}, 9, 40, 150},
        {"gravitation", {"vortex"}, 15, 120, 300},
        {"lightning", {"eclair", "tempete"}, 12, 33, 100},  // just after the second firing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        AttackField f(c.attacks, 11);
        f.gm().projectile_count = c.count;
        f.gm().attack_speed_percent = 150;
        for (int i = 0; i < 14; ++i) {
            Enemy* e = f.place(Vec2::from_angle(TAU * i / 14 + 0.2) * (110 + 23 * (i % 5)));
            e->set_process(true);  // breathing and facing, as on the field
            e->move_speed = e->own_speed = 0;
        }
        f.frames(c.frames);
        Display display(f.services->log(), f.input(), {true, 540, 960, "attacks"});
        display.begin_frame();
        display.draw(f.tree.root());
        PixelImage img = display.read_pixels();
        const std::string out = std::string(VELK_SOURCE_DIR) + "/docs/attacks-" + c.family + ".png";
        EXPECT_TRUE(display.save_png(out));
        ASSERT_EQ(img.width, 540);
        EXPECT_TRUE(yellowish(img.at(270, 480))) << "the body at the centre";
        int yellow = 0;
        for (int y = 0; y < img.height; y += 2)
            for (int x = 0; x < img.width; x += 2)
                if (std::hypot(x - 270.0, y - 480.0) > 45 && yellowish(img.at(x, y))) ++yellow;
        EXPECT_GE(yellow * 4, c.min_yellow) << yellow * 4;
    }
}
