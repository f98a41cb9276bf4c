/*
 * Keeps a cloud copy of the local save through the platform's game services, or through an iCloud
 * store when those services do not start. Answers carry no request number, so one operation runs
 * at a time: `_start_op` records its kind and purpose, and the signal handlers use them to route
 * the answer and drop late ones. An upload reads the cloud copy first unless it has already been
 * compared, then sends, then lists the snapshots to confirm the arrival. Loads and peeks share one
 * path, on which a conflict report may replace an empty answer. Outcomes reach the callers as
 * signals, failures and timeouts included.
 */
#include "platform/play_games_manager.h"

#include <algorithm>
#include <cctype>

#include "engine/log.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "online/firebase.h"
#include "platform/desktop_game_services.h"
#include "profile/profile_fields.h"
#include "profile/save_manager.h"

namespace velk {

// ---- Cloud metadata

const size_t CloudMeta::DEVICE_NAME_MAX = text_bound(TextKind::NAME);
// The longest text `desc_with_uid` builds for an id within its own bound; `from` drops anything
// longer.
const size_t CloudMeta::DESCRIPTION_MAX = PlayGamesManager::SAVE_DESCRIPTION.size() +
                                          PlayGamesManager::DESC_UID_TAG.size() +
                                          text_bound(TextKind::ID);

// Copies the platform's record and adds `last_modified` in whole seconds beside the milliseconds.
// Rounding goes down on both sides of zero: 1999 ms gives 1, -1 ms gives -(1000 / 1000) = -1, and
// -1001 ms gives -(2000 / 1000) = -2.
CloudMeta CloudMeta::from(const SnapshotMeta& m) {
    CloudMeta c;
    c.present = true;
    c.progress_value = m.progress_value;
    c.last_modified_timestamp = m.last_modified_ms;
    // Floored, also for times before 1970.
    c.last_modified =
        m.last_modified_ms >= 0 ? m.last_modified_ms / 1000 : -((-m.last_modified_ms + 999) / 1000);
    c.played_time_ms = m.played_time_ms;
    // Texts past their bounds are read as missing: a device's name is shown in the conflict
    // dialog and written to the console, the description carries an account id.
    if (m.device_name.size() <= DEVICE_NAME_MAX) c.device_name = m.device_name;
    if (m.description.size() <= DESCRIPTION_MAX) c.description = m.description;
    return c;
}

// The first entry with this name wins. A miss returns a default record, so callers test `present`
// before trusting the numbers.
CloudMeta CloudMeta::in_listing(const std::vector<SnapshotMeta>& listing, std::string_view name) {
    for (const SnapshotMeta& m : listing)
        if (m.unique_name == name) return from(m);
    return {};
}

// An absent record becomes an empty object, which keeps "no copy" distinct in the log from a copy
// whose values are zero.
Json CloudMeta::to_json() const {
    if (!present) return Json::object();
    return {{"progress_value", progress_value},
            {"last_modified", last_modified},
            {"last_modified_timestamp", last_modified_timestamp},
            {"played_time_ms", played_time_ms},
            {"device_name", device_name},
            {"description", description}};
}

// An account id that `desc_uid` can read is put in the log in its short form: the description is
// rebuilt around the shortened id, and the stored record stays as it was.
std::string CloudMeta::log_text() const {
    Json j = to_json();
    if (present) {
        const std::string uid = PlayGamesManager::desc_uid(description);
        if (!uid.empty()) j["description"] = PlayGamesManager::desc_with_uid(Firebase::_short(uid));
    }
    return to_json_text(j);
}

// ---- Start-up of the object

PlayGamesManager::PlayGamesManager(Services& services)
    : PlayGamesManager(services, DesktopGameServices::from_settings(services),
                       _ios_store_from_settings(services)) {}

// With an empty `IosStore` the result is either the given game services or no cloud platform.
PlayGamesManager::PlayGamesManager(Services& services, std::unique_ptr<GameServices> game_services)
    : PlayGamesManager(services, std::move(game_services), IosStore{}) {}

// The game services come first; the iOS store is used only if they are absent or refuse to start.
// The handlers are connected before the first sign-in query, so its answer finds them in place.
PlayGamesManager::PlayGamesManager(Services& services, std::unique_ptr<GameServices> game_services,
                                   IosStore ios)
    : services_(services), save_(services.get<SaveManager>()), gs_(std::move(game_services)) {
    std::string error;
    if (gs_ && gs_->start(error)) {
        platform = CloudPlatform::Android;
        _connect_services();
        gs_->query_signed_in();
        _log("Android Play Games initialized");
        _arm_auto_timer();
    } else if (ios.store) {
        // Services that did not start are dropped, because the rest of the class reads a non-null
        // `gs_` as services that are running.
        gs_.reset();
        _ios_start(std::move(ios));
    } else {
        gs_.reset();
        _log("No cloud save platform available");
    }
}

PlayGamesManager::~PlayGamesManager() = default;

// Connections are tied to `lifetime_`, as the handlers capture `this`. The name and description
// sent with `saved` are ignored: `_pending_op` decides whether the answer is expected.
void PlayGamesManager::_connect_services() {
    gs_->authenticated.connect(lifetime_, [this](bool ok) { _on_authenticated(ok); });
    gs_->saved.connect(lifetime_, [this](bool ok, std::string, std::string) { _on_saved(ok); });
    gs_->listed.connect(lifetime_,
                        [this](std::vector<SnapshotMeta> listing) { _on_listed(listing); });
    gs_->loaded.connect(lifetime_, [this](std::optional<Snapshot> snap) { _on_loaded(snap); });
    gs_->conflict.connect(
        lifetime_, [this](std::string origin, std::optional<Snapshot> server,
                          std::optional<Snapshot> other) { _on_conflict(origin, server, other); });
    gs_->achievement_unlocked.connect(lifetime_, [this](bool unlocked, std::string id) {
        play_achievement_result.emit(unlocked, id);
    });
}

void PlayGamesManager::_log(const std::string& m) const {
    services_.log().info("Cloud", m);
}
void PlayGamesManager::_auto_log(const std::string& m) const {
    services_.log().info("Cloud Auto", m);
}

// Runs `fn` once after the delay, unless this object is gone by then. Without a scene tree `fn` is
// dropped, so operations have no timeout and retries do not happen.
void PlayGamesManager::_after(double seconds, std::function<void()> fn) {
    SceneTree* tree = services_.tree();
    if (!tree) return;
    tree->create_timer(seconds, true)->timeout.connect(lifetime_, std::move(fn), CONNECT_ONE_SHOT);
}

// The queued call is not a signal connection, so it checks a weak handle on `lifetime_` itself
// before touching an object that may have been destroyed. Without a scene tree the call is
// dropped.
void PlayGamesManager::_deferred(std::function<void()> fn) {
    SceneTree* tree = services_.tree();
    if (!tree) return;
    tree->call_deferred([alive = lifetime_.weak(), fn = std::move(fn)] {
        if (!alive.expired()) fn();
    });
}

Firebase* PlayGamesManager::_firebase() const {
    return services_.find<Firebase>();
}
bool PlayGamesManager::_adopting() const {
    Firebase* fb = _firebase();
    return fb && fb->_adopting;
}

bool PlayGamesManager::is_available() const {
    // iCloud needs no sign-in here, so having a store is enough; the game services also need a
    // confirmed sign-in.
    if (platform == CloudPlatform::IOS) return kv_ != nullptr;
    return gs_ && is_authenticated;
}

// ---- Sign-in

void PlayGamesManager::sign_in() {
    // With services present, this branch means the player is already signed in and the answer is
    // true. Without them, the answer tells whether an iCloud store exists.
    if (!gs_ || is_authenticated) {
        // Known at once: answered at the end of the frame, after the caller started waiting.
        bool answer = gs_ != nullptr || kv_ != nullptr;
        _deferred([this, answer] { sign_in_result.emit(answer); });
        return;
    }
    // Marks the coming answers as belonging to a requested sign-in, which lets `_on_authenticated`
    // treat an early "no" as provisional.
    _sign_in_pending = true;
    _rechecks = 0;
    gs_->sign_in();
}

// A "no" during a requested sign-in is asked again up to `MAX_RECHECKS` times, so it takes
// `MAX_RECHECKS` + 1 refusals in a row to fail. Meanwhile neither signal is emitted. Without a
// pending sign-in, as for the query at start-up, the first answer is final.
void PlayGamesManager::_on_authenticated(bool ok) {
    is_authenticated = ok;
    _log(std::string("Connexion Play Games : ") + (ok ? "oui" : "non") + " (vérification " +
         std::to_string(_rechecks) + "/" + std::to_string(MAX_RECHECKS) + ")");
    if (_sign_in_pending && !ok && _rechecks < MAX_RECHECKS) {
        ++_rechecks;
        _log("Connexion pas encore confirmée : nouvelle vérification dans 2 s");
        // Repeats the query, not the sign-in flow, so the player is not prompted again. The answer
        // comes back to this same handler.
        _after(RECHECK_DELAY, [this] {
            if (gs_) gs_->query_signed_in();
        });
        return;
    }
    if (_sign_in_pending && !ok) _log("Connexion Play Games échouée");
    // Reset before the signals go out, so a listener may call `sign_in` again at once without its
    // new state being wiped here.
    _sign_in_pending = false;
    _rechecks = 0;
    auth_known = true;
    auth_changed.emit(ok);
    sign_in_result.emit(ok);
}

// ---- One operation at a time

void PlayGamesManager::_start_op(const std::string& kind, const std::string& purpose) {
    // Does not check `_busy`; callers make sure that no other operation is running. Clearing
    // `_load_result_sent` lets the new operation accept its one result.
    _busy = true;
    _pending_op = kind;
    _op_purpose = purpose;
    _load_result_sent = false;
    // The timer keeps this number and acts only if it is still current. An operation started as 5
    // ends by moving the serial to 6, so its timer, still holding 5, does nothing even if another
    // operation is running by then.
    const int64_t serial = ++_op_serial;
    _after(OP_TIMEOUT, [this, serial] { _on_op_timeout(serial); });
}

// Clears the kind and purpose, so handlers copy them first if they still need them. Moving the
// serial also disarms the retry and grace timers of the ended operation.
void PlayGamesManager::_end_op() {
    _busy = false;
    _pending_op.clear();
    _op_purpose.clear();
    ++_op_serial;
    // Deferred so that the handler ending this operation can finish, and perhaps start its next
    // step, before start-up goes on.
    if (_startup_waiting_busy) _deferred([this] { _resume_startup(); });
}

// Ends the operation first, then reports the failure in the way its kind and purpose require, so
// that no caller is left waiting. An answer that arrives afterwards no longer finds its operation
// pending.
void PlayGamesManager::_on_op_timeout(int64_t serial) {
    if (serial != _op_serial || !_busy) return;
    const std::string kind = _pending_op, purpose = _op_purpose;
    _log("Timeout " + kind + (purpose.empty() ? "" : " (" + purpose + ")") + " (" +
         std::to_string(static_cast<int>(OP_TIMEOUT)) + " s sans réponse du plugin)");
    _end_op();
    if (kind == "save") {
        cloud_save_completed.emit(false);
    } else if (kind == "verify") {
        // Nothing confirms that the copy arrived: it is not taken as sent, so it goes again.
        _log("Envoi non confirmé (vérification sans réponse)");
        cloud_save_completed.emit(false);
    } else if (kind == "load") {
        cloud_load_completed_signal.emit(false);
        if (purpose == "startup") _fail_startup("restauration sans réponse");
    } else if (kind == "peek") {
        // Reading the account id is an extra step: start-up already holds the metadata, so it ends
        // normally without the content.
        if (purpose == "identity")
            _finish_startup("ok", _identity_peek_meta);
        else if (purpose == "upload")
            cloud_save_completed.emit(false);
        else
            _fail_startup("lecture du cloud sans réponse");
    } else if (kind == "list") {
        cloud_meta_loaded.emit(false, CloudMeta{});
        if (purpose == "startup") _fail_startup("métadonnées sans réponse");
    }
}

// ---- Uploads

void PlayGamesManager::save_to_cloud() {
    // Each refusal is answered through `cloud_save_completed` before this returns, so a caller
    // must be connected before calling.
    last_save_status.clear();
    if (save_.speedrun_active) {
        cloud_save_completed.emit(false);
        return;
    }
    if (_busy || !is_available()) {
        if (_busy)
            _log("Envoi refusé : opération " + _pending_op + " en cours");
        else
            _log(uses_icloud() ? "Envoi refusé : iCloud absent"
                               : "Envoi refusé : pas connecté à Play Games");
        cloud_save_completed.emit(false);
        return;
    }
    // Taken before `save_data`, so that an upload requested while the save is being written is
    // refused. No operation has started yet, hence the failure paths clear the flag by hand
    // instead of calling `_end_op`.
    _busy = true;
    save_.save_data();
    // The file just written is read back, and its exact text is what gets uploaded.
    auto text = _read_local_save();
    if (!text) {
        _busy = false;
        _log("Save locale illisible : envoi annulé");
        cloud_save_completed.emit(false);
        return;
    }
    if (platform == CloudPlatform::IOS) return _ios_upload(*text);
    _upload_text(*text);
}

// Rejects text that parses to nothing, then records what the upload is about to send. The weight,
// time, hash and account id are taken from this text now, because the later steps run after
// answers from the platform, when the live save may have moved on.
void PlayGamesManager::_upload_text(const std::string& text) {
    Json parsed = _parse_dict(text);
    if (parsed.empty()) {
        _busy = false;
        _log("Save locale illisible : envoi annulé");
        cloud_save_completed.emit(false);
        return;
    }
    _sent_weight = save_.summarize_save(parsed).weight;
    _sent_at = services_.clock().unix_seconds();
    _pending_upload_hash = _content_hash(parsed);
    _sent_uid = json_str(parsed, "firebase_user_id");
    _verify_retry_done = false;
    _upload_text_held = text;
    // `_allow_regression` skips the comparison, so the copy in the cloud may be replaced even by a
    // save that is behind it.
    if (!_cloud_checked && !_allow_regression) {
        // The copy in the cloud may be another device's: read it before replacing it.
        _log("Copie cloud pas encore comparée : lecture avant l'envoi");
        _start_op("peek", "upload");
        gs_->load_snapshot(std::string(SAVE_FILE_NAME));
        return;
    }
    _send_upload();
}

// Sends the held text, reached directly, after a comparison, or after a peek that found no copy.
// `_start_op` takes over the busy flag here.
void PlayGamesManager::_send_upload() {
    const std::string& text = _upload_text_held;
    _start_op("save", "");
    _log("Envoi de la save (weight=" + std::to_string(_sent_weight) + ", " +
         std::to_string(save_.play_seconds) + " s de jeu, " + std::to_string(text.size()) +
         " octets)");
    // The weight travels as the progress value, which `_verify` later looks for in the listing.
    // Play time is converted from seconds to milliseconds: 90 becomes 90000.
    gs_->save_snapshot(std::string(SAVE_FILE_NAME), desc_with_uid(_sent_uid), text,
                       save_.play_seconds * 1000, _sent_weight);
}

// Decides what to do with an upload once the cloud copy has been read. The peek has already ended,
// so each branch must either report a result or start the send.
void PlayGamesManager::_upload_checked_copy(const std::string& cloud_text, const CloudMeta& meta) {
    Json cloud = _parse_dict(cloud_text);
    if (cloud.empty()) {
        // Unreadable: replaced, but kept aside first.
        if (!_write_exact(CLOUD_BACKUP_BEFORE_OVERWRITE, cloud_text)) {
            // Without the backup, the send would destroy the only content the cloud held, so the
            // upload stops here.
            _log("Sauvegarde de la copie cloud impossible : envoi annulé");
            cloud_save_completed.emit(false);
            return;
        }
        _cloud_checked = true;
        _send_upload();
        return;
    }
    Json local = _parse_dict(_upload_text_held);
    const bool same = _content_hash(cloud) == _content_hash(local);
    const std::string cmp =
        compare_saves(save_.summarize_save(cloud), save_.summarize_save(local), same);
    _log("Copie cloud comparée avant l'envoi : " + cmp);
    // Nothing is sent over a copy that is ahead or has diverged. `_cloud_checked` stays false, so
    // the next ordinary upload compares again.
    if (cmp == "cloud_ahead" || cmp == "diverged") {
        _present_conflict(cloud_text, meta.device_name);
        cloud_save_completed.emit(false);
        return;
    }
    _cloud_checked = true;
    // Equal content needs no transfer. The hash and weight are recorded as if it had just been
    // sent, and the upload counts as a success.
    if (same) {
        _last_uploaded_hash = _content_hash(cloud);
        known_cloud_weight = meta.progress_value;
        _log("Rien de nouveau : la copie cloud est déjà celle de l'appareil");
        cloud_save_completed.emit(true);
        return;
    }
    _send_upload();
}

// An accepted save is not yet reported as done: a second operation with its own timeout lists the
// snapshots to see whether the copy arrived.
void PlayGamesManager::_on_saved(bool ok) {
    if (_pending_op != "save") {
        _log("Résultat d'envoi tardif ignoré");
        return;
    }
    _end_op();
    if (!ok) {
        _log("Envoi refusé par le plugin");
        cloud_save_completed.emit(false);
        return;
    }
    _log("Save envoyée : vérification");
    _start_op("verify", "");
    gs_->list_snapshots();
}

void PlayGamesManager::_verify(const std::vector<SnapshotMeta>& listing) {
    // The weight must match exactly and the copy must be recent, since an older copy could have
    // the same weight. With weight 120 sent at second 1000, a listing passes if it shows 120 and a
    // time of at least 1000 - `VERIFY_TIME_MARGIN`. The margin absorbs a cloud clock running
    // slightly behind the device's.
    CloudMeta m = CloudMeta::in_listing(listing, SAVE_FILE_NAME);
    const bool verified = m.present && m.progress_value == _sent_weight &&
                          m.last_modified >= _sent_at - VERIFY_TIME_MARGIN;
    if (verified) {
        _end_op();
        _log("Envoi vérifié (progress=" + std::to_string(m.progress_value) + ", écart " +
             std::to_string(m.last_modified - _sent_at) + " s)");
        _conclude_upload(m);
        return;
    }
    // The listing may lag behind the save, so one mismatch earns one more reading.
    if (!_verify_retry_done) {
        _verify_retry_done = true;
        _log(std::string("Vérification : le cloud a ") +
             (m.present ? "progress=" + std::to_string(m.progress_value) : "liste vide") +
             ", envoyé " + std::to_string(_sent_weight) + " : nouvelle lecture dans 3 s");
        // The second reading stays within the same operation, so the timeout set when verification
        // began covers both. The serial stops a retry whose operation has ended.
        const int64_t serial = _op_serial;
        _after(VERIFY_RETRY_DELAY, [this, serial] {
            if (serial == _op_serial && _pending_op == "verify") gs_->list_snapshots();
        });
        return;
    }
    _end_op();
    _log("Envoi non confirmé après la relecture");
    cloud_save_completed.emit(false);
}

// Reached once the listing has confirmed the copy. A failed upload leaves `_allow_regression` set
// for the next attempt, and the old `_last_uploaded_hash` in place.
void PlayGamesManager::_conclude_upload(const CloudMeta& verified) {
    known_cloud_weight = _sent_weight;
    _last_uploaded_hash = _pending_upload_hash;
    _allow_regression = false;
    _cloud_checked = true;
    // Remembering the stamp of this device's own copy keeps a later refresh from mistaking it for
    // another device's write.
    _known_cloud_stamp = verified.last_modified_timestamp;
    if (!save_.cloud_synced) {
        save_.cloud_synced = true;
        save_.save_data();
    }
    _log("Save cloud à jour (weight=" + std::to_string(_sent_weight) + ")");
    // Passes the id found in the uploaded text, not one read afresh from the live save.
    if (Firebase* fb = _firebase()) fb->on_cloud_upload_done(_sent_uid);
    cloud_save_completed.emit(true);
}

// ---- Listings

void PlayGamesManager::fetch_cloud_meta() {
    // A refusal is emitted before this returns, with false and a default record.
    if (platform != CloudPlatform::Android || _busy || !is_authenticated) {
        cloud_meta_loaded.emit(false, CloudMeta{});
        return;
    }
    _start_op("list", "meta");
    gs_->list_snapshots();
}

// One signal answers both verification and plain listings, so the pending kind is checked first.
void PlayGamesManager::_on_listed(const std::vector<SnapshotMeta>& listing) {
    if (_pending_op == "verify") return _verify(listing);
    if (_pending_op != "list") {
        _log("Liste tardive ignorée");
        return;
    }
    const std::string purpose = _op_purpose;
    _end_op();
    CloudMeta meta = CloudMeta::in_listing(listing, SAVE_FILE_NAME);
    _log("Liste (" + purpose +
         ") : " + (listing.empty() ? std::string("liste vide") : meta.log_text()));
    cloud_meta_loaded.emit(meta.present, meta);
    if (purpose == "startup") {
        if (listing.empty()) {
            // No copy, or a listing that failed: a load tells them apart.
            _log("Liste vide : sonde de la sauvegarde");
            _start_op("peek", "probe");
            gs_->load_snapshot(std::string(SAVE_FILE_NAME));
            return;
        }
        if (meta.present) _known_cloud_stamp = meta.last_modified_timestamp;
        // A listing that holds other snapshots but not this one also comes here, with
        // `meta.present` false and no content.
        _startup_decide(meta, std::nullopt);
    } else if (purpose == "refresh" && meta.present) {
        known_cloud_weight = meta.progress_value;
        // Another device wrote since: its copy is compared before it is replaced.
        if (meta.last_modified_timestamp != _known_cloud_stamp) _cloud_checked = false;
        _known_cloud_stamp = meta.last_modified_timestamp;
    }
}

// ---- Loads

void PlayGamesManager::load_from_cloud() {
    last_load_status.clear();
    // A speedrun, a running operation or a missing sign-in is answered at once with false, and
    // nothing is requested.
    if (save_.speedrun_active || _busy || !is_available()) {
        if (_busy)
            _log("Chargement refusé : opération " + _pending_op + " en cours");
        else if (!save_.speedrun_active)
            _log("Chargement refusé : pas connecté à Play Games");
        cloud_load_completed_signal.emit(false);
        return;
    }
    if (platform == CloudPlatform::IOS) return _ios_load();
    _log("Chargement de la save cloud");
    _start_op("load", "manual");
    gs_->load_snapshot(std::string(SAVE_FILE_NAME));
}

// Serves loads and peeks alike. `_load_result_sent` lets one result through, whether it comes from
// here, from a conflict or from the grace timer.
void PlayGamesManager::_on_loaded(const std::optional<Snapshot>& snap) {
    if (_pending_op != "load" && _pending_op != "peek") {
        _log("Chargement tardif ignoré");
        return;
    }
    if (_load_result_sent) return;
    // Empty content is treated like no snapshot. It is not final, because the platform may follow
    // it with a conflict that carries the content.
    if (!snap || snap->content.empty()) {
        _log("Rien reçu du cloud : un conflit peut encore arriver");
        const int64_t serial = _op_serial;
        _after(NOT_FOUND_GRACE, [this, serial] {
            // A conflict that arrived during the wait has set the flag or ended the operation, so
            // the "not found" outcome is dropped.
            if (serial != _op_serial || _load_result_sent) return;
            _load_result_sent = true;
            _not_found();
        });
        return;
    }
    _load_result_sent = true;
    _handle_snapshot(*snap);
}

// Ends a load or peek that produced no content; what that means depends on who asked. For the
// start-up probe it proves there is no cloud copy, for an upload it means there is nothing to
// compare and the send may go ahead, and for a manual load it is a failure.
void PlayGamesManager::_not_found() {
    const std::string kind = _pending_op, purpose = _op_purpose;
    _end_op();
    if (kind == "peek" && purpose == "probe") {
        _log("Aucune sauvegarde cloud (confirmé par la sonde)");
        known_cloud_weight = 0;
        _cloud_checked = true;
        _finish_startup("none", {});
        return;
    }
    if (kind == "peek" && purpose == "identity") {
        _log("Copie cloud absente à la lecture du compte");
        _finish_startup("ok", _identity_peek_meta);
        return;
    }
    if (kind == "peek" && purpose == "upload") {
        _cloud_checked = true;
        _send_upload();
        return;
    }
    _log("Aucune sauvegarde cloud trouvée");
    if (kind == "load") cloud_load_completed_signal.emit(false);
    if (purpose == "startup" || purpose == "conflict") _fail_startup("snapshot introuvable");
}

void PlayGamesManager::_handle_snapshot(const Snapshot& snap) {
    const std::string kind = _pending_op, purpose = _op_purpose;
    _end_op();
    CloudMeta meta = snap.meta ? CloudMeta::from(*snap.meta) : CloudMeta{};
    // Content arrived, so a copy exists even when the platform gave no metadata with it.
    meta.present = true;
    const std::string& text = snap.content;
    // Peeked content goes to the step that asked for it; a manual load continues below and applies
    // the text to the local save.
    if (kind == "peek") {
        if (purpose == "probe") return _startup_decide(meta, text);
        if (purpose == "identity") return _startup_compare(_identity_peek_meta, text);
        if (purpose == "conflict") return _startup_present_off_frame(meta, text);
        if (purpose == "upload") return _upload_checked_copy(text, meta);
        return;
    }
    if (purpose == "startup") return _startup_restore(meta, text);
    const bool ok = _apply_cloud_json(text, !_is_local_fresh());
    // Stored only when the content was applied, so a copy that failed to load still counts as
    // unseen at the next refresh.
    if (ok) _known_cloud_stamp = meta.last_modified_timestamp;
    _log(ok ? "Save cloud chargée" : "Chargement échoué : contenu non appliqué");
    cloud_load_completed_signal.emit(ok);
}

// ---- The platform's conflict reports

int PlayGamesManager::pick_snapshot_index(const CloudMeta& server, const CloudMeta& conflicting) {
    // Higher progress wins, and the later stamp decides between equals. Progress 50 on the server
    // against 70 picks 1; 50 against 50 with stamps 1000 and 2000 also picks 1. A full tie keeps
    // the server's copy, 0.
    if (server.progress_value != conflicting.progress_value)
        return conflicting.progress_value > server.progress_value ? 1 : 0;
    return conflicting.last_modified_timestamp > server.last_modified_timestamp ? 1 : 0;
}

void PlayGamesManager::_on_conflict(const std::string& origin,
                                    const std::optional<Snapshot>& server,
                                    const std::optional<Snapshot>& conflicting) {
    // Missing metadata is compared as a default record.
    auto meta_of = [](const std::optional<Snapshot>& s) {
        return s && s->meta ? CloudMeta::from(*s->meta) : CloudMeta{};
    };
    auto has_content = [](const std::optional<Snapshot>& s) { return s && !s->content.empty(); };
    const int picked = pick_snapshot_index(meta_of(server), meta_of(conflicting));
    const std::optional<Snapshot>* chosen = picked == 1 ? &conflicting : &server;
    // Metadata alone is of no use here: if the preferred side has no content the other is taken,
    // and if that is empty too, `chosen` becomes null.
    if (!has_content(*chosen)) chosen = picked == 1 ? &server : &conflicting;
    if (!has_content(*chosen)) chosen = nullptr;
    _log("Conflit " + origin + " : serveur " + meta_of(server).log_text() + ", concurrent " +
         meta_of(conflicting).log_text() + " -> " +
         (!chosen             ? "aucun contenu"
          : chosen == &server ? "serveur"
                              : "concurrent"));

    // A conflict met while saving means the upload did not go through. The player is asked only if
    // the cloud copy is ahead or has diverged; otherwise the next upload tries again.
    if (origin == "SAVE") {
        if (_pending_op != "save") {
            _log("Conflit d'envoi tardif ignoré");
            return;
        }
        _end_op();
        cloud_save_completed.emit(false);
        // The cloud changed under this device: its copy is compared before the next upload.
        _cloud_checked = false;
        if (!chosen) {
            _log("Rien d'écrit : nouvel essai au prochain envoi");
            return;
        }
        Json cloud = _parse_dict((*chosen)->content);
        auto local_text = _read_local_save();
        Json local = local_text ? _parse_dict(*local_text) : Json::object();
        const std::string cmp =
            cloud.empty() ? "cloud_behind"
                          : compare_saves(save_.summarize_save(cloud), save_.summarize_save(local),
                                          _content_hash(cloud) == _content_hash(local));
        if (cmp == "cloud_ahead" || cmp == "diverged") {
            _log("Copie cloud en avance ou divergente (" + cmp + ") : choix du joueur");
            _present_conflict((*chosen)->content, meta_of(*chosen).device_name);
        } else {
            _log("Rien d'écrit (" + cmp + ") : nouvel essai au prochain envoi");
        }
        return;
    }
    if (_pending_op != "load" && _pending_op != "peek") {
        _log("Conflit de chargement tardif ignoré");
        return;
    }
    if (_load_result_sent) return;
    // Claims the result before handling it, so neither a later `loaded` answer nor a waiting grace
    // timer can report this operation again.
    _load_result_sent = true;
    if (!chosen) return _not_found();
    _handle_snapshot(**chosen);
}

// ---- Achievements bridge

bool PlayGamesManager::has_play_achievements() const {
    // True once the game services have started, even before sign-in; reporting needs the sign-in
    // as well.
    return gs_ != nullptr;
}
bool PlayGamesManager::can_report_play_achievements() const {
    return has_play_achievements() && is_available();
}
bool PlayGamesManager::unlock_play_achievement(const std::string& play_id) {
    // False means that nothing was requested. True means only that the request went out; its
    // outcome arrives through `play_achievement_result`.
    if (!can_report_play_achievements()) return false;
    gs_->unlock_achievement(play_id);
    return true;
}
bool PlayGamesManager::show_play_achievements() {
    if (!can_report_play_achievements()) return false;
    gs_->show_achievements();
    return true;
}

// ---- Descriptions

std::string PlayGamesManager::desc_with_uid(std::string_view uid) {
    // An empty id gives the plain description without the tag, which `desc_uid` reads back as no
    // id.
    std::string d(SAVE_DESCRIPTION);
    if (!uid.empty()) d += std::string(DESC_UID_TAG) + std::string(uid);
    return d;
}

// Reverses `desc_with_uid`: takes what follows the first tag and trims the blanks around it. A
// missing tag gives an empty string.
std::string PlayGamesManager::desc_uid(std::string_view description) {
    size_t at = description.find(DESC_UID_TAG);
    if (at == std::string_view::npos) return "";
    std::string_view rest = description.substr(at + DESC_UID_TAG.size());
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!rest.empty() && blank(rest.front())) rest.remove_prefix(1);
    while (!rest.empty() && blank(rest.back())) rest.remove_suffix(1);
    // Accepts ASCII letters and digits only, and one other character voids the whole id: "ab12" is
    // returned as it is, "ab 12" gives an empty string. The explicit limit of 127 holds even if
    // the locale counts higher bytes as letters.
    for (char c : rest)
        if (!std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) > 127)
            return "";
    return std::string(rest);
}

}  // namespace velk
