// The global services as the app creates them: the run rules read the permanent-progress rules.
#include <gtest/gtest.h>

#include "app/app.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"

using namespace velk;

TEST(Startup, TheRunRulesQueueTheStorytellerThePermanentProgressRulesSayIsDue) {
    Platform platform = Platform::for_tests();
    platform.resources = std::make_unique<DirResources>(VELK_SOURCE_DIR);
    SceneTree tree;
    Services services(platform, &tree);
    create_services(services);
    SaveManager& save = services.get<SaveManager>();
    GameManager& gm = services.get<GameManager>();
    save.hell_level = 6;  // the hell-6 encounter is due: none met yet
    gm.reset();
    gm.current_max_tier = 11;
    gm._try_spawn_elite();
    ASSERT_EQ(gm.elite_pending_mobs.size(), 1u);
    EXPECT_TRUE(gm._storyteller_spawned_this_run);

    // Once it is met, no encounter is due and nothing is queued for it.
    save.dev_hells_met = {6};
    gm.reset();
    gm.current_max_tier = 11;
    gm._try_spawn_elite();
    EXPECT_FALSE(gm._storyteller_spawned_this_run);
}
