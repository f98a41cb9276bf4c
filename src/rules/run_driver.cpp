/*
 * Turns the moments of a run (its start, the first pick, kills, boss deaths) into an ordered
 * series of calls and signals on GameManager, with the profile and the optional MetaRules beside
 * it. A start restores a checkpoint or resets the run. Free offers then travel through three
 * fields: how many are left, whether one is due, and whether the next waits for a pick. The caller
 * polls the due flag, opens the offer and reports the pick, which makes the next one due.
 */
#include "rules/run_driver.h"

#include <algorithm>

#include "engine/services.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "rules/meta_progression.h"
#include "rules/meta_rules.h"

namespace velk {

namespace {
constexpr const char* STORYTELLER_ELITE = "Storyteller";
constexpr const char* BASIC_SHOT = "projectile";
}  // namespace

RunDriver::RunDriver(Services& services)
    : services_(services), gm_(services.get<GameManager>()), save_(services.get<SaveManager>()) {}

// ---- Start

bool RunDriver::start() {
    // Read and cleared before the attempt, so a checkpoint that fails to load falls through to a
    // fresh run and a later start does not try it again.
    const bool resuming = gm_.resuming_run;
    gm_.resuming_run = false;
    if (resuming && resume()) return true;
    start_fresh();
    return false;
}

void RunDriver::start_fresh() {
    gm_.reset();
    free_offer_due_ = free_offer_on_pick_ = false;
    free_offers_left_ = 0;
    if (!save_.has_played) {
        // The very first run starts with the basic shot: no choice, elite or free offer.
        first_attack_pending_ = false;
        // The pending flag is already down, so a first_attack_chosen call that comes with this
        // unlock returns at once.
        gm_.unlock_attack(BASIC_SHOT);
        save_.has_played = true;
        save_.save_data();
        return;
    }
    first_attack_pending_ = true;
}

bool RunDriver::restore() {
    if (!gm_.restore_run_state()) return false;
    // Cleared before resume emits attack_chosen: a handler that calls first_attack_chosen then
    // does nothing, and the resumed run gets no second elite attempt or free offers.
    first_attack_pending_ = free_offer_due_ = free_offer_on_pick_ = false;
    free_offers_left_ = 0;
    return true;
}

bool RunDriver::resume() {
    if (!restore()) return false;
    // The HUD rebuilds its attack slots and stats, the player redraws.
    gm_.attack_chosen.emit();
    gm_.stats_changed.emit();
    resume_pending_choice();
    return true;
}

void RunDriver::resume_pending_choice() {
    if (!gm_._saved_tier_choices.empty()) {
        gm_._trigger_tier_bonus(true);
        return;
    }
    gm_.waiting_for_tier_bonus = false;
    if (gm_.waiting_for_boss_spawn) {
        // Lowered before the signal, so a handler that raises it again is not overwritten.
        gm_.waiting_for_boss_spawn = false;
        gm_.boss_spawn_needed.emit();
    }
}

// ---- First attack and free offers

std::vector<std::string> RunDriver::first_attack_choices() {
    std::vector<std::string> choices = gm_.get_available_attack_choices(true);
    if (choices.empty()) return choices;
    services_.random().shuffle(choices);
    // With one extra choice keep is 4, so the first four of the shuffled list stay. The floor of 0
    // matters because a negative count cast to size_t would ask resize for a huge list.
    const int64_t keep = std::max<int64_t>(0, FIRST_CHOICE_COUNT + gm_.extra_initial_choices);
    if (static_cast<int64_t>(choices.size()) > keep) choices.resize(static_cast<size_t>(keep));
    return choices;
}

void RunDriver::first_attack_chosen() {
    if (!first_attack_pending_) return;
    first_attack_pending_ = false;
    gm_._try_spawn_elite();
    MetaRules* meta = services_.find<MetaRules>();
    // With 2 free offers the first is due now. Showing it leaves 1 and waits for the pick; that
    // pick makes the second due; showing the second leaves 0, and its pick changes nothing here.
    free_offers_left_ = meta ? meta->counters().get_free_tier_bonus_count() : 0;
    free_offer_due_ = free_offers_left_ > 0;
}

void RunDriver::offer_free_tier_bonus() {
    free_offer_due_ = false;
    if (free_offers_left_ <= 0) return;
    --free_offers_left_;
    // The next offer follows the pick of this one.
    free_offer_on_pick_ = free_offers_left_ > 0;
    gm_._trigger_tier_bonus(true);
}

void RunDriver::tier_bonus_chosen() {
    if (!free_offer_on_pick_) return;
    free_offer_on_pick_ = false;
    free_offer_due_ = free_offers_left_ > 0;
}

// ---- The road of a kill

bool RunDriver::kills_pay_matter(bool boss) const {
    // These three void the matter of bosses too; the last stand below voids only that of other
    // creatures.
    if (gm_.in_within_phase || gm_.in_glitch_phase || save_.simulation_mode) return false;
    return boss || !gm_.in_last_stand;
}

bool RunDriver::creature_killed(const MobData& def, int64_t tier, double xp_value,
                                double gold_value, const DropRoll& roll_drops) {
    if (def.is_elite) {
        gm_.elite_mob_killed.emit();
        if (def.mob_name == STORYTELLER_ELITE) {
            const RunArcMeta* arcs = gm_.run_arc_meta();
            // Without arcs the level is -1, and 0 or less asks for no dialogue.
            const int64_t hell = arcs ? arcs->get_next_storyteller_hell() : -1;
            if (hell > 0) gm_.storyteller_dialogue_requested.emit(hell);
        }
    }
    gm_.register_kill(tier);
    gm_.add_xp(xp_value);
    if (kills_pay_matter()) gm_.add_gold(gold_value);
    // Read after register_kill and the gains, so the drops follow the run's state as those calls
    // leave it.
    const bool drops = !gm_.in_last_stand;
    if (drops && roll_drops) roll_drops();
    return drops;
}

bool RunDriver::creature_killed(const MobData& def, const DropRoll& roll_drops) {
    return creature_killed(def, def.tier, def.get_xp_value(), def.get_gold_value(), roll_drops);
}

void RunDriver::roll_metacoins() {
    if (MetaRules* meta = services_.find<MetaRules>()) meta->meta().drops.try_metacoin_boss_drop();
}

void RunDriver::boss_killed(const MobData& /*boss*/, double xp_value, double gold_value,
                            const DropRoll& roll_drops) {
    gm_.boss_killed_visual.emit();
    roll_metacoins();
    gm_.add_xp(xp_value);
    if (kills_pay_matter(true)) gm_.add_gold(gold_value);
    if (roll_drops) roll_drops();
    // Taken once, so the endergy and the unlock check work on the same tier: a boss at tier 7
    // passes 7 to both.
    const int64_t tier = gm_.current_max_tier;
    gm_.add_endergy(static_cast<double>(tier));
    gm_._check_boss_unlock(tier);
}

void RunDriver::boss_killed(const MobData& boss, const DropRoll& roll_drops) {
    boss_killed(boss, boss.get_xp_value(), boss.get_gold_value(), roll_drops);
}

void RunDriver::last_stand_boss_killed(int64_t tier, double xp_value) {
    gm_.boss_killed_visual.emit();
    roll_metacoins();
    gm_.add_xp(xp_value);
    // The kill comes last here, after the experience, while creature_killed registers it first.
    gm_.register_kill(tier);
}

void RunDriver::boss_death_finished() {
    gm_.on_boss_defeated();
}

}  // namespace velk
