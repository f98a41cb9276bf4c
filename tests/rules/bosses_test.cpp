/*
 * Checks what follows from a beaten boss: its name, the unlocks it grants, and whether the run
 * goes to the next tier, into a glitch phase, or to an ending. A test sets the saved progress on
 * an ArcRig, attaches an Outcome to record the game's signals, brings a boss to zero with fight or
 * sets the state by hand, and then calls on_boss_defeated. The saved fields, the recorded events
 * and the rig's achievement and quest records are then compared. The last test covers the
 * simulation reset, which starts the run over and strips the profile down to what may be kept.
 */
#include "rules/bosses.h"

#include <gtest/gtest.h>

#include "rules/run_arcs_rig.h"

using namespace velk;
using velk::test::ArcRig;

namespace {

// Records the order of the boss outcome's announcements.
struct Outcome {
    std::vector<std::string> events;
    // Kept apart from `events`, so an unlock does not disturb the exact event lists. The tier 2
    // boss, for instance, also unlocks the dash, yet its events are just the defeat and the new
    // tier.
    std::vector<std::pair<std::string, std::string>> unlocks;
    int offers = 0;

    // The handlers hold `this`, so an Outcome must not be copied or moved, and no signal may fire
    // after it is gone. It hears only what is announced after its construction, which is why the
    // tests create it after reset.
    explicit Outcome(GameManager& gm) {
        gm.boss_defeated.connect([this] { events.push_back("boss_defeated"); });
        gm.glitch_phase_started.connect([this] { events.push_back("glitch"); });
        gm.glitch_wave_advanced.connect(
            [this](int64_t w) { events.push_back("glitch_wave " + std::to_string(w)); });
        gm.tier_advanced.connect(
            [this](int64_t t) { events.push_back("tier " + std::to_string(t)); });
        gm.deus_cinematic_started.connect([this] { events.push_back("cinematic"); });
        gm.storyteller_boss_requested.connect([this] { events.push_back("storyteller_boss"); });
        gm.storyteller_final_dialogue_requested.connect(
            [this] { events.push_back("final_dialogue"); });
        gm.rate_popup_requested.connect([this] { events.push_back("rate"); });
        gm.boss_ability_unlocked.connect([this](const std::string& title, const std::string& text) {
            unlocks.emplace_back(title, text);
        });
        gm.tier_bonus_choices.connect([this](const std::vector<TierBonusOffer>&) { ++offers; });
    }
};

// A fight at `tier` with its quota met and the boss down to 0.
void fight(GameManager& gm, int64_t tier) {
    // The tier goes in first, so the quota is asked for with that tier in place. Nothing here
    // reports the defeat; the caller does that with on_boss_defeated.
    gm.current_max_tier = tier;
    gm.tier_kill_progress = static_cast<double>(gm.get_kills_to_advance());
    gm.boss_spawned = true;
    gm.activate_boss(1000);
    gm.update_boss_hp(0);
}

}  // namespace

TEST(BossNames, FollowTheTierAndThePathOfTheRun) {
    // Some tiers have a boss only on a path: tier 11 gives an empty name with no path and a
    // different name on each of the two. Tier 3 shows the empty name on a path as well.
    const struct {
        int64_t tier;
        Path path;
        const char* boss;
    } cases[] = {
        {2, Path::NONE, "Particule Alpha"},
        {6, Path::MER, "ADN"},
        {11, Path::NONE, ""},
        {11, Path::MER, "Corvette du Capitaine"},
        {11, Path::TERRE, "Tank du Capitaine"},
        {14, Path::MER, "Porte-Avions"},
        {14, Path::TERRE, "Titan Mecanique"},
        {3, Path::TERRE, ""},
        {33, Path::NONE, "Multivers"},
        {34, Path::MER, "Everything and Nothing Deus"},
    };
    ArcRig rig;
    for (const auto& c : cases) {
        // One rig serves all rows, because the path and the tier passed in are the only things
        // that vary.
        rig.gm().chosen_path = c.path;
        EXPECT_EQ(rig.gm().get_boss_name(c.tier), c.boss) << c.tier;
    }
}

TEST(BossUnlocks, EachFlagIsSetOnceAndOnlyWhenItsConditionHolds) {
    const struct {
        int64_t tier;
        Path path;
        int64_t sims;
        bool sim_mode;
        int64_t hell;
        bool speedrun;
        // A pointer to the profile field, so each row names the flag it checks and one loop can
        // test them all.
        bool ProfileRecord::*flag;
        bool expect_set;
        const char* title;
    } cases[] = {
        {2, Path::NONE, 0, false, 0, false, &ProfileRecord::dash_unlocked, true, "DASH"},
        {8, Path::NONE, 0, false, 0, false, &ProfileRecord::endergy_upgrades_unlocked, true,
         "ENDERGY"},
        {11, Path::TERRE, 0, false, 0, false, &ProfileRecord::rebond_unlocked, true, "ATK_REBOND"},
        {11, Path::MER, 0, false, 0, false, &ProfileRecord::vif_unlocked, true, "ATK_VIF"},
        {18, Path::NONE, 0, false, 0, false, &ProfileRecord::quests_unlocked, true, "QUESTS"},
        {18, Path::NONE, 0, false, 0, true, &ProfileRecord::quests_unlocked, false, nullptr},
        {28, Path::NONE, 2, false, 0, false, &ProfileRecord::stars_unlocked, false, nullptr},
        {28, Path::NONE, 3, true, 0, false, &ProfileRecord::stars_unlocked, false, nullptr},
        {28, Path::NONE, 3, false, 0, false, &ProfileRecord::stars_unlocked, true, "ATK_STARS"},
        {33, Path::NONE, 4, false, 0, false, &ProfileRecord::alcoves_unlocked, false, nullptr},
        {33, Path::NONE, 4, false, 1, false, &ProfileRecord::alcoves_unlocked, true, "ATK_ALCOVES"},
    };
    for (const auto& c : cases) {
        // Each row needs a new rig, since a flag set by an earlier row would suppress the
        // announcement of a later one.
        ArcRig rig;
        GameManager& gm = rig.gm();
        Outcome out(gm);
        gm.chosen_path = c.path;
        rig.save->simulations_completed = c.sims;
        rig.save->simulation_mode = c.sim_mode;
        rig.save->hell_level = c.hell;
        rig.save->speedrun_active = c.speedrun;
        gm._check_boss_unlock(c.tier);
        // The refused rows each sit next to a granted one that differs in one condition. Tier 28
        // needs 3 completed simulations outside simulation mode, tier 33 needs a hell level above
        // 0 at 4 simulations, and tier 18 grants no quests during a speedrun.
        EXPECT_EQ(rig.save->*c.flag, c.expect_set) << c.tier;
        if (c.title) {
            ASSERT_EQ(out.unlocks.size(), 1u) << c.tier;
            EXPECT_EQ(out.unlocks[0].first, c.title);
            // Only the prefix of the text key is checked, so the wording keys may vary per unlock.
            EXPECT_TRUE(out.unlocks[0].second.starts_with("UNLOCK_"));
            // Beaten again: nothing more.
            gm._check_boss_unlock(c.tier);
            EXPECT_EQ(out.unlocks.size(), 1u) << c.tier;
        } else {
            EXPECT_TRUE(out.unlocks.empty()) << c.tier;
        }
    }
}

TEST(BossUnlocks, LunaAsksForARatingEveryTimeUnlessHidden) {
    ArcRig rig;
    GameManager& gm = rig.gm();
    Outcome out(gm);
    // The unlock at tier 16 is held back by its flag after the first time, but the rating request
    // has no such memory: two calls give one unlock and two requests.
    gm._check_boss_unlock(16);
    gm._check_boss_unlock(16);
    EXPECT_TRUE(rig.save->sets_unlocked);
    EXPECT_EQ(out.unlocks.size(), 1u);
    EXPECT_EQ(out.events, (std::vector<std::string>{"rate", "rate"}));
    rig.save->hide_rate_popup = true;
    gm._check_boss_unlock(16);
    EXPECT_EQ(out.events.size(), 2u);
}

TEST(BossOutcome, ByTierRealityAndHell) {
    enum class Next { TIER, GLITCH, CINEMATIC, STORYTELLER };
    // The tier that opens the glitch phase rises with the completed simulations: 20 at 0, 24 at 1,
    // 28 at 2 and 33 at 3. Below that number a boss simply leads on, as tier 20 does after one
    // simulation. Simulation mode brings the glitch back at tier 33 with 4 completed, and turns
    // the ending at tier 34 into a normal advance.
    const struct {
        int64_t tier, sims;
        bool sim_mode;
        int64_t hell;
        Next next;
    } cases[] = {
        {2, 0, false, 0, Next::TIER},          {20, 0, false, 0, Next::GLITCH},
        {20, 1, false, 0, Next::TIER},         {24, 1, false, 0, Next::GLITCH},
        {24, 2, false, 0, Next::TIER},         {28, 2, false, 0, Next::GLITCH},
        {33, 3, false, 0, Next::GLITCH},       {33, 4, true, 0, Next::GLITCH},
        {33, 4, false, 0, Next::TIER},         {34, 4, false, 0, Next::CINEMATIC},
        {34, 4, false, 7, Next::CINEMATIC},    {34, 4, true, 0, Next::TIER},
        {34, 4, false, 20, Next::STORYTELLER},
    };
    for (const auto& c : cases) {
        ArcRig rig;
        GameManager& gm = rig.gm();
        rig.save->simulations_completed = c.sims;
        rig.save->simulation_mode = c.sim_mode;
        rig.save->hell_level = c.hell;
        rig.save->dev_hells_met = {6, 12, 20};
        gm.reset();
        // Saves the run before the fight, so that finding no checkpoint in the ending rows means
        // it was removed, not that there never was one.
        gm.save_run_state();
        Outcome out(gm);
        fight(gm, c.tier);
        gm.on_boss_defeated();
        const std::string label = "tier " + std::to_string(c.tier) + " sims " +
                                  std::to_string(c.sims) + " hell " + std::to_string(c.hell);
        // These checks hold for every outcome: the boss state and the kill progress are cleared,
        // and the defeat is counted exactly once for the quest and once for the achievements.
        EXPECT_FALSE(gm.boss_active) << label;
        EXPECT_FALSE(gm.boss_spawned) << label;
        EXPECT_DOUBLE_EQ(gm.tier_kill_progress, 0) << label;
        EXPECT_EQ(rig.meta.quests["kill_bosses"], 1) << label;
        ASSERT_EQ(rig.achievements.bosses.size(), 1u) << label;
        EXPECT_EQ(rig.achievements.bosses[0], gm.get_boss_name(c.tier)) << label;
        switch (c.next) {
            case Next::TIER:
                // Beating tier 2 must give tier 3, one bonus offer and nothing else in the event
                // list.
                EXPECT_EQ(gm.current_max_tier, c.tier + 1) << label;
                EXPECT_EQ(out.events, (std::vector<std::string>{
                                          "boss_defeated", "tier " + std::to_string(c.tier + 1)}))
                    << label;
                EXPECT_EQ(out.offers, 1) << label;
                break;
            case Next::GLITCH:
                // The tier stays where it is while the glitch phase begins at wave 1. The bonus
                // offer is still made, as it is on a normal advance.
                EXPECT_EQ(gm.current_max_tier, c.tier) << label;
                EXPECT_TRUE(gm.in_glitch_phase) << label;
                EXPECT_EQ(gm.glitch_wave, 1) << label;
                EXPECT_EQ(out.events,
                          (std::vector<std::string>{"boss_defeated", "glitch", "glitch_wave 1"}))
                    << label;
                EXPECT_EQ(out.offers, 1) << label;
                // Entering the glitch phase opens the way out of the simulation, except at tier 33
                // in simulation mode.
                EXPECT_EQ(rig.save->sim_exit_available, !(c.tier == 33 && c.sim_mode)) << label;
                EXPECT_EQ(rig.save->soleil_ever_killed, c.tier == 20) << label;
                break;
            case Next::CINEMATIC:
            case Next::STORYTELLER:
                EXPECT_FALSE(rig.save->has_run_save()) << label;
                EXPECT_TRUE(gm.run_resume_disabled) << label;
                EXPECT_EQ(out.events.front(), "boss_defeated") << label;
                // Only the first and last events are pinned for the endings, so announcements in
                // between may change freely.
                EXPECT_EQ(out.events.back(),
                          c.next == Next::CINEMATIC ? "cinematic" : "storyteller_boss")
                    << label;
                EXPECT_EQ(gm.storyteller_boss_active, c.next == Next::STORYTELLER) << label;
                if (c.next == Next::STORYTELLER) {
                    EXPECT_DOUBLE_EQ(gm._storyteller_boss_hp, 1500);
                }
                // Hell 0 opens hell 1, hell 7 opens 8 and hell 20 opens 21.
                EXPECT_EQ(rig.save->hell_max_unlocked, c.hell == 0 ? 1 : c.hell + 1) << label;
                // The run is over, so there is nothing left to spend a tier bonus on.
                EXPECT_EQ(out.offers, 0) << label;
                break;
        }
    }
}

TEST(BossOutcome, TheWorldsEndInHellUnlocksTheNextHellAndTheSpeedrunOnce) {
    ArcRig rig;
    GameManager& gm = rig.gm();
    rig.save->simulations_completed = 4;
    rig.save->hell_level = 5;
    // The hell being played is also the highest one open, so the win must raise the limit from 5
    // to 6 and report 6 to the achievements.
    rig.save->hell_max_unlocked = 5;
    gm.reset();
    Outcome out(gm);
    fight(gm, 34);
    gm.on_boss_defeated();
    EXPECT_EQ(rig.save->hell_max_unlocked, 6);
    EXPECT_EQ(rig.achievements.hells, (std::vector<int64_t>{6}));
    EXPECT_TRUE(rig.save->speedrun_unlocked);
    ASSERT_EQ(out.unlocks.size(), 1u);
    EXPECT_EQ(out.unlocks[0].first, "SPEEDRUN_BTN");

    // Once more at the top hell: nothing new is unlocked, no checkpoint comes back.
    rig.save->hell_level = 100;
    // Hell 100 is the ceiling: the limit does not become 101, and neither the achievements nor the
    // unlocks get another entry.
    rig.save->hell_max_unlocked = 100;
    fight(gm, 34);
    gm.on_boss_defeated();
    EXPECT_EQ(rig.save->hell_max_unlocked, 100);
    EXPECT_EQ(rig.achievements.hells.size(), 1u);
    EXPECT_EQ(out.unlocks.size(), 1u);
    // A tier bonus normally writes a checkpoint. The ended run must not, or a finished run could
    // be resumed; reset lifts this bar for the next one.
    gm._trigger_tier_bonus(true);
    EXPECT_FALSE(rig.save->has_run_save()) << "the ended run writes no checkpoint";

    gm.reset();
    gm._trigger_tier_bonus();
    EXPECT_TRUE(rig.save->has_run_save()) << "the next run checkpoints again";
}

TEST(BossOutcome, TheStorytellerBossStoresTheSnapshotOnceAndChainsTheFinalDialogue) {
    ArcRig rig;
    GameManager& gm = rig.gm();
    gm.reset();
    gm.unlocked_attacks = {"projectile"};
    // Sets the state directly instead of winning at tier 34 first. While it is set, the defeat
    // counts under the name Storyteller rather than the name of the tier's boss.
    gm.storyteller_boss_active = true;
    Outcome out(gm);
    gm.activate_boss(3000);
    gm.on_boss_defeated();
    EXPECT_EQ(rig.achievements.bosses, (std::vector<std::string>{"Storyteller"}));
    EXPECT_FALSE(gm.storyteller_boss_active);
    EXPECT_EQ(rig.save->dev_finish_snapshot["attacks"], Json::array({"projectile"}));
    EXPECT_EQ(out.events, (std::vector<std::string>{"boss_defeated", "final_dialogue"}));
    // This flag makes the end of the dialogue start the cinematic. The caller must therefore
    // report that end through complete_storyteller_final, or the ending stops after the dialogue.
    EXPECT_TRUE(gm._deus_cinematic_after_final);

    gm.complete_storyteller_final();
    EXPECT_EQ(out.events.back(), "cinematic");

    // A second completion keeps the first build and goes straight to the cinematic.
    gm.unlocked_attacks = {"orbit"};
    // The flag was cleared by the first defeat and has to be set again. The stored snapshot now
    // marks the fight as already won, so the dialogue is skipped and the projectile build is not
    // overwritten by orbit.
    gm.storyteller_boss_active = true;
    gm.on_boss_defeated();
    EXPECT_EQ(rig.save->dev_finish_snapshot["attacks"], Json::array({"projectile"}));
    EXPECT_EQ(out.events.back(), "cinematic");
    EXPECT_FALSE(gm._deus_cinematic_after_final);
}

TEST(BossOutcome, AMissingBossDefinitionDoesNotBlockTheTier) {
    ArcRig rig;
    GameManager& gm = rig.gm();
    gm.reset();
    gm.current_max_tier = 2;
    // 35 kills fill the quota of tier 2, after which the game waits for a boss. If the quota grew
    // beyond that, the assertion below would stop the test here.
    for (int i = 0; i < 35; ++i) gm.register_kill(2);
    ASSERT_TRUE(gm.waiting_for_boss_spawn);
    // Stands for a boss that cannot be created. The tier advances from 2 to 3 as after a win, but
    // no defeat is credited to the achievements, and a log line names the boss and the tier.
    gm.on_boss_unavailable();
    EXPECT_EQ(gm.current_max_tier, 3);
    EXPECT_FALSE(gm.boss_spawned);
    EXPECT_FALSE(gm.waiting_for_boss_spawn);
    EXPECT_TRUE(rig.achievements.bosses.empty());
    EXPECT_TRUE(rig.capture->contains("[Boss] no definition for \"Particule Alpha\" at tier 2"));
}

TEST(SimulationReset, KeepsOnlyEternalItemsWithTheirRealityLevels) {
    ArcRig rig;
    GameManager& gm = rig.gm();
    SaveManager& s = *rig.save;
    // Holds both kinds of item: those with "eternel" in their id survive the reset, the photon
    // element and the lithium core do not.
    s.collected_equipment_ids = {"elem_photon", "elem_eternel_colere", "noyau_lithium",
                                 "noyau_eternel_orgueil"};
    s.collected_matrix_ids = {"matrix_adn", "matrix_pvp_planetaire"};
    s.equipped_noyau_id = "noyau_lithium";
    s.equipped_coeur_id = "coeur_fer";
    // The kept element sits in the second slot behind one that is removed, which shows whether the
    // reset shifts the slots or just empties them.
    s.equipped_element_ids = {"elem_photon", "elem_eternel_colere", "", "", "", "", "", ""};
    s.equipped_matrix_id = "matrix_pvp_planetaire";
    // Two levels belong to items that survive and two to items that do not. Only the surviving
    // pair, with levels 3 and 1, may remain.
    s.equipment_reality_levels = {{"elem_photon", 2},
                                  {"elem_eternel_colere", 3},
                                  {"matrix_pvp_planetaire", 1},
                                  {"matrix_adn", 2}};
    s.element_slots_unlocked = 5;
    s.attack_slots_unlocked = 4;
    s.gold = 5000;
    s.sim_exit_available = true;
    s.simulations_completed = 1;
    // Gold is held both in the save and in the running game, so the reset has to clear the two
    // together.
    gm.gold = 5000;
    // The reset is called from the middle of a glitch phase at tier 24, so it must also end that
    // phase and return the run to tier 1.
    gm.in_glitch_phase = true;
    gm.glitch_wave = 6;
    gm.current_max_tier = 24;

    gm.perform_simulation_reset();
    EXPECT_EQ(s.simulations_completed, 2);
    EXPECT_FALSE(s.sim_exit_available);
    EXPECT_EQ(s.collected_equipment_ids,
              (std::vector<std::string>{"elem_eternel_colere", "noyau_eternel_orgueil"}));
    EXPECT_EQ(s.collected_matrix_ids, (std::vector<std::string>{"matrix_pvp_planetaire"}));
    // The equipped matrix goes back to the base one even though matrix_pvp_planetaire stays in the
    // collection. Being kept does not mean staying equipped.
    EXPECT_EQ(s.equipped_matrix_id, "matrix_base");
    EXPECT_EQ(s.equipped_noyau_id, "");
    EXPECT_EQ(s.equipped_coeur_id, "");
    EXPECT_EQ(s.equipped_element_ids[0], "");
    // The surviving element keeps its position: slot 0 is emptied and slot 1 is unchanged,
    // although the number of unlocked slots falls from 5 to 1.
    EXPECT_EQ(s.equipped_element_ids[1], "elem_eternel_colere");
    EXPECT_EQ(
        s.equipment_reality_levels,
        (std::map<std::string, int64_t>{{"elem_eternel_colere", 3}, {"matrix_pvp_planetaire", 1}}));
    EXPECT_EQ(s.element_slots_unlocked, 1);
    EXPECT_EQ(s.attack_slots_unlocked, 2);
    EXPECT_DOUBLE_EQ(s.gold, 0);
    EXPECT_DOUBLE_EQ(gm.gold, 0);
    EXPECT_FALSE(gm.in_glitch_phase);
    EXPECT_EQ(gm.current_max_tier, 1);

    // During a speedrun the same call must leave the count at 2; a second increment would make it
    // 3.
    s.speedrun_active = true;
    gm.perform_simulation_reset();
    EXPECT_EQ(s.simulations_completed, 2) << "nothing during a speedrun";
}
