// Creature stats of the five kinds, from a definition and the run, in a player's first world.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "engine/media/texture.h"
#include "run/attacks_fixture.h"
#include "run/run_fixture.h"

using namespace velk;

namespace {
// Fills in name, tier and level and leaves every other field at its default, so a test sets by
// hand just what it is about, such as the elite flag or the loot.
MobData mob(int64_t tier, int64_t level, std::string name = "Test") {
    MobData m;
    m.mob_name = std::move(name);
    m.tier = tier;
    m.level = level;
    return m;
}
}  // namespace

// Expected values are written as base times factors, so a failing row shows which factor moved.
// For tier 9 at level 10 the hit points are 515 * 0.85 * 0.8 = 350.2, and the boss of the same
// definition has four times that, 1400.8.
TEST(CreatureStats, EveryKindDerivesItsStatsFromItsDefinitionAndTheRun) {
    test::RunEnv env;
    GameManager& gm = env.gm();
    SaveManager& save = env.save();
    gm.current_max_tier = 9;
    struct Case {
        const char* what;
        CreatureStats got;
        double hp, dmg, xp, gold, speed;
    };
    const MobData t9 = mob(9, 10), t2 = mob(2, 1), t1 = mob(1, 1), deus = mob(34, 10);
    const double xp10 = 50 + 100 / 12.0, gold10 = 38 + 2.5 * std::sqrt(10.0);
    // The stats are computed while this array is built, so the run's state must be set before it;
    // changes further down do not reach these rows. In the tier 2 rows the flat 40 is added after
    // the factors: 11.45229 * 0.65 + 40 = 47.44 for the normal creature and 11.45229 * 1.5 * 0.65
    // + 40 = 51.17 for the boss.
    const Case cases[] = {
        // Tier factor 0.85, path factor 0.8, no early factor from tier 9 on.
        {"tier 9 level 10", normal_stats(t9, gm, save), 515 * 0.85 * 0.8, 70.5 * 0.85 * 0.8, xp10,
         gold10, 60},
        // Tier 2 in the first world: the early factor 0.65 and the flat 40.
        {"tier 2 level 1", normal_stats(t2, gm, save), 17.876885, 47.443989, 5 + 1 / 12.0,
         22.5, 60},
        {"tier 1 level 1", normal_stats(t1, gm, save), 21.0175 * 0.65, 8.75175 * 0.65 + 15,
         5 + 1 / 12.0, 22.5, 60},
        {"boss tier 9", boss_stats(t9, gm, save), 515 * 0.85 * 4 * 0.8, 70.5 * 0.85 * 1.5 * 0.8,
         xp10 * 3, gold10 * 3, 80},
        {"boss tier 2", boss_stats(t2, gm, save), 27.5029 * 4 * 0.65, 11.45229 * 1.5 * 0.65 + 40,
         (5 + 1 / 12.0) * 3, 22.5 * 3, 80},
        {"storyteller", storyteller_stats(deus, gm), 515 * 0.55 * 6, 70.5 * 0.55 * 1.5,
         xp10 * 4.5, gold10 * 4.5, 80},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.got.max_hp, c.hp, 1e-4) << c.what;
        EXPECT_NEAR(c.got.damage, c.dmg, 1e-4) << c.what;
        EXPECT_NEAR(c.got.xp_value, c.xp, 1e-4) << c.what;
        EXPECT_NEAR(c.got.gold_value, c.gold, 1e-4) << c.what;
        EXPECT_EQ(c.got.move_speed, c.speed) << c.what;
    }
    EXPECT_NEAR(storyteller_stats(deus, gm).base_scale, 0.42, 1e-12);
    // Hit points stored in the run replace the derived 515 * 0.55 * 6 = 1699.5 as they are, with
    // no factor on top.
    gm._storyteller_boss_hp = 1234;
    EXPECT_EQ(storyteller_stats(deus, gm).max_hp, 1234);

    // After a completed simulation the early factor is gone.
    save.simulations_completed = 1;
    // Taking off the flat 40 leaves the scaled part alone: the 0.65 has gone, the flat part stays,
    // and the simulation's own damage multiplier now applies.
    EXPECT_NEAR(normal_stats(t2, gm, save).damage - 40,
                11.45229 * gm.get_simulation_mob_dmg_mult(), 1e-4);
}

// One definition goes through three phases. Each flag is cleared before the next is set, because
// the phases have an order of precedence and a flag left on could decide the formula instead.
TEST(CreatureStats, PhaseCreaturesTakeTheirPhaseFormulas) {
    test::RunEnv env;
    GameManager& gm = env.gm();
    SaveManager& save = env.save();
    MobData g = mob(99, 10, "0");
    gm.in_glitch_phase = true;
    const CreatureStats glitch = normal_stats(g, gm, save);
    EXPECT_NEAR(glitch.max_hp, 515 * 0.55 * 0.6 * gm.get_glitch_mob_mult(), 1e-6);
    gm.in_glitch_phase = false;
    gm.in_within_phase = true;
    gm.within_base_level = 10;
    // The level used here is the phase's base level times its multiplier, and it enters the hit
    // points both linearly and squared. With a multiplier of 1 it would be 10, giving (10 + 500 +
    // 5) * 0.55 = 283.25.
    const double l = 10 * gm.get_within_mob_mult();
    const CreatureStats within = normal_stats(g, gm, save);
    EXPECT_NEAR(within.max_hp, (10 + 50 * l + 0.05 * l * l) * 0.55, 1e-6);
    EXPECT_NEAR(within.xp_value, 5 * l + l * l / 12.0, 1e-6);
    gm.in_within_phase = false;
    gm.in_special_event = true;
    gm.special_event_base_hp = 100;
    gm.special_event_base_dmg = 7;
    gm.special_event_base_xp = 3;
    gm.special_event_base_gold = 2;
    // The event's base values replace the level formulas, and the definition's percentage scales
    // them: 100 * 2 = 200 hit points, while the damage keeps its base of 7.
    g.hp_percent = 2;
    const CreatureStats ev = normal_stats(g, gm, save);
    EXPECT_NEAR(ev.max_hp, 200, 1e-9);
    EXPECT_NEAR(ev.damage, 7, 1e-9);
    EXPECT_NEAR(ev.xp_value, 3, 1e-9);
    EXPECT_NEAR(ev.gold_value, 2, 1e-9);
}

// Ratios between the two colours are compared, so the test holds whatever the base values are.
// Black has 2/3 of the hit points and 1.5 times the damage, so the product of the two is the same
// for both.
TEST(CreatureStats, LastStandColoursTradeHitPointsForDamage) {
    test::RunEnv env;
    GameManager& gm = env.gm();
    gm.in_last_stand = true;
    const CreatureStats black = last_stand_stats(gm, 1, true, false);
    const CreatureStats white = last_stand_stats(gm, 1, false, false);
    EXPECT_NEAR(black.max_hp / white.max_hp, 2.0 / 3.0, 1e-9);
    EXPECT_NEAR(black.damage / white.damage, 1.5, 1e-9);
    EXPECT_EQ(black.move_speed, 60.5);
    // Speed grows by half a pixel per second with the number passed in: 60 + 0.5 * 1 = 60.5 and 60
    // + 0.5 * 12 = 66.
    EXPECT_EQ(last_stand_stats(gm, 12, true, false).move_speed, 66);
    // Bosses ignore the colour and the speed growth: both colours must match exactly, and the
    // speed is a flat 80.
    const CreatureStats boss_b = last_stand_stats(gm, 3, true, true);
    const CreatureStats boss_w = last_stand_stats(gm, 3, false, true);
    EXPECT_EQ(boss_b.max_hp, boss_w.max_hp);
    EXPECT_EQ(boss_b.damage, boss_w.damage);
    EXPECT_EQ(boss_b.move_speed, 80);
    // The experience follows from a level of 3000, not from the number passed in: (15000 + 750000)
    // * 1.5 = 1147500.
    const double l = 3000;
    EXPECT_NEAR(last_stand_stats(gm, 1, true, false).xp_value, (5 * l + l * l / 12) * 1.5, 1e-6);
}

TEST(CreatureStats, RealCreaturesTakeSizeFleeAndHitRadiusFromTheirKind) {
    test::RunEnv env;
    RunScene& scene = env.open();
    GameManager& gm = env.gm();
    gm.current_max_tier = 11;
    auto spawn = [&](const MobData& m) {
        return scene.spawn_enemy_at(m, scene.player()->position + Vec2{300, 0});
    };
    // The two elites differ in nothing but their name, so the different base scale, 0.22 against
    // 0.36, comes from the name alone.
    MobData elite = mob(11, 5, "Lt. John Crusher");
    elite.is_elite = true;
    Enemy* small = spawn(elite);
    EXPECT_NEAR(small->base_scale, 0.22 * gm.get_elite_scale_for_tier(11), 1e-9);
    elite.mob_name = "Guépard";
    Enemy* big = spawn(elite);
    EXPECT_NEAR(big->base_scale, 0.36 * gm.get_elite_scale_for_tier(11), 1e-9);
    EXPECT_EQ(big->move_style(), MoveStyle::HOP);
    // The radius follows the final scale, with the elite factor already in it: 0.36 * 125 = 45
    // pixels before that factor.
    EXPECT_NEAR(big->get_collision_radius(), big->base_scale * 125, 1e-9);

    // Loot carriers flee below tier 29 only, and only with a chance above 0.
    MobData carrier = mob(11, 5);
    // Any matrix will do, as the test needs one to be present and not a particular one. The
    // assertion below stops the test if the table is empty, since the two negative checks would
    // then pass for the wrong reason.
    if (gm._all_matrices.size() > 0) carrier.loot_matrix = gm._all_matrices.begin()->second;
    ASSERT_TRUE(carrier.loot_matrix);
    carrier.loot_matrix_chance = 0.01;
    EXPECT_TRUE(spawn(carrier)->is_rare_loot());
    carrier.loot_matrix_chance = 0;
    EXPECT_FALSE(spawn(carrier)->is_rare_loot());
    carrier.loot_matrix_chance = 0.01;
    carrier.tier = 99;
    EXPECT_FALSE(spawn(carrier)->is_rare_loot());

    // These two have fixed radii that are compared exactly, unlike the scaled radius above.
    Enemy* ls = scene._spawn_last_stand_entity();
    EXPECT_EQ(ls->get_collision_radius(), 8);
    Enemy* lsb = scene._spawn_last_stand_boss();
    EXPECT_EQ(lsb->get_collision_radius(), 45);
    // Spawning the boss also publishes it in the run's state, with the same maximum hit points as
    // the creature itself.
    EXPECT_TRUE(gm.boss_active);
    EXPECT_EQ(gm.boss_max_hp, lsb->max_hp);
}

// ---- The hit-point bar over the creature's own picture

TEST(CreatureHpBar, SitsAboveTheBodyOfEveryPictureBossesAndLateTiersIncluded) {
    struct Case {
        const char* file;
        bool boss;
    };
    const Case cases[] = {{"t16_la_lune", true},     {"t2_particule_alpha", true},
                          {"t26_old_galaxy", false}, {"t1_quark", false},
                          {"t13m_navire_amiral", false}};
    for (const Case& c : cases) {
        // A new field for each picture keeps creatures and tier settings of one case out of the
        // next.
        test::AttackField f({}, 7, true);
        std::optional<MobData> m = f.gm().load_mob_data(std::string("resources/mobs/") + c.file);
        ASSERT_TRUE(m) << c.file;
        f.gm().current_max_tier = m->tier;
        Enemy* e = f.s->spawn_enemy_at(*m, f.p->position + Vec2{150, 0});
        ASSERT_NE(e, nullptr);
        // Boss setup runs on the creature already spawned, and must come before the measurements
        // so that they see the boss's scale.
        if (c.boss) e->setup_boss(*m, f.p);
        // Stops the creature's own frame updates, so its scale and bar stay put while they are
        // measured.
        e->set_process(false);
        e->current_hp = e->max_hp * 0.5;
        // The topmost row of the picture that is mostly opaque, in the creature's frame.
        const PixelImage pic = read_image_file(std::string(VELK_SOURCE_DIR) + "/" + m->sprite_texture);
        ASSERT_FALSE(pic.empty()) << c.file;
        int top_row = -1;
        // The outer condition ends the search once a row is found, as the break leaves just the
        // inner loop. One pixel with alpha above 128 is enough. Pixels take four bytes with alpha
        // last, so x 5, y 2 in a picture 64 wide is read at 4 * 133 + 3 = 535.
        for (int y = 0; y < pic.height && top_row < 0; ++y)
            for (int x = 0; x < pic.width; ++x)
                if (pic.rgba[size_t(4 * (y * pic.width + x) + 3)] > 128) {
                    top_row = y;
                    break;
                }
        ASSERT_GE(top_row, 0) << c.file;
        // The creature's frame has its origin at the picture's centre with y pointing down, so the
        // top is negative. Row 20 of a picture 200 high at scale 0.5 lies at (20 - 100) * 0.5 =
        // -40. The absolute value keeps a mirrored scale from swapping top and bottom.
        const double body_top = (top_row - pic.height * 0.5) * std::abs(e->image_scale().y);
        EXPECT_LE(e->hp_bar_top() + 4, body_top) << c.file << ": the bar crosses the picture";
        const double picture_h = pic.height * std::abs(e->image_scale().y);
        // Together with the check above this leaves a band for the bar. In the example with the
        // body's top at -40 and a shown height of 100, its top must lie between -40 - 25 - 10 =
        // -75 and -44.
        EXPECT_GE(e->hp_bar_top(), body_top - 0.25 * picture_h - 10) << c.file << ": far above";
    }
}
