// The reporting half of `Achievements`: which platform, Game Center's serial queue with its
// time-outs and event polling, the Android sending with its resend guard, grouped confirmation
// saves, and the two text reports.
#include <algorithm>
#include <cstdio>

#include "engine/log.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "platform/achievements.h"
#include "platform/desktop_game_center.h"
#include "platform/play_games_manager.h"
#include "profile/save_manager.h"
#include "text/text_fill.h"

namespace velk {

namespace {
std::string yes_no(bool b) {
    return b ? "oui" : "non";
}
// Strings come back without quotes and other values as their JSON text, so an "error_code" of 2
// reads "2". A null counts as missing.
std::string field_or(const Json& e, const char* key, const char* fallback) {
    const Json* v = json_find(e, key);
    if (!v || v->is_null()) return fallback;
    return v->is_string() ? v->get<std::string>() : to_json_text(*v);
}
}  // namespace

// Picks the bridge, then hands over to the other constructor. The PlayGamesManager must already be
// registered in `services`, otherwise no bridge is made here.
Achievements::Achievements(Services& services)
    : Achievements(services, [&services]() -> std::unique_ptr<GameCenterBridge> {
          // The Game Center stand-in goes with the iOS cloud copy's stand-in.
          PlayGamesManager* pgm = services.find<PlayGamesManager>();
          if (pgm && pgm->uses_icloud()) return DesktopGameCenter::from_settings(services);
          return nullptr;
      }()) {}

Achievements::Achievements(Services& services, std::unique_ptr<GameCenterBridge> game_center)
    : services_(services), save_(services.get<SaveManager>()), gc_(std::move(game_center)) {
    _build_registry();
    play_ids = default_play_ids();
    PlayGamesManager* pgm = _pgm();
    // The platform is settled once, at construction. A bridge wins over Play Games, and with
    // neither, unlocks are still kept in the save but `_report` sends nothing.
    if (gc_)
        platform = Platform::GameCenter;
    else if (pgm && pgm->has_play_achievements())
        platform = Platform::Android;
    if (pgm) {
        // Signing in to Play Games makes sending possible, so whatever waited goes out now. Game
        // Center has its own trigger, the "authentication" event.
        pgm->auth_changed.connect(lifetime_, [this](bool signed_in) {
            if (signed_in && platform == Platform::Android) sync_pending();
        });
        pgm->play_achievement_result.connect(lifetime_,
                                             [this](bool unlocked, std::string console_id) {
                                                 _on_play_achievement_result(unlocked, console_id);
                                             });
        pgm->cloud_load_completed_signal.connect(lifetime_, [this](bool ok) {
            if (ok) catch_up();
        });
    }
    // Without a scene tree no frame reaches `_process`, so neither events nor time-outs are
    // handled.
    if (SceneTree* tree = services_.tree())
        tree->process_frame.connect(lifetime_, [this] {
            if (_processing) _process();
        });
    services_.log().info("Achievements", std::to_string(registry_.size()) +
                                             " succès, plateforme : " + platform_name() + ", " +
                                             std::to_string(save_.achievements_unlocked.size()) +
                                             " débloqué(s)");
}

Achievements::~Achievements() = default;

PlayGamesManager* Achievements::_pgm() const {
    return services_.find<PlayGamesManager>();
}
uint64_t Achievements::_now_ms() const {
    return services_.clock().ticks_msec();
}
// The deferred call isn't tied to a signal connection, so a weak handle to `lifetime_` stops it
// from running on a destroyed object. Without a tree `fn` is dropped, not run at once.
void Achievements::_deferred(std::function<void()> fn) {
    if (SceneTree* tree = services_.tree())
        tree->call_deferred([alive = lifetime_.weak(), fn = std::move(fn)] {
            if (!alive.expired()) fn();
        });
}
// The timer's connection belongs to `lifetime_`, so a callback that captures `this` is cut off
// when the object goes. Without a tree it never fires.
void Achievements::_after(double seconds, std::function<void()> fn) {
    if (SceneTree* tree = services_.tree())
        tree->create_timer(seconds, true)
            ->timeout.connect(lifetime_, std::move(fn), CONNECT_ONE_SHOT);
}

std::string Achievements::platform_name() const {
    switch (platform) {
        case Platform::GameCenter:
            return "Game Center";
        case Platform::Android:
            return "Play Games";
        default:
            return "aucune";
    }
}
std::string Achievements::platform_key() const {
    switch (platform) {
        case Platform::GameCenter:
            return std::string(KEY_GC);
        case Platform::Android:
            return std::string(KEY_GP);
        default:
            return "";
    }
}

// ---- Start and resend

void Achievements::on_title_screen_ready() {
    // Catching up comes first so that achievements found there are already pending when the
    // reporting starts.
    catch_up();
    if (!_platform_started) {
        _platform_started = true;
        _deferred([this] { _start_reporting(); });
        return;
    }
    // Later visits to the title screen only try to sign in again; a successful sign-in resends the
    // pending ones by itself.
    if (platform == Platform::GameCenter && !gc_->is_authenticated() && !_gc_auth_pending)
        _deferred([this] { _gc_authenticate(); });
}

void Achievements::_start_reporting() {
    if (platform == Platform::GameCenter)
        _gc_authenticate();
    else if (platform == Platform::Android)
        sync_pending();
}

// Returns how many ids were handed over, not how many were sent or confirmed: each may still be
// held back by the queue, a missing console id or the resend guard.
int Achievements::sync_pending() {
    std::vector<std::string> ids = pending_ids();
    if (ids.empty()) return 0;
    services_.log().info("Achievements", "Renvoi de " + std::to_string(ids.size()) +
                                             " succès en attente (" + platform_name() + ")");
    // No banner is requested for a resend, since these achievements were unlocked earlier.
    for (const auto& id : ids) _report(id, false);
    return static_cast<int>(ids.size());
}

void Achievements::_report(const std::string& id, bool banner) {
    if (platform == Platform::GameCenter)
        _gc_enqueue(id, banner);
    else if (platform == Platform::Android)
        _play_send(id);
}

// ---- Confirmations

void Achievements::_mark_reported(const std::string& id, std::string_view key) {
    // The list for this platform is created on its first confirmation. An id already in it changes
    // nothing, so a repeated confirmation causes no extra save.
    auto& list = save_.achievements_reported[std::string(key)];
    if (std::find(list.begin(), list.end(), id) != list.end()) return;
    list.push_back(id);
    services_.log().info("Achievements",
                         id + " confirmé par " + (key == KEY_GC ? "Game Center" : "Play Games"));
    _schedule_save();
}

// The first confirmation starts the timer and those that follow within SAVE_FLUSH_S join the same
// save. Five answers in that time cost one write.
void Achievements::_schedule_save() {
    if (_save_scheduled) return;
    _save_scheduled = true;
    _after(SAVE_FLUSH_S, [this] { flush_save(); });
}

void Achievements::flush_save() {
    // May also be called before the timer is due: the flag is then cleared, and the timer finds
    // nothing to do unless a newer confirmation has set it again.
    if (!_save_scheduled) return;
    _save_scheduled = false;
    save_.save_data();
}

// ---- Game Center

std::string Achievements::_gc_id(const std::string& id) const {
    auto it = gc_ids.find(id);
    // An achievement without an entry in `gc_ids` uses its own id as its Game Center name.
    return it == gc_ids.end() ? id : it->second;
}

void Achievements::_gc_logline(const std::string& text) {
    const DateTime t = services_.clock().local();
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    _gc_log.push_back(std::string(stamp) + " " + text);
    // The oldest line goes first, so the log shown by `gc_diagnostic_text` stays within GC_LOG_MAX
    // lines.
    if (_gc_log.size() > GC_LOG_MAX) _gc_log.erase(_gc_log.begin());
    services_.log().info("Achievements][GC", text);
}

// True means a request is under way, not that the player is signed in; the outcome arrives later
// through `_on_gc_event`. A second call during the wait starts nothing new.
bool Achievements::_gc_authenticate() {
    if (!gc_) return false;
    if (_gc_auth_pending) return true;
    const int err = gc_->authenticate();
    if (err != 0) {
        _gc_logline("authenticate() refusé : " + gc_->error_text(err));
        _gc_schedule_auth_retry();
        return false;
    }
    _gc_logline("authenticate() lancé");
    _gc_auth_pending = true;
    _gc_auth_started_ms = _now_ms();
    // The answer is fetched by polling, so without this flag `_process` would not run and the
    // event would stay unread.
    _processing = true;
    return true;
}

// Covers calls refused on the spot, up to GC_AUTH_MAX_RETRIES times. A sign-in that starts and
// then fails or times out doesn't come through here.
void Achievements::_gc_schedule_auth_retry() {
    if (_gc_auth_retries >= GC_AUTH_MAX_RETRIES) return;
    ++_gc_auth_retries;
    _gc_logline("nouvel essai d'authentification dans 3 s (" + std::to_string(_gc_auth_retries) +
                "/" + std::to_string(GC_AUTH_MAX_RETRIES) + ")");
    _after(GC_AUTH_RETRY_S, [this] {
        // Another path may have signed in or started a request during the delay, so the state is
        // checked again.
        if (gc_ && !gc_->is_authenticated() && !_gc_auth_pending) _gc_authenticate();
    });
}

// An id is queued at most once, and not at all while its own answer is awaited. If one of two
// requests wants a banner, the queued entry keeps it.
void Achievements::_gc_enqueue(const std::string& id, bool banner) {
    if (!gc_ || id == _gc_inflight) return;
    for (Queued& q : _gc_queue)
        if (q.id == id) {
            q.banner = q.banner || banner;
            return;
        }
    _gc_queue.push_back({id, banner});
    _gc_send_next();
}

// Sends one achievement at a time, so that an answer without a name can still be attributed. The
// loop goes round again only when a send is refused at once; a successful one leaves and waits for
// its event.
void Achievements::_gc_send_next() {
    while (_gc_inflight.empty() && !_gc_queue.empty()) {
        if (!gc_->is_authenticated()) {
            // They stay pending in the save and go again after the next sign-in.
            _gc_queue.clear();
            return;
        }
        Queued q = _gc_queue.front();
        // Removed before the send, so a refused entry isn't tried again in this loop. It stays
        // pending in the save for a later `sync_pending`.
        _gc_queue.erase(_gc_queue.begin());
        const int err = gc_->award_achievement(
            {{"name", _gc_id(q.id)}, {"progress", 100.0}, {"show_completion_banner", q.banner}});
        if (err != 0) {
            _gc_logline("envoi de " + q.id + " impossible (" + gc_->error_text(err) +
                        ") : reste en attente");
            continue;
        }
        _gc_logline("envoi de " + q.id);
        _gc_inflight = q.id;
        _gc_inflight_ms = _now_ms();
        _processing = true;
        return;
    }
}

// Events are read before the time-out is tested, so an answer already waiting counts even if the
// limit has just passed.
void Achievements::_process() {
    if (gc_) _gc_poll();
    if (_gc_auth_pending && _now_ms() - _gc_auth_started_ms > GC_AUTH_WAIT_MS) {
        _gc_auth_pending = false;
        _gc_logline("aucune réponse de Game Center en " + std::to_string(GC_AUTH_WAIT_MS / 1000) +
                    " s : nouvel essai possible");
    }
    // Polling stops only when nothing is expected: no sign-in, no open Game Center view, no
    // achievement awaiting an answer and no time left in the window opened on resume.
    if (!_gc_auth_pending && !_gc_ui_open && _gc_inflight.empty() && _now_ms() >= _gc_poll_until_ms)
        _processing = false;
}

void Achievements::_gc_poll() {
    while (gc_->get_pending_event_count() > 0) {
        Json e = gc_->pop_pending_event();
        // A null ends the loop even if the count stays above zero, which would otherwise keep it
        // turning forever.
        if (e.is_null()) break;
        if (e.is_object()) _on_gc_event(e);
    }
    if (!_gc_inflight.empty() && _now_ms() - _gc_inflight_ms > GC_EVENT_TIMEOUT_MS) {
        _gc_logline("pas de réponse pour " + _gc_inflight + " (30 s) : reste en attente");
        // The answer may still come. The name is remembered to recognise a named one, and
        // `_gc_skip_events` makes room for an unnamed one. For example, A times out and B is sent:
        // the count is 1, so the next unnamed answer is taken as A's and dropped, and the one
        // after that goes to B.
        _gc_given_up.insert(_gc_id(_gc_inflight));
        _gc_inflight.clear();
        ++_gc_skip_events;
        _gc_send_next();
    }
}

// Handles one event of the bridge. Sign-in answers release the pending achievements, award answers
// free the single place in flight and start the next send, and the closing of the view lets
// polling stop.
void Achievements::_on_gc_event(const Json& e) {
    const std::string type = field_or(e, "type", "?");
    const std::string result = field_or(e, "result", "?");
    const bool ok = result == "ok";
    std::string failure;
    if (!ok)
        failure = " (code " + field_or(e, "error_code", "?") + " : " +
                  field_or(e, "error_description", "") + ")";
    _gc_logline("évènement " + type + " : " + result + failure);

    if (type == "authentication") {
        _gc_auth_pending = false;
        if (ok) {
            services_.log().info("Achievements][GC", "Game Center connecté");
            sync_pending();
            if (_gc_open_ui_after_auth) {
                // Cleared before the call, because `show_native_ui` sets it again if the player
                // turns out not to be signed in.
                _gc_open_ui_after_auth = false;
                if (!show_native_ui()) native_ui_unavailable.emit();
            }
        } else {
            services_.log().info("Achievements][GC", "Game Center non connecté (code " +
                                                         field_or(e, "error_code", "?") + " : " +
                                                         field_or(e, "error_description", "") +
                                                         ")");
            // `show_native_ui` had already returned true for this request, so the signal is the
            // way left to tell the caller that no view will open.
            if (_gc_open_ui_after_auth) {
                _gc_open_ui_after_auth = false;
                native_ui_unavailable.emit();
            }
        }
    } else if (type == "award_achievement") {
        const Json* name = json_find(e, "name");
        if (name && name->is_string()) {
            // A named answer is matched by its name, never by its place in the order, so a
            // lost or late answer cannot be credited to another achievement.
            const std::string n = name->get<std::string>();
            if (_gc_inflight.empty() || n != _gc_id(_gc_inflight)) {
                // The late answer has now come under its name, so its share of the skip count is
                // given back. Otherwise the next unnamed answer, meant for the achievement in
                // flight, would be dropped. With A given up and B in flight, A's answer brings the
                // count from 1 to 0 and B goes on waiting.
                if (auto it = _gc_given_up.find(n); it != _gc_given_up.end()) {
                    _gc_given_up.erase(it);
                    if (_gc_skip_events > 0) --_gc_skip_events;
                }
                _gc_logline("réponse tardive pour " + n + " ignorée : reste en attente");
                return;
            }
        } else if (_gc_skip_events > 0) {
            --_gc_skip_events;
            return;
        }
        // Copied before the clear: the id is needed for the confirmation, and `_gc_send_next`
        // sends nothing while `_gc_inflight` is set.
        const std::string id = _gc_inflight;
        _gc_inflight.clear();
        // An unnamed answer with nothing in flight has no achievement to credit.
        if (id.empty()) return;
        if (ok)
            _mark_reported(id, KEY_GC);
        else
            services_.log().info("Achievements][GC", id + " refusé par Game Center (code " +
                                                         field_or(e, "error_code", "?") +
                                                         ") : reste en attente");
        _gc_send_next();
    } else if (type == "show_game_center") {
        _gc_ui_open = false;
    }
}

// Events may be waiting after a pause, so polling is kept on for GC_RESUME_POLL_MS even when
// nothing else is expected.
void Achievements::on_app_resumed() {
    if (!gc_) return;
    _gc_poll_until_ms = _now_ms() + GC_RESUME_POLL_MS;
    _processing = true;
    if (!gc_->is_authenticated() && !_gc_auth_pending) _deferred([this] { _gc_authenticate(); });
}

void Achievements::follow_app_events(Signal<bool>& paused_changed) {
    paused_changed.connect(lifetime_, [this](bool paused) {
        if (!paused) on_app_resumed();
    });
}

// For Game Center, true means the view has opened or is to open once sign-in succeeds. False means
// the caller must offer something else straight away.
bool Achievements::show_native_ui() {
    if (platform == Platform::GameCenter) {
        if (gc_->is_authenticated()) {
            const int err = gc_->show_game_center({{"view", "achievements"}});
            if (err != 0) {
                services_.log().info("Achievements][GC",
                                     "show_game_center() refusé : " + gc_->error_text(err));
                return false;
            }
            _gc_ui_open = true;
            _processing = true;
            return true;
        }
        // Set before the request so that the "authentication" event finds it. If a sign-in is
        // already pending, `_gc_authenticate` returns true and the view waits for that same
        // answer.
        _gc_open_ui_after_auth = true;
        if (!_gc_authenticate()) {
            _gc_open_ui_after_auth = false;
            return false;
        }
        return true;
    }
    if (platform == Platform::Android) return _pgm() && _pgm()->show_play_achievements();
    return false;
}

// When signed out, signing in is enough: the "authentication" event calls `sync_pending` on
// success.
void Achievements::gc_retry() {
    if (!gc_) return;
    if (!gc_->is_authenticated()) {
        _gc_logline("renvoi : ré-authentification");
        _gc_authenticate();
        return;
    }
    _gc_logline("renvoi : " + std::to_string(pending_ids().size()) + " succès en attente");
    sync_pending();
}

// ---- Android

void Achievements::_play_send(const std::string& id) {
    auto it = play_ids.find(id);
    if (it == play_ids.end() || it->second.empty()) {
        // `insert` reports whether the id is new, so each missing console id is logged once and
        // not at every resend.
        if (_play_missing_logged.insert(id).second)
            services_.log().info("Achievements][Play",
                                 id + " : pas encore d'id Play Console (PLAY_IDS), envoi différé");
        return;
    }
    PlayGamesManager* pgm = _pgm();
    if (!pgm || !pgm->can_report_play_achievements()) return;
    // An id sent less than PLAY_RESEND_MS ago is left alone, as its answer may still be on the
    // way. After that time it may go again, which covers answers that never come.
    if (auto sent = _play_inflight.find(id);
        sent != _play_inflight.end() && _now_ms() - sent->second < PLAY_RESEND_MS)
        return;
    // Stamped before the call, so a result delivered during the call finds the entry and can erase
    // it.
    _play_inflight[id] = _now_ms();
    pgm->unlock_play_achievement(it->second);
}

// Play Games answers with the console id, so the registry is searched for the achievement mapped
// to it. Two achievements sharing a console id would credit the first in registry order.
void Achievements::_on_play_achievement_result(bool unlocked, const std::string& console_id) {
    std::string id;
    for (const AchievementEntry& e : registry_)
        if (auto it = play_ids.find(e.id); it != play_ids.end() && it->second == console_id) {
            id = e.id;
            break;
        }
    if (id.empty()) {
        services_.log().info("Achievements][Play",
                             "Résultat pour un id Play inconnu : " + console_id);
        return;
    }
    // Erased on a refusal too, so the next `sync_pending` can send again without waiting out
    // PLAY_RESEND_MS.
    _play_inflight.erase(id);
    if (unlocked)
        _mark_reported(id, KEY_GP);
    else
        services_.log().info("Achievements][Play",
                             id + " refusé par Play Games : nouvel essai au prochain renvoi");
}

// ---- Reports

std::string Achievements::gc_diagnostic_text() const {
    std::vector<std::string> lines;
    lines.push_back("plateforme : " + platform_name() + " | plugin : " + yes_no(gc_ != nullptr));
    if (gc_) {
        lines.push_back(std::string("authentifié : ") +
                        (gc_->is_authenticated() ? "true" : "false") +
                        " | auth en cours : " + (_gc_auth_pending ? "true" : "false"));
        lines.push_back("file : " + std::to_string(_gc_queue.size()) + " | en vol : " +
                        (_gc_inflight.empty() ? "-" : _gc_inflight) + " | évènements non lus : " +
                        std::to_string(gc_->get_pending_event_count()));
    }
    size_t confirmed = 0;
    // Looked up with `find` because indexing the map would add an empty list to the save, and a
    // report must not alter it.
    if (auto it = save_.achievements_reported.find(std::string(KEY_GC));
        it != save_.achievements_reported.end())
        confirmed = it->second.size();
    lines.push_back("débloqués : " + std::to_string(save_.achievements_unlocked.size()) + " / " +
                    std::to_string(registry_.size()) +
                    " | confirmés GC : " + std::to_string(confirmed) +
                    " | en attente : " + std::to_string(pending_ids().size()));
    lines.push_back("");
    lines.push_back("journal :");
    if (_gc_log.empty()) lines.push_back("  (vide)");
    for (const auto& l : _gc_log) lines.push_back("  " + l);
    return join_lines(lines);
}

std::string Achievements::dev_status_text() const {
    std::string out = "Succès : " + std::to_string(save_.achievements_unlocked.size()) + " / " +
                      std::to_string(registry_.size()) +
                      " débloqués, plateforme : " + platform_name() +
                      ", en attente d'envoi : " + std::to_string(pending_ids().size());
    for (const AchievementEntry& e : registry_) {
        std::string by;
        // The two confirmations are independent, since a save can carry both: the result is "GC",
        // "Play" or "GC, Play", and the bracket is left out when there is neither.
        if (is_reported(e.id, KEY_GC)) by = "GC";
        if (is_reported(e.id, KEY_GP)) by += std::string(by.empty() ? "" : ", ") + "Play";
        out += "\n  " + e.id + " : " + (is_unlocked(e.id) ? "débloqué" : "-") +
               (by.empty() ? "" : " (confirmé : " + by + ")");
    }
    std::string bosses;
    for (const auto& b : save_.bosses_defeated) bosses += (bosses.empty() ? "" : ", ") + b;
    return out + "\nBoss vaincus : " + bosses;
}

}  // namespace velk
