// The attack frame on the real run scene: the dispatch's slots and ids, the timer rule and the
// retry delay, the targeting helpers' tie-breaks and the swept-arc test.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>

#include "run/attacks/zones.h"
#include "run/attacks_fixture.h"

using namespace velk;
using velk::test::AttackField;
using velk::test::FRAME;
using H = AttackHandler;

namespace {
std::vector<std::pair<H, std::string>> ran(AttackField& f) {
    std::vector<std::pair<H, std::string>> out;
    // The ids are read back from a record made before each handler: rerun the dispatch and note
    // the id each handler sees.
    AttackFrame& fr = f.p->frame();
    for (int h = 0; h < static_cast<int>(H::Count); ++h)
        fr.bind(static_cast<H>(h), [&out, &f, h](double) {
            out.emplace_back(static_cast<H>(h), f.gm()._current_attack_id);
        });
    fr.dispatch(FRAME);
    return out;
}
}  // namespace

TEST(AttackDispatch, SlotsRunInOrderUnderTheirIdsAndTheIdEndsAtFractal) {
    struct Case {
        std::vector<std::string> owned;
        std::vector<std::pair<H, std::string>> expect;
    };
    const Case cases[] = {
        {{}, {}},
        {{"projectile"}, {{H::Attack, "projectile"}}},
        {{"eclat"}, {{H::Attack, "eclat"}, {H::Orbit, "eclat"}}},
        {{"cardinal"}, {{H::Barre, "cardinal"}}},
        {{"croix", "laser"}, {{H::Barre, "croix"}, {H::Laser, "laser"}}},
        {{"tentacle", "tempete"}, {{H::Tempete, "tempete"}}},
        {{"tentacle"}, {{H::Tentacle, "tentacle"}}},
        {{"etoile_filante", "alcoves"}, {{H::EtoileFilante, "etoile_filante"}, {H::Alcoves, "etoile_filante"}}},
        {{"paratonnerre", "nef", "sentinelle"}, {{H::Nef, "paratonnerre"}, {H::Paratonnerre, "paratonnerre"}}},
        {{"sentinelle", "nef"}, {{H::Sentinelle, "sentinelle"}}},
        {{"nef", "nef_arme"}, {{H::Nef, "nef"}, {H::NefArme, "nef_arme"}}},
        {{"impact"}, {{H::Barrage, "impact"}}},
        {{"maelstrom"}, {{H::Gravitation, "maelstrom"}}},
        {{"vortex", "maelstrom"}, {{H::Gravitation, "vortex"}}},
        {{"astral"}, {{H::Clone, "astral"}}},
        {{"fractal", "eclair", "clone", "projectile"},
         {{H::Attack, "projectile"}, {H::Clone, "clone"}, {H::Eclair, "eclair"}, {H::Fractal, "fractal"}}},
        {{"stase", "cosmic"}, {{H::Anneau, "stase"}, {H::Cosmic, "cosmic"}}},
    };
    for (const Case& c : cases) {
        AttackField f(c.owned);
        SCOPED_TRACE(c.owned.empty() ? "none" : c.owned.front());
        EXPECT_EQ(ran(f), c.expect);
        EXPECT_EQ(f.gm()._current_attack_id, "fractal");
    }
}

TEST(AttackDispatch, CloneCountStartsAgainInAFrameWithoutEitherCloneAttack) {
    AttackField f({"clone"});
    f.gm().projectile_count = 3;
    f.frames(1);
    EXPECT_EQ(f.p->clones()._clone_count, 3);
    f.gm().unlocked_attacks = {"projectile"};
    f.frames(1);
    EXPECT_EQ(f.p->clones()._clone_count, 0);
    EXPECT_TRUE(f.p->clones().squares().empty()) << "the squares left with their attack";
}

TEST(AttackTimers, IntervalsDivideByAttackSpeedAndAtMostOneFiringAFrame) {
    struct Case {
        double speed_pct;
        double dt;
        int frames;
        int firings;
    };
    // `cone` every 0.3 s: the first firing at once, then one per interval.
    const Case cases[] = {
        {100, FRAME, 60, 4},  // frames 1, 19, 37, 55
        {200, FRAME, 60, 7},  // every 0.15 s, so every 9th frame
        {100000, FRAME, 10, 10},  // never more than once a frame
    };
    for (const Case& c : cases) {
        AttackField f({"cone"});
        f.gm().attack_speed_percent = c.speed_pct;
        Enemy* e = f.place({60, 0});
        int firings = 0;
        double last = 0;
        for (int i = 0; i < c.frames; ++i) {
            f.frames(1, c.dt);
            if (f.hp_lost(e) > last) ++firings;
            last = f.hp_lost(e);
        }
        EXPECT_EQ(firings, c.firings) << c.speed_pct;
    }
}

// At the run's own step an interval fires every interval x 60 frames: the rounding that the sum
// of the steps carries never costs a frame. Each family's timer is read where it lives; a
// firing is a frame where the timer was set again.
TEST(AttackTimers, EachFamilyFiresEveryIntervalOfFramesAtTheRunsStep) {
    struct Case {
        const char* attack;
        std::function<double(AttackField&)> timer;
        int frames;  // between two firings
    };
    const std::vector<Case> cases = {
        {"cone", [](AttackField& f) { return f.p->sweeps().cone_timer; }, 18},        // 0.3 s
        {"wings", [](AttackField& f) { return f.p->sweeps().wings_timer; }, 18},      // 0.3 s
        {"tail", [](AttackField& f) { return f.p->sweeps().tail_timer; }, 15},        // 0.25 s
        {"aura", [](AttackField& f) { return f.p->zones().aura_timer; }, 15},         // 0.25 s
        {"barrage", [](AttackField& f) { return f.p->shot_attacks().barrage_timer; }, 15},
        {"rapidfire", [](AttackField& f) { return f.p->shot_attacks().rapidfire_timer; }, 12},
        {"cardinal", [](AttackField& f) { return f.p->sweeps().barre_timer; }, 12},   // 0.2 s
        {"rafale", [](AttackField& f) { return f.p->shot_attacks().rafale_timer; }, 18},  // 0.3 s
        // Timers of their own beside the shared rule: a zone's damage tick (0.5 s) and the next
        // zone's placing (2.5 s).
        {"vortex",
         [](AttackField& f) {
             auto& z = f.p->gravitation().grav_zones;
             return z.empty() ? 0.0 : z.front().dmg_timer;
         },
         30},
        {"maelstrom", [](AttackField& f) { return f.p->gravitation().grav_place_timer; }, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attack);
        AttackField f({c.attack});
        f.place({60, 0});  // a target for the aimed ones, far from every zone's edge
        std::vector<int> fired;
        double before = c.timer(f);
        for (int i = 0; i < 400 && fired.size() < 3; ++i) {
            f.frames(1);
            const double now = c.timer(f);
            if (now > before + 1e-9) fired.push_back(i);
            before = now;
        }
        ASSERT_EQ(fired.size(), 3u);
        EXPECT_EQ(fired[1] - fired[0], c.frames);
        EXPECT_EQ(fired[2] - fired[1], c.frames);
    }
}

TEST(AttackTimers, AimedAttacksRetryAfterATenthAndZonesWaitTheirInterval) {
    AttackField f({"rebond", "laser", "cone", "eclair", "fractal"});
    f.frames(1);
    auto& shots = f.p->shot_attacks();
    EXPECT_NEAR(shots.rebond_timer, RETRY_DELAY, 1e-9);
    EXPECT_NEAR(shots.fractal_timer, RETRY_DELAY, 1e-9);
    EXPECT_NEAR(f.p->sweeps().laser_timer, RETRY_DELAY, 1e-9);
    EXPECT_NEAR(f.p->lightning().eclair_timer, RETRY_DELAY, 1e-9);
    EXPECT_NEAR(f.p->sweeps().cone_timer, SweepAttacks::CONE_INTERVAL, 1e-9);
}

TEST(AttackTargeting, NearestAndNearestNPreferTheEarlierCreatureOnEqualDistances) {
    AttackField f;
    AttackFrame& fr = f.p->frame();
    Enemy* a = f.place({100, 0});
    Enemy* b = f.place({0, 100});   // as far as a, later in the container
    Enemy* c = f.place({-50, 0});
    Enemy* d = f.place({0, -100});  // as far as a and b
    Enemy* dead = f.place({10, 0});
    dead->is_alive = false;
    EXPECT_EQ(fr.nearest(f.p->position), c);
    std::vector<Enemy*> out;
    struct Case {
        int n;
        std::vector<Enemy*> expect;
    };
    for (const Case& k : {Case{1, {c}}, Case{2, {c, a}}, Case{3, {c, a, b}}, Case{9, {c, a, b, d}}, Case{0, {}}}) {
        fr.nearest_n(f.p->position, k.n, out);
        EXPECT_EQ(out, k.expect) << k.n;
    }
    c->is_alive = false;
    EXPECT_EQ(fr.nearest(f.p->position), a) << "a before b and d at the same distance";
}

TEST(AttackTargeting, SweptArcTestTable) {
    struct Case {
        double a, start, sweep, margin;
        bool in;
    };
    const Case cases[] = {
        {0.5, 0.0, 1.0, 0.0, true},
        {1.2, 0.0, 1.0, 0.1, false},
        {1.05, 0.0, 1.0, 0.1, true},
        {-0.05, 0.0, 1.0, 0.1, true},   // just before the start, within the margin
        {TAU - 0.2, 0.0, 1.0, 0.1, false},
        {3.0, 0.0, 0.0, 3.5, true},      // a margin above pi takes every angle
        {0.2 + 4 * TAU, 0.0, 0.3, 0.0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(angle_in_swept_arc(c.a, c.start, c.sweep, c.margin), c.in) << c.a << " " << c.start;
}

TEST(AttackFrameLooks, ZonesTakeTheEffectOpacityAndTheBodyDoesNot) {
    test::RunEnv env;
    env.save().fx_opacity = 40;
    RunScene& s = env.open(false, true);
    EXPECT_NEAR(s.player()->self_modulate.a, 0.4, 1e-9);
    EXPECT_NEAR(s.player()->modulate.a, 1.0, 1e-9);
    EXPECT_NEAR(s.player()->lightning().layer()->modulate.a, 0.4, 1e-9);
}

// The per-creature tables made with room ahead answer as tables grown by their first marks:
// ids past the room, a slot's later creature (another generation) and waits running out.
TEST(AttackTables, TablesMadeWithRoomAnswerAsGrownOnes) {
    constexpr uint32_t GEN = 1u << 16;  // a slot's next creature
    const uint32_t ids[] = {GEN | 0, GEN | 3, GEN | 255, GEN | 256, GEN | 700, 2 * GEN | 3, 3 * GEN | 700};
    CooldownTable grown, ahead;
    HitMarks grown_marks, ahead_marks;
    ahead.reserve(CooldownTable::FIRST_ROOM);
    ahead_marks.reserve(CooldownTable::FIRST_ROOM);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (size_t k = 0; k < std::size(ids); ++k) {
            if ((k + round) % 2) continue;
            const double wait = 0.1 * double(k + 1);
            grown.set(ids[k], wait);
            ahead.set(ids[k], wait);
            grown_marks.set(ids[k], int(k) * 9);
            ahead_marks.set(ids[k], int(k) * 9);
        }
        for (int step = 0; step < 6; ++step) {
            for (uint32_t id : ids) {
                EXPECT_EQ(ahead.has(id), grown.has(id)) << id;
                for (int i = 0; i < 64; i += 9) EXPECT_EQ(ahead_marks.has(id, i), grown_marks.has(id, i)) << id;
            }
            EXPECT_EQ(ahead.size(), grown.size());
            grown.tick(0.15);
            ahead.tick(0.15);
        }
        grown_marks.clear();
        ahead_marks.clear();
        for (uint32_t id : ids) EXPECT_FALSE(ahead_marks.has(id, 0));
    }
    // A later creature of a slot is not the one marked before it.
    ahead.set(GEN | 5, 1.0);
    EXPECT_FALSE(ahead.has(2 * GEN | 5));
    ahead_marks.set(GEN | 5, 2);
    EXPECT_FALSE(ahead_marks.has(2 * GEN | 5, 2));
}
