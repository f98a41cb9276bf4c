// A headless picture of the storyteller boss using its kit: turning rays, bouncing and fast
// shots in flight, kept in docs/.
#include <gtest/gtest.h>

#include "app/app.h"
#include "engine/media/display.h"
#include "engine/ui/gui.h"
#include "run/boss_shots.h"
#include "run/run_fixture.h"

using namespace velk;

namespace {
struct Screen {
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
    Platform platform = Platform::for_tests(capture, 9);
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

double brightness(Color c) {
    return (c.r + c.g + c.b) / 3;
}
}  // namespace

TEST(BossScreenshots, TheStorytellerWithItsRaysAndShotsInFlight) {
    Screen s;
    auto& gm = s.services->get<GameManager>();
    s.services->get<SaveManager>().has_played = true;
    s.tree.change_scene_now(RUN_SCENE_PATH);
    auto& scene = *static_cast<RunScene*>(s.tree.current_scene());
    if (scene.hud()) scene.hud()->auto_pick = true;
    gm.player_invincible = true;
    gm.current_max_tier = LAST_TIER;
    s.step(30);
    Player& figure = *scene.player();
    figure.shooting_enabled = false;
    gm.storyteller_boss_active = true;
    scene._spawn_storyteller_boss();
    Enemy* boss = scene.test_find_boss();
    ASSERT_NE(boss, nullptr);
    // Its trio for the picture: rays, bouncing shots and fast shots.
    boss->_clear_boss_attacks();
    for (const char* id : {"ray", "rebond", "vif"}) boss->_assign_ls_boss_attack(id);
    boss->attacks._st_rotate_timer = 1e9;
    boss->attacks.boss_dash_timer = 1e9;
    boss->move_speed = 0;
    // The figure runs sideways with the boss in tow: the shots fly on where they were aimed,
    // so several are in flight at once.
    figure.scripted_direction = Vec2{1, 0};
    for (int i = 0; i < 200; ++i) {
        boss->position = figure.position + Vec2{30, 190};
        s.step(1);
    }

    const std::string path = std::string(VELK_SOURCE_DIR) + "/docs/run-boss-kit.png";
    PixelImage img = s.shot(path);
    ASSERT_FALSE(img.empty());
    RunCamera* cam = scene.camera();
    ASSERT_NE(cam, nullptr);
    const Vec2 visible = s.services->get<Display>().visible_size();
    const Transform2D view = cam->view_transform(visible);
    auto px = [&](Vec2 world) {
        const Vec2 p = view.xform(world);
        return img.at(int(p.x + 0.5), int(p.y + 0.5));
    };
    // The figure's yellow body.
    const Color body = px(figure.position);
    EXPECT_GT(body.r, 0.8);
    EXPECT_GT(body.g, 0.6);
    EXPECT_LT(body.b, 0.4);
    // A ray shows lighter than the ground between two rays at the same distance.
    int rays_seen = 0;
    for (int k = 0; k < 4; ++k) {
        const double a = boss->attacks.boss_ray_angle + k * PI / 2;
        const Vec2 on = boss->position + Vec2::from_angle(a + 0.1) * 150;
        const Vec2 off = boss->position + Vec2::from_angle(a + PI / 4) * 150;
        const Vec2 on_s = view.xform(on), off_s = view.xform(off);
        auto clear = [&](Vec2 p) {
            return p.x > 20 && p.x < visible.x - 20 && p.y > 300 && p.y < 780;
        };
        if (!clear(on_s) || !clear(off_s)) continue;
        ++rays_seen;
        EXPECT_GT(brightness(px(on)), brightness(px(off)) + 0.05) << k;
    }
    EXPECT_GT(rays_seen, 0);
    // Shots in flight: a white centre inside a dark rim.
    auto* pool = static_cast<BossShotPool*>(scene.find_child(BossShotPool::NODE_NAME, false));
    ASSERT_NE(pool, nullptr);
    int kinds[3] = {0, 0, 0}, checked = 0;
    pool->for_each_live([&](const BossShot& shot) {
        ++kinds[int(shot.kind)];
        const Vec2 sp = view.xform(shot.pos);
        // Clear of the HUD's panels and buttons.
        if (std::abs(sp.x - visible.x / 2) > 150 || sp.y < 300 || sp.y > 780) return;
        ++checked;
        EXPECT_GT(brightness(px(shot.pos)), 0.75);
        const double rim = shot.kind == BossShotKind::Rebond ? 11.5 : 7;
        EXPECT_LT(brightness(px(shot.pos + Vec2{rim, 0})), 0.35);
    });
    EXPECT_GT(kinds[int(BossShotKind::Rebond)], 0);
    EXPECT_GT(kinds[int(BossShotKind::Vif)], 0);
    EXPECT_GT(checked, 0);
}
