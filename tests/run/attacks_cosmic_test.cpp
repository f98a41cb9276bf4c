// The cosmic cloud, the nova ring and the orb entity on the real run scene: orbs per throw, the
// rhythm of throws and hits, the ring's headings, and the boss orb against the figure and its
// barrier.
#include <gtest/gtest.h>

#include <cmath>

#include "run/attacks/cosmic.h"
#include "run/attacks/zones.h"
#include "run/attacks_fixture.h"

using namespace velk;
using velk::test::AttackField;

namespace {
constexpr double STEP = 1.0 / 64.0;

// An orb of the given mode resting where it is put (speed 0), a long life.
CosmicOrb* rest_orb(AttackField& f, Vec2 at, bool boss, double damage) {
    auto made = std::make_unique<CosmicOrb>();
    made->position = at;
    made->speed = 0;
    made->direction = {1, 0};
    made->damage = damage;
    made->orb_radius = 20;
    made->lifetime = 60;
    made->is_boss_orb = boss;
    made->attack_id = "cosmic";
    Node* parent = boss ? static_cast<Node*>(f.s) : static_cast<Node*>(f.s->projectiles());
    return static_cast<CosmicOrb*>(parent->add_child(std::move(made)));
}
}  // namespace

TEST(CosmicOrbs, OrbsPerThrow) {
    struct Case {
        const char* attack;
        int64_t count;
        int orbs;
    };
    const Case cases[] = {
        {"cosmic", 1, 10}, {"cosmic", 30, 10}, {"nova", 1, 1}, {"nova", 7, 7}, {"nova", 16, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attack) + " " + std::to_string(c.count));
        AttackField f({c.attack});
        f.gm().projectile_count = c.count;
        f.place({300, 0});
        f.frames(1, STEP);
        EXPECT_EQ(f.p->cosmic().live_orbs(), c.orbs);
    }
}

TEST(CosmicOrbs, ThrowsPerTwoSecondsByAttackSpeed) {
    struct Case {
        const char* attack;
        double speed_pct;
        int throws;
    };
    // The cloud keeps one second whatever the attack speed; the ring's interval divides by it.
    const Case cases[] = {
        {"cosmic", 100, 2}, {"cosmic", 500, 2}, {"nova", 100, 2}, {"nova", 200, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attack) + " " + std::to_string(c.speed_pct));
        AttackField f({c.attack});
        f.gm().projectile_count = 4;
        f.gm().attack_speed_percent = c.speed_pct;
        f.place({2000, 0});  // far: the orbs live out their lives
        f.frames(128, STEP);
        const int per = c.attack == std::string("cosmic") ? 10 : 4;
        EXPECT_EQ(f.p->cosmic().live_orbs(), c.throws * per);
    }
}

TEST(CosmicOrbs, TheCloudWaitsForACreatureAndFliesAtIt) {
    AttackField f({"cosmic"});
    f.frames(10, STEP);
    EXPECT_EQ(f.p->cosmic().live_orbs(), 0) << "no creature, no cloud";
    Enemy* e = f.place({0, -400});
    f.frames(1, STEP);
    ASSERT_EQ(f.p->cosmic().live_orbs(), 10);
    const double amount = f.gm().get_attack_damage() * 1.7;
    f.p->cosmic().for_each_live_orb([&](const CosmicOrb& o) {
        const Vec2 aim = (e->position - f.p->position).normalized();
        EXPECT_LE(std::abs(angle_difference(o.direction.angle(), aim.angle())), 0.35 + 1e-9);
        EXPECT_LE(std::abs(o.position.x - f.p->position.x), 20 + 60 * 1.3 * STEP);
        EXPECT_GE(o.speed, 60 * 0.7);
        EXPECT_LE(o.speed, 60 * 1.3);
        EXPECT_GE(o.orb_radius, 28 * 0.6);
        EXPECT_LE(o.orb_radius, 28 * 1.2);
        EXPECT_NEAR(o.damage, amount, 1e-9);
        EXPECT_FALSE(o.is_boss_orb);
        EXPECT_EQ(o.attack_id, "cosmic");
    });
}

TEST(CosmicOrbs, ANovaOfOneFliesAlongPlusXWhateverTheHeading) {
    AttackField f({"nova"});
    f.gm().projectile_count = 1;
    f.p->move_direction_ = {0, 1};
    f.frames(1, STEP);
    ASSERT_EQ(f.p->cosmic().live_orbs(), 1);
    f.p->cosmic().for_each_live_orb([&](const CosmicOrb& o) {
        EXPECT_NEAR(o.direction.x, 1, 1e-12);
        EXPECT_NEAR(o.speed, 80, 1e-12);
        EXPECT_NEAR(o.orb_radius, 28 * 0.8, 1e-12);
        EXPECT_NEAR(o.cloud_alpha, 0.8, 1e-12);
        EXPECT_EQ(o.attack_id, "nova");
    });
}

TEST(CosmicOrbs, OrbsLiveOutTheirLivesAndThePoolHoldsNoMoreThanThePeak) {
    AttackField f({"cosmic", "nova"});
    f.gm().projectile_count = 6;
    f.place({3000, 0});
    int peak = 0;
    for (int i = 0; i < 64 * 16; ++i) {
        f.frames(1, STEP);
        peak = std::max(peak, f.p->cosmic().live_orbs());
    }
    int nodes = 0;
    for (auto& c : f.s->projectiles()->children())
        nodes += dynamic_cast<CosmicOrb*>(c.get()) != nullptr;
    EXPECT_GE(peak, 40);
    // Spent orbs are thrown again; one throw may come in the frame before the oldest ends.
    EXPECT_LE(nodes, peak + 10);
    // Without the attacks, every orb ends within its longest life.
    f.gm().unlocked_attacks = {};
    f.frames(64 * 6, STEP);
    EXPECT_EQ(f.p->cosmic().live_orbs(), 0);
}

TEST(CosmicOrbs, AnOrbOverACreatureHitsItEveryPointFourSecondsEachWithItsOwnCritical) {
    struct Case {
        double crit_chance;
        double per_hit;  // x damage
    };
    const Case cases[] = {{0, 1.0}, {100, -1}};  // -1: the critical multiplier
    for (const Case& c : cases) {
        SCOPED_TRACE(c.crit_chance);
        AttackField f;
        f.gm().crit_chance = c.crit_chance;
        f.gm().has_dps_meter = true;  // the tally under the orb's id
        Enemy* e = f.place({200, 0}, 1e6);
        Enemy* far = f.place({200, 300}, 1e6);
        rest_orb(f, e->position + Vec2{5, 0}, false, 10);
        rest_orb(f, e->position - Vec2{5, 0}, false, 10);  // a second orb hits on its own waits
        f.frames(128, STEP);                               // hits at 0, 0.406, 0.812, 1.22, 1.62 s
        const double per = c.per_hit > 0 ? c.per_hit : f.gm().get_crit_multiplier();
        EXPECT_NEAR(f.hp_lost(e), 2 * 5 * 10 * per, 1e-6);
        EXPECT_EQ(f.hp_lost(far), 0);
        EXPECT_NEAR(f.tracked("cosmic"), 2 * 5 * 10 * per, 1e-6);
    }
}

TEST(CosmicOrbs, ABossOrbOnTheFigureAsksTheBarrierUnlessTheFigureIsInvincible) {
    struct Case {
        bool barrier;
        bool invincible, rescue;
        int hurts;  // of 5 touches in two seconds
        int shields_left;
    };
    const Case cases[] = {
        {false, false, false, 5, 0},
        {true, false, false, 3, 0},  // two shields spent, then the wait still runs
        {true, true, false, 0, 2},   // a dash: no shield spent on a touch it would ignore
        {true, false, true, 0, 2},
        {false, true, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.barrier) + std::to_string(c.invincible) +
                     std::to_string(c.rescue));
        AttackField f;
        if (c.barrier) f.gm().unlocked_attacks = {"barriere"};
        f.gm().projectile_count = 14;
        f.gm().player_max_hp = f.gm().player_current_hp = 1e6;
        f.gm().def_stat = 0;
        f.frames(1, STEP);  // the barrier's shields are made
        f.gm().player_invincible = c.invincible;
        f.gm()._rescue_invincible = c.rescue;
        rest_orb(f, f.p->position + Vec2{10, 0}, true, 7);
        int hurts = 0;
        for (int i = 0; i < 128; ++i) {
            const double hp = f.gm().player_current_hp;
            f.frames(1, STEP);
            hurts += f.gm().player_current_hp < hp;
        }
        EXPECT_EQ(hurts, c.hurts);
        int left = 0;
        for (const auto& s : f.p->zones().barriere_shields) left += s.alive;
        EXPECT_EQ(left, c.shields_left);
    }
}

TEST(CosmicOrbs, EachModeHurtsOnlyItsOwnTargets) {
    AttackField f;
    f.gm().player_invincible = false;
    f.gm().player_max_hp = f.gm().player_current_hp = 1e6;
    Enemy* e = f.place({250, 0}, 1e6);
    rest_orb(f, e->position, true, 7);     // a boss orb on a creature
    rest_orb(f, f.p->position, false, 7);  // a player orb on the figure
    const double hp = f.gm().player_current_hp;
    f.frames(64, STEP);
    EXPECT_EQ(f.hp_lost(e), 0);
    EXPECT_EQ(f.gm().player_current_hp, hp);
    // The boss orb's reach is its radius plus the figure's 15 px.
    CosmicOrb* o = rest_orb(f, f.p->position + Vec2{34.5, 0}, true, 7);
    f.frames(1, STEP);
    EXPECT_LT(f.gm().player_current_hp, hp);
    o->position = f.p->position + Vec2{35.5, 0};
    const double after = f.gm().player_current_hp;
    f.frames(40, STEP);
    EXPECT_EQ(f.gm().player_current_hp, after);
}

TEST(CosmicOrbs, ABossOrbOverTheFigureMidDashSpendsNoShieldUntilTheDashEnds) {
    AttackField f({"barriere"});
    f.gm().projectile_count = 20;  // three shields
    f.gm().player_invincible = false;
    f.save().dash_unlocked = true;
    f.frames(1, STEP);
    f.p->start_dash_keyboard();
    ASSERT_TRUE(f.p->dashing);
    CosmicOrb* o = rest_orb(f, f.p->position, true, 7);
    o->orb_radius = 400;  // the figure stays inside all along its dash
    const double hp = f.gm().player_current_hp;
    auto alive = [&] {
        int n = 0;
        for (const auto& s : f.p->zones().barriere_shields) n += s.alive;
        return n;
    };
    f.frames(6, STEP);
    ASSERT_TRUE(f.p->dashing);
    EXPECT_EQ(alive(), 3);
    EXPECT_EQ(f.gm().player_current_hp, hp);
    f.frames(10, STEP);  // the dash is over: the next touch spends a shield, not health
    ASSERT_FALSE(f.p->dashing);
    EXPECT_EQ(alive(), 2);
    EXPECT_EQ(f.gm().player_current_hp, hp);
}
