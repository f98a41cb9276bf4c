/*
 * Checks the metacoin shop's rules for prices, levels, effects and unlock conditions against
 * hand-written tables. The tests write balances and levels straight into the shared save, call the
 * shop, then look at the balance, the number of profile writes and the number of change signals.
 * Purchases lower the balance and raise a level in the save, and the effect getters work their
 * values out from that level. In a speedrun, levels and grants follow other sources, so the
 * profile's wallet stays untouched.
 */
#include <gtest/gtest.h>

#include "meta_fakes.h"

using namespace velk;
using velk::test::MetaTest;

// Googletest builds a fresh fixture for each test, so balances, levels and the signal count never
// carry over from one test to the next.
class MetacoinShopTest : public MetaTest {
protected:
    // An alias into the base fixture's object, which is constructed before this member and so is
    // ready to bind to.
    MetacoinShop& shop = meta.metacoins;
    int changed = 0;
    void SetUp() override {
        // Counting the emissions lets a test tell a purchase that announced itself from a refusal,
        // which must stay silent.
        signals.metacoins_changed.connect([this] { ++changed; });
    }
};

// Each row holds the level before the purchase, the price of leaving that level, and the sum spent
// once it is paid. At level 3 the price is 6, so the total goes from 7 to 13.
TEST_F(MetacoinShopTest, StatLadderPricesEachLevelAndStopsAt21) {
    // Buying every level in a row pays exactly the running totals of the price table.
    struct Step {
        int64_t level, price, total;
    };
    const Step steps[] = {{0, 1, 1},        {1, 2, 3},        {2, 4, 7},        {3, 6, 13},
                          {4, 8, 21},       {5, 10, 31},      {6, 14, 45},      {7, 18, 63},
                          {8, 22, 85},      {9, 28, 113},     {10, 35, 148},    {11, 50, 198},
                          {12, 100, 298},   {13, 200, 498},   {14, 400, 898},   {15, 800, 1698},
                          {16, 1500, 3198}, {17, 2000, 5198}, {18, 3000, 8198}, {19, 4000, 12198},
                          {20, 5000, 17198}};
    // This is the last running total, so the final purchase of 5000 takes the balance from exactly
    // 5000 to 0. A price even one coin too high anywhere would make a later purchase fail.
    save.metacoins = 17198;
    for (const Step& s : steps) {
        EXPECT_EQ(shop.get_metacoin_level("damage"), s.level);
        EXPECT_EQ(shop.get_metacoin_upgrade_cost("damage"), s.price) << "level " << s.level;
        // A failed purchase ends the test here, because the later rows assume that the level went
        // up.
        ASSERT_TRUE(shop.buy_metacoin_upgrade("damage"));
        EXPECT_EQ(save.metacoins, 17198 - s.total);
    }
    EXPECT_EQ(save.metacoins, 0);
    // One signal for each of the 21 purchases. The refused one comes further down and is not part
    // of this count.
    EXPECT_EQ(changed, 21);
    // -1 is the answer when no further level is for sale, so callers must not treat it as a price.
    EXPECT_EQ(shop.get_metacoin_upgrade_cost("damage"), -1);
    // With this much in the wallet, only the level limit can cause the refusal.
    save.metacoins = 1'000'000;
    EXPECT_FALSE(shop.buy_metacoin_upgrade("damage"));
    EXPECT_EQ(save.metacoins, 1'000'000);
    // Damage gains 0.1 per level: 1 + 21 x 0.1 = 3.1.
    EXPECT_DOUBLE_EQ(shop.metacoin_mult("damage"), 3.1);
    save.metacoin_upgrades["xp_bonus"] = 21;
    // The XP bonus climbs faster, by 0.4 per level: 1 + 21 x 0.4 = 9.4.
    EXPECT_DOUBLE_EQ(shop.metacoin_mult("xp_bonus"), 9.4);
    // Stat levels are not clamped: a stored 30 is used as it stands.
    save.metacoin_upgrades["size"] = 30;
    EXPECT_EQ(shop.get_metacoin_level("size"), 30);
    // 1 + 30 x 0.1 = 4.0, past the 3.1 that the last level on sale would give.
    EXPECT_DOUBLE_EQ(shop.metacoin_mult("size"), 4.0);
}

// A refusal must leave the balance, the profile on disk and the listeners alone, whether it comes
// from the price or from the id.
TEST_F(MetacoinShopTest, PurchaseRefusalsChangeNothing) {
    save.metacoins = 0;
    EXPECT_FALSE(shop.buy_metacoin_upgrade("damage"));  // price 1, balance 0
    save.metacoins = 500;
    // The balance of 500 would cover the price of 20, so the refusal comes from the id and not
    // from a lack of coins.
    EXPECT_FALSE(shop.buy_metacoin_upgrade("loot_link"));  // named upgrades have their own buy
    EXPECT_FALSE(shop.buy_metacoin_upgrade("bogus"));
    EXPECT_EQ(save.metacoins, 500);
    EXPECT_EQ(saves(), 0);
    EXPECT_EQ(changed, 0);
    // A balance equal to the price is enough, so the affordability check has to include equality.
    save.metacoins = 20;  // exactly the price of loot link level 1
    EXPECT_TRUE(shop.buy_metacoin_loot_link());
    EXPECT_EQ(save.metacoins, 0);
    EXPECT_EQ(save.metacoin_upgrades["loot_link"], 1);
    EXPECT_EQ(saves(), 1);
    // The written profile holds both the new level and the reduced balance after a single write,
    // so both changes must be made before saving.
    EXPECT_EQ(saved()["metacoin_upgrades"]["loot_link"], 1);
    EXPECT_EQ(saved()["metacoins"], 0);
}

// In a speedrun the level depends on the id and on whether the run is altered. The profile and the
// speedrun are given different levels here to show which source answers.
TEST_F(MetacoinShopTest, SpeedrunReadsLevelsByItsOwnRules) {
    // Damage 15 must not show through in the speedrun: the table expects 0 unaltered and 10
    // altered.
    save.metacoin_upgrades = {{"damage", 15}, {"loot_link", 2}, {"hell_drop", 2}};
    enter_speedrun({{"loot_link", 2}, {"flat_drop", 3}, {"metacoin_dividend", 1}, {"hell_drop", 2}},
                   {6, 12});
    struct Case {
        bool altered;
        const char* id;
        int64_t level;
    };
    // Altered runs give stat upgrades a fixed 10, even xp_bonus, which is stored nowhere. Named
    // upgrades come from the speedrun's own levels, as flat_drop 3 shows, since the profile has no
    // such entry. hell_drop reads 0 when altered although both sources hold 2.
    const Case cases[] = {{false, "damage", 0},    {true, "damage", 10},
                          {true, "xp_bonus", 10},  {false, "loot_link", 2},
                          {false, "flat_drop", 3}, {false, "metacoin_dividend", 1},
                          {true, "hell_drop", 0},  {false, "explo_pickup", 0}};
    for (const Case& c : cases) {
        speedrun.is_altered = c.altered;
        EXPECT_EQ(shop.get_metacoin_level(c.id), c.level) << c.id << " altered " << c.altered;
    }
    speedrun.is_altered = true;
    // The multipliers follow from the fixed level 10: 1 + 10 x 0.1 = 2.0 for damage and 1 + 10 x
    // 0.4 = 5.0 for the XP bonus.
    EXPECT_DOUBLE_EQ(shop.metacoin_mult("damage"), 2.0);
    EXPECT_DOUBLE_EQ(shop.metacoin_mult("xp_bonus"), 5.0);
    // Level 0 means a neutral factor of 1, so the stored 2 has no effect here.
    EXPECT_DOUBLE_EQ(shop.get_metacoin_hell_drop_mult(), 1.0);
    // The balance alteration is complete in the speedrun and so shows as maxed.
    EXPECT_EQ(shop.get_metacoin_balance_level(), 2);
    EXPECT_EQ(shop.get_metacoin_balance_cost(), -1);
}

// A normal grant raises the wallet, signals, saves and takes a checkpoint. In a speedrun the
// amount is noted as a named entry instead; the checkpoint still happens, but the signal does not.
TEST_F(MetacoinShopTest, GrantsGoToTheWalletOrToTheSpeedrunLedger) {
    shop.grant_metacoins(7);
    EXPECT_EQ(save.metacoins, 7);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(saves(), 1);
    EXPECT_EQ(run.checkpoints, 1);

    enter_speedrun(Json::object(), {});
    // Emptying the wallet first makes a grant that leaked into it show up as 5.
    save.metacoins = 0;
    shop.grant_metacoins(5);
    EXPECT_EQ(save.metacoins, 0);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(run.checkpoints, 2);
    // The size is asserted before the first entry is read, since indexing an empty vector is
    // undefined behaviour.
    ASSERT_EQ(speedrun.grants.size(), 1u);
    EXPECT_EQ(speedrun.grants[0], std::make_pair(std::string("metacoins"), int64_t{5}));
}

// Each ladder lists an upgrade's values with the level as the index, starting with the unbought
// state. The last entry is therefore also the value of the top level.
TEST_F(MetacoinShopTest, NamedUpgradeValuesByLevel) {
    struct Case {
        const char* id;
        int64_t level;
        double value;
    };
    auto explo = [&] { return shop.get_metacoin_explo_mult(); };
    auto abs = [&] { return shop.get_metacoin_absolute_mult(); };
    auto overall = [&] { return shop.get_metacoin_overall_mult(); };
    auto gain = [&] { return shop.get_metacoin_endergy_gain_effective_pct(); };
    auto flux = [&] { return shop.get_metacoin_endergy_flux_mult(); };
    auto reactor = [&] { return static_cast<double>(shop.get_metacoin_endergy_reactor_mult()); };
    auto dividend = [&] { return shop.get_metacoin_dividend_mult(); };
    auto echo = [&] { return shop.get_metacoin_tier_echo_chance(); };
    auto cap = [&] { return shop.get_crit_cap(); };
    const std::vector<std::pair<std::function<double()>, std::vector<double>>> ladders = {
        {explo, {1.0, 1.5, 2.0, 2.5, 3.0}}, {abs, {1, 2, 4, 8}},        {overall, {1, 2, 4}},
        {gain, {0, 0.2, 0.6, 1.0}},         {flux, {1, 2, 4, 8}},       {reactor, {1, 3, 6, 12}},
        {dividend, {1, 1.5, 2.0, 3.0}},     {echo, {0, 0.1, 0.2, 0.3}}, {cap, {150, 199}}};
    // These ids are matched to the ladders by position only, so a new entry must go into the same
    // place in both lists.
    const char* ids[] = {"explo_pickup",      "abs_gain",     "overall_chance",
                         "endergy_gain",      "endergy_flux", "endergy_reactor",
                         "metacoin_dividend", "tier_echo",    "crit_cap"};
    for (size_t i = 0; i < ladders.size(); ++i) {
        for (size_t level = 0; level < ladders[i].second.size(); ++level) {
            save.metacoin_upgrades[ids[i]] = level;
            EXPECT_DOUBLE_EQ(ladders[i].first(), ladders[i].second[level])
                << ids[i] << " level " << level;
        }
        // A stored level past the top reads as the top level, priced -1.
        save.metacoin_upgrades[ids[i]] = 99;
        // Named upgrades are clamped on reading, unlike stat upgrades: a stored 99 for crit_cap
        // still gives 199.
        EXPECT_DOUBLE_EQ(ladders[i].first(), ladders[i].second.back()) << ids[i];
    }
    // This relies on the 99 that the loop above left in the save, which reads as the top level, 4.
    EXPECT_EQ(shop.get_metacoin_explo_level(), 4);
    EXPECT_EQ(shop.get_metacoin_explo_cost(), -1);
}

// At level 3 the bonus is 1 percent of the reward base, so a base of 300 gives 3. It is paid in
// the highest unlocked hell and the two below it, here 8 to 10, and never in a last stand.
TEST_F(MetacoinShopTest, EndergyGainBonusOnlyInTheThreeHighestHells) {
    save.metacoin_upgrades["endergy_gain"] = 3;
    save.hell_max_unlocked = 10;
    endergy.base = 300;
    struct Case {
        int64_t hell;
        bool last_stand;
        double bonus;
    };
    const Case cases[] = {{8, false, 3}, {9, false, 3}, {10, false, 3},
                          {7, false, 0}, {0, false, 0}, {10, true, 0}};
    for (const Case& c : cases) {
        save.hell_level = c.hell;
        run.last_stand = c.last_stand;
        EXPECT_DOUBLE_EQ(shop.get_metacoin_endergy_gain_bonus(), c.bonus) << "hell " << c.hell;
    }
    // The last table row left the last stand switched on, so both conditions are set again before
    // the larger base is tried.
    save.hell_level = 10;
    run.last_stand = false;
    endergy.base = 1'656'000;
    EXPECT_DOUBLE_EQ(shop.get_metacoin_endergy_gain_bonus(), 16560);
    save.metacoin_upgrades["endergy_gain"] = 0;
    EXPECT_DOUBLE_EQ(shop.get_metacoin_endergy_gain_bonus(), 0);
}

// This bonus is stricter than the endergy gain: one hell below the highest already brings the
// factor back to 1.
TEST_F(MetacoinShopTest, HellDropWorksOnlyInTheHighestUnlockedHell) {
    save.metacoin_upgrades["hell_drop"] = 1;
    save.hell_max_unlocked = 9;
    save.hell_level = 9;
    EXPECT_DOUBLE_EQ(shop.get_metacoin_hell_drop_mult(), 1.5);
    save.hell_level = 8;
    EXPECT_DOUBLE_EQ(shop.get_metacoin_hell_drop_mult(), 1.0);
    // Back in the highest hell, the last stand is the only thing left that can remove the bonus.
    save.hell_level = 9;
    run.last_stand = true;
    EXPECT_DOUBLE_EQ(shop.get_metacoin_hell_drop_mult(), 1.0);
}

TEST_F(MetacoinShopTest, BalanceAlterationSecondLevelWaitsForHell12) {
    save.metacoins = 5000;
    EXPECT_TRUE(shop.buy_metacoin_balance());
    EXPECT_EQ(run.derives, 1);  // fusion damage changes at once
    // The first level costs 100 and is open from the start. The lock concerns the second, which
    // 4900 coins would pay for, so the refusal that follows is due to the encounters alone.
    EXPECT_TRUE(shop.is_metacoin_balance_locked());
    EXPECT_FALSE(shop.buy_metacoin_balance());
    EXPECT_EQ(save.metacoins, 4900);
    save.dev_hells_met = {6, 12};
    EXPECT_FALSE(shop.is_metacoin_balance_locked());
    EXPECT_TRUE(shop.buy_metacoin_balance());
    // The second level costs 1000, taking 4900 to 3900.
    EXPECT_EQ(save.metacoins, 3900);
    EXPECT_EQ(shop.get_metacoin_balance_cost(), -1);
    EXPECT_EQ(changed, 2);
}

// The factor is applied once per level: 3 for a weak fusion, 2 for a strong one. At level 2 that
// makes 3 x 3 = 9 for knock and 2 x 2 = 4 for the strong fusion bastion.
TEST_F(MetacoinShopTest, BalanceAlterationDamageFactorFollowsTheFusion) {
    run.fused_into["vent"] = "bastion";  // a base attack consumed by an owned fusion
    struct Case {
        int64_t level;
        const char* id;
        double mult;
    };
    // vent has a factor only because it was fused into bastion, and takes that fusion's 4. nova
    // and the plain laser stay at 1 even at level 2.
    const Case cases[] = {{0, "knock", 1}, {1, "knock", 3}, {2, "knock", 9},   {2, "nova", 1},
                          {1, "nova", 1},  {2, "vent", 4},  {1, "bastion", 2}, {2, "laser", 1}};
    for (const Case& c : cases) {
        save.metacoin_upgrades["balance_alter"] = c.level;
        EXPECT_DOUBLE_EQ(shop.balance_alter_mult_for_id(c.id), c.mult)
            << c.id << " level " << c.level;
    }
    EXPECT_TRUE(MetacoinShop::is_weak_fusion("maelstrom"));
    EXPECT_FALSE(MetacoinShop::is_weak_fusion("bastion"));
}

TEST_F(MetacoinShopTest, CodeAlterationsNeedTheHell15Encounter) {
    save.metacoins = 100'000;
    // A stored level of 0 must count as not bought, just like a missing entry.
    save.metacoin_upgrades["crit_cap"] = 0;
    const std::vector<std::function<bool()>> buys = {
        [&] { return shop.buy_metacoin_endergy_flux(); },
        [&] { return shop.buy_metacoin_crit_cap(); },
        [&] { return shop.buy_metacoin_endergy_reactor(); },
        [&] { return shop.buy_metacoin_dividend(); },
        [&] { return shop.buy_metacoin_tier_echo(); }};
    save.dev_hells_met = {6, 12, 13, 14};
    // The wallet could pay for all five, so only the missing encounter 15 can refuse them.
    for (auto& buy : buys) EXPECT_FALSE(buy());
    EXPECT_EQ(save.metacoins, 100'000);
    save.dev_hells_met.push_back(15);
    for (auto& buy : buys) EXPECT_TRUE(buy());
    EXPECT_EQ(save.metacoins, 100'000 - 1000 - 1000 - 500 - 1000 - 1000);
    EXPECT_DOUBLE_EQ(shop.get_crit_cap(), 199.0);
    EXPECT_EQ(shop.get_metacoin_crit_cap_cost(), -1);
    // The crit cap has a single level, so a second purchase is refused with 95,500 coins still in
    // the wallet.
    EXPECT_FALSE(shop.buy_metacoin_crit_cap());
}

TEST(FmtPctShort, PrintsOnlyTheDecimalsItNeeds) {
    // Real fractions survive, such as 12.75, while tiny remainders like those in 1.0000001 and
    // 20.000001 vanish together with the decimal point.
    const std::pair<double, const char*> cases[] = {
        {2, "2"},     {2.5, "2.5"}, {0.25, "0.25"},   {1.0000001, "1"}, {0, "0"},
        {150, "150"}, {0.1, "0.1"}, {12.75, "12.75"}, {1.5, "1.5"},     {20.000001, "20"}};
    for (auto [v, text] : cases) EXPECT_EQ(fmt_pct_short(v), text) << v;
}
