// The game's start-up wires the weekly speedrun to the permanent-progress rules both ways.
#include <gtest/gtest.h>

#include "app/app.h"
#include "online/firebase.h"
#include "online/speedrun.h"
#include "online/speedrun_seams.h"
#include "profile/save_manager.h"
#include "rules/meta_rules.h"

namespace velk::test {
namespace {

TEST(SpeedrunStartUp, MetacoinsEarnedInsideTheSpeedrunReachTheNormalProfileAtTheNextHub) {
    Platform platform = Platform::for_tests();
    SceneTree tree;
    Services services(platform, &tree);
    create_services(services);
    auto& save = services.get<SaveManager>();
    auto& speedrun = services.get<Speedrun>();
    save.metacoins = 40;
    save.save_data();
    ASSERT_TRUE(save.enter_speedrun(true, "world", "2026-12-14"));
    int64_t inside = save.metacoins;
    services.get<MetaRules>().grant_metacoins(7);
    EXPECT_EQ(save.metacoins, inside);
    save.exit_speedrun();
    speedrun.apply_grants();
    EXPECT_EQ(save.metacoins, 47);
    // Without these rules the rewards would price at nothing.
    EXPECT_NE(services.find<SpeedrunRewardRules>(), nullptr);
}

TEST(SpeedrunStartUp, WaitsForTheAccountSwitchAndTheCloudCheck) {
    Platform platform = Platform::for_tests();
    SceneTree tree;
    Services services(platform, &tree);
    create_services(services);
    auto& firebase = services.get<Firebase>();
    auto* account = services.find<AccountSwitch>();
    auto* cloud = services.find<CloudSyncState>();
    ASSERT_NE(account, nullptr);
    ASSERT_NE(cloud, nullptr);
    EXPECT_FALSE(account->identity_pending());
    firebase._identity_pending = true;
    EXPECT_TRUE(account->identity_pending());
    EXPECT_EQ(services.get<Speedrun>().start_blocker(), "sync");
    // Without a cloud folder there is no cloud to wait for.
    EXPECT_FALSE(cloud->has_cloud());
}

}  // namespace
}  // namespace velk::test
