// The game's start-up creates the backend client after the save store and hands it the league
// side that the save store reads.
#include <gtest/gtest.h>

#include "app/app.h"
#include "online/firebase.h"
#include "profile/save_manager.h"

namespace velk::test {
namespace {

TEST(FirebaseStartUp, ClientComesAfterTheSaveStoreAndServesItsLeagueSide) {
    Platform platform = Platform::for_tests();
    SceneTree tree;
    Services services(platform, &tree);
    create_services(services);
    ASSERT_TRUE(services.has<SaveManager>());
    Firebase& fb = services.get<Firebase>();
    EXPECT_EQ(services.find<LeagueAccount>(), &fb);
    // The test platform ships no settings: offline, nothing sent, the hub not kept waiting.
    EXPECT_FALSE(fb.online_enabled());
    EXPECT_TRUE(fb._profile_ready_emitted);
}

}  // namespace
}  // namespace velk::test
