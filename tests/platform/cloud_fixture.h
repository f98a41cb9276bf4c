#pragma once
// A device for the cloud-save sync: its own data folder, clock, scene tree and save store, the
// desktop game services over a cloud folder, and `PlayGamesManager`. Time moves only when the
// test steps it; every wait is bounded in steps.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene_tree.h"
#include "engine/services.h"
#include "platform/desktop_game_services.h"
#include "platform/play_games_manager.h"
#include "profile/save_manager.h"
#include "support/profile_env.h"

namespace velk::test {

using Req = DesktopGameServices::Request;
using Scripted = DesktopGameServices::Scripted;
using Kind = DesktopGameServices::Scripted::Kind;

// A save object as a played device would hold it.
inline Json played_save(int64_t sims, int64_t equipment = 0, int64_t purchases = 0) {
    Json s = Json::object();
    s["has_played"] = true;
    s["simulations_completed"] = sims;
    Json ids = Json::array();
    for (int64_t i = 0; i < equipment; ++i) ids.push_back("item_" + std::to_string(i));
    s["collected_equipment_ids"] = ids;
    s["endergy_purchases"] = Json{{"end_a", purchases}};
    s["play_seconds"] = 100;
    return s;
}

class CloudDevice {
public:
    // `cloud` null: a fresh in-memory cloud folder.
    explicit CloudDevice(std::unique_ptr<DataDir> cloud = nullptr, std::string device = "Desktop")
        : platform(Platform::for_tests(capture)), services(platform, &tree) {
        services.add_ref<SaveSummaryRules>(rules);
        services.emplace<SaveManager>(services);
        cloud_ = cloud ? std::move(cloud) : std::make_unique<MemoryDataDir>();
        device_ = std::move(device);
    }
    ~CloudDevice() { services.clear(); }

    // Creates the manager; its start-up asks whether the player is signed in.
    PlayGamesManager& start(bool with_services = true) {
        std::unique_ptr<DesktopGameServices> gs;
        if (with_services) {
            gs = std::make_unique<DesktopGameServices>(services, std::move(cloud_), device_);
            gs_ = gs.get();
        }
        auto& m = services.emplace<PlayGamesManager>(services, std::move(gs));
        services.add_ref<CloudLoadEvents>(m);
        return m;
    }
    // Started, signed in and with the start-up check settled.
    PlayGamesManager& start_checked() {
        PlayGamesManager& m = start();
        run(0.2);
        m.startup_cloud_check();
        EXPECT_TRUE(run_until([&] { return !m.is_startup_check_running(); }, 30.0));
        return m;
    }
    PlayGamesManager& pgm() { return services.get<PlayGamesManager>(); }
    DesktopGameServices& gs() { return *gs_; }
    SaveManager& save() { return services.get<SaveManager>(); }
    MemoryDataDir& files() { return static_cast<MemoryDataDir&>(*platform.data); }
    ManualClock& clock() { return static_cast<ManualClock&>(*platform.clock); }

    // Puts `obj` in place as the device's save file and loads it.
    void use_save(const Json& obj) {
        save()._atomic_write(save().SAVE_PATH, to_json_text(obj), true);
        save().load_data();
        save().launch_saved_at = save().saved_at;
    }
    // Puts `obj` in the cloud as another device's upload.
    void put_cloud(const Json& obj, int64_t progress, int64_t modified_ms,
                   const std::string& device = "Other") {
        SnapshotMeta m{std::string(PlayGamesManager::SAVE_FILE_NAME),
                       progress,
                       modified_ms,
                       0,
                       device,
                       "VELK! Save Data"};
        Json file = {{"meta",
                      {{"unique_name", m.unique_name},
                       {"progress_value", m.progress_value},
                       {"last_modified_ms", m.last_modified_ms},
                       {"played_time_ms", 0},
                       {"device_name", m.device_name},
                       {"description", m.description}}},
                     {"content", to_json_text(obj)}};
        cloud().write("velk-save-v1.snapshot.json", to_json_text(file));
    }
    std::optional<Json> cloud_content() {
        auto text = cloud().read("velk-save-v1.snapshot.json");
        if (!text) return std::nullopt;
        auto parsed = parse_json(*text);
        auto content = parse_json(json_str(*parsed.value, "content"));
        return content.value;
    }
    DataDir& cloud() { return gs_ ? gs_->cloud() : *cloud_; }
    int64_t weight_of(const Json& obj) { return save().summarize_save(obj).weight; }

    // Steps game time in frames of `dt`.
    void run(double seconds, double dt = 0.05) {
        for (double t = 0; t < seconds - 1e-9; t += dt) {
            clock().advance(dt);
            tree.step(dt);
        }
    }
    bool run_until(const std::function<bool()>& done, double max_s = 30.0) {
        for (double t = 0; t < max_s; t += 0.05) {
            if (done()) return true;
            run(0.05);
        }
        return done();
    }
    bool logged(const std::string& needle) const { return capture->contains(needle); }

    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
    FakeSummaryRules rules;
    Platform platform;
    SceneTree tree;
    Services services;

private:
    std::unique_ptr<DataDir> cloud_;
    std::string device_;
    DesktopGameServices* gs_ = nullptr;
};

// Records every emission of a signal.
template <class... A>
struct Recorder {
    std::vector<std::tuple<std::decay_t<A>...>> calls;
    Lifetime life;
    explicit Recorder(Signal<A...>& s) {
        s.connect(life, [this](A... a) { calls.emplace_back(a...); });
    }
    size_t size() const { return calls.size(); }
};

}  // namespace velk::test
