// The automatic upload with its skip rules, its timer, the pause and focus triggers, and the
// metadata refresh on return to the foreground.
#include "engine/log.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "platform/play_games_manager.h"
#include "profile/save_manager.h"

namespace velk {

// An empty result means the upload may go. Identical content is skipped even when regression is
// allowed. A known weight of 0 or less disables the regression test; otherwise local 80 against
// cloud 100 is refused and equal weights pass.
std::string PlayGamesManager::should_skip_upload(int64_t weight_local, int64_t known_weight,
                                                 bool allow_regression, bool same_hash) {
    if (same_hash) return "same_hash";
    if (known_weight > 0 && weight_local < known_weight && !allow_regression) return "regression";
    return "";
}

void PlayGamesManager::_arm_auto_timer() {
    // Repeats for the life of the app, paused or not.
    _after(AUTO_SAVE_COOLDOWN, [this] {
        // Re-armed before the save attempt, so the early returns in auto_save_to_cloud cannot end
        // the chain of ticks.
        _arm_auto_timer();
        auto_save_to_cloud(false);
    });
}

void PlayGamesManager::on_app_paused(bool paused) {
    // Only Android forces a save on leaving the foreground. The flag changes just the wording of
    // the log: a pause and a loss of focus both end in the same forced save.
    if (platform != CloudPlatform::Android || !save_.has_played) return;
    _auto_log(std::string("Application ") + (paused ? "en pause" : "hors focus") +
              " : sauvegarde forcée");
    auto_save_to_cloud(true);
}

void PlayGamesManager::follow_app_events(Signal<bool>& paused_changed,
                                         Signal<bool>& focus_changed) {
    paused_changed.connect(lifetime_, [this](bool paused) {
        if (paused)
            on_app_paused(true);
        else
            on_app_resumed();
    });
    focus_changed.connect(lifetime_, [this](bool focused) {
        if (focused)
            on_app_resumed();
        else
            on_app_paused(false);
    });
}

void PlayGamesManager::on_app_resumed() {
    if (platform == CloudPlatform::IOS) return _ios_resumed();
    // The launch check has to be over first, and a running operation is not disturbed by a
    // metadata refresh.
    if (!startup_check_done || _busy || !is_authenticated) return;
    _log("Retour au premier plan : relecture des métadonnées");
    _start_op("list", "refresh");
    gs_->list_snapshots();
}

void PlayGamesManager::auto_save_to_cloud(bool force) {
    if (save_.speedrun_active) return;
    if (_adopting()) return _auto_log("Ignoré : bascule de compte en cours");
    if (platform == CloudPlatform::IOS) return _ios_auto_save();
    if (platform != CloudPlatform::Android) return;
    if (!is_authenticated || _busy) return;
    if (!save_.has_played) return _auto_log("Ignoré : save vierge");
    if (!startup_check_done) return _auto_log("Ignoré : vérification de lancement pas terminée");
    if (_awaiting_choice) return _auto_log("Ignoré : un conflit attend le choix du joueur");
    const double now = services_.clock().unix_time();
    // The timer's tick lands on the period give or take a frame: that tick is not too early.
    constexpr double FRAME_SLACK_S = 0.5;
    // force lifts only this cooldown. The guards above and the skip rules below still apply to a
    // forced save.
    if (!force && now - _last_auto_save_time < AUTO_SAVE_COOLDOWN - FRAME_SLACK_S) return;

    // Writes the current state to disk first, because the upload sends the text read back from the
    // file on the next line.
    save_.save_data();
    auto text = _read_local_save();
    Json parsed = text ? _parse_dict(*text) : Json::object();
    if (parsed.empty()) return _auto_log("Ignoré : save locale illisible");
    const int64_t weight = save_.summarize_save(parsed).weight;
    const bool same_hash = _content_hash(parsed) == _last_uploaded_hash;
    const std::string skip =
        should_skip_upload(weight, known_cloud_weight, _allow_regression, same_hash);
    if (skip == "same_hash")
        return _auto_log("Ignoré : rien de nouveau depuis le dernier envoi (weight=" +
                         std::to_string(weight) + ")");
    if (skip == "regression")
        return _auto_log("Ignoré : weight local " + std::to_string(weight) +
                         " sous celui du cloud " + std::to_string(known_cloud_weight));
    // Recorded only when an upload really leaves, so a skipped attempt does not delay the next one
    // by a whole cooldown.
    _last_auto_save_time = now;
    _auto_log("Envoi automatique (weight=" + std::to_string(weight) + (force ? ", forcée" : "") +
              ")");
    // Raised before the upload starts, so another automatic save or a refresh arriving meanwhile
    // returns early.
    _busy = true;
    _upload_text(*text);
}

}  // namespace velk
