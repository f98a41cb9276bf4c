// The shots as the player sees them on the real run scene, drawn headless: a star shot drawn from
// its kept picture shows what its two rimmed polygons showed, and a shot is left out only when
// none of it can show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/media/display.h"
#include "run/attacks_fixture.h"

using namespace velk;
using velk::test::AttackField;

namespace {

// The looks drawn as before, as polygons, for the comparison.
class PolygonShots : public CanvasItem {
public:
    PolygonShots() : CanvasItem("PolygonShots") {}
    std::vector<Shot> shots;

protected:
    void _draw(Canvas& canvas) override {
        const Vec2 origin = global_position();
        for (const Shot& s : shots) draw_shot_look(canvas, s.pos - origin, s, pts_);
    }

private:
    std::vector<Vec2> pts_;
};

PixelImage frame(AttackField& f) {
    Display& d = f.services->get<Display>();
    d.begin_frame();
    d.draw(f.tree.root());
    return d.read_pixels();
}

// Per pixel, the largest difference of a channel, in 0..255.
int difference(const PixelImage& a, const PixelImage& b, size_t i) {
    int worst = 0;
    for (size_t c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(a.rgba[i * 4 + c]) - int(b.rgba[i * 4 + c])));
    return worst;
}

// What a drawing adds over the background: per channel, and where it sits.
struct Ink {
    double sum[3] = {0, 0, 0};
    double wx = 0, wy = 0;
    void add(const PixelImage& img, const PixelImage& bg, size_t i, int x, int y) {
        double w = 0;
        for (size_t c = 0; c < 3; ++c) {
            const double d = std::abs(int(img.rgba[i * 4 + c]) - int(bg.rgba[i * 4 + c]));
            sum[c] += d;
            w += d;
        }
        wx += w * (x + 0.5);
        wy += w * (y + 0.5);
    }
    double total() const { return sum[0] + sum[1] + sum[2]; }
    Vec2 centre() const { return total() > 0 ? Vec2{wx / total(), wy / total()} : Vec2{}; }
};

struct StarField {
    AttackField f{{}, 7, true};
    // Still shots of `look` on a grid around the figure, each at a whole pixel of the output.
    void place(ShotLook look, double size_scale, double opacity) {
        f.p->shooting_enabled = false;
        for (int i = 0; i < 24; ++i) {
            Shot& s = f.shots().spawn(f.p->position + Vec2{-200.0 + 80 * (i % 6), -300.0 + 150 * (i / 6)});
            s.direction = {1, 0};
            s.speed = 0;
            s.lifetime = 100;
            s.look = look;
            s.size_scale = size_scale * (1 + 0.1 * (i % 3));
            s.is_crit = false;  // a crit's halo is a disc, the same either way
            s.display.opacity = opacity;
        }
        f.frames(1);  // they start: their looks are filled in
    }
};

// Draws stars of the given radii at one place from its own kept pictures.
class StarProbe : public CanvasItem {
public:
    StarProbe() : CanvasItem("StarProbe") {}
    StarPictures pictures;
    std::vector<double> radii;
    Vec2 at;
    bool all_drawn = true;

protected:
    void _draw(Canvas& canvas) override {
        pictures.start_frame();
        for (double r : radii)
            for (ShotLook look : {ShotLook::EtoileFilante, ShotLook::Stars})
                all_drawn = pictures.draw(canvas, at - global_position(), look, r, 1.0) && all_drawn;
    }
};

}  // namespace

// A picture made after larger ones (in the room they left) shows what a first picture shows.
TEST(ShotLooks, AStarPictureMadeAfterLargerOnesShowsWhatAFirstOneShows) {
    StarField sf;
    AttackField& f = sf.f;
    if (!f.services->find<Display>() || !f.services->get<Display>().ok()) GTEST_SKIP() << "no renderer";
    f.frames(1);
    f.shots().hide();
    if (f.p->camera()) f.p->camera()->offset = {};
    auto* used = f.s->projectiles()->add<StarProbe>();
    auto* first = f.s->projectiles()->add<StarProbe>();
    used->at = first->at = f.p->position + Vec2{60, 40};
    first->hide();
    used->radii = {30};
    frame(f);
    used->radii = {14};
    frame(f);
    used->radii = {7};
    frame(f);
    const PixelImage after_larger = frame(f);
    used->hide();
    first->show();
    first->radii = {7};
    frame(f);
    const PixelImage from_first = frame(f);
    first->hide();
    const PixelImage none = frame(f);
    EXPECT_TRUE(used->all_drawn);
    EXPECT_TRUE(first->all_drawn);

    const Vec2 zoom = f.p->camera() ? f.p->camera()->zoom : Vec2{1, 1};
    const int cx = int(270 + 60 * zoom.x), cy = int(480 + 40 * zoom.y);
    const int reach = int(std::ceil(40 * zoom.x)) + 4;
    size_t drawn = 0, differ = 0;
    for (int y = cy - reach; y <= cy + reach; ++y)
        for (int x = cx - reach; x <= cx + reach; ++x) {
            const size_t i = size_t(y) * size_t(none.width) + size_t(x);
            if (difference(from_first, none, i) > 8) ++drawn;
            if (difference(after_larger, from_first, i) > 0) ++differ;
        }
    EXPECT_GT(drawn, 30u);
    EXPECT_EQ(differ, 0u);
}

TEST(ShotLooks, AStarShotFromItsPictureShowsWhatItsPolygonsShowed) {
    struct Case {
        ShotLook look;
        double size_scale, opacity;
    };
    const Case cases[] = {{ShotLook::Stars, 0.5, 1.0},
                          {ShotLook::EtoileFilante, 0.5, 1.0},
                          {ShotLook::Stars, 1.6, 1.0},
                          {ShotLook::EtoileFilante, 1.6, 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.look) * 100 + int(c.size_scale * 10));
        StarField sf;
        AttackField& f = sf.f;
        if (!f.services->find<Display>() || !f.services->get<Display>().ok()) GTEST_SKIP() << "no renderer";
        sf.place(c.look, c.size_scale, c.opacity);
        auto* ref = f.s->projectiles()->add<PolygonShots>();
        f.shots().for_each_live([&](const Shot& s) { ref->shots.push_back(s); });
        ASSERT_EQ(ref->shots.size(), 24u);
        // Still, so that every shot sits at a whole output pixel.
        if (f.p->camera()) f.p->camera()->offset = {};
        // Headless, the polygons are sampled at the pixels' centres, as a graphics card
        // samples them and as the pictures are shaded.
        ref->hide();
        frame(f);  // the pictures of the three sizes are made over the first frames
        const PixelImage pictures = frame(f);
        const Canvas::FrameStats stats = f.services->get<Display>().canvas().frame_stats();
        f.shots().hide();
        ref->show();
        const PixelImage polygons = frame(f);
        ref->hide();
        const PixelImage neither = frame(f);
        f.shots().show();

        // Around each shot the pictures put down the polygons' ink, of their colours, at their
        // place; only a few pixels differ much (where the two renderers' rasterisers round
        // differently).
        const Vec2 zoom = f.p->camera() ? f.p->camera()->zoom : Vec2{1, 1};
        size_t drawn = 0, far_off = 0;
        for (const Shot& s : ref->shots) {
            const Vec2 at{270 + (s.pos.x - f.p->position.x) * zoom.x, 480 + (s.pos.y - f.p->position.y) * zoom.y};
            const int reach = int(std::ceil((s.radius() + 6) * zoom.x)) + 2;
            Ink a, b;
            for (int y = int(at.y) - reach; y <= int(at.y) + reach; ++y)
                for (int x = int(at.x) - reach; x <= int(at.x) + reach; ++x) {
                    const size_t i = size_t(y) * size_t(polygons.width) + size_t(x);
                    if (difference(polygons, neither, i) > 8 || difference(pictures, neither, i) > 8) ++drawn;
                    if (difference(pictures, polygons, i) > 128) ++far_off;
                    a.add(pictures, neither, i, x, y);
                    b.add(polygons, neither, i, x, y);
                }
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(a.sum[ch], b.sum[ch], 0.15 * std::max(b.sum[ch], 0.2 * b.total()) + 1) << ch;
            EXPECT_LT(a.centre().distance_to(b.centre()), 0.5);
        }
        EXPECT_GT(drawn, 24u * 30);
        EXPECT_LT(double(far_off), 0.01 * double(drawn)) << far_off << " of " << drawn;
        // Every star came from its picture: a rim and a star each.
        EXPECT_GE(stats.pictures, 48);
        f.s->projectiles()->remove_child(ref);
    }
}

TEST(ShotLooks, AShotIsLeftOutOnlyWhenNoneOfItCanShow) {
    for (ShotLook look : {ShotLook::Stars, ShotLook::Plain, ShotLook::Fractal}) {
        SCOPED_TRACE(int(look));
        AttackField f({}, 7, true);
        if (!f.services->find<Display>() || !f.services->get<Display>().ok()) GTEST_SKIP() << "no renderer";
        f.p->shooting_enabled = false;
        // The figure sits at the middle of the 540-pixel wide picture: its right edge is 270
        // pixels past it. One shot's centre a pixel more than its radius past that edge (only
        // its rim reaches in), one far past.
        const Vec2 zoom = f.p->camera() ? f.p->camera()->zoom : Vec2{1, 1};
        auto add = [&](double x) {
            Shot& s = f.shots().spawn(f.p->position + Vec2{x / zoom.x, 120});
            s.direction = {1, 0};
            s.speed = 0;
            s.lifetime = 100;
            s.look = look;
            s.size_scale = 1.6;
            return &s;
        };
        Shot* edge = add(270 + 1.6 * Shot::BASE_RADIUS * zoom.x + 1);
        Shot* far = add(270 + 400);
        f.frames(1);
        const PixelImage both = frame(f);
        const int pictures_both = f.services->get<Display>().canvas().frame_stats().pictures;
        const int triangles_both = f.services->get<Display>().canvas().frame_stats().triangles;
        far->display.visible = false;
        frame(f);
        // The far shot cost nothing to draw.
        EXPECT_EQ(f.services->get<Display>().canvas().frame_stats().pictures, pictures_both);
        EXPECT_EQ(f.services->get<Display>().canvas().frame_stats().triangles, triangles_both);
        edge->display.visible = false;
        const PixelImage none = frame(f);
        // The edge shot's visible part shows in the last columns.
        size_t shown = 0;
        const int y = int(std::lround(480 + 120.0 * zoom.y));
        for (int dy = -8; dy <= 8; ++dy)
            for (int x = both.width - 3; x < both.width; ++x) {
                const size_t i = size_t(y + dy) * size_t(both.width) + size_t(x);
                if (difference(both, none, i) > 16) ++shown;
            }
        EXPECT_GT(shown, 4u);
    }
}
