// The app's focus changes reach the backend client: the game's app over a local velk-backend,
// its window losing and regaining focus as the device reports it.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "app/app.h"
#include "engine/net/http_client.h"
#include "online/firebase.h"
#include "online/local_backend_settings.h"
#include "velk-backend/server/backend_server.h"

using namespace velk;

namespace {

// Value initialisation zeroes the rest of the event, so a test sets nothing but the kind of window
// change.
SDL_Event window_event(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

// Frames of no game time until `done` holds: the backend's answers arrive meanwhile.
bool pump(App& app, const std::function<bool()>& done, double max_real_s = 15.0) {
    // The limit is real time on a clock that can't jump back, as the frames below add no game
    // time. `done` is tested before each frame, so a condition that already holds runs none, and
    // once more after the limit to count what the last frame brought.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(max_real_s);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        app.frame(0.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

}  // namespace

TEST(AppFocus, RegainingFocusAsksTheBackendForAFreshToken) {
    backend::BackendServer server(test::local_backend_options());
    server.start();
    auto platform = std::make_unique<Platform>(Platform::for_tests());
    static_cast<MemoryDataDir&>(*platform->data)
        .write("online_settings.json", test::local_backend_settings(server.base_url()));
    AppOptions o;
    o.headless = true;
    App app(o, std::move(platform));
    Firebase& fb = app.services().get<Firebase>();
    // `find` may give null, and an app with no HTTP client counts as idle.
    auto idle = [&] {
        auto* http = app.services().find<HttpClient>();
        return !http || http->in_flight() == 0;
    };
    // Sign-in and the profile load must be over before the request log is cleared, or the start's
    // own token request could be counted as the focus change's.
    ASSERT_TRUE(pump(app, [&] { return fb.is_authenticated && fb._profile_loaded_ok && idle(); }));
    server.clear_requests();

    Display& display = app.services().get<Display>();
    display.handle_event(window_event(SDL_WINDOWEVENT_FOCUS_LOST));
    pump(app, [&] { return idle(); }, 1.0);
    EXPECT_EQ(server.count_requests("POST", "/v1/token"), 0u) << "a focus loss asks for nothing";
    // Held as a string of its own, since `fb.id_token` is expected to change below.
    const std::string before = fb.id_token;
    display.handle_event(window_event(SDL_WINDOWEVENT_FOCUS_GAINED));
    // Waiting for idle as well lets the answer arrive before the token is compared. The count must
    // be exactly 1: a second request would keep the condition false until the time limit and fail
    // the test.
    EXPECT_TRUE(
        pump(app, [&] { return server.count_requests("POST", "/v1/token") == 1 && idle(); }));
    EXPECT_TRUE(fb.is_authenticated);
    EXPECT_NE(fb.id_token, before);
    server.stop();
}
