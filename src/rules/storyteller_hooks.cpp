// The storyteller's hooks in the run rules: the final dialogue, the completion record stored
// once, and the snapshot of the winning build.
#include <cstdio>

#include "engine/services.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"

namespace velk {

bool GameManager::has_steam_key() const {
    return !save_.dev_steam_key.empty();
}

// This only emits the signal. The completion record is written later by
// complete_storyteller_final, so a request alone leaves the save untouched.
void GameManager::request_storyteller_final() {
    storyteller_final_dialogue_requested.emit();
}

// The result is never blank: a build without VELK_VERSION, or one that defines it as empty text,
// yields "?", so the stored finish build can be shown as it is.
std::string GameManager::get_game_version() {
#ifdef VELK_VERSION
    return std::string(VELK_VERSION).empty() ? "?" : VELK_VERSION;
#else
    return "?";
#endif
}

void GameManager::complete_storyteller_final() {
    // The flag is read and lowered before anything else, so a second call does not start the
    // cinematic again. The signal itself waits until the record has been saved.
    const bool cinematic = _deus_cinematic_after_final;
    _deus_cinematic_after_final = false;
    if (!save_.dev_final_dialogue_seen) {
        save_.dev_final_dialogue_seen = true;
        const DateTime d = services_.clock().local();
        char buf[32];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day,
                      d.hour, d.minute, d.second);
        save_.dev_finish_date = buf;
        save_.dev_finish_build = get_game_version();
        // A snapshot already in the save is kept, so the build recorded first is not overwritten
        // by the current stats.
        if (save_.dev_finish_snapshot.empty()) save_.dev_finish_snapshot = build_finish_snapshot();
        save_.save_data();
    }
    if (cinematic) deus_cinematic_started.emit();
}

Json GameManager::build_finish_snapshot() const {
    Json equipment = Json::array();
    for (const std::string* id :
         {&save_.equipped_matrix_id, &save_.equipped_noyau_id, &save_.equipped_coeur_id})
        if (!id->empty()) equipment.push_back(*id);
    // The three named slots went in first, so elements fill what remains of 11 entries: 8 with all
    // three worn, 11 with none. Empty ids take no place.
    for (const std::string& id : save_.equipped_element_ids)
        if (!id.empty() && equipment.size() < 11) equipment.push_back(id);
    return Json{
        {"hell", save_.hell_level},
        {"attacks", unlocked_attacks},
        {"equipment", equipment},
        {"stats",
         {{"atk", atk},
          {"hp", hp_stat},
          {"def", def_stat},
          {"luck", luck},
          {"dmg", damage_percent},
          {"cdmg", crit_damage},
          {"proj", projectile_count},
          {"res", resilience_percent},
          {"crit", crit_chance},
          {"xp", xp_bonus},
          {"aspd", attack_speed_percent},
          {"size", projectile_size}}},
    };
}

}  // namespace velk
