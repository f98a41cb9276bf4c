#pragma once
// The run scene with the real HUD over the game's services, a headless screen (for layout,
// input and pictures), a manual clock and a seeded random source.
#include <gtest/gtest.h>

#include <memory>

#include "app/app.h"
#include "engine/media/display.h"
#include "engine/media/input.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "engine/ui/gui.h"
#include "hud/hud.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "rules/bosses.h"
#include "run/run_scene.h"

namespace velk::test {

// A menu stand-in: a full-screen panel that counts its openings.
class TestMenu : public OverlayMenu {
public:
    explicit TestMenu(int code) : OverlayMenu("TestMenu"), code(code) { mouse_filter = MouseFilter::Ignore; }
    void open() override { ++opened; }
    void rebuild() override { ++rebuilt; }
    // Back undoes an inner level while it has one (a shop's unfolded category).
    bool pad_back() override {
        if (inner_levels <= 0) return false;
        --inner_levels;
        ++inner_backs;
        return true;
    }
    int code;
    int opened = 0;
    int rebuilt = 0;
    int inner_levels = 0, inner_backs = 0;
};

struct HudEnv {
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
    Platform platform;
    SceneTree tree;
    std::unique_ptr<Services> services;

    // The first choice of every offer is taken at once unless a test opens the choice screens.
    bool stand_in_picks = true;

    explicit HudEnv(uint64_t seed = 7) : HudEnv(seed, std::string()) {}
    // With `online_settings` (a JSON text) in the data folder before the services start: "{}"
    // keeps the backend client offline, a server's settings put it online.
    HudEnv(uint64_t seed, const std::string& online_settings) : platform(Platform::for_tests(capture, seed)) {
        platform.resources = std::make_unique<DirResources>(VELK_SOURCE_DIR);
        if (!online_settings.empty())
            static_cast<MemoryDataDir&>(*platform.data).write("online_settings.json", online_settings);
        services = std::make_unique<Services>(platform, &tree);
        create_media_services(*services, true);
        create_services(*services);
        register_scenes(tree, *services);
        tree.step(0);
    }
    ~HudEnv() {
        while (tree.root()->child_count() > 0) tree.root()->remove_child(tree.root()->child(0));
        services.reset();
    }
    GameManager& gm() { return services->get<GameManager>(); }
    SaveManager& save() { return services->get<SaveManager>(); }
    Input& input() { return services->get<Input>(); }
    Gui& gui() { return services->get<Gui>(); }
    RunScene& open(bool played = true) {
        save().has_played = played;
        gm().resuming_run = false;
        tree.change_scene_now(RUN_SCENE_PATH);
        hud().auto_pick = stand_in_picks;
        step();
        return scene();
    }
    RunScene& scene() { return *static_cast<RunScene*>(tree.current_scene()); }
    Hud& hud() { return *dynamic_cast<Hud*>(scene().hud()); }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            gui().set_visible_size(services->get<Display>().visible_size());
            tree.step(1.0 / 60.0);
            static_cast<ManualClock&>(*platform.clock).advance(1.0 / 60.0);
            input().end_frame();
            gui().layout();
        }
    }
    void run_for(double s) { step(int(s * 60 + 0.5)); }
    void with_test_menus() {
        for (int code : {0, 1, 2, 3})
            hud().set_menu_factory(code, [code] { return std::make_unique<TestMenu>(code); });
        hud().dps_factory = [] { return std::make_unique<TestMenu>(-1); };
    }
    void touch(Vec2 from, Vec2 to) {
        InputEvent down;
        down.type = InputEvent::Type::Touch;
        down.pressed = true;
        down.position = from;
        input().dispatch(down);
        InputEvent up = down;
        up.pressed = false;
        up.position = to;
        input().dispatch(up);
    }
    // A finger's press and release at one point, each a fresh event as the device sends it.
    void tap(Vec2 at, int finger = 0) {
        for (bool pressed : {true, false}) {
            InputEvent ev;
            ev.type = InputEvent::Type::Touch;
            ev.pressed = pressed;
            ev.position = at;
            ev.finger = finger;
            input().dispatch(ev);
        }
    }
    PixelImage shot(const std::string& path) {
        Display& d = services->get<Display>();
        gui().layout();
        d.begin_frame();
        d.draw(tree.root());
        EXPECT_TRUE(d.save_png(path));
        return d.read_pixels();
    }
};

}  // namespace velk::test
