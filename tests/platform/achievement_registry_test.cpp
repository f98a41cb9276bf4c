// The achievement registry, the unlock hooks and the catch-up.
#include <gtest/gtest.h>

#include "app/app.h"
#include "online/league_seams.h"
#include "platform/achievement_fixture.h"
#include "platform/promo_banner.h"
#include "rules/run_seams.h"

namespace velk::test {
namespace {

using Ids = std::vector<std::string>;

// The fixed positions give the layout: 18 bosses at 0 to 17, 20 hells at 18 to 37 and 11 leagues
// at 38 to 48, which makes 49. Adding or moving an entry shifts the indices after it, so the
// counts and positions here have to change together.
TEST(AchievementRegistry, HoldsBossesThenHellsThenLeaguesWithUniqueIds) {
    AchievementDevice d;
    const auto& reg = d.ach().registry();
    ASSERT_EQ(reg.size(), 49u);
    EXPECT_EQ(reg[0].id, "boss_particule_alpha");
    EXPECT_EQ(reg[17].id, "boss_storyteller");
    EXPECT_EQ(reg[18].id, "hell_01");
    EXPECT_EQ(reg[37].id, "hell_20");
    EXPECT_EQ(reg[38].id, "league_subatomic");
    EXPECT_EQ(reg[48].id, "league_infinite");
    std::set<std::string> ids, console_ids;
    for (auto& e : reg) {
        ids.insert(e.id);
        EXPECT_EQ(e.points, 20);
        EXPECT_EQ(e.icon, e.id + ".png");
        // This has to be an ASSERT, because the at() below throws for an id without a console id.
        ASSERT_TRUE(d.ach().play_ids.count(e.id)) << e.id;
        console_ids.insert(d.ach().play_ids.at(e.id));
    }
    EXPECT_EQ(ids.size(), 49u);
    EXPECT_EQ(console_ids.size(), 49u) << "one console id per achievement";
    // Since the loop found each registry id in the map, an equal size also shows that the map
    // holds no key outside the registry.
    EXPECT_EQ(d.ach().play_ids.size(), 49u);
    // An unknown id gives back an empty entry rather than an error.
    EXPECT_TRUE(d.ach().get_entry("nope").empty());
    EXPECT_EQ(d.ach().get_entry("hell_07").number, 7);
    EXPECT_EQ(d.ach().get_entry("boss_deus").boss_name, "Everything and Nothing Deus");
}

// The list is cumulative: a tier returns its own league and those below it. Tier 1 is below the
// first league, tier 2 already covers two leagues, and tier 47 covers all 11.
TEST(AchievementRegistry, LeagueIdsForTier) {
    AchievementDevice d;
    EXPECT_TRUE(d.ach().league_ids_for_tier(1).empty());
    EXPECT_EQ(d.ach().league_ids_for_tier(2), (Ids{"league_subatomic", "league_atomic"}));
    EXPECT_EQ(d.ach().league_ids_for_tier(7),
              (Ids{"league_subatomic", "league_atomic", "league_molecular"}));
    EXPECT_EQ(d.ach().league_ids_for_tier(47).size(), 11u);
}

// Unlocking hell n proves that hells 1 to n-1 were completed, so 2 gives hell_01 alone. The hook
// returns just the new ids: 30 would prove 29 hells, the registry stops at 20, and hell_01 is
// already owned, which leaves 19.
TEST(AchievementHooks, HellUnlocksEveryCompletedHellUpToTwenty) {
    AchievementDevice d;
    EXPECT_TRUE(d.ach().on_hell_unlocked(1).empty());
    EXPECT_EQ(d.ach().on_hell_unlocked(2), Ids{"hell_01"});
    Ids all = d.ach().on_hell_unlocked(30);
    ASSERT_EQ(all.size(), 19u);
    EXPECT_EQ(all.front(), "hell_02");
    EXPECT_EQ(all.back(), "hell_20");
    EXPECT_EQ(d.save().achievements_unlocked.size(), 20u);
}

TEST(AchievementHooks, BossNameMustMatchExactlyAndIsRecordedOnce) {
    AchievementDevice d;
    // An empty name, a different case and a trailing space all fail to match. A name that matches
    // no boss must leave no trace, neither in the boss list nor in the achievements.
    for (const char* bad : {"", "luna", "Luna "}) {
        EXPECT_FALSE(d.ach().on_boss_defeated(bad)) << bad;
    }
    EXPECT_TRUE(d.save().bosses_defeated.empty());
    EXPECT_TRUE(d.save().achievements_unlocked.empty());

    EXPECT_TRUE(d.ach().on_boss_defeated("Luna"));
    EXPECT_EQ(d.save().achievements_unlocked, Ids{"boss_luna"});
    const int writes = d.writes();
    EXPECT_FALSE(d.ach().on_boss_defeated("Luna"));
    EXPECT_EQ(d.save().bosses_defeated, Ids{"Luna"});
    EXPECT_EQ(d.writes(), writes) << "a boss beaten again saves nothing";
}

// The return value tells whether an achievement was newly unlocked, not whether the name was new.
// Here it is false although the name is added and saved, so a caller can't use it to learn if
// anything was recorded.
TEST(AchievementHooks, ABossWhoseAchievementIsOwnedAlreadyIsStillRecordedAndSaved) {
    AchievementDevice d;
    ASSERT_TRUE(d.ach().unlock("boss_luna"));
    const int writes = d.writes();
    EXPECT_FALSE(d.ach().on_boss_defeated("Luna"));
    EXPECT_EQ(d.save().bosses_defeated, Ids{"Luna"});
    EXPECT_EQ(d.save().achievements_unlocked, Ids{"boss_luna"});
    EXPECT_EQ(d.writes(), writes + 1) << "the new name is saved";
}

TEST(AchievementHooks, LeaguesStayLockedBeforeTheFirstSimulation) {
    AchievementDevice d;
    // With no completed simulation even tier 10 gives nothing, and the refused calls leave nothing
    // behind that unlocks later by itself. The hooks have to be called again once the count is 1.
    EXPECT_TRUE(d.ach().on_pvp_tier(10).empty());
    EXPECT_FALSE(d.ach().on_pool_joined());
    d.save().simulations_completed = 1;
    EXPECT_TRUE(d.ach().on_pool_joined());
    // Tier 7 stands for three leagues, but joining the pool has just unlocked league_subatomic, so
    // only the other two are new.
    EXPECT_EQ(d.ach().on_pvp_tier(7), (Ids{"league_atomic", "league_molecular"}));
}

TEST(AchievementHooks, NothingUnlocksInASpeedrunButTheBossNameIsKept) {
    AchievementDevice d;
    d.save().speedrun_active = true;
    // Three simulations lift the league condition, so the speedrun alone can be what keeps the
    // league hooks empty.
    d.save().simulations_completed = 3;
    EXPECT_FALSE(d.ach().unlock("boss_adn"));
    EXPECT_TRUE(d.ach().on_hell_unlocked(5).empty());
    EXPECT_TRUE(d.ach().on_pvp_tier(10).empty());
    EXPECT_FALSE(d.ach().on_pool_joined());
    EXPECT_FALSE(d.ach().on_boss_defeated("ADN"));
    // The three simulations and the recorded ADN would be evidence for the catch-up outside a
    // speedrun. It has to check the speedrun too, or it would hand out what the hooks held back.
    EXPECT_TRUE(d.ach().catch_up().empty());
    EXPECT_TRUE(d.save().achievements_unlocked.empty());
    EXPECT_EQ(d.save().bosses_defeated, Ids{"ADN"});
}

TEST(AchievementHooks, UnknownIdsAreSkippedAndTheRestGoesOn) {
    AchievementDevice d;
    EXPECT_FALSE(d.ach().unlock("boss_nobody"));
    EXPECT_TRUE(d.logged("[Achievements] Id inconnu : boss_nobody"));
    EXPECT_TRUE(d.ach().unlock("boss_adn"));
    // A repeated unlock also returns false, as an unknown id does, but for a known id that is
    // already owned.
    EXPECT_FALSE(d.ach().unlock("boss_adn"));
}

// ---- The catch-up as a pure function of its three records

struct CatchUpCase {
    const char* name;
    // The three records go to compute_catch_up in this order: the profile in play, the other
    // profile, then what both share together with the live backend values.
    Json active;
    Json inactive;
    Json globals;
    // Compared as a vector, so the order of the ids counts as well as their presence.
    Ids expected;
};

TEST(AchievementCatchUp, ProvesWhatTheRecordsShow) {
    AchievementDevice d;
    const Json none = Json::object();
    const std::vector<CatchUpCase> cases = {
        {"best tier 3", {{"best_tier_reached", 3}}, none, none, {"boss_particule_alpha"}},
        {"best tier 2 is not above", {{"best_tier_reached", 2}}, none, none, {}},
        {"two simulations, tier 1, no pool",
         {{"simulations_completed", 2}},
         none,
         none,
         {"boss_le_soleil", "boss_galaxy"}},
        {"two simulations and a pool id",
         {{"simulations_completed", 2}, {"cloud_pool_id", "p1"}},
         none,
         none,
         {"boss_le_soleil", "boss_galaxy", "league_subatomic"}},
        {"live pool of the backend",
         {{"simulations_completed", 1}},
         none,
         {{"pool_id", "today"}},
         {"boss_le_soleil", "league_subatomic"}},
        {"live tier of the backend raises the saved one",
         {{"simulations_completed", 1}, {"cloud_pvp_tier", 2}},
         none,
         {{"pvp_tier", 7}},
         {"boss_le_soleil", "league_subatomic", "league_atomic", "league_molecular"}},
        {"hells (and the boss of the first hell)",
         {{"hell_max_unlocked", 3}},
         none,
         none,
         {"hell_01", "hell_02", "boss_deus"}},
        {"flags count only as true booleans",
         {{"dash_unlocked", 1}, {"tentacle_unlocked", "true"}, {"vif_unlocked", true}},
         none,
         none,
         {"boss_corvette_capitaine"}},
        {"mistyped numbers take their defaults",
         {{"best_tier_reached", "30"}, {"hell_max_unlocked", nullptr}},
         none,
         none,
         {}},
        {"the other profile's evidence",
         none,
         {{"best_tier_reached", 3}, {"hell_max_unlocked", 2}},
         none,
         {"hell_01", "boss_particule_alpha", "boss_deus"}},
        {"globals",
         none,
         none,
         {{"quests_unlocked", true},
          {"dev_final_dialogue_seen", true},
          {"bosses_defeated", {"Luna", "nobody", "Luna"}}},
         {"boss_terra", "boss_storyteller", "boss_luna"}},
        {"no repeats across profiles",
         {{"best_tier_reached", 3}},
         {{"dash_unlocked", true}},
         {{"bosses_defeated", {"Particule Alpha"}}},
         {"boss_particule_alpha"}},
    };
    // One device can serve all the cases because each result depends on the records passed in, not
    // on earlier cases. For example, a saved tier of 2 with a live tier of 7 counts as 7 and gives
    // three leagues, while a best tier written as the text "30" falls back to its default and
    // proves nothing.
    for (const auto& c : cases)
        EXPECT_EQ(d.ach().compute_catch_up(c.active, c.inactive, c.globals), c.expected) << c.name;
}

TEST(AchievementCatchUp, TheBackendsLivePoolAndTierNeverApplyToTheOtherProfile) {
    AchievementDevice d;
    const Json evidence = {{"simulations_completed", 1}};
    // Tier 12 and a pool id would add leagues if they were applied to the other profile, which has
    // its one simulation done. The active profile they belong to is empty, without a simulation,
    // so they prove nothing there either.
    const Json globals = {{"pvp_tier", 12}, {"pool_id", "today"}};
    Ids as_active = d.ach().compute_catch_up(evidence, Json::object(), Json::object());
    Ids as_inactive = d.ach().compute_catch_up(Json::object(), evidence, globals);
    EXPECT_EQ(as_active, Ids{"boss_le_soleil"});
    // The live pool and tier apply to the (empty) active profile, not to the other one.
    EXPECT_EQ(as_inactive, Ids{"boss_le_soleil"});
}

TEST(AchievementCatchUp, LiveCatchUpUnlocksOnceWithoutBanners) {
    AchievementDevice d;
    d.save().best_tier_reached = 9;
    d.save().simulations_completed = 1;
    // The fake league's tier is read only while its profile counts as loaded, so both fields are
    // needed for the two league ids below.
    d.league.profile_loaded = true;
    d.league.tier = 2;
    Ids first = d.ach().catch_up();
    EXPECT_EQ(first, (Ids{"boss_particule_alpha", "boss_adn", "boss_tardigrade", "boss_le_soleil",
                          "league_subatomic", "league_atomic"}));
    // The first pass stored its unlocks in the save, so the same evidence yields nothing new.
    EXPECT_TRUE(d.ach().catch_up().empty());
    // Without a loaded online profile the backend's tier does not count.
    AchievementDevice e;
    e.save().simulations_completed = 1;
    e.league.tier = 9;
    EXPECT_EQ(e.ach().catch_up(), Ids{"boss_le_soleil"});
}

// The run rules reach the hooks only through their seam in the registry of the started game.
TEST(AchievementHooks, TheStartedGameOffersTheHooksThroughTheRunRulesSeam) {
    Platform platform = Platform::for_tests();
    SceneTree tree;
    Services services(platform, &tree);
    create_services(services);
    AchievementEvents* events = services.find<AchievementEvents>();
    ASSERT_NE(events, nullptr);
    // The cast turns the concrete object into its AchievementEvents base, so both pointers name
    // the same subobject. Equality proves that the seam leads to the one registered Achievements
    // and not to a second instance with its own state.
    EXPECT_EQ(events, static_cast<AchievementEvents*>(&services.get<Achievements>()));
    EXPECT_TRUE(services.has<PromoBanner>());
    EXPECT_TRUE(events->on_boss_defeated("Luna"));
    EXPECT_EQ(events->on_hell_unlocked(3), (Ids{"hell_01", "hell_02"}));
    SaveManager& save = services.get<SaveManager>();
    EXPECT_EQ(save.bosses_defeated, std::vector<std::string>{"Luna"});
    EXPECT_EQ(save.achievements_unlocked, (Ids{"boss_luna", "hell_01", "hell_02"}));
    // No AchievementDevice does the teardown here, so the test empties the registry itself while
    // the tree and the platform still exist.
    services.clear();
}

// The league side of the backend client reaches the same achievements through its own seam.
TEST(AchievementHooks, TheStartedGameOffersTheLeagueHooks) {
    Platform platform = Platform::for_tests();
    SceneTree tree;
    Services services(platform, &tree);
    create_services(services);
    LeagueAchievements* league = services.find<LeagueAchievements>();
    ASSERT_NE(league, nullptr);
    SaveManager& save = services.get<SaveManager>();
    league->on_pool_joined(false);  // no league before the first simulation
    EXPECT_TRUE(save.achievements_unlocked.empty());
    save.simulations_completed = 1;
    league->on_pool_joined(false);
    // The pool has already given league_subatomic. Tier 2 covers that league and league_atomic, so
    // this call adds just the second one.
    league->on_pvp_tier(2, false);
    EXPECT_EQ(save.achievements_unlocked, (Ids{"league_subatomic", "league_atomic"}));
    services.clear();
}

}  // namespace
}  // namespace velk::test
