// The separate profile of a weekly speedrun: built from the real save, entered and left.
#include <algorithm>

#include "engine/services.h"
#include "profile/profile_fields.h"
#include "profile/save_manager.h"

namespace velk {

namespace {
// Returns a pointer into the constant setup table, or null for an unknown name, which is how
// enter_speedrun rejects a bad variant.
const SaveManager::SpeedrunVariantSetup* find_variant(std::string_view variant) {
    for (const auto& v : SaveManager::SPEEDRUN_VARIANT_SETUP)
        if (v.variant == variant) return &v;
    return nullptr;
}
}  // namespace

// Starts from a full copy of the real save, so a field that is neither reset nor set below keeps
// its real value. The variant must be known, because the lookup result is dereferenced without a
// check; enter_speedrun tests it first.
Json SaveManager::_build_speedrun_profile(const Json& real, const std::string& variant,
                                          const std::string& date) const {
    const SpeedrunVariantSetup& setup = *find_variant(variant);
    Json p = real;
    for (const auto& f : profile_fields())
        if (f.per_profile) p[f.key] = f.save(profile_defaults());  // no carried upgrades
    // These assignments must come after the reset loop, which would otherwise put the defaults
    // back over them.
    p["dash_unlocked"] = true;
    p["endergy_upgrades_unlocked"] = true;
    p["simulations_completed"] = setup.simulations_completed;
    p["hell_level"] = setup.hell_level;
    p["hell_max_unlocked"] = setup.hell_level;
    p["last_hell_picked"] = setup.hell_level;
    p["simulation_mode"] = false;
    p["has_played"] = true;
    p["has_seen_deus_cinematic"] = true;
    // Passive endergy counts from the moment the profile is built.
    p["last_endergy_collection"] = services_.clock().unix_time();
    // Reset by name, whether or not the field is marked per_profile. Each key must exist in the
    // profile field table, since the lookup is dereferenced directly.
    for (auto key : {"absolute", "absolute_nodes", "total_absolute_earned", "pending_absolute",
                     "metacoins", "pending_metacoins", "metacoin_upgrades", "dev_hells_met",
                     "dev_final_dialogue_seen", "ascension_unlocked", "ascension_active",
                     "inactive_profile", "quests_unlocked", "speedrun_ledger"})
        p[key] = find_profile_field(key)->save(profile_defaults());
    p["events_disabled"] = false;
    p["hide_rate_popup"] = true;
    // Date and variant identify the profile: enter_speedrun resumes a stored file only when both
    // match.
    p["speedrun_date"] = date;
    p["speedrun_variant"] = variant;
    return p;
}

// Nothing in the live profile is replaced until the speedrun file is written, so the earlier
// failures return false with the real profile still in place. While a speedrun is active the call
// returns true without looking at the arguments.
bool SaveManager::enter_speedrun(bool fresh, const std::string& variant, const std::string& date) {
    if (speedrun_active) return true;
    if (!find_variant(variant)) return false;
    // The real progress must be on the disk before the speedrun profile takes the fields.
    save_data();
    // The real save is read back from the disk next, so pending writes have to be finished first.
    if (!flush()) return false;
    auto real = _read_json_file(SAVE_PATH);
    if (!real) return false;

    const std::string sr_path = _speedrun_save_path();
    std::optional<Json> profile;
    if (!fresh) profile = _read_json_file(sr_path);
    // A stored profile for the same date but another variant is rebuilt, not resumed. The run file
    // goes with it, since it belongs to the profile being replaced.
    if (!profile || json_str(*profile, "speedrun_date") != date ||
        json_str(*profile, "speedrun_variant") != variant) {
        profile = _build_speedrun_profile(*real, variant, date);
        _remove_with_twins(_speedrun_run_path());
        _run_known.reset();
    }
    // Copied on a resume too, so changes made in the real save since the last visit reach the
    // stored speedrun. exit_speedrun carries the same keys the other way.
    for (auto key : SPEEDRUN_CARRIED_KEYS)
        if (const Json* v = json_find(*real, key)) (*profile)[key] = *v;
    Json& bought = (*profile)["endergy_purchases"];
    if (!bought.is_object()) bought = Json::object();
    // Raises a count only when it is below 1; a purchase already at 3 stays at 3.
    for (auto id : SPEEDRUN_GIVEN_PURCHASES)
        if (json_int(bought, id) < 1) bought[id] = 1;
    (*profile)["dash_unlocked"] = true;
    (*profile)["endergy_upgrades_unlocked"] = true;
    // Read from the live fields, so it has to happen before load_data replaces them with the
    // speedrun's values.
    Json wallet = {{"metacoin_upgrades", find_profile_field("metacoin_upgrades")->save(*this)},
                   {"dev_hells_met", find_profile_field("dev_hells_met")->save(*this)}};
    if (!_atomic_write(sr_path, to_json_text(*profile), true)) return false;

    speedrun_wallet = std::move(wallet);
    speedrun_date = date;
    speedrun_variant = variant;
    // Set before load_data so that the load picks the speedrun file; the failure branch undoes
    // each of these assignments.
    speedrun_active = true;
    _real_save_at_entry = std::move(*real);
    if (!load_data()) {
        // The speedrun file could not be read back: stay on the real profile.
        speedrun_active = false;
        speedrun_wallet = Json::object();
        speedrun_date.clear();
        speedrun_variant.clear();
        _real_save_at_entry = Json();
        return false;
    }
    return true;
}

// Saving and flushing come while the speedrun is still active, so its last state lands in the
// speedrun file, which is then read back for the carried keys.
void SaveManager::exit_speedrun() {
    if (!speedrun_active) return;
    save_data();
    flush();
    auto sr = _read_json_file(_speedrun_save_path());
    // Cleared before load_data below, which must load the real profile again.
    speedrun_active = false;
    speedrun_wallet = Json::object();
    speedrun_date.clear();
    speedrun_variant.clear();

    // The real save was readable when the speedrun began and nothing writes it meanwhile;
    // when it no longer reads, the copy taken then stands in, so the real progress survives.
    auto real = _read_json_file(SAVE_PATH);
    // The real save is written again only if it had to be restored or a carried key differs.
    bool rewrite = false;
    if (!real && _real_save_at_entry.is_object()) {
        services_.log().warn("Save", "Real save unreadable at speedrun exit, restored from memory");
        real = _real_save_at_entry;
        rewrite = true;
    }
    if (real && sr) {
        for (auto key : SPEEDRUN_CARRIED_KEYS) {
            const Json* v = json_find(*sr, key);
            const Json* old = json_find(*real, key);
            // A key absent from the speedrun file leaves the real value alone; one that is new or
            // different overwrites it.
            if (v && (!old || *old != *v)) {
                (*real)[key] = *v;
                rewrite = true;
            }
        }
    }
    if (real && rewrite) _atomic_write(SAVE_PATH, to_json_text(*real), true);
    // If the file cannot be loaded, the object in memory is applied directly, so the fields do not
    // keep speedrun values.
    if (!load_data() && real) _apply_profile_object(*real);
    _real_save_at_entry = Json();
    flush();
}

void SaveManager::clear_speedrun_files() {
    if (speedrun_active) return;
    // Every start asks; mostly there is nothing to clear, and then nothing waits for the disk.
    DataDir& data = services_.data();
    // A queued write counts as present even when no file exists yet, because it would create one
    // later.
    auto present = [&](const std::string& path) {
        if (_pending_job(path)) return true;
        for (const std::string& name : {path, path + ".bak", path + ".tmp"})
            if (data.exists(name)) return true;
        return false;
    };
    if (!present(_speedrun_save_path()) && !present(_speedrun_run_path())) {
        _run_known.reset();
        return;
    }
    // Queued writes must finish before the removal, or one could bring a deleted file back.
    flush();
    _remove_with_twins(_speedrun_save_path());
    _remove_with_twins(_speedrun_run_path());
    _run_known.reset();
}

// Gives an empty object when no speedrun file can be read, so callers can tell that from a stored
// date and variant.
Json SaveManager::speedrun_save_info() {
    auto obj = _read_json_file(_speedrun_save_path());
    if (!obj) return Json::object();
    return Json{{"date", json_str(*obj, "speedrun_date")},
                {"variant", json_str(*obj, "speedrun_variant")}};
}

}  // namespace velk
