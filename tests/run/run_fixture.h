#pragma once
// The run scene over the game's own services and resources, in memory, with a manual clock and a
// seeded random source; `step` runs frames of the scene tree.
#include <gtest/gtest.h>

#include <memory>

#include "app/app.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "profile/save_manager.h"
#include "rules/bosses.h"
#include "rules/game_manager.h"
#include "run/enemy.h"
#include "run/player.h"
#include "run/run_hud.h"
#include "run/run_scene.h"

namespace velk::test {

struct RunEnv {
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
    Platform platform;
    SceneTree tree;
    std::unique_ptr<Services> services;

    explicit RunEnv(uint64_t seed = 7) : platform(Platform::for_tests(capture, seed)) {
        platform.resources = std::make_unique<DirResources>(VELK_SOURCE_DIR);
        services = std::make_unique<Services>(platform, &tree);
        create_services(*services);
        register_scenes(tree, *services);
        tree.step(0);  // the rules' start-up frame
    }
    ~RunEnv() {
        while (tree.root()->child_count() > 0) tree.root()->remove_child(tree.root()->child(0));
        services.reset();
    }

    GameManager& gm() { return services->get<GameManager>(); }
    SaveManager& save() { return services->get<SaveManager>(); }
    ManualClock& clock() { return static_cast<ManualClock&>(*platform.clock); }
    MemoryDataDir& files() { return static_cast<MemoryDataDir&>(*platform.data); }

    // Opens the run scene now; `played` skips the very first run's basic-shot start.
    RunScene& open(bool resume = false, bool played = true) {
        save().has_played = played;
        gm().resuming_run = resume;
        tree.change_scene_now(RUN_SCENE_PATH);
        // The stand-in takes the first choice of every offer; choice-screen tests turn it off.
        if (scene().hud()) scene().hud()->auto_pick = true;
        return scene();
    }
    RunScene& scene() { return *static_cast<RunScene*>(tree.current_scene()); }
    void step(double dt = 1.0 / 60.0, int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            tree.step(dt);
            clock().advance(dt);
        }
    }
    // Seconds of frames at 60 per second.
    void run_for(double seconds) { step(1.0 / 60.0, static_cast<int>(seconds * 60.0 + 0.5)); }
    int count_log(const std::string& needle) const {
        int n = 0;
        for (auto& l : capture->lines)
            if (l.find(needle) != std::string::npos) ++n;
        return n;
    }
};

}  // namespace velk::test
