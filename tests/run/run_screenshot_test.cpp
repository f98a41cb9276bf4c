// Headless pictures of a busy field at three tiers far apart, kept in docs/.
#include <gtest/gtest.h>

#include "app/app.h"
#include "engine/media/display.h"
#include "engine/media/input.h"
#include "engine/ui/gui.h"
#include "run/backgrounds.h"
#include "run/run_fixture.h"
#include "run/run_rules.h"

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

// Climbs to `tier` as the rules announce it, through the tiers that change the far picture, and
// waits for each picture fade and zoom step to end.
void reach_tier(Screen& s, GameManager& gm, int64_t tier) {
    for (int64_t milestone : {int64_t(9), int64_t(15), int64_t(21), tier}) {
        if (milestone > tier || milestone <= gm.current_max_tier) continue;
        gm.current_max_tier = milestone;
        gm.tier_kill_progress = 0;
        gm.tier_advanced.emit(milestone);
        s.step(int((CROSSFADE_DURATION + DEZOOM_DURATION) * 60) + 10);
    }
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
        reach_tier(s, gm, c.tier);  // as the rules announce it: the field and the HUD follow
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
        // The status line along the top is dark (its bar lets the far picture show a little, and
        // a creature may pass over a point of it).
        int dark = 0, along = 0;
        for (int x = 300; x < 535; x += 5, ++along)
            if (img.at(x, 8).r < 0.3) ++dark;
        EXPECT_GE(dark * 10, along * 8) << c.file;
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

namespace {
// The average colour of the dim pixels of the field (the background between the creatures).
Color background_tone(const PixelImage& img) {
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = 120; y < img.height - 120; y += 6)
        for (int x = 0; x < img.width; x += 6) {
            Color p = img.at(x, y);
            if (p.r + p.g + p.b > 0.6) continue;
            r += p.r, g += p.g, b += p.b, ++n;
        }
    if (n == 0) return {0, 0, 0, 1};
    return {r / n, g / n, b / n, 1};
}

RunScene& open_field(Screen& s) {
    s.services->get<SaveManager>().has_played = false;  // the base shot from the start
    s.tree.change_scene_now(RUN_SCENE_PATH);
    auto& scene = *static_cast<RunScene*>(s.tree.current_scene());
    if (scene.hud()) scene.hud()->auto_pick = true;
    s.services->get<GameManager>().player_invincible = true;
    return scene;
}
}  // namespace

TEST(RunScreenshots, ABossFightOverEachFarPicture) {
    struct Case {
        int64_t tier;
        Path path;
        const char* file;
        const char* picture;
    };
    const Case cases[] = {{11, Path::MER, "run-bg-mer.png", BG_MER},
                          {11, Path::TERRE, "run-bg-terre.png", BG_TERRE},
                          {16, Path::NONE, "run-bg-espace.png", BG_ESPACE}};
    for (const Case& c : cases) {
        Screen s;
        auto& gm = s.services->get<GameManager>();
        RunScene& scene = open_field(s);
        gm.chosen_path = c.path;
        reach_tier(s, gm, c.tier);
        scene._spawn_boss();
        scene.pending_spawns = 60;
        s.step(150);
        Enemy* boss = scene.test_find_boss();
        ASSERT_NE(boss, nullptr) << c.file;
        boss->take_damage(boss->max_hp * 0.35, true, 0);
        s.step(20);
        EXPECT_EQ(scene.background_far()->picture(), c.picture) << c.file;
        EXPECT_NEAR(scene.background_far()->scale.x, 0.0 + dezoom_factor(c.tier), 1e-6) << c.file;
        PixelImage img = s.shot(std::string(VELK_SOURCE_DIR) + "/docs/" + c.file);
        ASSERT_FALSE(img.empty());
        EXPECT_TRUE(near_color(img.at(270, 480), THEME_YELLOW, 0.12)) << c.file;
        const Color tone = background_tone(img);
        if (c.path == Path::MER) {
            EXPECT_GT(tone.b, tone.r + 0.05) << c.file;  // the sea is blue
        } else if (c.path == Path::TERRE) {
            EXPECT_GT(tone.r, tone.b) << c.file;  // the land is brown and olive
            EXPECT_GT(tone.g, tone.b) << c.file;
        } else {
            EXPECT_GE(tone.b, tone.r) << c.file;  // space is dark blue
            EXPECT_LT(tone.r + tone.g + tone.b, 0.35) << c.file;
        }
    }
}

TEST(RunScreenshots, ALastStandOverTheSpaceAfterTheSun) {
    Screen s;
    auto& save = s.services->get<SaveManager>();
    auto& gm = s.services->get<GameManager>();
    save.last_stand_mode = true;
    save.stand_tier = 1;
    save.has_played = true;
    s.tree.change_scene_now(RUN_SCENE_PATH);
    auto& scene = *static_cast<RunScene*>(s.tree.current_scene());
    if (scene.hud()) scene.hud()->auto_pick = true;
    gm.player_invincible = true;
    // The HUD shows its intro at the end of the first frame; the player taps it away.
    s.step(2);
    if (Gui* gui = s.services->find<Gui>()) {
        gui->set_visible_size(s.services->get<Display>().visible_size());
        gui->layout();
    }
    for (bool pressed : {true, false}) {
        InputEvent ev;
        ev.type = InputEvent::Type::Touch;
        ev.pressed = pressed;
        ev.position = {270, 700};
        s.services->get<Input>().dispatch(ev);
    }
    s.step(2);
    if (scene._ls_intro_active) gm.last_stand_intro_done.emit();  // a HUD without an intro
    s.step(2);
    ASSERT_FALSE(scene._ls_intro_active);
    scene.pending_spawns = 40;
    s.step(420);  // the entities come in from beyond the edge
    for (int i = 0; i < 8; ++i) {
        scene.test_kill_some(1);
        s.step(4);
    }
    // The entities closing in, within the picture.
    int k = 0;
    scene.for_each_enemy([&](Enemy& e) {
        e.position = scene.player()->position + Vec2::from_angle(0.7 + k * 1.25) * (170 + 25 * (k % 3));
        ++k;
    });
    s.step(3);
    PixelImage img = s.shot(std::string(VELK_SOURCE_DIR) + "/docs/run-last-stand.png");
    ASSERT_FALSE(img.empty());
    EXPECT_FALSE(scene.background_near()->is_visible());
    EXPECT_EQ(scene.background_far()->picture(), BG_POST_SUN);
    EXPECT_NEAR(scene.background_far()->scale.x, 1.0, 1e-9);
    EXPECT_TRUE(near_color(img.at(270, 480), THEME_YELLOW, 0.12));
    const Color tone = background_tone(img);
    EXPECT_GT(tone.r, tone.b);  // the sun's embers: dark red
    EXPECT_LT(tone.r + tone.g + tone.b, 0.4);
    EXPECT_GE(scene.live_enemy_count(), 5);
}

TEST(RunScreenshots, TheWithinTintsTheField) {
    Screen s;
    auto& gm = s.services->get<GameManager>();
    RunScene& scene = open_field(s);
    gm.current_max_tier = 34;
    gm.start_within_phase();
    s.step(150);  // the tint takes one second
    for (int i = 0; i < 6; ++i) {
        scene.test_kill_some(1);
        s.step(5);
    }
    PixelImage img = s.shot(std::string(VELK_SOURCE_DIR) + "/docs/run-within.png");
    ASSERT_FALSE(img.empty());
    EXPECT_TRUE(gm.in_within_phase);
    EXPECT_GE(scene.live_enemy_count(), 15);
    // Between the creatures the field is the pale yellow of the within, the layers faint on it.
    int pale = 0, samples = 0;
    for (int y = 200; y < 800; y += 20)
        for (int x = 10; x < 530; x += 20, ++samples) {
            const Color p = img.at(x, y);
            if (p.r > 0.75 && p.g > 0.65 && p.b < p.r - 0.2) ++pale;
        }
    EXPECT_GT(pale, samples * 3 / 4);
    EXPECT_TRUE(near_color(scene.background_far()->modulate, WITHIN_TINT, 1e-6));
    EXPECT_NEAR(scene.background_far()->modulate.a, 0.15, 1e-6);
}

TEST(RunScreenshots, TheRunGivesTheScreensClearColourBackWhenItEnds) {
    for (bool last_stand : {false, true}) {
        Screen s;
        Display& d = s.services->get<Display>();
        const Color before = d.clear_color();
        s.services->get<SaveManager>().last_stand_mode = last_stand;
        RunScene& scene = open_field(s);
        if (!last_stand) {
            d.set_clear_color({0, 0, 0, 1});  // the final cinematic's black
            s.services->get<GameManager>().start_within_phase();
        }
        EXPECT_EQ(d.clear_color(), last_stand ? LAST_STAND_CLEAR : WITHIN_CLEAR);
        EXPECT_EQ(scene.bg_manager()->clear_color, d.clear_color());
        s.tree.change_scene_now("scenes/title_screen");
        EXPECT_EQ(d.clear_color(), before) << last_stand;
    }
}
