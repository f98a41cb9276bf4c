// The game's start up to its first frame, through `App`: the pictures it decodes on the main
// thread are the ones that frame shows, the others arrive from the worker and draw when shown;
// the saves the start asks for wait until that frame is drawn.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "app/app.h"
#include "engine/json.h"
#include "engine/ui/widgets.h"
#include "profile/save_manager.h"
#include "support/color_near.h"
#include "support/temp_dir.h"

using namespace velk;
using velk::testing::near;

namespace {
constexpr double DT = 1.0 / 60.0;

// The game as it starts on a data folder, with the game's own pictures.
std::unique_ptr<App> start_app(const test::TempDir& dir) {
    AppOptions o;
    o.headless = true;
    o.fixed_dt = DT;
    auto platform = std::make_unique<Platform>(Platform::for_tests());
    platform->resources = std::make_unique<DirResources>(VELK_SOURCE_DIR);
    platform->data = std::make_unique<FsDataDir>(dir.path(), *platform->log);
    return std::make_unique<App>(o, std::move(platform));
}

// A picture at its own size near the top left of the hub, on top of what the hub draws.
TextureRect* probe(App& app, const Texture& tex, double x, double y) {
    auto* scene = dynamic_cast<Control*>(app.tree().current_scene());
    EXPECT_NE(scene, nullptr);
    auto* r = scene->add<TextureRect>(tex, "Probe");
    r->set_anchors_preset(LayoutPreset::TopLeft);
    r->expand = true;
    r->offset_left = x;
    r->offset_top = y;
    r->offset_right = x + tex.width();
    r->offset_bottom = y + tex.height();
    return r;
}

PixelImage shot(App& app) {
    Display& d = app.services().get<Display>();
    Gui& gui = app.services().get<Gui>();
    gui.set_visible_size(d.visible_size());
    gui.layout();
    d.begin_frame();
    d.draw(app.tree().root());
    return d.read_pixels();
}

// The picture's opaque pixel nearest its middle lands where it was drawn, at its colour.
void expect_drawn(const PixelImage& screen, const TextureRect& r, const std::string& path) {
    const PixelImage src = read_image_file(std::string(VELK_SOURCE_DIR) + "/" + path);
    ASSERT_FALSE(src.empty()) << path;
    int px = -1, py = -1;
    for (int d = 0; d < src.width && px < 0; ++d)
        for (int y = src.height / 2 - d; y <= src.height / 2 + d && px < 0; ++y)
            for (int x = src.width / 2 - d; x <= src.width / 2 + d && px < 0; ++x)
                if (src.at(x, y).a >= 1.0) px = x, py = y;
    ASSERT_GE(px, 0) << path << " has no opaque pixel";
    const Vec2 at = r.global_rect().position;
    const Color want = src.at(px, py);
    const Color got = screen.at(int(at.x) + px, int(at.y) + py);
    EXPECT_TRUE(near(got, want, 0.06)) << path << " at " << px << "," << py;
}
}  // namespace

TEST(AppStart, DecodesWhatTheFirstFrameShowsAndLeavesTheRestToTheWorker) {
    test::TempDir dir;
    auto app = start_app(dir);
    app->tree().change_scene_now(FIRST_SCENE);
    Images& images = app->services().get<Images>();
    ASSERT_TRUE(images.deferred());
    EXPECT_EQ(images.counts().decoded_here, 0) << "the start decoded nothing on the main thread";
    // The menus' icons are asked for at the start and shown later; the hub's background now.
    const std::string later_path = "resources/icon/Atk1.png";
    const std::string now_path = "resources/sprites/mobs/faille_anomalie.png";
    Texture later = images.load(later_path);
    Texture background = images.load("resources/hub/background.png");
    Texture now = images.load(now_path);
    EXPECT_TRUE(later.waiting());
    EXPECT_TRUE(now.waiting());
    EXPECT_GT(later.width(), 0) << "a waiting picture already has its size for the layout";
    TextureRect* later_rect = probe(*app, later, 20, 300);
    later_rect->set_visible(false);
    TextureRect* now_rect = probe(*app, now, 20, 400);

    app->frame(DT);
    EXPECT_FALSE(images.deferred()) << "after the first frame a picture comes when asked for";
    EXPECT_FALSE(background.waiting()) << "the first frame shows the hub's background";
    EXPECT_FALSE(now.waiting()) << "shown by the first frame: decoded for it";
    expect_drawn(shot(*app), *now_rect, now_path);

    // The hidden one comes from the worker through the frames' poll, then draws when shown.
    for (int i = 0; i < 2000 && later.waiting(); ++i) {
        app->frame(DT);
        if (later.waiting()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(later.waiting());
    EXPECT_GE(images.counts().decoded_off, 1);
    later_rect->set_visible(true);
    expect_drawn(shot(*app), *later_rect, later_path);

    // Asked for after the start: drawn at once, never a frame without it.
    Texture sprite = images.load("resources/sprites/mobs/faille_colere.png");
    EXPECT_FALSE(sprite.waiting());
}

TEST(AppStart, HoldsTheSavesItAsksForUntilItsFirstFrameIsDrawn) {
    test::TempDir dir;
    // A profile brought from an older build: levels over the absolute tree's slot caps (the
    // rules move them as they start) and the quests' achievement owed (the hub unlocks it as it
    // opens). Each asks for a save.
    std::string nodes;
    for (int i = 0; i < 6; ++i) nodes += R"({"type": "equip", "choice": "element_1", "level": 10}, )";
    const std::string saved = R"({"quests_unlocked": true, "saved_at": 1000, "has_played": true, )"
                              R"("absolute_nodes": [)" +
                              nodes + R"({"type": "equip", "choice": "element_2", "level": 0}]})";
    std::ofstream(dir.file("save_data.json")) << saved;
    auto app = start_app(dir);
    app->tree().change_scene_now(FIRST_SCENE);
    SaveManager& save = app->services().get<SaveManager>();
    ASSERT_EQ(save.absolute_nodes.size(), 7u);
    EXPECT_EQ(save.absolute_nodes[6].level, 10) << "the start moved the levels over the cap";
    const auto owed = save.achievements_unlocked;
    ASSERT_NE(std::find(owed.begin(), owed.end(), "boss_terra"), owed.end())
        << "the start caught the achievement up";
    EXPECT_EQ(save.writer_stats().handed, 0) << "nothing handed to the writer before the frame";
    app->frame(DT);
    EXPECT_EQ(save.writer_stats().handed, 0) << "nor while the first frame is made";
    app->frame(DT);
    EXPECT_GE(save.writer_stats().handed, 1) << "the next frame hands the start's saves over";
    ASSERT_TRUE(save.flush());
    std::ifstream in(dir.file("save_data.json"));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto on_disk = parse_json(text);
    ASSERT_TRUE(on_disk.value) << text.substr(0, 200);
    EXPECT_NE(text.find("boss_terra"), std::string::npos) << "the unlock is on the disk";
    const Json* disk_nodes = json_find(*on_disk.value, "absolute_nodes");
    ASSERT_TRUE(disk_nodes && disk_nodes->is_array() && disk_nodes->size() == 7);
    EXPECT_EQ(json_int((*disk_nodes)[6], "level", -1), 10) << "and so are the moved levels";
}
