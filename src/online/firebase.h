#pragma once
// The backend client `Firebase`: the anonymous account and its token, the requests of the
// document store and the cloud functions, the player's profile document, the account that
// follows the save, the daily league and the rankings. Everything runs on the main thread:
// answers arrive from the HTTP client's poll and waits are scene-tree timers that run while the
// game is paused.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/json.h"
#include "engine/net/http_client.h"
#include "engine/signal.h"
#include "online/answer_limits.h"
#include "online/http_channel.h"
#include "online/league_seams.h"
#include "online/league_tiers.h"
#include "online/online_settings.h"
#include "profile/ranking_entry.h"
#include "profile/profile_seams.h"

namespace velk {

class SaveManager;
class SceneTreeTimer;
class Services;

class Firebase : public LeagueAccount {
public:
    static constexpr int64_t PVP_MAX_TIER = league::PVP_MAX_TIER;
    static constexpr std::string_view AUTH_SAVE_PATH = "firebase_auth.json";
    static constexpr double TOKEN_REFRESH_S = 3000.0;
    static constexpr bool IDENTITY_FOLLOWS_SAVE = true;
    static constexpr std::string_view NO_NAME = "Z_No_Name";
    static constexpr uint64_t RANKING_CACHE_MS = 30000;

    // Runs the start-up: the channels, then the sign-in (the token timer starts with its first
    // success). With settings that are not enabled the object stays offline: nothing is sent
    // and `profile_ready` is settled false.
    Firebase(Services& services, OnlineSettings settings);
    // With the settings of the data folder or the game's resources.
    explicit Firebase(Services& services);
    ~Firebase() override;
    Firebase(const Firebase&) = delete;
    Firebase& operator=(const Firebase&) = delete;

    bool online_enabled() const { return http_ != nullptr; }
    const OnlineSettings& settings() const { return settings_; }

    // ---- Account
    std::string user_id;
    std::string id_token;
    std::string refresh_token;
    bool is_authenticated = false;
    bool _is_refreshing_token = false;
    std::string _saved_refresh_token;
    std::string _refused_refresh_token;  // the saved token the service refused this app run
    int _auth_retries = 0;
    bool _profile_ready_emitted = false;
    std::string player_name = std::string(NO_NAME);
    int64_t pvp_tier = 1;
    std::string current_pool_id;
    // An account adoption runs; the token refresh waits for it.
    bool _adopting = false;
    std::string _previous_user_id;

    // True at the first successful profile load of the app run, false at the first failure of
    // sign-in or of the profile load; at most once per app run.
    Signal<bool> profile_ready;

    void _sign_in_anonymous();
    void _refresh_auth(const std::string& token);
    void _on_auth_completed(const HttpResponse& response);
    void _on_token_refresh_timer();
    // The platform layer calls this when the app comes back to the foreground.
    void on_app_focus_in();
    bool _save_auth();
    static bool _is_plausible_refresh_token(const std::string& token);
    Json _load_auth();
    void _reset_online_state();
    void dev_reset_identity();
    std::string _get_score_id() const;
    std::string _get_submission_name() const;

    // ---- Requests
    // The two headers of every document request and function call.
    std::vector<std::string> _get_auth_headers() const;
    // The first four characters and "…" (an id of four or fewer stays whole): the only form in
    // which account ids reach the console.
    static std::string _short(std::string_view id);
    static bool _http_busy(const HttpChannel& channel) { return channel.busy(); }
    // The document base followed by `path` ("players/abc", ":runQuery", "pools/p:runQuery").
    std::string _document_url(const std::string& path) const;
    // A request to the backend: the settings' time-out (unless `timeout_s` is given) and extra
    // certificate bundle, its answer refused past `max_body` bytes.
    HttpRequest _request(HttpMethod method, std::string url, std::vector<std::string> headers,
                         std::string body = {}, double timeout_s = 0.0,
                         size_t max_body = answer_limits::DOCUMENT) const;
    // A one-shot request that frees itself once `done` has run; false (and `error`) when it
    // could not be started, and `done` is then never called. A request without a bound gets
    // the one of a document; `done` always finds the request's digest run.
    bool _one_shot(HttpRequest request, HttpCallback done, std::string* error = nullptr);
    // A one-shot document request with the auth headers; `path` is below the document base.
    // An answer that may be long gives its bound and the digest that reads it off the frame.
    bool _document_request(HttpMethod method, const std::string& path, const Json* body,
                           HttpCallback done, size_t max_body = answer_limits::DOCUMENT,
                           HttpDigest digest = {});

    using FunctionCallback = std::function<void(bool ok, const Json& result)>;
    // Calls the cloud function; `cb` runs exactly once (at once when signed out).
    void call_function(const std::string& fn_name, const Json& payload, FunctionCallback cb,
                       double timeout_s = 15.0);
    void request_steam_key();
    bool _claim_key_pending = false;
    Signal<std::string> steam_key_result;

    // The four request channels; the pool and score channels get their handlers from the league.
    HttpChannel _auth_http;
    HttpChannel _profile_http;
    HttpChannel _pool_http;
    HttpChannel _score_http;

    // ---- Player profile document
    bool _profile_loaded_ok = false;
    int _profile_load_retries = 0;
    // The wait before the next load after `failures` failed ones: 5 s more each time up to 30 s,
    // then doubling up to 5 minutes, so that a backend that stays away is not asked twice a minute.
    static double profile_retry_wait(int failures);
    static constexpr double PROFILE_RETRY_MAX_S = 300.0;
    Json _remote_tiers = Json::object();  // {"pvp_tier": n, "pvp_tier_asc": n} as last seen
    bool _profile_reload_after_speedrun = false;

    void _load_profile();
    void _on_profile_loaded(const HttpResponse& response);
    void _create_profile();
    void _update_profile();
    // {tier key of the live profile: whole number}, never below the document's tier.
    Json _get_tier_fields();
    void _cleanup_old_asc_scores();

    // ---- Last-stand ranking
    int64_t _pending_ls_score = 0;
    int _pending_ls_retries = 0;
    std::vector<RankingEntry> _cached_ls_rankings;
    int64_t _cached_ls_total = 0;
    bool _cached_ls_ready = false;
    uint64_t _last_ls_fetch_ms = 0;
    // (rankings, the player's score id, number of players)
    Signal<std::vector<RankingEntry>, std::string, int64_t> ls_pool_rankings_received;

    void submit_last_stand_score(int64_t record);
    void fetch_ls_pool_rankings();

    // ---- League state, cleared with the rest of the online state
    bool _pool_join_pending = false;
    bool _pool_score_exists = false;
    bool _resolving_yesterday = false;
    std::vector<RankingEntry> _cached_pool_rankings;
    bool _cached_pool_rankings_ready = false;
    int64_t _cached_pool_total = 0;
    uint64_t _last_pool_rankings_fetch_ms = 0;
    Json yesterday_results = Json::array();
    int64_t yesterday_rank = 0;
    double yesterday_endergy = 0.0;
    double yesterday_endergy_pct = 0.0;
    int64_t yesterday_tier = 0;
    bool yesterday_promoted = false;
    bool has_yesterday_data = false;
    bool yesterday_seen = true;
    bool _results_retry_done = false;
    int _submit_retries = 0;
    std::string _last_global_date;
    bool _cached_global_ready = false;
    std::vector<RankingEntry> _cached_global_rankings;
    int64_t _cached_global_total = 0;
    Json _cached_global_my_entry = Json::object();

    // ---- League: tiers, pools, rankings, resolution and run scores
    // A `PoolResultEntry` is a JSON object: user_id, player_name, max_level, rank,
    // endergy_reward, promoted.
    static constexpr int64_t POOL_CAPACITY = 100;
    static constexpr double RESULTS_REREAD_S = 8.0;
    static constexpr double SUBMIT_RETRY_S = 3.0;
    static constexpr int SUBMIT_MAX_RETRIES = 10;
    static int64_t get_tier_group(int64_t tier) { return league::get_tier_group(tier); }
    static int64_t get_pool_group(int64_t tier) { return league::get_pool_group(tier); }
    static int64_t _promotion_count(int64_t n) { return league::promotion_count(n); }
    static int64_t rank_tier(int64_t rank, int64_t n) { return league::rank_tier(rank, n); }
    static int64_t tier_reward_pct(int64_t band) { return league::tier_reward_pct(band); }
    static std::string tier_section(int64_t band) {
        return std::string(league::tier_section(band));
    }
    std::string get_tier_name(int64_t tier) const;
    std::string _get_today_utc() const;

    // (rankings, the player's score id, pool size: 0 without a pool, -1 when a creation failed)
    Signal<std::vector<RankingEntry>, std::string, int64_t> pool_rankings_received;
    // (rankings, the player's score id, entries of the day)
    Signal<std::vector<RankingEntry>, std::string, int64_t> global_rankings_received;
    // (results, my rank, endergy paid, promoted, the tier held in that pool)
    Signal<Json, int64_t, int64_t, bool, int64_t> rewards_received;

    bool _join_pool_write_score = true;
    bool _resolving_mode_asc = false;
    uint64_t _last_global_fetch_ms = 0;

    void join_pool(bool write_score = true);
    void _on_pool_response(const HttpResponse& response);
    void _create_pool();
    void _write_score_to_pool(double level);
    Json _get_build_data() const;
    void _increment_pool_count_from_server();
    void _increment_pool_count_legacy(const std::string& pool_id);
    void _increment_pool_count(const std::string& pool_id, int64_t count);
    void _cleanup_ghost_entry();
    void _delete_ghost_score(const std::string& pool_id, const std::string& old_id);

    void fetch_current_pool_rankings();
    void _cache_and_emit_rankings(std::vector<RankingEntry> rankings, int64_t total);
    void _on_score_sent(const HttpResponse& response);
    void _update_score(double level);
    void update_player_name_in_all_pools();

    void check_yesterday_pool();
    void mark_yesterday_seen();
    void _save_yesterday_data();
    void _load_yesterday_data();

    void submit_run_score();
    void _write_global_ranking(double score);
    void fetch_global_rankings();

    // ---- Identity that follows the save (firebase_identity.cpp)
    static constexpr bool IDENTITY_FROM_CLOUD = true;
    static constexpr std::array<double, 3> IDENTITY_RETRY_S = {10.0, 30.0, 60.0};
    static constexpr std::string_view AUTH_BEFORE_ADOPT_PATH = "firebase_auth_before_adopt.json";
    struct FollowedAccount {
        std::string uid;
        std::string token;  // a credential: never logged
        std::string source;
    };
    std::optional<FollowedAccount> _cloud_identity;
    bool _identity_pending = false;
    int _identity_retry_n = 0;
    bool _identity_timer_armed = false;
    std::string _identity_last = "-";
    // (old_uid, new_uid): the device now uses another account.
    Signal<std::string, std::string> identity_changed;

    // True when it started adopting the account that the save carries.
    bool reconcile_identity_with_save();
    // `done` gets "skipped", "transient", "refused" or "ok".
    void adopt_identity(const std::string& uid, const std::string& token,
                        std::function<void(const std::string&)> done = {});
    void note_cloud_identity(const std::string& uid, const std::string& token,
                             const std::string& source);
    void on_cloud_upload_done(const std::string& uploaded_uid);
    bool identity_pending() const { return _adopting || _identity_pending; }
    bool _cloud_identity_differs() const;
    void _unify_with_cloud();
    void _retry_unify(double delay);
    void _stamp_identity();
    bool _on_title_screen() const;
    static int64_t _stand_record(int64_t last_wave, int64_t final_wave, int64_t ultimate_wave);
    void _carry_ls_record(bool asc, int64_t wave);
    void on_speedrun_left();
    std::string identity_diag_text() const;
    // A one-shot request signed by `headers` (the account being left); `done` always runs once.
    void _old_account_request(HttpMethod method, const std::string& path,
                              const std::vector<std::string>& headers, const Json* body,
                              std::function<void()> done);

    // ---- What the save store asks of the league side
    bool league_signed_in() const override { return is_authenticated; }
    bool league_profile_loaded() const override { return _profile_loaded_ok; }
    int64_t league_tier() const override { return pvp_tier; }
    std::string league_pool_id() const override { return current_pool_id; }
    void set_league(int64_t tier, const std::string& pool_id) override;

private:
    void _send_sign_up();
    void _emit_profile_ready_once(bool ok);
    void _restart_token_timer();
    void _after_first_sign_in();
    void _log(const std::string& message) const;
    // A text (an answer body, a path) cut for a log line, the account id in it shortened.
    std::string _loggable(const std::string& text) const;
    void _warn(const std::string& message) const;
    // Runs `fn` after `seconds` of the tree's time, paused or not, unless this object died.
    void _after(double seconds, std::function<void()> fn);
    void _deferred(std::function<void()> fn);
    bool _speedrun_active() const;
    // Identity: the first sign-in hands over to the account that the save or a cloud copy names;
    // true when an adoption took over the profile load.
    bool _hand_over_identity();
    struct Adoption;
    void _adopt_wait_league(const std::shared_ptr<Adoption>& a, double waited);
    void _adopt_probe(const std::shared_ptr<Adoption>& a);
    void _adopt_failed(const std::shared_ptr<Adoption>& a, int code);
    void _adopt_take(const std::shared_ptr<Adoption>& a, const Json& answer);

    // League internals.
    struct PoolRead;
    struct GlobalRead;
    struct PoolCheck;
    void _start_league();
    // A document POST on a long-lived channel; false (and `error`) when it did not start.
    bool _channel_post(HttpChannel& channel, const std::string& path, const Json& body,
                       std::string* error);
    bool _has_valid_pool() const;
    void _pool_check_done(const std::shared_ptr<PoolRead>& read);
    void _finish_pool_read(const std::shared_ptr<PoolRead>& read);
    bool _check_is_current(const PoolCheck& check) const;
    void _end_check(const PoolCheck& check);
    void _abandon_pool(const PoolCheck& check);
    void _resolve_pool(const PoolCheck& check);
    void _write_results_and_resolve(const PoolCheck& check, Json entries);
    void _mark_pool_resolved(const std::string& pool_id);
    void _read_results(const PoolCheck& check);
    void _apply_my_rewards(const PoolCheck& check, const Json& results, bool client_written);
    void _grant_pvp_eternals();
    void _reset_yesterday_fields();
    void _sync_global_ranking(double score, const std::string& today, bool allow_update);
    void _patch_global_ranking(double score, const std::string& today);
    void _delete_then_create_global_ranking(double score, const std::string& today);
    void _create_global_ranking(double score, const std::string& today);
    void _global_check_done(const std::shared_ptr<GlobalRead>& read);
    bool _is_proven_previous_account(const std::string& id) const;
    uint64_t _check_serial = 0;
    bool _yesterday_is_asc = false;

    struct LsRead;
    void _ls_check_done(const std::shared_ptr<LsRead>& read);
    void _cache_and_emit_ls_rankings(const std::shared_ptr<LsRead>& read);

    Services& services_;
    SaveManager& save_;
    OnlineSettings settings_;
    HttpClient* http_ = nullptr;  // null while offline
    std::shared_ptr<SceneTreeTimer> _token_timer;
    std::set<HttpRequestId> one_shots_;
    Lifetime lifetime_;
};

}  // namespace velk
