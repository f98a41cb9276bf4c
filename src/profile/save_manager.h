#pragma once
// The player's profile and its files. `SaveManager` owns every persistent value as a plain
// public field; any part may read or write a field and then calls `save_data()`, which writes
// the whole live profile. It is the only writer of the profile's files. With the background
// writer started (the game does), those writes are handed to a thread of their own and
// coalesced; `flush()` waits until everything asked for is on the disk.
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/json.h"
#include "engine/node.h"
#include "engine/os_info.h"
#include "engine/signal.h"
#include "profile/profile_seams.h"
#include "profile/profile_writer.h"
#include "profile/save_summary.h"

namespace velk {

class Services;
class SaveManager;

// One bought node of the absolute tree.
struct AbsoluteNode {
    std::string type;    // "overall", "equip" or "attack"
    std::string choice;  // "dmg", "res", "vie"; a slot name; or an attack slot index as text
    int64_t level = 0;
    bool operator==(const AbsoluteNode&) const = default;
};

// One equipment set: the ids in the `noyau`, `coeur` and eight element slots ("" for empty).
struct EquipmentSet {
    std::string noyau;
    std::string coeur;
    std::vector<std::string> elements = std::vector<std::string>(8);
    bool operator==(const EquipmentSet&) const = default;
};

// The endergy balance. Every assignment that changes the value writes one line to the endergy
// log of the owning `SaveManager` first (with its `endergy_log_hint`), whoever assigns it.
class EndergyBalance {
public:
    EndergyBalance() = default;
    EndergyBalance(double v) : value_(v) {}  // NOLINT: reads as a plain double
    // A copy takes the value only: the log belongs to the profile that owns the field.
    EndergyBalance(const EndergyBalance& o) : value_(o.value_) {}
    EndergyBalance& operator=(const EndergyBalance& o) { return *this = o.value_; }
    EndergyBalance& operator=(double v);
    EndergyBalance& operator+=(double d) { return *this = value_ + d; }
    EndergyBalance& operator-=(double d) { return *this = value_ - d; }
    operator double() const { return value_; }  // NOLINT
    double value() const { return value_; }

private:
    friend class SaveManager;
    double value_ = 0.0;
    SaveManager* owner_ = nullptr;
};

// Every saved field of one save, with the value of a new profile. Each is saved under its own
// name as one key of a flat JSON object.
struct ProfileRecord {
    // ---- Settings (shared by both ascension profiles)
    bool use_joystick = false;
    bool controls_asked = false;
    bool sound_enabled = false;
    double sfx_volume = 0.3;
    double music_volume = 0.3;
    bool menu_sounds_enabled = false;
    bool selection_sounds_enabled = false;
    bool hud_level_up = false;
    bool radar_circle = true;
    bool dash_double_tap = true;
    bool show_clock = false;
    int64_t edge_buttons_mode = 1;  // 0 always, 1 at tier-bonus choices, 2 never
    bool show_enemy_list = true;
    bool events_disabled = false;
    bool projectiles_transparent = false;
    int64_t projectiles_display_pct = 100;
    bool light_lightning = false;
    int64_t fx_opacity = 100;
    bool pad_enabled = true;
    std::string kb_layout;  // "", "azerty" or "qwerty"
    bool hud_advanced_stats = false;
    bool black_background = false;
    bool show_damage_info = false;
    std::string language;
    std::string player_name;

    // ---- Modes and their records (per profile, except last_hell_picked)
    bool simulation_mode = false;
    int64_t hell_level = 0;
    int64_t hell_max_unlocked = 0;
    bool last_stand_mode = false;
    int64_t stand_tier = 1;
    int64_t last_stand_best_wave = 0;
    bool last_stand_ever_played = false;
    int64_t final_stand_best_wave = 0;
    bool final_stand_ever_played = false;
    int64_t ultimate_stand_best_wave = 0;
    bool ultimate_stand_ever_played = false;
    int64_t last_hell_picked = 13;

    // ---- Currencies (gold and endergy per profile, the rest shared)
    double gold = 0.0;
    EndergyBalance endergy;
    double absolute = 0.0;
    double total_absolute_earned = 0.0;
    double pending_absolute = 0.0;
    int64_t metacoins = 0;
    int64_t pending_metacoins = 0;
    std::map<std::string, int64_t> metacoin_upgrades;

    // ---- Equipment, matrices, slots and sets (per profile, except absolute_nodes)
    std::vector<std::string> collected_matrix_ids;
    std::string equipped_matrix_id = "matrix_base";
    std::vector<std::string> collected_equipment_ids;
    std::string equipped_noyau_id;
    std::string equipped_coeur_id;
    std::vector<std::string> equipped_element_ids = std::vector<std::string>(8);  // always 8
    int64_t element_slots_unlocked = 1;
    int64_t attack_slots_unlocked = 2;
    std::map<std::string, int64_t> equipment_reality_levels;
    std::map<std::string, int64_t> sin_item_hell_levels;
    int64_t active_set = 0;
    std::vector<EquipmentSet> equipment_sets;
    bool sets_unlocked = false;
    int64_t max_sets = 2;
    bool stand_sets_active = false;
    std::vector<EquipmentSet> inactive_bank_sets;
    int64_t inactive_bank_active_set = 0;
    std::vector<AbsoluteNode> absolute_nodes;

    // ---- Attack and ability unlocks (per profile)
    bool dash_unlocked = false;
    bool tentacle_unlocked = false;
    bool rebond_unlocked = false;
    bool anneau_unlocked = false;
    bool vif_unlocked = false;
    bool pulse_unlocked = false;
    bool nef_unlocked = false;
    bool ray_unlocked = false;
    bool gravitation_unlocked = false;
    bool cosmic_unlocked = false;
    bool eclair_unlocked = false;
    bool stars_unlocked = false;
    bool alcoves_unlocked = false;

    // ---- Endergy upgrades and passive endergy (per profile)
    bool endergy_ever_collected = false;
    bool endergy_upgrades_unlocked = false;
    std::map<std::string, int64_t> endergy_purchases;
    double total_endergy_earned_in_reality = 0.0;
    double last_endergy_collection = 0.0;  // unix seconds
    int64_t endergy_storage_hours = 10;

    // ---- Progress and records (per profile)
    bool has_played = false;
    int64_t simulations_completed = 0;
    bool soleil_ever_killed = false;
    bool sim_exit_available = false;
    double daily_best_level = 0.0;
    std::string daily_best_date;
    int64_t best_tier_reached = 1;
    bool has_seen_deus_cinematic = false;

    // ---- Codex and bestiary (the two id lists shared, the rest per profile)
    std::vector<std::string> ever_looted_ids;
    std::vector<std::string> ever_fused_ids;
    std::vector<std::string> ever_seen_elite_names;
    std::vector<std::string> ever_seen_tier99_names;
    std::vector<std::string> ever_seen_hard_mode_names;
    bool ever_seen_deus_hell = false;
    bool ever_seen_deus_hell_x = false;

    // ---- Leagues (first four per profile) and backend account (shared)
    int64_t cloud_pvp_tier = 1;
    std::string cloud_pool_id;
    std::string last_rewarded_pool_id;
    Json yesterday_pool_data = Json::object();
    std::vector<std::string> cached_top_names;
    std::string firebase_user_id;
    std::string firebase_refresh_token;  // a credential: never logged, saved owner-only
    bool cloud_synced = false;

    // ---- Quests (per profile, except quests_unlocked)
    bool quests_unlocked = false;
    std::vector<std::string> daily_quest_ids;
    std::map<std::string, int64_t> daily_quest_progress;
    std::map<std::string, bool> daily_quest_collected;
    bool daily_quest_bonus_collected = false;
    std::string daily_quest_date;
    std::vector<std::string> weekly_quest_ids;
    std::map<std::string, int64_t> weekly_quest_progress;
    std::map<std::string, bool> weekly_quest_collected;
    bool weekly_quest_bonus_collected = false;
    std::string weekly_quest_date;
    int64_t quest_sub_tab = 0;

    // ---- Storyteller and completion (shared)
    std::vector<int64_t> dev_hells_met;
    bool dev_final_dialogue_seen = false;
    std::string dev_steam_key;  // a secret: never logged, saved owner-only
    std::string dev_finish_date;
    std::string dev_finish_build;
    Json dev_finish_snapshot = Json::object();

    // ---- Achievements (shared)
    std::vector<std::string> achievements_unlocked;
    std::map<std::string, std::vector<std::string>> achievements_reported = {{"gc", {}},
                                                                             {"gp", {}}};
    std::vector<std::string> bosses_defeated;

    // ---- Ascension (shared)
    bool ascension_unlocked = false;
    bool ascension_active = false;
    int64_t ascension_entity_skin = 0;
    bool ascension_tier_fixed = false;
    bool ascension_pool_reset = false;
    Json inactive_profile = Json::object();  // the other profile's PROFILE_KEYS values

    // ---- Speedrun (shared)
    bool speedrun_unlocked = false;
    std::vector<std::string> applied_grant_ids;
    Json speedrun_ledger = Json::object();  // belongs to the speedrun service

    // ---- Bookkeeping (shared)
    int64_t saved_at = 0;      // unix seconds of the last write
    int64_t play_seconds = 0;  // whole seconds the app has run
    bool hide_rate_popup = false;
};

class SaveManager : public ProfileRecord {
public:
    // ---- Constants
    static constexpr double ENDERGY_MAX = 300000000000.0;
    static constexpr int64_t ENDERGY_LOG_TRIM_BYTES = 262144;
    // Room for one log line, and for the lines that wait for the writer (at most the log's
    // size and the line that went over it).
    static constexpr size_t ENDERGY_LINE_ROOM = 256;
    static constexpr size_t ENDERGY_LOG_ROOM =
        static_cast<size_t>(ENDERGY_LOG_TRIM_BYTES) + ENDERGY_LINE_ROOM;
    static constexpr std::string_view ENDERGY_LOG_PATH = "endergy_log.txt";
    static constexpr int64_t DEFAULT_VIEWPORT_HEIGHT = 960;

    // The 77 keys of one ascension profile; every other saved key is shared.
    static const std::array<std::string_view, 77> PROFILE_KEYS;
    // The 23 settings that travel between the real and the speedrun profile, in this order.
    static const std::array<std::string_view, 23> SPEEDRUN_CARRIED_KEYS;
    static constexpr std::array<std::string_view, 4> CARRIED_ENDERGY_PURCHASES = {
        "end_dps_meter", "end_event_toggle", "end_overpowered", "end_fusion_slot"};
    static constexpr std::array<std::string_view, 5> GLITCH_ETERNAL_IDS = {
        "element_eternel_glitch_0", "element_eternel_glitch_1", "element_eternel_8bits",
        "element_eternel_16bits", "matrix_eternel_encoded"};
    static const std::array<std::string_view, 19> SPEEDRUN_GIVEN_PURCHASES;
    struct SpeedrunVariantSetup {
        std::string_view variant;
        int64_t simulations_completed;
        int64_t hell_level;
    };
    static constexpr std::array<SpeedrunVariantSetup, 3> SPEEDRUN_VARIANT_SETUP = {
        {{"sim", 3, 0}, {"world", 4, 0}, {"hell", 4, 1}}};

    // ---- Memory-only fields (never saved)
    bool speedrun_active = false;
    Json speedrun_wallet = Json::object();  // {metacoin_upgrades, dev_hells_met} of the real save
    std::string speedrun_date;
    std::string speedrun_variant;
    std::string endergy_log_hint;  // labels the next change of `endergy`, then clears
    int64_t launch_saved_at = 0;   // `saved_at` of the save found at start-up
    double _play_accum = 0.0;
    double safe_area_offset = 0.0;
    int64_t _shards_floor = -1;
    bool dev_force_elite = false;
    bool dev_elite_observation = false;

    // The normal save file (its `_editor` twin in the development environment).
    const std::string SAVE_PATH;

    // Runs the start-up: load (with its fallbacks), `launch_saved_at`, language detection.
    // With `background_writes` the writer starts first, so that the saves of the start-up (a
    // migration's, a restored copy's) are handed to it instead of waiting for the disk.
    explicit SaveManager(Services& services, bool background_writes = false);
    ~SaveManager();
    SaveManager(const SaveManager&) = delete;
    SaveManager& operator=(const SaveManager&) = delete;

    // An Android device with an x86_64 processor: a PC emulator (no portrait lock).
    static bool is_pc_emulator(const OsInfo& os);
    // The system language when it is one of the eight detected ones, else "en".
    std::string _detect_language() const;
    // Counts a frame's duration (at most 1 s) toward the play time, paused or not.
    void _process(double delta);

    // ---- Files (every name is relative to the per-user data folder)
    // Writes through "<path>.tmp", reads it back, keeps the previous file as "<path>.bak".
    // False (and a "[Save]" warning) when the new content did not become the main file.
    // Pass owner_only for every copy of a save: it carries the account's refresh token.
    bool _atomic_write(std::string_view path, std::string_view content, bool owner_only = false);
    // The file's top-level object; nullopt when missing, shorter than 10 characters, not JSON
    // or not an object.
    std::optional<Json> _read_json_file(std::string_view path);

    std::string save_path() const;  // the speedrun profile's file while a speedrun is live
    std::string run_path() const;

    // Writes the whole live profile to the current save path; false when the write failed.
    // With the background writer: asks for the write (coalesced, at most one snapshot every
    // WRITE_INTERVAL) and answers false while a handed write waits after a failure.
    bool save_data();
    // Reads the current save path (falling back to its .tmp, then .bak copy) into the fields,
    // starting from the defaults, and runs the load-time migrations. False when no readable
    // save was found (the fields then stay as they were).
    bool load_data();
    // The flat object that `save_data` writes, built from the live fields.
    Json save_object() const;

    // ---- When the files are written
    // At most this long between a change asked to be saved and its snapshot being handed to
    // the writer, so that a crash loses under half a second of play even when the disk takes
    // its time: the loss is at most this plus two writes.
    static constexpr double WRITE_INTERVAL = 0.1;
    // From now on gameplay's writes (the profile, the run checkpoint, the speedrun ledgers) go
    // to a writer thread: the frame only hands a snapshot over. Without it they are written at
    // once, as headless tools need.
    void start_background_writes();
    bool background_writes() const { return writer_ != nullptr; }
    // Hands the unsaved profile over and waits until every handed write is done or has just
    // failed once more; false when one still waits after a failure (each is logged). A failed
    // write is not lost: it stays in memory and the writer tries it again, at most
    // ProfileWriter::RetryTimes::most apart, until it lands. Called before the files are read
    // back or the profile is swapped, and on pause, focus loss, the run's end and quit.
    bool flush();
    // Hands the unsaved profile over now, without waiting for the disk (as a scene switch does).
    void hand_over_pending();
    // A handed write failed and waits for its retry: the game's notice shows while this holds.
    // Lock-free, for every frame.
    bool writes_failing() const { return writer_ && !writer_->healthy(); }
    // While held, a save asked for waits in memory instead of going to the writer; a flush still
    // hands it over and waits. The game's start holds its saves until its first frame is drawn.
    void hold_hand_overs(bool on) { _hold_hand_overs = on; }
    // Pause and focus loss flush at once.
    void follow_app_events(Signal<bool>& paused_changed, Signal<bool>& focus_changed);
    // A JSON file of the store written through the writer (after the unsaved profile), or at
    // once without it; false when that write (or, handed, an earlier one) failed.
    bool queue_json_file(const std::string& path, const Json& content, bool owner_only = false);
    bool queue_json_file(const std::string& path, Json&& content, bool owner_only = false);
    // Deletes the file and its twins in turn with the writes handed before.
    void queue_remove_file(const std::string& path);
    // The file's JSON value as it will be once the handed writes are done: the newest handed
    // content, else the file on the disk; nullopt when missing (or to be removed) or not JSON.
    std::optional<Json> read_json_value(const std::string& path);
    // A change of several steps that each save (a purchase: the price, then what it buys) is
    // one change of the profile: while a scope is open, the saves asked for and the files
    // handed wait, and the scope's end writes the profile once, then those files in their
    // order. A crash so finds the whole change on the disk or none of it. Scopes nest: the
    // outermost one writes. A flush inside a scope leaves the change for the scope's end.
    class ChangeScope {
    public:
        explicit ChangeScope(SaveManager& save) : save_(save) { ++save_._change_depth; }
        ~ChangeScope() { save_._end_change(); }
        ChangeScope(const ChangeScope&) = delete;
        ChangeScope& operator=(const ChangeScope&) = delete;

    private:
        SaveManager& save_;
    };
    [[nodiscard]] ChangeScope change_scope() { return ChangeScope(*this); }
    bool in_change() const { return _change_depth > 0; }
    // Off, `save_data` does nothing: the benchmarks' baseline of a frame without saving.
    void set_writes_enabled(bool on) { _writes_enabled = on; }
    ProfileWriter::Stats writer_stats() const;

    // The run checkpoint of the live profile (normal or speedrun).
    bool has_run_save();
    bool save_run(Json data);  // moved to the writer: pass a checkpoint made for it
    // The checkpoint from a kept source whose `value` is its object: handing it over copies
    // nothing (the run's checkpoint at a drop, rules/run_checkpoint.h).
    bool save_run(std::shared_ptr<const TextSource> file);
    int64_t run_saves() const { return _run_saves; }  // checkpoints asked for since the start
    Json load_run();  // {} when there is no readable checkpoint
    void clear_run_save();

    // The device's floor of speedrun power shards.
    int64_t shards_floor();
    void note_shards(int64_t total);
    void _apply_shards_floor();
    void dev_set_shards_floor(int64_t n);

    // Developer save slots (development builds only; refused otherwise).
    bool dev_slot_exists(int slot);
    bool dev_backup_slot(int slot);
    bool dev_restore_slot(int slot);
    std::string dev_read_slot(int slot);

    // ---- Save summary (the cloud-save sync's progress weight)
    static SaveSummary summarize_save(const Json& data, const SaveSummaryRules& rules);
    // With the meta-progression rules registered in the services.
    SaveSummary summarize_save(const Json& data) const;

    // ---- Mutators, settings and equipment sets
    void add_matrix(const std::string& matrix_id);
    void add_equipment(const std::string& item_id);
    // Room for `items` more ids in the owned and ever-looted lists.
    void reserve_item_room(size_t items);
    bool has_matrix(const std::string& matrix_id) const;
    void set_equipped_matrix(const std::string& matrix_id);
    void set_equipped_noyau(const std::string& item_id);
    void set_equipped_coeur(const std::string& item_id);
    void set_equipped_elements(const std::vector<std::string>& ids);
    void set_element_slots(int64_t count);
    void set_attack_slots(int64_t count);
    void set_control_mode(bool joystick);
    void set_sound(bool enabled);
    void set_menu_sounds(bool enabled);
    void set_selection_sounds(bool enabled);
    void apply_settings();
    bool dual_sets_unlocked() const;
    void _init_sets();
    void _sync_active_set();
    void switch_set(int64_t index);
    void switch_set_bank(bool to_stand);
    void save_set(int64_t index);

    // ---- Ascension profiles and full reset
    void switch_ascension_mode();
    void reset_all();
    void dev_full_reset();
    // The 77 profile keys at their defaults, with each carried upgrade the live profile owns.
    Json fresh_profile() const;

    // ---- Speedrun profile
    bool enter_speedrun(bool fresh, const std::string& variant, const std::string& date);
    void exit_speedrun();
    void clear_speedrun_files();
    Json speedrun_save_info();

private:
    friend class EndergyBalance;
    void _log_endergy_change(double old_value, double new_value);
    bool _append_endergy_log(std::string_view lines);
    void _hand_over_endergy_log(bool flushing = false);
    void _trim_endergy_log();
    std::string _file_name(std::string_view base) const;  // adds the `_editor` twin suffix
    void _file_name_into(std::string& out, std::string_view base) const;
    void _run_path_into(std::string& out) const;
    static constexpr std::string_view RUN_SAVE_BASE = "run_save";
    static constexpr std::string_view SPEEDRUN_RUN_SAVE_BASE = "speedrun_run_save";
    std::string _speedrun_save_path() const;
    std::string _speedrun_run_path() const;
    std::string _shards_floor_path() const;
    bool _is_secret_file(std::string_view path) const;
    std::optional<Json> _read_with_recovery(const std::string& path, bool is_profile);
    // Renames a profile file that cannot be read to `path` + UNREADABLE_SUFFIX.
    void _set_aside_unreadable(const std::string& path);
    static constexpr const char* UNREADABLE_SUFFIX = ".unreadable";
    void _stamp_save_time();
    void _hand_over_if_due();
    void _hand_over_profile();
    void _end_change();
    // The newest version of `path` handed (held in a change scope or with the writer).
    std::optional<ProfileWriter::Job> _pending_job(const std::string& path) const;
    void _submit(ProfileWriter::Job job);
    bool _write_save_object(const Json& obj);
    void _apply_profile_object(const Json& obj);
    // Sets every saved field (or the PROFILE_KEYS only) from `obj`; absent keys take defaults.
    void _apply_profile_keys(const Json& obj, const std::string& endergy_hint, bool profile_only);
    void _sync_carried_purchases();
    void _raise_reality_levels();
    void _remove_with_twins(const std::string& path);
    void _register_secrets();
    void _equip_set(const EquipmentSet& set);
    EquipmentSet _equipped_as_set() const;
    bool _dev_build() const;
    std::string _dev_slot_path(int slot) const;
    Json _build_speedrun_profile(const Json& real, const std::string& variant,
                                 const std::string& date) const;
    LeagueAccount* _league() const;
    AudioOutput* _audio() const;

    Services& services_;
    NodeRef<Node> play_clock_;
    // The real save as read when the speedrun was entered: the exit falls back to it when the
    // real save can no longer be read, so the real progress is never replaced.
    Json _real_save_at_entry;
    int64_t _loaded_saved_at = 0;  // `saved_at` of the last save read, before any migration
    // The writes off the frame: the profile changed since its last snapshot, and when that
    // snapshot was handed over.
    bool _profile_dirty = false;
    bool _hold_hand_overs = false;
    bool _scene_seen = false;  // a scene was set: a change from it flushes
    int64_t _run_saves = 0;
    bool _writes_enabled = true;
    int _change_depth = 0;
    std::vector<ProfileWriter::Job> _held_jobs;  // files handed inside a change scope
    std::chrono::steady_clock::time_point _last_hand_over{};
    struct SnapshotCache;
    std::shared_ptr<SnapshotCache> _snapshot_cache;  // shared_ptr: complete only in the .cpp
    // Kept buffers: balances change in the frame (kills, drops), which must not allocate. With
    // the writer, log lines wait in `_endergy_log_pending` and go with the next hand-over.
    std::string _endergy_line, _endergy_log_pending, _run_path, _run_twin_path;
    std::string _registered_token, _registered_key;  // the secrets the log already masks
    // Whether the checkpoint at `_run_known_path` is there (or will be, once the handed jobs are
    // done), as the store last wrote, removed or found it; kept with the writer only.
    std::optional<bool> _run_known;
    std::string _run_known_path;
    Lifetime lifetime_;
    std::unique_ptr<ProfileWriter> writer_;  // last: its thread stops before the rest goes
};

}  // namespace velk
