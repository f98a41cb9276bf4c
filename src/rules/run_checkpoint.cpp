// The run checkpoint: when it is written, what it holds, and what a resume reads back,
// recomputes and leaves neutral.
#include "rules/run_checkpoint.h"

#include <algorithm>

#include "engine/services.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"

namespace velk {
namespace {

// The tier-bonus accumulators and the exploration-pickup accumulators, by their member names.
struct RealMember {
    // The JSON key, used both to write and to read the value. Changing one makes an existing
    // checkpoint read 0 for that accumulator.
    const char* key;
    // A pointer to member, so one loop can copy or restore the whole table through `this->*field`.
    double GameManager::*field;
};
// The position in this table is also the index in RunCheckpointRecord::accumulators:
// fill_run_checkpoint stores by it and to_json names the values by it. Both walk the same table,
// so a new row needs no other change than ACCUMULATOR_COUNT.
constexpr RealMember ACCUMULATORS[] = {
    {"_tier_attack_speed", &GameManager::_tier_attack_speed},
    {"_tier_projectile_size", &GameManager::_tier_projectile_size},
    {"_tier_aura_size", &GameManager::_tier_aura_size},
    {"_tier_projectile_speed", &GameManager::_tier_projectile_speed},
    {"_tier_projectile_count", &GameManager::_tier_projectile_count},
    {"_tier_damage_percent", &GameManager::_tier_damage_percent},
    {"_tier_crit_chance", &GameManager::_tier_crit_chance},
    {"_tier_crit_damage", &GameManager::_tier_crit_damage},
    {"_tier_resilience", &GameManager::_tier_resilience},
    {"_tier_hp_percent", &GameManager::_tier_hp_percent},
    {"_tier_xp_bonus", &GameManager::_tier_xp_bonus},
    {"_phase_bonus_xp", &GameManager::_phase_bonus_xp},
    {"_phase_bonus_res", &GameManager::_phase_bonus_res},
    {"_phase_bonus_crit", &GameManager::_phase_bonus_crit},
    {"_phase_bonus_cdmg", &GameManager::_phase_bonus_cdmg},
    {"_phase_bonus_dmg", &GameManager::_phase_bonus_dmg},
    {"_phase_bonus_proj", &GameManager::_phase_bonus_proj},
    {"_phase_bonus_aspd", &GameManager::_phase_bonus_aspd},
    {"_phase_bonus_mspd", &GameManager::_phase_bonus_mspd},
    {"_phase_bonus_size", &GameManager::_phase_bonus_size},
    {"_phase_bonus_aura_size", &GameManager::_phase_bonus_aura_size},
    {"_tier_overall_dmg", &GameManager::_tier_overall_dmg},
    {"_tier_overall_res", &GameManager::_tier_overall_res},
    {"_tier_overall_vie", &GameManager::_tier_overall_vie},
};
// The loops over the record run to ACCUMULATOR_COUNT, so a longer table would lose its last rows
// and a shorter one would be read past its end.
static_assert(std::size(ACCUMULATORS) == RunCheckpointRecord::ACCUMULATOR_COUNT);

// A missing key or a value that is no array gives an empty list. An element that is no string is
// kept as its JSON text, so the number 7 becomes "7".
std::vector<std::string> read_text_list(const Json& rec, std::string_view key) {
    std::vector<std::string> out;
    const Json* v = json_find(rec, key);
    if (!v || !v->is_array()) return out;
    for (const Json& e : *v) out.push_back(e.is_string() ? e.get<std::string>() : e.dump());
    return out;
}

}  // namespace

// Connects the shared rules to this object's run methods. The callbacks capture `this`, so they
// must not be called after the GameManager is gone.
void GameManager::_install_run_arc_hooks() {
    set_checkpoint_writer([this] {
        if (!_checkpoint_allowed() || (!phase_pickup_fill && !phase_pickup_source)) return;
        // Only the run scene offers a pickup record; the record is built once per checkpoint.
        _write_run_save_with_scene(true);
    });
    run_rule_hooks.save_run_state = [this] { save_run_state(); };
    run_rule_hooks.try_spawn_elite = [this] { _try_spawn_elite(); };
    run_rule_hooks.try_trigger_special_event = [this] { _try_trigger_special_event(); };
    run_rule_hooks.end_special_event = [this] { _end_special_event(); };
    // The hook hands the count over as a double, the type kill progress is kept in.
    run_rule_hooks.special_event_kills_needed = [this] {
        return static_cast<double>(_get_current_event_kills_needed());
    };
    run_rule_hooks.award_last_stand_absolute = [this](double m) { award_last_stand_absolute(m); };
}

// Gates the checkpoint writer hook: it refreshes a run save that already exists and does not
// create the first one. save_run_state does not pass through here, so it can write without an
// earlier save.
bool GameManager::_checkpoint_allowed() {
    return !is_dead && !run_resume_disabled && save_.has_run_save();
}

// Reuses an entry left by an earlier fill when there is one, old values included, so the caller
// must set each field. A later call may grow the list and move the entries, which ends the
// reference returned here.
PhasePickupEntry& PhasePickupRecord::add() {
    if (count_ == entries_.size()) entries_.emplace_back();
    return entries_[count_++];
}

Json PhasePickupRecord::to_json() const {
    Json list = Json::array();
    // Stops at count_, not at the vector's size: entries past it are leftovers from a fuller
    // record.
    for (size_t i = 0; i < count_; ++i) {
        const PhasePickupEntry& p = entries_[i];
        list.push_back({{"id", p.id},
                        {"line1", p.line1},
                        {"line2", p.line2},
                        {"stat", p.stat},
                        {"value", p.value},
                        {"pickup_key", p.pickup_key},
                        {"maxed_from", p.maxed_from},
                        {"orig_stat", p.orig_stat},
                        {"dx", p.dx},
                        {"dy", p.dy}});
    }
    return {{"phase", phase}, {"pickups", list}};
}

// Reads nothing but the record, so it can run on the writer's thread while the frame goes on
// changing the run. The keys must match those restore_run_state asks for, because a key it does
// not find silently becomes a default.
Json RunCheckpointRecord::to_json() const {
    Json r = Json::object();
    r["player_level"] = player_level;
    r["player_xp"] = player_xp;
    r["player_current_hp"] = player_current_hp;
    // A resume does not read this back: it takes the balance from the profile.
    r["gold"] = gold;
    r["current_max_tier"] = current_max_tier;
    r["tier_kill_progress"] = tier_kill_progress;
    r["total_kills"] = total_kills;
    r["chosen_path"] = chosen_path;
    // Each accumulator becomes a top-level key of its own, not an element of an array.
    for (size_t i = 0; i < ACCUMULATOR_COUNT; ++i) r[ACCUMULATORS[i].key] = accumulators[i];
    r["collected_major_stats"] = collected_major_stats;
    r["unlocked_attacks"] = unlocked_attacks;
    r["fusion_slot_attack"] = fusion_slot_attack;
    r["fusion_slot_active"] = fusion_slot_active;
    r["hold_uses"] = hold_uses;
    r["freeze_uses"] = freeze_uses;
    r["rerolls_remaining"] = rerolls_remaining;
    r["bans_remaining"] = bans_remaining;
    r["banned_bonuses"] = banned_bonuses;
    r["has_second_chance"] = has_second_chance;
    r["in_glitch_phase"] = in_glitch_phase;
    r["glitch_wave"] = glitch_wave;
    r["glitch_kill_progress"] = glitch_kill_progress;
    r["in_within_phase"] = in_within_phase;
    r["within_wave"] = within_wave;
    r["within_kill_progress"] = within_kill_progress;
    r["within_base_level"] = within_base_level;
    r["within_rare_name"] = within_rare_name;
    r["in_special_event"] = false;  // an event in progress is never kept
    r["glitch_event_seen_this_run"] = glitch_event_seen_this_run;
    r["is_faille_mode"] = is_faille_mode;
    r["current_faille_type"] = current_faille_type;
    r["_elite_spawned_tiers"] = elite_spawned_tiers;
    r["run_endergy_gained"] = run_endergy_gained;
    r["run_matter_gained"] = run_matter_gained;
    Json choices = Json::array();
    for (const TierBonusOffer& c : saved_tier_choices) choices.push_back(c.to_json());
    r["_saved_tier_choices"] = std::move(choices);
    r["_tier_echo_active"] = tier_echo_active;
    r["in_last_stand"] = in_last_stand;
    r["stand_tier"] = stand_tier;
    r["hell_level"] = hell_level;
    r["last_stand_mode"] = last_stand_mode;
    r["sim_mode"] = sim_mode;
    r["last_stand_wave"] = last_stand_wave;
    r["last_stand_absolute_gained"] = last_stand_absolute_gained;
    r["base_atk"] = base_atk;
    r["base_hp"] = base_hp;
    r["base_def"] = base_def;
    r["base_luck"] = base_luck;
    // With Pickups::None the key is left out altogether, and a resume then gets an empty object.
    if (pickups_from == Pickups::Record) r["phase_pickups"] = pickups.to_json();
    else if (pickups_from == Pickups::Json) r["phase_pickups"] = pickups_json;
    return r;
}

// Copies the live run into the record but leaves the three pickup members alone, so the caller
// sets those separately. Values a recycled record held for the other members are overwritten,
// which is why it needs no clearing first.
void GameManager::fill_run_checkpoint(RunCheckpointRecord& r) const {
    r.player_level = player_level;
    r.player_xp = player_xp;
    r.player_current_hp = player_current_hp;
    r.gold = gold;
    r.current_max_tier = current_max_tier;
    r.tier_kill_progress = tier_kill_progress;
    r.total_kills = total_kills;
    // Stored as a number; restore_run_state accepts 1 and 2 and turns the rest into Path::NONE.
    r.chosen_path = static_cast<int64_t>(chosen_path);
    for (size_t i = 0; i < RunCheckpointRecord::ACCUMULATOR_COUNT; ++i)
        r.accumulators[i] = this->*ACCUMULATORS[i].field;
    // Assigning keeps the room of the record's texts (a list's copy does while it does not grow).
    r.collected_major_stats = collected_major_stats;
    r.unlocked_attacks = unlocked_attacks;
    r.fusion_slot_attack = fusion_slot_attack;
    r.fusion_slot_active = fusion_slot_active;
    r.hold_uses = hold_uses;
    r.freeze_uses = freeze_uses;
    r.rerolls_remaining = rerolls_remaining;
    r.bans_remaining = bans_remaining;
    r.banned_bonuses = banned_bonuses;
    r.has_second_chance = has_second_chance;
    r.in_glitch_phase = in_glitch_phase;
    r.glitch_wave = glitch_wave;
    r.glitch_kill_progress = glitch_kill_progress;
    r.in_within_phase = in_within_phase;
    r.within_wave = within_wave;
    r.within_kill_progress = within_kill_progress;
    r.within_base_level = within_base_level;
    r.within_rare_name = within_rare_name;
    r.glitch_event_seen_this_run = glitch_event_seen_this_run;
    r.is_faille_mode = is_faille_mode;
    r.current_faille_type = current_faille_type;
    r.elite_spawned_tiers = _elite_spawned_tiers;
    r.run_endergy_gained = run_endergy_gained;
    r.run_matter_gained = run_matter_gained;
    r.saved_tier_choices = _saved_tier_choices;  // plain values: the copy keeps the room
    r.tier_echo_active = _tier_echo_active;
    r.in_last_stand = in_last_stand;
    r.stand_tier = stand_tier;
    // The hell level and the two mode flags come from the profile, not from members of the run.
    r.hell_level = save_.hell_level;
    r.last_stand_mode = save_.last_stand_mode;
    r.sim_mode = save_.simulation_mode;
    r.last_stand_wave = last_stand_wave;
    r.last_stand_absolute_gained = last_stand_absolute_gained;
    r.base_atk = base_atk;
    r.base_hp = base_hp;
    r.base_def = base_def;
    r.base_luck = base_luck;
}

// Uses a fresh record whose pickups_from is None, so the result has no "phase_pickups" key.
Json GameManager::build_run_save() const {
    RunCheckpointRecord r;
    fill_run_checkpoint(r);
    return r.to_json();
}

// Passing false means the run is saved even when the scene has no pickups to offer.
void GameManager::save_run_state() { _write_run_save_with_scene(false); }

// Prepares kept files at full size ahead of time, so that a checkpoint in the middle of a fight
// can copy into room that is already there.
void GameManager::_keep_checkpoint_files() {
    checkpoint_files_.keep(KEPT_SOURCES_PER_FILE, [this](RunCheckpointFile& f) {
        // Room for the run's largest lists: a later pick or elite copies in place.
        RunCheckpointRecord& r = f.record;
        // Reserves by the live list's capacity, not its size, so the record can follow the list
        // until the list itself has to grow.
        r.unlocked_attacks.reserve(unlocked_attacks.capacity());
        r.saved_tier_choices.reserve(_max_offer_size());
        r.elite_spawned_tiers.reserve(_elite_spawned_tiers.capacity());
        fill_run_checkpoint(r);
        // A trial fill that gives the entries their room. Its result is ignored, since both write
        // paths clear the pickups before a real checkpoint.
        if (phase_pickup_fill) phase_pickup_fill(f.record.pickups);
    });
}

std::shared_ptr<RunCheckpointFile> GameManager::_checkpoint_file() {
    _keep_checkpoint_files();
    return checkpoint_files_.take();
}

// The last step of a write: the pickups must already be set, because fill_run_checkpoint does not
// touch them. The record is filled before the file is moved away, and the writer receives it as
// const.
void GameManager::_hand_over_checkpoint(std::shared_ptr<RunCheckpointFile> file) {
    fill_run_checkpoint(file->record);
    save_.save_run(std::shared_ptr<const TextSource>(std::move(file)));
}

// Tries the scene's in-place fill first, then the JSON source, and last a save without pickups if
// need_pickups allows it.
void GameManager::_write_run_save_with_scene(bool need_pickups) {
    if (phase_pickup_fill) {
        std::shared_ptr<RunCheckpointFile> file = _checkpoint_file();
        RunCheckpointRecord& r = file->record;
        // The file is recycled, so pickups from its previous use would otherwise be added to.
        r.pickups.clear();
        if (phase_pickup_fill(r.pickups)) {
            r.pickups_from = RunCheckpointRecord::Pickups::Record;
            // Drops the JSON an earlier use of this file may have left behind.
            r.pickups_json = nullptr;
            _hand_over_checkpoint(std::move(file));
            return;
        }
    }
    // Reached when no fill is installed or when it returned false. A file taken above has been let
    // go by then, and _write_run_save takes one of its own.
    std::optional<Json> pickups = phase_pickup_source ? phase_pickup_source() : std::nullopt;
    // The checkpoint hook asks for pickups, so without them it writes nothing rather than a record
    // that lacks them.
    if (need_pickups && !pickups) return;
    _write_run_save(std::move(pickups));
}

void GameManager::_write_run_save(std::optional<Json> pickups) {
    std::shared_ptr<RunCheckpointFile> file = _checkpoint_file();
    RunCheckpointRecord& r = file->record;
    r.pickups.clear();
    // The kind is set on each write, None included, so a recycled record does not keep the one
    // from its last use.
    r.pickups_from = pickups ? RunCheckpointRecord::Pickups::Json : RunCheckpointRecord::Pickups::None;
    r.pickups_json = pickups ? std::move(*pickups) : Json(nullptr);
    _hand_over_checkpoint(std::move(file));
}

// Rebuilds the run in order: saved members first, then room for the lists, then the neutral state
// of a fresh moment, and last the loads and derived stats that the hit points depend on. A missing
// or empty record returns false before any run member is changed.
bool GameManager::restore_run_state() {
    const Json rec = save_.load_run();
    if (!rec.is_object() || rec.empty()) return false;

    player_level = json_int(rec, "player_level", 1);
    player_xp = json_num(rec, "player_xp", 0);
    current_max_tier = json_int(rec, "current_max_tier", 1);
    tier_kill_progress = json_num(rec, "tier_kill_progress", 0);
    total_kills = json_int(rec, "total_kills", 0);
    const int64_t path = json_int(rec, "chosen_path", 0);
    // Checked before the cast, so a stored 5 becomes Path::NONE and not an enum value without a
    // name.
    chosen_path = (path == 1 || path == 2) ? static_cast<Path>(path) : Path::NONE;
    // An accumulator the checkpoint lacks reads as 0, which adds no bonus.
    for (const RealMember& m : ACCUMULATORS) this->*m.field = json_num(rec, m.key, 0);
    collected_major_stats = read_text_list(rec, "collected_major_stats");
    unlocked_attacks = read_text_list(rec, "unlocked_attacks");
    fusion_slot_attack = json_str(rec, "fusion_slot_attack", "");
    fusion_slot_active = json_bool(rec, "fusion_slot_active", true);
    hold_uses = json_int(rec, "hold_uses", 0);
    freeze_uses = json_int(rec, "freeze_uses", 0);
    rerolls_remaining = json_int(rec, "rerolls_remaining", 0);
    bans_remaining = json_int(rec, "bans_remaining", 0);
    banned_bonuses = read_text_list(rec, "banned_bonuses");
    has_second_chance = json_bool(rec, "has_second_chance", false);
    in_glitch_phase = json_bool(rec, "in_glitch_phase", false);
    glitch_wave = json_int(rec, "glitch_wave", 0);
    glitch_kill_progress = json_num(rec, "glitch_kill_progress", 0);
    in_within_phase = json_bool(rec, "in_within_phase", false);
    within_wave = json_int(rec, "within_wave", 0);
    within_kill_progress = json_num(rec, "within_kill_progress", 0);
    within_base_level = json_num(rec, "within_base_level", 0);
    within_rare_name = json_str(rec, "within_rare_name", "");
    glitch_event_seen_this_run = json_bool(rec, "glitch_event_seen_this_run", false);
    // The rift members describe an event, and no event survives a resume: a rift flag without
    // its event would leave the run in rift mode with nothing to end it.
    is_faille_mode = false;
    current_faille_type.clear();
    _elite_spawned_tiers.clear();
    if (const Json* tiers = json_find(rec, "_elite_spawned_tiers"); tiers && tiers->is_array()) {
        // Elements that do not read as an integer are skipped, and the rest keep their order.
        for (const Json& t : *tiers)
            if (std::optional<int64_t> n = json_as_int(t)) _elite_spawned_tiers.push_back(*n);
    }
    run_endergy_gained = json_num(rec, "run_endergy_gained", 0);
    run_matter_gained = json_num(rec, "run_matter_gained", 0);
    _saved_tier_choices.clear();
    if (const Json* offer = json_find(rec, "_saved_tier_choices"); offer && offer->is_array()) {
        for (const Json& c : *offer)
            if (c.is_object()) _saved_tier_choices.push_back(TierBonusOffer::from_json(c));
    }
    // The echo belongs to an open offer, so it is dropped when no saved choice could be read.
    _tier_echo_active = json_bool(rec, "_tier_echo_active", false) && !_saved_tier_choices.empty();

    in_last_stand = json_bool(rec, "in_last_stand", false);
    // Follows the flag just read, ahead of the matrices and equipment loaded further down.
    save_.switch_set_bank(in_last_stand);
    stand_tier = json_int(rec, "stand_tier", 1);
    last_stand_wave = json_int(rec, "last_stand_wave", 1);
    last_stand_absolute_gained = json_num(rec, "last_stand_absolute_gained", 0);
    // The presence of "base_atk" decides for all four base stats. With it, another one that is
    // missing reads as 10; without it, the four are reset together.
    if (json_find(rec, "base_atk")) {
        base_atk = json_num(rec, "base_atk", 10);
        base_hp = json_num(rec, "base_hp", 10);
        base_def = json_num(rec, "base_def", 10);
        base_luck = json_num(rec, "base_luck", 10);
    } else {
        _reset_base_stats();
    }
    // Set to an empty object first, so pickups from an earlier resume cannot stay behind.
    resumed_phase_pickups = Json::object();
    if (const Json* p = json_find(rec, "phase_pickups"); p && p->is_object())
        resumed_phase_pickups = *p;

    _apply_endergy_run_flags();
    _keep_run_room();  // the lists read back are only as large as the checkpoint's
    // Comes after _keep_run_room because the kept records are sized by the capacities of the live
    // lists.
    _keep_checkpoint_files();

    // From here on, state tied to a single moment of play is put back to neutral instead of being
    // read: events, singularity, bosses, timers and invincibility.
    in_special_event = false;
    special_event_kill_progress = 0;
    special_event_ref_tier = 0;
    special_event_rare_name = "8-bits";
    // Cleared so that the first event trigger after a resume is not skipped on account of an event
    // from before it.
    _special_event_bonus_pending = false;
    in_singularity = false;
    elite_pending_mobs.clear();
    run_items_gained.clear();
    boss_active = boss_spawned = false;
    boss_current_hp = boss_max_hp = 0;
    waiting_for_tier_bonus = waiting_for_boss_spawn = false;
    // The second chance's rescue window is the same invincibility, kept in its own flag.
    player_invincible = _rescue_invincible = false;
    hold_active = freeze_active = false;
    hold_timer = freeze_timer = 0;
    is_dead = false;
    enrage_dmg_mult = 1;
    run_resume_disabled = false;
    // The profile holds the matter balance: spending since the checkpoint is already taken
    // off, and matter gained meanwhile (in the run or at the hub) must not be wiped.
    gold = std::max(0.0, save_.gold);

    _load_saved_matrices();
    _load_saved_equipment();
    // Must precede the next line, which caps the hit points at the player_max_hp computed here.
    update_derived_stats();
    // A checkpoint without hit points resumes at full. A saved 120 against a maximum of 100
    // becomes 100.
    player_current_hp = std::min(json_num(rec, "player_current_hp", player_max_hp), player_max_hp);

    // A boss fight is not kept: a met quota on a boss tier calls the boss again, at full hit
    // points.
    if (!in_last_stand && !in_glitch_phase && !in_within_phase && _is_boss_tier() &&
        tier_kill_progress >= static_cast<double>(get_kills_to_advance())) {
        // Set after the boss flags were cleared above; done earlier, the reset would wipe the
        // pending call.
        boss_spawned = true;
        waiting_for_boss_spawn = true;
    }
    return true;
}

}  // namespace velk
