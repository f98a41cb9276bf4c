// The multiplayer tab: the rules of its rows (reward bands of a resolved pool, the percent
// shown, the countdown), and its four views fed by canned answers of the backend client.
#include "hub/multiplayer_tab.h"

#include <gtest/gtest.h>

#include "hub/hub_fixture.h"
#include "hub/panel_probe.h"
#include "hub/reward_queue.h"
#include "online/firebase.h"

using namespace velk;
using velk::test::entries;
using velk::test::HubEnv;
using velk::test::list_items;
using velk::test::shows;
using Sub = MultiplayerTab::MultiSub;
using Tab = HubScreen::Tab;

// The stored reward wins over the rank: rank 9 of 10 paid 25 percent lands in band 1, while rank 1
// paid 5 lands in band 4. Only a row without the reward key falls back to its rank, so a stored 0
// and a missing key are different cases: for rank 1 of 10 the first gives band 4, the second band
// 1.
TEST(MultiplayerRules, ResolvedRowsFallInTheBandOfTheirPaidPercentOrOfTheirRank) {
    struct Case {
        Json row;
        int64_t total;
        int64_t band;
    };
    const Case cases[] = {
        {{{"rank", 9}, {"endergy_reward", 25}}, 10, 1},
        {{{"rank", 1}, {"endergy_reward", 20}}, 10, 2},
        {{{"rank", 1}, {"endergy_reward", 10}}, 10, 3},
        {{{"rank", 1}, {"endergy_reward", 5}}, 10, 4},
        {{{"rank", 1}, {"endergy_reward", 0}}, 10, 4},
        {{{"rank", 1}, {"endergy_reward", 1500}}, 10, 4},  // an absolute amount
        {{{"rank", 1}}, 10, 1},                            // no stored reward: by the rank
        {{{"rank", 10}}, 10, Firebase::rank_tier(10, 10)},
        {Json::object(), 10, 4},  // no rank: 0
    };
    // The row's JSON is printed on failure, since the cases share one assertion and could not be
    // told apart otherwise.
    for (const Case& c : cases)
        EXPECT_EQ(hub::tier_from_result(c.row, c.total), c.band) << c.row.dump();
}

// The arguments are the stored percent, the rank and the pool size. 25 and 50 are taken as they
// stand even for rank 9 of 10.
TEST(MultiplayerRules, TheOwnRewardLineShowsThePaidPercentElseTheBandOfTheRank) {
    EXPECT_EQ(hub::paid_reward_pct(25, 9, 10), 25);
    EXPECT_EQ(hub::paid_reward_pct(50, 9, 10), 50);
    // Values that cannot be a paid percent, among them 51 just past the highest one accepted here
    // and 1500 as an absolute amount, give way to the band of the rank: rank 1 of 10 reads 25.
    for (double odd : {0.0, 51.0, -3.0, 1500.0})
        EXPECT_EQ(hub::paid_reward_pct(odd, 1, 10), 25) << odd;
    // The expectation is computed through the client's own band functions, so a change of the
    // reward table moves both sides together.
    EXPECT_EQ(hub::paid_reward_pct(0, 10, 10),
              Firebase::tier_reward_pct(Firebase::rank_tier(10, 10)));
}

// The function takes the format and the Unix time, so the rule is tested without a clock or a hub.
TEST(MultiplayerRules, TheCountdownRunsToTheNextMidnightUtc) {
    const std::string f = "Resets in %02d:%02d:%02d";
    // The value is 20818 days of 86400 seconds, hence a midnight UTC, and the other times are
    // offsets from it.
    const int64_t midnight = 1798675200;  // 2027-01-01 00:00:00 UTC
    // Exactly at midnight a full day is left: the text reads 24:00:00, not 00:00:00.
    EXPECT_EQ(hub::countdown_text(f, midnight), "Resets in 24:00:00");
    EXPECT_EQ(hub::countdown_text(f, midnight + 1), "Resets in 23:59:59");
    EXPECT_EQ(hub::countdown_text(f, midnight - 1), "Resets in 00:00:01");
    // 3661 seconds before the next midnight are 3600 + 60 + 1, one of each unit, so swapped or
    // unpadded fields would show.
    EXPECT_EQ(hub::countdown_text(f, midnight + 86400 - 3661), "Resets in 01:01:01");
}

namespace {

// The save and the language are set before the hub opens, because the hub is built from them.
// English is fixed since the tests compare literal texts, and hell_max_unlocked at 0 leaves out
// the Last Stand button. The pointer to the hub is borrowed from env.
class MultiTab : public ::testing::Test {
protected:
    MultiTab() {
        env.save().simulations_completed = 1;
        env.save().hell_max_unlocked = 0;
        env.services->get<Tr>().set_language("en");
        hub = &env.open();
        hub->_on_tab_pressed(HubScreen::Tab::MULTI);
        env.step();
    }
    // Fetched from the hub on each call instead of being kept, so it can still be used after a
    // _rebuild. It dereferences without a check, hence the null assertions in tests that build the
    // hub again.
    MultiplayerTab& tab() { return *hub->multi_tab(); }
    Firebase& fb() { return env.services->get<Firebase>(); }
    // Today's and yesterday's pool are drawn into the same list area, so the tests of the
    // YESTERDAY view read their content through this helper too.
    std::vector<std::string> pool_items() { return list_items(tab().list(Sub::CURRENT)); }

    HubEnv env;
    HubScreen* hub = nullptr;
};

// Drops section headings and plain texts and keeps the ranking rows plus the "more" marker, so
// positions can be checked without knowing where the sections fall. The prefix test at position 0
// takes both "row:" and the player's own "row*:".
std::vector<std::string> rows_of(std::vector<std::string> items) {
    std::vector<std::string> out;
    for (auto& s : items)
        if (s.rfind("row", 0) == 0 || s == "more") out.push_back(s);
    return out;
}

}  // namespace

TEST_F(MultiTab, OpensOnTodaysPoolWithTheLeagueAndThreeViewsBeforeAnyHellLevel) {
    ASSERT_NE(hub->multi_tab(), nullptr);
    EXPECT_TRUE(tab().is_visible());
    EXPECT_EQ(tab().sub(), Sub::CURRENT);
    EXPECT_EQ(tab().league_label()->text, "League: " + fb().get_tier_name(fb().pvp_tier));
    EXPECT_NE(tab().sub_button(Sub::GLOBAL), nullptr);
    EXPECT_EQ(tab().sub_button(Sub::LAST_STAND), nullptr);
    // Offline: the client answers with an empty list at once.
    EXPECT_EQ(pool_items(), std::vector<std::string>{"No active pool"});
    // Just the fixed start of the text is compared, as the digits depend on the clock.
    EXPECT_EQ(tab().countdown_label()->text.rfind("Resets in ", 0), 0u);

    // A hell level unlocked shows the fourth view from the next build of the hub.
    env.save().hell_max_unlocked = 1;
    // Changing the save does not add the button to a tab already built; the rebuild does. The hub
    // stays on the multiplayer tab and its pool view across it.
    hub->_rebuild();
    env.step(2);
    ASSERT_NE(hub->multi_tab(), nullptr);
    EXPECT_NE(tab().sub_button(Sub::LAST_STAND), nullptr);
    EXPECT_EQ(tab().sub(), Sub::CURRENT);
}

// A negative own rank means "somewhere beyond the top that was sent": -50 is shown as "+50". The
// own row then follows a "more" marker, because it does not continue the ranks above it.
TEST_F(MultiTab, PoolRowsInSectionsWithTheOwnEntryInPlaceOrBeyondTheTop) {
    struct Case {
        const char* what;
        int own_rank;
        int64_t total;
        bool marker;
    };
    const Case cases[] = {{"own rank 50: in place", 50, 80, false},
                          {"own -50: after the top 50", -50, 80, true},
                          {"own 0: after the list", 0, 80, true}};
    for (const Case& c : cases) {
        std::vector<RankingEntry> rows = entries(50);
        // With own rank 50 the last of the fifty entries becomes the player's, so nothing is
        // appended and the count stays 50. In the other cases a separate own entry makes 51
        // entries, drawn as 50 rows, the marker and the own row: 52 items.
        if (c.own_rank == 50)
            rows[49].user_id = "me";
        else
            rows.push_back({"me", c.own_rank, "Me", 3, 0});
        // The signal is emitted directly in place of a server answer. The tab redraws within the
        // call, which is why the list can be read on the next line without stepping a frame.
        fb().pool_rankings_received.emit(rows, "me", c.total);
        const std::vector<std::string> items = rows_of(pool_items());
        ASSERT_FALSE(items.empty()) << c.what;
        if (c.marker) {
            ASSERT_EQ(items.size(), 52u) << c.what;
            EXPECT_EQ(items[50], "more") << c.what;
            EXPECT_EQ(items[51], c.own_rank < 0 ? "row*:+50" : "row*:#0") << c.what;
        } else {
            ASSERT_EQ(items.size(), 50u) << c.what;
            EXPECT_EQ(items[49], "row*:#50") << c.what;
        }
    }
}

TEST_F(MultiTab, SectionsFollowThePoolSizeOrTheEntriesReceivedWhenItIsUnknown) {
    // Ten players: rank 1 promoted (band 1 holds at least two), then the other bands.
    fb().pool_rankings_received.emit(entries(10), "u3", 10);
    // The expected list is built by the rule under test: a heading goes in where a row's section
    // differs from that of the row before it, and u3, the own id sent with the answer, gets the
    // starred form.
    std::vector<std::string> expect;
    std::string last;
    for (int r = 1; r <= 10; ++r) {
        const std::string s = Firebase::tier_section(Firebase::rank_tier(r, 10));
        if (s != last) expect.push_back("sep:" + s);
        last = s;
        expect.push_back(std::string(r == 3 ? "row*:#" : "row:#") + std::to_string(r));
    }
    EXPECT_EQ(pool_items(), expect);

    // Size 0 with the own entry at -50: sections over the five entries received.
    std::vector<RankingEntry> rows = entries(4);
    rows.push_back({"me", -50, "Me", 1, 0});
    // Five entries are sent with a total of 0, so the first heading has to match rank 1 of 5.
    // Using the 0 itself, or the 50 of the own rank, would shift the bands.
    fb().pool_rankings_received.emit(rows, "me", 0);
    const std::vector<std::string> items = pool_items();
    EXPECT_EQ(items.front(), "sep:" + Firebase::tier_section(Firebase::rank_tier(1, 5)));
    EXPECT_EQ(items.back(), "row*:+50");
}

// Both answers arrive through signals that stay connected whichever view is open, so the tab has
// to compare the answer's kind with the current view before drawing.
TEST_F(MultiTab, AnAnswerForAViewNoLongerShownIsDropped) {
    fb().pool_rankings_received.emit(entries(3), "u1", 3);
    const std::vector<std::string> before = pool_items();
    tab().select(Sub::GLOBAL);
    fb().pool_rankings_received.emit(entries(7), "u1", 7);
    // The pool list can still be read while hidden; it must hold the three entries of the first
    // answer, not the seven of the late one.
    EXPECT_EQ(pool_items(), before);
    // Global: 12 entries and a count of 0 read "12 players".
    fb().global_rankings_received.emit(entries(12), "u2", 0);
    EXPECT_TRUE(shows(tab().list(Sub::GLOBAL), "12 players"));
    // The league belongs to the pools, so its label goes away here, while the countdown stays
    // because the global ranking is also one of the day.
    EXPECT_FALSE(tab().league_label()->is_visible());
    EXPECT_TRUE(tab().countdown_label()->is_visible());
    // The own global entry beyond the top 100.
    std::vector<RankingEntry> rows = entries(100);
    rows.push_back({"me", -100, "Me", 1, 0});
    fb().global_rankings_received.emit(rows, "me", 4000);
    const auto items = rows_of(list_items(tab().list(Sub::GLOBAL)));
    // 100 ranked rows, the "more" marker and the own row make 102, the same layout as the pool
    // with its top of 50.
    ASSERT_EQ(items.size(), 102u);
    EXPECT_EQ(items[100], "more");
    EXPECT_EQ(items[101], "row*:+100");
    // Either way of grouping thousands passes; what counts is that the total sent, 4000, is used
    // and not the 101 entries received.
    EXPECT_TRUE(shows(tab().list(Sub::GLOBAL), "4,000 players") ||
                shows(tab().list(Sub::GLOBAL), "4000 players"));
}

// The data is put straight into the hub's _yesterday before the view is selected, since selecting
// is what draws it.
TEST_F(MultiTab, YesterdaysPoolShowsTheLeagueRankRowsRewardAndPromotion) {
    hub->_yesterday.has_data = true;
    hub->_yesterday.tier = 2;
    hub->_yesterday.rank = 1;
    hub->_yesterday.endergy = 1500;
    hub->_yesterday.endergy_pct = 0;  // an absolute amount was paid
    hub->_yesterday.promoted = true;
    // The rewards 1500, 20 and 5 fall in bands 4, 2 and 4. Rows keep their rank order and a
    // heading is set at each change of band, so REST appears twice instead of its rows being
    // gathered. The pool size in "#1 / 3" is the number of these results.
    hub->_yesterday.results = Json::array({
        {{"user_id", "me"},
         {"player_name", "Me"},
         {"max_level", 90},
         {"rank", 1},
         {"endergy_reward", 1500}},
        {{"user_id", "b"},
         {"player_name", "B"},
         {"max_level", 80},
         {"rank", 2},
         {"endergy_reward", 20}},
        {{"user_id", "c"},
         {"player_name", "C"},
         {"max_level", 70},
         {"rank", 3},
         {"endergy_reward", 5}},
    });
    tab().select(Sub::YESTERDAY);
    const std::vector<std::string> items = pool_items();
    const std::vector<std::string> expect = {
        fb().get_tier_name(2),
        "#1 / 3",
        "sep:REST",
        "row*:#1",
        "sep:TOP25",
        "row:#2",
        "sep:REST",
        "row:#3",
        "+" + GameManager::fmt(1500) + " Endergy (25% Endergy page)",
        "Promoted to " + fb().get_tier_name(3) + "!"};
    // The 25% in the reward line comes from the rank, first of three, because the stored percent
    // is 0; the amount itself stays 1500. The promotion names league 3, one above the league
    // played.
    EXPECT_EQ(items, expect);
    // Back to today's pool offline: the no-pool line replaces it.
    tab().select(Sub::CURRENT);
    EXPECT_EQ(pool_items(), std::vector<std::string>{"No active pool"});
}

TEST_F(MultiTab, WithoutYesterdayDataThePreviousPoolSaysSo) {
    hub->_yesterday = {};
    tab().select(Sub::YESTERDAY);
    EXPECT_EQ(pool_items(), std::vector<std::string>{"No active pool"});
}

// Builds its own environment instead of using the fixture, because the Last Stand button needs
// hell_max_unlocked above 0 before the hub opens.
TEST(MultiTabLastStand, WavesWithTheOwnEntryBeyondTheTopAndNoHeader) {
    HubEnv env;
    env.save().simulations_completed = 1;
    env.save().hell_max_unlocked = 2;
    env.services->get<Tr>().set_language("en");
    HubScreen& hub = env.open();
    hub._on_tab_pressed(HubScreen::Tab::MULTI);
    MultiplayerTab& tab = *hub.multi_tab();
    ASSERT_NE(tab.sub_button(Sub::LAST_STAND), nullptr);
    tab.select(Sub::LAST_STAND);
    EXPECT_FALSE(tab.league_label()->is_visible());
    EXPECT_FALSE(tab.countdown_label()->is_visible());
    std::vector<RankingEntry> rows = entries(3);
    // The last field of an entry is its wave and the one before it the level. This view shows the
    // wave, hence "Wave 4" below.
    rows.push_back({"me", -50, "Me", 0, 4});
    env.services->get<Firebase>().ls_pool_rankings_received.emit(rows, "me", 90);
    const auto items = list_items(tab.list(Sub::LAST_STAND));
    // A title and rows without section headings: waves are not split into reward bands here.
    const std::vector<std::string> expect = {"Last Stand", "row:#1", "row:#2",
                                             "row:#3",     "more",   "row*:+50"};
    EXPECT_EQ(items, expect);
    EXPECT_TRUE(velk::test::shows(tab.list(Sub::LAST_STAND), "Wave 4"));
    // The global list area, once made, keeps its place and its last content while hidden.
    tab.select(Sub::GLOBAL);
    EXPECT_FALSE(tab.scroll(Sub::LAST_STAND)->is_visible());
    // Selecting a view asks for its ranking again, and the offline client answers at once with an
    // empty list, so the six items shrink to one line.
    tab.select(Sub::LAST_STAND);
    EXPECT_EQ(list_items(tab.list(Sub::LAST_STAND)).size(), 1u)
        << "offline: the new answer replaced it";
}

// Yesterday's rows are drawn from stored results, not from the current player name, so the rename
// has to reach the stored row as well. The user id set here matches that row's.
TEST_F(MultiTab, ARenameShowsInYesterdaysPoolAtOnce) {
    fb().user_id = "me";
    env.save().endergy = 1e9;
    hub->_yesterday.has_data = true;
    hub->_yesterday.rank = 1;
    hub->_yesterday.results = Json::array({{{"user_id", "me"},
                                            {"player_name", "Old"},
                                            {"max_level", 9},
                                            {"rank", 1},
                                            {"endergy_reward", 25}}});
    ASSERT_EQ(hub->_on_rename_submit("Zed"), "");
    env.step(2);
    ASSERT_NE(hub->multi_tab(), nullptr);
    hub->multi_tab()->select(Sub::YESTERDAY);
    EXPECT_TRUE(shows(hub->multi_tab()->list(Sub::YESTERDAY), "Zed"));
    // Looking for the old name too proves that the row was changed and not joined by a second one.
    EXPECT_FALSE(shows(hub->multi_tab()->list(Sub::YESTERDAY), "Old"));
}

TEST_F(MultiTab, AResolvedPoolRedrawsYesterdaysPoolOnDisplayAndQueuesTheResult) {
    tab().select(Sub::YESTERDAY);
    EXPECT_EQ(pool_items(), std::vector<std::string>{"No active pool"});
    const Json results = Json::array({{{"user_id", "a"},
                                       {"player_name", "A"},
                                       {"max_level", 9},
                                       {"rank", 1},
                                       {"endergy_reward", 25}},
                                      {{"user_id", "me"},
                                       {"player_name", "Me"},
                                       {"max_level", 5},
                                       {"rank", 2},
                                       {"endergy_reward", 20}}});
    // The new league is set before the signal, as the label is redrawn while the signal is being
    // handled.
    fb().pvp_tier = 3;
    // The view is already open, so this covers the redraw on arrival, without selecting again. Two
    // results and own rank 2 give "#2 / 2", which stands second, after the league name.
    fb().rewards_received.emit(results, 2, 200, false, 3);
    const std::vector<std::string> items = pool_items();
    ASSERT_GE(items.size(), 4u);
    EXPECT_EQ(items[1], "#2 / 2");
    EXPECT_EQ(tab().league_label()->text, "League: " + fb().get_tier_name(3));
    EXPECT_EQ(hub->reward_queue().queue().size(), 1u);
    EXPECT_EQ(hub->reward_queue().queue().front().id, "pvp");
}

// The idle hub leaves the hidden tab's countdown alone; the tab shown, it reads the clock at once
// and then follows it second by second.
TEST(MultiTabCountdown, HiddenItIsLeftAloneShownItIsUpToDateAtOnce) {
    HubEnv env;
    env.save().simulations_completed = 1;
    env.save().hell_max_unlocked = 1;
    env.services->get<Tr>().set_language("en");
    env.clock().advance(0.5);  // mid-second: a frame's step never crosses into the next second
    HubScreen& hub = env.open();
    MultiplayerTab& tab = *hub.multi_tab();
    Label* countdown = tab.countdown_label();
    // Computes the expected text from the test's own clock at the moment of the call, so it can be
    // used again after each advance.
    auto now = [&] {
        return hub::countdown_text("Resets in %02d:%02d:%02d", int64_t(env.clock().unix_time()));
    };
    const std::string hidden = countdown->text;
    // Three whole seconds pass, enough for a countdown that was still being written to differ from
    // the saved text.
    env.run_for(3);
    EXPECT_EQ(countdown->text, hidden) << "rewritten on the entity tab";

    env.tap(hub._tab_buttons[size_t(Tab::MULTI)].get());
    EXPECT_EQ(countdown->text, now()) << "shown by the press, before any frame";
    env.run_for(2);
    EXPECT_EQ(countdown->text, now());
    // The last-stand view has no countdown; the pool view shows it up to date again.
    tab.select(Sub::LAST_STAND);
    // The label keeps its old text while hidden, so coming back to the pool view must rewrite it
    // at once instead of waiting for the next second.
    const std::string left = countdown->text;
    env.run_for(2);
    EXPECT_EQ(countdown->text, left);
    env.tap(tab.sub_button(Sub::CURRENT));
    EXPECT_EQ(countdown->text, now());
    // Another tab: left alone again.
    env.tap(hub._tab_buttons[size_t(Tab::OPTIONS)].get());
    const std::string options = countdown->text;
    env.run_for(2);
    EXPECT_EQ(countdown->text, options);
}
