#pragma once
// `Speedrun`: the weekly one-hour speedrun event. The calendar and the state every screen reads,
// the attempts on the backend and the separate speedrun profile, result submission and the
// board, the backend status with account merges and the tries record kept in the save, and the
// settlement of rewards into the normal profiles. All on the main thread; the per-frame work
// runs while the game is paused too.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/json.h"
#include "engine/node.h"
#include "engine/signal.h"

namespace velk {

class Services;
class SaveManager;
class Firebase;

struct SpeedrunBand {
    std::string_view id;
    int64_t top;  // percent of the ranked players
    double endergy_pct;
    double absolute_pct;
    int64_t shards;
};

class Speedrun {
public:
    // ---- Calendar and counters
    static constexpr double DURATION_S = 3600;
    static constexpr int64_t WEEK_S = 604800;
    static constexpr int64_t LAUNCH_WINDOW_S = 597600;  // Sunday 22:00 UTC
    static constexpr std::array<std::string_view, 3> VARIANTS = {"sim", "world", "hell"};
    static constexpr std::string_view ROTATION_START = "2026-12-14";
    static constexpr int64_t WEEK_OFFSET = 0;
    static constexpr int64_t ATTEMPTS_DEFAULT = 3;
    static constexpr int64_t ATTEMPTS_HARD_MAX = 5;
    static constexpr uint64_t CLOUD_GRACE_MS = 20000;
    // ---- Attempts
    static constexpr double SAVE_EVERY_S = 5.0;
    // ---- Results and board
    static constexpr double SUBMIT_INTERVAL_S = 120.0;
    static constexpr double SUBMIT_RETRY_S = 10.0;
    static constexpr double SERVER_GRACE_S = 110.0;
    static constexpr uint64_t BOARD_TTL_MS = 600000;
    static const std::array<SpeedrunBand, 5> BANDS;
    static constexpr SpeedrunBand REST_REWARD = {"rest", 100, 5.0, 2.5, 1};
    static constexpr double END_ENDERGY_PCT = 10.0;
    static constexpr double END_ABSOLUTE_PCT = 5.0;
    // ---- Status and merges
    static constexpr uint64_t STATUS_TTL_MS = 600000;
    static constexpr uint64_t STATUS_RETRY_MS = 60000;
    static constexpr int64_t MERGE_MAX_CALLS = 4;
    static constexpr int MERGE_MAX_WAITS = 3;
    // ---- Settlement
    static constexpr int64_t PUBLISH_MARGIN_S = 90;
    static constexpr double RANK_RETRY_S = 60.0;
    static constexpr int64_t RANK_MAX_WEEKS = 8;
    static constexpr size_t SHOW_MAX = 6;
    static constexpr size_t PAID_KEEP = 60;
    static constexpr size_t ENDS_KEEP = 12;
    static constexpr size_t RANK_DONE_KEEP = 12;
    static constexpr size_t APPLIED_GRANTS_KEEP = 200;

    using Transport = std::function<void(const std::string& fn, const Json& data,
                                         std::function<void(bool ok, const Json& result)> done)>;
    using StartCallback = std::function<void(const std::string& status)>;

    // Start-up: the record, the signals of the neighbours, the tries record, stale speedrun
    // files, the merge migration, seeding, and a resend of a result still owed.
    explicit Speedrun(Services& services);
    ~Speedrun();
    Speedrun(const Speedrun&) = delete;
    Speedrun& operator=(const Speedrun&) = delete;

    // ---- Signals
    Signal<> time_up;
    Signal<> state_changed;
    Signal<> board_updated;
    Signal<> rewards_changed;

    // ---- Developer overrides (read only inside the development environment)
    int64_t dev_duration_s = 0;
    std::string dev_variant;
    int64_t dev_altered = -1;
    bool dev_offline = true;
    int64_t dev_week_shift = 0;
    bool dev_closed = false;
    bool dev_open = false;
    std::string dev_band = "auto";

    // Developer panel (each does nothing outside the development environment). A test attempt
    // answers "" when it started, else the reason in French.
    void dev_reset();
    void dev_forget_rewards();
    void dev_set_shards(int64_t n);
    std::string dev_try(const std::string& variant, bool altered);

    // ---- Working state
    Json meta = Json::object();  // the attempt record
    Json board = Json::object();
    Transport call_server;  // stands in for the cloud functions when set

    // ---- Calendar
    static int64_t week_start_of(double unix);
    static std::string week_of(double unix);
    static int64_t week_start_unix(std::string_view week);
    static int64_t week_index(std::string_view week);
    static int64_t rotation_index(std::string_view week);
    std::string current_week() const;
    std::string last_week() const;
    bool launches_closed() const;
    double next_week_in_s() const;
    double launch_left_s() const;

    // ---- Variant and texts
    std::string variant_for(std::string_view week) const;
    bool altered_for(std::string_view week) const;
    std::string today_variant() const;
    bool today_altered() const;
    std::string variant() const;
    bool altered() const;
    static std::string title_key(std::string_view variant, bool altered = false);
    std::string title() const;
    std::string today_title() const;
    std::string bonus_text(std::string_view variant, bool altered) const;
    std::string rules_text(const std::string& mode_title) const;
    std::string result_text() const;

    // ---- State and counters
    bool is_unlocked() const;
    std::string entry_blocker() const;
    std::string start_blocker() const;
    double now() const;
    std::string state() const;
    double remaining_s() const;
    double best_level() const;
    static std::string attempt_key(std::string_view week, int64_t n);
    int64_t attempt_n() const;
    int64_t attempt() const;
    int64_t attempts_max() const;
    int64_t attempts_left() const;
    int64_t next_attempt() const;
    bool can_retry() const;
    static std::string fmt_clock(double seconds);
    std::string fmt_long(double seconds) const;

    // ---- Attempts
    void request_start(StartCallback callback, bool retry = false, std::weak_ptr<void> owner = {});
    bool resume();
    void leave();
    bool start(bool dev_force = false, bool retry = false);
    void _process(double delta);
    // The platform layer calls this when the app is paused, loses focus or is asked to close.
    void on_app_paused();
    void on_level_up();

    // ---- Results and board
    void flush_submit();
    bool submission_needed() const;
    void fetch_board(bool force = false, const std::string& week = "");
    // A board request is in flight.
    bool board_pending() const { return board_in_flight_; }
    static std::array<int64_t, 5> band_limits(int64_t total);
    static std::string band_for(int64_t rank, int64_t total);
    static Json bands_with_limits(int64_t total);
    static std::pair<double, double> band_pcts(std::string_view band);
    std::string band_label(std::string_view band) const;
    static int64_t shards_for_band(std::string_view band);
    std::string shards_status_text(int64_t total, int64_t artifacts, int64_t per,
                                   double pct_each) const;
    std::string shards_status_now() const;
    std::string rewards_text() const;
    std::string pct_text(double v) const;

    // ---- Status, merges and tries
    void refresh_status(bool force = false);
    void note_cloud_tries(const Json& parsed);
    void on_identity_changed(const std::string& former, const std::string& now_id);
    Json merge_file();
    std::vector<std::string> merge_list(const std::string& uid);
    int64_t tries_used(std::string_view week) const;
    double tries_best(std::string_view week) const;
    void note_tries(const std::string& week, int64_t used, double best, bool save_profile);
    void reload_tries();
    void seed_from_tries();
    bool tries_apply() const;

    // ---- Settlement, ledger and grants
    void poll_rewards();
    Json pending_screens() const;
    void mark_screen_seen(const std::string& id);
    bool rank_check_pending() const;
    void add_grant(const std::string& kind, int64_t amount, const Json& extra = Json::object());
    void apply_grants();
    bool cloud_settled() const;
    void settle_ended_attempts();
    void settle_rank(const Json& reply);
    Json owed_before(const std::string& week, int64_t n) const;

    // File names in the per-user data folder (their `_editor` twins in development builds).
    std::string meta_path() const;
    std::string merge_path() const;
    std::string marker_path() const;
    std::string paid_path() const;
    std::string grants_path() const;

private:
    bool _dev() const;
    bool _simulated() const;
    bool _signed_in() const;
    std::string _uid() const;
    bool _identity_pending() const;
    bool _speedrun_active() const;
    uint64_t _ms() const;
    double _device_now() const;
    std::string _t(const std::string& key) const;
    void _log(const std::string& line) const;
    void _call(const std::string& fn, const Json& data,
               std::function<void(bool, const Json&)> done);
    // The counters of a backend reply: {attempt, attempts_max, attempts_left, tester}.
    static Json _reply_counters(const Json& reply);
    double _offset_from(const Json& reply) const;
    bool _reject_entry(const Json& reply) const;
    void _write_meta();
    void _load_meta();
    void _reset_run_state();
    bool _adopt_entry(const Json& reply, bool fresh);
    void _adopt_finished(const Json& reply);
    void _adopt_running(const Json& reply);
    void _apply_status(const Json& reply);
    void _submit();
    void _on_submit_reply(bool ok, const Json& reply, const std::string& week, double level);
    void _fake_board(const std::string& week);
    void _save_merge_file(Json entries);
    void _merge_migration();
    Json _ledger() const;
    void _store_ledger(const Json& ledger);
    bool _end_done(const Json& ledger, const std::string& week, int64_t n) const;
    void _settle_attempt(const std::string& week, int64_t n);
    std::string _next_rank_week() const;
    void _rank_poll();
    struct Payment {
        double endergy = 0, endergy_other = 0, absolute = 0;
        bool absolute_pending = false;
    };
    Payment _pay(double endergy_pct, double absolute_pct, const std::string& hint);
    void _push_screen(Json& ledger, const Json& screen);
    Json _paid_file();
    void _add_paid(const std::string& list, const std::string& entry);
    Json _read_array_file(const std::string& path);
    void _emit_settled();

    Services& services_;
    SaveManager& save_;
    NodeRef<Node> frame_node_;
    Lifetime lifetime_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    bool dirty_ = false;
    double dirty_accum_ = 0.0;
    bool start_in_flight_ = false;
    int merge_waits_ = 0;
    // submission
    bool submit_in_flight_ = false;
    double submit_accum_ = 0.0;
    double submit_wait_ = SUBMIT_INTERVAL_S;
    bool flush_requested_ = false;
    // board
    bool board_in_flight_ = false;
    std::optional<uint64_t> board_fetched_ms_;
    // status
    bool status_in_flight_ = false;
    bool status_seen_ = false;
    int64_t status_ms_ = 0;  // of the last reply or failure; may lie before the app start
    std::string status_uid_;
    Json tries_ = Json::object();
    // rank
    bool rank_in_flight_ = false;
    double rank_retry_at_ = 0.0;  // corrected clock
};

}  // namespace velk
