// The start-up cloud check meeting a copy with a ten-megabyte text: the hub opens, its check
// finds the copy ahead and shows the conflict dialog, the player keeps the cloud copy; each
// frame is stepped, laid out and drawn headless. Reported:
// the worst frame's CPU time on the game's thread from the hub's opening to a second after
// the choice, and the worst of the frames in which the desktop stand-in of the game services
// read no snapshot file. The cloud folder is the stand-in's real folder on the disk.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "app/app.h"
#include "engine/media/display.h"
#include "engine/media/input.h"
#include "engine/resources.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "engine/ui/gui.h"
#include "hub/cloud_conflict_dialog.h"
#include "hub/hub_screen.h"
#include "platform/desktop_game_services.h"
#include "platform/play_games_manager.h"
#include "profile/save_manager.h"
#include "screen_bench.h"

namespace velk::bench {
namespace {

enum HugeText { NONE, DEVICE_NAME, PLAYER_NAME, UPGRADE_ID, RECORD_VALUE, OTHER_PROFILE };
const char* const HUGE_TEXT_NAMES[] = {"none", "device_name", "player_name", "upgrade_id",
                                       "record_value", "other_profile"};

std::string snapshot_file(HugeText which) {
    const std::string huge(10 << 20, 'x');
    Json copy = {{"has_played", true},
                 {"simulations_completed", 5},
                 {"collected_equipment_ids", {"item_0", "item_1"}},
                 {"endergy_purchases", {{"end_a", 3}}},
                 {"player_name", "Alpha"},
                 {"play_seconds", 100}};
    Json meta = {{"unique_name", PlayGamesManager::SAVE_FILE_NAME},
                 {"progress_value", 5000},
                 {"last_modified_ms", 1767225600000},
                 {"played_time_ms", 0},
                 {"device_name", "Phone A"},
                 {"description", PlayGamesManager::SAVE_DESCRIPTION}};
    switch (which) {
        case DEVICE_NAME: meta["device_name"] = huge; break;
        case PLAYER_NAME: copy["player_name"] = huge; break;
        case UPGRADE_ID: copy["endergy_purchases"][huge] = 3; break;
        case RECORD_VALUE: copy["yesterday_pool_data"] = {{"results", huge}}; break;
        case OTHER_PROFILE: copy["inactive_profile"] = {{"daily_best_date", huge}}; break;
        case NONE: break;
    }
    return to_json_text(Json{{"meta", meta}, {"content", to_json_text(copy)}});
}

struct CloudHub {
    std::string folder;
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
    Platform platform = Platform::for_tests(capture, 7);
    SceneTree tree;
    std::unique_ptr<Services> services;

    explicit CloudHub(const std::string& cloud_folder) : folder(cloud_folder) {
        platform.resources = std::make_unique<DirResources>(VELK_SOURCE_DIR);
        auto& data = static_cast<MemoryDataDir&>(*platform.data);
        data.write("online_settings.json", "{}");
        data.write(DesktopGameServices::SETTINGS_FILE,
                   to_json_text(Json{{"cloud_folder", folder}, {"device_name", "B"}}));
        services = std::make_unique<Services>(platform, &tree);
        create_media_services(*services, true);
        create_services(*services);
        register_scenes(tree, *services);
        auto& save = services->get<SaveManager>();
        save.simulations_completed = 2;
        save.has_played = true;
        save.save_data();
        save.flush();
        tree.step(0);
    }
    ~CloudHub() {
        while (tree.root()->child_count() > 0) tree.root()->remove_child(tree.root()->child(0));
        services.reset();
    }
    void step() {
        Gui& gui = services->get<Gui>();
        gui.set_visible_size(services->get<Display>().visible_size());
        gui.layout();
        tree.step(1.0 / 60.0);
        static_cast<ManualClock&>(*platform.clock).advance(1.0 / 60.0);
        services->get<Input>().end_frame();
        gui.layout();
        Display& d = services->get<Display>();
        d.begin_frame();
        d.draw(tree.root());
        d.present();
    }
    // Requests to the desktop stand-in of the game services (each one a read of the snapshot).
    int stand_in_requests() {
        auto* gs = dynamic_cast<DesktopGameServices*>(
            services->get<PlayGamesManager>().game_services());
        using R = DesktopGameServices::Request;
        return gs ? gs->requests(R::List) + gs->requests(R::Load) + gs->requests(R::Save) : 0;
    }
    CloudConflictDialog* dialog() {
        auto* hub = dynamic_cast<HubScreen*>(tree.current_scene());
        Popup* p = hub ? hub->popup() : nullptr;
        return p ? dynamic_cast<CloudConflictDialog*>(p->find_child("CloudConflictDialog"))
                 : nullptr;
    }
};

void BM_CloudConflictWithAHugeText(benchmark::State& state) {
    const auto which = static_cast<HugeText>(state.range(0));
    std::string tmpl = (std::filesystem::temp_directory_path() / "velk-bench-XXXXXX").string();
    const std::string folder = ::mkdtemp(tmpl.data());
    const std::string file = snapshot_file(which);
    double worst = 0.0, longest_line = 0.0;
    int frames = 0, requests = 0;
    bool shown = false;
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(folder + "/velk-save-v1.snapshot.json", std::ios::binary) << file;
        auto game = std::make_unique<CloudHub>(folder);
        game->capture->lines.clear();
        state.ResumeTiming();
        worst = 0.0;
        frames = 0;
        auto frame = [&] {
            const double t0 = thread_cpu_ms();
            game->step();
            worst = std::max(worst, thread_cpu_ms() - t0);
            ++frames;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        game->tree.change_scene_now(HubScreen::SCENE_PATH);
        frame();
        for (int i = 0; i < 600 && !game->dialog(); ++i) frame();
        shown = game->dialog() != nullptr;
        if (shown) {
            game->dialog()->keep_cloud_button()->press();
            for (int i = 0; i < 60; ++i) frame();
        }
        requests = game->stand_in_requests();
        state.PauseTiming();
        for (const std::string& l : game->capture->lines)
            longest_line = std::max(longest_line, double(l.size()));
        game.reset();
        state.ResumeTiming();
    }
    std::filesystem::remove_all(folder);
    state.SetLabel(std::string(HUGE_TEXT_NAMES[which]) + (shown ? "" : " (no dialog)"));
    state.counters["worst_frame_cpu_ms"] = worst;
    state.counters["frames"] = frames;
    state.counters["stand_in_requests"] = requests;
    state.counters["longest_log_line"] = longest_line;
}
BENCHMARK(BM_CloudConflictWithAHugeText)
    ->DenseRange(NONE, OTHER_PROFILE)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The player's load from the cloud (the options' button, past its confirmation) of a copy
// with a ten-megabyte text written by another device after the hub opened: the worst frame's
// CPU time from the ask to a second after the answer, every frame counted.
void BM_CloudLoadOfAHugeCopy(benchmark::State& state) {
    const auto which = static_cast<HugeText>(state.range(0));
    std::string tmpl = (std::filesystem::temp_directory_path() / "velk-bench-XXXXXX").string();
    const std::string folder = ::mkdtemp(tmpl.data());
    const std::string file = snapshot_file(which);
    double worst = 0.0;
    int frames = 0, answers = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(folder + "/velk-save-v1.snapshot.json");
        auto game = std::make_unique<CloudHub>(folder);
        game->tree.change_scene_now(HubScreen::SCENE_PATH);
        for (int i = 0; i < 300; ++i) game->step();  // signed in, the start-up check settled
        std::ofstream(folder + "/velk-save-v1.snapshot.json", std::ios::binary) << file;
        PlayGamesManager& pgm = game->services->get<PlayGamesManager>();
        Lifetime life;
        answers = 0;
        pgm.cloud_load_completed_signal.connect(life, [&](bool) { ++answers; });
        state.ResumeTiming();
        worst = 0.0;
        frames = 0;
        auto frame = [&] {
            const double t0 = thread_cpu_ms();
            game->step();
            worst = std::max(worst, thread_cpu_ms() - t0);
            ++frames;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        const double t0 = thread_cpu_ms();
        pgm.load_from_cloud();
        worst = thread_cpu_ms() - t0;  // the ask's own frame work
        for (int i = 0; i < 600 && answers == 0; ++i) frame();
        for (int i = 0; i < 60; ++i) frame();
        state.PauseTiming();
        game.reset();
        state.ResumeTiming();
    }
    std::filesystem::remove_all(folder);
    state.SetLabel(std::string(HUGE_TEXT_NAMES[which]) + (answers ? "" : " (no answer)"));
    state.counters["worst_frame_cpu_ms"] = worst;
    state.counters["frames"] = frames;
}
BENCHMARK(BM_CloudLoadOfAHugeCopy)
    ->DenseRange(NONE, OTHER_PROFILE)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velk::bench
