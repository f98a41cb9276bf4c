#pragma once
// The run checkpoint as the frame hands it to the profile writer. Every drop writes it, many in
// a burst of kills, so it is copied into a kept record (its texts and lists keep their room from
// one checkpoint to the next) and made into JSON only on the writer's thread.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/json.h"
#include "profile/profile_writer.h"
#include "rules/tier_bonus_offers.h"

namespace velk {

// One exploration pickup lying on the field, placed relative to the figure.
struct PhasePickupEntry {
    std::string id, line1, line2, stat, pickup_key, maxed_from, orig_stat;
    double value = 0, dx = 0, dy = 0;
};

// The run scene's exploration pickups: the phase and the pickups lying on the field.
struct PhasePickupRecord {
    PhasePickupRecord() { entries_.reserve(8); }  // a phase lays out a handful
    int64_t phase = -1;
    // Empties the record; the entries keep their room.
    void clear() {
        phase = -1;
        count_ = 0;
    }
    // The next entry, filled again in place.
    PhasePickupEntry& add();
    size_t size() const { return count_; }
    const PhasePickupEntry& operator[](size_t i) const { return entries_[i]; }
    Json to_json() const;

private:
    std::vector<PhasePickupEntry> entries_;  // the first `count_` are the record's
    size_t count_ = 0;
};

// The members of the checkpoint, as `GameManager::build_run_save` writes them.
struct RunCheckpointRecord {
    static constexpr size_t ACCUMULATOR_COUNT = 24;
    RunCheckpointRecord() { saved_tier_choices.reserve(8); }  // an offer holds a handful

    int64_t player_level = 0;
    double player_xp = 0, player_current_hp = 0, gold = 0;
    int64_t current_max_tier = 0;
    double tier_kill_progress = 0;
    int64_t total_kills = 0, chosen_path = 0;
    std::array<double, ACCUMULATOR_COUNT> accumulators{};
    std::vector<std::string> collected_major_stats, unlocked_attacks, banned_bonuses;
    std::string fusion_slot_attack;
    bool fusion_slot_active = true;
    int64_t hold_uses = 0, freeze_uses = 0, rerolls_remaining = 0, bans_remaining = 0;
    bool has_second_chance = false, in_glitch_phase = false;
    int64_t glitch_wave = 0;
    double glitch_kill_progress = 0;
    bool in_within_phase = false;
    int64_t within_wave = 0;
    double within_kill_progress = 0, within_base_level = 0;
    std::string within_rare_name;
    bool glitch_event_seen_this_run = false, is_faille_mode = false;
    std::string current_faille_type;
    std::vector<int64_t> elite_spawned_tiers;
    double run_endergy_gained = 0, run_matter_gained = 0;
    // The open offer's choices.
    std::vector<TierBonusOffer> saved_tier_choices;
    bool tier_echo_active = false, in_last_stand = false;
    int64_t stand_tier = 0, hell_level = 0;
    bool last_stand_mode = false, sim_mode = false;
    int64_t last_stand_wave = 0;
    double last_stand_absolute_gained = 0;
    double base_atk = 0, base_hp = 0, base_def = 0, base_luck = 0;

    // "phase_pickups": the run scene's record, or a record given as JSON (tools, tests).
    enum class Pickups { None, Record, Json };
    Pickups pickups_from = Pickups::None;
    PhasePickupRecord pickups;
    Json pickups_json;

    // The checkpoint file's object.
    Json to_json() const;
};

// A checkpoint handed to the writer; the frame fills it again once the writer holds no job of
// it.
struct RunCheckpointFile : TextSource {
    RunCheckpointRecord record;
    std::string text() const override { return to_json_text(record.to_json()); }
    std::optional<Json> value() const override { return record.to_json(); }
};

}  // namespace velk
