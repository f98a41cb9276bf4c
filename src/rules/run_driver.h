#pragma once
// RunDriver: the rules' side of a run as the run scene lives it, kept in one place so that the
// scene and the headless `velk-sim` play the same road of a kill, the same boss defeat and the
// same start and resume order. It holds no field objects: drops, effects, sounds, spawns and
// the end-of-frame deferrals stay with its caller, which calls in at the moments named below.
// The checkpoint's exploration-pickup record (`GameManager::phase_pickup_source`) stays a seam
// the caller sets.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "profile/mob_data.h"

namespace velk {

class GameManager;
class SaveManager;
class Services;

class RunDriver {
public:
    // How long a fallen boss plays its death before `boss_death_finished`.
    static constexpr double BOSS_DEATH_ANIMATION = 1.2;
    // Attacks offered at the first choice, before `extra_initial_choices`.
    static constexpr int64_t FIRST_CHOICE_COUNT = 3;

    // The caller's matrix and equipment rolls, run at their place in the road of a kill.
    using DropRoll = std::function<void()>;

    // Needs GameManager and SaveManager in `services`; the meta rules are optional.
    explicit RunDriver(Services& services);

    // ---- Start
    // The run scene's start: reads and clears `resuming_run`, resumes when it was set and a
    // checkpoint loads, else starts fresh. True when the run was resumed.
    bool start();
    // A fresh run: `reset`, then on the very first run the basic shot (and `has_played` saved)
    // with no choice to come; otherwise the first attack choice becomes pending.
    void start_fresh();
    // Resumes the checkpoint: `restore_run_state`, `attack_chosen` and `stats_changed`, then the
    // pending choice (`resume_pending_choice`). False, with nothing changed, when none loads.
    bool resume();
    // The two halves of `resume`, for a caller that defers the second to the end of its frame.
    bool restore();
    // The open offer of the checkpoint first; else, when the checkpoint was written after a boss
    // tier's quota was met, `boss_spawn_needed`.
    void resume_pending_choice();

    // ---- First attack and free offers of a fresh run
    bool first_attack_pending() const { return first_attack_pending_; }
    // The attacks to offer: those still choosable (starting attacks excluded), shuffled with the
    // run's random source, the first 3 + `extra_initial_choices`. Empty when none is left; the
    // choice then stays pending.
    std::vector<std::string> first_attack_choices();
    // Called from the caller's `attack_chosen` handler: acts once, while the first choice is
    // pending (the elite attempt and the free tier-bonus offers).
    void first_attack_chosen();
    // A free tier-bonus offer is due: the caller shows it (`offer_free_tier_bonus`) at the end
    // of its frame.
    bool free_tier_offer_due() const { return free_offer_due_; }
    int64_t free_tier_offers_left() const { return free_offers_left_; }
    void offer_free_tier_bonus();
    // Called from the caller's `tier_bonus_chosen` handler: the next free offer falls due.
    void tier_bonus_chosen();

    // ---- The road of a kill
    // A creature other than a boss died: the elite's signal and storyteller dialogue, the kill,
    // its experience, its matter outside the within and glitch phases, simulation mode and a
    // last stand, and (outside a last stand) the caller's drop rolls. `tier`, `xp_value` and
    // `gold_value` are the creature's own, which phases and stands scale. True when the drops
    // were due.
    bool creature_killed(const MobData& def, int64_t tier, double xp_value, double gold_value,
                         const DropRoll& roll_drops = {});
    // The same with the record's own tier and values.
    bool creature_killed(const MobData& def, const DropRoll& roll_drops = {});
    // A tier or storyteller boss died: `boss_killed_visual`, the metacoin roll, its experience,
    // its matter outside the within and glitch phases and simulation mode, the caller's drops,
    // endergy of the current tier and the boss's unlocks. Its death animation follows, then
    // `boss_death_finished`.
    void boss_killed(const MobData& boss, double xp_value, double gold_value,
                     const DropRoll& roll_drops = {});
    void boss_killed(const MobData& boss, const DropRoll& roll_drops = {});
    // A last-stand boss died: `boss_killed_visual`, the metacoin roll, its experience and its
    // kill (which ends the singularity); no matter, drops or endergy, and no defeat to follow.
    void last_stand_boss_killed(int64_t tier, double xp_value);
    // The boss's death animation ended (the scene skips it for a boss it removed earlier).
    void boss_death_finished();

    // Whether a kill pays matter now (`boss`: the boss rule, which a last stand does not void).
    bool kills_pay_matter(bool boss = false) const;

private:
    void roll_metacoins();

    Services& services_;
    GameManager& gm_;
    SaveManager& save_;
    bool first_attack_pending_ = false;
    bool free_offer_due_ = false;
    bool free_offer_on_pick_ = false;
    int64_t free_offers_left_ = 0;
};

}  // namespace velk
