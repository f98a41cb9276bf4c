// Headless pictures of a busy field at three tiers far apart, kept in docs/.
#include <gtest/gtest.h>

#include "app/app.h"
#include "engine/media/display.h"
#include "engine/ui/gui.h"
#include "run/run_fixture.h"

using namespace velk;

namespace {
struct Screen {
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
    Platform platform = Platform::for_tests(capture, 5);
    SceneTree tree;
    std::unique_ptr<Services> services;
    Screen() {
        platform.resources = std::make_unique<DirResources>(VELK_SOURCE_DIR);
        services = std::make_unique<Services>(platform, &tree);
        create_media_services(*services, true);
        create_services(*services);
        register_scenes(tree, *services);
        tree.step(0);
    }
    ~Screen() {
        while (tree.root()->child_count() > 0) tree.root()->remove_child(tree.root()->child(0));
        services.reset();
    }
    void step(int frames) {
        for (int i = 0; i < frames; ++i) {
            tree.step(1.0 / 60.0);
            static_cast<ManualClock&>(*platform.clock).advance(1.0 / 60.0);
        }
    }
    PixelImage shot(const std::string& path) {
        Display& d = services->get<Display>();
        // The HUD's controls are placed by the controls' layout, as every frame of the game does.
        if (Gui* gui = services->find<Gui>()) {
            gui->set_visible_size(d.visible_size());
            gui->layout();
        }
        d.begin_frame();
        d.draw(tree.root());
        EXPECT_TRUE(d.save_png(path));
        return d.read_pixels();
    }
};

bool near_color(Color a, Color b, double tol) {
    return std::abs(a.r - b.r) < tol && std::abs(a.g - b.g) < tol && std::abs(a.b - b.b) < tol;
}
}  // namespace

TEST(RunScreenshots, ABusyFieldAtThreeTiers) {
    struct Case {
        int64_t tier;
        Path path;
        const char* file;
    };
    const Case cases[] = {{1, Path::NONE, "run-tier1.png"},
                          {12, Path::MER, "run-tier12.png"},
                          {26, Path::NONE, "run-tier26.png"}};
    for (const Case& c : cases) {
        Screen s;
        auto& gm = s.services->get<GameManager>();
        s.services->get<SaveManager>().has_played = false;  // the base shot from the start
        s.tree.change_scene_now(RUN_SCENE_PATH);
        auto& scene = *static_cast<RunScene*>(s.tree.current_scene());
        if (scene.hud()) scene.hud()->auto_pick = true;  // the pictures show the field, not a choice
        gm.player_invincible = true;
        gm.chosen_path = c.path;
        gm.current_max_tier = c.tier;
        gm.tier_kill_progress = 0;
        gm.tier_advanced.emit(c.tier);  // as the rules announce it: the field and the HUD follow
        scene.pending_spawns = 200;
        s.step(90);
        // Fights in progress: damage numbers, puffs and a few hurt creatures.
        for (int i = 0; i < 40; ++i) {
            scene.test_kill_some(1);
            int hurt = 0;
            scene.for_each_enemy([&](Enemy& e) {
                if (e.is_alive && hurt < 3 && !e.is_boss) {
                    e.take_damage(e.max_hp * 0.3, hurt == 0, 0);
                    ++hurt;
                }
            });
            s.step(3);
        }
        const std::string path = std::string(VELK_SOURCE_DIR) + "/docs/" + c.file;
        PixelImage img = s.shot(path);
        ASSERT_FALSE(img.empty());
        // The player's yellow body at the centre of the screen.
        EXPECT_TRUE(near_color(img.at(270, 480), {0.996, 0.82, 0.196, 1}, 0.12)) << c.file;
        // The status line along the top is dark.
        EXPECT_LT(img.at(500, 8).r, 0.2) << c.file;
        // A busy field: many pixels are neither the background nor black.
        int lit = 0;
        for (int y = 40; y < img.height; y += 4)
            for (int x = 0; x < img.width; x += 4) {
                Color p = img.at(x, y);
                if (p.r + p.g + p.b > 0.6) ++lit;
            }
        EXPECT_GT(lit, 300) << c.file;
        EXPECT_GE(scene.live_enemy_count(), 40) << c.file;
    }
}
