// The hub played through input scripts against a local velk-backend started here: a fresh
// profile names the player, plays a run to its death and comes back to the hub by MENU with the
// run's matter counted; a killed run is resumed from the hub the next time the game starts; a
// tap on Resume or Play while a slow backend keeps the hub waiting is taken when the wait ends.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/media/input_script.h"
#include "hub/hub_fixture.h"
#include "hud/hud.h"
#include "online/firebase.h"
#include "run/run_scene.h"
#include "text/text_fill.h"
#include "velk-backend/server/backend_server.h"

using namespace velk;
using velk::test::HubEnv;

namespace {

constexpr const char* API_KEY = "velk-test-key-0123456789";

backend::ServerOptions server_options() {
    backend::ServerOptions o;
    o.api_key = API_KEY;
    o.store.project_id = "velk-test";
    return o;
}

std::string settings_text(const std::string& base) {
    Json s = {{"api_key", API_KEY},     {"project_id", "velk-test"},
              {"auth_host", base},      {"token_host", base},
              {"firestore_host", base}, {"functions_base_url", base + "/functions/"},
              {"ca_file", ""},          {"request_timeout_s", 5}};
    return to_json_text(s);
}

class HubPlay : public ::testing::Test {
protected:
    HubPlay() : server(server_options()) { server.start(); }
    ~HubPlay() override { server.stop(); }

    // Frames of no game time until `done` holds: the backend's answers arrive meanwhile.
    static bool pump(HubEnv& env, const std::function<bool()>& done, double max_real_s = 15.0) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(max_real_s);
        while (std::chrono::steady_clock::now() < until) {
            if (done()) return true;
            env.tree.step(0.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    // Replays `script` frame by frame for `seconds`; `each` runs after every frame.
    static void play(HubEnv& env, const std::string& script, double seconds,
                     const std::function<void(double)>& each = {}) {
        std::string error;
        auto parsed = InputScript::parse(script, error);
        ASSERT_TRUE(parsed) << error;
        for (double t = 0; t < seconds; t += 1.0 / 60.0) {
            for (const InputEvent& ev : parsed->take_due(t)) env.input().dispatch(ev);
            env.step();
            if (each) each(t);
        }
    }
    static std::string centre_of(const Control* c) {
        const Rect r = c->global_rect();
        return std::to_string(int(r.position.x + r.size.x / 2)) + " " +
               std::to_string(int(r.position.y + r.size.y / 2));
    }

    backend::BackendServer server;
};

}  // namespace

TEST_F(HubPlay, AFreshProfileNamesThePlayerPlaysToItsDeathAndMenuBringsTheHubBack) {
    HubEnv env(7, settings_text(server.base_url()));
    Firebase& fb = env.services->get<Firebase>();
    ASSERT_TRUE(pump(env, [&] { return fb._profile_loaded_ok && fb.is_authenticated; }));
    HubScreen& hub = env.open();
    EXPECT_EQ(hub._current_tab, HubScreen::Tab::ENTITY);
    EXPECT_EQ(env.save().player_name, "");
    env.gui().layout();
    const std::string play_at = centre_of(static_cast<Control*>(hub.find_child("PlayBtn")));

    // PLAY, the name typed into the field that has the keys, Enter.
    play(env, "0.2 tap " + play_at + "\n0.5 text Ada7\n0.8 key Return\n", 1.2);
    EXPECT_EQ(env.save().player_name, "Ada7");
    EXPECT_EQ(fb.player_name, "Ada7");
    ASSERT_TRUE(env.on_run_scene());
    auto& scene = *static_cast<RunScene*>(env.tree.current_scene());
    Hud& hud = *dynamic_cast<Hud*>(scene.hud());
    hud.auto_pick = true;
    GameManager& gm = env.gm();
    env.run_for(0.5);
    scene.test_kill_some(12);
    env.run_for(0.5);
    const double matter = env.save().gold;
    EXPECT_GT(gm.gold, 0.0) << "the kills brought matter";

    // The run's end: the figure falls, the end screen comes, MENU by the keyboard.
    env.fall();
    ASSERT_TRUE(hud.game_over_overlay().valid());
    play(env, "0.1 key Return\n", 0.5);
    ASSERT_FALSE(env.on_run_scene());
    HubScreen* back = env.hub_or_null();
    ASSERT_NE(back, nullptr) << "MENU leads to the hub";
    EXPECT_EQ(back->_current_tab, HubScreen::Tab::ENTITY);
    EXPECT_GE(env.save().gold, matter);
    EXPECT_GT(env.save().gold, 0.0);
    ASSERT_TRUE(back->_nav_gold_lbl);
    EXPECT_EQ(back->_nav_gold_lbl->text, fill("Matter: %s", {GameManager::fmt(env.save().gold)}));
    EXPECT_FALSE(back->_resume_btn) << "a dead run leaves no checkpoint";
    EXPECT_FALSE(back->has_popup()) << "the name is asked once";
}

TEST_F(HubPlay, AKilledRunIsResumedFromTheHub) {
    std::map<std::string, std::string> files;
    int64_t kills = 0;
    {
        HubEnv env(7, settings_text(server.base_url()));
        Firebase& fb = env.services->get<Firebase>();
        ASSERT_TRUE(pump(env, [&] { return fb._profile_loaded_ok; }));
        env.save().player_name = "Lin";
        env.save().has_played = true;
        HubScreen& hub = env.open();
        env.gui().layout();
        play(env, "0.2 tap " + centre_of(static_cast<Control*>(hub.find_child("PlayBtn"))) + "\n", 0.5);
        ASSERT_TRUE(env.on_run_scene());
        auto& scene = *static_cast<RunScene*>(env.tree.current_scene());
        dynamic_cast<Hud*>(scene.hud())->auto_pick = true;
        env.run_for(0.5);
        scene.test_kill_some(9);
        env.gm().save_run_state();  // the checkpoint a tier's end writes
        kills = env.gm().total_kills;
        env.save().flush();
        // The game is killed here: no quit, no save of its own; the files stay as they are.
        for (const auto& [name, f] : static_cast<MemoryDataDir&>(*env.platform.data).files)
            files[name] = f.data;
    }
    ASSERT_GT(kills, 0);
    HubEnv env(7, settings_text(server.base_url()), files);
    HubScreen& hub = env.open();
    ASSERT_TRUE(hub._resume_btn) << "the saved run offers Resume";
    env.gui().layout();
    play(env, "0.3 tap " + centre_of(hub._resume_btn.get()) + "\n", 0.6);
    ASSERT_TRUE(env.on_run_scene());
    EXPECT_EQ(env.gm().total_kills, kills) << "the run goes on where it was";
    EXPECT_FALSE(env.gm().is_dead);
}

// A tap on Resume or Play while the hub waits for a slow online profile is kept under the
// "Connecting..." overlay and taken when the wait ends: when the profile comes (in the wait) or
// when the wait gives up on it (it never comes). (Such a tap was once swallowed and lost.)
TEST_F(HubPlay, ATapOnResumeOrPlayWhileTheProfileIsSlowStartsTheRunWhenTheWaitEnds) {
    struct Case {
        const char* what;
        bool resume;
        bool answers;  // the profile comes within the wait; else it never comes
    } cases[] = {
        {"Resume, the profile comes late", true, true},
        {"Resume, the profile never comes", true, false},
        {"Play, the profile comes late", false, true},
        {"Play, the profile never comes", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.clear_faults();
        backend::Fault slow;
        slow.path_part = "/documents/players/";
        slow.method = "GET";
        slow.status = 200;
        slow.delay_s = c.answers ? 0.5 : 0.0;
        slow.no_answer = !c.answers;
        slow.times = 1;
        server.add_fault(slow);
        HubEnv env(7, settings_text(server.base_url()));
        Firebase& fb = env.services->get<Firebase>();
        ASSERT_TRUE(pump(env, [&] { return fb.is_authenticated; }));
        ASSERT_FALSE(fb._profile_ready_emitted) << "the profile is still on its way";
        env.save().player_name = "Lin";
        env.save().has_played = true;
        env.save().simulations_completed = 1;
        if (c.resume) {
            const Json checkpoint = {{"hell_level", 0}, {"sim_mode", false}, {"total_kills", 42}};
            ASSERT_TRUE(env.save().save_run(checkpoint));
            env.save().flush();
        }
        HubScreen& hub = env.open();
        ASSERT_TRUE(hub.connection_overlay_up());
        ASSERT_TRUE(hub._connection_overlay);
        Control* button = c.resume ? static_cast<Control*>(hub._resume_btn.get())
                                    : static_cast<Control*>(hub.find_child("PlayBtn"));
        ASSERT_NE(button, nullptr);
        env.run_for(0.2);
        env.tap(button);  // once, early
        env.step();
        ASSERT_FALSE(env.on_run_scene()) << "the hub still waits";
        EXPECT_TRUE(hub._connection_overlay) << "and says so";
        EXPECT_EQ(hub._connection_label->text, "Connecting...");
        // Frames of game time with real time for the backend between them, up to the wait's end.
        int frames = 0;
        for (; frames < 6 * 60 && !env.on_run_scene(); ++frames) {
            env.step();
            if (c.answers) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(env.on_run_scene()) << "the tap was taken";
        EXPECT_EQ(env.gm().total_kills, c.resume ? 42 : 0) << "Resume goes on with the saved run";
        EXPECT_EQ(fb._profile_ready_emitted, c.answers);
        if (c.answers) {
            EXPECT_LT(frames, int(4.7 * 60)) << "the profile, not the time-out, ended the wait";
        } else {
            EXPECT_GE(frames, int(4.7 * 60)) << "nothing came: it waited out its 5 s";
        }
        env.step(2);
    }
}
