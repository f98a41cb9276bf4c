// The zone attacks around the figure on the real run scene: reach edges, intervals, pushes and
// slows (never on a boss), the alcoves' hexagons and the shot block, the barrier's shields.
#include <gtest/gtest.h>

#include <cmath>

#include "rules/attack_catalogue.h"
#include "run/attacks/sweeps.h"
#include "run/attacks/zones.h"
#include "run/attacks_fixture.h"

using namespace velk;
using velk::test::AttackField;

namespace {
// A step that divides the quarter-second intervals exactly, so firings fall on known frames.
constexpr double STEP = 1.0 / 64.0;

double factor_taken(AttackField& f, const Enemy* e) {
    return f.hp_lost(e) / f.gm().get_attack_damage();
}
}  // namespace

TEST(ZoneAttacks, FirstFiringReachEdgesAndFactors) {
    // Distance = base x zone scale + c_mult x collision radius + extra, at `angle` from the
    // heading (+x, the figure does not move).
    struct Case {
        const char* attack;
        double base, c_mult, extra, angle;
        double factor;  // 0: untouched
    };
    const double R = ZoneAttacks::BASE_AURA_RADIUS;
    const Case cases[] = {
        {"aura", R, 1, -1, 0.7, 0.2},
        {"aura", R, 1, +1, 0.7, 0},
        {"pulse", 115, 1, -1, 2.0, 1.0},
        {"pulse", 115, 1, +1, 2.0, 0},
        {"knock", 115, 1, -1, 2.0, 0.5},
        {"anneau", R - 15, -1, +1, 0.7, 1.5},  // just inside the band's inner edge
        {"anneau", R - 15, -1, -1, 0.7, 0},
        {"anneau", R + 15, 1, -1, 0.7, 1.5},  // the band reaches 15 px past the line
        {"anneau", R + 15, 1, +1, 0.7, 0},
        {"stase", R + 15, 1, -1, 0.7, 1.5},
        {"bastion", 100, 1, -1, 0.7, 1.5},    // the inner disc, any side
        {"bastion", 130, 0, 0, 0.7, 0},       // between two cones
        {"bastion", 130, 0, 0, 0.0, 1.5},     // in the cone ahead
        {"bastion", 130, 0, 0, PI / 2, 1.5},  // in the cone to the side
        {"bastion", 160, 1, +1, 0.0, 0},      // past the cone's reach
        {"citadelle", 130, 0, 0, 0.0, 2.3},   // on an orb: the orb's amount, not the disc's
        {"citadelle", 60, 0, 0, 0.7, 2.0},
        {"citadelle", 130, 1, +1, 0.7, 0},
        {"radiation", R - 15, 0, 0, 0.7, 1.0},  // in the band
        {"radiation", R, 1, +1, 0.0, 0},        // past the line: never, even on a ray
        {"radiation", 50, 0, 0, 0.1, 1.0},      // on the ray along +x
        {"radiation", 50, 0, 0, 0.7, 0},        // between rays
        {"irradiation", 50, 0, 0, 0.1, 1.75},
        {"irradiation", 50, 0, 0, 0.7, 1.25},  // the ambient disc
        {"irradiation", R, 1, -1, 0.7, 1.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attack) + " base " + std::to_string(c.base) + " angle " +
                     std::to_string(c.angle));
        AttackField f({c.attack});
        f.p->move_direction_ = {1, 0};
        Enemy* probe = f.place({0, 0}, 1e6);  // small enough for exact hp sums
        const double d = c.base + c.c_mult * probe->get_collision_radius() + c.extra;
        probe->position = f.p->position + Vec2::from_angle(c.angle) * d;
        f.frames(1, STEP);
        EXPECT_NEAR(factor_taken(f, probe), c.factor, 1e-6);
    }
}

TEST(ZoneAttacks, FiringsPerSecondByAttackSpeed) {
    struct Case {
        const char* attack;
        double speed_pct;
        int firings;  // in one second of 64 frames
        double factor;
        double dist;  // at 0.7 rad: in the zone's main amount
    };
    const Case cases[] = {
        {"aura", 100, 4, 0.2, 100},      {"aura", 200, 8, 0.2, 100},
        {"pulse", 100, 1, 1.0, 100},     {"knock", 200, 2, 0.5, 100},
        {"anneau", 100, 4, 1.5, 130},    {"stase", 200, 8, 1.5, 130},
        {"bastion", 100, 4, 1.5, 50},    {"citadelle", 100, 4, 2.0, 60},
        {"radiation", 100, 4, 1.0, 125}, {"irradiation", 400, 16, 1.75, 125},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attack) + " " + std::to_string(c.speed_pct));
        AttackField f({c.attack});
        f.gm().attack_speed_percent = c.speed_pct;
        Enemy* e = f.place(Vec2::from_angle(0.7) * c.dist, 1e6);
        f.frames(64, STEP);
        EXPECT_NEAR(factor_taken(f, e), c.firings * c.factor, 1e-6);
    }
}

TEST(ZoneAttacks, AnEmptyFieldStillWaitsTheFullIntervalAndShowsTheWaves) {
    struct Case {
        const char* attack;
        double ZoneAttacks::*timer;
        double interval;
    };
    const Case cases[] = {
        {"aura", &ZoneAttacks::aura_timer, 0.25},
        {"pulse", &ZoneAttacks::pulse_timer, 1.0},
        {"knock", &ZoneAttacks::knock_timer, 1.0},
        {"anneau", &ZoneAttacks::anneau_timer, 0.25},
        {"bastion", &ZoneAttacks::bastion_timer, 0.25},
        {"citadelle", &ZoneAttacks::citadelle_timer, 0.25},
        {"radiation", &ZoneAttacks::radiation_timer, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attack);
        AttackField f({c.attack});
        f.gm().attack_speed_percent = 125;
        f.frames(1, STEP);
        ZoneAttacks& z = f.p->zones();
        EXPECT_NEAR(z.*c.timer, c.interval / 1.25, 1e-12) << "no short retry";
        EXPECT_EQ(z.aura_pulse, 0.0) << "the glow needs a hit";
    }
    AttackField f({"pulse", "knock"});
    f.frames(1, STEP);
    EXPECT_EQ(f.p->zones().pulse_wave, 1.0);
    EXPECT_EQ(f.p->zones().knock_wave, 1.0);
    f.frames(8, STEP);
    EXPECT_NEAR(f.p->zones().pulse_wave, 1 - 2.5 * 8 * STEP, 1e-9);
}

TEST(ZoneAttacks, PushesAndSlowsSpareBossesWhoAreStillHit) {
    struct Case {
        const char* attack;
        double push;  // px away from the figure for a creature that is not a boss
        bool slows;
        int frames;
        double dist;  // of both creatures, on either side of the figure
    };
    const Case cases[] = {
        {"pulse", 10, false, 1, 100},     {"knock", 18, false, 1, 100},
        {"stase", 0, true, 1, 130},       {"anneau", 0, false, 1, 130},
        {"aura", 0, false, 1, 100},       {"bastion", 0, false, 1, 60},
        {"citadelle", 0, false, 1, 60},   {"radiation", 0, false, 1, 125},
        {"irradiation", 0, false, 1, 60}, {"repulsion", 13, false, 40, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attack);
        AttackField f({c.attack});
        f.gm().projectile_count = 6;
        const Vec2 at = Vec2::from_angle(0.7) * c.dist;
        Enemy* boss = f.place(at);
        boss->is_boss = true;
        Enemy* mob = f.place(-at);
        const Vec2 boss_at = boss->position, mob_at = mob->position;
        f.frames(c.frames, STEP);
        EXPECT_GT(f.hp_lost(boss), 0) << "a boss is hit by every damaging zone";
        EXPECT_GT(f.hp_lost(mob), 0);
        EXPECT_EQ(boss->position, boss_at) << "never pushed";
        EXPECT_EQ(boss->slow_factor, 1.0) << "never slowed";
        EXPECT_NEAR(mob->position.distance_to(mob_at), c.push, 1e-9);
        EXPECT_GE(mob->position.distance_to(f.p->position), mob_at.distance_to(f.p->position))
            << "pushed away";
        EXPECT_EQ(mob->slow_factor, c.slows ? ZoneAttacks::STASE_SLOW_FACTOR : 1.0);
    }
}

TEST(ZoneAttacks, PulsePushesACreatureItKilled) {
    AttackField f({"pulse"});
    Enemy* e = f.place({50, 0}, 1);
    f.frames(1, STEP);
    EXPECT_FALSE(e->is_alive);
    EXPECT_NEAR(e->position.distance_to(f.p->position), 60, 1e-9);
}

TEST(ZoneAttacks, StaseSlowsOnlyWhileOnTheRingAndABigCreatureOnTheFigureIsInTheBand) {
    AttackField f({"stase"});
    Enemy* on_ring = f.place({ZoneAttacks::BASE_AURA_RADIUS, 0});
    Enemy* inside = f.place({0, 40});
    Enemy* giant = f.place({0, 0});
    giant->base_scale = 1.2;  // a collision radius beyond the band's inner edge
    ASSERT_GT(giant->get_collision_radius(), ZoneAttacks::BASE_AURA_RADIUS - 15);
    f.frames(1, STEP);
    EXPECT_EQ(on_ring->slow_factor, ZoneAttacks::STASE_SLOW_FACTOR);
    EXPECT_EQ(inside->slow_factor, 1.0);
    EXPECT_EQ(giant->slow_factor, ZoneAttacks::STASE_SLOW_FACTOR);
    EXPECT_GT(f.hp_lost(giant), 0);
    EXPECT_EQ(f.hp_lost(inside), 0);
    // The creature's own step puts the factor back; off the ring it is not slowed again.
    on_ring->slow_factor = 1.0;
    on_ring->position = f.p->position + Vec2{300, 0};
    f.frames(1, STEP);
    EXPECT_EQ(on_ring->slow_factor, 1.0);
}

TEST(ZoneAttacks, FusingIntoStaseKeepsTheRingsTimerAndFlash) {
    AttackField f({"anneau"});
    f.place({ZoneAttacks::BASE_AURA_RADIUS, 0});
    f.frames(5, STEP);
    ZoneAttacks& z = f.p->zones();
    const double timer = z.anneau_timer, flash = z.anneau_flash;
    EXPECT_GT(flash, 0);
    f.gm().unlocked_attacks = {"stase"};
    f.frames(1, STEP);
    EXPECT_NEAR(z.anneau_timer, timer - STEP, 1e-12);
    EXPECT_NEAR(z.anneau_flash, std::max(0.0, flash - 4 * STEP), 1e-12);
}

TEST(ZoneAttacks, RepulsionReachesItsShorterTentaclesAndPushesOncePerSweep) {
    struct Case {
        double size;
        double extra;  // past the tentacle length 100 x size^0.75 (+ the collision radius)
        bool hit;
    };
    const Case cases[] = {{1.0, -5, true}, {1.0, +5, false}, {2.0, -5, true}, {2.0, +5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " " + std::to_string(c.extra));
        AttackField f({"repulsion"});
        f.gm().projectile_count = 8;  // many limbs over one creature: still one push
        f.gm().projectile_size = c.size;
        Enemy* e = f.place({0, 0});
        const double len = 100 * std::pow(c.size, 0.75);
        const Vec2 start = f.p->position + Vec2{len + e->get_collision_radius() + c.extra, 0};
        e->position = start;
        f.frames(45, STEP);  // one whole sweep at the base speed
        EXPECT_EQ(f.hp_lost(e) > 0, c.hit);
        EXPECT_NEAR(e->position.distance_to(start), c.hit ? 13 : 0, 1e-9);
    }
}

TEST(ZoneAttacks, AlcovesByProjectileCountPushAndMatchTheShotBlock) {
    struct Case {
        int64_t count;
        int hexes;
    };
    const Case cases[] = {{9, 0}, {10, 1}, {19, 1}, {20, 2}, {35, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        AttackField f({"alcoves"});
        f.gm().projectile_count = c.count;
        f.gm().projectile_size = 1.5;
        f.p->move_direction_ = {0, -1};  // heading up: the hexes sit below the figure
        std::array<Vec2, ZoneAttacks::ALCOVES_MAX> at{};
        ZoneAttacks& z = f.p->zones();
        ASSERT_EQ(z.alcove_centres(at), c.hexes);
        const Vec2 behind = f.p->position + Vec2{0, 20 * 1.5};
        if (c.hexes == 1) {
            EXPECT_NEAR(at[0].distance_to(behind), 0, 1e-9);
        }
        if (c.hexes == 2) {
            EXPECT_NEAR(at[0].distance_to(behind), 11.5 * 1.5, 1e-9);
            EXPECT_NEAR(at[1].distance_to(behind), 11.5 * 1.5, 1e-9);
            EXPECT_NEAR(at[0].distance_to(at[1]), 23 * 1.5, 1e-9);
        }
        const PlayerPose pose{f.p->position, f.p->move_direction()};
        for (int i = 0; i < c.hexes; ++i) {
            EXPECT_TRUE(f.gm().is_blocked_by_alcoves(at[i], &pose));
            EXPECT_TRUE(
                f.gm().is_blocked_by_alcoves(at[i] + Vec2{0, z.alcove_reach() - 0.5}, &pose));
        }
        EXPECT_FALSE(f.gm().is_blocked_by_alcoves(behind + Vec2{0, 13 * 1.5 + 15 + 0.5}, &pose));
        // A creature just beside the first place, and a boss there too.
        const Vec2 probe_at = (c.hexes ? at[0] : behind) + Vec2{3, 0};
        Enemy* mob = f.place(probe_at - f.p->position);
        Enemy* boss = f.place(probe_at - f.p->position);
        boss->is_boss = true;
        f.frames(1, STEP);
        EXPECT_NEAR(mob->position.distance_to(probe_at), c.hexes ? 200 * STEP : 0, 1e-9);
        EXPECT_EQ(boss->position, probe_at);
        EXPECT_EQ(f.hp_lost(mob), 0) << "no damage";
    }
}

TEST(Barriere, ShieldCountFollowsProjectileCount) {
    struct Case {
        int64_t count;
        size_t shields;
    };
    const Case cases[] = {{1, 1}, {6, 1}, {13, 1}, {14, 2}, {19, 2}, {20, 3}, {40, 3}};
    AttackField f({"barriere"});
    ZoneAttacks& z = f.p->zones();
    EXPECT_FALSE(z.barriere_absorb_hit()) << "no list before the first owned frame";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        f.gm().projectile_count = c.count;
        f.frames(1, STEP);
        EXPECT_EQ(z.barriere_shields.size(), c.shields);
    }
    // Down from three, the spent one is cut from the end like any other.
    f.gm().projectile_count = 20;
    f.frames(1, STEP);
    z.barriere_shields[2].alive = false;
    f.gm().projectile_count = 14;
    f.frames(1, STEP);
    ASSERT_EQ(z.barriere_shields.size(), 2u);
    EXPECT_TRUE(z.barriere_shields[0].alive && z.barriere_shields[1].alive);
}

TEST(Barriere, HitsSpendShieldsInSlotOrderAndEachComesBackAfterFiveSeconds) {
    AttackField f({"barriere"});
    f.gm().projectile_count = 14;
    f.frames(1, STEP);
    ZoneAttacks& z = f.p->zones();
    EXPECT_TRUE(z.barriere_absorb_hit());
    EXPECT_TRUE(z.barriere_absorb_hit());
    EXPECT_FALSE(z.barriere_absorb_hit()) << "a third hit in the same frame reaches the player";
    EXPECT_EQ(z.barriere_shields[0].respawn_timer, 5.0);
    f.frames(319, STEP);  // 4.98 s
    EXPECT_FALSE(z.barriere_shields[0].alive);
    f.frames(1, STEP);  // 5 s
    EXPECT_TRUE(z.barriere_shields[0].alive);
    EXPECT_TRUE(z.barriere_shields[1].alive);
    // Not owned: the spent shield waits.
    EXPECT_TRUE(z.barriere_absorb_hit());
    f.gm().unlocked_attacks = {};
    f.frames(400, STEP);
    EXPECT_FALSE(z.barriere_shields[0].alive);
    EXPECT_EQ(z.barriere_shields[0].respawn_timer, 5.0);
}

TEST(Barriere, CreatureContactSpendsAShieldInsteadOfHealthUnlessTheFigureIsInvincible) {
    struct Case {
        bool invincible, rescue;
        bool shield_spent;
        bool hurt;
    };
    const Case cases[] = {
        {false, false, true, false}, {true, false, false, false}, {false, true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.invincible) + std::to_string(c.rescue));
        AttackField f({"barriere"});
        f.gm().projectile_count = 1;
        f.frames(1, STEP);
        f.gm().player_invincible = c.invincible;
        f.gm()._rescue_invincible = c.rescue;
        const double hp = f.gm().player_current_hp;
        Enemy* e = f.place({5, 0});
        e->damage = 10;
        f.frames(1, STEP);
        EXPECT_EQ(!f.p->zones().barriere_shields[0].alive, c.shield_spent);
        EXPECT_EQ(f.gm().player_current_hp < hp, c.hurt);
        if (c.shield_spent) {
            // The next touch after the contact wait has no shield left and hurts.
            f.frames(40, STEP);
            EXPECT_LT(f.gm().player_current_hp, hp);
        }
    }
}

TEST(AttackDispatch, EveryCatalogueAttackRunsABoundHandlerOrDrawsABoundLayer) {
    AttackField f;
    AttackFrame& frame = f.p->frame();
    ASSERT_EQ(all_attacks().size(), 48u);
    for (const AttackEntry& a : all_attacks()) {
        SCOPED_TRACE(a.id);
        f.gm().unlocked_attacks = {a.id};
        f.frames(1, STEP);
        const auto& ran = frame.last_dispatch();
        ASSERT_FALSE(ran.empty()) << "owned but never dispatched";
        for (const auto& r : ran)
            EXPECT_TRUE(frame.is_bound(r.handler)) << static_cast<int>(r.handler);
    }
    for (int i = 0; i < static_cast<int>(AttackHandler::Count); ++i)
        EXPECT_TRUE(frame.is_bound(static_cast<AttackHandler>(i))) << "handler " << i;
    for (int i = 0; i < static_cast<int>(AttackLayer::Count); ++i)
        EXPECT_TRUE(frame.is_bound(static_cast<AttackLayer>(i))) << "layer " << i;
}
