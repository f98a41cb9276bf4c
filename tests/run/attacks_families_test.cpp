// Each attack family on the real run scene: counts, intervals, radii, variants; the shot's
// pierce window, bounce, split and push.
#include <gtest/gtest.h>

#include <cmath>

#include "run/attacks_fixture.h"

using namespace velk;
using velk::test::AttackField;
using velk::test::FRAME;

namespace {
// Creatures in a ring around the figure, far enough apart to be told apart.
std::vector<Enemy*> ring(AttackField& f, int n, double radius) {
    std::vector<Enemy*> out;
    // The first creature stands on +x and the rest follow at equal angles, so the same n and
    // radius give the same layout.
    for (int i = 0; i < n; ++i) out.push_back(f.place(Vec2::from_angle(TAU * i / n) * radius));
    return out;
}
// Counts creatures that lost health, not hits: two hits on one creature still add one.
int hit_count(AttackField& f, const std::vector<Enemy*>& es) {
    int n = 0;
    for (Enemy* e : es) n += f.hp_lost(e) > 0;
    return n;
}
}  // namespace

// ---- Shots

TEST(ShotAttacks, ShotsPerFiringByProjectileCount) {
    struct Case {
        const char* attack;
        int64_t count;
        int shots;
    };
    // Counts after a single frame, so later shots of a burst are not in them. rapidfire stops at
    // 12, constellation makes 5 from a count of 1, and the fractal rows fit a third of the count
    // rounded up: 4 gives 2, 20 gives 7.
    const Case cases[] = {
        {"projectile", 5, 1},  // a burst: the first shot at once
        {"eclat", 5, 5},       {"eclat", 20, 20},    {"rafale", 4, 4},     {"rapidfire", 20, 12},
        {"vif", 3, 3},         {"stars", 7, 7},      {"etoile_filante", 2, 2},
        {"barrage", 6, 6},     {"rebond", 9, 1},     {"fractal", 1, 1},    {"fractal", 4, 2},
        {"fractal", 20, 7},    {"constellation", 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attack) + " " + std::to_string(c.count));
        AttackField f({c.attack});
        f.gm().projectile_count = c.count;
        ring(f, 12, 400);
        f.frames(1);
        EXPECT_EQ(f.live_shots(), c.shots);
    }
}

TEST(ShotAttacks, TheBaseShotBurstsEveryEightyMillisecondsAndEndsWhenNoCreatureIsLeft) {
    AttackField f({"projectile"});
    f.gm().projectile_count = 5;
    // At 600 px the creature is out of reach for the whole test, so no shot ends on a hit and
    // upsets the live count.
    Enemy* e = f.place({600, 0});
    f.frames(1);
    EXPECT_EQ(f.live_shots(), 1);
    f.frames(5);  // 0.083 s
    EXPECT_EQ(f.live_shots(), 2);
    e->is_alive = false;
    // The next wait of 0.08 s also runs out on the fifth frame, which finds no creature. The timer
    // is read on that very frame; one frame later it would already be below 0.55.
    f.frames(5);
    auto& sa = f.p->shot_attacks();
    EXPECT_EQ(sa.burst_remaining, 0) << "no creature: the burst ends";
    EXPECT_NEAR(sa.attack_timer, 0.55, 1e-9) << "and the full interval follows";
}

TEST(ShotAttacks, EclatRingsFromTheRightAndRetriesOnAnEmptyField) {
    AttackField f({"eclat"});
    f.gm().projectile_count = 4;
    f.frames(1);
    EXPECT_EQ(f.live_shots(), 0);
    EXPECT_NEAR(f.p->shot_attacks().attack_timer, RETRY_DELAY, 1e-9);
    // The creature stands on the diagonal, so a ring aimed at it would start near (0.71, 0.71).
    // The checks below want +x first and +y second, a quarter turn apart for four shots.
    f.place({500, 500});
    f.frames(8);
    std::vector<Vec2> dirs;
    f.shots().for_each_live([&](const Shot& s) { dirs.push_back(s.direction); });
    ASSERT_EQ(dirs.size(), 4u);
    EXPECT_NEAR(dirs[0].x, 1, 1e-9);
    EXPECT_NEAR(dirs[1].y, 1, 1e-9);
}

TEST(ShotAttacks, BarrageAlternatesLooksAndImpactPushesOrdinaryCreaturesOnly) {
    AttackField f({"impact"});
    f.gm().projectile_count = 3;
    Enemy* a = f.place({100, 0});
    Enemy* boss = f.place({0, 150});
    boss->is_boss = true;
    f.frames(1);
    std::vector<Shot> made;
    f.shots().for_each_live([&](const Shot& s) { made.push_back(s); });
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].look, ShotLook::Impact);
    EXPECT_NEAR(made[0].size_scale, 0.35, 1e-9);
    EXPECT_NEAR(made[1].size_scale, 0.3, 1e-9);
    EXPECT_EQ(*made[0].attack_id, "impact");
    const Vec2 a0 = a->position, b0 = boss->position;
    f.frames(30);
    EXPECT_GT(f.hp_lost(a), 0);
    EXPECT_GT(f.hp_lost(boss), 0);
    // The exact 4 px also shows that nothing else moves the creature during these 30 frames; the
    // boss is hurt but keeps its place.
    EXPECT_NEAR(a->position.distance_to(a0), 4.0, 1e-6);
    EXPECT_EQ(boss->position, b0);
}

TEST(TheShot, APiercingShotHitsEachCreatureOnceWithinItsWindow) {
    AttackField f({"projectile"});
    // The next firing is pushed far past the end of the test, so the damage below comes from one
    // shot.
    f.gm().attack_delay = 100;  // one shot
    // A line to the right at 300 px/s: 15 px apart are 0.05 s apart, 150 px are 0.5 s.
    Enemy* first = f.place({200, 0});
    Enemy* close = f.place({250, 0});
    Enemy* late = f.place({330, 0});  // reached 0.43 s after the first hit
    f.frames(120);
    EXPECT_GT(f.hp_lost(first), 0);
    EXPECT_GT(f.hp_lost(close), 0);
    EXPECT_EQ(f.hp_lost(late), 0) << "past the 0.25-s window";
    EXPECT_NEAR(f.hp_lost(first), f.gm().get_attack_damage("projectile"), 1e-6) << "once";
    EXPECT_EQ(f.live_shots(), 0);
}

TEST(TheShot, ReachIsTheShotsRadiusPlusTwentyWhateverTheCreaturesSize) {
    AttackField f({"projectile"});
    f.gm().attack_delay = 100;
    // The nearer creature draws the aim, so the shot flies along +x and passes the big one at 26
    // px. It also opens the pierce window; the big one follows 60 px later, about 0.2 s, so a miss
    // can't be blamed on the window.
    Enemy* target = f.place({200, 0});
    Enemy* big = f.place({260, 26});  // inside the pierce window, 26 > 5 + 20 from the path
    big->base_scale = 10;
    f.frames(90);
    // Pins the size on which the 5 px radius rests.
    EXPECT_DOUBLE_EQ(f.gm().projectile_size, 1.0);
    EXPECT_GT(f.hp_lost(target), 0);
    EXPECT_EQ(f.hp_lost(big), 0);
}

// With a count of 3 a shot hits once and bounces three times, so 100 px spacing gives 4 of the 6
// creatures. From the second creature the first and third are equally near, so the shot must
// remember whom it has hit. At 300 px the next creature is already out of range.
TEST(TheShot, RebondBouncesToTheNearestNotYetHitWithinThreeHundred) {
    struct Case {
        double spacing;
        int hits;
    };
    for (Case c : {Case{100, 4}, Case{300, 1}}) {
        AttackField f({"rebond"});
        f.gm().projectile_count = 3;
        std::vector<Enemy*> line;
        for (int i = 0; i < 6; ++i) line.push_back(f.place({100 + c.spacing * i, 0}));
        f.frames(1);
        // Stops further firing, so the hits belong to the one shot already in flight.
        f.gm().unlocked_attacks.clear();
        f.frames(200);
        EXPECT_EQ(hit_count(f, line), c.hits) << c.spacing;
        EXPECT_EQ(f.live_shots(), 0);
    }
}

TEST(TheShot, AFractalShotSplitsTwiceIntoSevenHits) {
    AttackField f({"fractal"});
    f.gm().projectile_count = 1;
    Enemy* first = f.place({100, 0});
    // The children leave at +-0.55 rad; creatures waiting on their paths.
    std::vector<Enemy*> more;
    for (double a : {-0.55, 0.55}) {
        const Vec2 at = Vec2{100, 0} + Vec2::from_angle(a) * 100;
        more.push_back(f.place(at));
        // The second split turns from the child's own heading, so the last four creatures lie
        // along -1.1, 0, 0 and 1.1 rad. The two zero headings start from different points and
        // don't coincide.
        for (double b : {-0.55, 0.55}) more.push_back(f.place(at + Vec2::from_angle(a + b) * 100));
    }
    f.frames(1);
    f.gm().unlocked_attacks.clear();
    int most = 0;
    // Steps frame by frame to catch the peak, which is gone once the shots end. Splits go 1, 2, 4;
    // a third one would show 8.
    for (int i = 0; i < 240; ++i) {
        f.frames(1);
        most = std::max(most, f.live_shots());
    }
    EXPECT_GT(f.hp_lost(first), 0);
    EXPECT_EQ(hit_count(f, more), 6);
    EXPECT_EQ(most, 4) << "generation 2 does not split";
    EXPECT_NEAR(f.hp_lost(more.back()), f.hp_lost(first), 1e-6) << "the children carry the same damage";
}

// ---- Sweeps

TEST(SweepAttacks, SectorsFaceTheMoveDirectionBeforeAnyMovement) {
    struct Case {
        const char* attack;
        Vec2 hit, miss;
    };
    // The default move direction is +x, so the cone hits ahead and the tail behind. wings takes
    // two rows to prove both sides, with a miss ahead in one and behind in the other.
    const Case cases[] = {
        {"cone", {80, 0}, {-80, 0}},
        {"tail", {-80, 0}, {80, 0}},
        {"wings", {0, 80}, {80, 0}},
        {"wings", {0, -80}, {-80, 0}},
    };
    for (const Case& c : cases) {
        AttackField f({c.attack});
        Enemy* in = f.place(c.hit);
        Enemy* out = f.place(c.miss);
        f.frames(1);
        EXPECT_GT(f.hp_lost(in), 0) << c.attack;
        EXPECT_EQ(f.hp_lost(out), 0) << c.attack;
    }
}

TEST(SweepAttacks, LaserBeamsByProjectileCountAtAnyDistance) {
    struct Case {
        int64_t n;
        int beams;
    };
    // The rows fit one beam per full five projectiles, with at least one: 9 gives 1, 10 gives 2.
    for (Case c : {Case{1, 1}, Case{9, 1}, Case{10, 2}, Case{20, 4}}) {
        AttackField f({"laser"});
        f.gm().projectile_count = c.n;
        // Eight creatures for at most four beams, so targets never run short. They stand 45
        // degrees apart, so a beam at one doesn't cross another and the hit count equals the beam
        // count.
        auto far = ring(f, 8, 3000);
        f.frames(1);
        EXPECT_EQ(hit_count(f, far), c.beams) << c.n;
        EXPECT_EQ(static_cast<int>(f.p->sweeps().laser_targets.size()), c.beams);
    }
}

TEST(SweepAttacks, TheOrbitHitsACreatureOnItsCircleAtMostEveryFourTenths) {
    AttackField f({"orbit"});
    f.gm().projectile_count = 5;
    f.gm().attack_speed_percent = 400;  // the orbs move far more than their size each frame
    Enemy* e = f.place({70, 0});
    const double per_hit = f.gm().get_attack_damage("orbit");
    // One second at 0.4 s between hits allows hits at 0, 0.4 and 0.8 s, so three at most. The
    // lower bound of two leaves room for the time until an orb comes round again.
    f.frames(60);
    const double hits = f.hp_lost(e) / per_hit;
    EXPECT_GE(hits, 2);
    EXPECT_LE(hits, 3) << "0.4 s between hits";
}

TEST(SweepAttacks, BarsAndHeliosHitAtTheCentreAndNeverBeyondTheAura) {
    for (const char* attack : {"barre", "croix", "cardinal", "helios"}) {
        AttackField f({attack});
        Enemy* centre = f.place({0.5, 0});
        // Just outside the aura; the scale of 10 shows that a large body does not extend the
        // reach.
        Enemy* beyond = f.place({131, 0});
        beyond->base_scale = 10;
        f.frames(30);
        EXPECT_GT(f.hp_lost(centre), 0) << attack;
        EXPECT_EQ(f.hp_lost(beyond), 0) << attack;
    }
}

TEST(SweepAttacks, ThreeTentaclesHitOneCreatureUpToThreeTimesASweep) {
    AttackField f({"tentacle"});
    f.gm().projectile_count = 3;
    Enemy* e = f.place({60, 0});
    const double per_hit = f.gm().get_attack_damage("tentacle");
    // Damage is divided by one hit's worth, so a second tentacle touching the creature within this
    // sweep would read 2.
    f.frames(36);  // one sweep of 0.6 s
    EXPECT_NEAR(f.hp_lost(e) / per_hit, 1, 1e-6) << "one tentacle aims at it";
    // A separate field, since the first one holds a creature that would steer the sweep.
    AttackField g({"tentacle"});
    g.gm().projectile_count = 3;
    // On an empty field the sweep aims along the move direction.
    g.frames(1);
    EXPECT_NEAR(g.p->sweeps().tentacle_base_angle, 0, 1e-9);
}

// ---- Clones, ships, gravitation, lightning

TEST(CloneAttacks, OneSquarePerProjectileAndAFallKeepsThem) {
    AttackField f({"clone"});
    f.gm().projectile_count = 5;
    f.frames(1);
    EXPECT_EQ(f.p->clones().squares().size(), 5u);
    // The number of squares grows to meet the count but never shrinks here: 5, still 5 at a count
    // of 3, then 6.
    f.gm().projectile_count = 3;
    f.frames(1);
    EXPECT_EQ(f.p->clones().squares().size(), 5u);
    f.gm().projectile_count = 6;
    f.frames(1);
    EXPECT_EQ(f.p->clones().squares().size(), 6u);
}

TEST(CloneAttacks, ASquareLeftOutsideTheViewIsPutBackOnItsEdgeHeadingIn) {
    AttackField f({"clone"});
    f.frames(1);
    // The jump to the right leaves the square far off to the left, so it must return on the left
    // edge, at minus half the view's width, heading right.
    f.p->position += Vec2{5000, 0};
    f.frames(1);
    const auto& sq = f.p->clones().squares().front();
    const Vec2 half = f.p->visible_half_extent();
    EXPECT_NEAR(sq.pos.x, f.p->position.x - half.x, 1e-6);
    EXPECT_GT(sq.direction.x, 0);
}

TEST(CloneAttacks, TheTrailStandsStillWhileTheRunIsPaused) {
    AttackField f({"clone"}, 7, true);
    Display* display = f.services->find<Display>();
    ASSERT_NE(display, nullptr);
    f.gm().projectile_count = 3;
    // Lets the squares move for half a second first, so there is a trail to compare.
    f.frames(30);
    f.tree.set_paused(true);  // as under the end screen
    // Steps the paused tree, then draws the figure and reads the image back. Drawing is part of
    // the step because a trail that advanced while being drawn would also change the pixels.
    auto frame = [&] {
        f.frames(1);
        display->begin_frame();
        display->draw(f.p);
        return display->read_pixels().rgba;
    };
    const std::vector<uint8_t> before = frame();
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_TRUE(frame() == before);
}

TEST(ShipAttacks, GroupSplitAndSentinelleGroups) {
    struct Case {
        int64_t n;
        std::vector<int> ships;
        int sentinelle;
    };
    // Ships fill groups of three and the remainder forms a last, smaller group: 7 gives 3, 3, 1.
    // The sentinelle count takes full threes with at least one, so 4 gives 1 and 20 gives 6,
    // dropping the remainder.
    const Case cases[] = {{1, {1}, 1}, {2, {2}, 1}, {4, {3, 1}, 1}, {7, {3, 3, 1}, 2}, {20, {3, 3, 3, 3, 3, 3, 2}, 6}};
    for (const Case& c : cases) {
        AttackField f({"nef"});
        f.gm().projectile_count = c.n;
        f.frames(1);
        std::vector<int> got;
        for (const auto& g : f.p->ships()._nef_groups) got.push_back(g.triangle_count);
        EXPECT_EQ(got, c.ships) << c.n;
        EXPECT_EQ(ShipAttacks::sentinelle_groups(c.n), c.sentinelle);
    }
}

TEST(ShipAttacks, GroupsCircleTheFigureWithoutPreyAndChaseWithinTheLeash) {
    AttackField f({"nef"});
    // Two seconds on an empty field, so the distance below is that of a group circling, not
    // chasing.
    f.frames(120);
    const auto& g = f.p->ships()._nef_groups.front();
    EXPECT_LT(g.pos.distance_to(f.p->position), 80);
    Enemy* e = f.place({300, 0});
    f.frames(90);
    EXPECT_GT(f.hp_lost(e), 0);
}

TEST(ShipAttacks, AnArmedGroupShootsABouncingShotAtOnce) {
    AttackField f({"nef_arme"});
    f.gm().projectile_count = 3;
    // Far enough that the shot is still on its way when counted, with its three bounces unspent.
    f.place({400, 0});
    f.frames(1);
    f.frames(1);
    int bouncing = 0;
    f.shots().for_each_live([&](const Shot& s) { bouncing += s.look == ShotLook::Rebond && s.bounces_left == 3; });
    EXPECT_EQ(bouncing, 1);
}

TEST(GravitationAttacks, ZoneLimitsByProjectileCount) {
    struct Case {
        int64_t n;
        int zones;
    };
    // The rows fit one zone per full five projectiles, with at least one, so 4 still gives 1.
    for (Case c : {Case{4, 1}, Case{10, 2}, Case{15, 3}, Case{20, 4}}) {
        AttackField f({"gravitation"});
        f.gm().projectile_count = c.n;
        f.place({200, 0});
        // Zones come one after another; fifteen seconds let their number climb to the limit and
        // show that it stays there.
        f.frames(60 * 15);
        EXPECT_EQ(static_cast<int>(f.p->gravitation().grav_zones.size()), c.zones) << c.n;
    }
}

TEST(GravitationAttacks, ZonesPullAndHurtOrdinaryCreaturesButNotBossesOrTheCentre) {
    AttackField f({"gravitation"});
    f.gm().projectile_size = 3;  // a zone of 150: the pull takes a second to reach the centre
    Enemy* e = f.place({200, 0});
    f.frames(1);
    ASSERT_EQ(f.p->gravitation().grav_zones.size(), 1u);
    const Vec2 c = f.p->gravitation().grav_zones[0].pos;
    // place takes an offset from the figure, so the zone's world position is converted first. At
    // 140 px the creature starts just inside the zone's 150.
    Enemy* pulled = f.place(c - f.p->position + Vec2{140, 0});
    // Kept 30 px off the centre, so that being a boss is what spares it, not the exemption of the
    // centre.
    Enemy* boss = f.place(c - f.p->position + Vec2{0, 30});
    boss->is_boss = true;
    f.frames(40);
    // At least 60 px of pull within 40 frames.
    EXPECT_LT(pulled->position.distance_to(c), 140 - 60);
    EXPECT_GT(f.hp_lost(pulled), 0);
    EXPECT_EQ(f.hp_lost(boss), 0);
    EXPECT_EQ(f.hp_lost(e), 0) << "at the zone's centre: neither pulled nor hurt";
}

TEST(GravitationAttacks, MaelstromFillsEachZoneWithFiveClonesThatHitBosses) {
    AttackField f({"maelstrom"});
    Enemy* boss = f.place({200, 0});
    boss->is_boss = true;
    boss->base_scale = 0.3;  // a body the bouncing clones cannot miss
    f.frames(60);
    // A count left at its default gives one zone. Its clones do the damage here, since the test
    // above shows a zone's own harm passing bosses by.
    ASSERT_EQ(f.p->gravitation().grav_zones.size(), 1u);
    EXPECT_EQ(f.p->gravitation().grav_zones[0].clones.size(), 5u);
    EXPECT_GT(f.hp_lost(boss), 0);
}

TEST(LightningAttacks, EclairChainsByProjectileCount) {
    struct Case {
        int64_t n;
        int chains, per_chain;
    };
    // Up to five projectiles make one chain with a hit for each. From six on, chains have three
    // hits and the remainder is dropped: 7 gives 2 chains, 20 gives 6 chains and 18 hits. The
    // grid's 36 creatures cover that.
    for (Case c : {Case{1, 1, 1}, Case{3, 1, 3}, Case{5, 1, 5}, Case{6, 2, 3}, Case{7, 2, 3}, Case{20, 6, 3}}) {
        AttackField f({"eclair"});
        f.gm().projectile_count = c.n;
        // A grid of creatures 60 px apart, well within every jump.
        std::vector<Enemy*> all;
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j) all.push_back(f.place({150 + 60.0 * i, 60.0 * j - 150}));
        f.frames(1);
        auto& l = f.p->lightning();
        ASSERT_EQ(static_cast<int>(l.eclair_count), c.chains) << c.n;
        for (size_t k = 0; k < l.eclair_count; ++k)
            EXPECT_EQ(static_cast<int>(l.eclair_chains[k].size()) - 1, c.per_chain) << c.n;
        // Counts distinct creatures, so two chains sharing one would fall short of the product.
        EXPECT_EQ(hit_count(f, all), c.chains * c.per_chain) << "each creature at most once";
    }
}

TEST(LightningAttacks, AJumpStopsAtTwoHundredAndTempeteStopsWhenNoneIsLeft) {
    AttackField f({"eclair"});
    // Three hits are allowed, so it is the distance that ends the chain after the first creature.
    // That creature is itself 500 px from the figure: the limit applies to jumps, not to the first
    // strike.
    f.gm().projectile_count = 3;
    Enemy* a = f.place({500, 0});
    Enemy* b = f.place({700, 0});  // exactly 200 away: too far
    f.frames(1);
    EXPECT_GT(f.hp_lost(a), 0);
    EXPECT_EQ(f.hp_lost(b), 0);
    AttackField g({"tempete"});
    g.gm().projectile_count = 9;
    // Two creatures on opposite sides, 1600 px apart, for nine projectiles: the strikes end with
    // the targets.
    auto two = ring(g, 2, 800);
    g.frames(1);
    EXPECT_EQ(hit_count(g, two), 2);
    EXPECT_EQ(g.p->lightning().tempete_count, 2u);
}

TEST(LightningAttacks, ParatonnerreChainsStartAtTheFirstGroups) {
    struct Case {
        int64_t n;
        size_t chains;
    };
    for (Case c : {Case{7, 1}, Case{16, 2}, Case{20, 2}}) {
        AttackField f({"paratonnerre"});
        f.gm().projectile_count = c.n;
        // Sixteen creatures about 23 px apart all round the figure, so a group has a target close
        // by wherever it stands.
        ring(f, 16, 60);
        f.frames(1);
        EXPECT_EQ(f.p->lightning().paratonnerre_count, c.chains) << c.n;
    }
}

TEST(LightningAttacks, LightBoltsHaveFewerKinks) {
    Chain c{{0, 0}, {96, 0}};
    std::vector<Vec2> full, light;
    LightningLayer::build_jagged_points(c, 16, 7, full);
    LightningLayer::build_jagged_points(c, 24, 7, light);
    // Over 96 px a step of 16 gives 6 pieces and a step of 24 gives 4; the list holds two points
    // per piece, so 12 and 8.
    EXPECT_EQ(full.size(), 12u);
    EXPECT_EQ(light.size(), 8u);
    // The end point carries no sideways offset, so the bolt meets its target exactly, while the
    // first kink is off by the full 7 px.
    EXPECT_EQ(full.back(), (Vec2{96, 0}));
    EXPECT_NEAR(full[1].y, -7, 1e-9);
}
