// The run backgrounds: the fog layers' tiling, mirroring, parallax and wind, and the manager's
// far picture, zoom steps, fades, tint and plain backdrop, through the real run scene.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "run/backgrounds.h"
#include "run/run_fixture.h"

using namespace velk;

namespace {
constexpr double FRAME = 1.0 / 60.0;

// A fog layer on its own in the tree, following a bare target.
struct FogRig : test::RunEnv {
    CanvasItem* target = nullptr;
    FogLayer* layer = nullptr;
    explicit FogRig(bool vertical = true, Vec2 size = {100, 50}, double sprite_scale = 2.0) {
        target = static_cast<CanvasItem*>(
            tree.root()->add_child(std::make_unique<CanvasItem>("Target")));
        auto l = std::make_unique<FogLayer>("Fog", services->log());
        l->enable_vertical_loop = vertical;
        l->wind_speed = {0, 0};
        auto* sprite = l->add<FogSprite>("Sprite");
        sprite->size = size;
        sprite->picture = "BackGround/fog_near";
        sprite->scale = {sprite_scale, sprite_scale};
        layer = static_cast<FogLayer*>(tree.root()->add_child(std::move(l)));
        layer->setup(target);
    }
    // Neighbouring tiles sit one tile apart and are mirrored against each other, so every
    // shared edge shows the same pixels on both sides.
    void expect_seamless(const char* when) {
        const double w = layer->tile_width(), h = layer->tile_height();
        const int r0 = layer->enable_vertical_loop ? 0 : 1,
                  r1 = layer->enable_vertical_loop ? 2 : 1;
        for (int r = r0; r <= r1; ++r)
            for (int c = 0; c < 3; ++c) {
                FogSprite* t = layer->tile(r, c);
                ASSERT_NE(t, nullptr) << when;
                EXPECT_EQ(t->scale.x < 0, t->mirror_x) << when;
                if (c < 2) {
                    FogSprite* right = layer->tile(r, c + 1);
                    EXPECT_NEAR(right->position.x - t->position.x, w, 1e-6) << when;
                    EXPECT_NEAR(right->position.y, t->position.y, 1e-6) << when;
                    EXPECT_NE(right->mirror_x, t->mirror_x) << when;
                }
                if (r < r1) {
                    FogSprite* above = layer->tile(r + 1, c);
                    EXPECT_NEAR(t->position.y - above->position.y, h, 1e-6) << when;
                    EXPECT_NE(above->mirror_y, t->mirror_y) << when;
                }
            }
    }
};
}  // namespace

TEST(RunBackgrounds, ZoomFactorByTierAndPhase) {
    struct Case {
        int64_t tier;
        double factor;
    };
    const Case cases[] = {{1, 4.0},
                          {4, 4.0 * std::pow(0.25, 3.0 / 7.0)},
                          {8, 1.0},
                          {9, 4.0},
                          {12, 1.7411},
                          {14, 1.0},
                          {15, 4.0},
                          {17, 2.2974},
                          {20, 1.0},
                          {21, 4.0},
                          {23, 4.0 * std::pow(0.25, 2.0 / 3.0)},
                          {24, 1.0},
                          {25, 4.0},
                          {28, 1.0},
                          {29, 4.0},
                          {33, 1.0},
                          {34, 4.0},
                          // Outside every phase: the last one, a single tier.
                          {0, 4.0},
                          {99, 4.0}};
    for (const Case& c : cases)
        EXPECT_NEAR(dezoom_factor(c.tier), c.factor, 1e-4) << "tier " << c.tier;
}

TEST(RunBackgrounds, TheFarPictureAndTheZoomFollowTheClimb) {
    struct Case {
        Path path;
        int64_t sims;
        std::vector<int64_t> tiers;  // announced in turn, each given time to settle
        const char* picture;
        double factor;
    };
    const Case cases[] = {
        {Path::NONE, 0, {}, BG_FIRST, 4.0},
        {Path::NONE, 0, {5, 8}, BG_FIRST, 1.0},
        {Path::NONE, 0, {9}, BG_MER, 4.0},  // no path: the sea
        {Path::MER, 0, {9, 12}, BG_MER, 1.7411},
        {Path::TERRE, 0, {9, 12}, BG_TERRE, 1.7411},
        {Path::TERRE, 0, {9, 14}, BG_TERRE, 1.0},
        {Path::NONE, 0, {9, 15, 17}, BG_ESPACE, 2.2974},
        {Path::NONE, 0, {15, 21}, BG_ESPACE, 4.0},  // no simulation done: the sun's space waits
        {Path::NONE, 1, {15, 21}, BG_POST_SUN, 4.0},
        {Path::NONE, 1, {15, 21, 25}, BG_POST_SUN, 4.0},
        {Path::NONE, 1, {15, 21, 28}, BG_POST_SUN, 1.0},
        {Path::NONE, 1, {15, 21, 30, 34}, BG_POST_SUN, 4.0},
    };
    for (const Case& c : cases) {
        test::RunEnv env;
        env.save().simulations_completed = c.sims;
        RunScene& s = env.open();
        env.gm().chosen_path = c.path;
        for (int64_t t : c.tiers) {
            env.gm().current_max_tier = t;
            env.gm().tier_advanced.emit(t);
            env.run_for(CROSSFADE_DURATION + DEZOOM_DURATION + 0.1);
        }
        const std::string label =
            c.picture + std::string(" after ") + std::to_string(c.tiers.size());
        EXPECT_EQ(s.background_far()->picture(), c.picture) << label;
        EXPECT_NEAR(s.background_far()->scale.x, c.factor, 1e-4) << label;
        EXPECT_NEAR(s.background_far()->scale.y, c.factor, 1e-4) << label;
        EXPECT_NEAR(s.background_near()->scale.x, c.factor, 1e-4) << label;
        EXPECT_EQ(s.background_near()->picture(), BG_FOG_NEAR) << label;
        EXPECT_NEAR(s.background_far()->modulate.a, 1.0, 1e-9) << label;
    }
}

TEST(RunBackgrounds, APictureFadeSwapsAtItsMiddleThenZoomsAtTheEnd) {
    test::RunEnv env;
    RunScene& s = env.open();
    FogLayer& far = *s.background_far();
    env.gm().chosen_path = Path::TERRE;
    env.gm().current_max_tier = 9;
    env.gm().tier_advanced.emit(9);
    EXPECT_EQ(env.count_log("[BG] T9 path=2"), 1);
    env.run_for(0.75);
    EXPECT_GT(far.modulate.a, 0.2);
    EXPECT_LT(far.modulate.a, 0.8);
    EXPECT_EQ(far.picture(), BG_FIRST) << "the old picture fades out first";
    env.run_for(0.8);
    EXPECT_EQ(far.picture(), BG_TERRE);
    EXPECT_NEAR(far.scale.x, SCALE_START, 1e-9);
    EXPECT_LT(far.modulate.a, 0.2);
    env.run_for(1.5);
    EXPECT_NEAR(far.modulate.a, 1.0, 1e-9);
    // Paused, nothing moves: the fade of a tier usually waits for the offer that follows it.
    env.gm().current_max_tier = 10;
    env.gm().tier_advanced.emit(10);
    env.run_for(1.0);
    const double mid = far.scale.x;
    EXPECT_LT(mid, SCALE_START);
    EXPECT_GT(mid, dezoom_factor(10));
    env.tree.set_paused(true);
    env.run_for(2.0);
    EXPECT_DOUBLE_EQ(far.scale.x, mid);
    env.tree.set_paused(false);
    env.run_for(DEZOOM_DURATION);
    EXPECT_NEAR(far.scale.x, dezoom_factor(10), 1e-9);
}

TEST(RunBackgrounds, ATierThatIsNotAboveTheCurrentOneChangesNothing) {
    test::RunEnv env;
    RunScene& s = env.open();
    env.gm().current_max_tier = 5;
    env.gm().tier_advanced.emit(5);
    env.run_for(DEZOOM_DURATION + 0.1);
    const double at5 = s.background_far()->scale.x;
    ASSERT_NEAR(at5, dezoom_factor(5), 1e-9);
    for (int64_t t : {5, 3, 1}) {
        env.gm().tier_advanced.emit(t);
        EXPECT_FALSE(s.bg_manager()->zoom_running()) << t;
        env.run_for(1.0);
        EXPECT_DOUBLE_EQ(s.background_far()->scale.x, at5) << t;
    }
    EXPECT_EQ(s.bg_manager()->_current_tier, 5);
}

TEST(RunBackgrounds, AResumedRunShowsItsTiersPictureAndZoomAtOnce) {
    test::RunEnv env;
    env.open();
    env.gm().current_max_tier = 17;
    env.gm().save_run_state();
    ASSERT_TRUE(env.save().has_run_save());
    RunScene& s = env.open(true);
    ASSERT_EQ(env.gm().current_max_tier, 17);
    EXPECT_EQ(s.background_far()->picture(), BG_ESPACE);
    EXPECT_NEAR(s.background_far()->scale.x, 2.2974, 1e-4);
    EXPECT_FALSE(s.bg_manager()->fade_running());
    EXPECT_FALSE(s.bg_manager()->zoom_running());
    env.step();
    EXPECT_NEAR(s.background_far()->modulate.a, 1.0, 1e-9);
}

// The first frame of a run is drawn before the layers' first step: it draws the area the
// steps then keep drawing (the camera's view and its margin), so that what it makes of the
// pictures serves the next frames instead of being made again for them.
TEST(RunBackgrounds, TheFirstFrameDrawsTheAreaTheNextFramesDraw) {
    test::RunEnv env;
    RunScene& s = env.open();
    for (FogLayer* layer : {s.background_near(), s.background_far()}) {
        SCOPED_TRACE(layer->name());
        const Rect before = layer->visible_world();
        ASSERT_GT(before.size.x, 0) << "set before the first step";
        env.step();
        const Rect after = layer->visible_world();
        EXPECT_NEAR(after.size.x, before.size.x, 1e-6);
        EXPECT_NEAR(after.size.y, before.size.y, 1e-6);
        EXPECT_LT((after.position - before.position).length(), 1.0) << "the figure barely moved";
    }
}

TEST(RunBackgrounds, ALastStandShowsOnlyTheSpaceAfterTheSunUnzoomed) {
    test::RunEnv env;
    env.save().last_stand_mode = true;
    env.save().black_background = true;  // the plain backdrop does not apply to the stands
    RunScene& s = env.open();
    ASSERT_TRUE(env.gm().in_last_stand);
    EXPECT_FALSE(s.background_near()->is_visible());
    EXPECT_TRUE(s.background_far()->is_visible());
    EXPECT_EQ(s.background_far()->picture(), BG_POST_SUN);
    EXPECT_NEAR(s.background_far()->scale.x, 1.0, 1e-9);
    EXPECT_TRUE(s.bg_manager()->clear_color_set);
    EXPECT_EQ(s.bg_manager()->clear_color, LAST_STAND_CLEAR);
    EXPECT_FALSE(s.bg_manager()->black_background);
}

TEST(RunBackgrounds, ThePlainBackdropHidesTheLayersForTheWholeRun) {
    test::RunEnv env;
    env.save().black_background = true;
    RunScene& s = env.open();
    BackgroundManager& bg = *s.bg_manager();
    EXPECT_TRUE(bg.black_background);
    EXPECT_FALSE(s.background_near()->is_visible());
    EXPECT_FALSE(s.background_far()->is_visible());
    EXPECT_EQ(bg.clear_color, PLAIN_BACKDROP);
    const Vec2 scale = s.background_far()->scale;
    env.gm().current_max_tier = 9;
    env.gm().tier_advanced.emit(9);
    bg.enter_special_event();
    bg.enter_within_phase();
    env.run_for(4.0);
    EXPECT_EQ(s.background_far()->picture(), BG_FIRST);
    EXPECT_EQ(s.background_far()->scale, scale);
    EXPECT_NEAR(s.background_far()->modulate.a, 1.0, 1e-9);
    EXPECT_EQ(bg.clear_color, PLAIN_BACKDROP);
    // Read once, at the start: switching it off mid-run changes nothing before the next run.
    env.save().black_background = false;
    env.gm().tier_advanced.emit(10);
    env.run_for(DEZOOM_DURATION);
    EXPECT_EQ(s.background_far()->scale, scale);
}

TEST(RunBackgrounds, AnEventFadesBothLayersOutAndBackToTheirColours) {
    test::RunEnv env;
    RunScene& s = env.open();
    const Color near_before = s.background_near()->modulate,
                far_before = s.background_far()->modulate;
    s.bg_manager()->enter_special_event();
    env.run_for(0.25);
    EXPECT_GT(s.background_far()->modulate.a, 0.0);
    EXPECT_LT(s.background_far()->modulate.a, 1.0);
    env.run_for(0.3);
    EXPECT_NEAR(s.background_near()->modulate.a, 0.0, 1e-9);
    EXPECT_NEAR(s.background_far()->modulate.a, 0.0, 1e-9);
    s.bg_manager()->exit_special_event();
    env.run_for(0.55);
    EXPECT_EQ(s.background_near()->modulate, near_before);
    EXPECT_EQ(s.background_far()->modulate, far_before);
}

TEST(RunBackgrounds, AFogLayerWithoutAPictureSaysSoOnceAndStandsStill) {
    test::RunEnv env;
    auto* target =
        static_cast<CanvasItem*>(env.tree.root()->add_child(std::make_unique<CanvasItem>("T")));
    for (bool with_sprite : {false, true}) {
        const int before = env.count_log("[FogLoop]");
        auto l = std::make_unique<FogLayer>("Bare", env.services->log());
        if (with_sprite) l->add<FogSprite>("Sprite");  // a sprite without a picture
        auto* layer = static_cast<FogLayer*>(env.tree.root()->add_child(std::move(l)));
        layer->setup(target);
        const Vec2 at = layer->position;
        target->position += {500, 300};
        env.step(FRAME, 30);
        EXPECT_TRUE(layer->is_broken());
        EXPECT_EQ(env.count_log("[FogLoop]"), before + 1) << with_sprite;
        EXPECT_EQ(layer->position, at);
        EXPECT_EQ(layer->tile_count(), 0);
        env.tree.root()->remove_child(layer);
    }
}

TEST(RunBackgrounds, AFogLayerTilesNineMirroredCopiesAroundItsCentre) {
    FogRig rig;
    FogLayer& l = *rig.layer;
    EXPECT_EQ(l.tile_count(), 9);
    EXPECT_EQ(l.child_count(), 9u);
    EXPECT_DOUBLE_EQ(l.tile_width(), 200);
    EXPECT_DOUBLE_EQ(l.tile_height(), 100);
    EXPECT_EQ(l.tile(1, 1)->position, Vec2(0, 0));
    EXPECT_EQ(l.tile(0, 0)->position, Vec2(-200, 100));  // row 0 lies below the centre
    EXPECT_EQ(l.tile(2, 2)->position, Vec2(200, -100));
    EXPECT_FALSE(l.tile(1, 1)->mirror_x || l.tile(1, 1)->mirror_y);
    EXPECT_TRUE(l.tile(1, 0)->mirror_x && !l.tile(1, 0)->mirror_y);
    EXPECT_TRUE(!l.tile(2, 1)->mirror_x && l.tile(2, 1)->mirror_y);
    EXPECT_TRUE(l.tile(0, 2)->mirror_x && l.tile(0, 2)->mirror_y);
    EXPECT_EQ(l.tile(0, 2)->name(), "Sprite_0_2");
    rig.expect_seamless("start");
    // Given the camera's view, the tiles draw only what falls in it (with a margin for shake).
    EXPECT_EQ(l.visible_world().size, Vec2(0, 0));
    l.view_size = {540, 960};
    rig.target->position = {1000, -400};
    rig.step();
    EXPECT_EQ(l.visible_world().center(), rig.target->position);
    EXPECT_GT(l.visible_world().size.x, 540);
    EXPECT_GT(l.visible_world().size.y, 960);
}

TEST(RunBackgrounds, AFogLayerRecentresUpToTenTilesAFrameAndStaysSeamless) {
    struct Move {
        Vec2 step;  // the target's move per frame, world units
        int frames;
        bool vertical;
    };
    const Move moves[] = {{{150, 0}, 20, true},  {{-90, 70}, 30, true},  {{2500, -1200}, 3, true},
                          {{0, 140}, 15, false}, {{-3000, 0}, 2, false}, {{37, -61}, 40, true}};
    for (const Move& m : moves) {
        FogRig rig(m.vertical);
        rig.layer->parallax_factor = 0.3;  // lags behind, so the target crosses tiles
        for (int f = 0; f < m.frames; ++f) {
            rig.target->position += m.step;
            rig.step();
            const Vec2 local = rig.layer->target_in_layer() - rig.layer->tile(1, 1)->position;
            // At most ten shifts a frame: a faster move catches up over the next frames.
            if (std::abs(m.step.x) * 0.7 <= 10 * rig.layer->tile_width()) {
                EXPECT_LE(std::abs(local.x), rig.layer->tile_width() * 0.5 + 1e-6) << f;
            }
            if (m.vertical && std::abs(m.step.y) * 0.7 <= 10 * rig.layer->tile_height()) {
                EXPECT_LE(std::abs(local.y), rig.layer->tile_height() * 0.5 + 1e-6) << f;
            }
            if (!m.vertical) {
                EXPECT_DOUBLE_EQ(rig.layer->tile(1, 1)->position.y, 0.0);
            }
        }
        EXPECT_EQ(rig.layer->child_count(), m.vertical ? 9u : 3u);
        rig.expect_seamless(m.vertical ? "moved" : "moved, one row");
    }
    // A jump of thirty tiles in one frame is caught up ten tiles at a time.
    FogRig rig;
    rig.layer->parallax_factor = 0.0;
    rig.target->position.x += 30 * rig.layer->tile_width();
    rig.step();
    EXPECT_NEAR(rig.layer->tile(1, 1)->position.x, 10 * rig.layer->tile_width(), 1e-6);
    rig.step();
    rig.step();
    EXPECT_NEAR(rig.layer->tile(1, 1)->position.x, 30 * rig.layer->tile_width(), 1e-6);
}

TEST(RunBackgrounds, AFogLayerFollowsByItsParallaxAndDriftsInItsWind) {
    struct Case {
        double parallax;
        Vec2 wind;
        Vec2 moved;  // the layer's move after the target went (300, -120) in one second
    };
    const Case cases[] = {{1.0, {0, 0}, {300, -120}},
                          {0.0, {0, 0}, {0, 0}},
                          {0.5, {0, 0}, {150, -60}},
                          {0.0, {20, -10}, {-20, 10}},
                          {0.25, {0.2, 0}, {75 - 0.2, -30}}};
    for (const Case& c : cases) {
        FogRig rig;
        rig.layer->parallax_factor = c.parallax;
        rig.layer->wind_speed = c.wind;
        const Vec2 start = rig.layer->position;
        for (int f = 0; f < 60; ++f) {
            rig.target->position += Vec2{300, -120} / 60.0;
            rig.step();
        }
        const Vec2 moved = rig.layer->position - start;
        EXPECT_NEAR(moved.x, c.moved.x, 1e-6) << c.parallax;
        EXPECT_NEAR(moved.y, c.moved.y, 1e-6) << c.parallax;
    }
}

namespace {
// The scripted climb of `ZoomFramesAcrossTiersBossesAndPauses`: what happens at which frame.
enum class Act { Kill, Boss, Pause, Unpause, TweenKillAfter1s, TimerKillAfterHalfS, SetTier };
struct ScriptStep {
    int frame;
    Act act;
    int64_t tier = 0;  // for SetTier
};
constexpr ScriptStep ZOOM_SCRIPT[] = {
    {20, Act::Kill},                 // tier 2: a zoom from 4
    {80, Act::Kill},                 // tier 3 while it runs
    {140, Act::Pause},               // paused in the middle of the zoom
    {200, Act::Unpause},
    {260, Act::SetTier, 7},
    {261, Act::Kill},                // tier 8, the phase's last
    {330, Act::Boss},                // its boss falls: tier 9, the picture fades
    {380, Act::Kill},                // tier 10 during the fade
    {700, Act::TweenKillAfter1s},    // a tween made before the next zoom ends it from the tween pass
    {701, Act::Kill},                // tier 11
    {800, Act::TimerKillAfterHalfS}, // tier 13 from a timer, in the middle of the zoom to 12
    {900, Act::SetTier, 13},
    {901, Act::Kill},                // tier 14
    {960, Act::Boss},                // tier 15: a fade
    {1000, Act::Pause},              // paused during the fade
    {1060, Act::Unpause},
    {1250, Act::Kill},               // tier 16
};
constexpr int ZOOM_SCRIPT_FRAMES = 1450;

// As the kill that fills a tier's quota does.
void kill_to_next_tier(GameManager& gm) {
    gm.tier_kill_progress = 0;
    gm._enter_next_tier("kills");
    gm.tier_advanced.emit(gm.current_max_tier);
    gm._trigger_tier_bonus();
}
}  // namespace

// The zoom of both layers, frame by frame, across kills, boss deaths, fades and pauses, and
// tiers announced from the tween and timer passes: the values the game has always shown.
TEST(RunBackgrounds, ZoomFramesAcrossTiersBossesAndPauses) {
    test::RunEnv env;
    env.save().events_disabled = true;
    RunScene& s = env.open();
    GameManager& gm = env.gm();
    gm.player_invincible = true;
    std::shared_ptr<Tween> test_tween;
    size_t next = 0;
    std::vector<double> seen;
    for (int f = 0; f < ZOOM_SCRIPT_FRAMES; ++f) {
        for (; next < std::size(ZOOM_SCRIPT) && ZOOM_SCRIPT[next].frame == f; ++next) {
            switch (ZOOM_SCRIPT[next].act) {
                case Act::Kill: kill_to_next_tier(gm); break;
                case Act::Boss:
                    gm.boss_active = true;
                    gm.on_boss_defeated();
                    break;
                case Act::Pause: env.tree.set_paused(true); break;
                case Act::Unpause: env.tree.set_paused(false); break;
                case Act::SetTier: gm.current_max_tier = ZOOM_SCRIPT[next].tier; break;
                case Act::TweenKillAfter1s:
                    test_tween = env.tree.create_tween();
                    test_tween->tween_interval(1.0);
                    test_tween->tween_callback([&gm] { kill_to_next_tier(gm); });
                    break;
                case Act::TimerKillAfterHalfS:
                    env.tree.create_timer(0.5)->timeout.connect([&gm] { kill_to_next_tier(gm); });
                    break;
            }
        }
        env.step();
        gm.player_invincible = true;
        const Vec2 near = s.background_near()->scale, far = s.background_far()->scale;
        ASSERT_EQ(near.x, near.y) << f;
        ASSERT_EQ(far, near) << f;  // both layers' bases are (1, 1)
        seen.push_back(near.x);
    }
    EXPECT_EQ(gm.current_max_tier, 16);
    static constexpr double expected[] = {
#include "run/background_zoom_frames.inc"
    };
    ASSERT_EQ(seen.size(), std::size(expected));
    int off = 0;
    for (size_t i = 0; i < seen.size(); ++i)
        if (std::abs(seen[i] - expected[i]) > 1e-9 && ++off <= 5)
            ADD_FAILURE() << "frame " << i << ": " << seen[i] << ", shown before " << expected[i];
    EXPECT_EQ(off, 0) << "frames whose zoom differs";
}
