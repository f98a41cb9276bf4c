#pragma once
// The hub scene over the game's services, a headless screen (layout, input and pictures), a
// manual clock and a seeded random source.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "app/app.h"
#include "engine/media/display.h"
#include "engine/media/input.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "engine/ui/gui.h"
#include "hub/hub_screen.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"

namespace velk::test {

struct HubEnv {
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
    Platform platform;
    SceneTree tree;
    std::unique_ptr<Services> services;

    // `online_settings` (a JSON text) goes into the data folder before the services start: "{}"
    // keeps the backend client offline.
    // `files` fill the data folder first, as a game started again finds them.
    explicit HubEnv(uint64_t seed = 7, const std::string& online_settings = "{}",
                    const std::map<std::string, std::string>& files = {})
        : platform(Platform::for_tests(capture, seed)) {
        platform.resources = std::make_unique<DirResources>(VELK_SOURCE_DIR);
        auto& data = static_cast<MemoryDataDir&>(*platform.data);
        for (const auto& [name, text] : files) data.write(name, text);
        data.write("online_settings.json", online_settings);
        services = std::make_unique<Services>(platform, &tree);
        create_media_services(*services, true);
        create_services(*services);
        register_scenes(tree, *services);
        tree.step(0);
    }
    ~HubEnv() {
        while (tree.root()->child_count() > 0) tree.root()->remove_child(tree.root()->child(0));
        services.reset();
    }
    GameManager& gm() { return services->get<GameManager>(); }
    SaveManager& save() { return services->get<SaveManager>(); }
    Input& input() { return services->get<Input>(); }
    Gui& gui() { return services->get<Gui>(); }
    ManualClock& clock() { return static_cast<ManualClock&>(*platform.clock); }

    HubScreen& open() {
        tree.change_scene_now(HubScreen::SCENE_PATH);
        step();
        return hub();
    }
    HubScreen* hub_or_null() { return dynamic_cast<HubScreen*>(tree.current_scene()); }
    HubScreen& hub() { return *hub_or_null(); }
    bool on_run_scene() const { return tree.current_scene_path() == HubScreen::RUN_SCENE_PATH; }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            gui().set_visible_size(services->get<Display>().visible_size());
            gui().layout();
            tree.step(1.0 / 60.0);
            clock().advance(1.0 / 60.0);
            input().end_frame();
            gui().layout();
        }
    }
    void run_for(double s) { step(int(s * 60 + 0.5)); }
    // In a run: the figure falls for good and the death sequence plays up to the end screen.
    void fall() {
        gm().player_invincible = false;
        gm().has_second_chance = false;
        gm().take_damage(1e12);
        ASSERT_TRUE(gm().is_dead);
        run_for(1.6);
    }
    void tap(Vec2 at) {
        for (bool pressed : {true, false}) {
            InputEvent ev;
            ev.type = InputEvent::Type::Touch;
            ev.pressed = pressed;
            ev.position = at;
            input().dispatch(ev);
        }
    }
    // Taps the middle of a control as a finger would.
    // A control the player can see has been laid out and drawn once first.
    void tap(const Control* c) {
        ASSERT_NE(c, nullptr);
        gui().set_visible_size(services->get<Display>().visible_size());
        gui().layout();
        const Rect r = c->global_rect();
        tap(r.position + r.size * 0.5);
    }
    void type(const std::string& text) {
        InputEvent ev;
        ev.type = InputEvent::Type::Text;
        ev.text = text;
        input().dispatch(ev);
    }
    // A press and its release; true when the press was claimed.
    bool key(int code) {
        bool claimed = false;
        for (bool pressed : {true, false}) {
            InputEvent ev;
            ev.type = InputEvent::Type::Key;
            ev.pressed = pressed;
            ev.key = code;
            input().dispatch(ev);
            if (pressed) claimed = ev.handled;
        }
        return claimed;
    }
    // Back as the player presses it: Escape.
    bool escape() { return key(keys::ESCAPE); }
    PixelImage shot(const std::string& path) {
        Display& d = services->get<Display>();
        gui().layout();
        d.begin_frame();
        d.draw(tree.root());
        EXPECT_TRUE(d.save_png(path));
        return d.read_pixels();
    }
};

// The first button under `root` whose text is `text`, or null.
inline Button* find_button(Node* root, const std::string& text) {
    if (!root) return nullptr;
    if (auto* b = dynamic_cast<Button*>(root); b && b->text == text && !b->is_queued_for_deletion())
        return b;
    for (auto& c : root->children())
        if (Button* found = find_button(c.get(), text)) return found;
    return nullptr;
}

inline Label* find_label(Node* root, const std::string& text) {
    if (!root) return nullptr;
    if (auto* l = dynamic_cast<Label*>(root); l && l->text == text && !l->is_queued_for_deletion())
        return l;
    for (auto& c : root->children())
        if (Label* found = find_label(c.get(), text)) return found;
    return nullptr;
}

}  // namespace velk::test
