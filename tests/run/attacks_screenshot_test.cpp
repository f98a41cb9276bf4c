// Each attack family in action on the real run scene, drawn headless and kept in docs/ as
// attacks-<family>.png; a few pixels are checked: the figure's body at the centre and the
// family's yellow drawing away from it. The field has the game's pictures, so the creatures
// and the orbs show their own images.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/media/display.h"
#include "run/attacks/cosmic.h"
#include "run/attacks/zones.h"
#include "run/attacks_fixture.h"

using namespace velk;
using velk::test::AttackField;

namespace {
bool yellowish(Color c) {
    return c.r > 0.8 && c.g > 0.6 && c.b < 0.5;
}
// The field as the player sees it, the figure at the centre of a 540 x 960 picture.
PixelImage shoot(AttackField& f, const std::string& name) {
    Display& display = f.services->get<Display>();
    display.begin_frame();
    display.draw(f.tree.root());
    PixelImage img = display.read_pixels();
    EXPECT_TRUE(display.save_png(std::string(VELK_SOURCE_DIR) + "/docs/attacks-" + name + ".png"));
    return img;
}
// Lets the level-up text of the opening kills fade before the picture's field is set.
void quiet_start(AttackField& f) {
    const auto attacks = f.gm().unlocked_attacks;
    f.gm().unlocked_attacks.clear();
    f.frames(100);
    f.gm().unlocked_attacks = attacks;
}
Color pixel(const PixelImage& img, Vec2 px) {
    return img.at(static_cast<int>(std::lround(px.x)), static_cast<int>(std::lround(px.y)));
}
double light(Color c) {
    return c.r + c.g + c.b;
}
// World point to picture pixel, the figure at (270, 480) and the camera's zoom applied.
Vec2 to_pixel(AttackField& f, Vec2 world) {
    Vec2 zoom{1, 1};
    if (f.p->camera()) zoom = f.p->camera()->zoom;
    const Vec2 d = world - f.p->position;
    return {270 + d.x * zoom.x, 480 + d.y * zoom.y};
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
        AttackField f(c.attacks, 11, true);
        f.gm().projectile_count = c.count;
        f.gm().attack_speed_percent = 150;
        quiet_start(f);
        for (int i = 0; i < 14; ++i) {
            Enemy* e = f.place_real(Vec2::from_angle(TAU * i / 14 + 0.2) * (110 + 23 * (i % 5)), i);
            e->set_process(true);  // breathing and facing, as on the field
            e->move_speed = e->own_speed = 0;
        }
        f.frames(c.frames);
        PixelImage img = shoot(f, c.family);
        ASSERT_EQ(img.width, 540);
        EXPECT_TRUE(yellowish(img.at(270, 480))) << "the body at the centre";
        int yellow = 0;
        for (int y = 0; y < img.height; y += 2)
            for (int x = 0; x < img.width; x += 2)
                if (std::hypot(x - 270.0, y - 480.0) > 45 && yellowish(img.at(x, y))) ++yellow;
        EXPECT_GE(yellow * 4, c.min_yellow) << yellow * 4;
    }
}

TEST(AttackScreenshots, ZonesAroundTheFigure) {
    AttackField f({"aura", "anneau", "bastion", "alcoves", "barriere"}, 11, true);
    f.gm().projectile_count = 20;  // two alcoves, three shields
    f.gm().aura_size = 1.35;       // the ring outside the fortress's cones
    f.p->move_direction_ = Vec2{1, -1}.normalized();
    quiet_start(f);
    for (int i = 0; i < 10; ++i) {
        Enemy* e = f.place_real(Vec2::from_angle(TAU * i / 10 + 0.3) * (200 + 30 * (i % 3)), i);
        e->set_process(true);
        e->move_speed = e->own_speed = 0;
    }
    f.frames(20);
    ZoneAttacks& z = f.p->zones();
    ASSERT_EQ(z.barriere_shields.size(), 3u);
    PixelImage img = shoot(f, "zones");
    ASSERT_EQ(img.width, 540);
    EXPECT_TRUE(yellowish(img.at(270, 480))) << "the body at the centre";
    // The ring line to the right of the figure, past the fortress.
    const Vec2 ring = to_pixel(f, f.p->position + Vec2{z._get_anneau_radius(), 0});
    EXPECT_TRUE(yellowish(img.at(static_cast<int>(ring.x), static_cast<int>(ring.y))));
    // The alcoves: white-filled hexagons behind the figure, lighter than the glow on the
    // mirrored spot ahead of it.
    std::array<Vec2, ZoneAttacks::ALCOVES_MAX> at{};
    ASSERT_EQ(z.alcove_centres(at), 2);
    for (int i = 0; i < 2; ++i) {
        const Vec2 ahead = f.p->position * 2 - at[i];
        EXPECT_GT(light(pixel(img, to_pixel(f, at[i]))),
                  light(pixel(img, to_pixel(f, ahead))) + 0.15)
            << "alcove " << i;
    }
    // Each shield on its ring is whiter than the gap between two shields.
    for (int i = 0; i < 3; ++i) {
        const double a = z.barriere_angle + TAU * i / 3;
        const Color on = pixel(img, to_pixel(f, f.p->position + Vec2::from_angle(a) * 22));
        const Color gap =
            pixel(img, to_pixel(f, f.p->position + Vec2::from_angle(a + PI / 3) * 22));
        EXPECT_GT(on.b, gap.b + 0.15) << "shield " << i;
    }
}

TEST(AttackScreenshots, ACosmicCloudAndANovaRing) {
    AttackField f({"cosmic", "nova"}, 11, true);
    f.gm().projectile_count = 12;
    quiet_start(f);
    for (int i = 0; i < 6; ++i) {
        Enemy* e = f.place_real(Vec2{-60.0 + 30 * i, -330.0 - 25 * (i % 2)}, i);
        e->set_process(true);
        e->move_speed = e->own_speed = 0;
    }
    f.frames(80);  // the second cloud just thrown, the ring well out
    CosmicAttacks& c = f.p->cosmic();
    ASSERT_GE(c.live_orbs(), 12 + 20);
    PixelImage img = shoot(f, "cosmic");
    ASSERT_EQ(img.width, 540);
    EXPECT_TRUE(yellowish(img.at(270, 480))) << "the body at the centre";
    // Each ring orb's centre is drawn over the dark field.
    int lit = 0, ring = 0;
    c.for_each_live_orb([&](const CosmicOrb& o) {
        if (o.attack_id != "nova") return;
        ++ring;
        const Vec2 px = to_pixel(f, o.position);
        const Color col = img.at(static_cast<int>(px.x), static_cast<int>(px.y));
        lit += col.r + col.g + col.b > 0.6;
    });
    EXPECT_EQ(ring, 12);
    EXPECT_GE(lit, 10);
}
