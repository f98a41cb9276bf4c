#include "profile/save_manager.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>

#include "engine/node.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "engine/step_node.h"
#include "profile/kept_sources.h"
#include "profile/profile_fields.h"

namespace velk {

const std::array<std::string_view, 77> SaveManager::PROFILE_KEYS = {
    // Modes and records
    "simulation_mode", "hell_level", "hell_max_unlocked", "last_stand_mode", "stand_tier",
    "last_stand_best_wave", "last_stand_ever_played", "final_stand_best_wave",
    "final_stand_ever_played", "ultimate_stand_best_wave", "ultimate_stand_ever_played",
    // Currencies
    "gold", "endergy",
    // Equipment
    "collected_matrix_ids", "equipped_matrix_id", "collected_equipment_ids", "equipped_noyau_id",
    "equipped_coeur_id", "equipped_element_ids", "element_slots_unlocked", "attack_slots_unlocked",
    "equipment_reality_levels", "sin_item_hell_levels", "active_set", "equipment_sets",
    "sets_unlocked", "max_sets", "stand_sets_active", "inactive_bank_sets",
    "inactive_bank_active_set",
    // Unlocks
    "dash_unlocked", "tentacle_unlocked", "rebond_unlocked", "anneau_unlocked", "vif_unlocked",
    "pulse_unlocked", "nef_unlocked", "ray_unlocked", "gravitation_unlocked", "cosmic_unlocked",
    "eclair_unlocked", "stars_unlocked", "alcoves_unlocked",
    // Endergy upgrades
    "endergy_ever_collected", "endergy_upgrades_unlocked", "endergy_purchases",
    "total_endergy_earned_in_reality", "last_endergy_collection", "endergy_storage_hours",
    // Progress
    "has_played", "simulations_completed", "soleil_ever_killed", "sim_exit_available",
    "daily_best_level", "daily_best_date", "best_tier_reached", "has_seen_deus_cinematic",
    // Codex
    "ever_seen_elite_names", "ever_seen_tier99_names", "ever_seen_hard_mode_names",
    "ever_seen_deus_hell", "ever_seen_deus_hell_x",
    // Leagues
    "cloud_pvp_tier", "cloud_pool_id", "last_rewarded_pool_id", "yesterday_pool_data",
    // Quests
    "daily_quest_ids", "daily_quest_progress", "daily_quest_collected",
    "daily_quest_bonus_collected", "daily_quest_date", "weekly_quest_ids", "weekly_quest_progress",
    "weekly_quest_collected", "weekly_quest_bonus_collected", "weekly_quest_date", "quest_sub_tab"};

const std::array<std::string_view, 23> SaveManager::SPEEDRUN_CARRIED_KEYS = {
    "use_joystick",
    "sound_enabled",
    "sfx_volume",
    "music_volume",
    "menu_sounds_enabled",
    "selection_sounds_enabled",
    "hud_level_up",
    "radar_circle",
    "dash_double_tap",
    "show_clock",
    "edge_buttons_mode",
    "show_enemy_list",
    "projectiles_transparent",
    "projectiles_display_pct",
    "light_lightning",
    "fx_opacity",
    "pad_enabled",
    "hud_advanced_stats",
    "black_background",
    "show_damage_info",
    "language",
    "player_name",
    "kb_layout"};

const std::array<std::string_view, 19> SaveManager::SPEEDRUN_GIVEN_PURCHASES = {
    "end_radar",         "end_radar_dist",    "end_dps_meter",     "end_pickup1",
    "end_pickup2",       "end_4th_choice",    "end_5th_choice",    "end_extra_choice0",
    "end_extra_choice",  "end_info_skills",   "end_info_bestiary", "end_event_toggle",
    "end_passive_mult1", "end_passive_mult",  "end_passive_mult2", "end_passive_mult3",
    "end_passive_mult4", "end_passive_mult5", "end_passive_mult6"};

EndergyBalance& EndergyBalance::operator=(double v) {
    if (v == value_) return *this;
    if (owner_) owner_->_log_endergy_change(value_, v);
    value_ = v;
    return *this;
}

SaveManager::SaveManager(Services& services, bool background_writes)
    : SAVE_PATH(services.os().dev_environment ? "save_data_editor.json" : "save_data.json"),
      services_(services) {
    endergy.owner_ = this;
    _endergy_line.reserve(ENDERGY_LINE_ROOM);
    if (background_writes) start_background_writes();
    if (SceneTree* tree = services_.tree()) {
        play_clock_ =
            tree->root()->add<StepNode>("SaveManagerClock", [this](double dt) { _process(dt); });
        // What the last scene asked for goes to the writer at once, ahead of anything the next
        // one asks for. The switch does not wait for the disk (whoever reads the files back
        // flushes first), so that a run's start is no long frame; the first scene follows
        // none, and the start's saves go their way.
        tree->scene_changed.connect(lifetime_, [this](const std::string&) {
            if (_scene_seen) hand_over_pending();
            _scene_seen = true;
        });
    }
    // The portrait lock belongs to the mobile ports; a desktop window has no orientation.
    // Taken before the load: a migration may rewrite the file and stamp a new `saved_at`.
    auto found_mtime = services_.data().modified_time(SAVE_PATH);
    load_data();
    launch_saved_at = _loaded_saved_at;
    if (launch_saved_at <= 0 && services_.data().exists(SAVE_PATH))
        launch_saved_at =
            found_mtime ? *found_mtime : services_.data().modified_time(SAVE_PATH).value_or(0);
    if (language.empty()) language = _detect_language();
}

SaveManager::~SaveManager() {
    // The folder still refuses writes: the changes of the session are lost, the files on the
    // disk stay whole as they were.
    if (!flush())
        services_.log().error("Save", "Quitting with changes that could not be written; the "
                                      "files on the disk keep their last saved state");
    writer_.reset();
    if (Node* clock = play_clock_.get(); clock && clock->parent())
        clock->parent()->remove_child(clock);
}

bool SaveManager::is_pc_emulator(const OsInfo& os) {
    return os.platform_name == "Android" && os.architecture == "x86_64";
}

std::string SaveManager::_detect_language() const {
    static constexpr std::array<std::string_view, 8> known = {"fr", "en", "es", "de",
                                                              "it", "ja", "zh", "ko"};
    std::string code = services_.os().system_language.substr(0, 2);
    std::transform(code.begin(), code.end(), code.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (auto k : known)
        if (code == k) return code;
    return "en";
}

void SaveManager::_process(double delta) {
    if (delta > 0.0) _play_accum += std::min(delta, 1.0);
    _hand_over_if_due();
}

// ---- Paths

std::string SaveManager::_file_name(std::string_view base) const {
    std::string out;
    _file_name_into(out, base);
    return out;
}
void SaveManager::_file_name_into(std::string& out, std::string_view base) const {
    out = base;
    out += services_.os().dev_environment ? "_editor.json" : ".json";
}
std::string SaveManager::_speedrun_save_path() const {
    return _file_name("speedrun_save");
}
std::string SaveManager::_speedrun_run_path() const {
    return _file_name(SPEEDRUN_RUN_SAVE_BASE);
}
std::string SaveManager::_shards_floor_path() const {
    return _file_name("speedrun_shards_floor");
}
std::string SaveManager::save_path() const {
    return speedrun_active ? _speedrun_save_path() : SAVE_PATH;
}
std::string SaveManager::run_path() const {
    std::string out;
    _run_path_into(out);
    return out;
}
void SaveManager::_run_path_into(std::string& out) const {
    _file_name_into(out, speedrun_active ? SPEEDRUN_RUN_SAVE_BASE : RUN_SAVE_BASE);
}
bool SaveManager::_dev_build() const {
    return services_.os().dev_environment;
}
std::string SaveManager::_dev_slot_path(int slot) const {
    return "dev_save_slot_" + std::to_string(slot) + ".json";
}

bool SaveManager::_is_secret_file(std::string_view path) const {
    return path == SAVE_PATH || path == _speedrun_save_path() ||
           path.substr(0, 14) == "dev_save_slot_";
}

LeagueAccount* SaveManager::_league() const {
    return services_.find<LeagueAccount>();
}
AudioOutput* SaveManager::_audio() const {
    return services_.find<AudioOutput>();
}

void SaveManager::_register_secrets() {
    // At every hand-over: only a secret not registered yet is copied to the log.
    Logger& log = services_.log();
    if (!firebase_refresh_token.empty() && firebase_refresh_token != _registered_token) {
        log.add_secret(firebase_refresh_token);
        _registered_token = firebase_refresh_token;
    }
    if (!dev_steam_key.empty() && dev_steam_key != _registered_key) {
        log.add_secret(dev_steam_key);
        _registered_key = dev_steam_key;
    }
}

// ---- Atomic JSON files

bool SaveManager::_atomic_write(std::string_view path, std::string_view content, bool owner_only) {
    DataDir& data = services_.data();
    Logger& log = services_.log();
    const std::string main(path), tmp = main + ".tmp", bak = main + ".bak";
    WriteOptions opts;
    opts.owner_only = owner_only || _is_secret_file(main);
    // On the disk before any rename, so a power loss can't leave an empty main file.
    opts.durable = true;
    // The scratch copy is made anew: whatever stands under its name (a link included) goes.
    data.remove(tmp);
    // A failed write takes its scratch copy with it (a full folder leaves it empty or cut).
    if (!data.write(tmp, content, opts)) {
        log.warn("Save", "Cannot open tmp file: " + tmp);
        data.remove(tmp);
        return false;
    }
    auto back = data.read(tmp);
    if (!back) {
        log.warn("Save", "Cannot verify tmp file");
        data.remove(tmp);
        return false;
    }
    if (back->size() < 10) {
        log.warn("Save", "Tmp file too short, aborting save");
        return false;
    }
    // Between these renames there is no main file; loading reads the .tmp copy then.
    // The backup keeps the mode the main file had, which an older build or a copy by hand may
    // have left readable by others.
    if (data.exists(main) && data.rename(main, bak) && opts.owner_only &&
        !data.make_owner_only(bak))
        log.warn("Save", "Cannot make the backup owner-only: " + bak);
    if (!data.rename(tmp, main)) {
        log.warn("Save", "Cannot move tmp file into place: " + main);
        // With the main file already moved aside, loading takes the backup: the last whole save.
        data.remove(tmp);
        return false;
    }
    if (!data.sync()) {
        log.warn("Save", "Cannot flush the data folder after writing " + main);
        return false;
    }
    return true;
}

std::optional<Json> SaveManager::_read_json_file(std::string_view path) {
    auto text = services_.data().read(path);
    if (!text || text->size() < 10) return std::nullopt;
    auto parsed = parse_json(*text);
    if (!parsed || !parsed.value->is_object()) return std::nullopt;
    return std::move(*parsed.value);
}

std::optional<Json> SaveManager::_read_with_recovery(const std::string& path, bool is_profile) {
    Logger& log = services_.log();
    std::optional<Json> obj;
    if (is_profile) {
        obj = _read_json_file(path);
    } else if (auto text = services_.data().read(path)) {
        // A checkpoint has no minimum length.
        if (auto parsed = parse_json(*text); parsed && parsed.value->is_object())
            obj = std::move(*parsed.value);
    }
    const char* what = is_profile ? "Main save" : "Run save";
    if (!obj) {
        obj = _read_json_file(path + ".tmp");
        if (obj) log.warn("Save", std::string(what) + " missing, restored from tmp");
    }
    if (!obj) {
        obj = _read_json_file(path + ".bak");
        if (obj) log.warn("Save", std::string(what) + " corrupted, restored from backup");
    }
    // A profile that is there but cannot be read, with no copy to fall back on, is kept aside
    // rather than replaced by the first save of the defaults.
    if (!obj && is_profile && services_.data().exists(path)) {
        log.error("Save", std::string(what) + " unreadable and no copy found: starting from the "
                                              "defaults");
        _set_aside_unreadable(path);
    }
    // A copy found while the main file is gone becomes the main file again.
    if (obj && !services_.data().exists(path)) _atomic_write(path, to_json_text(*obj));
    return obj;
}

void SaveManager::_set_aside_unreadable(const std::string& path) {
    DataDir& data = services_.data();
    const std::string aside = path + UNREADABLE_SUFFIX;
    if (data.rename(path, aside)) {
        // It may hold the account's refresh token.
        data.make_owner_only(aside);
        services_.log().warn("Save", "Unreadable file kept aside as " + aside);
    } else {
        services_.log().error("Save", "Cannot keep the unreadable file aside: " + path);
    }
}

void SaveManager::_remove_with_twins(const std::string& path) {
    DataDir& data = services_.data();
    for (const std::string& name : {path, path + ".bak", path + ".tmp"})
        if (data.exists(name)) data.remove(name);
}

// ---- The profile

void SaveManager::_stamp_save_time() {
    saved_at = services_.clock().unix_seconds();
    double whole = std::floor(_play_accum);
    play_seconds += static_cast<int64_t>(whole);
    _play_accum -= whole;
}

namespace {

// What a save holds besides the record's own fields, read on the frame thread.
struct SaveExtras {
    bool league = false;  // signed in with the league profile loaded
    int64_t league_tier = 0;
    std::string league_pool;
    bool speedrun = false;
    std::string speedrun_date;
    std::string speedrun_variant;
};

Json build_save_object(const ProfileRecord& r, const SaveExtras& x) {
    Json obj = Json::object();
    for (const auto& f : profile_fields()) obj[f.key] = f.save(r);
    obj["endergy"] = std::min(r.endergy.value(), SaveManager::ENDERGY_MAX);
    if (x.league) {
        obj["cloud_pvp_tier"] = std::max(x.league_tier, r.cloud_pvp_tier);
        obj["cloud_pool_id"] = x.league_pool;
    }
    if (x.speedrun) {
        obj["speedrun_date"] = x.speedrun_date;
        obj["speedrun_variant"] = x.speedrun_variant;
    }
    return obj;
}

// Fills `x` in place (its texts keep their room).
void fill_extras(SaveExtras& x, const SaveManager& s, LeagueAccount* league) {
    x.league = league && league->league_signed_in() && league->league_profile_loaded();
    x.league_tier = x.league ? league->league_tier() : 0;
    if (x.league) x.league_pool = league->league_pool_id();
    else x.league_pool.clear();
    x.speedrun = s.speedrun_active;
    if (x.speedrun) {
        x.speedrun_date = s.speedrun_date;
        x.speedrun_variant = s.speedrun_variant;
    } else {
        x.speedrun_date.clear();
        x.speedrun_variant.clear();
    }
}

SaveExtras save_extras(const SaveManager& s, LeagueAccount* league) {
    SaveExtras x;
    fill_extras(x, s, league);
    return x;
}

// A copy of the profile taken on the frame thread; the writer serialises it. The record is
// kept from one hand-over to the next, so the copy reuses the room of its texts, lists and
// maps. The JSON trees (the other ascension profile is most of a late-game save) are shared,
// each made again only when it changed, and put into the record on the writer's thread.
struct ProfileSnapshot : TextSource {
    using Trees = std::vector<std::pair<Json ProfileRecord::*, std::shared_ptr<const Json>>>;
    ProfileRecord record;
    Trees trees;
    SaveExtras extras;

    std::string text() const override {
        // Only the writer's thread touches the record's trees, while it holds the snapshot.
        auto& r = const_cast<ProfileRecord&>(record);
        for (const auto& [member, tree] : trees) r.*member = *tree;
        return to_json_text(build_save_object(record, extras));
    }
};

// Kept endergy log lines, appended by the writer.
struct LogLines : TextSource {
    std::string lines;
    std::string text() const override { return lines; }
};

// A JSON file of the store (the run checkpoint), moved in by the frame.
struct JsonFile : TextSource {
    Json value;
    std::string text() const override { return to_json_text(value); }
};

// What a waiting job's file will hold; nullopt for a removal or a text that is not JSON.
std::optional<Json> job_value(const ProfileWriter::Job& job) {
    if (job.remove) return std::nullopt;
    if (job.content) return *job.content;
    if (job.source) return job.source->value();
    return std::nullopt;
}

}  // namespace

struct SaveManager::SnapshotCache {
    KeptSources<ProfileSnapshot> snapshots;
    KeptSources<LogLines> logs;
    KeptSources<JsonFile> files;
    ProfileSnapshot::Trees trees;  // the trees last handed over, by field

    SnapshotCache() {
        for (const auto& f : profile_fields())
            if (f.tree)
                trees.emplace_back(f.tree, std::make_shared<const Json>(profile_defaults().*f.tree));
    }
    // A snapshot of `live`, copied into a kept record.
    std::shared_ptr<ProfileSnapshot> take(const ProfileRecord& live) {
        snapshots.keep(KEPT_SOURCES_PER_FILE, [&](ProfileSnapshot& s) {
            for (const auto& f : profile_fields()) f.copy(s.record, live);
        });
        std::shared_ptr<ProfileSnapshot> snap = snapshots.take();
        for (const auto& f : profile_fields()) f.copy(snap->record, live);
        for (auto& [member, last] : trees)
            if (*last != live.*member) last = std::make_shared<const Json>(live.*member);
        snap->trees = trees;  // shares them; the list keeps its room
        return snap;
    }
    std::shared_ptr<LogLines> log_lines() { return logs.take(); }
    std::shared_ptr<JsonFile> json_file() { return files.take(); }
};

Json SaveManager::save_object() const {
    return build_save_object(*this, save_extras(*this, _league()));
}

bool SaveManager::_write_save_object(const Json& obj) {
    _register_secrets();
    return _atomic_write(save_path(), to_json_text(obj), true);
}

bool SaveManager::save_data() {
    if (!_writes_enabled) return true;
    if (_change_depth > 0) {
        // Written whole at the scope's end.
        _profile_dirty = true;
        return !writer_ || writer_->healthy();
    }
    if (!writer_) {
        _stamp_save_time();
        return _write_save_object(save_object());
    }
    _profile_dirty = true;
    _hand_over_if_due();
    return writer_->healthy();
}

// ---- Writes off the frame

void SaveManager::start_background_writes() {
    if (writer_) return;
    // The lines wait here up to the log's own size (see _hand_over_endergy_log): their room is
    // taken now, not in a frame of play.
    _endergy_log_pending.reserve(ENDERGY_LOG_ROOM);
    writer_ = std::make_unique<ProfileWriter>(
        [this](const std::string& path, const std::string& text, bool owner_only) {
            return _atomic_write(path, text, owner_only);
        },
        [this](const std::string& path) { _remove_with_twins(path); },
        [this](const std::string&, const std::string& text) { return _append_endergy_log(text); });
}

ProfileWriter::Stats SaveManager::writer_stats() const {
    return writer_ ? writer_->stats() : ProfileWriter::Stats{};
}

void SaveManager::_hand_over_if_due() {
    if (!writer_ || _hold_hand_overs || _change_depth > 0 ||
        (!_profile_dirty && _endergy_log_pending.empty()))
        return;
    const std::chrono::duration<double> since = std::chrono::steady_clock::now() - _last_hand_over;
    if (since.count() < WRITE_INTERVAL) return;
    if (_profile_dirty) _hand_over_profile();
    else _hand_over_endergy_log();
}

void SaveManager::_hand_over_profile() {
    _profile_dirty = false;
    _last_hand_over = std::chrono::steady_clock::now();
    _stamp_save_time();
    _register_secrets();
    if (!_snapshot_cache) _snapshot_cache = std::make_shared<SnapshotCache>();
    std::shared_ptr<ProfileSnapshot> snap = _snapshot_cache->take(*this);
    fill_extras(snap->extras, *this, _league());
    ProfileWriter::Job job;
    job.path = speedrun_active ? _speedrun_save_path() : SAVE_PATH;
    job.owner_only = true;
    job.leads = true;
    job.source = std::move(snap);
    writer_->submit(std::move(job));
    _hand_over_endergy_log();
}

void SaveManager::_hand_over_endergy_log(bool flushing) {
    if (!writer_ || _endergy_log_pending.empty()) return;
    // One append of the log waits at a time: while the folder refuses writes, the lines gather
    // here instead of in jobs (and kept sources) without end, up to the log's own size.
    if (!flushing && writer_->pending_removal(ENDERGY_LOG_PATH)) {
        if (_endergy_log_pending.size() > static_cast<size_t>(ENDERGY_LOG_TRIM_BYTES)) {
            const size_t cut = _endergy_log_pending.find(
                '\n', _endergy_log_pending.size() - static_cast<size_t>(ENDERGY_LOG_TRIM_BYTES));
            _endergy_log_pending.erase(0, cut == std::string::npos ? 0 : cut + 1);
        }
        return;
    }
    if (!_snapshot_cache) _snapshot_cache = std::make_shared<SnapshotCache>();
    _snapshot_cache->logs.keep(KEPT_SOURCES_PER_FILE,
                               [](LogLines& l) { l.lines.reserve(ENDERGY_LOG_ROOM); });
    std::shared_ptr<LogLines> lines = _snapshot_cache->log_lines();
    lines->lines = _endergy_log_pending;  // both keep their room for the next lines
    _endergy_log_pending.clear();
    ProfileWriter::Job job;
    job.path = ENDERGY_LOG_PATH;
    job.append = true;
    job.source = std::move(lines);
    writer_->submit(std::move(job));
}

void SaveManager::_end_change() {
    if (--_change_depth > 0) return;
    if (_profile_dirty) {
        if (writer_) {
            _hand_over_profile();
        } else {
            _profile_dirty = false;
            _stamp_save_time();
            _write_save_object(save_object());
        }
    }
    std::vector<ProfileWriter::Job> held = std::move(_held_jobs);
    _held_jobs.clear();
    for (ProfileWriter::Job& job : held) _submit(std::move(job));
}

void SaveManager::_submit(ProfileWriter::Job job) {
    if (_change_depth > 0) {
        _held_jobs.push_back(std::move(job));
        return;
    }
    if (writer_) {
        // Whatever the profile owes goes first, so files land in the order they were changed.
        if (_profile_dirty) _hand_over_profile();
        if (_run_known && job.path == _run_known_path) _run_known = !job.remove;
        writer_->submit(std::move(job));
    } else if (job.remove) {
        _remove_with_twins(job.path);
    } else {
        _atomic_write(job.path,
                      job.source ? job.source->text() : job.text ? job.text() : std::string(),
                      job.owner_only);
    }
}

std::optional<ProfileWriter::Job> SaveManager::_pending_job(const std::string& path) const {
    for (auto it = _held_jobs.rbegin(); it != _held_jobs.rend(); ++it)
        if (it->path == path) return *it;
    if (writer_) return writer_->pending(path);
    return std::nullopt;
}

bool SaveManager::flush() {
    if (!writer_) return true;
    // An open change is not asked for yet: it lands whole at its scope's end.
    if (_change_depth > 0) return writer_->flush();
    if (_profile_dirty) _hand_over_profile();
    _hand_over_endergy_log(true);
    return writer_->flush();
}

void SaveManager::hand_over_pending() {
    if (!writer_ || _change_depth > 0) return;
    if (_profile_dirty) _hand_over_profile();
    _hand_over_endergy_log();
}

void SaveManager::follow_app_events(Signal<bool>& paused_changed, Signal<bool>& focus_changed) {
    paused_changed.connect(lifetime_, [this](bool paused) {
        if (paused) flush();
    });
    focus_changed.connect(lifetime_, [this](bool focused) {
        if (!focused) flush();
    });
}

bool SaveManager::queue_json_file(const std::string& path, const Json& content, bool owner_only) {
    if (!writer_ && _change_depth == 0)
        return _atomic_write(path, to_json_text(content), owner_only);
    return queue_json_file(path, Json(content), owner_only);
}

bool SaveManager::queue_json_file(const std::string& path, Json&& content, bool owner_only) {
    if (!writer_ && _change_depth == 0)
        return _atomic_write(path, to_json_text(content), owner_only);
    // Moved into a kept file object: handing a checkpoint over copies nothing.
    if (!_snapshot_cache) _snapshot_cache = std::make_shared<SnapshotCache>();
    std::shared_ptr<JsonFile> file = _snapshot_cache->json_file();
    file->value = std::move(content);
    ProfileWriter::Job job;
    job.path = path;
    job.owner_only = owner_only;
    job.content = std::shared_ptr<const Json>(file, &file->value);
    job.source = std::move(file);
    _submit(std::move(job));
    return !writer_ || writer_->healthy();
}

void SaveManager::queue_remove_file(const std::string& path) {
    ProfileWriter::Job job;
    job.path = path;
    job.remove = true;
    _submit(std::move(job));
}

std::optional<Json> SaveManager::read_json_value(const std::string& path) {
    if (auto job = _pending_job(path)) return job_value(*job);
    auto text = services_.data().read(path);
    if (!text) return std::nullopt;
    auto parsed = parse_json(*text);
    if (!parsed) return std::nullopt;
    return std::move(*parsed.value);
}

bool SaveManager::load_data() {
    flush();
    auto obj = _read_with_recovery(save_path(), true);
    if (!obj) return false;
    _apply_profile_object(*obj);
    // A save without a language (older ones) gets the detected one, as at a first start.
    if (language.empty()) language = _detect_language();
    return true;
}

void SaveManager::_apply_profile_keys(const Json& obj, const std::string& endergy_hint,
                                      bool profile_only) {
    for (const auto& f : profile_fields()) {
        if (f.key == "endergy" || (profile_only && !f.per_profile)) continue;
        if (const Json* v = json_find(obj, f.key))
            f.load(*this, *v);
        else
            f.reset(*this);
    }
    equipped_element_ids = eight_slots(equipped_element_ids);
    endergy_log_hint = endergy_hint;
    endergy = std::max(json_num(obj, "endergy", 0.0), 0.0);
    endergy = std::min(endergy.value(), ENDERGY_MAX);
}

void SaveManager::_apply_profile_object(const Json& obj) {
    // Every key absent from the file takes its default, so a re-load (speedrun, cloud restore,
    // developer slot) never keeps values of the profile that was live before.
    _apply_profile_keys(obj, "chargement_save", false);

    fx_opacity = std::clamp<int64_t>(fx_opacity, 0, 100);
    // Saves from before numbered hell levels.
    if (!json_find(obj, "hell_level")) {
        if (json_bool(obj, "very_hard_mode"))
            hell_level = 2;
        else if (json_bool(obj, "hard_mode"))
            hell_level = 1;
    }
    if (!json_find(obj, "hell_max_unlocked")) {
        if (json_bool(obj, "very_hard_mode_unlocked"))
            hell_max_unlocked = 2;
        else if (json_bool(obj, "hard_mode_unlocked"))
            hell_max_unlocked = 1;
    }
    last_hell_picked = std::max<int64_t>(last_hell_picked, 13);
    for (auto& name : ever_seen_elite_names)
        if (name == "Col. Joe Crusher") name = "Lt. John Crusher";
    metacoins = std::max<int64_t>(metacoins, 0);
    pending_metacoins = std::max<int64_t>(pending_metacoins, 0);
    pending_absolute = std::max(pending_absolute, 0.0);
    achievements_reported.try_emplace("gc");
    achievements_reported.try_emplace("gp");
    play_seconds = std::max<int64_t>(play_seconds, 0);
    _loaded_saved_at = saved_at;
    _register_secrets();

    _apply_shards_floor();
    _sync_carried_purchases();
    _raise_reality_levels();
}

void SaveManager::_sync_carried_purchases() {
    if (!ascension_active || inactive_profile.empty()) return;
    const Json* normal = json_find(inactive_profile, "endergy_purchases");
    for (auto id : CARRIED_ENDERGY_PURCHASES) {
        int64_t bought = normal ? json_int(*normal, id, 0) : 0;
        auto it = endergy_purchases.find(std::string(id));
        int64_t live = it == endergy_purchases.end() ? 0 : it->second;
        if (bought >= 1 && live < 1) endergy_purchases[std::string(id)] = 1;
    }
}

void SaveManager::_raise_reality_levels() {
    if (simulations_completed <= 0) return;
    bool changed = false;
    auto raise = [&](const std::vector<std::string>& ids) {
        for (const auto& id : ids) {
            if (std::find(GLITCH_ETERNAL_IDS.begin(), GLITCH_ETERNAL_IDS.end(), id) !=
                GLITCH_ETERNAL_IDS.end())
                continue;
            int64_t& level = equipment_reality_levels[id];
            if (level < simulations_completed) {
                level = simulations_completed;
                changed = true;
            }
        }
    };
    raise(collected_equipment_ids);
    raise(collected_matrix_ids);
    if (changed) save_data();
}

// ---- The run checkpoint

bool SaveManager::has_run_save() {
    // Asked at every drop: the paths are made in kept buffers.
    std::string& path = _run_path;
    _run_path_into(path);
    for (auto it = _held_jobs.rbegin(); it != _held_jobs.rend(); ++it)
        if (it->path == path) return !it->remove;
    if (writer_)
        if (std::optional<bool> removing = writer_->pending_removal(path)) return !*removing;
    // Asking the folder builds its full paths: with the writer, the store is the only one that
    // writes checkpoints, so what it last wrote, removed or found stands.
    if (writer_ && _run_known && _run_known_path == path) return *_run_known;
    bool found = services_.data().exists(path);
    // A crash between the two renames of a checkpoint write leaves only its copies.
    for (const char* twin : {".tmp", ".bak"}) {
        if (found) break;
        _run_twin_path = path;
        _run_twin_path += twin;
        found = _read_json_file(_run_twin_path).has_value();
    }
    if (writer_) {
        _run_known = found;
        _run_known_path = path;
    }
    return found;
}

bool SaveManager::save_run(Json data) {
    ++_run_saves;
    _run_path_into(_run_path);
    return queue_json_file(_run_path, std::move(data));
}

bool SaveManager::save_run(std::shared_ptr<const TextSource> file) {
    ++_run_saves;
    _run_path_into(_run_path);
    ProfileWriter::Job job;
    job.path = _run_path;
    job.source = std::move(file);
    _submit(std::move(job));
    return !writer_ || writer_->healthy();
}

Json SaveManager::load_run() {
    if (auto job = _pending_job(run_path())) {
        if (std::optional<Json> v = job_value(*job); v && v->is_object()) return std::move(*v);
        return Json::object();
    }
    return _read_with_recovery(run_path(), false).value_or(Json::object());
}

void SaveManager::clear_run_save() {
    queue_remove_file(run_path());
    // The run is over (or abandoned): its last gains and the removal land now.
    flush();
}

// ---- Shards floor

int64_t SaveManager::shards_floor() {
    if (_shards_floor >= 0) return _shards_floor;
    _shards_floor = 0;
    if (auto obj = _read_json_file(_shards_floor_path())) {
        if (const Json* s = json_find(*obj, "shards"); s && s->is_number())
            _shards_floor = std::max<int64_t>(json_to_whole(*s), 0);
    }
    return _shards_floor;
}

void SaveManager::note_shards(int64_t total) {
    if (total <= shards_floor()) return;
    _shards_floor = total;
    // Through the writer when there is one: neither the load nor a frame waits for the disk.
    queue_json_file(_shards_floor_path(), Json{{"shards", total}});
}

void SaveManager::_apply_shards_floor() {
    if (speedrun_active) return;
    int64_t loaded = 0;
    if (const Json* s = json_find(speedrun_ledger, "shards"); s && s->is_number())
        loaded = std::max<int64_t>(json_to_whole(*s), 0);
    int64_t floor = shards_floor();
    if (loaded < floor) {
        speedrun_ledger["shards"] = floor;
        services_.log().info("Save", "Fragments de puissance remis à " + std::to_string(floor) +
                                         " (sauvegarde chargée : " + std::to_string(loaded) + ")");
    } else if (loaded > floor) {
        note_shards(loaded);
    }
}

void SaveManager::dev_set_shards_floor(int64_t n) {
    if (!_dev_build()) return;
    _shards_floor = std::max<int64_t>(n, 0);
    _atomic_write(_shards_floor_path(), to_json_text(Json{{"shards", _shards_floor}}));
}

// ---- Developer slots

bool SaveManager::dev_slot_exists(int slot) {
    return _dev_build() && services_.data().exists(_dev_slot_path(slot));
}

bool SaveManager::dev_backup_slot(int slot) {
    if (!_dev_build() || speedrun_active) return false;
    save_data();
    if (!flush()) return false;
    auto text = services_.data().read(SAVE_PATH);
    if (!text) return false;
    return _atomic_write(_dev_slot_path(slot), *text, true);
}

bool SaveManager::dev_restore_slot(int slot) {
    if (!_dev_build() || speedrun_active || !dev_slot_exists(slot)) return false;
    flush();
    auto text = services_.data().read(_dev_slot_path(slot));
    if (!text || !_atomic_write(SAVE_PATH, *text, true)) return false;
    return load_data();
}

std::string SaveManager::dev_read_slot(int slot) {
    if (!dev_slot_exists(slot)) return "";
    return services_.data().read(_dev_slot_path(slot)).value_or("");
}

}  // namespace velk
