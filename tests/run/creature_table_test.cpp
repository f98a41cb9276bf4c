// The creature table and the pick of the next creature in every mode.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "run/creature_table.h"
#include "run/run_fixture.h"

using namespace velk;

namespace {
// A run environment with a filled table. The base class is built first, so the run manager is
// ready when the constructor loads the fixed list and then the phase creatures. The fixed seed
// makes the draws repeat from one test run to the next.
struct TableEnv : test::RunEnv {
    CreatureTable table;
    Random rng{11};
    TableEnv() {
        table._load_mob_database(gm());
        table._ensure_glitch_mobs_loaded(gm());
    }
    // Names drawn in `n` picks, with their counts.
    std::map<std::string, int> draw(int n = 400) {
        // A pick that yields no creature is left out, so the counts can add up to less than n. The
        // pick returns an index, not a pointer, and it is looked up after the call because a pick
        // may itself add entries to the table.
        std::map<std::string, int> seen;
        for (int i = 0; i < n; ++i)
            if (auto idx = table._get_random_mob(gm(), save(), rng, services->log()))
                ++seen[table.mobs[*idx].mob_name];
        return seen;
    }
    // Goes back from names to tiers through the table. A name listed in several tiers contributes
    // all of them.
    std::set<int64_t> tiers(const std::map<std::string, int>& seen) {
        std::set<int64_t> out;
        for (auto& [name, n] : seen)
            for (const MobData& m : table.mobs)
                if (m.mob_name == name) out.insert(m.tier);
        return out;
    }
};
}  // namespace

TEST(CreatureTable, HoldsTheFixedListThenThePhaseCreaturesOnce) {
    TableEnv env;
    size_t phase = 0;
    std::set<std::string> names99;
    for (const MobData& m : env.table.mobs)
        if (m.tier == 99) {
            ++phase;
            EXPECT_TRUE(names99.insert(m.mob_name).second) << "doubled: " << m.mob_name;
        }
    // The total below splits into these 26 and the 131 of the fixed list, so adding a creature to
    // either means changing the numbers here, and the 131 in the log text of the last test.
    EXPECT_EQ(phase, 26u);
    EXPECT_EQ(env.table.mobs.size(), 157u);
    // Filling again adds nothing.
    env.table._ensure_glitch_mobs_loaded(env.gm());
    EXPECT_EQ(env.table.mobs.size(), 157u);
}

TEST(CreatureTable, NormalPlayOffersTheTierAndTheOneBeforeWithoutBosses) {
    TableEnv env;
    GameManager& gm = env.gm();
    gm.current_max_tier = 1;
    // Comparing whole sets checks both directions: no foreign tier turns up, and each offered tier
    // is drawn at least once in 400 picks.
    EXPECT_EQ(env.tiers(env.draw()), (std::set<int64_t>{1}));
    gm.current_max_tier = 2;
    auto seen = env.draw();
    EXPECT_EQ(env.tiers(seen), (std::set<int64_t>{1, 2}));
    EXPECT_EQ(seen.count("Particule Alpha"), 0u) << "the tier-2 boss comes only on its arrival";
    for (int64_t tier : {6, 8, 16, 20, 24, 28, 33}) {
        gm.current_max_tier = tier;
        EXPECT_EQ(env.draw(200).count(gm.get_boss_name(tier)), 0u) << tier;
    }
}

TEST(CreatureTable, PathsSeparateSeaAndLandAndSpaceKeepsOnlyTheArmadaOfThePath) {
    TableEnv env;
    GameManager& gm = env.gm();
    // Takes the first entry with that name; an unknown name counts as having no path.
    auto path_of = [&](const std::string& name) {
        for (const MobData& m : env.table.mobs)
            if (m.mob_name == name) return m.path_tag;
        return MobData::PathTag::NONE;
    };
    gm.current_max_tier = 10;
    gm.chosen_path = Path::NONE;
    for (auto& [name, n] : env.draw()) EXPECT_EQ(path_of(name), MobData::PathTag::NONE) << name;
    gm.chosen_path = Path::TERRE;
    // A chosen path excludes the other path's creatures but still lets untagged ones through,
    // hence the check for inequality.
    for (auto& [name, n] : env.draw()) EXPECT_NE(path_of(name), MobData::PathTag::MER) << name;
    gm.current_max_tier = 15;
    gm.chosen_path = Path::MER;
    auto seen = env.draw(800);
    for (auto& [name, n] : seen)
        if (path_of(name) != MobData::PathTag::NONE) {
            EXPECT_EQ(name, "Armada Chasseur");
        }
    // The loop skips untagged names, so this one is checked separately.
    EXPECT_EQ(seen.count("Armada de chasseurs"), 0u);
}

TEST(CreatureTable, HellOnlyCreaturesNeedAHellAndDarkMultiversReplacesAFifthOfMultivers) {
    TableEnv env;
    GameManager& gm = env.gm();
    SaveManager& save = env.save();
    std::set<std::string> hell_only;
    for (const MobData& m : env.table.mobs)
        if (m.hard_mode_only) hell_only.insert(m.mob_name);
    // Sweeps all the normal tiers before the hell level is raised below, since the same save
    // serves both halves.
    for (int64_t tier = 1; tier <= 34; ++tier) {
        gm.current_max_tier = tier;
        for (auto& [name, n] : env.draw(60)) EXPECT_EQ(hell_only.count(name), 0u) << name;
    }
    save.hell_level = 1;
    gm.current_max_tier = 34;
    auto seen = env.draw(4000);
    // Guards the division below. Indexing the map adds a missing name with count 0, so a name that
    // was not drawn does no harm here.
    ASSERT_GT(seen["Multivers"] + seen["Dark Multivers"], 0);
    const double share =
        double(seen["Dark Multivers"]) / double(seen["Multivers"] + seen["Dark Multivers"]);
    // With 2000 picks of the two together, about 400 should be the dark one; the tolerance accepts
    // 280 to 520.
    EXPECT_NEAR(share, 0.2, 0.06);
    // The hell level is still 1, so the tier alone keeps the creature out here.
    gm.current_max_tier = 33;
    EXPECT_EQ(env.draw(800).count("Dark Multivers"), 0u);
}

TEST(CreatureTable, PickPrecedenceEliteThenEventThenWithinThenGlitch) {
    TableEnv env;
    GameManager& gm = env.gm();
    MobData elite;
    elite.mob_name = "Queued Elite";
    elite.tier = 1;
    elite.is_elite = true;
    gm.elite_pending_mobs.push_back(elite);
    // All three phases are on at once, so the queued elite has to win against each of them.
    gm.in_special_event = gm.in_within_phase = gm.in_glitch_phase = true;
    auto first = env.table._get_random_mob(gm, env.save(), env.rng, env.services->log());
    ASSERT_TRUE(first);
    EXPECT_EQ(env.table.mobs[*first].mob_name, "Queued Elite");
    // The pick uses up the queue entry, which also leaves the loop below free of elites.
    EXPECT_TRUE(gm.elite_pending_mobs.empty());

    struct Case {
        bool event, within, glitch;
        std::set<std::string> allowed;
    };
    // The flags drop out from the highest precedence down, so each row shows which phase takes
    // over next. A row lists what may appear; it does not demand that every name is drawn.
    const Case cases[] = {
        {true, true, true, {"0", "1", "8-bits"}},
        {false, true, true, {"Paradoxe", "Anomalie"}},
        {false, false, true, {"0", "1", "0 Absolu", "1 Absolu"}},
    };
    gm.special_event_rare_name = "8-bits";
    for (const Case& c : cases) {
        gm.in_special_event = c.event;
        gm.in_within_phase = c.within;
        gm.in_glitch_phase = c.glitch;
        for (auto& [name, n] : env.draw(300)) EXPECT_EQ(c.allowed.count(name), 1u) << name;
    }
}

TEST(CreatureTable, AnEmptyWithinPoolLoadsItsTwoCreaturesDirectly) {
    TableEnv env;
    GameManager& gm = env.gm();
    // Emptying the pool by hand leaves 157 - 26 = 131 entries, the number the log line must
    // report.
    std::erase_if(env.table.mobs, [](const MobData& m) { return m.tier == 99; });
    gm.in_within_phase = true;
    auto got = env.table._get_random_mob(gm, env.save(), env.rng, env.services->log());
    ASSERT_TRUE(got);
    EXPECT_TRUE(env.table.mobs[*got].mob_name == "Paradoxe" || env.table.mobs[*got].mob_name == "Anomalie");
    EXPECT_EQ(env.count_log("[Within] pool empty! Loading faille mobs directly. DB has 131 entries"), 1);
    // Later picks find them in the table.
    env.table._get_random_mob(gm, env.save(), env.rng, env.services->log());
    // Still one message after a second pick: the first one put its creatures into the table, so
    // the pool is no longer empty.
    EXPECT_EQ(env.count_log("pool empty"), 1);
    // No pool at all in the glitch phase gives no creature.
    gm.in_within_phase = false;
    // Clears out the creatures the earlier pick added as well. The within flag has to be off by
    // now, because that phase comes before the glitch phase and would load its own creatures
    // again.
    std::erase_if(env.table.mobs, [](const MobData& m) { return m.tier == 99; });
    gm.in_glitch_phase = true;
    EXPECT_FALSE(env.table._get_random_mob(gm, env.save(), env.rng, env.services->log()));
}
