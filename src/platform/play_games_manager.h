#pragma once
// `PlayGamesManager`: the cloud copy of the save in the platform's game services, with sign-in,
// one platform operation at a time (time-outs, serials, late answers ignored), the upload and
// its verification, the manual load, the platform's conflict reports, the start-up check with
// its conflict rule, the automatic upload and the achievements bridge.
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/json.h"
#include "engine/signal.h"
#include "platform/game_services.h"
#include "platform/key_value_store.h"
#include "profile/save_summary.h"
#include "rules/run_seams.h"

namespace velk {

class Firebase;
class SaveManager;
class Services;

// The metadata of one cloud copy; `present` false stands for no copy.
struct CloudMeta {
    bool present = false;
    int64_t progress_value = 0;
    int64_t last_modified = 0;            // Unix seconds
    int64_t last_modified_timestamp = 0;  // Unix milliseconds
    int64_t played_time_ms = 0;
    std::string device_name;
    std::string description;

    // The longest texts taken from the platform: a device's name is a name as a player's is;
    // the description is the save's title, its account tag and an id.
    static const size_t DEVICE_NAME_MAX;
    static const size_t DESCRIPTION_MAX;
    static CloudMeta from(const SnapshotMeta& m);
    // The first entry named `name`; absent when there is none.
    static CloudMeta in_listing(const std::vector<SnapshotMeta>& listing, std::string_view name);
    Json to_json() const;  // {} when absent
    // The record for the console: the account id of the description cut to four characters.
    std::string log_text() const;
};

class PlayGamesManager : public CloudLoadEvents {
public:
    enum class CloudPlatform { None, Android, IOS };

    static constexpr std::string_view SAVE_FILE_NAME = "velk-save-v1";
    static constexpr std::string_view SAVE_DESCRIPTION = "VELK! Save Data";
    static constexpr std::string_view DESC_UID_TAG = " #id:";
    static constexpr double OP_TIMEOUT = 20.0;
    static constexpr double VERIFY_RETRY_DELAY = 3.0;
    static constexpr int64_t VERIFY_TIME_MARGIN = 180;
    static constexpr double NOT_FOUND_GRACE = 3.0;
    static constexpr int MAX_RECHECKS = 4;
    static constexpr double RECHECK_DELAY = 2.0;
    static constexpr double AUTO_SAVE_COOLDOWN = 300.0;
    // The keep-device choice waits at most this long for an account switch, then gives up.
    static constexpr double ADOPT_WAIT_MAX = 60.0;
    static constexpr std::string_view BACKUP_BEFORE_CLOUD = "save_backup_before_cloud.json";
    static constexpr std::string_view BACKUP_BEFORE_CLOUD_PREV =
        "save_backup_before_cloud_prev.json";
    static constexpr std::string_view CLOUD_BACKUP_BEFORE_OVERWRITE =
        "cloud_backup_before_overwrite.json";

    // With the desktop stand-in of the settings (none when no cloud folder is set).
    explicit PlayGamesManager(Services& services);
    // The iOS key-value store taken when the game services do not start; `simulated` marks the
    // development environment's double.
    struct IosStore {
        std::unique_ptr<KeyValueStore> store;
        bool simulated = false;
    };
    // With given game services (nullptr: no platform), else the given iOS store.
    PlayGamesManager(Services& services, std::unique_ptr<GameServices> game_services);
    PlayGamesManager(Services& services, std::unique_ptr<GameServices> game_services, IosStore ios);
    ~PlayGamesManager() override;
    PlayGamesManager(const PlayGamesManager&) = delete;
    PlayGamesManager& operator=(const PlayGamesManager&) = delete;

    // ---- Signals
    Signal<bool> cloud_save_completed;
    Signal<bool> cloud_load_completed_signal;
    Signal<bool> sign_in_result;
    Signal<> cloud_remote_changed;
    Signal<bool, CloudMeta> cloud_meta_loaded;
    Signal<std::string, CloudMeta> startup_cloud_result;
    Signal<SaveSummary, SaveSummary, std::string> cloud_conflict_detected;
    Signal<bool> auth_changed;
    Signal<bool, std::string> play_achievement_result;
    Signal<bool>& cloud_load_completed() override { return cloud_load_completed_signal; }

    // ---- Face
    CloudPlatform platform = CloudPlatform::None;
    bool is_authenticated = false;
    bool auth_known = false;
    bool has_cloud() const { return platform != CloudPlatform::None; }
    // The game services in use (null without them): tests script the desktop stand-in through it.
    GameServices* game_services() const { return gs_.get(); }
    bool is_available() const;
    bool uses_icloud() const { return platform == CloudPlatform::IOS; }
    void sign_in();
    void save_to_cloud();
    void load_from_cloud();
    void auto_save_to_cloud(bool force = false);
    void fetch_cloud_meta();
    // The platform calls this when the app comes back to the foreground, or is paused / loses
    // focus (`paused` true for a pause, false for a loss of focus).
    void on_app_resumed();
    void on_app_paused(bool paused);
    // Follows the app's going to the background (true) and back, and its window focus.
    void follow_app_events(Signal<bool>& paused_changed, Signal<bool>& focus_changed);

    // ---- Achievements bridge
    bool has_play_achievements() const;
    bool can_report_play_achievements() const;
    bool unlock_play_achievement(const std::string& play_id);
    bool show_play_achievements();

    // ---- Start-up check and the player's choice
    bool startup_check_done = false;
    bool startup_check_failed = false;
    void startup_cloud_check();
    bool is_startup_check_running() const { return _startup_running; }
    // The start-up check reads and parses the saves off the frame; its answer is taken on the
    // main thread at the first frame after, and at the latest this long after the read began
    // (the frame then waits for the rest).
    static constexpr double SAVE_READ_WAIT_MAX = 0.25;
    bool is_reading_saves() const { return !_save_reads.empty(); }
    bool has_pending_conflict() const;
    // {"cloud": summary, "local": summary, "device": name}; {} when none or unreadable.
    Json pending_conflict() const;
    void apply_peeked_cloud();
    void keep_local_over_cloud();

    // ---- Known cloud state
    int64_t known_cloud_weight = 0;
    int64_t _last_uploaded_hash = -1;
    bool _allow_regression = false;
    // The cloud copy is one this device sent, applied, or found not ahead of its own; until
    // then an upload reads the copy first and asks the player instead of overwriting it.
    bool _cloud_checked = false;
    int64_t _known_cloud_stamp = 0;  // last_modified_timestamp of the copy last seen or sent
    double _last_auto_save_time = 0.0;
    std::string last_save_status;
    std::string last_load_status;

    // ---- Pure rules
    static std::string desc_with_uid(std::string_view uid);
    static std::string desc_uid(std::string_view description);
    static int pick_snapshot_index(const CloudMeta& server, const CloudMeta& conflicting);
    static std::string decide_startup_state(const SaveSummary& local_sum, bool local_fresh,
                                            const CloudMeta& meta);
    static std::string compare_saves(const SaveSummary& cloud, const SaveSummary& local,
                                     bool same_content);
    static std::string should_skip_upload(int64_t weight_local, int64_t known_weight,
                                          bool allow_regression, bool same_hash);
    static std::vector<int64_t> _progress_vector(const SaveSummary& s);
    // The parsed save without the volatile keys, hashed; -1 for an unreadable text.
    static int64_t _content_hash(const Json& save);
    // The text's top-level object held to the profile's bounds; {} for anything else.
    static Json _parse_dict(std::string_view text);

    // ---- Operation state (read by tests and the diagnostic)
    bool _busy = false;
    std::string _pending_op;
    std::string _op_purpose;
    int64_t _op_serial = 0;
    // The pending conflict: the copy offered to the player, kept across the hub's reloads.
    bool _awaiting_choice = false;
    std::string _peeked_cloud_json;
    std::string _peeked_device;

    // ---- The iOS copy in the key-value store (cloud_ios.cpp)
    static constexpr size_t ICLOUD_MAX_BYTES = 1000000;
    static constexpr size_t IOS_LOG_MAX = 60;
    static constexpr double IOS_EVENT_POLL_S = 2.0;
    static constexpr std::string_view ICLOUD_JOURNAL = "icloud_journal.txt";
    static constexpr std::string_view DEV_ICLOUD_FLAG = "dev_icloud_on.flag";
    // One read of the store's copy.
    struct CloudRead {
        std::string state = "none";  // "none", "unreadable" or "ok"
        std::string json;
        Json parsed = Json::object();
        std::optional<SaveSummary> sum;
        bool old_version = false;
    };
    // The desktop stand-in of the settings ({"platform": "ios"} in the game-services file), or
    // the development environment's double while its flag file exists.
    static IosStore _ios_store_from_settings(Services& services);
    void ios_title_check(const std::string& trigger);
    std::string ios_diagnostic_text();
    static std::string summary_text(const std::optional<SaveSummary>& s);
    CloudRead _ios_read();
    std::string _ios_verdict(const CloudRead& read, const Json& local) const;
    KeyValueStore* key_value_store() const { return kv_.get(); }
    std::string _ios_last_verdict = "-";
    std::string _ios_last_sync = "-";
    std::map<std::string, int> _ios_event_counts;
    bool _ios_restored_this_session = false;
    bool dev_force_first_session = false;
    std::vector<std::string> _ios_log;
    // Developer hooks
    void dev_set_icloud_sim(bool on);
    bool dev_icloud_simulated() const { return kv_ && _ios_simulated; }
    std::string dev_icloud_remote_slot(int slot, double delay_s = 0.0, bool as_155 = false);
    std::string dev_icloud_clear();
    std::string dev_icloud_event(const std::string& reason);
    bool dev_icloud_fail_sync() const;
    void dev_set_icloud_fail_sync(bool on);
    bool dev_simulate_conflict(const std::string& json);
    void dev_simulate_restore(const std::string& json);

private:
    void _log(const std::string& m) const;
    void _auto_log(const std::string& m) const;
    void _after(double seconds, std::function<void()> fn);
    void _deferred(std::function<void()> fn);
    Firebase* _firebase() const;
    bool _adopting() const;
    void _connect_services();
    void _arm_auto_timer();

    // Operations
    void _start_op(const std::string& kind, const std::string& purpose);
    void _end_op();
    void _on_op_timeout(int64_t serial);
    void _on_authenticated(bool ok);
    void _on_saved(bool ok);
    void _on_listed(const std::vector<SnapshotMeta>& listing);
    void _on_loaded(const std::optional<Snapshot>& snap);
    void _on_conflict(const std::string& origin, const std::optional<Snapshot>& server,
                      const std::optional<Snapshot>& conflicting);
    void _handle_snapshot(const Snapshot& snap);
    void _not_found();
    void _verify(const std::vector<SnapshotMeta>& listing);
    void _conclude_upload(const CloudMeta& verified);
    // Uploads the text (the busy mark is already set by the caller).
    void _upload_text(const std::string& text);
    void _send_upload();

    // Start-up check
    // The device's save file and a cloud copy's text, read and parsed off the frame.
    struct SaveRead {
        bool local_found = false;  // the save file could be read
        Json local = Json::object();
        int64_t local_hash = -1;
        Json cloud = Json::object();
        int64_t cloud_hash = -1;
        size_t cloud_size = 0;
    };
    struct SaveReadJob {
        std::future<SaveRead> result;
        uint64_t started_ms = 0;
        std::function<void(SaveRead&)> then;
    };
    // Flushes the saves asked for, then reads on a thread of its own; `then` runs on the main
    // thread with what was read.
    void _read_saves_then(std::optional<std::string> cloud_text,
                          std::function<void(SaveRead&)> then);
    void _poll_save_reads();
    // The local save's summary from what was read; the live profile when there is no file.
    SaveSummary _local_summary_of(const SaveRead& read) const;
    void _resume_startup();
    // At once (the key-value store's check), or with the saves read off the frame.
    void _startup_present(const CloudMeta& meta, const std::string& text);
    void _startup_present_off_frame(const CloudMeta& meta, const std::string& text);
    void _startup_present_read(const CloudMeta& meta, const std::string& text, SaveRead& read);
    void _startup_decide(const CloudMeta& meta, const std::optional<std::string>& text);
    void _startup_decide_read(const CloudMeta& meta, const std::optional<std::string>& text,
                              SaveRead& read);
    void _startup_compare(const CloudMeta& meta, const std::string& text);
    void _startup_compare_read(const CloudMeta& meta, const std::string& text, SaveRead& read);
    void _startup_restore(const CloudMeta& meta, const std::string& text);
    void _finish_startup(const std::string& state, const CloudMeta& meta);
    void _fail_startup(const std::string& reason);
    bool _present_conflict(const std::string& text, const std::string& device);
    bool _present_conflict(const std::string& text, const std::string& device, const Json& copy,
                           const SaveSummary& local_sum);
    void _note_copy(const Json& copy, const std::string& source);
    bool _is_local_fresh() const;
    SaveSummary _local_summary() const;
    std::optional<std::string> _read_local_save();
    bool _write_exact(std::string_view path, const std::string& text);
    bool _apply_cloud_json(const std::string& text, bool backup);
    void _restore_pvp_tier();
    void _keep_local_wait(uint64_t since_ms);
    // Before overwriting a copy not yet checked: its text compared with the device's.
    void _upload_checked_copy(const std::string& cloud_text, const CloudMeta& meta);

    // iOS
    void _ios_start(IosStore ios);
    void _ios_arm_poll();
    void _ios_poll();
    int _ios_sync(const std::string& context, bool log);
    void _ios_journal(const std::string& text);
    void _ios_read_journal();
    void _ios_upload(const std::string& text);
    void _ios_load();
    void _ios_auto_save();
    void _ios_resumed();
    bool _ios_first_launch() const;
    std::string _device_label(const CloudRead& read) const;
    void _mark_synced();
    void _drop_pending_conflict();

    Services& services_;
    SaveManager& save_;
    std::unique_ptr<GameServices> gs_;
    std::unique_ptr<KeyValueStore> kv_;
    bool _ios_simulated = false;
    uint64_t _ios_poll_serial = 0;
    Lifetime lifetime_;

    // Sign-in
    bool _sign_in_pending = false;
    int _rechecks = 0;
    // Operations
    bool _load_result_sent = false;
    int64_t _sent_weight = 0;
    int64_t _sent_at = 0;
    int64_t _pending_upload_hash = -1;
    std::string _sent_uid;
    bool _verify_retry_done = false;
    std::string _upload_text_held;  // the text of the upload under way
    // Start-up
    bool _startup_running = false;
    bool _startup_waiting_busy = false;
    CloudMeta _identity_peek_meta;
    std::deque<std::unique_ptr<SaveReadJob>> _save_reads;  // oldest first
    Connection _save_read_poll;  // on the tree's frame while a read is under way
};

}  // namespace velk
