// A run played to its death against a local velk-backend started here: the end screen shows the
// player's real league pool and rank, and MENU leads back to the hub.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "hud/end_screen.h"
#include "hud/hud_fixture.h"
#include "online/firebase.h"
#include "online/store_values.h"
#include "velk-backend/server/backend_server.h"

using namespace velk;
using velk::test::HudEnv;

namespace {

constexpr const char* API_KEY = "velk-test-key-0123456789";
// 2026-01-01 10:00 UTC, the day of the pool below.
constexpr double NOW = 1767225600.0 + 36000.0;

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

class EndScreenPlay : public ::testing::Test {
protected:
    EndScreenPlay() : server(server_options()) {
        server.start();
        server.with_store([](backend::BackendStore& s) {
            s.set_clock([] { return NOW; });
            return 0;
        });
    }
    ~EndScreenPlay() override {
        env.reset();
        server.stop();
    }
    void put(const std::string& path, const Json& fields) {
        server.with_store([&](backend::BackendStore& s) {
            s.put_document(path, fields);
            return 0;
        });
    }
    // Frames of no game time until `done` holds: the answers arrive meanwhile. Bounded in real
    // time.
    bool pump(const std::function<bool()>& done, double max_real_s = 15.0) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(max_real_s);
        while (std::chrono::steady_clock::now() < until) {
            if (done()) return true;
            env->tree.step(0.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }

    backend::BackendServer server;
    std::unique_ptr<HudEnv> env;
};

int count_player_rows(const Control* box) {
    int n = 0;
    for (auto& c : box->children())
        if (!c->is_queued_for_deletion() && c->name().rfind("PlayerRow", 0) == 0) ++n;
    return n;
}

}  // namespace

TEST_F(EndScreenPlay, ADeathShowsTheRealPoolAndRankThenMenuLeadsToTheHub) {
    env = std::make_unique<HudEnv>(7, settings_text(server.base_url()));
    static_cast<ManualClock&>(*env->platform.clock).set_unix_time(NOW);
    Firebase& fb = env->services->get<Firebase>();
    ASSERT_TRUE(pump([&] { return fb._profile_loaded_ok && fb.is_authenticated; }));
    // Today's pool of the first league, with three players in it already.
    using store::integer_value;
    using store::string_value;
    put("pools/pool_today", {{"tier", integer_value(1)},
                             {"tier_group", integer_value(0)},
                             {"date", string_value("2026-01-01")},
                             {"resolved", store::bool_value(false)},
                             {"count", integer_value(3)}});
    const std::pair<const char*, int64_t> others[] = {{"ann", 90}, {"bob", 25}, {"cyd", 5}};
    for (const auto& [id, level] : others)
        put(std::string("pools/pool_today/scores/") + id, {{"player_name", string_value(id)},
                                                           {"max_level", integer_value(level)},
                                                           {"user_id", string_value(id)}});

    SaveManager& save = env->save();
    save.simulations_completed = 1;  // a reality run: the league counts it
    fb.player_name = "Tester";
    RunScene& scene = env->open();
    env->run_for(1.0);
    GameManager& gm = env->gm();
    ASSERT_FALSE(gm.unlocked_attacks.empty());
    gm.player_level = 40;
    gm.player_invincible = false;
    gm.has_second_chance = false;
    gm.take_damage(1e12);
    ASSERT_TRUE(gm.is_dead);
    EXPECT_TRUE(scene.game_over);
    env->run_for(1.5);  // the fade and the wait before the end screen
    Hud& hud = env->hud();
    ASSERT_TRUE(hud.game_over_overlay().valid());
    EXPECT_TRUE(env->tree.is_paused());

    // The death's score joins the pool; its ranking reaches the screen.
    ASSERT_TRUE(pump([&] {
        const Control* box = hud.end_screen()->_go_pool_rankings_box.get();
        return box && count_player_rows(box) == 4;
    }));
    EXPECT_EQ(fb.current_pool_id, "pool_today");
    EXPECT_EQ(hud.end_screen()->_go_rank_lbl->text, "#2");
    EXPECT_EQ(hud.end_screen()->_go_rank_section_lbl->text, "Top 25%");  // a pool under 5 promotes only its first
    EXPECT_EQ(hud.end_screen()->_go_pool_count_lbl->text, "4");
    const Json mine = server.with_store([&](backend::BackendStore& s) {
        auto doc = s.document("pools/pool_today/scores/" + fb.user_id);
        return doc ? (*doc)["fields"] : Json();
    });
    EXPECT_EQ(store::score_of(mine), 40.0);
    const Control* box = hud.end_screen()->_go_pool_rankings_box.get();
    bool own_row = false;
    for (auto& c : box->children())
        if (c->get_meta("mine", false).get<bool>())
            own_row = c->get_meta("rank_text", "").get<std::string>() == "#2";
    EXPECT_TRUE(own_row);

    // MENU, by the keyboard as a player without a pad would: the hub opens.
    InputEvent enter;
    enter.type = InputEvent::Type::Key;
    enter.pressed = true;
    enter.key = keys::RETURN;
    env->input().dispatch(enter);
    EXPECT_TRUE(env->tree.is_paused()) << "until the switch, which clears it";
    env->step();
    EXPECT_FALSE(env->tree.is_paused());
    env->step();
    EXPECT_EQ(env->tree.current_scene_path(), "scenes/title_screen");
}
