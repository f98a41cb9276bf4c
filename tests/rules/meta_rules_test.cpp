#include "rules/meta_rules.h"

#include <gtest/gtest.h>

#include "engine/services.h"
#include "profile/save_manager.h"
#include "rules/endergy_economy.h"
#include "rules/game_manager.h"

using namespace velk;

namespace {

// The services in start-up order on the game's own data.
struct Game {
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
    Platform platform = Platform::for_tests(capture);
    Services services{platform};
    SaveManager* save;
    GameManager* gm;
    MetaRules* rules;
    Game() {
        platform.resources = std::make_unique<DirResources>(VELK_SOURCE_DIR);
        save = &services.emplace<SaveManager>(services);
        auto& pages = services.emplace<EndergyPageTable>(
            EndergyPageTable::load(services.resources(), services.log()));
        services.add_ref<EndergyUpgradeTable>(pages);
        gm = &services.emplace<GameManager>(services);
        services.emplace<EndergyEconomy>(*save, pages, services.log());
        rules = &services.emplace<MetaRules>(services);
    }
};

}  // namespace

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

TEST(MetaRulesWiring, TreeBonusesAndSummaryGoThroughTheSeams) {
    Game g;
    g.save->absolute = 100;
    ASSERT_TRUE(g.rules->meta().absolute.abs_buy_choice("overall", "dmg"));
    EXPECT_DOUBLE_EQ(g.gm->abs_overall_bonus("dmg"), 5.0);
    const SaveSummary s = g.save->summarize_save(g.save->save_object());
    EXPECT_DOUBLE_EQ(s.absolute_total, 100.0);  // 90 unspent + 10 spent
}

TEST(MetaRulesWiring, NewProfileEarnsFivePerHour) {
    Game g;
    EXPECT_EQ(g.rules->meta().passive.get_passive_endergy_rate(), 5);
}
