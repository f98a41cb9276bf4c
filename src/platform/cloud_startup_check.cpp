// The start-up comparison of the cloud copy with the device's save, the pending conflict and the
// player's two choices, the application of a cloud copy with its backup, and the pure rules.
#include <algorithm>
#include <chrono>

#include "engine/log.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "online/firebase.h"
#include "online/speedrun.h"
#include "platform/play_games_manager.h"
#include "profile/profile_fields.h"
#include "profile/save_manager.h"

namespace velk {

// ---- Pure rules

std::vector<int64_t> PlayGamesManager::_progress_vector(const SaveSummary& s) {
    // The vector always has 13 entries: the weight, then six figures for the normal profile and
    // six for ascension. compare_saves relies on this fixed length and order, since it compares
    // entry by entry.
    std::vector<int64_t> v = {s.weight};
    for (const ProfileSummary* p : {&s.normal, s.ascension ? &*s.ascension : nullptr}) {
        // Stands in for a missing ascension profile, so a save without one still fills its six
        // places. Its pages are set to 0 by hand so that they count as no progress.
        ProfileSummary none;
        none.pages = 0;
        const ProfileSummary& q = p ? *p : none;
        for (int64_t n : {q.hell_max, q.sims, q.pages, q.inf_dmg, q.inf_cdmg, q.inf_vie})
            v.push_back(n);
    }
    return v;
}

// Compares the two saves figure by figure instead of by a single score. One copy is behind only if
// it is at or below the other everywhere. With weights 40 (cloud) and 50 (local) and all else
// equal, the answer is "cloud_behind"; if the cloud also has more sims, it is "diverged".
std::string PlayGamesManager::compare_saves(const SaveSummary& cloud, const SaveSummary& local,
                                            bool same_content) {
    if (same_content) return "same";
    std::vector<int64_t> c = _progress_vector(cloud), l = _progress_vector(local);
    // Play time counts only when both saves carry it. A negative value on either side leaves it
    // out of both vectors, which keeps them the same length for the loop below.
    if (cloud.play_seconds >= 0 && local.play_seconds >= 0) {
        c.push_back(cloud.play_seconds);
        l.push_back(local.play_seconds);
    }
    // Equal vectors over different contents: neither copy is behind, so neither may replace the
    // other unasked.
    if (c == l) return "diverged";
    // Equal vectors have already returned, so at most one of these flags can survive the loop. If
    // neither does, each copy leads somewhere.
    bool local_all = true, cloud_all = true;
    for (size_t i = 0; i < c.size(); ++i) {
        if (l[i] < c[i]) local_all = false;
        if (c[i] < l[i]) cloud_all = false;
    }
    if (local_all) return "cloud_behind";
    if (cloud_all) return "cloud_ahead";
    return "diverged";
}

// The order of the tests matters: a fresh device takes the cloud copy before any weights are
// compared. "ok" only means the metadata raises no objection; the contents are still compared
// afterwards.
std::string PlayGamesManager::decide_startup_state(const SaveSummary& local_sum, bool local_fresh,
                                                   const CloudMeta& meta) {
    if (!meta.present) return "none";
    if (local_fresh) return "restore";
    if (meta.progress_value > local_sum.weight) return "conflict";
    // A progress value of 0 says nothing about progress, so the dates decide, with a margin of 60.
    // For a local saved_at of 900, a copy modified at 1000 is a conflict, while one at 950 is
    // "ok".
    if (meta.progress_value == 0 && meta.last_modified > local_sum.saved_at + 60) return "conflict";
    return "ok";
}

// Empty, malformed and non-object texts all come back as an empty object. Callers therefore test
// empty() to recognise an unreadable copy.
Json PlayGamesManager::_parse_dict(std::string_view text) {
    if (text.empty()) return Json::object();
    auto parsed = parse_json(text);
    if (!parsed || !parsed.value->is_object()) return Json::object();
    // Held to the profile's bounds, as the load would take it: a cloud copy comes from outside,
    // and what it holds is summarised, hashed, shown and kept while the player chooses.
    return bounded_save_object(*parsed.value);
}

// Gives -1 for an empty or non-object save. Real hashes have their top bit cleared, so they are
// never negative and cannot be mistaken for it.
int64_t PlayGamesManager::_content_hash(const Json& save) {
    if (!save.is_object() || save.empty()) return -1;
    Json copy = save;
    // These keys can change without any change in progress. Leaving them out lets two saves that
    // differ only there count as the same content.
    for (const char* key : {"saved_at", "play_seconds", "cloud_synced"}) copy.erase(key);
    // Objects keep their keys sorted, so the text does not depend on the order read.
    const std::string text = to_json_text(copy);
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return static_cast<int64_t>(h & 0x7fffffffffffffffull);
}

// ---- Local save

bool PlayGamesManager::_is_local_fresh() const {
    // Both conditions are needed: a profile that was never played may still sit beside an inactive
    // one that holds progress.
    return !save_.has_played && save_.inactive_profile.empty();
}

std::optional<std::string> PlayGamesManager::_read_local_save() {
    save_.flush();
    return services_.data().read(save_.SAVE_PATH);
}

// Reads the file after a flush, so the summary includes writes still queued. A missing or
// unreadable file falls back to the live profile.
SaveSummary PlayGamesManager::_local_summary() const {
    save_.flush();
    auto text = services_.data().read(save_.SAVE_PATH);
    Json local = text ? _parse_dict(*text) : Json::object();
    if (local.empty()) local = save_.save_object();
    return save_.summarize_save(local);
}

// ---- The saves read off the frame

void PlayGamesManager::_read_saves_then(std::optional<std::string> cloud_text,
                                        std::function<void(SaveRead&)> then) {
    // What was asked to be written is what is read: a handed write lands first.
    save_.flush();
    DataDir& data = services_.data();
    // This runs on another thread, so it does not capture the manager: the path and cloud text are
    // its own copies, and its result travels back in SaveRead. Only the data directory is shared,
    // by reference.
    auto work = [&data, path = save_.SAVE_PATH, cloud = std::move(cloud_text)] {
        SaveRead r;
        if (auto text = data.read(path)) {
            r.local_found = true;
            r.local = _parse_dict(*text);
            r.local_hash = _content_hash(r.local);
        }
        if (cloud) {
            r.cloud_size = cloud->size();
            r.cloud = _parse_dict(*cloud);
            r.cloud_hash = _content_hash(r.cloud);
        }
        return r;
    };
    // Without a tree the callback runs before this function returns; with one it runs on a later
    // frame. Callers must work either way, which is why they do nothing after the call.
    SceneTree* tree = services_.tree();
    if (!tree) {
        // No frames to hand the answer over on: read here.
        SaveRead r = work();
        then(r);
        return;
    }
    // Busy meanwhile, so that no other operation starts between the read and its answer.
    const bool mark = !_busy;
    // If another operation already holds the busy flag, its name and purpose are left alone, and
    // the callback will not release them.
    if (mark) {
        _busy = true;
        _pending_op = "read";
        _op_purpose = "startup";
    }
    auto job = std::make_unique<SaveReadJob>();
    job->result = std::async(std::launch::async, std::move(work));
    job->started_ms = services_.clock().ticks_msec();
    // The busy mark is released before the continuation runs, because that may itself start a
    // cloud operation. The check on the name avoids clearing an operation that has taken over in
    // the meantime.
    job->then = [this, mark, then = std::move(then)](SaveRead& read) {
        if (mark && _pending_op == "read") {
            _busy = false;
            _pending_op.clear();
            _op_purpose.clear();
        }
        then(read);
    };
    _save_reads.push_back(std::move(job));
    // One frame connection serves the whole queue, so it is made only when none exists.
    if (!_save_read_poll.connected())
        _save_read_poll = tree->process_frame.connect(lifetime_, [this] { _poll_save_reads(); });
}

// Answers are delivered in the order the reads were asked for: a job that is not ready holds back
// those behind it.
void PlayGamesManager::_poll_save_reads() {
    while (!_save_reads.empty()) {
        SaveReadJob& job = *_save_reads.front();
        // Once the wait limit has passed, the result is taken even if it is not ready. The get()
        // below then blocks the frame until the read ends, so every job gets its answer.
        const bool due = services_.clock().ticks_msec() - job.started_ms >=
                         static_cast<uint64_t>(SAVE_READ_WAIT_MAX * 1000.0);
        if (!due && job.result.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            break;
        SaveRead read = job.result.get();
        // The continuation is moved out first because pop_front destroys the job. Popping before
        // the call also leaves the queue consistent if the continuation adds another read.
        auto then = std::move(job.then);
        _save_reads.pop_front();
        then(read);  // may start the next read
    }
    // A continuation may have queued a new read, so the connection is dropped only when nothing is
    // left to poll.
    if (_save_reads.empty()) _save_read_poll.disconnect();
}

// Same fallback as _local_summary, but on a save already read, so it costs no further disk access.
SaveSummary PlayGamesManager::_local_summary_of(const SaveRead& read) const {
    return save_.summarize_save(read.local.empty() ? save_.save_object() : read.local);
}

// Succeeds only if the text read back matches what was written. Callers rely on this before they
// replace the copy that the backup protects.
bool PlayGamesManager::_write_exact(std::string_view path, const std::string& text) {
    WriteOptions opts;
    opts.owner_only = true;  // every copy of a save carries the account's refresh token
    opts.durable = true;
    DataDir& data = services_.data();
    if (!data.write(path, text, opts)) return false;
    auto back = data.read(path);
    return back && *back == text;
}

// ---- The check

void PlayGamesManager::startup_cloud_check() {
    // A check that is finished or under way is not started again. A failed one leaves
    // startup_check_done false, so a later call can retry.
    if (startup_check_done || _startup_running || save_.speedrun_active) return;
    // Other platforms have no snapshot list to wait for here, so the check closes at once with
    // "none".
    if (platform != CloudPlatform::Android) {
        startup_check_done = true;
        startup_cloud_result.emit("none", CloudMeta{});
        return;
    }
    // Returns without marking the check done or failed and without a signal, so a call after
    // sign-in starts from scratch.
    if (!is_authenticated) {
        _log("Vérification de lancement reportée : pas connecté à Play Games");
        return;
    }
    _startup_running = true;
    startup_check_failed = false;
    // The check counts as running while it waits, which blocks a second start. _resume_startup
    // takes it up again once the other operation has ended.
    if (_busy) {
        _startup_waiting_busy = true;
        _log("Vérification de lancement en attente de l'opération " + _pending_op);
        return;
    }
    _log("Vérification de lancement : liste des sauvegardes");
    _start_op("list", "startup");
    gs_->list_snapshots();
}

void PlayGamesManager::_resume_startup() {
    if (!_startup_waiting_busy || _busy) return;
    _startup_waiting_busy = false;
    // The sign-in may have been lost during the wait. Failing here clears _startup_running;
    // otherwise every later call would return at the first guard.
    if (!is_authenticated) return _fail_startup("Play Games déconnecté");
    _log("Vérification de lancement : liste des sauvegardes");
    _start_op("list", "startup");
    gs_->list_snapshots();
}

void PlayGamesManager::_startup_decide(const CloudMeta& meta,
                                       const std::optional<std::string>& text) {
    // The metadata and text are captured by value because the answer may come after the caller's
    // own objects are gone.
    _read_saves_then(text, [this, meta, text](SaveRead& read) {
        _startup_decide_read(meta, text, read);
    });
}

void PlayGamesManager::_startup_decide_read(const CloudMeta& meta,
                                            const std::optional<std::string>& text,
                                            SaveRead& read) {
    SaveSummary local_sum = _local_summary_of(read);
    // The file just read may have been rewritten since launch, so its own stamp could make an
    // older device save look recent. The launch stamp is compared instead.
    local_sum.saved_at = save_.launch_saved_at;
    const bool fresh = _is_local_fresh();
    const std::string state = decide_startup_state(local_sum, fresh, meta);
    _log("Décision de lancement : cloud " + meta.log_text() + ", weight local " +
         std::to_string(local_sum.weight) + ", lancement " + std::to_string(local_sum.saved_at) +
         ", vierge " + (fresh ? "oui" : "non") + " -> " + state);
    // With no cloud copy there is no weight to protect, so the known weight drops to 0 and the
    // cloud counts as checked.
    if (state == "none") {
        known_cloud_weight = 0;
        _cloud_checked = true;
        return _finish_startup("none", meta);
    }
    if (state == "ok") {
        known_cloud_weight = meta.progress_value;
        if (text) return _startup_compare_read(meta, *text, read);
        // Read once: for the account it carries, and because only the contents tell an equal
        // or diverged copy from one that is behind.
        _log("Lecture de la copie cloud (compte " + Firebase::_short(desc_uid(meta.description)) +
             ")");
        // Kept because the copy's text arrives only after this function has returned, and the
        // comparison needs both.
        _identity_peek_meta = meta;
        _start_op("peek", "identity");
        gs_->load_snapshot(std::string(SAVE_FILE_NAME));
        return;
    }
    if (state == "restore") {
        known_cloud_weight = meta.progress_value;
        // With the text already in hand the restore goes ahead directly; otherwise the copy is
        // loaded first.
        if (text) return _startup_restore(meta, *text);
        _start_op("load", "startup");
        gs_->load_snapshot(std::string(SAVE_FILE_NAME));
        return;
    }
    // Takes the larger value so that the known cloud weight cannot fall while a conflict is open.
    known_cloud_weight = std::max(known_cloud_weight, meta.progress_value);
    if (text) return _startup_present_read(meta, *text, read);
    _start_op("peek", "conflict");
    gs_->load_snapshot(std::string(SAVE_FILE_NAME));
}

void PlayGamesManager::_startup_compare(const CloudMeta& meta, const std::string& text) {
    _read_saves_then(text, [this, meta, text](SaveRead& read) {
        _startup_compare_read(meta, text, read);
    });
}

void PlayGamesManager::_startup_compare_read(const CloudMeta& meta, const std::string& text,
                                             SaveRead& read) {
    const Json& copy = read.cloud;
    // An unreadable copy cannot be compared or offered as a choice. The check ends as "ok", but
    // _cloud_checked is not set, since nothing was verified.
    if (copy.empty()) {
        _log("Contenu cloud illisible (" + std::to_string(read.cloud_size) +
             " caractères) : save locale conservée");
        return _finish_startup("ok", meta);
    }
    // Without a file the live profile stands for the device's save.
    if (!read.local_found) {
        // The hash must be computed along with the replacement, because the background read sets
        // it only when it finds a file.
        read.local = save_.save_object();
        read.local_hash = _content_hash(read.local);
    }
    const Json& local = read.local;
    const bool same = read.cloud_hash == read.local_hash;
    const std::string cmp =
        compare_saves(save_.summarize_save(copy), save_.summarize_save(local), same);
    // The contents overrule the metadata. A copy of weight 100 against a local 120 passes
    // decide_startup_state as "ok", yet if it has more sims than the device it is "diverged" and
    // goes to the player.
    if (cmp == "cloud_ahead" || cmp == "diverged") {
        _log("Copie cloud " + cmp + " malgré son poids : choix du joueur");
        return _startup_present_read(meta, text, read);
    }
    _note_copy(copy, "lancement");
    _cloud_checked = true;
    // The cloud already holds this exact content, so its hash is recorded as the last one
    // uploaded.
    if (same) _last_uploaded_hash = read.cloud_hash;
    _finish_startup("ok", meta);
}

void PlayGamesManager::_startup_restore(const CloudMeta& meta, const std::string& text) {
    // Freshness is tested again because the player may have started playing while the copy was
    // loading. Restoring then would overwrite that progress unasked.
    if (!_is_local_fresh()) {
        _log("Partie commencée entre-temps : la copie cloud est proposée au choix");
        // The key-value store's check answers at once, as it always has; the game services'
        // check reads the saves off the frame.
        if (platform == CloudPlatform::IOS) return _startup_present(meta, text);
        return _startup_present_off_frame(meta, text);
    }
    // No backup is made, as a fresh device has no progress to keep.
    const bool ok = _apply_cloud_json(text, false);
    cloud_load_completed_signal.emit(ok);
    if (!ok) return _fail_startup("restauration impossible");
    _known_cloud_stamp = meta.last_modified_timestamp;
    _log("Appareil vierge restauré depuis le cloud");
    _finish_startup("restore", meta);
}

void PlayGamesManager::_startup_present(const CloudMeta& meta, const std::string& text) {
    _note_copy(_parse_dict(text), "conflit");
    // This overload parses the text and reads the local save itself, so the result is known before
    // the function returns.
    if (_present_conflict(text, meta.device_name)) return _finish_startup("conflict", meta);
    _fail_startup("contenu cloud illisible");
}

void PlayGamesManager::_startup_present_off_frame(const CloudMeta& meta,
                                                  const std::string& text) {
    _read_saves_then(text, [this, meta, text](SaveRead& read) {
        _startup_present_read(meta, text, read);
    });
}

void PlayGamesManager::_startup_present_read(const CloudMeta& meta, const std::string& text,
                                             SaveRead& read) {
    _note_copy(read.cloud, "conflit");
    if (_present_conflict(text, meta.device_name, read.cloud, _local_summary_of(read)))
        return _finish_startup("conflict", meta);
    _fail_startup("contenu cloud illisible");
}

// The flags are settled before the signal goes out, so a listener that reads them sees the
// finished state.
void PlayGamesManager::_finish_startup(const std::string& state, const CloudMeta& meta) {
    _startup_running = false;
    startup_check_done = true;
    startup_check_failed = false;
    _log("Vérification de lancement terminée : " + state);
    startup_cloud_result.emit(state, meta);
}

// Leaves startup_check_done untouched, unlike _finish_startup, which is what allows another
// attempt.
void PlayGamesManager::_fail_startup(const std::string& reason) {
    _startup_running = false;
    startup_check_failed = true;
    _log("Vérification de lancement échouée (" + reason +
         ") : nouvel essai au prochain écran titre, auto-save suspendu d'ici là");
    startup_cloud_result.emit("error", CloudMeta{});
}

void PlayGamesManager::_note_copy(const Json& copy, const std::string& source) {
    // An empty copy carries no identity or tries to pass on, and during a speedrun neither is
    // noted.
    if (copy.empty() || save_.speedrun_active) return;
    if (Firebase* fb = _firebase())
        fb->note_cloud_identity(json_str(copy, "firebase_user_id"),
                                json_str(copy, "firebase_refresh_token"), source);
    // The week's tries travel with the copy, so a reinstall cannot hand out fresh attempts.
    if (Speedrun* speedrun = services_.find<Speedrun>()) speedrun->note_cloud_tries(copy);
}

// ---- The pending conflict

bool PlayGamesManager::_present_conflict(const std::string& text, const std::string& device) {
    Json copy = _parse_dict(text);
    // An unreadable copy goes straight to the refusal below with a blank summary, which spares a
    // read of the local save.
    if (copy.empty()) return _present_conflict(text, device, copy, SaveSummary{});
    return _present_conflict(text, device, copy, _local_summary());
}

bool PlayGamesManager::_present_conflict(const std::string& text, const std::string& device,
                                         const Json& copy, const SaveSummary& local_sum) {
    if (copy.empty()) {
        _log("Contenu cloud illisible (" + std::to_string(text.size()) +
             " caractères) : conflit non présenté");
        return false;
    }
    // The copy as the load would take it: a text past its bound is no longer carried through
    // the choice, its reads on the hub's frames and its backup.
    _peeked_cloud_json = to_json_text(copy);
    _peeked_device = device;
    _awaiting_choice = true;
    SaveSummary cloud_sum = save_.summarize_save(copy);
    // The copy's own weight may exceed its metadata: if the metadata said 150 and the contents
    // give 170, the known weight becomes 170.
    known_cloud_weight = std::max(known_cloud_weight, cloud_sum.weight);
    _log("Conflit : cloud weight=" + std::to_string(cloud_sum.weight) +
         ", local weight=" + std::to_string(local_sum.weight) + ", appareil " + device);
    // Emitted last, once the copy, device and waiting flag are stored, so a listener can act on
    // the choice straight away.
    cloud_conflict_detected.emit(cloud_sum, local_sum, device);
    return true;
}

bool PlayGamesManager::has_pending_conflict() const {
    return _awaiting_choice && !_peeked_cloud_json.empty();
}

// Both summaries are rebuilt on each call, so the local side shows progress made since the
// conflict was raised.
Json PlayGamesManager::pending_conflict() const {
    if (!has_pending_conflict()) return Json::object();
    Json copy = _parse_dict(_peeked_cloud_json);
    if (copy.empty()) return Json::object();
    return {{"cloud", save_.summarize_save(copy).to_json()},
            {"local", _local_summary().to_json()},
            {"device", _peeked_device}};
}

void PlayGamesManager::apply_peeked_cloud() {
    if (_peeked_cloud_json.empty()) {
        _log("Aucune copie cloud en attente de choix");
        cloud_load_completed_signal.emit(false);
        return;
    }
    _log("Choix du joueur : garder la copie cloud");
    const bool ok = _apply_cloud_json(_peeked_cloud_json, true);
    // The pending copy is dropped only after it has been applied. On failure it stays, so the
    // player can choose again.
    if (ok) {
        _awaiting_choice = false;
        _peeked_cloud_json.clear();
        _peeked_device.clear();
        _allow_regression = false;
    } else {
        _log("Copie cloud non appliquée : le choix reste en attente");
    }
    cloud_load_completed_signal.emit(ok);
}

void PlayGamesManager::keep_local_over_cloud() {
    _log("Choix du joueur : garder cet appareil");
    // The starting time is passed along unchanged through each retry, so the wait limit counts
    // from the player's choice and not from the latest attempt.
    _keep_local_wait(services_.clock().ticks_msec());
}

void PlayGamesManager::_keep_local_wait(uint64_t since_ms) {
    // While the account is being replaced, the function calls itself again every half second. Past
    // the limit it reports failure and leaves the conflict pending.
    if (_adopting()) {
        // The save's account is being replaced: sending it now would carry the wrong one.
        if (services_.clock().ticks_msec() - since_ms >= ADOPT_WAIT_MAX * 1000.0) {
            _log("Bascule de compte toujours en cours : envoi annulé, le choix reste en attente");
            cloud_save_completed.emit(false);
            return;
        }
        _after(0.5, [this, since_ms] { _keep_local_wait(since_ms); });
        return;
    }
    // The upload may replace the only cloud copy, so a verified backup on the device must come
    // first. If it cannot be written, nothing is sent and the choice remains open.
    if (!_peeked_cloud_json.empty() &&
        !_write_exact(CLOUD_BACKUP_BEFORE_OVERWRITE, _peeked_cloud_json)) {
        _log("Sauvegarde de la copie cloud impossible : envoi annulé, le choix reste en attente");
        cloud_save_completed.emit(false);
        return;
    }
    _awaiting_choice = false;
    _peeked_cloud_json.clear();
    _peeked_device.clear();
    // Set before the upload starts, because the device's save may weigh less than the cloud copy
    // the player has just turned down.
    _allow_regression = true;
    save_to_cloud();
}

// ---- Applying a cloud copy

bool PlayGamesManager::_apply_cloud_json(const std::string& text, bool backup) {
    if (save_.speedrun_active) {
        _log("Speedrun en cours : copie cloud non appliquée");
        return false;
    }
    // The text is parsed before anything is written, so an unreadable copy leaves the save file
    // and the live profile as they were.
    Json copy = _parse_dict(text);
    if (copy.empty()) {
        _log("Contenu cloud illisible (" + std::to_string(text.size()) +
             " caractères) : save locale conservée");
        return false;
    }
    DataDir& data = services_.data();
    // The restore reads and replaces the save file: every write asked for lands first.
    save_.flush();
    if (backup) {
        // Writes the live profile to disk first, so the backup holds the latest progress and not
        // the last periodic save.
        save_.save_data();
        save_.flush();
        // On iOS the backup before is kept too: copies can arrive from the store at any time.
        if (platform == CloudPlatform::IOS)
            if (auto previous = data.read(BACKUP_BEFORE_CLOUD))
                _write_exact(BACKUP_BEFORE_CLOUD_PREV, *previous);
        // Without a save file there is nothing to back up and the work goes on. If a file exists
        // but its backup fails, the copy is refused.
        if (auto current = data.read(save_.SAVE_PATH)) {
            if (!_write_exact(BACKUP_BEFORE_CLOUD, *current)) {
                _log("Sauvegarde locale impossible : copie cloud non appliquée");
                return false;
            }
            _log("Save locale sauvegardée dans " + std::string(BACKUP_BEFORE_CLOUD));
        }
    }
    auto back = save_._atomic_write(save_.SAVE_PATH, text, true) ? data.read(save_.SAVE_PATH)
                                                                 : std::nullopt;
    // Returns before load_data, so a write that did not land exactly never reaches the live
    // profile.
    if (!back || *back != text) {
        _log("Écriture de la save cloud impossible : save locale conservée");
        return false;
    }
    save_.load_data();
    // A run in progress belongs to the save just replaced and would not fit the new profile.
    if (save_.has_run_save()) {
        _log("Partie en cours de la save remplacée abandonnée");
        save_.clear_run_save();
    }
    _restore_pvp_tier();
    // _content_hash ignores this flag, so setting it does not make the save look different from
    // the cloud copy.
    if (!save_.cloud_synced) {
        save_.cloud_synced = true;
        save_.save_data();
    }
    SaveSummary sum = save_.summarize_save(copy);
    // Assigned outright, not raised with max: the device now holds this copy, so its weight is the
    // exact reference even if a higher one was known.
    known_cloud_weight = sum.weight;
    _last_uploaded_hash = _content_hash(copy);
    _cloud_checked = true;
    _log("Save cloud appliquée (weight=" + std::to_string(sum.weight) + ")");
    return true;
}

void PlayGamesManager::_restore_pvp_tier() {
    Firebase* fb = _firebase();
    const bool signed_in = fb && fb->is_authenticated;
    if (signed_in && !save_.player_name.empty()) fb->player_name = save_.player_name;
    bool switching = false;
    if (signed_in) {
        // Runs after the new save is loaded, because it compares the signed-in identity with the
        // one that save carries. The save is written afterwards to keep any change it made.
        switching = fb->reconcile_identity_with_save();
        save_.save_data();
    }
    // A league tier (1 to 47) is kept as it is: it is not a run tier.
    save_.cloud_pvp_tier = std::clamp<int64_t>(save_.cloud_pvp_tier, 1, Firebase::PVP_MAX_TIER);
    // While the account is switching, a tier written now could land on the wrong profile. A tier
    // of 1 is the minimum and has nothing to restore.
    if (switching || save_.cloud_pvp_tier <= 1) return;
    // The tier is only ever raised: a saved 12 replaces an account's 9, but leaves a 15 alone.
    if (signed_in && save_.cloud_pvp_tier > fb->pvp_tier) {
        fb->pvp_tier = save_.cloud_pvp_tier;
        fb->_update_profile();
        _log("Palier de ligue " + std::to_string(fb->pvp_tier) + " restauré depuis la save");
    }
}

}  // namespace velk
