// The network's share of the hub's frames over TLS: the real game signs in to a local
// velk-backend on a loopback port, opens the hub, then starts three requests in one frame (the
// current pool's ranking, the check of the previous pool, the speedrun board), as over plain
// HTTP, over HTTPS trusting the system's bundle alone (a shipped game: the backend's certificate
// stands in the bundle) and over HTTPS trusting the system's bundle and the backend's own
// certificate as the extra file (the local backend). Each frame's CPU time on the main thread is
// measured, and within it the HTTP client's own: its `start` calls and its poll, less the
// completions the poll runs (the game's work on the answers).
// The figure is the worst frame from the three requests' frame until half a second after the
// last answer (manual time); `worst_net_ms` is the most the client took of one frame over the
// whole run (the start-up's requests too), `startup_net_ms` the same over the start-up alone,
// `three_frame_ms` the frame that started the three requests.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "app/app.h"
#include "engine/media/display.h"
#include "engine/media/input.h"
#include "engine/net/http_client.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "engine/ui/gui.h"
#include "hub/hub_screen.h"
#include "hub/multiplayer_tab.h"
#include "online/firebase.h"
#include "online/speedrun.h"
#include "online/store_values.h"
#include "profile/save_manager.h"
#include "screen_bench.h"
#include "velk-backend/server/backend_server.h"
#include "velk-backend/server/self_certificate.h"

using namespace velk;

namespace {

constexpr const char* API_KEY = "velk-bench-key-0123456789";
// Debian's system bundle, the one libcurl trusts by default there.
constexpr const char* SYSTEM_BUNDLE = "/etc/ssl/certs/ca-certificates.crt";

enum Transport { PLAIN_HTTP, TLS_SYSTEM_BUNDLE, TLS_BUNDLE_AND_EXTRA };

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The client's own CPU time on the main thread: its `start` calls and its polls, less the
// completions they run.
class TimedHttp final : public HttpClient {
public:
    explicit TimedHttp(std::unique_ptr<HttpClient> real) : real_(std::move(real)) {}
    HttpRequestId start(HttpRequest request, HttpCallback done, std::string* error) override {
        const double t0 = bench::thread_cpu_ms();
        HttpCallback timed = [this, done = std::move(done)](const HttpResponse& r) {
            const double c0 = bench::thread_cpu_ms();
            if (done) done(r);
            callbacks_ms_ += bench::thread_cpu_ms() - c0;
        };
        HttpRequestId id = real_->start(std::move(request), std::move(timed), error);
        net_ms += bench::thread_cpu_ms() - t0;
        return id;
    }
    void cancel(HttpRequestId id) override { real_->cancel(id); }
    bool busy(HttpRequestId id) const override { return real_->busy(id); }
    size_t in_flight() const override { return real_->in_flight(); }
    void poll() override {
        const double t0 = bench::thread_cpu_ms();
        const double cb0 = callbacks_ms_;
        real_->poll();
        net_ms += (bench::thread_cpu_ms() - t0) - (callbacks_ms_ - cb0);
    }

    double net_ms = 0;  // since the caller last cleared it

private:
    std::unique_ptr<HttpClient> real_;
    double callbacks_ms_ = 0;
};

// A folder of its own under the system's temporary folder, removed with it.
struct ScratchDir {
    std::filesystem::path path;
    ScratchDir() {
        path = std::filesystem::temp_directory_path() /
               ("velk-tls-bench-" + std::to_string(::getpid()) + "-" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(path);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string file(const std::string& name) const { return (path / name).string(); }
};

// The game over the local backend, signing in and opening the hub; every frame measured.
struct TlsHub {
    Transport transport;
    ScratchDir dir;
    std::unique_ptr<backend::BackendServer> server;
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
    Platform platform = Platform::for_tests(capture, 7);
    SceneTree tree;
    std::unique_ptr<Services> services;
    TimedHttp* http = nullptr;
    std::string error;
    double worst_net_ms = 0;

    explicit TlsHub(Transport t) : transport(t) {
        platform.log->set_quiet(true);
        backend::ServerOptions opts;
        opts.api_key = API_KEY;
        opts.store.project_id = "velk-bench";
        CurlHttpOptions client;
        std::string ca_file;
        if (transport != PLAIN_HTTP) {
            opts.cert_file = dir.file("cert.pem");
            opts.key_file = dir.file("key.pem");
            if (!backend::write_self_signed_certificate(opts.cert_file, opts.key_file, 1)) {
                error = "no certificate";
                return;
            }
            if (transport == TLS_SYSTEM_BUNDLE) {
                // The system's bundle with the backend's certificate in it, as a real host's
                // chain is: the bundle alone is trusted, at its real size.
                const std::string bundle = read_text(SYSTEM_BUNDLE);
                if (bundle.empty()) {
                    error = std::string("no system bundle at ") + SYSTEM_BUNDLE;
                    return;
                }
                std::ofstream(dir.file("system.pem"), std::ios::binary)
                    << bundle << "\n"
                    << read_text(opts.cert_file);
                client.system_ca_file = dir.file("system.pem");
            } else {
                ca_file = opts.cert_file;
            }
        }
        server = std::make_unique<backend::BackendServer>(opts);
        if (!server->start()) {
            error = "the backend did not start";
            return;
        }
        const std::string base = server->base_url();
        platform.resources = std::make_unique<DirResources>(VELK_SOURCE_DIR);
        static_cast<MemoryDataDir&>(*platform.data)
            .write("online_settings.json",
                   to_json_text(Json{{"api_key", API_KEY},
                                     {"project_id", "velk-bench"},
                                     {"auth_host", base},
                                     {"token_host", base},
                                     {"firestore_host", base},
                                     {"functions_base_url", base + "/functions/"},
                                     {"ca_file", ca_file},
                                     {"request_timeout_s", 20}}));
        static_cast<ManualClock&>(*platform.clock).set_unix_time(1772409600.0 + 36000.0);
        services = std::make_unique<Services>(platform, &tree);
        // The game's one client, timed: the services find it in place of making their own.
        auto timed = std::make_unique<TimedHttp>(make_curl_http_client(*platform.log, client));
        http = timed.get();
        services->add<HttpClient>(std::move(timed)).attach(tree);
        create_media_services(*services, true);
        create_services(*services);
        register_scenes(tree, *services);
        auto& save = services->get<SaveManager>();
        save.simulations_completed = 1;
        save.has_played = true;
        save.player_name = "Ada";
        fb().player_name = "Ada";
    }
    ~TlsHub() {
        while (tree.root()->child_count() > 0) tree.root()->remove_child(tree.root()->child(0));
        services.reset();
        if (server) server->stop();
    }
    Firebase& fb() { return services->get<Firebase>(); }
    HubScreen& hub() { return *dynamic_cast<HubScreen*>(tree.current_scene()); }
    bool idle() const { return http->in_flight() == 0; }
    // One frame of the game, as its loop runs it (drawing left out); its CPU ms.
    double step(const std::function<void()>& first = nullptr) {
        const double t0 = bench::thread_cpu_ms();
        http->net_ms = 0;
        if (first) first();
        Gui& gui = services->get<Gui>();
        gui.set_visible_size(services->get<Display>().visible_size());
        gui.layout();
        tree.step(1.0 / 60.0);
        static_cast<ManualClock&>(*platform.clock).advance(1.0 / 60.0);
        services->get<Input>().end_frame();
        gui.layout();
        worst_net_ms = std::max(worst_net_ms, http->net_ms);
        return bench::thread_cpu_ms() - t0;
    }
    // Frames until `done` holds and nothing is in flight, then half a second more; the worst
    // frame's CPU ms, or -1 when it never came to that.
    double worst_frame_until(const std::function<bool()>& done, double max_real_s = 20.0) {
        double worst = 0;
        int after = -1;
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(max_real_s);
        while (std::chrono::steady_clock::now() < until) {
            worst = std::max(worst, step());
            if (after < 0 && done() && idle()) after = 30;
            if (after >= 0 && after-- == 0) return worst;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return -1;
    }
};

void BM_HubFramesOverTls(benchmark::State& state) {
    const auto transport = Transport(state.range(0));
    double startup_net = 0, worst_net = 0, three_frame = 0;
    for (auto _ : state) {
        TlsHub env(transport);
        if (!env.error.empty()) {
            state.SkipWithError(env.error.c_str());
            return;
        }
        Firebase& fb = env.fb();
        // The start-up: sign-in and the profile, then the hub and what it asks when it opens.
        if (env.worst_frame_until([&fb] { return fb._profile_loaded_ok; }) < 0) {
            state.SkipWithError("the game did not sign in to the local backend");
            return;
        }
        env.tree.change_scene_now(HubScreen::SCENE_PATH);
        if (env.worst_frame_until([] { return true; }) < 0) {
            state.SkipWithError("the hub's first requests did not settle");
            return;
        }
        // Today's pool with a few scores, its tab open and settled.
        env.server->with_store([](backend::BackendStore& s) {
            s.put_document("pools/p", {{"date", store::string_value("2026-03-02")},
                                       {"tier_group", store::integer_value(0)}});
            for (int i = 0; i < 20; ++i)
                s.put_document("pools/p/scores/member" + std::to_string(i),
                               {{"player_name", store::string_value("p" + std::to_string(i))},
                                {"max_level", store::integer_value(1000 - i)},
                                {"user_id", store::string_value("member" + std::to_string(i))}});
            return 0;
        });
        fb.current_pool_id = "p";
        auto ranked = std::make_shared<bool>(false);
        fb.pool_rankings_received.connect(
            [ranked](std::vector<RankingEntry>, std::string, int64_t) { *ranked = true; });
        fb._last_pool_rankings_fetch_ms = 0;
        env.hub()._switch_tab(HubScreen::Tab::MULTI);
        if (env.worst_frame_until([ranked] { return *ranked; }) < 0) {
            state.SkipWithError("the pool's tab did not settle");
            return;
        }
        startup_net = env.worst_net_ms;
        // Three requests in one frame.
        *ranked = false;
        fb._last_pool_rankings_fetch_ms = 0;
        auto board = std::make_shared<bool>(false);
        Speedrun& sr = env.services->get<Speedrun>();
        sr.board_updated.connect([board] { *board = true; });
        size_t started = 0;
        const double first = env.step([&] {
            const size_t before = env.http->in_flight();
            env.hub().multi_tab()->select(MultiplayerTab::MultiSub::CURRENT);
            fb.check_yesterday_pool();
            sr.fetch_board(true);
            started = env.http->in_flight() - before;
        });
        if (started < 3) {
            state.SkipWithError("the three requests did not start");
            return;
        }
        const double worst = env.worst_frame_until(
            [&] { return *ranked && *board && !fb._resolving_yesterday; });
        if (worst < 0) {
            state.SkipWithError("the three answers never arrived");
            return;
        }
        three_frame = first;
        worst_net = env.worst_net_ms;
        state.SetIterationTime(std::max(first, worst) / 1e3);
    }
    state.counters["worst_net_ms"] = worst_net;
    state.counters["startup_net_ms"] = startup_net;
    state.counters["three_frame_ms"] = three_frame;
}
BENCHMARK(BM_HubFramesOverTls)
    ->ArgName("transport")  // 0: HTTP, 1: TLS, system bundle, 2: TLS, bundle and extra file
    ->DenseRange(PLAIN_HTTP, TLS_BUNDLE_AND_EXTRA)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
