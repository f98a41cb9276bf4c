// The hub's frame CPU time while an answer of the backend arrives: the real hub scene over the
// game's services, signed in to a local velk-backend on a loopback port, asks for a ranking,
// yesterday's pool results or the speedrun board, and each frame's CPU time on the main thread
// is measured until the answer has been shown. A normal answer (the store's own) runs beside
// answers no request can honestly return (a 100k-row ranking, megabyte names, 100k-row pool
// results, a 100k-row board) and long ones it can (a top 50 just under its bound, the results
// of a pool of 1,000), in the same run. The figure is the worst frame (manual time);
// `frames` and `answer_MB` tell how many frames it took and how long the injected body was (0:
// the store's own answer), `refused` whether the client refused it. Left out:
// drawing (the same for every answer), and the network's own time, which is not the frame's.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/app.h"
#include "engine/media/display.h"
#include "engine/media/input.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "engine/ui/gui.h"
#include "hub/hub_screen.h"
#include "hub/multiplayer_tab.h"
#include "online/firebase.h"
#include "online/speedrun.h"
#include "online/store_values.h"
#include "profile/save_manager.h"
#include "velk-backend/server/backend_server.h"

using namespace velk;

namespace {

constexpr const char* API_KEY = "velk-bench-key-0123456789";

double thread_cpu_s() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

std::string settings_for(const std::string& base) {
    return to_json_text(Json{{"api_key", API_KEY},
                             {"project_id", "velk-bench"},
                             {"auth_host", base},
                             {"token_host", base},
                             {"firestore_host", base},
                             {"functions_base_url", base + "/functions/"},
                             {"ca_file", ""},
                             {"request_timeout_s", 20}});
}

backend::ServerOptions server_options() {
    backend::ServerOptions o;
    o.api_key = API_KEY;
    o.store.project_id = "velk-bench";
    return o;
}

// A ":runQuery" answer of `n` score rows; the first `long_names` rows carry names of
// `long_bytes` bytes.
std::string ranking_answer(size_t n, size_t long_names, size_t long_bytes = 1 << 20) {
    std::string out = "[";
    const std::string big(long_bytes, 'x');
    for (size_t i = 0; i < n; ++i) {
        const std::string id = "member" + std::to_string(i);
        if (i) out += ",";
        out += R"({"document":{"name":"projects/velk-bench/databases/(default)/documents/pools/p/scores/)" +
               id + R"(","fields":{"player_name":{"stringValue":")" +
               (i < long_names ? big : "p" + id) + R"("},"max_level":{"integerValue":")" +
               std::to_string(1000000 - i) + R"("},"user_id":{"stringValue":")" + id +
               R"("}}},"readTime":"2026-03-02T10:00:00Z"})";
    }
    return out + "]";
}

// A results document of `n` rows; the fourth is the player's.
std::string results_answer(size_t n, const std::string& own_id) {
    std::string rows;
    for (size_t i = 0; i < n; ++i) {
        if (i) rows += ",";
        rows += R"({"mapValue":{"fields":{"user_id":{"stringValue":")" +
                (i == 3 ? own_id : "member" + std::to_string(i)) +
                R"("},"player_name":{"stringValue":"p"},"max_level":{"integerValue":"1"},)" +
                R"("rank":{"integerValue":")" + std::to_string(i + 1) +
                R"("},"endergy_reward":{"integerValue":"5"},"promoted":{"booleanValue":false}}}})";
    }
    return R"({"name":"projects/velk-bench/databases/(default)/documents/pools/y/results/rankings",)"
           R"("fields":{"rankings":{"arrayValue":{"values":[)" +
           rows + R"(]}},"resolved_by":{"stringValue":"someone"}}})";
}

// A speedrun board of `n` top rows, as the function answers it.
std::string board_answer(size_t n) {
    std::string top;
    for (size_t i = 0; i < n; ++i) {
        if (i) top += ",";
        top += R"({"rank":)" + std::to_string(i + 1) + R"(,"uid":"u)" + std::to_string(i) +
               R"(","name":"runner)" + std::to_string(i) + R"(","level":)" +
               std::to_string(5000 - double(i) * 0.01) + R"(,"reached_s":100.5})";
    }
    return R"({"result":{"status":"ok","week":"2026-02-23","variant":"a","altered":false,)"
           R"("total":)" +
           std::to_string(n) + R"(,"bands":[],"top":[)" + top + R"(],"me":null}})";
}

// The game over the local backend with the hub open, signed in, leagues unlocked.
struct OnlineHub {
    backend::BackendServer server{server_options()};
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
    Platform platform = Platform::for_tests(capture, 7);
    SceneTree tree;
    std::unique_ptr<Services> services;
    bool ready = false;

    OnlineHub() {
        platform.log->set_quiet(true);
        server.start();
        platform.resources = std::make_unique<DirResources>(VELK_SOURCE_DIR);
        static_cast<MemoryDataDir&>(*platform.data)
            .write("online_settings.json", settings_for(server.base_url()));
        static_cast<ManualClock&>(*platform.clock).set_unix_time(1772409600.0 + 36000.0);
        services = std::make_unique<Services>(platform, &tree);
        create_media_services(*services, true);
        create_services(*services);
        register_scenes(tree, *services);
        auto& save = services->get<SaveManager>();
        save.simulations_completed = 1;
        save.has_played = true;
        save.player_name = "Ada";
        fb().player_name = "Ada";
        ready = pump_until([this] { return fb()._profile_loaded_ok; }, 10.0);
        tree.change_scene_now(HubScreen::SCENE_PATH);
        step();
        // What the hub asks when it opens (the pool check, a pool to join) settles first.
        ready = ready && pump_until([] { return true; }, 10.0);
        for (int i = 0; i < 60; ++i) step();
    }
    ~OnlineHub() {
        while (tree.root()->child_count() > 0) tree.root()->remove_child(tree.root()->child(0));
        services.reset();
        server.stop();
    }
    Firebase& fb() { return services->get<Firebase>(); }
    HubScreen& hub() { return *dynamic_cast<HubScreen*>(tree.current_scene()); }
    bool idle() {
        auto* http = services->find<HttpClient>();
        return !http || http->in_flight() == 0;
    }
    // One frame of the hub, as the game's loop runs it (drawing left out).
    void step() {
        Gui& gui = services->get<Gui>();
        gui.set_visible_size(services->get<Display>().visible_size());
        gui.layout();
        tree.step(1.0 / 60.0);
        static_cast<ManualClock&>(*platform.clock).advance(1.0 / 60.0);
        services->get<Input>().end_frame();
        gui.layout();
    }
    bool pump_until(const std::function<bool()>& done, double max_real_s) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(max_real_s);
        while (std::chrono::steady_clock::now() < until) {
            if (done() && idle()) return true;
            step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Frames until `done` holds and nothing is in flight, then half a second more (what the
    // answer's screens do on the frames after it); the worst frame's CPU seconds, or -1.
    double worst_frame_until(const std::function<bool()>& done, int* frames) {
        double worst = 0;
        int after = -1;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        *frames = 0;
        while (std::chrono::steady_clock::now() < until) {
            const double t0 = thread_cpu_s();
            step();
            worst = std::max(worst, thread_cpu_s() - t0);
            ++*frames;
            if (after < 0 && done() && idle()) after = 30;
            if (after >= 0 && after-- == 0) return worst;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return -1;
    }
};

enum Case {
    POOL_NORMAL,
    POOL_100K_ROWS,
    POOL_MB_NAMES,
    RESULTS_NORMAL,
    RESULTS_100K_ROWS,
    BOARD_NORMAL,
    BOARD_100K_ROWS,
    // Long, yet within what the request can return: read off the frame.
    POOL_AT_BOUND,
    RESULTS_1000_ROWS,
};

void BM_HubFrameWhileAnAnswerArrives(benchmark::State& state) {
    const auto which = Case(state.range(0));
    double bytes = 0;
    int frames = 0;
    bool refused = false;
    bool paid = false;
    for (auto _ : state) {
        OnlineHub env;
        if (!env.ready) {
            state.SkipWithError("the hub did not sign in to the local backend");
            return;
        }
        Firebase& fb = env.fb();
        std::function<bool()> done;
        std::function<void()> ask;
        std::string body;
        auto put = [&](const std::string& path, const Json& fields) {
            env.server.with_store([&](backend::BackendStore& s) {
                s.put_document(path, fields);
                return 0;
            });
        };
        const bool pool = which <= POOL_MB_NAMES || which == POOL_AT_BOUND;
        const bool results =
            which == RESULTS_NORMAL || which == RESULTS_100K_ROWS || which == RESULTS_1000_ROWS;
        if (pool) {
            // The multiplayer tab's current pool, as the player opens it.
            put("pools/p", {{"date", store::string_value("2026-03-02")},
                            {"tier_group", store::integer_value(0)}});
            for (int i = 0; i < 50; ++i)
                put("pools/p/scores/member" + std::to_string(i),
                    {{"player_name", store::string_value("player" + std::to_string(i))},
                     {"max_level", store::integer_value(1000 - i)},
                     {"user_id", store::string_value("member" + std::to_string(i))}});
            fb.current_pool_id = "p";
            if (which == POOL_100K_ROWS) body = ranking_answer(100000, 0);
            if (which == POOL_MB_NAMES) body = ranking_answer(50, 10);
            // 50 rows of 11 KB: just under the bound of a top-50 read.
            if (which == POOL_AT_BOUND) body = ranking_answer(50, 50, 11 * 1024);
            auto emitted = std::make_shared<bool>(false);
            fb.pool_rankings_received.connect(
                [emitted](std::vector<RankingEntry>, std::string, int64_t) { *emitted = true; });
            fb._last_pool_rankings_fetch_ms = 0;
            fb._cached_pool_rankings_ready = false;
            // The tab's own first read gets the store's answer.
            env.hub()._switch_tab(HubScreen::Tab::MULTI);
            env.pump_until([emitted] { return *emitted; }, 10.0);
            *emitted = false;
            fb._last_pool_rankings_fetch_ms = 0;
            if (!body.empty()) env.server.add_fault({":runQuery", "POST", 200, 0.0, false, 1, body});
            ask = [&env] { env.hub().multi_tab()->select(MultiplayerTab::MultiSub::CURRENT); };
            done = [emitted] { return *emitted; };
        } else if (results) {
            // Yesterday's pool, resolved: the results are read and paid when the hub checks.
            put("pools/y", {{"date", store::string_value("2026-03-01")},
                            {"resolved", store::bool_value(true)},
                            {"tier_group", store::integer_value(0)}});
            Json rows = Json::array();
            for (int i = 0; i < 20; ++i)
                rows.push_back(store::map_value(
                    {{"user_id", store::string_value(i == 3 ? fb.user_id
                                                            : "member" + std::to_string(i))},
                     {"player_name", store::string_value("player" + std::to_string(i))},
                     {"max_level", store::integer_value(100 - i)},
                     {"rank", store::integer_value(i + 1)},
                     {"endergy_reward", store::integer_value(i < 2 ? 25 : 20)},
                     {"promoted", store::bool_value(i < 2)}}));
            put("pools/y/results/rankings", {{"rankings", store::array_value(rows)}});
            if (which == RESULTS_100K_ROWS) body = results_answer(100000, fb.user_id);
            if (which == RESULTS_1000_ROWS) body = results_answer(1000, fb.user_id);
            if (!body.empty())
                env.server.add_fault({"/results/rankings", "GET", 200, 0.0, false, 1, body});
            fb.current_pool_id = "y";
            ask = [&fb] { fb.check_yesterday_pool(); };
            done = [&fb] { return !fb._resolving_yesterday; };
        } else {
            body = board_answer(which == BOARD_NORMAL ? 50 : 100000);
            env.server.add_fault({"/functions/speedrunBoard", "POST", 200, 0.0, false, 1, body});
            auto updated = std::make_shared<bool>(false);
            Speedrun& sr = env.services->get<Speedrun>();
            sr.board_updated.connect([updated] { *updated = true; });
            ask = [&sr] { sr.fetch_board(true); };
            done = [updated] { return *updated; };
        }
        bytes = double(body.size());
        ask();
        const double worst = env.worst_frame_until(done, &frames);
        if (worst < 0) {
            state.SkipWithError("the answer never arrived");
            return;
        }
        state.SetIterationTime(worst);
        refused = env.capture->contains("trop longue");
        paid = !env.services->get<SaveManager>().last_rewarded_pool_id.empty();
    }
    state.counters["frames"] = frames;
    state.counters["answer_MB"] = bytes / 1e6;
    // Whether the client refused the body, and (pool results) whether it paid from it.
    state.counters["refused"] = refused;
    if (which == RESULTS_NORMAL || which == RESULTS_100K_ROWS || which == RESULTS_1000_ROWS)
        state.counters["paid"] = paid;
}
BENCHMARK(BM_HubFrameWhileAnAnswerArrives)
    ->ArgName("case")
    ->DenseRange(POOL_NORMAL, RESULTS_1000_ROWS)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
