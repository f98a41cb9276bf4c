// Headless pictures of the hub's online panels, kept in docs/: the multiplayer tab's four
// views, the league result screen, a speedrun reward screen and the speedrun rules popup.
#include <gtest/gtest.h>

#include <cmath>

#include "hub/hub_fixture.h"
#include "hub/multiplayer_tab.h"
#include "hub/panel_probe.h"
#include "hub/reward_queue.h"
#include "hub/speedrun_panel.h"
#include "online/firebase.h"
#include "online/speedrun.h"
#include "ui/ui_utils.h"

using namespace velk;
using velk::test::HubEnv;
using Sub = MultiplayerTab::MultiSub;

namespace {

// The first term is Monday 00:00 UTC; two days and 43200 seconds lead to Wednesday noon, inside
// the week "2026-12-14" that the rules popup test uses.
constexpr double WEDNESDAY = 1797206400.0 + 2 * 86400 + 43200;  // 2026-12-16 12:00 UTC

// Compares channel by channel with a strict bound and ignores alpha. Channels run from 0 to 1, so
// a tolerance of 0.1 is a tenth of the range.
bool near_rgb(Color a, Color b, double tol) {
    return std::abs(a.r - b.r) < tol && std::abs(a.g - b.g) < tol && std::abs(a.b - b.b) < tol;
}
// The rectangle is clipped to the picture, so a control partly off the screen is counted for its
// visible part and no pixel outside is read. An empty rectangle gives 0, which makes a "more than"
// check fail for a control that was not found.
int count_near(const PixelImage& img, Rect r, Color c, double tol) {
    int n = 0;
    for (int y = std::max(0, int(r.position.y));
         y < std::min(img.height, int(r.position.y + r.size.y)); ++y)
        for (int x = std::max(0, int(r.position.x));
             x < std::min(img.width, int(r.position.x + r.size.x)); ++x)
            if (near_rgb(img.at(x, y), c, tol)) ++n;
    return n;
}
// The path leads into the source tree, so a run of these tests writes its pictures there and not
// into the build directory.
std::string doc(const char* name) {
    return std::string(VELK_SOURCE_DIR) + "/docs/" + name;
}

const char* NAMES[] = {"Ada",     "Bjorn", "Chiara", "Dmitri", "Emeka",   "Fumiko",
                       "Gustavo", "Hana",  "Ilse",   "Jun",    "Kofi",    "Lena",
                       "Mateo",   "Nia",   "Oskar",  "Priya",  "Quentin", "Rosa",
                       "Sven",    "Tariq", "Uma",    "Viktor"};

// Ranks run from 1 to n and both scores fall with the rank: with a top of 260, rank 1 has level
// 253 and wave 77, rank 2 has 246 and 74. Names repeat after 22, the length of NAMES, so that
// number must follow the table. Waves stay above zero up to n = 26.
std::vector<RankingEntry> named(int n, double top) {
    std::vector<RankingEntry> rows;
    for (int i = 1; i <= n; ++i)
        rows.push_back(
            {"u" + std::to_string(i), i, NAMES[(i - 1) % 22], top - 7.0 * i, 80 - 3 * i});
    return rows;
}

// The rect of the first live control named `name` under `root`.
Rect rect_of(Node* root, const std::string& name) {
    // The cast gives null both for a missing node and for one that is not a Control; either way
    // the result is an empty rectangle.
    auto* c = dynamic_cast<Control*>(root->find_child(name));
    return c ? c->global_rect() : Rect{};
}

// The player's own row under `root`: its rect, or an empty one.
Rect own_row(const Node* root) {
    // A node that is not live is skipped together with its children.
    if (!root || !velk::test::live(root)) return {};
    // The row is recognised by its "mine" mark, not by its text. The static cast relies on that
    // mark being set on Controls alone.
    if (root->has_meta("mine") && root->get_meta("mine").get<bool>())
        return static_cast<const Control*>(root)->global_rect();
    for (auto& c : root->children()) {
        Rect r = own_row(c.get());
        // Depth first, the first hit wins. A width of 0 stands for "not found", so a marked row
        // that has no layout yet is passed over.
        if (r.size.x > 0) return r;
    }
    return {};
}

// Clock, save, league and speedrun service are prepared before the hub opens, so its first build
// already sees them. hell_max_unlocked at 3 makes the Last Stand view available to the tests.
class OnlineShots : public ::testing::Test {
protected:
    OnlineShots() {
        env.clock().set_unix_time(WEDNESDAY);
        env.save().simulations_completed = 3;
        env.save().hell_max_unlocked = 3;
        env.save().player_name = "Lin";
        env.services->get<Tr>().set_language("en");
        fb().pvp_tier = 4;
        Speedrun& s = env.services->get<Speedrun>();
        s.dev_offline = false;
        // The stub swallows the request and never calls back, so no network is touched and the
        // speedrun state stays as a test sets it.
        s.call_server = [](const std::string&, const Json&,
                           std::function<void(bool, const Json&)>) {};
        hub = &env.open();
    }
    Firebase& fb() { return env.services->get<Firebase>(); }
    // Selecting a view sends a request that the offline client answers at once with an empty list.
    // A test therefore emits its canned answer after this call; emitted before, it would be
    // overwritten.
    MultiplayerTab& open_tab(Sub view) {
        hub->_on_tab_pressed(HubScreen::Tab::MULTI);
        MultiplayerTab& tab = *hub->multi_tab();
        tab.select(view);
        return tab;
    }
    // The picture after the layout settled; the own row is yellow on its band.
    PixelImage shot(const char* name) {
        env.step(2);
        return env.shot(doc(name));
    }
    void expect_own_row(const PixelImage& img, const Node* list) {
        const Rect r = own_row(list);
        // A fatal assertion in a helper leaves just the helper: the calling test goes on with its
        // own checks.
        ASSERT_GT(r.size.x, 0) << "an own row is shown";
        EXPECT_GT(count_near(img, r, UIUtils::YELLOW, 0.15), 40) << "its text is yellow";
    }

    HubEnv env;
    HubScreen* hub = nullptr;
};

}  // namespace

TEST_F(OnlineShots, TodaysPool) {
    MultiplayerTab& tab = open_tab(Sub::CURRENT);
    std::vector<RankingEntry> rows = named(14, 260);
    // Index 3 is rank 4. The player takes over an existing entry, so the own row is drawn in
    // place, in the middle of the list.
    rows[3].user_id = "me";
    rows[3].player_name = "Lin";
    // Puts a star character in front of a name, so the picture also shows a glyph from outside
    // plain ASCII.
    rows[6].player_name = "\u2605 Hana";
    fb().pool_rankings_received.emit(rows, "me", 14);
    PixelImage img = shot("hub-multi-pool.png");
    ASSERT_FALSE(img.empty());
    expect_own_row(img, tab.list(Sub::CURRENT));
    EXPECT_GT(count_near(img, tab.league_label()->global_rect(), UIUtils::YELLOW, 0.12), 100);
    // The shown view's button wears the highlight, the others the plain grey.
    const Rect on = tab.sub_button(Sub::CURRENT)->global_rect();
    const Rect off = tab.sub_button(Sub::GLOBAL)->global_rect();
    // Sampled 4 pixels in from the left edge at half height, to hit the button's background and
    // not its label.
    EXPECT_TRUE(near_rgb(img.at(int(on.position.x + 4), int(on.position.y + on.size.y / 2)),
                         {0.35, 0.3, 0.08}, 0.08));
    EXPECT_TRUE(near_rgb(img.at(int(off.position.x + 4), int(off.position.y + off.size.y / 2)),
                         {0.22, 0.22, 0.22}, 0.06));
}

TEST_F(OnlineShots, YesterdaysPool) {
    Json results = Json::array();
    // Stored percents in rank order: two rows each of 25 and 20, then three each of 10 and 5, so
    // the picture shows the four reward bands.
    const int64_t rewards[] = {25, 25, 20, 20, 10, 10, 10, 5, 5, 5};
    for (int i = 1; i <= 10; ++i)
        results.push_back({{"user_id", "u" + std::to_string(i)},
                           {"player_name", i == 3 ? "Lin" : NAMES[i]},
                           {"max_level", 240 - 9 * i},
                           {"rank", i},
                           {"endergy_reward", rewards[i - 1]},
                           {"promoted", i <= 2}});
    // Filled by position, so changing the order of the struct's fields would put these values in
    // the wrong places. It has to happen before the tab is opened on this view, which draws from
    // it.
    hub->_yesterday = {results, 3, 840, 20, false, 4, true};
    MultiplayerTab& tab = open_tab(Sub::YESTERDAY);
    PixelImage img = shot("hub-multi-previous.png");
    ASSERT_FALSE(img.empty());
    expect_own_row(img, tab.list(Sub::YESTERDAY));
    EXPECT_GT(
        count_near(img, rect_of(tab.list(Sub::YESTERDAY), "PoolReward"), UIUtils::YELLOW, 0.12),
        60);
}

TEST_F(OnlineShots, TheDaysGlobalRanking) {
    MultiplayerTab& tab = open_tab(Sub::GLOBAL);
    std::vector<RankingEntry> rows = named(18, 410);
    // The own entry lies beyond the top 100 and is appended last, so the picture shows the "more"
    // marker and the own row below the 18 named ones.
    rows.push_back({"me", -100, "Lin", 61, 0});
    fb().global_rankings_received.emit(rows, "me", 2417);
    PixelImage img = shot("hub-multi-global.png");
    ASSERT_FALSE(img.empty());
    expect_own_row(img, tab.list(Sub::GLOBAL));
    EXPECT_FALSE(tab.league_label()->is_visible());
    EXPECT_GT(count_near(img, rect_of(tab.list(Sub::GLOBAL), "GlobalTitle"), UIUtils::YELLOW, 0.12),
              60);
}

TEST_F(OnlineShots, TheLastStandRanking) {
    MultiplayerTab& tab = open_tab(Sub::LAST_STAND);
    // A top of 0 makes the levels negative, which does not matter here: this view shows waves,
    // from 77 at rank 1 down to 44 at rank 12.
    std::vector<RankingEntry> rows = named(12, 0);
    rows[1].user_id = "me";
    rows[1].player_name = "Lin";
    fb().ls_pool_rankings_received.emit(rows, "me", 12);
    PixelImage img = shot("hub-multi-last-stand.png");
    ASSERT_FALSE(img.empty());
    expect_own_row(img, tab.list(Sub::LAST_STAND));
    EXPECT_FALSE(tab.countdown_label()->is_visible());
}

// Unlike the speedrun screen, this one is queued with a bare "pvp" and no record. Its content
// comes from the client's yesterday fields, so they must be filled before the push.
TEST_F(OnlineShots, TheLeagueResultScreen) {
    Json results = Json::array();
    const int64_t rewards[] = {25, 25, 20, 20, 10, 10, 5, 5};
    for (int i = 1; i <= 8; ++i)
        results.push_back({{"user_id", "u" + std::to_string(i)},
                           {"player_name", i == 1 ? "Lin" : NAMES[i]},
                           {"max_level", 190 - 11 * i},
                           {"rank", i},
                           {"endergy_reward", rewards[i - 1]},
                           {"promoted", i <= 2}});
    fb().has_yesterday_data = true;
    fb().yesterday_seen = false;
    fb().yesterday_results = results;
    fb().yesterday_rank = 1;
    fb().yesterday_endergy = 1250;
    fb().yesterday_endergy_pct = 25;
    fb().yesterday_promoted = true;
    fb().yesterday_tier = 1;
    hub->reward_push("pvp", "pvp");
    // The queue needs some time before it shows its first screen; asserting that it is shown keeps
    // the null screen from being used below.
    env.run_for(0.5);
    ASSERT_TRUE(hub->reward_queue().shown());
    env.run_for(1.3);  // the lock's bar is full: the buttons are open
    PixelImage img = shot("hub-league-result.png");
    ASSERT_FALSE(img.empty());
    RewardScreen* s = hub->reward_queue().screen();
    const Rect panel = rect_of(s, "RewardPanel");
    // One pixel below the top edge at half width lies on the border line, away from the rounded or
    // joined corners.
    EXPECT_TRUE(
        near_rgb(img.at(int(panel.position.x + panel.size.x / 2), int(panel.position.y + 1)),
                 UIUtils::YELLOW, 0.1))
        << "the reward panel's yellow border";
    ASSERT_NE(s->find_child("Prize"), nullptr) << "the eternal prize of the new league";
    const Rect cont = s->continue_button()->global_rect();
    EXPECT_GT(count_near(img, cont, UIUtils::YELLOW, 0.15), 30) << "Continue, unlocked, in yellow";
    EXPECT_LE(cont.position.y + cont.size.y, 960) << "inside the screen";
}

TEST_F(OnlineShots, TheSpeedrunRewardScreen) {
    // A complete record travels with the queue entry. Its artifacts go from 1 to 2, and the banner
    // checked below announces that gain.
    const Json record = {{"id", "rank-2026-12-07"},
                         {"kind", "rank"},
                         {"week", "2026-12-07"},
                         {"variant", "sim"},
                         {"rank", 3},
                         {"total", 37},
                         {"band", "top10"},
                         {"level", 88},
                         {"endergy", 900},
                         {"endergy_pct", 15},
                         {"endergy_other", 340},
                         {"absolute", 120},
                         {"absolute_pct", 7.5},
                         {"shards", 3},
                         {"artifacts_before", 1},
                         {"artifacts_after", 2},
                         {"shards_total", 20}};
    hub->reward_queue().push({"sr", "rank-2026-12-07", record});
    env.run_for(0.5);
    ASSERT_TRUE(hub->reward_queue().shown());
    // Twenty frames are well short of the 1.3 seconds the league test waits, so the screen is
    // caught while still locked: the bar has begun to fill and Continue is disabled.
    env.step(20);  // the lock's bar part filled
    PixelImage img = shot("hub-speedrun-reward.png");
    ASSERT_FALSE(img.empty());
    RewardScreen* s = hub->reward_queue().screen();
    const Rect banner = rect_of(s, "ArtifactBanner");
    ASSERT_GT(banner.size.x, 0);
    // More than half of the banner's area must be yellow, which tells a filled banner from yellow
    // text on a dark ground.
    EXPECT_GT(count_near(img, banner, UIUtils::YELLOW, 0.08),
              int(banner.size.x * banner.size.y * 0.5))
        << "the artifact banner is yellow";
    // Two pixels in from the left is where the bar starts to fill, so this point is already yellow
    // while the rest may not be.
    const Rect bar = s->lock_bar()->global_rect();
    EXPECT_TRUE(
        near_rgb(img.at(int(bar.position.x + 2), int(bar.position.y + 2)), UIUtils::YELLOW, 0.1));
    EXPECT_TRUE(s->continue_button()->disabled);
    EXPECT_NE(s->board_button(), nullptr);
    const Rect cont = s->continue_button()->global_rect();
    EXPECT_LE(cont.position.y + cont.size.y, 960);
}

TEST_F(OnlineShots, TheSpeedrunRulesPopupForARetry) {
    Speedrun& sr = env.services->get<Speedrun>();
    const double now = sr.now();
    // The first attempt began 4000 seconds ago and ended 400 seconds ago, so its hour is over. One
    // attempt of three is used and two are left, which makes the next one "2/3". The variant is
    // today's, so the stored attempt belongs to the run on offer.
    sr.meta = {{"week", "2026-12-14"},
               {"variant", sr.today_variant()},
               {"started_at", now - 4000},
               {"ends_at", now - 400},
               {"attempt", 1},
               {"attempts_max", 3},
               {"attempts_left", 2},
               {"best_level", 64}};
    // The hub was opened before this state was set; a frame lets the button pick it up.
    env.step();
    SpeedrunPanel& panel = hub->speedrun_panel();
    ASSERT_NE(panel.button(), nullptr);
    EXPECT_EQ(panel.button()->text, "SPEEDRUN \u00b7 ATTEMPT 2/3");
    panel.on_button_pressed();
    ASSERT_TRUE(hub->has_popup());
    PixelImage img = shot("hub-speedrun-popup.png");
    ASSERT_FALSE(img.empty());
    // The label is matched in full, so the popup must count the coming attempt as the button in
    // the hub does.
    Button* retry = velk::test::find_button(hub->popup(), "New attempt (2/3)");
    ASSERT_NE(retry, nullptr);
    const Rect r = retry->global_rect();
    EXPECT_GT(count_near(img, r, UIUtils::YELLOW, 0.15), 30) << "the retry button's yellow text";
    EXPECT_LE(r.position.y + r.size.y, 960);
    EXPECT_GT(count_near(img, hub->popup()->title()->global_rect(), UIUtils::YELLOW, 0.12), 60);
}
