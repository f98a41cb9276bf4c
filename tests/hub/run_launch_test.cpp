// What Play and Resume do in each state of the hub, and the run mode Resume copies back.
#include "hub/run_launch.h"

#include <gtest/gtest.h>

#include "support/profile_env.h"

using namespace velk;
using namespace velk::hub;

// The facts are tested in a fixed order and the first that applies decides: the awaited profile,
// then a reward, the speedrun, the missing name, and last the checkpoint. Rows therefore leave
// later facts set to show that they are outvoted.
TEST(HubRunLaunch, PlayAndResumeDecideInTheirOrder) {
    using St = LaunchStep;
    // The facts are filled by position, so a new field in the middle would shift each row's
    // meaning. The eighth, the awaited profile, is false where a row omits it. In the last row a
    // reward is both shown and queued and the name is missing, yet both buttons are held.
    struct Case {
        const char* what;
        LaunchFacts f;
        LaunchDecision play, resume;
    } cases[] = {
        {"a reward screen shows", {true, false, false, true, true, true, true}, {St::Nothing, false}, {St::Nothing, false}},
        {"a queued reward goes up", {false, true, false, true, true, true, true}, {St::Nothing, false}, {St::Nothing, false}},
        {"the speedrun is over", {false, false, true, false, true, true, false}, {St::SpeedrunTimeUp, false}, {St::SpeedrunTimeUp, false}},
        {"a speedrun going on", {false, false, true, true, false, true, false}, {St::LaunchNew, false}, {St::Resume, false}},
        {"no name yet", {false, false, false, true, true, false, false}, {St::FirstName, true}, {St::FirstName, true}},
        {"no name, a checkpoint", {false, false, false, true, false, false, true}, {St::FirstName, false}, {St::FirstName, false}},
        {"named, a checkpoint", {false, false, false, true, true, true, true}, {St::AbandonPopup, true}, {St::Resume, true}},
        {"named, nothing saved", {false, false, false, true, false, true, false}, {St::LaunchNew, false}, {St::Resume, false}},
        // Held while the hub waits for the online profile, before anything else has its say.
        {"the profile awaited", {false, false, false, true, true, true, true, true}, {St::HoldForProfile, false}, {St::HoldForProfile, false}},
        {"awaited, a reward queued", {true, true, false, true, true, false, false, true}, {St::HoldForProfile, false}, {St::HoldForProfile, false}},
    };
    for (const auto& c : cases) {
        // Both actions get the same facts. They part where nothing stands in the way: with a name
        // and a checkpoint, Play asks about abandoning it while Resume goes on. The comparison
        // covers the step and its flag.
        EXPECT_EQ(decide_launch(LaunchAction::Play, c.f), c.play) << c.what;
        EXPECT_EQ(decide_launch(LaunchAction::Resume, c.f), c.resume) << c.what;
    }
}

TEST(HubRunLaunch, ResumeCopiesTheCheckpointsModeKeepingWhatIsMissingOrDamaged) {
    // A bad field is ignored rather than brought into range: hell 1000000 with 20 unlocked leaves
    // 2, not 20. The tier is taken only with a last stand, so the normal run's 3 leaves 2. The
    // older checkpoint's in_last_stand counts as last_stand_mode.
    struct Case {
        const char* what;
        const char* checkpoint;
        int64_t hell;
        bool sim, stand;
        int64_t tier;
    } cases[] = {
        // The profile before: hell 2 of 20 unlocked, no simulation, no stand, tier 2.
        {"a last stand", R"({"hell_level":0,"sim_mode":false,"last_stand_mode":true,"stand_tier":3})", 0, false, true, 3},
        {"a normal run keeps the tier", R"({"hell_level":7,"sim_mode":false,"last_stand_mode":false,"stand_tier":3})", 7, false, false, 2},
        {"an older checkpoint", R"({"in_last_stand":true,"stand_tier":1})", 2, false, true, 1},
        {"a simulation", R"({"sim_mode":true})", 2, true, false, 2},
        {"a hell above the unlocked", R"({"hell_level":1000000})", 2, false, false, 2},
        {"a negative hell", R"({"hell_level":-3})", 2, false, false, 2},
        {"a hell as text", R"({"hell_level":"9"})", 2, false, false, 2},
        {"a stand tier out of range", R"({"last_stand_mode":true,"stand_tier":99})", 2, false, true, 2},
        {"a stand tier as text", R"({"last_stand_mode":true,"stand_tier":"3"})", 2, false, true, 2},
    };
    for (const auto& c : cases) {
        // A new profile for each case keeps the mode copied by one from becoming the starting
        // point of the next.
        test::ProfileEnv env;
        auto save = env.start();
        save->hell_max_unlocked = 20;
        save->hell_level = 2;
        save->simulation_mode = false;
        save->last_stand_mode = false;
        save->stand_tier = 2;
        // A damaged field does not make the copy fail. The call still returns true and the other
        // fields are taken over.
        ASSERT_TRUE(copy_checkpoint_mode(*parse_json(c.checkpoint).value, *save)) << c.what;
        EXPECT_EQ(save->hell_level, c.hell) << c.what;
        EXPECT_EQ(save->simulation_mode, c.sim) << c.what;
        EXPECT_EQ(save->last_stand_mode, c.stand) << c.what;
        EXPECT_EQ(save->stand_tier, c.tier) << c.what;
    }
    test::ProfileEnv env;
    auto save = env.start();
    save->hell_level = 0;
    // False tells the caller that there was no mode to copy, as opposed to a mode with damaged
    // parts.
    EXPECT_FALSE(copy_checkpoint_mode(Json::object(), *save)) << "an unreadable checkpoint copies nothing";
    EXPECT_FALSE(copy_checkpoint_mode(Json::array(), *save));
}
