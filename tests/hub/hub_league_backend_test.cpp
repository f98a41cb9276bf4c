// The league's day end to end against a local velk-backend started here: two accounts play a
// day's runs in one pool, the day passes, and the next start of the game shows the league result
// screen, then the multiplayer tab ranks both players in yesterday's pool.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "hub/hub_fixture.h"
#include "hub/league_result_screen.h"
#include "hub/multiplayer_tab.h"
#include "hub/panel_probe.h"
#include "hub/reward_queue.h"
#include "online/firebase.h"
#include "online/local_backend_settings.h"

using namespace velk;
using velk::test::HubEnv;
using velk::test::shows;
using Sub = MultiplayerTab::MultiSub;

namespace {

constexpr double DAY1 = 1772409600.0 + 36000.0;  // 2026-03-02 10:00 UTC
constexpr double DAY_S = 86400.0;

class HubLeagueDay : public ::testing::Test {
protected:
    HubLeagueDay() : server(velk::test::local_backend_options()) {
        server_now = DAY1;
        server.with_store([this](backend::BackendStore& s) {
            s.set_clock([this] { return server_now.load(); });
            return 0;
        });
        server.start();
    }
    ~HubLeagueDay() override { server.stop(); }

    // Frames of no game time until `done` holds: the backend's answers arrive meanwhile.
    static bool pump(HubEnv& env, const std::function<bool()>& done, double max_real_s = 15.0) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(max_real_s);
        while (std::chrono::steady_clock::now() < until) {
            auto* http = env.services->find<HttpClient>();
            if (done() && (!http || http->in_flight() == 0)) return true;
            env.tree.step(0.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    // A device on a new account, its league unlocked, that plays runs reaching these levels.
    std::unique_ptr<HubEnv> player(const std::string& name, std::initializer_list<int64_t> levels) {
        auto env =
            std::make_unique<HubEnv>(7, velk::test::local_backend_settings(server.base_url()));
        env->clock().set_unix_time(server_now.load());
        env->services->get<Tr>().set_language("en");
        Firebase& fb = env->services->get<Firebase>();
        EXPECT_TRUE(pump(*env, [&] { return fb._profile_loaded_ok; }));
        env->save().simulations_completed = 1;
        env->save().has_played = true;
        env->save().player_name = name;
        fb.player_name = name;
        for (int64_t level : levels) {
            env->gm().player_level = level;
            fb.submit_run_score();  // what the end of a run sends
            EXPECT_TRUE(pump(*env, [] { return true; }));
        }
        env->save().save_data();
        return env;
    }
    // The game started again over the same data folder.
    std::unique_ptr<HubEnv> restart(HubEnv& old) {
        old.save().save_data();
        auto& data = static_cast<MemoryDataDir&>(*old.platform.data);
        std::map<std::string, std::string> files;
        for (const std::string& name : data.list())
            if (auto text = data.read(name)) files[name] = *text;
        files.erase("online_settings.json");
        auto env = std::make_unique<HubEnv>(
            7, velk::test::local_backend_settings(server.base_url()), files);
        env->clock().set_unix_time(server_now.load());
        env->services->get<Tr>().set_language("en");
        return env;
    }

    backend::BackendServer server;
    std::atomic<double> server_now{0.0};
};

}  // namespace

TEST_F(HubLeagueDay, TwoPlayersPoolIsResolvedAndTheNextStartShowsTheResultThenBothRanked) {
    auto ada = player("Ada", {40, 55});
    auto bo = player("Bo", {30, 48});
    Firebase& fa = ada->services->get<Firebase>();
    Firebase& fbo = bo->services->get<Firebase>();
    ASSERT_FALSE(fa.current_pool_id.empty());
    ASSERT_EQ(fa.current_pool_id, fbo.current_pool_id) << "one pool for the day";
    const std::string pool = fa.current_pool_id;
    bo.reset();

    // The next day, Ada starts the game again.
    server_now = DAY1 + DAY_S;
    auto next = restart(*ada);
    ada.reset();
    Firebase& fb = next->services->get<Firebase>();
    HubScreen& hub = next->open();
    ASSERT_TRUE(pump(*next, [&] { return fb.has_yesterday_data && !fb._resolving_yesterday; }));
    EXPECT_EQ(next->save().last_rewarded_pool_id, pool);
    EXPECT_EQ(fb.yesterday_rank, 1);
    next->run_for(1.0);  // the connection overlay fades, then 0.4 s of idle hub

    ASSERT_TRUE(hub.reward_queue().shown());
    EXPECT_EQ(hub.reward_queue().current().id, "pvp");
    auto* result = dynamic_cast<LeagueResultScreen*>(hub.reward_queue().screen());
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(shows(result, "#1 / 2"));
    EXPECT_TRUE(shows(result, "Ada"));
    EXPECT_TRUE(shows(result, "Bo"));
    EXPECT_NE(result->promoted_line(), nullptr) << "rank 1 of two is promoted";
    EXPECT_TRUE(hub.tab_facts().reward_shown) << "the tabs wait for it";

    // Continue, once the lock is over; the result is not shown again.
    next->run_for(1.3);
    next->tap(result->continue_button());
    next->step();
    EXPECT_FALSE(hub.reward_queue().shown());
    EXPECT_TRUE(fb.yesterday_seen);

    // The multiplayer tab: yesterday's pool ranks both players.
    next->tap(hub._tab_buttons[size_t(HubScreen::Tab::MULTI)].get());
    next->step();
    ASSERT_EQ(hub._current_tab, HubScreen::Tab::MULTI);
    MultiplayerTab& tab = *hub.multi_tab();
    next->tap(tab.sub_button(Sub::YESTERDAY));
    next->step();
    const std::vector<std::string> items = velk::test::list_items(tab.list(Sub::YESTERDAY));
    const std::vector<std::string> rows = [&] {
        std::vector<std::string> r;
        for (const std::string& s : items)
            if (s.rfind("row", 0) == 0) r.push_back(s);
        return r;
    }();
    EXPECT_EQ(rows, (std::vector<std::string>{"row*:#1", "row:#2"}));
    EXPECT_TRUE(shows(tab.list(Sub::YESTERDAY), "Ada"));
    EXPECT_TRUE(shows(tab.list(Sub::YESTERDAY), "Bo"));
    EXPECT_TRUE(shows(tab.list(Sub::YESTERDAY), "#1 / 2"));
    EXPECT_EQ(tab.league_label()->text, "League: " + fb.get_tier_name(fb.pvp_tier));
    EXPECT_EQ(fb.pvp_tier, 2);
}
