// The bosses' attack kits through the real run scene and creatures: which boss carries what,
// each attack's timing and reach by size, the last-stand mapping, the storyteller's trio, the
// freeze and the off-screen jump.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "run/attacks/cosmic.h"
#include "run/boss_fixture.h"

using namespace velk;
using velk::test::BossField;

namespace {
constexpr double DT = 1.0 / 60.0;

// The nine pooled attacks a creature holds, by id.
std::set<std::string> pooled(const Enemy& e) {
    // The tentacle and the dash are not part of this set, so tests that care about them read
    // has_tentacle and boss_dash_distance as well. The words are the ids _assign_ls_boss_attack
    // takes, hence "gravitation" for boss_has_gravity; a changed id has to change in both places.
    const BossAttackState& a = e.attacks;
    std::set<std::string> s;
    if (a.boss_has_rebond) s.insert("rebond");
    if (a.boss_has_pulse) s.insert("pulse");
    if (a.boss_has_anneau) s.insert("anneau");
    if (a.boss_has_vif) s.insert("vif");
    if (a.boss_has_nef) s.insert("nef");
    if (a.boss_has_ray) s.insert("ray");
    if (a.boss_has_gravity) s.insert("gravitation");
    if (a.boss_has_cosmic) s.insert("cosmic");
    if (a.boss_has_eclair) s.insert("eclair");
    return s;
}
}  // namespace

TEST(BossKits, EveryTierBossCarriesTheKitOfItsName) {
    struct Case {
        int64_t tier;
        Path path;
        double dash;
        bool tentacle;
        std::set<std::string> attacks;
        bool aura;
    };
    const Case cases[] = {
        {2, Path::NONE, 80, false, {}, false},
        {6, Path::NONE, 0, true, {}, false},
        {8, Path::NONE, 45, false, {}, false},
        {11, Path::MER, 60, false, {"vif"}, false},
        {11, Path::TERRE, 0, false, {"rebond"}, false},
        {14, Path::MER, 0, false, {"nef"}, false},
        {14, Path::TERRE, 75, false, {"pulse"}, false},
        {16, Path::NONE, 120, false, {}, false},
        {18, Path::NONE, 120, false, {}, false},
        {19, Path::NONE, 75, false, {"anneau"}, false},
        {20, Path::NONE, 75, false, {"ray"}, false},
        {22, Path::NONE, 0, false, {"gravitation"}, false},
        {24, Path::NONE, 0, false, {"cosmic"}, true},
        {26, Path::NONE, 0, false, {"eclair"}, true},
        {28, Path::NONE, 45, false, {}, true},
        {33, Path::NONE, 45, false, {}, true},
        {34, Path::NONE, 45, false, {}, true},
    };
    for (const Case& c : cases) {
        // A new field for each row, so that no boss or path of an earlier row is left for
        // test_find_boss to come upon. No frame runs here: the kit is read just as the spawn left
        // it.
        BossField f;
        Enemy& b = f.tier_boss(c.tier, c.path, {300, 0});
        SCOPED_TRACE(b.mob_data.mob_name);
        EXPECT_DOUBLE_EQ(b.attacks.boss_dash_distance, c.dash);
        EXPECT_EQ(b.attacks.has_tentacle, c.tentacle);
        EXPECT_EQ(pooled(b), c.attacks);
        EXPECT_EQ(b.attacks.boss_has_aura_glow, c.aura);
        // The rest before a dash is loaded for every row, including those whose dash length is 0;
        // it is the length that tells whether a boss dashes.
        EXPECT_DOUBLE_EQ(b.attacks.boss_dash_timer, BOSS_DASH_PAUSE);
    }
}

TEST(BossKits, EveryBossOfTheCreatureContentHasAKitRow) {
    BossField f;
    const CreatureTable& table = f.scene->mob_database();
    auto check = [&](const BossTierRow& row) {
        // A row without a name has no boss to look up, so the two searches below would fail on it
        // for no reason.
        if (row.name.empty()) return;
        EXPECT_NE(table.find(row.name, row.tier), nullptr) << row.name << " has no definition";
        EXPECT_NE(find_boss_kit(row.name), nullptr) << row.name << " has no kit";
    };
    for (const BossTierRow& r : BOSS_TIERS) check(r);
    for (const BossTierRow& r : BOSS_TIERS_MER) check(r);
    for (const BossTierRow& r : BOSS_TIERS_TERRE) check(r);
    // Every row of the kit table names a boss of the content.
    for (const BossKitRow& k : boss_kit_table()) {
        bool found = false;
        for (const MobData& m : table.mobs) found = found || m.mob_name == k.name;
        EXPECT_TRUE(found) << k.name;
    }
    // A name without a row gets the plain dash.
    const BossKitRow& other = boss_kit_for("Nobody");
    // find_boss_kit can answer with a null pointer, as the check above shows, but boss_kit_for
    // returns a reference and so needs a row to fall back on: the standard dash length and none of
    // the ten attacks.
    EXPECT_DOUBLE_EQ(other.dash_distance, BOSS_DASH_DISTANCE);
    EXPECT_FALSE(other.tentacle || other.vif || other.rebond || other.nef || other.pulse ||
                 other.anneau || other.ray || other.gravity || other.cosmic || other.eclair);
}

TEST(BossKits, TheDashRestsThenCoversItsLengthInAFifthOfASecond) {
    struct Case {
        int64_t tier;
        Path path;
        double length;
    };
    const Case cases[] = {
        {2, Path::NONE, 80}, {8, Path::NONE, 45}, {11, Path::MER, 60}, {16, Path::NONE, 120}};
    for (const Case& c : cases) {
        BossField f;
        Enemy& b = f.tier_boss(c.tier, c.path, {300, 0});
        // The tier 11 boss of Path::MER also shoots, and a shot that landed would spoil the check
        // for no loss at the end. From 300 px even the longest dash here, 120 px, stops well short
        // of the figure.
        b.attacks.boss_has_vif = false;  // only the dash
        const Vec2 start = b.position;
        // 47 of the 48 frames of rest. The boss must not have moved yet, and the single frame that
        // follows must start the dash; the two runs of 0.1 s after it are the 12 frames that the
        // dash lasts.
        f.run(0.8 - DT);
        EXPECT_FALSE(b.attacks.boss_dashing) << c.tier;
        EXPECT_EQ(b.position, start) << c.tier;
        f.run(DT);
        EXPECT_TRUE(b.attacks.boss_dashing) << c.tier;
        // Halfway the image is stretched 1.4 times along its height and thinned to keep its area.
        f.run(0.1);
        // The progress is read from the boss instead of being taken as 0.5, because the frame
        // count may leave it a little to either side. The check for more than 1.3 below then makes
        // sure it really is near the middle: it needs a progress between 0.375 and 0.625.
        const double p = b.attacks.boss_dash_progress,
                     stretch = 1 + 0.4 * (1 - std::abs(2 * p - 1));
        EXPECT_NEAR(b.image_scale().y, b.base_scale * stretch, 1e-9) << c.tier;
        EXPECT_NEAR(b.image_scale().x, b.base_scale / std::sqrt(stretch), 1e-9) << c.tier;
        EXPECT_GT(stretch, 1.3);
        f.run(0.1);
        EXPECT_FALSE(b.attacks.boss_dashing) << c.tier;
        // The dash may end up to one percent short but never too long: for a length of 80 the boss
        // must have moved more than 79.2 px and at most 80.
        const double moved = start.distance_to(b.position);
        EXPECT_GT(moved, 0.99 * c.length) << c.tier;
        EXPECT_LE(moved, c.length + 1e-9) << c.tier;
        // Straight at the figure, and back at rest for 0.8 s.
        EXPECT_NEAR(b.position.y, start.y, 1e-9);
        EXPECT_LT(b.position.x, start.x);
        EXPECT_DOUBLE_EQ(b.attacks.boss_dash_timer, BOSS_DASH_PAUSE);
        EXPECT_EQ(f.lost(), 0) << c.tier;
    }
}

TEST(BossKits, ADashThatPassesTheFigureHurtsOnce) {
    struct Case {
        double offset;
        int hits;
    };
    // Luna's 120-px dash from 119 px ends on the figure; from 100 px it runs through it.
    const Case cases[] = {{119, 1}, {100, 1}, {160, 0}};
    for (const Case& c : cases) {
        BossField f;
        Enemy& b = f.tier_boss(16, Path::NONE, {c.offset, 0});
        // One second holds exactly one dash: 0.8 s of rest and 0.2 s of movement. The next could
        // not start before 1.8 s, so a count of 2 would mean that one dash hit twice. From 160 px
        // the dash ends 40 px short of the figure, too far to touch it.
        EXPECT_EQ(f.run(1.0), c.hits) << c.offset;
        // run counts frames in which hit points fell, so two hits in one frame would look like
        // one. The amount lost tells them apart.
        EXPECT_DOUBLE_EQ(f.lost(), c.hits * BossField::DAMAGE * BOSS_DASH_DMG_PERCENT) << c.offset;
        (void)b;
    }
}

TEST(BossKits, TheRingHurtsInItsBandEveryFifthOfASecondAndShrinksWithTheBoss) {
    struct Case {
        double hp_share;  // of the boss's hit points left
        double distance;
        bool hurts;
    };
    // Full hit points: f = 0.75, the band is 75 +- 22.5; at half: f = 0.625, 62.5 +- 18.75.
    const Case cases[] = {{1.0, 50, false}, {1.0, 55, true},  {1.0, 97, true}, {1.0, 99, false},
                          {0.5, 45, true},  {0.5, 85, false}, {0.5, 80, true}};
    // The band runs from 52.5 to 97.5 px at full hit points and from 43.75 to 81.25 px at half. So
    // 45 px is hit only by the shrunken ring, while 85 px lies inside the full ring but outside
    // the shrunken one.
    for (const Case& c : cases) {
        BossField f;
        Enemy& b = f.tier_boss(19, Path::NONE, {c.distance, 0});
        // Without this the boss would dash 75 px after 0.8 s and the distance of the case would no
        // longer hold.
        b.attacks.boss_dash_distance = 0;
        // Taking damage is what shrinks the reach: half the hit points gone gives 0.75 - 0.25 *
        // 0.5 = 0.625, which the last check of the loop confirms through attack_scale.
        if (c.hp_share < 1) b.take_damage(b.max_hp * (1 - c.hp_share));
        // One second: tests at 0, 0.2, 0.4, 0.6 and 0.8 s.
        const int hits = f.run(1.0);
        SCOPED_TRACE(testing::Message() << c.hp_share << " @ " << c.distance);
        EXPECT_EQ(hits, c.hurts ? 5 : 0);
        EXPECT_DOUBLE_EQ(f.lost(), hits * BossField::DAMAGE * BOSS_ANNEAU_DMG_PERCENT);
        EXPECT_NEAR(b.attack_scale(), 0.75 - 0.25 * (1 - c.hp_share), 1e-6);
    }
}

TEST(BossKits, ThePulseHurtsAndPushesFifteenPixelsEveryTwoSeconds) {
    struct Case {
        double distance;
        bool hurts;
    };
    // The Titan at full size: reach 120 x 0.75 = 90.
    const Case cases[] = {{80, true}, {89, true}, {95, false}};
    for (const Case& c : cases) {
        BossField f;
        Enemy& b = f.tier_boss(14, Path::TERRE, {c.distance, 0});
        b.attacks.boss_dash_distance = 0;
        const Vec2 figure = f.figure->position;
        EXPECT_EQ(f.run(2.0 - DT), 0);
        EXPECT_DOUBLE_EQ(b.attacks.boss_pulse_wave, 0);
        // Timers count down in frame steps: the firing may land one frame late.
        EXPECT_EQ(f.run(2 * DT), c.hurts ? 1 : 0) << c.distance;
        // The wave is shown whether or not it reached the figure, so this also holds for the case
        // at 95 px. Fading over 0.4 s it loses about 0.04 a frame, which leaves it above 0.9 even
        // if the pulse came on the first of the two frames.
        EXPECT_GT(b.attacks.boss_pulse_wave, 0.9);
        EXPECT_DOUBLE_EQ(f.lost(), (c.hurts ? 1 : 0) * BossField::DAMAGE * BOSS_PULSE_DMG_PERCENT);
        // Straight away from the boss, whatever its size.
        EXPECT_NEAR(figure.distance_to(f.figure->position), c.hurts ? BOSS_PULSE_KNOCKBACK : 0,
                    1e-9);
        // The boss stands on the positive x side, so a push away from it can only lower the
        // figure's x. Equality is the case out of reach.
        EXPECT_LE(f.figure->position.x, figure.x);
        // The wave shown spreads out over 0.4 s.
        f.run(0.45);
        EXPECT_DOUBLE_EQ(b.attacks.boss_pulse_wave, 0);
        // With the 0.45 s before it this makes 1.95 s since the pulse, plus at most one frame,
        // which is still short of the next one at 2 s.
        EXPECT_EQ(f.run(1.5), 0);
    }
}

TEST(BossKits, RaysHurtAtOnceForTheSunAndAfterTheWarmUpOtherwise) {
    struct Case {
        const char* who;
        double first_hit_after;  // seconds
    };
    const Case cases[] = {
        {"sun", 0}, {"storyteller", BOSS_RAY_WARMUP}, {"last-stand", BOSS_RAY_WARMUP}};
    for (const Case& c : cases) {
        BossField f;
        // The figure half a radian off the first ray: inside it from 0.2 s on as it turns.
        const Vec2 off = Vec2::from_angle(0.5) * 150;
        Enemy* e = nullptr;
        if (std::string(c.who) == "sun") {
            e = &f.tier_boss(20, Path::NONE, off);
            e->attacks.boss_dash_distance = 0;
            e->attacks.boss_ray_angle = 0.5;  // the figure in the first ray from the first frame
        } else {
            // "sun" starts with the same letter but is handled by the branch above, so here an 's'
            // can only be the storyteller.
            e = c.who[0] == 's' ? &f.storyteller(off) : &f.last_stand(false, off);
            // The storyteller draws a new trio when this timer runs out, which would replace the
            // ray under test.
            e->attacks._st_rotate_timer = 1e9;
            e->attacks.boss_dash_distance = 0;
            e->_clear_boss_attacks();
            e->attacks.has_tentacle = false;
            e->_assign_ls_boss_attack("ray");
        }
        SCOPED_TRACE(c.who);
        if (c.first_hit_after == 0) {
            EXPECT_EQ(f.run(DT), 1);
        } else {
            EXPECT_EQ(f.run(c.first_hit_after - DT), 0);
            EXPECT_GT(e->attacks.boss_ray_warmup, 0);
            // The warm-up of 0.75 s is 45 frames, of which 44 have passed. Three more leave room
            // for rounding in the timer, and the count of one shows that the ray does not hurt
            // again on each frame of contact.
            EXPECT_EQ(f.run(3 * DT), 1);
        }
        EXPECT_DOUBLE_EQ(f.lost(), BossField::DAMAGE * BOSS_RAY_DMG_PERCENT);
    }
}

TEST(BossKits, TheRingReachFollowsTheKindOfCreature) {
    struct Case {
        const char* kind;
        double scale;
    };
    // A tier boss at full hit points, the storyteller, a last-stand entity and boss.
    const Case cases[] = {
        {"tier boss", 0.75}, {"storyteller", 0.7}, {"entity", 5.0 / 6.0}, {"stand boss", 2.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // With a radius of 100 and a half-width of 30 the storyteller's scale of 0.7 gives 70 +-
        // 21. Its probes at 49.5 and 90.5 px must be hit, those at 48 and 92 px must not.
        const double r = BOSS_ANNEAU_RADIUS * c.scale, w = BOSS_ANNEAU_THICKNESS * c.scale;
        struct Probe {
            double distance;
            int hits;
        };
        // Inside the band at its two edges, and just outside it on either side.
        const Probe probes[] = {{r - w + 0.5, 1}, {r + w - 0.5, 1}, {r - w - 1, 0}, {r + w + 1, 0}};
        for (const Probe& p : probes) {
            BossField f;
            const Vec2 at{0, p.distance};
            const std::string kind = c.kind;
            Enemy& e = kind == "tier boss"     ? f.tier_boss(19, Path::NONE, at)
                       : kind == "storyteller" ? f.storyteller(at)
                                               : f.last_stand(kind == "stand boss", at);
            BossField::strip(e);
            e.attacks._st_rotate_timer = 1e9;
            e._assign_ls_boss_attack("anneau");
            // One frame is enough, because a newly assigned ring starts with its timer at 0 and
            // tests the distance at once. It also leaves no time for anything to move the creature
            // off its probe distance.
            EXPECT_EQ(f.run(DT), p.hits) << p.distance;
            EXPECT_NEAR(e.attack_scale(), c.scale, 1e-9);
        }
    }
}

TEST(BossKits, TheLastStandBossReachesTwoAndAHalfTimesFarther) {
    BossField f;
    Enemy& boss = f.last_stand(true, {250, 0});
    // Put 2000 px away so that the attacks it draws for itself add no hits to those counted for
    // the boss.
    Enemy& entity = f.last_stand(false, {0, 2000});
    EXPECT_DOUBLE_EQ(boss.attack_scale(), 2.5);
    EXPECT_NEAR(entity.attack_scale(), 5.0 / 6.0, 1e-12);
    // Its ring: radius 250, band +-75.
    BossField::strip(boss);
    boss._assign_ls_boss_attack("anneau");
    EXPECT_EQ(f.run(DT), 1);
    // The inner edge of the band is 250 - 75 = 175 px, so 174 px is just inside the hole.
    boss.position = f.figure->position + Vec2{174, 0};
    // Longer than the 0.2 s between two tests of the ring, so at least one test falls into this
    // run and finds the figure out of the band.
    EXPECT_EQ(f.run(0.25), 0);
    // Its gravity well pulls from 500 px, its rays reach 875.
    BossField::strip(boss);
    boss._assign_ls_boss_attack("gravitation");
    boss.position = f.figure->position + Vec2{495, 0};
    const Vec2 before = f.figure->position;
    f.run(0.5);
    EXPECT_NEAR(f.figure->position.x - before.x, BOSS_GRAVITY_PULL * 0.5, 1e-6);
    BossField::strip(boss);
    boss._assign_ls_boss_attack("ray");
    // Ends the warm-up early so that the ray can hurt in the single frame run below. At 870 px the
    // figure is only just within the reach of 875.
    boss.attacks.boss_ray_warmup = 0;
    boss.position = f.figure->position + Vec2{-870, 0};
    boss.attacks.boss_ray_angle = 0;  // the figure lies along the first ray
    EXPECT_EQ(f.run(DT), 1);
}

TEST(BossKits, TheGravityWellPullsWithinItsReachAndDoesNoDamage) {
    struct Case {
        double distance;
        double pulled;  // px in half a second
    };
    // Trou Noir at full size: reach 200 x 0.75 = 150.
    const Case cases[] = {{100, 40}, {145, 40}, {155, 0}, {4, 0}};
    // The pull has a fixed speed, so 100 px and 145 px both give 40 px in half a second. At 155 px
    // the figure is out of reach, and at 4 px it is so close to the centre that it is no longer
    // pulled.
    for (const Case& c : cases) {
        BossField f;
        Enemy& b = f.tier_boss(22, Path::NONE, {c.distance, 0});
        const Vec2 start = f.figure->position;
        f.run(0.5);
        EXPECT_NEAR(f.figure->position.x - start.x, c.pulled, 1e-6) << c.distance;
        EXPECT_EQ(f.lost(), 0);
        (void)b;
    }
}

TEST(BossKits, LightningSlowsTheFigureEveryOneAndAHalfSeconds) {
    BossField f;
    Enemy& b = f.tier_boss(26, Path::NONE, {200, 50});
    // 88 frames, two short of the first bolt at 1.5 s. The three frames run next pass that moment
    // with one to spare for rounding in the timer.
    f.run(1.5 - 2 * DT);
    EXPECT_TRUE(b.attacks.boss_eclair_chain.empty());
    EXPECT_DOUBLE_EQ(f.figure->boss_slow_timer, 0);
    // The bolt keeps the two end points it was fired with, so they are noted before it strikes.
    const Vec2 boss_at = b.position, figure_at = f.figure->position;
    f.run(3 * DT);
    ASSERT_EQ(b.attacks.boss_eclair_chain.size(), 2u);
    EXPECT_EQ(b.attacks.boss_eclair_chain[0], boss_at);
    EXPECT_EQ(b.attacks.boss_eclair_chain[1], figure_at);
    EXPECT_NEAR(b.attacks.boss_eclair_visual_timer, BOSS_ECLAIR_VISUAL_DURATION, 2.5 * DT);
    EXPECT_GT(f.figure->boss_slow_timer, 0);
    EXPECT_EQ(f.lost(), 0);
    // The bolt fades over 0.45 s; the slow lasts half a second and comes back with the next one.
    f.run(0.5);
    EXPECT_DOUBLE_EQ(b.attacks.boss_eclair_visual_timer, 0);
    // Not a check for exactly 0: counting down in frame steps may carry the timer slightly past
    // it.
    EXPECT_LE(f.figure->boss_slow_timer, 0);
    // The second bolt is due at 3 s, which is frame 180; 88 + 3 + 30 + 62 = 183 frames have then
    // run.
    f.run(1.0 + 2 * DT);
    EXPECT_GT(f.figure->boss_slow_timer, 0);
}

TEST(BossKits, TheTentacleSweepsThroughTheFigureOnceAndDrawsBack) {
    struct Case {
        double distance;
        int hits;
    };
    // ADN at full size: 120 x 0.75 = 90 px long.
    const Case cases[] = {{60, 1}, {85, 1}, {100, 0}};
    for (const Case& c : cases) {
        BossField f;
        Enemy& b = f.tier_boss(6, Path::NONE, {c.distance, 0});
        const TentacleImage& img = b.attacks.boss_tentacle_sprite;
        // 59 frames, one less than the wait of one second. A sweep value below 0 marks the
        // tentacle as drawn in, and its image must be hidden as long as that holds.
        EXPECT_EQ(f.run(1.0 - DT), 0);
        EXPECT_FALSE(img.visible);
        EXPECT_LT(b.attacks.boss_tentacle_sweep, 0);
        // Stretching out for a quarter second: no hit yet.
        EXPECT_EQ(f.run(0.25), 0);
        EXPECT_TRUE(img.visible);
        // The image runs from the boss along the arm: centred at half its length, turned a
        // quarter turn from the arm's angle, 0.8 as wide as long for its picture's height.
        const double arm =
            b.attacks.boss_tentacle_sweep < 1
                ? b.attacks.boss_tentacle_base_angle - BOSS_TENTACLE_SWEEP_ANGLE / 2
                : b.attacks.boss_tentacle_base_angle - BOSS_TENTACLE_SWEEP_ANGLE / 2 +
                      BOSS_TENTACLE_SWEEP_ANGLE * (b.attacks.boss_tentacle_sweep - 1);
        // The sweep value goes from 0 to 1 while the arm grows at its starting angle, then from 1
        // to 2 while it swings at full length from half the sweep angle before the base angle to
        // half after it. At 1.5 it would point along the base angle. That is why the length stops
        // growing at 1.
        const double share = std::min(1.0, b.attacks.boss_tentacle_sweep);
        const double len = BOSS_TENTACLE_LENGTH * b.attack_scale() * share;
        // Without a loaded picture the scale is the length itself, so a height of 1 keeps the
        // checks below valid in both cases.
        const int h = img.texture.valid() ? img.texture.height() : 1;
        EXPECT_NEAR(img.position.length(), len / 2, 1e-9);
        EXPECT_NEAR(img.position.angle(), arm, 1e-9);
        EXPECT_NEAR(img.rotation, arm + PI / 2, 1e-9);
        EXPECT_NEAR(img.scale.y * h, len, 1e-9);
        EXPECT_NEAR(img.scale.x, 0.8 * img.scale.y, 1e-12);
        EXPECT_EQ(f.run(0.5), c.hits) << c.distance;
        EXPECT_DOUBLE_EQ(f.lost(), c.hits * BossField::DAMAGE * BOSS_TENTACLE_DMG_PERCENT);
        EXPECT_FALSE(img.visible);
        EXPECT_DOUBLE_EQ(b.attacks.boss_tentacle_timer, BOSS_TENTACLE_PAUSE);
        // A tentacle boss never dashes.
        EXPECT_FALSE(b.attacks.boss_dashing);
    }
}

// The ten ids that name an attack of the creatures give that attack, and the other ten all end up
// as "vif". No frame runs, so the timers still hold exactly the first wait that the assignment
// set.
TEST(BossKits, LastStandAttackIdsMapToCreatureAttacks) {
    struct Case {
        const char* id;
        const char* attack;  // pooled attack, or "tentacle"
        double first_wait;   // the timer (the warm-up for rays); -1: left as it was
    };
    const Case cases[] = {
        {"tentacle", "tentacle", 0.8}, {"rebond", "rebond", 1.25},
        {"pulse", "pulse", 2.0},       {"anneau", "anneau", -1},
        {"vif", "vif", 0.5},           {"nef", "nef", 3.0},
        {"ray", "ray", 0.75},          {"gravitation", "gravitation", -1},
        {"cosmic", "cosmic", 0.5},     {"eclair", "eclair", 1.5},
        {"projectile", "vif", 0.5},    {"clone", "vif", 0.5},
        {"orbit", "vif", 0.5},         {"rapidfire", "vif", 0.5},
        {"aura", "vif", 0.5},          {"cone", "vif", 0.5},
        {"tail", "vif", 0.5},          {"wings", "vif", 0.5},
        {"stars", "vif", 0.5},         {"alcoves", "vif", 0.5},
    };
    BossField f;
    Enemy& e = f.last_stand(false, {0, 3000});
    EXPECT_DOUBLE_EQ(e.attacks.boss_dash_distance, 0);  // an entity never dashes
    for (const Case& c : cases) {
        // An assignment adds to what the creature already holds, so without this the attacks of
        // earlier rows would pile up in the set compared below.
        BossField::strip(e);
        e._assign_ls_boss_attack(c.id);
        SCOPED_TRACE(c.id);
        const BossAttackState& a = e.attacks;
        const std::string want = c.attack;
        if (want == "tentacle") {
            EXPECT_TRUE(a.has_tentacle);
            EXPECT_DOUBLE_EQ(a.boss_tentacle_timer, c.first_wait);
            EXPECT_TRUE(pooled(e).empty());
            continue;
        }
        EXPECT_EQ(pooled(e), std::set<std::string>{want});
        double wait = -1;
        if (want == "rebond") wait = a.boss_rebond_timer;
        if (want == "pulse") wait = a.boss_pulse_timer;
        if (want == "vif") wait = a.boss_vif_timer;
        if (want == "nef") wait = a.boss_nef_timer;
        if (want == "ray") wait = a.boss_ray_warmup;
        if (want == "cosmic") wait = a.boss_cosmic_timer;
        if (want == "eclair") wait = a.boss_eclair_timer;
        // The ring has no first wait and hurts at once. The gravity well has no timer to read
        // here, so for it the set of attacks is the whole check.
        if (want == "anneau") {
            EXPECT_DOUBLE_EQ(a.boss_anneau_timer, 0);
        }
        if (c.first_wait >= 0) {
            EXPECT_DOUBLE_EQ(wait, c.first_wait);
        }
    }
}

TEST(BossKits, TheLastStandBossDashesAndCarriesBothDrawnAttacks) {
    for (uint64_t seed : {1u, 2u, 3u, 4u}) {
        BossField f(seed);
        Enemy& b = f.last_stand(true, {0, 3000});
        EXPECT_DOUBLE_EQ(b.attacks.boss_dash_distance, BOSS_DASH_DISTANCE);
        // The count may be one instead of two because several ids map to the same attack: "cone"
        // and "tail" would both give "vif". The tentacle is added by hand since pooled leaves it
        // out.
        const size_t n = pooled(b).size() + (b.attacks.has_tentacle ? 1 : 0);
        EXPECT_GE(n, 1u) << seed;
        EXPECT_LE(n, 2u) << seed;
    }
}

TEST(BossKits, TheStorytellerDrawsThreeOfNineEveryFifteenSeconds) {
    BossField f(11);
    Enemy& b = f.storyteller({0, 3000});
    EXPECT_DOUBLE_EQ(b.attacks.boss_dash_distance, BOSS_DASH_DISTANCE);
    EXPECT_DOUBLE_EQ(b.attack_scale(), 0.7);
    std::set<std::set<std::string>> seen;
    for (int rotation = 0; rotation < 6; ++rotation) {
        const std::set<std::string> trio = pooled(b);
        // A set drops repeats, so a size of three also shows that the three attacks differ.
        EXPECT_EQ(trio.size(), 3u) << rotation;
        for (const std::string& id : trio)
            EXPECT_NE(std::find(STORYTELLER_ATTACK_POOL.begin(), STORYTELLER_ATTACK_POOL.end(), id),
                      STORYTELLER_ATTACK_POOL.end());
        seen.insert(trio);
        // The boss dashes during each interval, so it is put back before the next one. The jump
        // cooldown of 100 s outlasts the 15 s as well; otherwise a boss this far off would jump to
        // within one screen of the figure.
        b.position = f.figure->position + Vec2{0, 3000};
        b.attacks.boss_tp_cooldown = 100;  // kept far away on purpose
        f.env.run_for(STORYTELLER_ROTATE_INTERVAL);
    }
    EXPECT_GT(seen.size(), 1u);
    // Drawing the rays again restarts their faint warm-up.
    for (int i = 0; i < 200 && !b.attacks.boss_has_ray; ++i) b._st_assign_new_trio();
    ASSERT_TRUE(b.attacks.boss_has_ray);
    // Set to 0 so that a warm-up started by the new draw can be told from one left over from the
    // old. The loop then draws until the rays come up again, which may already be the first time.
    b.attacks.boss_ray_warmup = 0;
    for (int i = 0; i < 200; ++i) {
        b._st_assign_new_trio();
        if (b.attacks.boss_has_ray) break;
    }
    EXPECT_DOUBLE_EQ(b.attacks.boss_ray_warmup, BOSS_RAY_WARMUP);
}

TEST(BossKits, TheFreezeWithItsBossOptionStopsTheAttacks) {
    struct Case {
        bool boss_option;
        int hits;
    };
    const Case cases[] = {{true, 0}, {false, 5}};
    for (const Case& c : cases) {
        BossField f;
        Enemy& b = f.tier_boss(19, Path::NONE, {75, 0});
        b.attacks.boss_dash_distance = 0;
        f.gm().freeze_active = true;
        // Far longer than the second that is run, so the freeze cannot end by itself in the middle
        // of the count.
        f.gm().freeze_timer = 100;
        f.gm().freeze_boss_enabled = c.boss_option;
        EXPECT_EQ(f.run(1.0), c.hits) << c.boss_option;
        if (c.boss_option) {
            // A frozen boss's timers stand still: the ring is still at its first test instead of
            // having used it up. Without the option the boss hits five times, as an unfrozen one
            // does.
            EXPECT_DOUBLE_EQ(b.attacks.boss_anneau_timer, 0);
        }
    }
}

TEST(BossKits, AFarBossFadesOutAndComesBackOneScreenFromTheFigure) {
    BossField f;
    const double w = f.scene->view_size().x;
    Enemy& b = f.tier_boss(16, Path::NONE, {4 * w, 0});
    f.run(DT);
    EXPECT_EQ(b.attacks.boss_tp_phase, 1);
    // Half of the 0.2 s fade, so the image is about half transparent; the tolerance covers the
    // frame already spent in this phase.
    f.run(0.1);
    EXPECT_NEAR(b.image_alpha(), 0.5, 0.1);
    f.run(0.1 + DT);
    EXPECT_EQ(b.attacks.boss_tp_phase, 2);
    // The jump is made between the two fades, while the image is gone, so the new position can be
    // checked as soon as the phase is 2.
    EXPECT_NEAR(b.position.distance_to(f.figure->position), w, 1e-6);
    EXPECT_FALSE(b.attacks.boss_dashing);
    f.run(0.2 + DT);
    EXPECT_EQ(b.attacks.boss_tp_phase, 0);
    EXPECT_DOUBLE_EQ(b.image_alpha(), 1);
    EXPECT_NEAR(b.attacks.boss_tp_cooldown, BOSS_TP_COOLDOWN, 2 * DT);
    // It cannot jump again for 1.5 s.
    b.attacks.boss_dash_distance = 0;
    // Just as far away as the first time, so only the cooldown can hold the boss back: it must
    // still wait after 1.4 s and be fading out after 1.55 s.
    b.position = f.figure->position + Vec2{4 * w, 0};
    f.run(1.4);
    EXPECT_EQ(b.attacks.boss_tp_phase, 0);
    f.run(0.15);
    EXPECT_EQ(b.attacks.boss_tp_phase, 1);
}

TEST(BossKits, ABossDeathTakesItsOrbsAndHomingGroupsButNotItsOtherShots) {
    BossField f;
    Enemy& b = f.tier_boss(14, Path::MER, {600, 0});
    // These two are added to the "nef" that the boss already carries, so all three kinds are in
    // flight when it dies.
    b._assign_ls_boss_attack("vif");
    b._assign_ls_boss_attack("cosmic");
    f.run(BOSS_NEF_INTERVAL + 2 * DT);
    ASSERT_NE(f.shots(), nullptr);
    EXPECT_EQ(b.attacks._boss_nef_projectiles.size(), 3u);
    std::vector<CosmicOrb*> orbs;
    for (auto& r : b.attacks._boss_cosmic_orbs)
        if (CosmicOrb* o = r.get()) orbs.push_back(o);
    // One orb every 0.5 s would make six by 3 s; asking for five leaves room for the last one to
    // come a frame late.
    ASSERT_GE(orbs.size(), 5u);
    for (CosmicOrb* o : orbs) {
        EXPECT_TRUE(o->is_boss_orb);
        EXPECT_EQ(o->parent(), f.scene);
        EXPECT_DOUBLE_EQ(o->speed, BOSS_COSMIC_SPEED);
        EXPECT_DOUBLE_EQ(o->damage, BossField::DAMAGE * BOSS_COSMIC_DMG_PERCENT);
        EXPECT_DOUBLE_EQ(o->orb_radius, 36);
        EXPECT_DOUBLE_EQ(o->hit_interval, 0.4);
        // Thrown with 8 s to live; the orbs fly (and age) from their first frame.
        EXPECT_LE(o->lifetime, 8.0);
        // An orb cannot be older than the whole run of about 3.03 s, so at least 4.97 of its 8 s
        // must be left.
        EXPECT_GT(o->lifetime, 8.0 - (BOSS_NEF_INTERVAL + 2 * DT) - 1e-9);
        EXPECT_NEAR(o->direction.length(), 1.0, 1e-9);
    }
    int vif = 0;
    f.shots()->for_each_live([&](const BossShot& s) { vif += s.kind == BossShotKind::Vif; });
    EXPECT_GT(vif, 0);
    f.scene->test_kill(b);
    // The frame after the kill lets the scene finish removing the orbs and homing shots before
    // they are counted.
    f.env.step();
    EXPECT_TRUE(b.attacks._boss_cosmic_orbs.empty());
    int nef = 0, vif_after = 0;
    f.shots()->for_each_live([&](const BossShot& s) {
        nef += s.kind == BossShotKind::Nef;
        vif_after += s.kind == BossShotKind::Vif;
    });
    EXPECT_EQ(nef, 0);
    EXPECT_GT(vif_after, 0);
    EXPECT_EQ(f.scene->find_child("CosmicOrb", false), nullptr);
    // A dead boss runs no attack.
    const int live = f.shots()->live();
    f.run(1.0);
    // Shots already in the air may run out, so the number can fall, but a rise would mean the dead
    // boss had fired again.
    EXPECT_LE(f.shots()->live(), live);
}

TEST(BossKits, LastStandOrbsAreHalfTheSize) {
    BossField f;
    Enemy& e = f.last_stand(false, {0, 400});
    BossField::strip(e);
    e._assign_ls_boss_attack("cosmic");
    // 31 frames: the first orb is thrown at 0.5 s and the second is not due before 1 s, so there
    // is exactly one.
    f.run(0.5 + DT);
    ASSERT_EQ(e.attacks._boss_cosmic_orbs.size(), 1u);
    EXPECT_DOUBLE_EQ(e.attacks._boss_cosmic_orbs[0]->orb_radius, 18);
}

TEST(BossKits, NothingMovesWhilePaused) {
    BossField f;
    Enemy& b = f.tier_boss(11, Path::MER, {300, 0});
    f.run(1.0);
    ASSERT_NE(f.shots(), nullptr);
    ASSERT_GT(f.shots()->live(), 0);
    std::vector<Vec2> at;
    f.shots()->for_each_live([&](const BossShot& s) { at.push_back(s.pos); });
    const Vec2 boss_at = b.position;
    // Taken before the pause, together with the positions, because a timer that went on counting
    // would not show in any position until it ran out.
    const double vif = b.attacks.boss_vif_timer, dash = b.attacks.boss_dash_timer;
    f.env.tree.set_paused(true);
    f.run(2.0);
    std::vector<Vec2> now;
    f.shots()->for_each_live([&](const BossShot& s) { now.push_back(s.pos); });
    // Comparing the whole lists also catches a shot that was fired or removed during the pause,
    // not only one that moved.
    EXPECT_EQ(now, at);
    EXPECT_EQ(b.position, boss_at);
    EXPECT_DOUBLE_EQ(b.attacks.boss_vif_timer, vif);
    EXPECT_DOUBLE_EQ(b.attacks.boss_dash_timer, dash);
}
