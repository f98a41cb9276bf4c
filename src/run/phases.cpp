// The run scene's answers to the phases that the rules start and end: the glitch phase, special
// events and rifts, the within phase and the waves, intro and singularities of the last stands.
// Each clears the field and the enrage clock and sets the spawn budget in its own order.
#include "run/phases.h"

#include <cstdio>

#include "engine/log.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "rules/game_manager.h"
#include "rules/phases_events.h"
#include "run/run_hud.h"
#include "run/run_rules.h"
#include "run/run_scene.h"

namespace velk {

// Averages the creatures of one tier, leaving out the named boss, and scales the result. Two
// creatures with 100 and 300 hit points and a factor of 2 give k = 2 / 2 = 1, so 400. An empty
// boss name excludes nobody.
EventBaseStats special_event_stats(const std::vector<MobData>& mobs, int64_t ref_tier,
                                   const std::string& boss_name, double mult) {
    EventBaseStats sum{0, 0, 0, 0};
    int n = 0;
    for (const MobData& m : mobs) {
        if (m.tier != ref_tier || (!boss_name.empty() && m.mob_name == boss_name)) continue;
        sum.hp += m.get_max_hp();
        sum.dmg += m.get_damage();
        sum.xp += m.get_xp_value();
        sum.gold += m.get_gold_value();
        ++n;
    }
    // Avoids a division by zero; the fallback is returned as it is, without `mult`.
    if (n == 0) return EVENT_FALLBACK_STATS;
    const double k = mult / n;
    return {sum.hp * k, sum.dmg * k, sum.xp * k, sum.gold * k};
}

// The sum is a double, so the mean keeps its fraction: levels 10 and 11 give 10.5. The fallback
// level stands in when no creature matches.
double within_base_level(const std::vector<MobData>& mobs, const std::string& boss_name) {
    double sum = 0;
    int n = 0;
    for (const MobData& m : mobs) {
        if (m.tier != WITHIN_BASE_TIER || (!boss_name.empty() && m.mob_name == boss_name)) continue;
        sum += double(m.level);
        ++n;
    }
    return n ? sum / n : WITHIN_FALLBACK_LEVEL;
}

std::string wave_absolute_text(int64_t wave, double multiplier) {
    char buf[64];
    // Wave 10 with 1.5 gives "Wave 10 : x1.5 Absolute". The cast matches %d, and snprintf cuts the
    // text at the buffer's size.
    std::snprintf(buf, sizeof buf, "Wave %d : x%.1f Absolute", int(wave), multiplier);
    return buf;
}

// Only marks the creatures; their removal comes at the end of the frame. No kill is reported from
// here, so a cleared field pays no rewards or drops. With the flag set, living elites stay, but an
// elite already dead is cleared too.
void RunScene::_free_field(bool keep_living_elites) {
    for_each_enemy([keep_living_elites](Enemy& e) {
        if (keep_living_elites && e.is_alive && e.is_elite()) return;
        e.is_alive = false;
        e._mark_leaving();
    });
}

// ---- Glitch

void RunScene::_on_glitch_phase_started() {
    _clear_enrage();
    // Must come before the opening spawns, or the new creatures would be marked for removal with
    // the old ones.
    _free_field();
    pending_spawns = 0;
    // Beyond the creature cap: the budget of the frame step applies again afterwards.
    for (int i = 0; i < PHASE_OPENING_SPAWNS; ++i) _spawn_enemy_offscreen();
}

void RunScene::_on_glitch_wave_advanced(int64_t /*wave*/) {
    // A new wave resets the enrage only; the field and the spawn budget carry on.
    _clear_enrage();
}

// ---- Special events and rifts

void RunScene::_compute_special_event_stats() {
    const int64_t ref = gm_.special_event_ref_tier;
    // A rift takes the multiplier of its own type, any other special event the common one.
    const double mult = gm_.is_faille_mode ? gm_._get_faille_data(gm_.current_faille_type).stat_mult
                                           : SPECIAL_EVENT_STAT_MULT;
    const EventBaseStats s = special_event_stats(table_.mobs, ref, gm_.get_boss_name(ref), mult);
    gm_.special_event_base_hp = s.hp;
    gm_.special_event_base_dmg = s.dmg;
    gm_.special_event_base_xp = s.xp;
    gm_.special_event_base_gold = s.gold;
}

void RunScene::_on_special_event_started() {
    _clear_enrage();
    // The base values are stored in the game manager before the opening spawns, so the event's
    // first creatures do not appear ahead of them.
    _compute_special_event_stats();
    _free_field(true);
    pending_spawns = 0;
    if (BackgroundManager* bg = bg_manager()) bg->enter_special_event();
    for (int i = 0; i < PHASE_OPENING_SPAWNS; ++i) _spawn_enemy_offscreen();
}

void RunScene::_on_special_event_ended() {
    _clear_enrage();
    if (BackgroundManager* bg = bg_manager()) bg->exit_special_event();
    _free_field(true);
    pending_spawns = 0;
    for (int i = 0; i < EVENT_CLOSING_SPAWNS; ++i) _spawn_enemy_offscreen();
}

// ---- Within

void RunScene::_compute_within_base_stats() {
    // The boss of the base tier is left out so that its level does not shift the mean.
    gm_.within_base_level = within_base_level(table_.mobs, gm_.get_boss_name(WITHIN_BASE_TIER));
}

void RunScene::_on_within_phase_started() {
    game_over = false;
    _clear_enrage();
    _free_field();
    pending_spawns = 0;
    _compute_within_base_stats();
    if (BackgroundManager* bg = bg_manager()) bg->enter_within_phase();
    Logger& log = services_.log();
    log.info("[Within] spawning " + std::to_string(PHASE_OPENING_SPAWNS) +
             " enemies, mob_database size=" + std::to_string(table_.mobs.size()));
    int placed = 0;
    for (int i = 0; i < PHASE_OPENING_SPAWNS; ++i) {
        // A failed spawn is logged and not retried, so fewer creatures than planned may be placed.
        if (_spawn_enemy_offscreen())
            ++placed;
        else
            log.info("[Within] _get_random_mob returned null at i=" + std::to_string(i));
    }
    // The child count can exceed the number placed, because creatures freed above may still be
    // waiting for removal.
    log.info("[Within] spawned=" + std::to_string(placed) +
             " enemies_count=" + std::to_string(enemies_->child_count()));
}

void RunScene::_on_within_wave_advanced(int64_t /*wave*/) {
    _clear_enrage();
}

// ---- Last stands

void RunScene::end_last_stand_intro(bool offer_first_attack) {
    // Makes a second call harmless: the bonuses are placed and the attack is offered once per
    // intro.
    if (!_ls_intro_active) return;
    _ls_intro_active = false;
    tier_timer = 0;
    // Pickups from a resumed run are restored once, then emptied, so a later intro spawns new
    // ones.
    if (gm_.resumed_phase_pickups.is_object() && !gm_.resumed_phase_pickups.empty()) {
        _restore_phase_bonuses(gm_.resumed_phase_pickups);
        gm_.resumed_phase_pickups = Json::object();
    } else {
        _spawn_phase_bonuses();
    }
    if (!offer_first_attack) return;
    // Queued rather than called here, so the choice comes after the timer and the bonuses are set.
    defer([](RunScene& s) { s._trigger_initial_attack_choice(); });
}

void RunScene::_on_last_stand_intro_done() {
    end_last_stand_intro(true);
}

void RunScene::_on_last_stand_attack_chosen() {
    // Only the first choice opens the spawn budget; without this latch, each later attack choice
    // would reset it in mid-wave.
    if (ls_first_attack_seen_) return;
    ls_first_attack_seen_ = true;
    pending_spawns = static_cast<int>(gm_.get_last_stand_kills_needed());
}

void RunScene::_on_last_stand_wave_complete(int64_t wave) {
    _clear_enrage();
    // Wave 0 needs its own test, since 0 leaves no remainder and would pass as a pickup wave.
    if (wave <= 0 || wave % LAST_STAND_PICKUP_WAVE_INTERVAL != 0) return;
    _spawn_phase_bonuses();
    _show_wave_absolute_message(wave, gm_.get_wave_abs_multiplier());
}

void RunScene::_show_wave_absolute_message(int64_t wave, double multiplier) {
    if (RunHud* h = hud_.get())
        h->add<CentredMessage>(wave_absolute_text(wave, multiplier), 28.0, THEME_YELLOW, 6, 1.5,
                               0.5);
}

void RunScene::_on_singularity_started() {
    _clear_enrage();
    _free_field();
    // With the old budget dropped, no creature still owed from the wave follows the boss onto the
    // field.
    pending_spawns = 0;
    _spawn_last_stand_boss();
}

void RunScene::_on_singularity_ended() {
    _clear_enrage();
    // The boss goes too, in the middle of its death animation.
    _free_field();
    // Set after the clearing, this gives the next wave a full budget of the kills it needs.
    pending_spawns = static_cast<int>(gm_.get_last_stand_kills_needed());
}

}  // namespace velk
