// The boss shots in the real run scene: contact, flight and ends of the three kinds, the alcove
// block before the contact, and the order invincibility, barrier, damage of a hit.
#include <gtest/gtest.h>

#include <cmath>

#include "run/attack_frame.h"
#include "run/attacks/zones.h"
#include "run/player.h"
#include "run/boss_fixture.h"

using namespace velk;
using velk::test::BossField;

namespace {
constexpr double DT = 1.0 / 60.0;

BossShot& launch(BossField& f, BossShotKind kind, Vec2 offset, Vec2 dir, double damage = 1e6) {
    BossShot& s = BossShotPool::of(*f.scene).spawn(kind, f.figure->position + offset);
    s.direction = dir.normalized();
    s.damage = damage;
    s.player = f.figure;
    return s;
}

// Seconds until the shot of `id` ends, stepping at most `limit` seconds; -1 if it lives on.
double lifetime_of(BossField& f, uint32_t id, double limit) {
    const int frames = static_cast<int>(limit * 60 + 0.5);
    for (int i = 1; i <= frames; ++i) {
        f.env.step();
        if (!f.shots()->find(id)) return i * DT;
    }
    return -1;
}
}  // namespace

TEST(BossShots, EachKindHitsTheFigureOnceAndVanishes) {
    struct Case {
        BossShotKind kind;
        double speed;
        double hit_radius;
    };
    const Case cases[] = {{BossShotKind::Nef, 160, 20},
                          {BossShotKind::Rebond, 250, 22},
                          {BossShotKind::Vif, 300, 18}};
    for (const Case& c : cases) {
        BossField f;
        BossShot& s = launch(f, c.kind, {-200, 0}, {1, 0});
        EXPECT_DOUBLE_EQ(s.speed, c.speed);
        EXPECT_DOUBLE_EQ(s.hit_radius(), c.hit_radius);
        const uint32_t id = s.id;
        // It touches once its centre is within the hit radius: (200 - r) / speed seconds.
        const double t = lifetime_of(f, id, 3.0);
        EXPECT_NEAR(t, (200 - c.hit_radius) / c.speed, 2 * DT) << int(c.kind);
        EXPECT_DOUBLE_EQ(f.lost(), 1e6) << int(c.kind);
        EXPECT_EQ(f.run(1.0), 0);
    }
}

TEST(BossShots, AFastShotThatMissesEndsFarAwayOrAfterThreeSeconds) {
    struct Case {
        Vec2 offset;
        double ends_after;
    };
    // Passing 100 px beside the figure: 800 px away after 793.7 px of flight (2.65 s); from
    // 500 px behind it never gets that far and ends with its time.
    const Case cases[] = {{{0, 100}, std::sqrt(800.0 * 800 - 100 * 100) / 300}, {{-500, 100}, 3.0}};
    for (const Case& c : cases) {
        BossField f;
        const uint32_t id = launch(f, BossShotKind::Vif, c.offset, {1, 0}).id;
        EXPECT_NEAR(lifetime_of(f, id, 4.0), c.ends_after, 2 * DT) << c.offset.x;
        EXPECT_EQ(f.lost(), 0);
    }
}

TEST(BossShots, ABouncingShotComesBackFromTheScreenEdge) {
    BossField f;
    const double half_w = f.scene->visible_size().x / 2;
    // Fired away from the figure: it turns at the box's edge and comes back along the same line.
    const uint32_t id = launch(f, BossShotKind::Rebond, {50, 0}, {1, 0}).id;
    const double expected = ((half_w - 50) + half_w - BossShot::REBOND_HIT_RADIUS) / 250;
    EXPECT_NEAR(lifetime_of(f, id, 4.0), expected, 2 * DT);
    EXPECT_DOUBLE_EQ(f.lost(), 1e6);
    // One that never meets the figure bounces about until its four seconds are up.
    const uint32_t miss = launch(f, BossShotKind::Rebond, {0, 150}, {1, 0}).id;
    EXPECT_NEAR(lifetime_of(f, miss, 5.0), 4.0, 2 * DT);
}

TEST(BossShots, AHomingGroupFollowsButCannotCatchAFasterFigure) {
    BossField f;
    const uint32_t id = launch(f, BossShotKind::Nef, {-300, 0}, {1, 0}).id;
    double ended = -1;
    for (int i = 1; i <= 9 * 60; ++i) {
        f.figure->position += Vec2{200 * DT, 0};  // faster than the group's 160 px/s
        f.env.step();
        if (BossShot* s = f.shots()->find(id)) {
            EXPECT_GT(s->pos.distance_to(f.figure->position), BossShot::NEF_HIT_RADIUS);
        } else if (ended < 0) {
            ended = i * DT;
        }
    }
    EXPECT_NEAR(ended, BossShot::NEF_LIFETIME, 2 * DT);
    EXPECT_EQ(f.lost(), 0);
}

TEST(BossShots, TheCarriersThreeGroupsAllReachTheFigure) {
    BossField f;
    Enemy& b = f.tier_boss(14, Path::MER, {300, 0});
    f.run(BOSS_NEF_INTERVAL + 2 * DT);
    ASSERT_EQ(b.attacks._boss_nef_projectiles.size(), 3u);
    for (uint32_t id : b.attacks._boss_nef_projectiles) EXPECT_NE(f.shots()->find(id), nullptr);
    b.attacks.boss_has_nef = false;  // no second volley
    // Launched from one point and steering every frame, they fly together and each hurts.
    EXPECT_GE(f.run(3.0), 1);
    EXPECT_DOUBLE_EQ(f.lost(), 3 * BossField::DAMAGE * BOSS_NEF_DMG_PERCENT);
    EXPECT_EQ(f.shots()->live(), 0);
}

TEST(BossShots, TheAlcovesBlockAShotBeforeItsContact) {
    struct Case {
        bool alcoves;
        double lost;
    };
    const Case cases[] = {{true, 0}, {false, 1e6}};
    for (const Case& c : cases) {
        BossField f;
        if (c.alcoves) {
            f.gm().unlock_attack("alcoves");
            f.gm().projectile_count = 10;
            f.gm().projectile_size = 1;
        }
        ASSERT_EQ(f.gm().has_attack("alcoves"), c.alcoves);
        // From behind the figure (it faces +x), through the hexagon at 20 px behind it.
        const uint32_t id = launch(f, BossShotKind::Vif, {-120, 0}, {1, 0}).id;
        EXPECT_GT(lifetime_of(f, id, 1.0), 0);
        EXPECT_DOUBLE_EQ(f.lost(), c.lost) << c.alcoves;
    }
}

TEST(BossShots, AHitAsksTheInvincibilityFirstThenTheBarrierThenTheRules) {
    struct Case {
        bool dash_invincible, rescue_invincible, barrier;
        FigureHit outcome;
    };
    // The barrier here has no shield alive, so it lets the hit through.
    const Case cases[] = {{true, false, true, FigureHit::Ignored},
                          {false, true, true, FigureHit::Ignored},
                          {false, false, true, FigureHit::Damaged},
                          {false, false, false, FigureHit::Damaged}};
    for (const Case& c : cases) {
        BossField f;
        f.gm().player_invincible = c.dash_invincible;
        f.gm()._rescue_invincible = c.rescue_invincible;
        if (c.barrier) f.gm().unlock_attack(atk::barriere);
        EXPECT_EQ(hurt_figure(*f.scene, f.figure, 1e6), c.outcome);
        EXPECT_DOUBLE_EQ(f.lost(), c.outcome == FigureHit::Damaged ? 1e6 : 0);
        // A shot on an invincible figure still vanishes.
        const uint32_t id = launch(f, BossShotKind::Vif, {-100, 0}, {1, 0}).id;
        EXPECT_GT(lifetime_of(f, id, 1.0), 0);
    }
    // Nothing but the scene's figure is hurt.
    BossField f;
    CanvasItem other;
    EXPECT_EQ(hurt_figure(*f.scene, &other, 1e6), FigureHit::Ignored);
    EXPECT_EQ(f.lost(), 0);
}

TEST(BossShots, ALiveBarrierShieldTakesAWholeHitOnce) {
    BossField f;
    f.gm().unlock_attack(atk::barriere);
    f.gm().projectile_count = 14;
    f.figure->shooting_enabled = true;
    f.run(2 * DT);  // the barrier's handler raises its shields
    f.figure->shooting_enabled = false;
    ZoneAttacks& z = f.figure->zones();
    ASSERT_FALSE(z.barriere_shields.empty());
    const size_t shields = z.barriere_shields.size();
    for (size_t i = 0; i < shields; ++i) {
        EXPECT_EQ(hurt_figure(*f.scene, f.figure, 1e6), FigureHit::Shielded) << i;
        EXPECT_DOUBLE_EQ(f.lost(), 0);
    }
    EXPECT_EQ(hurt_figure(*f.scene, f.figure, 1e6), FigureHit::Damaged);
    EXPECT_DOUBLE_EQ(f.lost(), 1e6);
    // An invincible figure spends none, even with a shield back.
    z.barriere_shields[0].alive = true;
    f.gm().player_invincible = true;
    EXPECT_EQ(hurt_figure(*f.scene, f.figure, 1e6), FigureHit::Ignored);
    EXPECT_TRUE(z.barriere_shields[0].alive);
}

TEST(BossShots, ARingOnAnInvincibleFigureSpendsNothing) {
    BossField f;
    f.gm().unlock_attack(atk::barriere);
    Enemy& b = f.tier_boss(19, Path::NONE, {75, 0});
    b.attacks.boss_dash_distance = 0;
    f.gm().player_invincible = true;
    EXPECT_EQ(f.run(0.5), 0);
    f.gm().player_invincible = false;
    EXPECT_GT(f.run(0.5), 0);
}

TEST(BossShots, TheWarmPoolReusesItsSlots) {
    BossField f;
    Enemy& b = f.tier_boss(11, Path::MER, {250, 0});
    b.attacks.boss_dash_distance = 0;
    f.run(10.0);
    ASSERT_NE(f.shots(), nullptr);
    const size_t warm = f.shots()->capacity();
    f.run(20.0);
    EXPECT_EQ(f.shots()->capacity(), warm);
    EXPECT_GT(f.lost(), 0);
}

TEST(BossShots, ShotsKeepFlyingWithoutTheirTarget) {
    BossField f;
    BossShot& s = launch(f, BossShotKind::Nef, {-300, 0}, {1, 0});
    s.player.reset();
    const uint32_t id = s.id;
    const Vec2 at = s.pos;
    f.run(1.0);
    ASSERT_NE(f.shots()->find(id), nullptr);
    EXPECT_EQ(f.shots()->find(id)->pos, at);  // a group without a target waits
    EXPECT_NEAR(lifetime_of(f, id, 8.0), BossShot::NEF_LIFETIME - 1.0, 2 * DT);
}
