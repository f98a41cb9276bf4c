#pragma once
// `Achievements`: the 49 achievements. The bookkeeping half (achievements.cpp): the registry,
// the unlocked ids in the profile, the hooks the run rules and the backend client call, and the
// catch-up that proves from the saved progress what was already earned. The reporting half
// (achievement_reporting.cpp): Game Center through its bridge, with one award in flight at a
// time, time-outs and event polling, or the Android platform through `PlayGamesManager`, with a
// resend guard; confirmations are saved in groups.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/json.h"
#include "engine/signal.h"
#include "platform/game_center.h"
#include "rules/run_seams.h"

namespace velk {

class PlayGamesManager;
class SaveManager;
class Services;

struct AchievementEntry {
    std::string id;
    std::string family;  // "boss", "hell" or "league"
    // The boss's display name; the hell's number; the league's minimum tier.
    std::string boss_name;
    int64_t number = 0;
    int64_t points = 0;
    std::string icon;
    bool empty() const { return id.empty(); }
};

class Achievements : public AchievementEvents {
public:
    static constexpr int64_t POINTS = 20;
    static constexpr int64_t MAX_HELL = 20;
    static constexpr std::string_view KEY_GC = "gc";
    static constexpr std::string_view KEY_GP = "gp";

    static constexpr uint64_t GC_EVENT_TIMEOUT_MS = 30000;
    static constexpr uint64_t GC_AUTH_WAIT_MS = 60000;
    static constexpr int GC_AUTH_MAX_RETRIES = 5;
    static constexpr double GC_AUTH_RETRY_S = 3.0;
    static constexpr uint64_t GC_RESUME_POLL_MS = 5000;
    static constexpr size_t GC_LOG_MAX = 30;
    static constexpr uint64_t PLAY_RESEND_MS = 60000;
    static constexpr double SAVE_FLUSH_S = 2.0;

    enum class Platform { None, GameCenter, Android };

    // The platform found on this device: the Game Center stand-in when the iOS cloud copy is in
    // use, else the Android bridge of `PlayGamesManager`, else none.
    explicit Achievements(Services& services);
    // With a given Game Center bridge (nullptr: none; the Android bridge is still looked for).
    Achievements(Services& services, std::unique_ptr<GameCenterBridge> game_center);
    ~Achievements() override;
    Achievements(const Achievements&) = delete;
    Achievements& operator=(const Achievements&) = delete;

    // ---- Registry (built once, never changed)
    const std::vector<AchievementEntry>& registry() const { return registry_; }
    const AchievementEntry& get_entry(const std::string& id) const;
    static std::string hell_id(int64_t n);
    std::string id_for_boss(const std::string& name) const;
    static bool pvp_unlocked_for(int64_t simulations_completed);
    bool pvp_unlocked() const;
    std::vector<std::string> league_ids_for_tier(int64_t tier) const;
    bool is_unlocked(const std::string& id) const;
    bool is_reported(const std::string& id, std::string_view platform_key) const;
    std::vector<std::string> pending_ids() const;

    // ---- Unlocking
    bool unlock(const std::string& id);
    bool on_boss_defeated(const std::string& boss_name) override;
    std::vector<std::string> on_hell_unlocked(int64_t next_hell) override;
    std::vector<std::string> on_pvp_tier(int64_t tier, bool banner = true);
    bool on_pool_joined(bool banner = true);
    std::vector<std::string> catch_up();
    // A pure function of the three records: the ids their evidence proves, without repeats.
    std::vector<std::string> compute_catch_up(const Json& active, const Json& inactive,
                                              const Json& globals) const;
    Json _live_profile() const;
    Json _live_globals() const;

    // ---- Reporting
    Signal<> native_ui_unavailable;
    Platform platform = Platform::None;
    bool has_platform() const { return platform != Platform::None; }
    std::string platform_name() const;
    std::string platform_key() const;
    void on_title_screen_ready();
    int sync_pending();
    bool show_native_ui();
    void flush_save();
    std::string gc_diagnostic_text() const;
    void gc_retry();
    std::string dev_status_text() const;
    // The app came back to the foreground.
    void on_app_resumed();
    // Follows the app's going to the background (true) and back.
    void follow_app_events(Signal<bool>& paused_changed);
    void _report(const std::string& id, bool banner);

    // Console ids of the Android platform, one per achievement (a missing one is never sent).
    std::map<std::string, std::string> play_ids;
    static std::map<std::string, std::string> default_play_ids();
    std::map<std::string, std::string> gc_ids;  // Game Center identifier overrides (empty)

    // ---- Game Center state (read by tests and the diagnostic)
    struct Queued {
        std::string id;
        bool banner = false;
    };
    std::vector<Queued> _gc_queue;
    std::string _gc_inflight;
    uint64_t _gc_inflight_ms = 0;
    int _gc_skip_events = 0;
    // Awards given up after the time-out whose answers, named, are still to come.
    std::multiset<std::string> _gc_given_up;
    bool _gc_auth_pending = false;
    uint64_t _gc_auth_started_ms = 0;
    int _gc_auth_retries = 0;
    bool _gc_ui_open = false;
    bool _gc_open_ui_after_auth = false;
    uint64_t _gc_poll_until_ms = 0;
    std::vector<std::string> _gc_log;
    bool _processing = false;  // the per-frame work is on
    // ---- Android state
    std::map<std::string, uint64_t> _play_inflight;
    std::set<std::string> _play_missing_logged;
    bool _platform_started = false;
    bool _save_scheduled = false;
    GameCenterBridge* game_center() const { return gc_.get(); }

private:
    void _build_registry();
    std::vector<std::string> _unlock_ids(const std::vector<std::string>& ids, bool banner);
    // `_unlock_ids` of one id, making no list: a boss dies in play.
    bool _unlock_one(std::string_view id, bool banner);
    void _collect_profile(const Json& profile, std::vector<std::string>& out) const;
    bool _boss_evidence(const std::string& id, const Json& profile) const;
    void _mark_reported(const std::string& id, std::string_view key);
    void _schedule_save();
    void _start_reporting();
    PlayGamesManager* _pgm() const;
    uint64_t _now_ms() const;
    void _deferred(std::function<void()> fn);
    void _after(double seconds, std::function<void()> fn);

    // Game Center
    bool _gc_authenticate();
    void _gc_schedule_auth_retry();
    void _gc_enqueue(const std::string& id, bool banner);
    void _gc_send_next();
    void _process();
    void _gc_poll();
    void _on_gc_event(const Json& event);
    void _gc_logline(const std::string& text);
    std::string _gc_id(const std::string& id) const;
    // Android
    void _play_send(const std::string& id);
    void _on_play_achievement_result(bool unlocked, const std::string& console_id);

    Services& services_;
    SaveManager& save_;
    std::unique_ptr<GameCenterBridge> gc_;
    std::vector<AchievementEntry> registry_;
    std::map<std::string, size_t, std::less<>> index_;
    std::string _unlock_line;  // the log line of one unlock, kept with its room
    Lifetime lifetime_;
};

}  // namespace velk
