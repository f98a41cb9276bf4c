/*
 * Builds a whole headless App on the test platform and checks that the kit's services are
 * registered and joined up, the audio manager being the same object that is found as AudioOutput.
 * A button added to the app's tree is then pressed, which must reach that manager's player 0, and
 * the two-frame run must end with 0.
 */
#include <gtest/gtest.h>

#include "app/app.h"
#include "kit_fixture.h"
#include "engine/ui/button.h"
#include "profile/save_manager.h"
#include "ui/audio_manager.h"
#include "ui/key_input.h"
#include "ui/pad_input.h"
#include "ui/ui_utils.h"

using namespace velk;

TEST(KitServices, TheAppStartsTheKitsGlobalObjectsOverItsMediaServices) {
    AppOptions o;
    o.headless = true;
    o.frames = 2;
    o.fixed_dt = 1.0 / 60.0;
    auto platform = std::make_unique<Platform>(Platform::for_tests());
    // Put in before the move below, which leaves platform null.
    static_cast<MemoryResources&>(*platform->resources).files["resources/sound/pickup.wav"] =
        velk::testing::make_wav(0.2);
    App app(o, std::move(platform));
    Services& s = app.services();
    ASSERT_TRUE(s.has<UIUtils>());
    ASSERT_TRUE(s.has<KeyInput>());
    ASSERT_TRUE(s.has<PadInput>());
    ASSERT_TRUE(s.has<AudioManager>());
    EXPECT_EQ(s.find<AudioOutput>(), static_cast<AudioOutput*>(s.find<AudioManager>()))
        << "the profile's sound settings reach the audio manager";
    EXPECT_TRUE(s.get<Input>().has_action("pad_move_down"));
    EXPECT_EQ(s.get<KeyInput>().os_layout(), "") << "a headless run asks no layout";
    // A button of any screen clicks through the manager.
    auto& save = s.get<SaveManager>();
    save.sound_enabled = save.menu_sounds_enabled = true;
    auto* b = app.tree().root()->add<Button>("OK");
    b->press();
    EXPECT_EQ(s.get<AudioManager>().last_player(), 0);
    EXPECT_EQ(app.run(), 0);
}
