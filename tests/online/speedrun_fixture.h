/*
 * Builds the world the speedrun tests run in and lets them decide when time passes and what the
 * server says. The constructor registers the save, the backend client and the fakes; a test then
 * creates the Speedrun itself over the same `services`. A server call is recorded in `calls` and
 * answered from `replies`, at once or, with `hold` set, when answer_held() runs. Time moves only
 * by hand: advance() runs frames as well, while setting the clock directly runs none.
 */
#pragma once
// A `Speedrun` over an in-memory platform with a manual clock, the profile store, a signed-in
// backend client that sends nothing, and a scripted stand-in for the four cloud functions.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/clock.h"
#include "engine/log.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "online/firebase.h"
#include "online/speedrun.h"
#include "online/speedrun_seams.h"
#include "profile/save_manager.h"
#include "rules/run_seams.h"

namespace velk::test {

// 2026-12-14 00:00 UTC, a Monday: the first week of the variant rotation.
constexpr double ROTATION_MONDAY = 1797206400.0;

// All flags start false, so a test raises just the ones its case needs. The fixture does not
// register this one; a test adds it to `services` itself.
struct FakeCloud : CloudSyncState {
    bool cloud = false, available = false, auth = false, running = false, conflict = false,
         done = false, failed = false;
    bool has_cloud() const override { return cloud; }
    bool service_available() const override { return available; }
    bool auth_known() const override { return auth; }
    bool is_startup_check_running() const override { return running; }
    bool has_pending_conflict() const override { return conflict; }
    bool startup_check_done() const override { return done; }
    bool startup_check_failed() const override { return failed; }
};

struct FakeAccountSwitch : AccountSwitch {
    bool pending = false;
    int left_calls = 0;
    Signal<std::string, std::string> changed;
    bool identity_pending() const override { return pending; }
    Signal<std::string, std::string>& identity_changed() override { return changed; }
    void on_speedrun_left() override { ++left_calls; }
};

// The costs are the bases of the percentage rewards: 10 % of page_cost is 100, 10 % of
// other_page_cost is 40 and 5 % of node_cost is 10.
struct FakeRewardRules : SpeedrunRewardRules {
    double page_cost = 1000, other_page_cost = 400, node_cost = 200;
    bool unlocked = true;
    double endergy_page_cost() const override { return page_cost; }
    double endergy_page_cost_for(const Json&) const override { return other_page_cost; }
    double abs_node_cost() const override { return node_cost; }
    bool absolute_unlocked() const override { return unlocked; }
};

// English formats of the keys the tests read; any other key reads as itself.
struct FakeTexts : TextLookup {
    std::map<std::string, std::string> texts = {
        {"SPEEDRUN_DONE_FMT", "Done. Best level: %s"},
        {"SPEEDRUN_ATTEMPT_DONE_FMT", "Attempt %d/%d complete.\nBest level this week: %s"},
        {"SPEEDRUN_ATTEMPTS_LEFT_FMT", "Attempts left this week: %d"},
        {"SPEEDRUN_BEST_KEPT_FMT", "The best of your %d scores is kept for the ranking."},
        {"SPEEDRUN_DHM_FMT", "%dd %02d:%02d"},
        {"SPEEDRUN_BAND_FMT", "Top %d%%"},
        {"SPEEDRUN_BAND_REST", "Rest of the ranking"},
        {"SPEEDRUN_BONUSES_FMT",
         "Bonuses for everyone: Endergy +%d%%, loot +%d%%, item event chance ×%d."},
        {"SPEEDRUN_EVENT_BONUS_FMT", "Base event chance: +%d%%."},
        {"SPEEDRUN_ALTERED_FMT", "Alteration: %d upgrades."},
        {"SR_ARTIFACTS_MAX_FMT", "Power Artifacts: %d/%d, maximum reached (+%s%% DMG Overall)"},
        {"SR_SHARDS_STATUS_FMT", "Fragments: %d/%d, Artifacts: %s (+%s%% DMG Overall)"},
    };
    std::string t(const std::string& key) const override {
        auto it = texts.find(key);
        return it == texts.end() ? key : it->second;
    }
};

// `done` is kept with the call so that the answer can be given long after call_server has
// returned.
struct ServerCall {
    std::string fn;
    Json data;
    std::function<void(bool, const Json&)> done;
    bool answered = false;
};

class SpeedrunFixture : public ::testing::Test {
protected:
    SpeedrunFixture()
        : capture(std::make_shared<CaptureSink>()),
          platform(Platform::for_tests(capture)),
          services(platform, &tree) {
        clock().set_unix_time(ROTATION_MONDAY + 3600);  // Monday 01:00 UTC
        auto& s = services.emplace<SaveManager>(services);
        s.hell_max_unlocked = 2;  // the event is unlocked
        // Written out as well, so a test that reloads the save gets the unlocked event back.
        s.save_data();
        auto& fb = services.emplace<Firebase>(services, OnlineSettings{});  // sends nothing
        fb.is_authenticated = true;
        fb._profile_loaded_ok = true;
        fb.user_id = "acct-A-0001";
        services.add_ref<TextLookup>(texts);
        services.add_ref<SpeedrunRewardRules>(rules);
    }
    // The services go here, while `texts` and `rules`, which they hold by reference, still exist:
    // declared after `services`, those two would be destroyed before it.
    ~SpeedrunFixture() override { services.clear(); }

    // Creates the service (again: a new app run over the same files).
    Speedrun& start_speedrun() {
        auto& s = services.emplace<Speedrun>(services);
        s.call_server = [this](const std::string& fn, const Json& data,
                               std::function<void(bool, const Json&)> done) {
            // Recorded before it is answered, because answer() finds the call by its index.
            // Without `hold` the reply arrives before call_server returns.
            calls.push_back({fn, data, done});
            if (!hold) answer(calls.size() - 1);
        };
        return s;
    }
    // The app closes: the service goes before another one starts.
    void close_speedrun() { services.remove<Speedrun>(); }
    // Answers call `i` from `replies` (a missing or null reply fails the call).
    void answer(size_t i) {
        if (calls[i].answered) return;
        // Marked first, so that a callback that leads back here cannot be answered twice.
        calls[i].answered = true;
        // A copy, because `done` may make another server call, and the push_back would then move
        // the elements of `calls`.
        auto done = calls[i].done;
        auto it = replies.find(calls[i].fn);
        if (it == replies.end() || it->second.is_null()) return done(false, Json::object());
        done(true, it->second);
    }
    // Answers every call still waiting, oldest first.
    void answer_held() {
        // The size is read again on each pass, so calls made by a callback are reached too. The
        // reply is the one in `replies` now, not the one set when the call was made.
        for (size_t i = 0; i < calls.size(); ++i) answer(i);
    }
    size_t count(const std::string& fn) const {
        size_t n = 0;
        for (auto& c : calls) n += c.fn == fn;
        return n;
    }

    static std::string sr_meta_name() { return "speedrun_meta.json"; }
    Speedrun& sr() { return services.get<Speedrun>(); }
    SaveManager& save() { return services.get<SaveManager>(); }
    Firebase& fb() { return services.get<Firebase>(); }
    ManualClock& clock() { return static_cast<ManualClock&>(*platform.clock); }
    MemoryDataDir& data() { return static_cast<MemoryDataDir&>(*platform.data); }

    // Moves both the clock and the frame loop on.
    void advance(double seconds, double step = 1.0) {
        // The last step is cut to what is left: 2.5 s in steps of 1 runs frames of 1, 1 and 0.5 s.
        // The clock moves before the frame, so code run by the frame already sees the new time.
        for (double done = 0; done < seconds; done += step) {
            double dt = std::min(step, seconds - done);
            clock().advance(dt);
            tree.step(dt);
        }
    }

    // A backend reply describing an attempt; times in Unix seconds.
    static Json attempt_reply(const std::string& status, double started, int attempt = 1,
                              int max = 3, int left = 2, double best = 0) {
        // The arguments are in seconds but the reply carries milliseconds: a start of 1797210000
        // gives started_at 1797210000000 and, one hour later, ends_at 1797213600000.
        return {{"status", status},
                {"week", Speedrun::week_of(started)},
                {"variant", "sim"},
                {"started_at", started * 1000},
                {"ends_at", (started + 3600) * 1000},
                {"best_level", best},
                {"reached_s", 0},
                {"attempt", attempt},
                {"attempts_max", max},
                {"attempts_left", left}};
    }
    std::string start_answer(bool retry = false) {
        // Stays "(none)" when the callback does not run. The callback writes to this local, so it
        // has to run before the function returns; call this with `hold` off.
        std::string got = "(none)";
        sr().request_start([&](const std::string& s) { got = s; }, retry);
        return got;
    }

    // Members are built in this order: `platform` needs `capture`, and `services` needs both
    // `platform` and `tree`.
    std::shared_ptr<CaptureSink> capture;
    Platform platform;
    SceneTree tree;
    Services services;
    FakeTexts texts;
    FakeRewardRules rules;
    std::vector<ServerCall> calls;
    std::map<std::string, Json> replies;  // function -> result (null: the call fails)
    // While true, calls pile up unanswered, which lets a test change state between a request and
    // its reply.
    bool hold = false;
};

}  // namespace velk::test
