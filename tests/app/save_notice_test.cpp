// The notice that the profile cannot be written, in the game as it runs: it shows in the hub
// and in the run, in the game's language, while the data folder refuses writes, and goes once a
// write lands. Kept as docs/save-notice.png.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/app.h"
#include "engine/ui/label.h"
#include "profile/save_manager.h"
#include "text/tr.h"
#include "ui/save_notice.h"

using namespace velk;

namespace {
constexpr double DT = 1.0 / 60.0;

PixelImage shot(App& app) {
    Display& d = app.services().get<Display>();
    Gui& gui = app.services().get<Gui>();
    gui.set_visible_size(d.visible_size());
    gui.layout();
    d.begin_frame();
    d.draw(app.tree().root());
    return d.read_pixels();
}

// Frames of the game until `done`, for up to ten seconds of real time: the writer's retries
// run on their own clock.
bool frames_until(App& app, const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        app.frame(DT);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Pixels of the theme's yellow in the notice's band, across the middle of the screen.
int yellow_in_band(const PixelImage& img) {
    int n = 0;
    for (int y = static_cast<int>(SaveNotice::TOP); y < SaveNotice::TOP + 22; ++y)
        for (int x = 60; x < img.width - 60; ++x) {
            const Color c = img.at(x, y);
            if (c.r > 0.85 && c.g > 0.7 && c.g < 0.9 && c.b < 0.35) ++n;
        }
    return n;
}
}  // namespace

TEST(SaveNotice, ShowsInTheHubAndTheRunWhileTheProfileCannotBeWrittenAndGoesOnceItIs) {
    AppOptions o;
    o.headless = true;
    o.fixed_dt = DT;
    auto platform = std::make_unique<Platform>(Platform::for_tests());
    platform->resources = std::make_unique<DirResources>(VELK_SOURCE_DIR);
    auto& files = static_cast<MemoryDataDir&>(*platform->data);
    App app(o, std::move(platform));
    app.tree().change_scene_now(FIRST_SCENE);
    SaveManager& save = app.services().get<SaveManager>();
    Tr& tr = app.services().get<Tr>();
    auto* notice = dynamic_cast<SaveNotice*>(app.tree().root()->find_child("SaveNotice", false));
    ASSERT_NE(notice, nullptr);
    for (int i = 0; i < 5; ++i) app.frame(DT);
    ASSERT_TRUE(save.flush());
    EXPECT_FALSE(notice->showing());
    const int hub_band = yellow_in_band(shot(app));

    // The folder refuses writes: the next save fails and the notice shows, in English here.
    files.fail_writes = true;
    save.gold = 77;
    save.save_data();
    ASSERT_TRUE(frames_until(app, [&] { return notice->showing(); }));
    EXPECT_EQ(notice->label().text, "Cannot save right now: trying again");
    EXPECT_FALSE(app.tree().is_paused()) << "the notice pauses nothing";
    const PixelImage hub = shot(app);
    EXPECT_TRUE(app.services().get<Display>().save_png(std::string(VELK_SOURCE_DIR) +
                                                       "/docs/save-notice.png"));
    EXPECT_GT(yellow_in_band(hub), hub_band + 150) << "its text is drawn above the hub";
    // Only a line: the hub's Play button and the top of the screen show as before.
    const Color top = hub.at(270, 20);
    EXPECT_LT(top.r + top.g + top.b, 0.6);

    // The game's language: the line follows a change at once.
    tr.set_language("fr");
    app.frame(DT);
    EXPECT_EQ(notice->label().text, "Sauvegarde impossible pour l'instant : nouvel essai");
    tr.set_language("en");

    // Into a run: the scene switch waits for no write though nothing can be written, and the
    // notice stays above the run.
    app.tree().change_scene_now("scenes/main");
    for (int i = 0; i < 5; ++i) app.frame(DT);
    EXPECT_EQ(app.tree().current_scene_path(), "scenes/main");
    EXPECT_TRUE(notice->showing());
    EXPECT_TRUE(notice->label().is_visible_in_tree());
    EXPECT_GT(yellow_in_band(shot(app)), 150) << "its text is drawn above the run";

    // The folder takes writes again: the writer's own retry lands the save, the notice goes.
    files.fail_writes = false;
    ASSERT_TRUE(frames_until(app, [&] { return !notice->showing(); }));
    EXPECT_TRUE(save.flush());
    auto on_disk = parse_json(files.read(save.SAVE_PATH).value_or(""));
    ASSERT_TRUE(on_disk.value);
    EXPECT_EQ(json_num(*on_disk.value, "gold", -1), save.gold);
}
