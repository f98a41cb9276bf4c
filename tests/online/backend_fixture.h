#pragma once
// A `Firebase` against an in-process velk-backend on a loopback port, with a scene tree whose
// steps are the clock of the client's timers. Every wait is bounded in frames and real time.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "engine/log.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "online/firebase.h"
#include "profile/save_manager.h"
#include "velk-backend/server/backend_server.h"

namespace velk::test {

constexpr const char* TEST_API_KEY = "velk-test-key-0123456789";

struct SeededAccount {
    std::string uid;
    std::string refresh_token;
};

class BackendFixture : public ::testing::Test {
protected:
    BackendFixture()
        : server(server_options()),
          capture(std::make_shared<CaptureSink>()),
          platform(Platform::for_tests(capture)),
          services(platform, &tree) {
        port = server.start();
        services.emplace<SaveManager>(services);
    }
    ~BackendFixture() override {
        services.clear();
        server.stop();
    }

    static backend::ServerOptions server_options() {
        backend::ServerOptions o;
        o.api_key = TEST_API_KEY;
        o.store.project_id = "velk-test";
        return o;
    }

    OnlineSettings settings() const {
        OnlineSettings s;
        s.api_key = TEST_API_KEY;
        s.project_id = "velk-test";
        s.auth_host = s.token_host = s.firestore_host = server.base_url();
        s.functions_base_url = server.base_url() + "/functions/";
        // The test server's short accept queue drops connections of a burst, which the system
        // retries after a second: the time-out leaves room for that retry.
        s.request_timeout_s = 5.0;
        return s;
    }

    SaveManager& save() { return services.get<SaveManager>(); }
    MemoryDataDir& data() { return static_cast<MemoryDataDir&>(*platform.data); }
    ManualClock& clock() { return static_cast<ManualClock&>(*platform.clock); }

    // Starts the client (its start-up signs in at once).
    Firebase& start_firebase() {
        auto& fb = services.emplace<Firebase>(services, settings());
        services.add_ref<LeagueAccount>(fb);
        return fb;
    }
    Firebase& fb() { return services.get<Firebase>(); }

    // Runs frames of no game time until `done` holds: the requests' answers arrive meanwhile.
    bool pump_until(const std::function<bool()>& done, double max_real_s = 8.0) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(max_real_s);
        for (int frame = 0; frame < 100000; ++frame) {
            if (done()) return true;
            if (std::chrono::steady_clock::now() > until) return false;
            tree.step(0.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // Lets every request in flight finish.
    bool settle(double max_real_s = 8.0) {
        return pump_until([this] { return http_idle(); }, max_real_s);
    }
    bool http_idle() {
        auto* http = services.find<HttpClient>();
        return !http || http->in_flight() == 0;
    }
    // Moves game time on by `seconds` in one frame (timers fire), then lets requests finish.
    void advance(double seconds) {
        clock().advance(seconds);
        tree.step(seconds);
        settle();
    }

    // An account made on the server beforehand, as a device that already signed in once.
    SeededAccount seed_account() {
        Json answer = server.with_store([](backend::BackendStore& s) { return s.sign_up().body; });
        return {answer["localId"], answer["refreshToken"]};
    }
    void write_auth_record(const SeededAccount& a) {
        data().write(Firebase::AUTH_SAVE_PATH,
                     to_json_text(Json{{"user_id", a.uid}, {"refresh_token", a.refresh_token}}));
    }
    void put_document(const std::string& path, const Json& fields) {
        server.with_store([&](backend::BackendStore& s) {
            s.put_document(path, fields);
            return 0;
        });
    }
    std::optional<Json> document(const std::string& path) {
        return server.with_store([&](backend::BackendStore& s) { return s.document(path); });
    }
    Json fields(const std::string& path) {
        auto doc = document(path);
        return doc ? (*doc)["fields"] : Json();
    }
    // A client signed in on a seeded account whose profile has loaded.
    SeededAccount signed_in_with_profile(const Json& profile_fields = Json::object()) {
        SeededAccount a = seed_account();
        write_auth_record(a);
        put_document("players/" + a.uid, profile_fields);
        start_firebase();
        EXPECT_TRUE(pump_until([this] { return fb()._profile_loaded_ok && http_idle(); }));
        server.clear_requests();
        return a;
    }

    backend::BackendServer server;
    int port = 0;
    std::shared_ptr<CaptureSink> capture;
    Platform platform;
    SceneTree tree;
    Services services;
};

}  // namespace velk::test
