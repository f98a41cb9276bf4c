/*
 * Lets several simulated devices share one backend in a single test, with time moved by hand.
 * device() seeds an account, starts a client on it and waits for the profile, then clears what the
 * start-up left behind so that a test sees only its own traffic. From there pump() runs frames
 * until the network is quiet, and pass() moves the server's day and the devices' clocks together
 * before pumping. What a client emits is collected in its device's lists, while the put_ helpers
 * write to the store directly, without any client.
 */
#pragma once
// Devices playing the league against one in-process velk-backend: each device has its own
// profile store, game rules (over the test item catalogue), backend client and scene tree;
// the server's day follows the test's clock. Every wait is bounded in frames and real time.
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "online/backend_fixture.h"
#include "online/league_seams.h"
#include "online/store_values.h"
#include "rules/endergy_economy.h"
#include "rules/game_manager.h"

namespace velk::test {

// Counts what the client reports and ignores the flag passed along. device() resets it after the
// load, so reports made during start-up do not count.
struct FakeAchievements : LeagueAchievements {
    int pools_joined = 0;
    std::vector<int64_t> tiers;
    void on_pool_joined(bool) override { ++pools_joined; }
    void on_pvp_tier(int64_t tier, bool) override { tiers.push_back(tier); }
};

struct EnglishLeagueTexts : TextLookup {
    std::string t(const std::string& key) const override {
        static const std::map<std::string, std::string> texts = {{"LEAGUE_SUBATOMIC", "Sub-atomic"},
                                                                 {"LEAGUE_ATOMIC", "Atomic"},
                                                                 {"LEAGUE_MOLECULAR", "Molecular"},
                                                                 {"LEAGUE_COSMIC", "Cosmic"},
                                                                 {"LEAGUE_INFINITE", "Infinite"}};
        auto it = texts.find(key);
        // A key with no text comes back unchanged, so a missing translation shows up in the result
        // as the key itself.
        return it == texts.end() ? key : it->second;
    }
};

// The arguments of one rankings signal. The pool and the global signal have the same shape, so
// both are recorded in this type, in separate lists.
struct PoolRankings {
    std::vector<RankingEntry> rows;
    std::string my_id;
    int64_t total = 0;
};

struct PoolReward {
    Json results;
    int64_t rank = 0;
    int64_t endergy = 0;
    bool promoted = false;
    int64_t tier = 0;
};

// One device: its own clock-driven tree and services.
struct LeagueDevice {
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
    Platform platform = Platform::for_tests(capture);
    SceneTree tree;
    // Built on the platform and the tree, so both have to be declared above it.
    Services services{platform, &tree};
    std::vector<std::string> collected;  // items the game rules collected, in order
    FakeAchievements achievements;
    EnglishLeagueTexts texts;
    std::vector<PoolRankings> pool_emissions;
    std::vector<PoolRankings> global_emissions;
    std::vector<PoolReward> rewards;
    EndergyPageTable pages;
    std::unique_ptr<EndergyEconomy> economy;

    explicit LeagueDevice(double unix_now) {
        clock().advance(1.0);  // a second since launch: a time of 0 means "never read"
        clock().set_unix_time(unix_now);
        // The catalogue replaces the platform's resources before the services that work from it
        // are created.
        platform.resources = std::make_unique<DirResources>(std::string(VELK_SOURCE_DIR) +
                                                            "/tests/fixtures/catalogue");
        services.emplace<SaveManager>(services);
        auto& game = services.emplace<GameManager>(services);
        game.equipment_looted.connect(
            [this](const EquipmentRef& item) { collected.push_back(item->item_id); });
        game.matrix_looted.connect(
            [this](const MatrixRef& matrix) { collected.push_back(matrix->matrix_id); });
        // The page table is filled before the economy is built on it, and the economy also needs
        // the save store created above.
        set_reward_base(1000);
        economy = std::make_unique<EndergyEconomy>(save(), pages, services.log());
        services.add_ref<EndergyEconomy>(*economy);
        services.add_ref<LeagueAchievements>(achievements);
        services.add_ref<TextLookup>(texts);
    }
    // Members are destroyed in reverse order, so the economy, the texts and the achievements would
    // go before the services that refer to them. Clearing the services first ends their users
    // while those objects still exist.
    ~LeagueDevice() { services.clear(); }

    // One page of one level that costs `base`: the endergy reward base.
    void set_reward_base(int64_t base) {
        Json record = {{"id", "end_test"}, {"name_key", "END_TEST"}, {"max", 1},
                       {"cost", base},     {"stat", "flat_atk"},     {"value", 1}};
        pages = *EndergyPageTable::from_json({{"pages", {{record}}}}, nullptr);
    }
    SaveManager& save() { return services.get<SaveManager>(); }
    GameManager& gm() { return services.get<GameManager>(); }
    Firebase& fb() { return services.get<Firebase>(); }
    // The cast is unchecked. It holds because the test platform supplies an in-memory directory
    // and the constructor replaces nothing but the resources.
    MemoryDataDir& data() { return static_cast<MemoryDataDir&>(*platform.data); }
    ManualClock& clock() { return static_cast<ManualClock&>(*platform.clock); }
    bool idle() {
        auto* http = services.find<HttpClient>();
        // A device whose client has not created an HttpClient yet counts as idle, so pump() does
        // not wait for it.
        return !http || http->in_flight() == 0;
    }
    // Needs the client to exist already. The handlers keep `this`, so the device must not move in
    // memory afterwards.
    void listen() {
        fb().pool_rankings_received.connect(
            [this](std::vector<RankingEntry> rows, std::string id, int64_t total) {
                pool_emissions.push_back({std::move(rows), std::move(id), total});
            });
        fb().global_rankings_received.connect(
            [this](std::vector<RankingEntry> rows, std::string id, int64_t total) {
                global_emissions.push_back({std::move(rows), std::move(id), total});
            });
        fb().rewards_received.connect(
            [this](Json results, int64_t rank, int64_t endergy, bool promoted, int64_t tier) {
                rewards.push_back({std::move(results), rank, endergy, promoted, tier});
            });
    }
};

class LeagueFixture : public BackendFixture {
protected:
    // 2026-03-02 00:00 UTC plus ten hours: "today" is 2026-03-02, "yesterday" 2026-03-01.
    static constexpr double DAY1 = 1772409600.0 + 36000.0;
    static constexpr double DAY_S = 86400.0;
    static constexpr const char* TODAY = "2026-03-02";
    static constexpr const char* YESTERDAY = "2026-03-01";

    LeagueFixture() {
        server_now = DAY1;
        server.with_store([this](backend::BackendStore& s) {
            s.set_clock([this] { return server_now.load(); });
            return 0;
        });
    }
    ~LeagueFixture() override {
        // Devices go first, so no client is left using the server. The server is then stopped
        // while `server_now`, which its clock reads, still exists.
        devices.clear();
        server.stop();
    }

    // A device signed in on a new account whose profile has loaded, leagues unlocked from then
    // on (so the load's own pool check starts nothing); rankings listened to.
    LeagueDevice& device(const Json& profile_fields = Json::object()) {
        devices.push_back(std::make_unique<LeagueDevice>(server_now.load()));
        LeagueDevice& d = *devices.back();
        SeededAccount a = seed_account();
        d.data().write(Firebase::AUTH_SAVE_PATH,
                       to_json_text(Json{{"user_id", a.uid}, {"refresh_token", a.refresh_token}}));
        // Even with no fields given a document is stored, so the client loads it and does not take
        // the path that creates one.
        put_document("players/" + a.uid, profile_fields);
        auto& f = d.services.emplace<Firebase>(d.services, settings());
        // Registers the client as the league side the save store looks up, as the game's own
        // start-up does.
        d.services.add_ref<LeagueAccount>(f);
        EXPECT_TRUE(pump([&] { return f._profile_loaded_ok; }));
        d.save().simulations_completed = 1;
        // From here on everything the load caused is discarded: achievements are reset, listening
        // starts only now and the request log is emptied. Doing this before the load finished
        // would let its traffic into the test's counts.
        d.achievements = {};
        d.listen();
        server.clear_requests();
        return d;
    }

    // Frames of no game time on every device until `done` holds and no request is in flight.
    bool pump(
        const std::function<bool()>& done = [] { return true; }, double max_real_s = 8.0) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(max_real_s);
        for (int frame = 0; frame < 100000; ++frame) {
            bool idle = true;
            for (auto& d : devices) idle = idle && d->idle();
            // Checked before any frame is stepped, so a call on an idle network returns at once.
            // Work put off to the next frame needs a step of its own first.
            if (idle && done()) return true;
            if (std::chrono::steady_clock::now() > until) return false;
            for (auto& d : devices) d->tree.step(0.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Moves every clock (and the server's day) on by `seconds` in one frame, then settles.
    void pass(double seconds) {
        // The server's time moves first, so that requests sent during the step below already meet
        // the new day.
        server_now = server_now.load() + seconds;
        for (auto& d : devices) {
            d->clock().advance(seconds);
            d->tree.step(seconds);
        }
        pump();
    }

    void put_pool(const std::string& id, const Json& extra = Json::object(),
                  const std::string& date = TODAY) {
        Json f = {{"tier", store::integer_value(1)},
                  {"tier_group", store::integer_value(0)},
                  {"date", store::string_value(date)},
                  {"resolved", store::bool_value(false)},
                  {"count", store::integer_value(1)}};
        // Fields in `extra` replace the defaults of the same name and leave the others, so giving
        // only a tier keeps the date and the count. A null value is skipped, since update() would
        // throw on it.
        if (extra.is_object()) f.update(extra);
        put_document("pools/" + id, f);
    }
    // Stores the score alone: the pool's `count` stays as put_pool() left it, so a test that
    // depends on it has to set it to match.
    void put_score(const std::string& pool, const std::string& id, int64_t score) {
        put_document("pools/" + pool + "/scores/" + id,
                     {{"player_name", store::string_value("p_" + id)},
                      {"max_level", store::integer_value(score)},
                      {"user_id", store::string_value(id)}});
    }
    double stored_score(const std::string& pool, const std::string& id) {
        return store::score_of(fields("pools/" + pool + "/scores/" + id));
    }

    // Atomic because the server's clock callback reads it while the test moves it.
    std::atomic<double> server_now{0.0};
    // Held by pointer so that the references returned by device() stay valid when further devices
    // are added.
    std::vector<std::unique_ptr<LeagueDevice>> devices;
};

}  // namespace velk::test
