// A run's start through `App`: while the hub stands, the backgrounds the run shows at once are
// decoded on the worker and sent to the device, so that the switch to the run decodes none of
// them in its frame.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/app.h"
#include "engine/media/texture_data.h"
#include "hub/hub_screen.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "run/backgrounds.h"
#include "run/run_scene.h"
#include "support/temp_dir.h"

using namespace velk;

namespace {
constexpr double DT = 1.0 / 60.0;

std::unique_ptr<App> start_app(const test::TempDir& dir) {
    AppOptions o;
    o.headless = true;
    o.fixed_dt = DT;
    auto platform = std::make_unique<Platform>(Platform::for_tests());
    platform->log->set_quiet(true);
    platform->resources = std::make_unique<DirResources>(VELK_SOURCE_DIR);
    platform->data = std::make_unique<FsDataDir>(dir.path(), *platform->log);
    auto app = std::make_unique<App>(o, std::move(platform));
    app->tree().change_scene_now(FIRST_SCENE);
    SaveManager& save = app->services().get<SaveManager>();
    save.player_name = "Lin";  // no first-name popup on Play
    save.has_played = true;
    return app;
}

HubScreen* hub_of(App& app) { return dynamic_cast<HubScreen*>(app.tree().current_scene()); }
RunScene* run_of(App& app) { return dynamic_cast<RunScene*>(app.tree().current_scene()); }
}  // namespace

TEST(AppRunStart, TheHubHasTheRunsBackgroundsReadyBeforeTheSwitch) {
    struct Case {
        const char* name;
        int64_t saved_tier;  // 0: Play, no saved run
        const char* far;     // the far picture the run shows at once
    };
    const Case cases[] = {
        {"Play", 0, BG_FIRST},
        {"Resume at tier 17", 17, BG_ESPACE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        if (c.saved_tier > 0) {
            // A run left at that tier: its checkpoint is what the next start resumes.
            auto first = start_app(dir);
            first->frame(DT);
            hub_of(*first)->_on_play();
            first->frame(DT);
            ASSERT_TRUE(run_of(*first));
            GameManager& gm = first->services().get<GameManager>();
            gm.current_max_tier = c.saved_tier;
            gm.save_run_state();
            first->services().get<SaveManager>().flush();
        }
        auto app = start_app(dir);
        Images& images = app->services().get<Images>();
        // The hub stands: its frames poll what the worker finished.
        app->frame(DT);
        for (int i = 0; i < 2000 && images.counts().waiting > 0; ++i) {
            app->frame(DT);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_EQ(images.counts().waiting, 0);
        const int64_t decoded_here = images.counts().decoded_here;
        for (const char* picture : {c.far, BG_FOG_NEAR}) {
            SCOPED_TRACE(picture);
            Texture tex = images.load(std::string("resources/") + picture + ".png");
            EXPECT_FALSE(tex.waiting());
            EXPECT_FALSE(tex.is_placeholder());
            ASSERT_TRUE(tex.data());
            EXPECT_NE(tex.data()->tex, nullptr) << "already on the device";
        }
        EXPECT_EQ(images.counts().decoded_here, decoded_here) << "none decoded when asked for";

        HubScreen* hub = hub_of(*app);
        ASSERT_TRUE(hub);
        if (c.saved_tier > 0) hub->_on_resume_run();
        else hub->_on_play();
        app->frame(DT);
        RunScene* run = run_of(*app);
        ASSERT_TRUE(run);
        EXPECT_EQ(run->background_far()->picture(), c.far);
        EXPECT_EQ(run->background_near()->picture(), BG_FOG_NEAR);
    }
}
