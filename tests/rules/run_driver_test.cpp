// The run driver over the game's own start-up and data: the road of a kill, a boss's defeat and
// the start and resume order, as the run scene and velk-sim meet them.
#include "rules/run_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app/app.h"
#include "engine/scene_tree.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"

using namespace velk;

namespace {

// The game started as a whole on its own data files, with test versions of the platform around it.
// Services is built from the platform and the tree, so it is declared after both and destroyed
// before them. The two pointers are borrowed from the services and end with them.
struct Game {
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
    Platform platform = Platform::for_tests(capture, 11);
    SceneTree tree;
    Services services{platform, &tree};
    SaveManager* save = nullptr;
    GameManager* gm = nullptr;

    Game() {
        // The resources have to be in place before create_services, so that the services find the
        // game's data when they are built.
        platform.resources = std::make_unique<DirResources>(VELK_SOURCE_DIR);
        create_services(services);
        save = &services.get<SaveManager>();
        gm = &services.get<GameManager>();
        tree.step(0);
    }
    // Clears the services while the platform and the tree, which they were built on, still exist.
    ~Game() { services.clear(); }
    // Uses EXPECT because a gtest ASSERT cannot stand in a function that returns a value. A file
    // that fails to load is reported by name, and the test goes on with an empty creature.
    MobData mob(const std::string& file) const {
        std::optional<MobData> m = gm->load_mob_data("resources/mobs/" + file);
        EXPECT_TRUE(m) << file;
        return m.value_or(MobData{});
    }
};

}  // namespace

// Kills the same creature once in each mode. Experience and the kill count come in all five;
// matter is paid in ordinary play alone, and the last stand is the one mode without a drop roll.
TEST(RunDriverKill, EachModePaysWhatTheRoadOfAKillSays) {
    const struct {
        const char* label;
        bool within, glitch, simulation, last_stand;
        bool matter, drops;
    } cases[] = {
        {"ordinary play", false, false, false, false, true, true},
        {"within phase", true, false, false, false, false, true},
        {"glitch phase", false, true, false, false, false, true},
        {"simulation mode", false, false, true, false, false, true},
        {"last stand", false, false, false, true, false, false},
    };
    for (const auto& c : cases) {
        Game g;
        RunDriver driver(g.services);
        driver.start_fresh();
        // The modes are set after start_fresh, because starting a run resets the run's flags and
        // would wipe them.
        g.gm->in_within_phase = c.within;
        g.gm->in_glitch_phase = c.glitch;
        g.save->simulation_mode = c.simulation;
        g.gm->in_last_stand = c.last_stand;
        const MobData quark = g.mob("t1_quark");
        const int64_t kills = g.gm->total_kills;
        const double gold = g.gm->gold;
        int gold_signals = 0, xp_signals = 0, rolls = 0;
        // Declared after the counters, so the connections bound to it end before the counters they
        // write to.
        Lifetime life;
        g.gm->gold_changed.connect(life, [&] { ++gold_signals; });
        g.gm->xp_changed.connect(life, [&] { ++xp_signals; });
        // The callback stands for the drop roll. The driver calls it where drops are allowed, and
        // its return value says the same, so both are checked against the table.
        const bool dropped = driver.creature_killed(quark, [&] { ++rolls; });
        EXPECT_EQ(dropped, c.drops) << c.label;
        EXPECT_EQ(rolls, c.drops ? 1 : 0) << c.label;
        EXPECT_EQ(g.gm->total_kills, kills + 1) << c.label;
        // At least one and not exactly one, leaving room for further signals from the same kill.
        EXPECT_GE(xp_signals, 1) << c.label;
        EXPECT_EQ(g.gm->gold > gold, c.matter) << c.label;
        EXPECT_EQ(gold_signals > 0, c.matter) << c.label;
    }
}

// Three kills in a row separate the signals: an ordinary creature raises neither, an elite raises
// the elite signal, and the storyteller raises that one and also asks for its dialogue with the
// hell number, 6.
TEST(RunDriverKill, AnEliteIsAnnouncedAndTheStorytellerAsksForItsDialogue) {
    Game g;
    RunDriver driver(g.services);
    g.save->hell_level = 6;  // the storyteller of hell 6 is due: none met yet
    driver.start_fresh();
    int elites = 0;
    std::vector<int64_t> dialogues;
    Lifetime life;
    g.gm->elite_mob_killed.connect(life, [&] { ++elites; });
    g.gm->storyteller_dialogue_requested.connect(life, [&](int64_t h) { dialogues.push_back(h); });
    driver.creature_killed(g.mob("t1_quark"));
    EXPECT_EQ(elites, 0);
    driver.creature_killed(g.mob("t10t_elite_guepard"));
    EXPECT_EQ(elites, 1);
    EXPECT_TRUE(dialogues.empty());
    driver.creature_killed(g.mob("t11_elite_storyteller"));
    EXPECT_EQ(elites, 2);
    EXPECT_EQ(dialogues, std::vector<int64_t>{6});
    EXPECT_EQ(g.gm->total_kills, 3);
}

// A boss's defeat takes two calls. boss_killed pays matter and endergy, unlocks the ability and
// rolls the drops at once; boss_death_finished then announces the defeat and moves from tier 2 to
// 3. A caller that leaves out the second call stays on the old tier.
TEST(RunDriverBoss, ABossPaysItsTierInEndergyUnlocksItsAbilityAndThenTheNextTierComes) {
    Game g;
    RunDriver driver(g.services);
    driver.start_fresh();
    g.gm->current_max_tier = 2;
    const MobData boss = g.mob("t2_particule_alpha");
    // Guards the data: the file loaded here must be the boss that the rules name for tier 2.
    ASSERT_EQ(boss.mob_name, g.gm->get_boss_name(2));
    // Brings the fight to its end by hand, at full health and then at zero, since no scene deals
    // the damage.
    g.gm->activate_boss(boss.get_max_hp());
    g.gm->update_boss_hp(0);
    int visuals = 0, defeats = 0, rolls = 0;
    std::vector<int64_t> tiers;
    Lifetime life;
    g.gm->boss_killed_visual.connect(life, [&] { ++visuals; });
    g.gm->boss_defeated.connect(life, [&] { ++defeats; });
    g.gm->tier_advanced.connect(life, [&](int64_t t) { tiers.push_back(t); });
    const double endergy = g.save->endergy.value(), gold = g.gm->gold;
    const int64_t kills = g.gm->total_kills;

    driver.boss_killed(boss, [&] { ++rolls; });
    EXPECT_EQ(visuals, 1);
    EXPECT_EQ(rolls, 1);
    EXPECT_GT(g.gm->gold, gold);
    // Endergy of the current tier, as the rules pay it.
    Game twin;
    // A second game, put on the same tier, works out the expected amount through add_endergy.
    // Comparing the gains rather than the balances keeps the test free of a fixed number and of
    // what each profile held before.
    twin.gm->reset();
    twin.gm->current_max_tier = 2;
    const double twin_before = twin.save->endergy.value();
    twin.gm->add_endergy(2.0);
    EXPECT_GT(g.save->endergy.value(), endergy);
    EXPECT_DOUBLE_EQ(g.save->endergy.value() - endergy, twin.save->endergy.value() - twin_before);
    EXPECT_TRUE(g.save->dash_unlocked);
    EXPECT_EQ(g.gm->total_kills, kills) << "a boss registers no kill";
    EXPECT_EQ(defeats, 0) << "the defeat waits for the death animation";
    EXPECT_TRUE(tiers.empty());

    driver.boss_death_finished();
    EXPECT_EQ(defeats, 1);
    EXPECT_EQ(tiers, std::vector<int64_t>{3});
    EXPECT_EQ(g.gm->current_max_tier, 3);
}

// The matter rule of ordinary kills, applied to bosses. The last stand is absent from the table
// because its boss goes through a call of its own, last_stand_boss_killed.
TEST(RunDriverBoss, ABossPaysNoMatterInTheWithinAndGlitchPhasesAndSimulationMode) {
    const struct {
        const char* label;
        bool within, glitch, simulation, matter;
    } cases[] = {
        {"ordinary play", false, false, false, true},
        {"within phase", true, false, false, false},
        {"glitch phase", false, true, false, false},
        {"simulation mode", false, false, true, false},
    };
    for (const auto& c : cases) {
        Game g;
        RunDriver driver(g.services);
        driver.start_fresh();
        g.gm->current_max_tier = 2;
        g.gm->in_within_phase = c.within;
        g.gm->in_glitch_phase = c.glitch;
        g.save->simulation_mode = c.simulation;
        const double gold = g.gm->gold;
        driver.boss_killed(g.mob("t2_particule_alpha"));
        EXPECT_EQ(g.gm->gold > gold, c.matter) << c.label;
    }
}

// The reverse of a tier boss: this one registers a kill but pays nothing. Exact comparison of the
// doubles is right here, because the balances must not be touched at all.
TEST(RunDriverBoss, TheLastStandBossCountsAKillAndPaysNeitherMatterNorEndergy) {
    Game g;
    RunDriver driver(g.services);
    driver.start_fresh();
    g.gm->in_last_stand = true;
    const double gold = g.gm->gold, endergy = g.save->endergy.value();
    const int64_t kills = g.gm->total_kills;
    driver.last_stand_boss_killed(1, 50.0);
    EXPECT_EQ(g.gm->total_kills, kills + 1);
    EXPECT_EQ(g.gm->gold, gold);
    EXPECT_EQ(g.save->endergy.value(), endergy);
}

// Follows one profile through two starts. The first finds has_played false, gives the projectile
// attack without asking and sets the flag; the second finds it true, begins with no attack and
// leaves a choice pending.
TEST(RunDriverStart, TheVeryFirstRunStartsWithTheBasicShotAndLaterRunsWithAChoice) {
    Game g;
    RunDriver driver(g.services);
    ASSERT_FALSE(g.save->has_played);
    driver.start_fresh();
    EXPECT_FALSE(driver.first_attack_pending());
    EXPECT_EQ(g.gm->unlocked_attacks, std::vector<std::string>{"projectile"});
    EXPECT_TRUE(g.save->has_played);
    // Reads the profile back from storage, so the check after it covers the saved flag and not
    // just the one in memory.
    EXPECT_TRUE(g.save->load_data());
    EXPECT_TRUE(g.save->has_played) << "saved with the profile";

    // The next run: three attacks to choose from, among those still choosable.
    driver.start_fresh();
    EXPECT_TRUE(g.gm->unlocked_attacks.empty());
    ASSERT_TRUE(driver.first_attack_pending());
    const std::vector<std::string> available = g.gm->get_available_attack_choices(true);
    const std::vector<std::string> choices = driver.first_attack_choices();
    // The list is shorter than three when fewer attacks are available; three of five would give 3,
    // two of two would give 2.
    ASSERT_EQ(choices.size(), std::min<size_t>(3, available.size()));
    // A set drops repeats, so equal sizes mean that no attack is offered twice.
    EXPECT_EQ(std::set<std::string>(choices.begin(), choices.end()).size(), choices.size());
    for (const std::string& c : choices)
        EXPECT_NE(std::find(available.begin(), available.end(), c), available.end()) << c;

    // An extra choice bought shows one more.
    g.gm->extra_initial_choices = 1;
    EXPECT_EQ(driver.first_attack_choices().size(), std::min<size_t>(4, available.size()));

    // The pick: the elite attempt once; later picks of the run do nothing here.
    g.gm->unlock_attack(choices.front());
    driver.first_attack_chosen();
    EXPECT_FALSE(driver.first_attack_pending());
    EXPECT_FALSE(driver.free_tier_offer_due()) << "no free offer bought";
}

// Two bought upgrades give two free offers. first_attack_chosen makes the first one due,
// offer_free_tier_bonus opens it, and the pick makes the next one due, so two offers are never
// open together.
TEST(RunDriverStart, FreeTierOffersFollowOneAnotherEachAfterThePickOfThePrevious) {
    Game g;
    // A profile that has played gets the choice of a first attack, which is the step that starts
    // the free offers.
    g.save->has_played = true;
    g.save->endergy_purchases["end_free_tier2"] = 1;
    g.save->endergy_purchases["end_free_tier3"] = 1;
    RunDriver driver(g.services);
    std::vector<std::vector<TierBonusOffer>> offers;
    Lifetime life;
    g.gm->tier_bonus_choices.connect(
        life, [&](const std::vector<TierBonusOffer>& o) { offers.push_back(o); });
    // Passes each pick on to the driver, which is how it learns that the next offer may come.
    g.gm->tier_bonus_chosen.connect(life, [&] { driver.tier_bonus_chosen(); });
    driver.start_fresh();
    const std::vector<std::string> choices = driver.first_attack_choices();
    ASSERT_FALSE(choices.empty());
    g.gm->unlock_attack(choices.front());
    driver.first_attack_chosen();
    ASSERT_TRUE(driver.free_tier_offer_due());
    EXPECT_EQ(driver.free_tier_offers_left(), 2);

    driver.offer_free_tier_bonus();
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_FALSE(driver.free_tier_offer_due()) << "the next one waits for the pick";
    g.gm->apply_tier_bonus(offers[0].front().id.str(),
                           offers[0].front().rarity_or(0));
    ASSERT_TRUE(driver.free_tier_offer_due());
    driver.offer_free_tier_bonus();
    ASSERT_EQ(offers.size(), 2u);
    // Already 0 while the second offer still awaits its pick: an offer counts as used when it
    // opens.
    EXPECT_EQ(driver.free_tier_offers_left(), 0);
    g.gm->apply_tier_bonus(offers[1].front().id.str(),
                           offers[1].front().rarity_or(0));
    EXPECT_FALSE(driver.free_tier_offer_due());

    // A second pick of the first attack does not start them again.
    driver.first_attack_chosen();
    EXPECT_FALSE(driver.free_tier_offer_due());
}

// Resumes from a hand-written checkpoint on tier 2, a boss tier, and checks which of two pending
// things comes first. An open offer goes before a boss that is due, and the boss is called once
// the offer has been picked.
TEST(RunDriverResume, TheOpenOfferComesFirstElseTheBossThatWasDue) {
    const struct {
        const char* label;
        bool open_offer;
        bool quota_met;
        bool offer, boss;
    } cases[] = {
        {"offer open at the boss tier", true, true, true, false},
        {"quota of the boss tier met", false, true, false, true},
        {"boss tier below its quota", false, false, false, false},
    };
    for (const auto& c : cases) {
        Game g;
        RunDriver driver(g.services);
        // A few members are enough, since a restore fills in the others with defaults.
        Json record = {{"current_max_tier", 2}, {"player_level", 3}, {"gold", 40}};
        // The quota of tier 2 is 35 kills, so 35 makes the boss due and 10 does not.
        record["tier_kill_progress"] = c.quota_met ? 35 : 10;
        if (c.open_offer)
            record["_saved_tier_choices"] =
                Json::array({Json{{"id", "atk"}, {"rarity", 0}, {"name_key", "ATK"}}});
        // Written straight to the platform's storage, before any run has been started or saved in
        // this game.
        ASSERT_TRUE(g.platform.data->write(g.save->run_path(), record.dump(), {}));
        int offers = 0, bosses = 0, attack_signals = 0, stats_signals = 0;
        Lifetime life;
        g.gm->tier_bonus_choices.connect(life,
                                         [&](const std::vector<TierBonusOffer>&) { ++offers; });
        g.gm->boss_spawn_needed.connect(life, [&] { ++bosses; });
        g.gm->attack_chosen.connect(life, [&] { ++attack_signals; });
        g.gm->stats_changed.connect(life, [&] { ++stats_signals; });
        // This flag makes start() try the checkpoint instead of a fresh run; start() clears it, so
        // the next start is an ordinary one.
        g.gm->resuming_run = true;
        ASSERT_TRUE(driver.start()) << c.label;
        EXPECT_FALSE(g.gm->resuming_run) << c.label;
        EXPECT_EQ(g.gm->current_max_tier, 2) << c.label;
        EXPECT_EQ(offers, c.offer ? 1 : 0) << c.label;
        // Without an offer the boss is called during start(), so the waiting flag checked below is
        // already false again even in the case where the boss was due.
        EXPECT_EQ(bosses, c.boss ? 1 : 0) << c.label;
        EXPECT_EQ(g.gm->waiting_for_tier_bonus, c.offer) << c.label;
        // With an open offer the boss waits for its pick.
        EXPECT_EQ(g.gm->waiting_for_boss_spawn, c.offer) << c.label;
        if (c.offer) {
            g.gm->apply_tier_bonus("atk", 0);
            EXPECT_EQ(bosses, 1) << "the boss follows the pick";
        }
        // The resume signals the attacks once, so that listeners can take over the restored ones.
        EXPECT_EQ(attack_signals, 1) << c.label;
        EXPECT_GE(stats_signals, 1) << c.label;
        // The record lists no attacks, and still a resumed run does not ask for a first one.
        EXPECT_FALSE(driver.first_attack_pending()) << c.label;
    }
}

// Asking for a resume with nothing stored is not an error: start() returns false, clears the
// request and begins a new run.
TEST(RunDriverResume, WithoutACheckpointTheRunStartsFresh) {
    Game g;
    g.save->has_played = true;
    RunDriver driver(g.services);
    EXPECT_FALSE(driver.resume());
    g.gm->resuming_run = true;
    // A leftover tier, there to show that the fallback really resets the run to tier 1.
    g.gm->current_max_tier = 7;
    EXPECT_FALSE(driver.start());
    EXPECT_FALSE(g.gm->resuming_run);
    EXPECT_EQ(g.gm->current_max_tier, 1);
    EXPECT_TRUE(driver.first_attack_pending());
}
