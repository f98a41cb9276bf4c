/*
 * Checks that the rule services work together once they are registered in one container. Most
 * tests build a small set of services on the game's data files, act through one service and look
 * for the effect in another, such as a purchase that reaches the game manager's counters. Others
 * run the full start-up instead. Quest progress has its own path: it changes the profile in memory
 * at once, and the write to disk waits for the next frame or for shutdown.
 */
#include "rules/meta_rules.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/app.h"
#include "engine/data_dir.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "online/firebase.h"
#include "profile/save_manager.h"
#include "rules/attack_catalogue.h"
#include "rules/endergy_economy.h"
#include "rules/game_manager.h"
#include "rules/meta_metacoins.h"

using namespace velk;

namespace {

// The services in start-up order on the game's own data.
struct Game {
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
    Platform platform = Platform::for_tests(capture);
    SceneTree tree;
    // Declared after the platform and the tree it is built from, so it is also destroyed before
    // them, as C++ destroys members in reverse order.
    Services services;
    // These pointers do not own anything. They end with the services, so they must not be used
    // after services.clear().
    SaveManager* save;
    GameManager* gm;
    MetaRules* rules;
    // The tree is optional; only the test that steps frames asks for one.
    explicit Game(bool with_tree = false) : services(platform, with_tree ? &tree : nullptr) {
        // This has to come before the page table is loaded below, because that load reads through
        // the services' resources.
        platform.resources = std::make_unique<DirResources>(VELK_SOURCE_DIR);
        save = &services.emplace<SaveManager>(services);
        auto& pages = services.emplace<EndergyPageTable>(
            EndergyPageTable::load(services.resources(), services.log()));
        // Registers the same page table under a second type, so both lookups reach one object.
        services.add_ref<EndergyUpgradeTable>(pages);
        gm = &services.emplace<GameManager>(services);
        services.emplace<EndergyEconomy>(*save, pages, services.log());
        rules = &services.emplace<MetaRules>(services);
    }
};

}  // namespace

// A purchase in the economy and a grant in the shop must each arrive at the game manager, with one
// signal apiece.
TEST(MetaRulesWiring, PurchasesAndGrantsReachGameManager) {
    Game g;
    int counters = 0, coins = 0;
    g.gm->run_counters_changed.connect([&] { ++counters; });
    g.gm->metacoins_changed.connect([&] { ++coins; });

    g.save->endergy = 1e6;
    ASSERT_TRUE(g.services.get<EndergyEconomy>().buy_endergy_upgrade("end_reroll", 50));
    EXPECT_EQ(g.gm->rerolls_remaining, 1);
    EXPECT_EQ(counters, 1);

    g.rules->meta().metacoins.grant_metacoins(3);
    EXPECT_EQ(g.save->metacoins, 3);
    EXPECT_EQ(coins, 1);
}

// Choosing the node spends 10 of the 100 points, and the game manager must then see its bonus of
// 5. The summary counts spent points too, so its total does not fall.
TEST(MetaRulesWiring, TreeBonusesAndSummaryGoThroughTheSeams) {
    Game g;
    g.save->absolute = 100;
    ASSERT_TRUE(g.rules->meta().absolute.abs_buy_choice("overall", "dmg"));
    EXPECT_DOUBLE_EQ(g.gm->abs_overall_bonus("dmg"), 5.0);
    const SaveSummary s = g.save->summarize_save(g.save->save_object());
    EXPECT_DOUBLE_EQ(s.absolute_total, 100.0);  // 90 unspent + 10 spent
}

// The same result as one page with a base of 300 in the rate table, but reached here from the real
// data files.
TEST(MetaRulesWiring, NewProfileEarnsFivePerHour) {
    Game g;
    EXPECT_EQ(g.rules->meta().passive.get_passive_endergy_rate(), 5);
}

TEST(MetaRulesWiring, RunRulesReadMetacoinValuesAndTheStoryteller) {
    Game g;
    g.save->metacoin_upgrades = {{"damage", 5}, {"crit_cap", 1}, {"flat_drop", 2}};
    g.save->dev_hells_met = {6, 12, 13};
    g.save->hell_level = 14;
    // Level 5 gives 1 + 5 x 0.1 = 1.5, the same ladder as in the shop itself.
    EXPECT_DOUBLE_EQ(g.rules->metacoin_mult("damage"), 1.5);
    EXPECT_DOUBLE_EQ(g.rules->get_crit_cap(), 199.0);
    EXPECT_TRUE(g.rules->metacoins_unlocked());
    EXPECT_EQ(g.rules->get_next_storyteller_hell(), 14);
    // The run's arcs read these values through their own seam, which the rules fill themselves.
    EXPECT_EQ(g.services.find<RunArcMeta>(), static_cast<RunArcMeta*>(g.rules));
    // The stored flat_drop level supplies 2 of these 4, so the drop amount itself is the other 2.
    EXPECT_EQ(g.rules->get_metacoin_drop_amount() + g.rules->get_metacoin_flat_drop_level(), 4);
    g.rules->grant_metacoins(3);
    EXPECT_EQ(g.save->metacoins, 3);
    // A new profile's speedrun payout bases: the first page and the first node.
    EXPECT_DOUBLE_EQ(g.rules->endergy_page_cost(), 300.0);
    // An empty profile object must price the first page just as the new save does.
    EXPECT_DOUBLE_EQ(g.rules->endergy_page_cost_for(Json::object()), 300.0);
    EXPECT_NEAR(g.rules->abs_node_cost(), 142.0679, 1e-4);
}

TEST(MetaRulesWiring, CombatRulesReadTheMetaHalfThroughTheirSeam) {
    Game g;
    g.save->metacoin_upgrades = {{"crit_cap", 1}};
    EXPECT_DOUBLE_EQ(g.gm->get_crit_cap(), 199.0);
    g.save->quests_unlocked = true;
    // The unlock comes first: on a locked save the reset would draw nothing, and reading the first
    // id below would be out of range.
    g.rules->meta().quests.check_quest_reset();
    const std::string id = g.save->daily_quest_ids[0];
    g.gm->advance_quest(id, 2);
    EXPECT_EQ(g.rules->meta().quests.get_quest_progress(id, false), 2);
}

TEST(MetaRulesWiring, QuestAdvancesOfOneFrameShareOneProfileWrite) {
    Game g(true);
    // The test platform keeps its files in memory and counts the writes, which makes delayed
    // saving visible.
    auto& files = static_cast<MemoryDataDir&>(*g.platform.data);
    g.save->quests_unlocked = true;
    g.rules->meta().quests.check_quest_reset();
    const std::string id = g.save->daily_quest_ids[0];
    const int before = files.writes;
    // Twenty advances raise the progress in memory but must not touch the disk yet.
    for (int kill = 0; kill < 20; ++kill) g.rules->advance_quest(id, 1);
    EXPECT_EQ(g.rules->meta().quests.get_quest_progress(id, false), 20);
    EXPECT_EQ(files.writes, before);  // the progress is in the profile, the write waits
    g.tree.step(1.0 / 60.0);
    EXPECT_EQ(files.writes, before + 1);
    // With nothing new waiting, a second frame must not write again.
    g.tree.step(1.0 / 60.0);
    EXPECT_EQ(files.writes, before + 1);

    // Progress still waiting when the rules stop is written then.
    g.rules->advance_quest(id, 1);
    // The path is copied now because clearing the services destroys the save manager. The files
    // belong to the platform and can still be read afterwards.
    const std::string path = g.save->save_path();
    g.services.clear();
    auto stored = parse_json(files.files.at(path).data);
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored.value)["daily_quest_progress"][id], 21);
}

// The own row carries the account id with a suffix and a decorated name, so neither an exact id
// match nor the name would find it. Only the rival may remain in the cached list.
TEST(MetaRulesStartUp, OwnRankingRowsAreToldApartByTheBackendAccount) {
    Platform platform = Platform::for_tests();
    SceneTree tree;
    Services services(platform, &tree);
    create_services(services);
    ASSERT_TRUE(services.has<MetaRules>());
    services.get<Firebase>().user_id = "acct";
    RankingEntry mine, other;
    mine.user_id = "acct_asc";
    mine.player_name = "\u2605 Someone";
    other.user_id = "x";
    other.player_name = "Rival";
    services.get<MetaRules>().cache_global_top_names({mine, other});
    EXPECT_EQ(services.get<SaveManager>().cached_top_names, std::vector<std::string>{"Rival"});
}

// The alteration reads the run's own fusions: a fusion, or a part the run fused, is altered; a
// plain attack and the nova never are.
TEST(MetaRulesWiring, BalanceAlterationReadsTheRunsFusions) {
    Game g;
    g.save->metacoin_upgrades = {{"balance_alter", 2}};
    g.save->dev_hells_met = {6, 12};
    struct Case {
        std::vector<std::string> owned;
        std::string attack;
        double mult;
    };
    // At level 2 a weak fusion gives 3 x 3 = 9. rebond has that factor only while knock is owned,
    // so the same id appears with both outcomes.
    const Case cases[] = {
        {{}, "knock", 9.0},              // a weak fusion: 3 per level
        {{"knock"}, "rebond", 9.0},      // a part of the owned fusion counts as the fusion
        {{}, "rebond", 1.0},             // a part fused into nothing is a plain attack
        {{}, "nova", 1.0},
        {{}, "no_such_attack", 1.0},
    };
    for (const Case& c : cases) {
        // The whole list is replaced for each case, so a fusion owned in one row cannot affect the
        // next.
        g.gm->unlocked_attacks = c.owned;
        EXPECT_DOUBLE_EQ(g.gm->balance_alter_mult_for_id(c.attack), c.mult) << c.attack;
    }
    // Picks any strong fusion from the catalogue instead of naming one, so the check does not
    // depend on a particular recipe.
    const auto strong = std::find_if(attack_fusions().begin(), attack_fusions().end(),
                                     [](const FusionRecipe& r) {
                                         return r.result != "nova" &&
                                                !MetacoinShop::is_weak_fusion(r.result);
                                     });
    ASSERT_NE(strong, attack_fusions().end());
    // With nothing owned, the fusion must still be recognised by its own id and give 2 x 2 = 4.
    g.gm->unlocked_attacks.clear();
    EXPECT_DOUBLE_EQ(g.gm->balance_alter_mult_for_id(strong->result), 4.0) << strong->result;
}

TEST(MetaRulesStartUp, CompletionCertificateNamesTheAttacks) {
    Platform platform = Platform::for_tests();
    // The certificate needs the real translated names, so the resources are set before the
    // services are created.
    platform.resources = std::make_unique<DirResources>(VELK_SOURCE_DIR);
    SceneTree tree;
    Services services(platform, &tree);
    create_services(services);
    auto& save = services.get<SaveManager>();
    save.dev_finish_snapshot = Json{{"attacks", {"knock", "no_such_attack"}}};
    const auto sections = services.get<MetaRules>().meta().storyteller.get_finish_snapshot_sections();
    ASSERT_FALSE(sections.empty());
    const std::string knock = services.get<GameManager>().t("ATK_KNOCK");
    // Makes sure a real translation was found. Otherwise the comparison below could succeed with
    // the bare key on both sides.
    ASSERT_NE(knock, "ATK_KNOCK");
    // An id the catalogue does not hold is shown as it stands.
    EXPECT_EQ(sections[0].text, knock + " · no_such_attack");
}
