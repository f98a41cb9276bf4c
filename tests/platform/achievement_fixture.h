#pragma once
// A device for the achievements: its own data folder, clock, scene tree and save store, and
// either the Game Center stand-in or the Android bridge of the desktop game services.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/scene_tree.h"
#include "engine/services.h"
#include "platform/achievements.h"
#include "platform/desktop_game_center.h"
#include "platform/desktop_game_services.h"
#include "platform/play_games_manager.h"
#include "profile/save_manager.h"
#include "support/profile_env.h"

namespace velk::test {

class AchievementDevice {
public:
    enum class With { Nothing, GameCenter, Android };

    explicit AchievementDevice(With with = With::Nothing)
        : platform(Platform::for_tests(capture)), services(platform, &tree) {
        services.add_ref<SaveSummaryRules>(rules);
        services.add_ref<LeagueAccount>(league);
        services.emplace<SaveManager>(services);
        std::unique_ptr<GameServices> gs;
        if (with == With::Android) {
            auto d =
                std::make_unique<DesktopGameServices>(services, std::make_unique<MemoryDataDir>());
            d->latency_s = 0.1;
            play = d.get();
            gs = std::move(d);
        }
        services.emplace<PlayGamesManager>(services, std::move(gs));
        std::unique_ptr<GameCenterBridge> bridge;
        if (with == With::GameCenter) {
            auto g =
                std::make_unique<DesktopGameCenter>(clock(), std::make_unique<MemoryDataDir>());
            gc = g.get();
            bridge = std::move(g);
        }
        services.emplace<Achievements>(services, std::move(bridge));
        run(0.3);  // the Android sign-in answer
    }
    ~AchievementDevice() { services.clear(); }

    Achievements& ach() { return services.get<Achievements>(); }
    SaveManager& save() { return services.get<SaveManager>(); }
    PlayGamesManager& pgm() { return services.get<PlayGamesManager>(); }
    MemoryDataDir& files() { return static_cast<MemoryDataDir&>(*platform.data); }
    ManualClock& clock() { return static_cast<ManualClock&>(*platform.clock); }
    // Writes to the data folder so far (a save is one or more of them).
    int writes() { return files().writes; }

    void run(double seconds, double dt = 0.05) {
        for (double t = 0; t < seconds - 1e-9; t += dt) {
            clock().advance(dt);
            tree.step(dt);
        }
    }
    bool logged(const std::string& needle) const { return capture->contains(needle); }

    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
    FakeSummaryRules rules;
    FakeLeague league;
    Platform platform;
    SceneTree tree;
    Services services;
    DesktopGameCenter* gc = nullptr;
    DesktopGameServices* play = nullptr;
};

}  // namespace velk::test
