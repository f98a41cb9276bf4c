// The player's profile document `players/<account>`: load with its merges into the save,
// creation for a new account, updates, and the retry schedule of failed loads.
#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/services.h"
#include "online/firebase.h"
#include "online/store_values.h"
#include "profile/save_manager.h"

namespace velk {

namespace {

// The placeholder NO_NAME counts as no name, which keeps it from winning over a real name on load
// and from being sent in an update.
bool has_name(const std::string& name) {
    return !name.empty() && name != Firebase::NO_NAME;
}

// Each mode has its own tier field, and pool_key does the same for the pool, so an update in one
// mode can leave the other's progress alone.
std::string tier_key(bool asc) {
    return asc ? "pvp_tier_asc" : "pvp_tier";
}
std::string pool_key(bool asc) {
    return asc ? "current_pool_id_asc" : "current_pool_id";
}

}  // namespace

// Gives the tier field of the active mode for a write, never below the highest value known from
// the document or already sent.
Json Firebase::_get_tier_fields() {
    std::string key = tier_key(save_.ascension_active);
    // With a local tier of 3 and a remote one of 5, 5 is sent; pvp_tier itself stays 3.
    int64_t value = std::max(pvp_tier, json_int(_remote_tiers, key, 0));
    _remote_tiers[key] = value;
    return {{key, store::integer_value(value)}};
}

void Firebase::_load_profile() {
    // The id becomes part of the document's path, so an invalid one is refused before any request
    // is built.
    if (!store::is_valid_account_id(user_id)) {
        _warn("chargement du profil impossible: identifiant de compte invalide");
        return;
    }
    std::string error;
    if (!_profile_http.request(
            _request(HttpMethod::Get, _document_url(store::document_path({"players", user_id})),
                     _get_auth_headers()),
            &error)) {
        _warn("chargement du profil non envoyé: " + error);
        return;
    }
    _log("chargement du profil");
}

// A 200 merges the document into the save and goes on to the pool check, a 404 creates the
// profile, and any other answer schedules a new load.
void Firebase::_on_profile_loaded(const HttpResponse& r) {
    if (r.code == 200) {
        auto parsed = parse_json(r.body);
        const Json* fields_ptr =
            parsed && parsed.value->is_object() ? json_find(*parsed.value, "fields") : nullptr;
        if (!fields_ptr || !fields_ptr->is_object()) return;
        const Json& fields = *fields_ptr;
        // Nothing is merged during a speedrun, so the run's state stays untouched; the flag asks
        // for a fresh load afterwards.
        if (_speedrun_active()) {
            _profile_reload_after_speedrun = true;
            _log("profil reçu pendant un speedrun: mis de côté");
            return;
        }
        // Opens _update_profile and check_yesterday_pool, which both refuse to work before a load.
        // The updates deferred below depend on it.
        _profile_loaded_ok = true;
        _profile_load_retries = 0;
        // Both tiers are kept whatever the active mode, because _get_tier_fields uses them as a
        // lower bound after a mode switch too.
        for (const char* key : {"pvp_tier", "pvp_tier_asc"})
            if (store::has_field(fields, key))
                _remote_tiers[key] = store::read_integer(fields, key, 1);

        const bool asc = save_.ascension_active;
        int64_t doc_tier = 1;
        // Runs once per save. The tier carried by the save is set to 1 as well, since the maximum
        // taken below would otherwise bring the old one back, and the document's tier is not read.
        if (asc && !save_.ascension_tier_fixed) {
            pvp_tier = 1;
            save_.cloud_pvp_tier = 1;
            save_.ascension_tier_fixed = true;
            save_.save_data();
            _log("ascension: palier de ligue remis à 1 (migration unique)");
        } else if (store::has_field(fields, tier_key(asc))) {
            doc_tier = store::read_integer(fields, tier_key(asc), 1);
        }
        // A document without the ascension tier (written before the two profiles had their own
        // tiers) counts as tier 1 but does not lower the tier that the save carries: the update
        // below writes the save's tier into the document instead.
        doc_tier = std::clamp<int64_t>(doc_tier, 1, PVP_MAX_TIER);
        // The higher tier wins, within the limits: document 2 and save 4 give 4 and an update,
        // document 5 and save 4 give 5 and no update.
        pvp_tier = std::clamp<int64_t>(std::max(doc_tier, save_.cloud_pvp_tier), 1, PVP_MAX_TIER);
        if (pvp_tier > doc_tier) {
            _log("palier " + std::to_string(pvp_tier) +
                 " de la sauvegarde restauré (document: " + std::to_string(doc_tier) + ")");
            // Deferred because current_pool_id is read only further down; an update sent right now
            // would write the previous id into the document.
            _deferred([this] { _update_profile(); });
        }

        current_pool_id = store::read_string(fields, pool_key(asc));
        // The shared field is used only if the ascension field is absent. One that is present but
        // empty means "no pool" and must not bring back the normal mode's pool.
        if (asc && current_pool_id.empty() && !store::has_field(fields, "current_pool_id_asc") &&
            store::has_field(fields, "current_pool_id")) {
            current_pool_id = store::read_string(fields, "current_pool_id");
            if (!current_pool_id.empty()) {
                _log("ascension: pool repris de l'ancien champ commun");
                _deferred([this] { _update_profile(); });
            }
        }
        // Comes after the id is read, so it also clears a pool just taken from the shared field.
        // The flag is saved at once so that the reset happens a single time.
        if (asc && !save_.ascension_pool_reset) {
            current_pool_id.clear();
            save_.ascension_pool_reset = true;
            save_.save_data();
            _cleanup_old_asc_scores();
            _deferred([this] { _update_profile(); });
            _log("ascension: pool et classements remis à zéro (migration unique)");
        }

        int64_t doc_absolute = store::read_integer(fields, "absolute");
        // Restored only into a save with no trace of absolute. A save with 0 left but nodes bought
        // has spent its amount, and restoring it would hand that out twice.
        if (doc_absolute > 0 && save_.absolute <= 0 && save_.total_absolute_earned <= 0 &&
            save_.absolute_nodes.empty())
            save_.absolute = static_cast<double>(doc_absolute);
        struct Stand {
            const char* field;
            // References into the save, so the loop below writes straight into its fields.
            int64_t& best;
            bool& played;
        };
        for (Stand s : {Stand{"last_stand_best_wave", save_.last_stand_best_wave,
                              save_.last_stand_ever_played},
                        Stand{"final_stand_best_wave", save_.final_stand_best_wave,
                              save_.final_stand_ever_played},
                        Stand{"ultimate_stand_best_wave", save_.ultimate_stand_best_wave,
                              save_.ultimate_stand_ever_played}}) {
            int64_t wave = store::read_integer(fields, s.field);
            // Best waves only rise: a document with 12 lifts a save with 9, while a document with
            // 9 leaves a save with 12 alone.
            if (wave > s.best) {
                s.best = wave;
                s.played = true;
            }
        }
        if (doc_absolute > 0 || store::read_integer(fields, "last_stand_best_wave") > 0) {
            save_.last_stand_ever_played = true;
            save_.save_data();
        }

        // The save's name comes first; the document's name only fills in where the save has none.
        if (has_name(save_.player_name)) {
            player_name = save_.player_name;
        } else if (std::string doc_name = store::read_string(fields, "player_name");
                   has_name(doc_name)) {
            player_name = doc_name;
            save_.player_name = doc_name;
            save_.save_data();
        }
        _log("profil chargé: palier " + std::to_string(pvp_tier) + ", nom " + player_name);
        if (auto* ach = services_.find<LeagueAchievements>()) {
            ach->on_pvp_tier(pvp_tier, false);
            if (!current_pool_id.empty()) ach->on_pool_joined(false);
        }
        _emit_profile_ready_once(true);
        // Last, because it relies on the loaded flag, the tier and the pool id set above.
        check_yesterday_pool();
        return;
    }

    if (r.code == 404) {
        if (_speedrun_active()) {
            // Creation waits as well: the load after the speedrun finds the profile missing again
            // and creates it then.
            _profile_reload_after_speedrun = true;
            return;
        }
        _log("nouveau joueur: création du profil");
        _create_profile();
        return;
    }

    // Why, even without an answer or with an empty one.
    const std::string why = !r.answered ? "pas de réponse (" + (r.error.empty() ? std::string("réseau") : r.error) + ")"
                            : r.body.empty() ? std::string("réponse vide")
                                             : _loggable(r.body);
    _warn("chargement du profil en échec (code " + std::to_string(r.code) + "): " + why);
    _emit_profile_ready_once(false);
    ++_profile_load_retries;
    const double wait = profile_retry_wait(_profile_load_retries);
    _log("nouvel essai du profil dans " + std::to_string(static_cast<int>(wait)) + " s");
    _after(wait, [this] {
        // Checked again after the wait, since another load may have succeeded or the player may
        // have signed out meanwhile.
        if (!_profile_loaded_ok && is_authenticated) _load_profile();
    });
}

// Grows by 5 s up to the sixth failure, then doubles: failure 1 waits 5 s, 6 waits 30 s, 7 gives
// 60 s and 8 gives 120 s, up to PROFILE_RETRY_MAX_S. A count below 1 is treated as 1.
double Firebase::profile_retry_wait(int failures) {
    const int n = std::max(failures, 1);
    if (n <= 6) return std::min(5.0 * n, 30.0);
    return std::min(30.0 * std::pow(2.0, n - 6), PROFILE_RETRY_MAX_S);
}

void Firebase::_create_profile() {
    // An account without a document may still have a save with a higher tier, which is taken over
    // before the tier goes into the new profile.
    if (save_.cloud_pvp_tier > pvp_tier) {
        _log("palier " + std::to_string(save_.cloud_pvp_tier) + " repris de la sauvegarde");
        pvp_tier = std::min<int64_t>(save_.cloud_pvp_tier, PVP_MAX_TIER);
    }
    Json fields = {
        {"player_name", store::string_value(player_name)},
        {"current_pool_id", store::string_value("")},
        {"current_pool_id_asc", store::string_value("")},
        {"absolute", store::integer_value(static_cast<int64_t>(save_.absolute))},
        {"last_stand_best_wave", store::integer_value(save_.last_stand_best_wave)},
        {"final_stand_best_wave", store::integer_value(save_.final_stand_best_wave)},
        {"ultimate_stand_best_wave", store::integer_value(save_.ultimate_stand_best_wave)},
    };
    // Adds the tier of the active mode only; the other mode's field stays absent until an update
    // in that mode writes it.
    fields.update(_get_tier_fields());
    std::string error;
    if (!_profile_http.request(
            _request(HttpMethod::Post, _document_url("players?documentId=" + url_encode(user_id)),
                     _get_auth_headers(), to_json_text(Json{{"fields", fields}})),
            &error))
        _warn("création du profil non envoyée: " + error);
}

void Firebase::_update_profile() {
    if (_speedrun_active()) return;
    // Before a load the fields may still hold starting values, and sending them would overwrite
    // the stored progress.
    if (!_profile_loaded_ok) {
        _log("mise à jour du profil bloquée (profil pas chargé)");
        return;
    }
    if (!store::is_valid_account_id(user_id)) return;
    const bool asc = save_.ascension_active;
    Json tier = _get_tier_fields();
    // Names just the fields to replace. The other mode's tier and pool are left out and so keep
    // their stored values.
    std::vector<std::string> mask = {
        tier_key(asc),          pool_key(asc),           "absolute",
        "last_stand_best_wave", "final_stand_best_wave", "ultimate_stand_best_wave"};
    Json fields = tier;
    fields[pool_key(asc)] = store::string_value(current_pool_id);
    fields["absolute"] = store::integer_value(static_cast<int64_t>(save_.absolute));
    fields["last_stand_best_wave"] = store::integer_value(save_.last_stand_best_wave);
    fields["final_stand_best_wave"] = store::integer_value(save_.final_stand_best_wave);
    fields["ultimate_stand_best_wave"] = store::integer_value(save_.ultimate_stand_best_wave);
    // Mask and fields gain the name together: a name in the mask without a value would delete the
    // stored one.
    if (has_name(player_name)) {
        mask.push_back("player_name");
        fields["player_name"] = store::string_value(player_name);
    }
    Json body = {{"fields", fields}};
    _document_request(HttpMethod::Patch,
                      store::document_path({"players", user_id}) + store::update_mask(mask), &body,
                      [](const HttpResponse&) {});
}

void Firebase::_cleanup_old_asc_scores() {
    if (!store::is_valid_account_id(user_id)) return;
    for (const char* collection : {"global_rankings", "ls_scores"}) {
        std::string path = store::document_path({collection, user_id + "_asc"});
        // `collection` is captured as a bare pointer, which stays valid until the answer because
        // it points to a string literal.
        _document_request(HttpMethod::Delete, path, nullptr,
                          [this, collection](const HttpResponse& r) {
                              if (r.code == 200)
                                  _log(std::string("entrée ascension supprimée: ") + collection +
                                       "/" + _short(user_id) + "_asc");
                          });
    }
}

}  // namespace velk
