// The cloud copy on iOS: the save as one key of the key-value store, never written over a more
// advanced or diverged copy without the player's choice; the title check whenever the hub opens
// or the store changes; the event poll; the journal and the diagnostic; the editor's double.
#include <cstdio>

#include "engine/log.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "online/firebase.h"
#include "platform/desktop_game_services.h"
#include "platform/dev_icloud_store.h"
#include "platform/play_games_manager.h"
#include "profile/save_manager.h"
#include "rules/run_seams.h"
#include "text/text_fill.h"

namespace velk {

namespace {
std::string yes_no(bool b) {
    return b ? "oui" : "non";
}
}  // namespace

// Chooses the store in order: a folder named in the settings file when its platform is "ios", then
// the developer flag, else no store at all. Only the flag's store is marked as simulated.
PlayGamesManager::IosStore PlayGamesManager::_ios_store_from_settings(Services& services) {
    IosStore out;
    if (auto text = services.data().read(DesktopGameServices::SETTINGS_FILE, ReadLimit::SETTINGS)) {
        auto parsed = parse_json(*text);
        if (parsed && parsed.value->is_object() && json_str(*parsed.value, "platform") == "ios") {
            const std::string folder = json_str(*parsed.value, "cloud_folder");
            // The folder is created with access for its owner only. If that fails, the choice
            // falls through to the developer flag below.
            if (!folder.empty() && make_dirs(folder, 0700)) {
                auto store = std::make_unique<DevICloudStore>(
                    std::make_unique<FsDataDir>(folder, services.log()));
                store->watch_outside_writes();
                out.store = std::move(store);
                return out;
            }
        }
    }
    if (services.os().dev_environment && services.data().exists(DEV_ICLOUD_FLAG)) {
        out.store = std::make_unique<DevICloudStore>(services.data());
        out.simulated = true;
    }
    return out;
}

// ---- Start-up, poll, journal

void PlayGamesManager::_ios_start(IosStore ios) {
    // The store must be in place before the first sync, which reports iCloud as absent without it.
    kv_ = std::move(ios.store);
    _ios_simulated = ios.simulated;
    // Reads the file only into an empty journal, otherwise a second start would repeat the lines
    // already in memory.
    if (_ios_log.empty()) _ios_read_journal();
    _ios_sync("initialisation", true);
    _log(std::string("iOS iCloud initialized") + (_ios_simulated ? " (simulé, éditeur)" : ""));
    // Set before the first poll, since that poll may emit cloud_remote_changed and ios_title_check
    // returns at once on any other platform.
    platform = CloudPlatform::IOS;
    _ios_arm_poll();
    _ios_poll();
}

void PlayGamesManager::_ios_arm_poll() {
    // Each arming takes a new serial, so a timer armed earlier finds a different number and stops.
    // That leaves one live polling chain, and raising the serial elsewhere is enough to end it.
    const uint64_t serial = ++_ios_poll_serial;
    _after(IOS_EVENT_POLL_S, [this, serial] {
        if (serial != _ios_poll_serial || !kv_) return;
        _ios_arm_poll();
        _ios_poll();
    });
}

void PlayGamesManager::_ios_poll() {
    if (!kv_) return;
    bool any = false;
    // Drains the whole queue and then emits a single signal, so a burst of events causes one round
    // of reactions. A malformed event is not counted or journaled but still triggers the signal.
    while (kv_->get_pending_event_count() > 0) {
        Json e = kv_->pop_pending_event();
        any = true;
        if (!e.is_object()) continue;
        const Json* r = json_find(e, "reason");
        const std::string reason = r && r->is_string() ? r->get<std::string>() : "?";
        const Json* t = json_find(e, "type");
        const std::string type = t && t->is_string() ? t->get<std::string>() : "?";
        ++_ios_event_counts[reason];
        std::string keys;
        if (const Json* c = json_find(e, "changed_values"); c && c->is_object())
            for (auto it = c->begin(); it != c->end(); ++it)
                keys += (keys.empty() ? "" : ", ") + it.key();
        _ios_journal("évènement " + type + " : " + reason + ", clés [" + keys + "]");
    }
    if (any) cloud_remote_changed.emit();
}

void PlayGamesManager::_ios_resumed() {
    // The signal goes out on each return to the foreground, even with no event pending, so
    // listeners look at the store again.
    _ios_sync("retour au premier plan", true);
    cloud_remote_changed.emit();
}

int PlayGamesManager::_ios_sync(const std::string& context, bool log) {
    // Code 0 is success and -1 stands for no store. A failure is journaled even when log is false,
    // and the outcome is kept for the diagnostic and the upload report.
    const int code = kv_ ? kv_->synchronize_key_values() : -1;
    _ios_last_sync = code == 0 ? "OK" : (kv_ ? kv_->error_text(code) : "iCloud absent");
    if (log || code != 0) _ios_journal("synchronize (" + context + ") : " + _ios_last_sync);
    return code;
}

void PlayGamesManager::_ios_journal(const std::string& text) {
    const DateTime t = services_.clock().local();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    // The line is added in memory first, the oldest ones are dropped beyond IOS_LOG_MAX, then the
    // whole file is rewritten.
    _ios_log.push_back(std::string(stamp) + " " + text);
    while (_ios_log.size() > IOS_LOG_MAX) _ios_log.erase(_ios_log.begin());
    services_.log().info("Cloud][iCloud", text);
    // A journal that cannot be written is still kept in memory and printed.
    services_.data().write(ICLOUD_JOURNAL, join_lines(_ios_log));
}

void PlayGamesManager::_ios_read_journal() {
    auto text = services_.data().read(ICLOUD_JOURNAL);
    if (!text) return;
    size_t from = 0;
    // The last line may lack its newline: npos then takes the rest of the text and ends the loop.
    // Empty lines are skipped.
    while (from <= text->size()) {
        size_t nl = text->find('\n', from);
        std::string line = text->substr(from, nl == std::string::npos ? nl : nl - from);
        if (!line.empty()) _ios_log.push_back(line);
        if (nl == std::string::npos) break;
        from = nl + 1;
    }
    // A file may hold more lines than the limit; the newest ones, at the end, are kept.
    if (_ios_log.size() > IOS_LOG_MAX)
        _ios_log.erase(_ios_log.begin(), _ios_log.end() - IOS_LOG_MAX);
}

// ---- Reading and comparing

PlayGamesManager::CloudRead PlayGamesManager::_ios_read() {
    // Returned unchanged when the key is absent, not a string or empty. sum is filled only in the
    // "ok" state, so callers must check the state before asking for a verdict.
    CloudRead r;
    // Synchronises before reading so that the read works on the latest values the store can give;
    // only a failure is journaled.
    _ios_sync("lecture", false);
    const Json v = kv_ ? kv_->get_key_value(std::string(SAVE_FILE_NAME)) : Json();
    if (!v.is_string() || v.get<std::string>().empty()) return r;
    r.json = v.get<std::string>();
    r.parsed = _parse_dict(r.json);
    if (r.parsed.empty()) {
        // json keeps the raw text in this state too, so that an upload can set the copy aside
        // before overwriting it.
        r.state = "unreadable";
        return r;
    }
    r.state = "ok";
    r.sum = save_.summarize_save(r.parsed);
    // A copy without this key counts as written by an older version of the game, which the
    // conflict label then tells the player.
    r.old_version = !r.parsed.contains("speedrun_ledger");
    return r;
}

std::string PlayGamesManager::_ios_verdict(const CloudRead& read, const Json& local) const {
    // read must be in the "ok" state, as its sum is dereferenced below. An empty local save never
    // counts as the same content, whatever the hashes say.
    const bool same = !local.empty() && _content_hash(read.parsed) == _content_hash(local);
    return compare_saves(*read.sum, save_.summarize_save(local), same);
}

std::string PlayGamesManager::_device_label(const CloudRead& read) const {
    if (!read.old_version) return "";
    const TextLookup* tr = services_.find<TextLookup>();
    // Without a text service the key itself serves as the label, so the result is still not empty
    // for an old copy.
    return tr ? tr->t("CLOUD_OLD_VERSION") : "CLOUD_OLD_VERSION";
}

bool PlayGamesManager::_ios_first_launch() const {
    return save_.launch_saved_at == 0 ||
           (services_.os().dev_environment && dev_force_first_session);
}

// Writes the save only on the first change. The flag then lets automatic saves run and lets the
// title check offer a conflict.
void PlayGamesManager::_mark_synced() {
    if (save_.cloud_synced) return;
    save_.cloud_synced = true;
    save_.save_data();
}

// The flag and the two copied texts are cleared together, so no old cloud copy stays behind a
// conflict that is over.
void PlayGamesManager::_drop_pending_conflict() {
    _awaiting_choice = false;
    _peeked_cloud_json.clear();
    _peeked_device.clear();
}

// ---- Upload

void PlayGamesManager::_ios_upload(const std::string& text) {
    // Each way out passes through here. _busy falls before the signal goes out, so a listener may
    // start another operation straight away.
    auto finish = [this](const std::string& status, bool ok) {
        _busy = false;
        last_save_status = status;
        cloud_save_completed.emit(ok);
    };
    if (text.size() > ICLOUD_MAX_BYTES) {
        services_.log().warn("Cloud", "iOS save trop volumineuse pour iCloud key-value (" +
                                          std::to_string(text.size()) + " > " +
                                          std::to_string(ICLOUD_MAX_BYTES) + " octets)");
        _ios_journal("envoi refusé : save trop volumineuse (" + std::to_string(text.size()) +
                     " octets)");
        return finish("error", false);
    }
    const Json local = _parse_dict(text);
    if (local.empty()) {
        _ios_journal("envoi annulé : save locale illisible");
        return finish("error", false);
    }
    const CloudRead read = _ios_read();
    // An absent or unreadable copy has no progress to compare, so it counts as behind and the
    // upload goes on. The unreadable one is still backed up further down.
    const std::string verdict = read.state == "ok" ? _ios_verdict(read, local) : "cloud_behind";
    _ios_last_verdict = verdict;
    if ((verdict == "cloud_ahead" || verdict == "diverged") && !_allow_regression) {
        _ios_journal("envoi refusé (" + verdict + ") : choix du joueur");
        // The upload is closed before the conflict is presented, so _busy is already down when the
        // player is asked. Nothing has been written to the store at this point.
        finish("conflict", false);
        _present_conflict(read.json, _device_label(read));
        return;
    }
    if (verdict == "same") {
        // The permission to overwrite is used up here as after a successful upload, so it cannot
        // carry over to a later, unrelated conflict.
        _allow_regression = false;
        _mark_synced();
        _ios_journal("envoi inutile : iCloud a déjà ce contenu");
        return finish("same", true);
    }
    // Equal progress over another content is "diverged", so it reaches here only by the
    // player's keep-device choice, and is kept aside like a copy that is ahead.
    if (read.state == "unreadable" || verdict == "cloud_ahead" || verdict == "diverged") {
        // The overwrite depends on this backup: if it cannot be written, the upload stops and the
        // iCloud copy stays as it is.
        if (!_write_exact(CLOUD_BACKUP_BEFORE_OVERWRITE, read.json)) {
            _ios_journal("envoi annulé : copie de secours de la save iCloud impossible");
            return finish("error", false);
        }
        _ios_journal("copie de secours de la save iCloud : " +
                     std::string(CLOUD_BACKUP_BEFORE_OVERWRITE));
    }
    const std::vector<std::string> refused =
        kv_->set_key_values(Json{{std::string(SAVE_FILE_NAME), text}});
    const int sync = _ios_sync("envoi", true);
    // The value is read back and compared by content hash, so acceptance by the store alone is not
    // taken as proof that the save is there.
    const Json back = kv_->get_key_value(std::string(SAVE_FILE_NAME));
    const bool same_back =
        back.is_string() &&
        _content_hash(_parse_dict(back.get<std::string>())) == _content_hash(local);
    // All three must hold. On failure _allow_regression stays set, so a retry does not put the
    // same question to the player again.
    const bool good = refused.empty() && sync == 0 && same_back;
    if (good) {
        _allow_regression = false;
        _mark_synced();
        const int64_t weight = save_.summarize_save(local).weight;
        // Remembers the weight just sent as the cloud's, the figure that the skip rules compare
        // against.
        known_cloud_weight = weight;
        _ios_journal("envoi OK (weight=" + std::to_string(weight) + ", " +
                     std::to_string(text.size()) + " octets)");
        if (Firebase* fb = _firebase())
            fb->on_cloud_upload_done(json_str(local, "firebase_user_id"));
    } else {
        _ios_journal("envoi ÉCHEC (clés refusées : " + std::to_string(refused.size()) +
                     ", synchronize : " + _ios_last_sync +
                     ", relecture : " + (same_back ? "OK" : "différente") + ")");
    }
    finish(good ? "ok" : "error", good);
}

void PlayGamesManager::_ios_auto_save() {
    if (!kv_ || save_.speedrun_active) return;
    if (_busy) return;
    // A device that has never synced does not start by itself: a first manual upload, or another
    // path that sets the flag, has to come before.
    if (!save_.cloud_synced) return _auto_log("Skip: jamais synchronisé sur ce device");
    if (!save_.has_played) return _auto_log("Skip: save vierge");
    if (has_pending_conflict()) return _auto_log("Skip: un conflit attend le choix du joueur");
    const double now = services_.clock().unix_time();
    // A time of 0 means no automatic save yet, so the first one does not wait.
    if (_last_auto_save_time > 0 && now - _last_auto_save_time < AUTO_SAVE_COOLDOWN) return;
    // Noted before the attempt, so a refused or failed upload also waits a full cooldown before
    // the next try.
    _last_auto_save_time = now;
    _ios_journal("sauvegarde automatique");
    save_to_cloud();
}

// ---- Manual load

void PlayGamesManager::_ios_load() {
    _busy = true;
    const CloudRead read = _ios_read();
    // The read is complete when the call returns, so _busy drops here, ahead of the signals and of
    // any conflict shown.
    _busy = false;
    auto answer = [this](const std::string& status, bool ok) {
        last_load_status = status;
        cloud_load_completed_signal.emit(ok);
    };
    if (read.state == "none") {
        _ios_journal("Charger : aucune save dans iCloud");
        return answer("none", false);
    }
    if (read.state == "unreadable") {
        _ios_journal("Charger : copie iCloud illisible (" + std::to_string(read.json.size()) +
                     " caractères), save locale gardée");
        return answer("unreadable", false);
    }
    auto local_text = _read_local_save();
    // An unreadable local save becomes an empty object, which _ios_verdict never judges to be the
    // same as the cloud copy.
    const Json local = local_text ? _parse_dict(*local_text) : Json::object();
    const std::string verdict = _ios_verdict(read, local);
    _ios_last_verdict = verdict;
    // A fresh device takes the cloud copy even when the verdict is "diverged" or "cloud_behind",
    // as there is no local progress to weigh against it. Otherwise only a copy that is ahead is
    // applied without asking.
    if (verdict == "cloud_ahead" || (_is_local_fresh() && verdict != "same")) {
        const bool ok = _apply_cloud_json(read.json, true);
        // Only a successful load settles a waiting conflict; after a failure the conflict and the
        // permission stay as they were.
        if (ok) {
            _drop_pending_conflict();
            _allow_regression = false;
        }
        _ios_journal("Charger (" + verdict +
                     ") : " + (ok ? "save iCloud appliquée" : "ÉCHEC, save locale gardée"));
        return answer(ok ? "ok" : "error", ok);
    }
    if (verdict == "diverged") {
        _ios_journal("Charger : progressions divergentes, choix du joueur");
        // The load is answered first and the question follows, so listeners see this load end
        // before the conflict appears.
        answer("conflict", false);
        _present_conflict(read.json, _device_label(read));
        return;
    }
    _ios_journal("Charger : rien de plus récent (" + verdict + "), save de l'appareil gardée");
    answer("not_newer", false);
}

// ---- Title check

void PlayGamesManager::ios_title_check(const std::string& trigger) {
    if (platform != CloudPlatform::IOS || !kv_) return;
    // Leaves before startup_check_done is set, so during a speedrun the check remains undone until
    // a later trigger.
    if (save_.speedrun_active) {
        _ios_journal(trigger + " : Speedrun en cours, comparaison reportée");
        return;
    }
    startup_check_done = true;
    if (_startup_running || _busy) return;
    const CloudRead read = _ios_read();
    if (read.state == "ok") _note_copy(read.parsed, "iCloud, " + trigger);
    if (read.state == "none") {
        _ios_last_verdict = "none";
        // With no copy in iCloud, a conflict still waiting has lost its other side and is
        // withdrawn.
        _drop_pending_conflict();
        return _finish_startup("none", CloudMeta{});
    }
    if (read.state == "unreadable") {
        _ios_last_verdict = "unreadable";
        _ios_journal(trigger + " : copie iCloud illisible, rien proposé");
        // Ends the check with nothing offered. Unlike the branch above, a conflict already waiting
        // is kept.
        return _finish_startup("ok", CloudMeta{});
    }
    auto local_text = _read_local_save();
    // When the file cannot be read, the comparison falls back on the save held in memory.
    const Json local = local_text ? _parse_dict(*local_text) : save_.save_object();
    const std::string verdict = _ios_verdict(read, local);
    _ios_last_verdict = verdict;
    if (verdict == "same" || verdict == "cloud_behind") {
        // The copy may have changed since the question was raised. Once it is the same or behind,
        // there is nothing left for the player to decide.
        if (has_pending_conflict()) {
            _drop_pending_conflict();
            _ios_journal(trigger + " : " + verdict + ", conflit en attente retiré");
        }
        return _finish_startup("ok", CloudMeta{});
    }
    CloudMeta meta;
    meta.present = true;
    meta.progress_value = read.sum->weight;
    meta.device_name = _device_label(read);
    const bool first = _ios_first_launch();
    // Restores without asking only when nothing can be lost: first launch, a fresh local save, a
    // cloud copy with some weight, and no earlier restore in this session.
    if (first && _is_local_fresh() && read.sum->weight > 0 && !_ios_restored_this_session) {
        // Both flags are raised before the deferred call, so a title check that arrives in between
        // neither restores twice nor opens a question.
        _ios_restored_this_session = true;
        _startup_running = true;
        _ios_journal(trigger +
                     " : appareil vierge (première session), restauration de la progression "
                     "iCloud");
        const std::string text = read.json;
        // meta and text are captured by value because the locals are gone by the time the restore
        // runs.
        _deferred([this, meta, text] { _startup_restore(meta, text); });
        return;
    }
    // The question is put only to a device that has already synced, is on its first launch or has
    // a conflict waiting. Otherwise the difference is just journaled, and a manual load can still
    // fetch the copy.
    if (save_.cloud_synced || first || has_pending_conflict()) {
        _ios_journal(trigger + " : " + verdict + ", choix du joueur" +
                     (read.old_version ? " (ancienne version du jeu)" : ""));
        return _startup_present(meta, read.json);
    }
    _ios_journal(trigger + " : " + verdict + ", cloud jamais utilisé ici, rien proposé");
    _finish_startup("ok", CloudMeta{});
}

// ---- Diagnostic

std::string PlayGamesManager::summary_text(const std::optional<SaveSummary>& s) {
    if (!s) return "-";
    std::string play = "?";
    // A negative play time means unknown and shows as "?". 3725 seconds give "1 h 02": whole
    // hours, then the remaining minutes on two digits.
    if (s->play_seconds >= 0) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%lld h %02lld",
                      static_cast<long long>(s->play_seconds / 3600),
                      static_cast<long long>(s->play_seconds % 3600 / 60));
        play = buf;
    }
    std::string out = "weight " + std::to_string(s->weight) + ", jeu " + play + ", Hell " +
                      std::to_string(s->normal.hell_max) + ", sims " +
                      std::to_string(s->normal.sims) + ", pages " + std::to_string(s->normal.pages);
    if (s->ascension)
        out += " | asc. Hell " + std::to_string(s->ascension->hell_max) + ", sims " +
               std::to_string(s->ascension->sims) + ", pages " +
               std::to_string(s->ascension->pages);
    return out;
}

// Reads the store and compares afresh without touching _ios_last_verdict, so the report can show
// the current verdict beside the one behind the last decision. The read synchronises first, so the
// sync result shown is that of this very call.
std::string PlayGamesManager::ios_diagnostic_text() {
    std::vector<std::string> lines;
    const std::string plugin = _ios_simulated && kv_ ? "simulé (éditeur)" : yes_no(kv_ != nullptr);
    lines.push_back("version : " + std::string(VELK_VERSION) + " | plugin : " + plugin +
                    " | synchro sûre : oui");
    lines.push_back("cloud_synced : " + yes_no(save_.cloud_synced) +
                    " | première session : " + yes_no(_ios_first_launch()) +
                    " | conflit en attente : " + yes_no(has_pending_conflict()));
    auto local_text = _read_local_save();
    const Json local = local_text ? _parse_dict(*local_text) : Json::object();
    lines.push_back("appareil : " + summary_text(local.empty()
                                                     ? std::nullopt
                                                     : std::optional(save_.summarize_save(local))));
    if (kv_) {
        const CloudRead read = _ios_read();
        if (read.state == "none") {
            lines.push_back("iCloud : aucune save");
        } else if (read.state == "unreadable") {
            lines.push_back("iCloud : copie illisible (" + std::to_string(read.json.size()) +
                            " caractères)");
        } else {
            lines.push_back("iCloud : " + summary_text(read.sum) +
                            (read.old_version ? " (ancienne version)" : ""));
            // Asked for only in this branch, since _ios_verdict needs the summary that an absent
            // or unreadable copy does not have.
            lines.push_back("verdict maintenant : " + _ios_verdict(read, local));
        }
    }
    lines.push_back("dernier verdict : " + _ios_last_verdict +
                    " | synchronize : " + _ios_last_sync);
    if (Firebase* fb = _firebase()) lines.push_back(fb->identity_diag_text());
    std::string events;
    for (const auto& [reason, n] : _ios_event_counts)
        events += (events.empty() ? "" : ", ") + reason + " " + std::to_string(n);
    lines.push_back("évènements : " + (events.empty() ? std::string("aucun") : events));
    DataDir& data = services_.data();
    lines.push_back("copies de secours : appareil " + yes_no(data.exists(BACKUP_BEFORE_CLOUD)) +
                    ", appareil préc. " + yes_no(data.exists(BACKUP_BEFORE_CLOUD_PREV)) +
                    ", iCloud " + yes_no(data.exists(CLOUD_BACKUP_BEFORE_OVERWRITE)));
    lines.push_back("");
    lines.push_back("journal :");
    if (_ios_log.empty()) lines.push_back("  (vide)");
    for (const auto& l : _ios_log) lines.push_back("  " + l);
    return join_lines(lines);
}

// ---- Developer hooks

void PlayGamesManager::dev_set_icloud_sim(bool on) {
    if (!services_.os().dev_environment) return;
    DataDir& data = services_.data();
    if (on) {
        // The flag file makes the next start choose the simulated store as well.
        data.write(DEV_ICLOUD_FLAG, "1");
        // Takes effect at once only when no platform is active, so a running cloud service is not
        // replaced.
        if (platform == CloudPlatform::None) {
            kv_ = std::make_unique<DevICloudStore>(data);
            _ios_simulated = true;
            if (_ios_log.empty()) _ios_read_journal();
            _ios_journal("iCloud simulé activé (éditeur)");
            platform = CloudPlatform::IOS;
            _ios_arm_poll();
        }
        return;
    }
    data.remove(DEV_ICLOUD_FLAG);
    if (dev_icloud_simulated()) {
        _ios_journal("iCloud simulé coupé (éditeur)");
        // Turns the armed poll timer into a stale one, so the chain ends instead of polling a
        // store that is about to go.
        ++_ios_poll_serial;
        _drop_pending_conflict();
        // The store goes before the platform returns to None, after which ios_title_check and the
        // automatic save return early.
        kv_.reset();
        _ios_simulated = false;
        platform = CloudPlatform::None;
    }
}

std::string PlayGamesManager::dev_icloud_remote_slot(int slot, double delay_s, bool as_155) {
    if (!dev_icloud_simulated()) return "iCloud simulé inactif";
    const std::string text = save_.dev_read_slot(slot);
    if (text.empty()) return "slot " + std::to_string(slot) + " vide";
    Json parsed = _parse_dict(text);
    if (parsed.empty()) return "slot " + std::to_string(slot) + " illisible";
    std::string value = text;
    // Removes keys from the copy, among them speedrun_ledger, whose absence makes _ios_read report
    // an old version. Without this option the slot's text is sent byte for byte.
    if (as_155) {
        for (const char* key :
             {"speedrun_ledger", "speedrun_unlocked", "applied_grant_ids", "firebase_refresh_token",
              "controls_asked", "fx_opacity", "kb_layout", "pad_enabled"})
            parsed.erase(key);
        value = to_json_text(parsed);
    }
    const std::string label = "slot " + std::to_string(slot) + (as_155 ? " (version 1.5.5)" : "");
    auto send = [this, value, label] {
        // Looked up again when the call runs, because the simulation may have been switched off or
        // its store replaced during the delay.
        auto* store = dynamic_cast<DevICloudStore*>(kv_.get());
        if (!store || !dev_icloud_simulated()) return;
        store->remote_write(std::string(SAVE_FILE_NAME), value, "server");
        _ios_journal("[dev] autre appareil : " + label + " envoyé");
    };
    if (delay_s > 0) {
        _after(delay_s, send);
        // The delay is cut to whole seconds in the message only: 2.5 is announced as 2 s, while
        // the timer keeps the full value.
        return label + " envoyé dans " + std::to_string(static_cast<int>(delay_s)) + " s";
    }
    send();
    return label + " envoyé";
}

std::string PlayGamesManager::dev_icloud_clear() {
    // dynamic_cast gives null both for an absent store and for one of another type, so a single
    // test covers the two cases.
    auto* store = dynamic_cast<DevICloudStore*>(kv_.get());
    if (!store || !dev_icloud_simulated()) return "iCloud simulé inactif";
    store->clear();
    _ios_journal("[dev] magasin iCloud vidé");
    return "iCloud vidé";
}

std::string PlayGamesManager::dev_icloud_event(const std::string& reason) {
    auto* store = dynamic_cast<DevICloudStore*>(kv_.get());
    if (!store || !dev_icloud_simulated()) return "iCloud simulé inactif";
    store->push_event(reason);
    return "évènement " + reason + " envoyé";
}

bool PlayGamesManager::dev_icloud_fail_sync() const {
    auto* store = dynamic_cast<DevICloudStore*>(kv_.get());
    return store && dev_icloud_simulated() && store->fail_sync;
}

void PlayGamesManager::dev_set_icloud_fail_sync(bool on) {
    auto* store = dynamic_cast<DevICloudStore*>(kv_.get());
    if (!store || !dev_icloud_simulated()) return;
    // The setting lives in the store object, so it does not survive the simulation being switched
    // off, which destroys that object.
    store->fail_sync = on;
    _ios_journal(std::string("[dev] synchronize en échec : ") + yes_no(on));
}

bool PlayGamesManager::dev_simulate_conflict(const std::string& json) {
    if (!services_.os().dev_environment) return false;
    services_.log().info("Cloud][Dev", "Conflit simulé (cloud = slot dev 1)");
    // Goes through the same _present_conflict as a refused upload, so the real question is
    // exercised with the given text as the cloud copy.
    return _present_conflict(json, "Dev slot 1");
}

void PlayGamesManager::dev_simulate_restore(const std::string& json) {
    if (!services_.os().dev_environment) return;
    services_.log().info("Cloud][Dev", "Restauration simulée (cloud = slot dev 1)");
    const bool ok = _apply_cloud_json(json, !_is_local_fresh());
    // Emits the same signal as a manual load, so the listeners react to the simulated restore in
    // the same way.
    cloud_load_completed_signal.emit(ok);
}

}  // namespace velk
