// The two ascension profiles held in one save, and the reset of progress.
#include <algorithm>

#include "engine/services.h"
#include "profile/profile_fields.h"
#include "profile/save_manager.h"

namespace velk {

// Builds a first ascension profile in the same shape as a saved one: each per-profile field writes
// its default value through its own save function. switch_ascension_mode can therefore hand the
// result to _apply_profile_keys just like a stored profile. Fields that are not per profile are
// left out, so their live values survive the switch.
Json SaveManager::fresh_profile() const {
    Json p = Json::object();
    for (const auto& f : profile_fields())
        if (f.per_profile) p[f.key] = f.save(profile_defaults());
    // These purchases follow the player into the new profile, but only as owned or not. A live
    // count of 3 is carried as 1, and a count of 0 or a missing entry adds nothing.
    for (auto id : CARRIED_ENDERGY_PURCHASES) {
        auto it = endergy_purchases.find(std::string(id));
        if (it != endergy_purchases.end() && it->second >= 1) p["endergy_purchases"][id] = 1;
    }
    return p;
}

// Swaps the live profile with inactive_profile. The order is fixed: write and capture the live
// values, choose the other profile, store the capture, apply the choice, then save again. Applying
// before the capture would overwrite the values that are to be kept. During a speedrun nothing is
// swapped.
void SaveManager::switch_ascension_mode() {
    if (speedrun_active) return;
    // The profile being left reaches the disk before the swap, and the new one right after.
    flush();
    // _league() may give null. signed_in is then false, and it guards each later use of the
    // pointer.
    LeagueAccount* league = _league();
    const bool signed_in = league && league->league_signed_in();
    // The live tier and pool are copied into the save's fields before the object is built, so the
    // profile being left keeps the standing it had at this moment.
    if (signed_in) {
        cloud_pvp_tier = league->league_tier();
        cloud_pool_id = league->league_pool_id();
    }

    // The profile being left is kept as it is written (endergy capped, league fields as saved),
    // taken from the written object itself rather than read back from the disk.
    _stamp_save_time();
    // Built after the time stamp and the league copy above, since changes made to the fields later
    // would not be in it. The same object goes to the disk and into the capture, which keeps the
    // two equal.
    Json written = save_object();
    _write_save_object(written);
    // Only the keys in PROFILE_KEYS are captured. A key absent from the written object stays
    // absent here instead of being stored as null.
    Json captured = Json::object();
    for (auto key : PROFILE_KEYS)
        if (const Json* v = json_find(written, key)) captured[key] = *v;

    Json chosen;
    // Going back to the normal profile takes the stored one as it is. Purchases are carried only
    // in the other direction, into ascension.
    if (ascension_active) {
        // A copy, because inactive_profile is overwritten with the capture before the chosen
        // profile is applied.
        chosen = inactive_profile;
        ascension_active = false;
    } else {
        // An empty inactive_profile means that ascension has no stored profile yet, so one is made
        // from the defaults.
        if (inactive_profile.empty()) {
            chosen = fresh_profile();
        } else {
            // On a later entry the stored ascension profile is used, topped up with carried
            // purchases made in the normal profile since the last visit. An id is set to 1 only if
            // the stored count is below 1, so a stored 4 stays 4 and a missing one becomes 1.
            chosen = inactive_profile;
            Json& bought = chosen["endergy_purchases"];
            // A missing or malformed entry becomes an empty object, so that the ids below can be
            // set by key.
            if (!bought.is_object()) bought = Json::object();
            for (auto id : CARRIED_ENDERGY_PURCHASES) {
                auto it = endergy_purchases.find(std::string(id));
                if (it != endergy_purchases.end() && it->second >= 1 && json_int(bought, id) < 1)
                    bought[id] = 1;
            }
        }
        // From here on the flag describes the profile being entered. The tier rule, the log line
        // and the final save all rely on the new value.
        ascension_active = true;
    }
    // The capture takes the place of the profile that was just copied into chosen, so the save
    // again holds one live and one inactive profile.
    inactive_profile = std::move(captured);
    _apply_profile_keys(chosen, "switch_profil", true);

    // Runs once: the first entry into ascension with the flag unset starts at tier 1, and later
    // entries keep the tier they have. It comes after the profile is applied, so that a tier
    // loaded from the profile cannot replace the 1.
    if (ascension_active && !ascension_tier_fixed) {
        cloud_pvp_tier = 1;
        ascension_tier_fixed = true;
    }
    // Passes the tier and pool now held by the save to the league account, after the profile and
    // the tier rule have settled them. Done earlier, the account would get the values of the
    // profile being left.
    if (signed_in) {
        league->set_league(cloud_pvp_tier, cloud_pool_id);
        services_.log().info(
            std::string("[Ascension] Switch → mode=") + (ascension_active ? "ASC" : "NRM") +
            " pvp_tier=" + std::to_string(league->league_tier()) +
            " cloud_pvp_tier=" + std::to_string(cloud_pvp_tier) + " pool=" + cloud_pool_id);
    }
    clear_run_save();
    // Saves the swapped state: the applied profile is live and the capture is in inactive_profile.
    // The flush then pushes it out at once, so the disk does not keep the state from before the
    // swap.
    save_data();
    flush();
}

// Puts progress back to its defaults, in the live profile only: ascension_active,
// ascension_unlocked and inactive_profile are not in the list, so the other profile survives. Does
// nothing during a speedrun.
void SaveManager::reset_all() {
    if (speedrun_active) return;
    static constexpr std::string_view reset_keys[] = {"collected_matrix_ids",
                                                      "equipped_matrix_id",
                                                      "collected_equipment_ids",
                                                      "equipped_noyau_id",
                                                      "equipped_coeur_id",
                                                      "equipped_element_ids",
                                                      "element_slots_unlocked",
                                                      "attack_slots_unlocked",
                                                      "active_set",
                                                      "equipment_sets",
                                                      "sets_unlocked",
                                                      "equipment_reality_levels",
                                                      "gold",
                                                      "has_played",
                                                      "dash_unlocked",
                                                      "tentacle_unlocked",
                                                      "rebond_unlocked",
                                                      "anneau_unlocked",
                                                      "vif_unlocked",
                                                      "pulse_unlocked",
                                                      "nef_unlocked",
                                                      "ray_unlocked",
                                                      "gravitation_unlocked",
                                                      "cosmic_unlocked",
                                                      "eclair_unlocked",
                                                      "stars_unlocked",
                                                      "alcoves_unlocked",
                                                      "endergy_ever_collected",
                                                      "endergy_upgrades_unlocked",
                                                      "endergy_purchases",
                                                      "metacoins",
                                                      "metacoin_upgrades",
                                                      "pending_metacoins",
                                                      "dev_hells_met",
                                                      "dev_final_dialogue_seen",
                                                      "dev_finish_date",
                                                      "dev_finish_build",
                                                      "dev_finish_snapshot",
                                                      "simulations_completed",
                                                      "total_endergy_earned_in_reality",
                                                      "soleil_ever_killed",
                                                      "sim_exit_available",
                                                      "best_tier_reached",
                                                      "daily_best_date",
                                                      "daily_best_level",
                                                      "ever_seen_elite_names",
                                                      "hell_level",
                                                      "hell_max_unlocked",
                                                      "sin_item_hell_levels",
                                                      "quests_unlocked",
                                                      "daily_quest_ids",
                                                      "daily_quest_progress",
                                                      "daily_quest_collected",
                                                      "daily_quest_bonus_collected",
                                                      "daily_quest_date",
                                                      "weekly_quest_ids",
                                                      "weekly_quest_progress",
                                                      "weekly_quest_collected",
                                                      "weekly_quest_bonus_collected",
                                                      "weekly_quest_date",
                                                      "has_seen_deus_cinematic",
                                                      "achievements_unlocked",
                                                      "achievements_reported",
                                                      "bosses_defeated",
                                                      "light_lightning",
                                                      "cloud_synced",
                                                      "saved_at",
                                                      "play_seconds"};
    // Each field resets itself through its entry in the field table. The lookup result is used
    // without a null check, so every key listed must name an existing field, spelled exactly as
    // there.
    for (auto key : reset_keys) find_profile_field(key)->reset(*this);
    // The hint is set before the balance changes because _log_endergy_change puts it in its line
    // as the reason and then clears it. Without a hint the line would show "?".
    endergy_log_hint = "reset_total";
    // These members are not covered by the key list, so they are cleared by hand, before the save
    // that follows.
    endergy = 0.0;
    _play_accum = 0.0;
    dev_force_elite = false;
    save_data();
    flush();
}

// Extends reset_all to what it spares: the absolute and stand progress, the ascension state and
// the stored second profile.
void SaveManager::dev_full_reset() {
    // The speedrun test is repeated here because reset_all returns without a sign in that case,
    // and the keys below would then be reset on their own.
    if (!_dev_build() || speedrun_active) return;
    reset_all();
    static constexpr std::string_view reset_keys[] = {"controls_asked",
                                                      "absolute",
                                                      "absolute_nodes",
                                                      "total_absolute_earned",
                                                      "pending_absolute",
                                                      "last_stand_best_wave",
                                                      "final_stand_best_wave",
                                                      "ultimate_stand_best_wave",
                                                      "last_stand_ever_played",
                                                      "final_stand_ever_played",
                                                      "ultimate_stand_ever_played",
                                                      "last_stand_mode",
                                                      "stand_tier",
                                                      "simulations_completed",
                                                      "soleil_ever_killed",
                                                      "ascension_active",
                                                      "ascension_unlocked",
                                                      "inactive_profile"};
    for (auto key : reset_keys) find_profile_field(key)->reset(*this);
    // reset_all has already saved, but before the second list was reset, so the result has to be
    // saved and flushed again.
    save_data();
    flush();
}

}  // namespace velk
