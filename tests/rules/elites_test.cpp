/*
 * Checks when _try_spawn_elite() queues elite creatures and how elites shrink as the run moves on.
 * Each attempt reads the run's state, such as hell level, path and highest tier, then fills
 * elite_pending_mobs and notes spent tiers in _elite_spawned_tiers. A filled queue blocks further
 * attempts, so tests clear it between calls. Rolls are forced to succeed or fail through the rig's
 * event chance.
 */
#include "rules/elites.h"

#include <gtest/gtest.h>

#include "rules/run_arcs_rig.h"

using namespace velk;
using velk::test::ArcRig;

namespace {

std::vector<std::string> queued(const GameManager& gm) {
    std::vector<std::string> names;
    for (const MobData& m : gm.elite_pending_mobs) names.push_back(m.mob_name);
    return names;
}

// A hell run on the land path at `tier`, with the elite rolls certain or impossible.
GameManager& hell_run(ArcRig& rig, int64_t hell, int64_t tier, double chance) {
    // The profile is set before reset() starts the run; path and tier follow it, so that reset()
    // cannot overwrite them.
    rig.save->simulations_completed = 4;
    rig.save->hell_level = hell;
    GameManager& gm = rig.gm();
    gm.reset();
    gm.chosen_path = Path::TERRE;
    gm.current_max_tier = tier;
    rig.event_chance(chance);
    return gm;
}

}  // namespace

TEST(Elites, CandidatesFollowTierPathRealityAndHell) {
    ArcRig rig;
    GameManager& gm = hell_run(rig, 3, 12, 1.0);
    int spawned = 0;
    gm.elite_mob_spawned.connect([&] { ++spawned; });
    gm._try_spawn_elite();
    // The land joe crusher of tier 11 and the guepard of tier 10; the endergized hero needs
    // hell 11 and the sea rows another path.
    EXPECT_EQ(queued(gm), (std::vector<std::string>{"Joe Crusher", "Guepard"}));
    EXPECT_EQ(spawned, 2);
    // Tiers are tried from the newest down, which also fixes the order of the queue.
    EXPECT_EQ(gm._elite_spawned_tiers, (std::vector<int64_t>{11, 10}));
    EXPECT_EQ(rig.save->ever_seen_elite_names,
              (std::vector<std::string>{"Joe Crusher", "Guepard"}));

    // Nothing more while the queue holds creatures, nor once their tiers are spent.
    gm._try_spawn_elite();
    EXPECT_EQ(spawned, 2);
    gm.elite_pending_mobs.clear();
    gm._try_spawn_elite();
    EXPECT_EQ(spawned, 2);
}

// Each row breaks one condition of a setup that would otherwise spawn with certainty, so an empty
// queue can only come from that condition.
TEST(Elites, NoneOutsideHellBelowTheFourthRealityOrInAPhase) {
    const struct {
        const char* label;
        int64_t sims, hell;
        bool glitch, event, last_stand;
    } cases[] = {
        {"outside hell", 4, 0, false, false, false}, {"third reality", 3, 3, false, false, false},
        {"glitch phase", 4, 3, true, false, false},  {"special event", 4, 3, false, true, false},
        {"last stand", 4, 3, false, false, true},
    };
    for (const auto& c : cases) {
        ArcRig rig;
        GameManager& gm = hell_run(rig, c.hell, 12, 1.0);
        rig.save->simulations_completed = c.sims;
        gm.in_glitch_phase = c.glitch;
        gm.in_special_event = c.event;
        gm.in_last_stand = c.last_stand;
        gm._try_spawn_elite();
        EXPECT_TRUE(gm.elite_pending_mobs.empty()) << c.label;
    }
}

TEST(Elites, AMissedRollSpendsOnlyATierAlreadyLeft) {
    ArcRig rig;
    GameManager& gm = hell_run(rig, 3, 11, 0.0);  // base chance + (-0.03): every roll fails
    gm._try_spawn_elite();
    // The guepard of tier 10 is spent; the current tier's joe crusher rolls again.
    EXPECT_EQ(gm._elite_spawned_tiers, (std::vector<int64_t>{10}));
    // Tier 11 is now behind the run, so its next failed roll spends it too.
    gm.current_max_tier = 12;
    gm._try_spawn_elite();
    EXPECT_EQ(gm._elite_spawned_tiers, (std::vector<int64_t>{10, 11}));

    gm.current_max_tier = 15;
    // With the spent list emptied and the rolls certain, only the distance can keep tiers 10 and
    // 11 out.
    gm._elite_spawned_tiers.clear();
    rig.event_chance(1.0);
    gm._try_spawn_elite();
    EXPECT_TRUE(gm.elite_pending_mobs.empty()) << "tier 11 is out of reach at tier 15";
}

TEST(Elites, ThePendingStorytellerComesFirstAndOncePerRun) {
    ArcRig rig;
    rig.arc.next_storyteller_hell = 6;
    GameManager& gm = hell_run(rig, 6, 10, 1.0);
    gm._try_spawn_elite();
    EXPECT_EQ(queued(gm), (std::vector<std::string>{"Guepard"})) << "tier 10 is before tier 11";
    gm.elite_pending_mobs.clear();
    gm.current_max_tier = 11;
    gm._try_spawn_elite();
    // Joe Crusher was certain as well, but the storyteller takes the whole attempt. It does not
    // spend tier 11, so he follows on the next call.
    EXPECT_EQ(queued(gm), (std::vector<std::string>{"Storyteller"}));
    EXPECT_TRUE(gm._storyteller_spawned_this_run);
    gm.elite_pending_mobs.clear();
    gm._try_spawn_elite();
    EXPECT_EQ(queued(gm), (std::vector<std::string>{"Joe Crusher"}));
}

// Age is the number of tiers since the elite's own. The scale falls steadily within a tier, at age
// 3 from 0.45 to 0.25, and from age 4 on it is 0 whatever the progress.
TEST(EliteScale, ShrinksByAgeAndScaleProgress) {
    const struct {
        int64_t age;
        double p, scale;
    } cases[] = {{0, 0, 1.0},  {0, 1, 0.85}, {1, 0.5, 0.75}, {3, 0, 0.45},
                 {3, 1, 0.25}, {4, 0, 0.0},  {7, 0.5, 0.0}};
    for (const auto& c : cases) EXPECT_NEAR(elite_scale(c.age, c.p), c.scale, 1e-12) << c.age;

    ArcRig rig;
    GameManager& gm = rig.gm();
    gm.current_max_tier = 13;  // 50 kills, not a boss tier
    gm.tier_kill_progress = 35;
    // The age is 13 - 10 = 3. The 35 of 50 kills count as a scale progress of 0.5, not as the
    // plain share of 0.7, so the expected scale is 0.35.
    EXPECT_NEAR(gm.get_elite_scale_for_tier(10), 0.45 - 0.2 * 0.5, 1e-12);
}
