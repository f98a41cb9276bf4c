// The league result and speedrun reward screens: what each case of their records shows.
#include <gtest/gtest.h>

#include "hub/hub_fixture.h"
#include "hub/league_result_screen.h"
#include "hub/panel_probe.h"
#include "hub/speedrun_reward_screen.h"
#include "online/firebase.h"

using namespace velk;
using velk::test::HubEnv;
using velk::test::shows;
using velk::test::shows_part;
using velk::test::texts;

namespace {

// The screens are added straight to an open hub from hand-made records. No queue, idle wait or
// lock takes part, so a failure here points at what a screen builds from its record.
class RewardScreens : public ::testing::Test {
protected:
    // The language is fixed before the hub opens because the checks compare whole English
    // sentences.
    RewardScreens() {
        env.save().simulations_completed = 1;
        env.services->get<Tr>().set_language("en");
        hub = &env.open();
    }
    Firebase& fb() { return env.services->get<Firebase>(); }
    // Everything but the reward follows from the rank: row(3, 1500) is user u3, named P3, with
    // level 97. The reward is passed as it would be stored, either a percent such as 25 or an
    // absolute amount such as 1500.
    static Json row(int64_t rank, Json reward) {
        return {{"user_id", "u" + std::to_string(rank)},
                {"player_name", "P" + std::to_string(rank)},
                {"max_level", 100 - rank},
                {"rank", rank},
                {"endergy_reward", reward}};
    }
    // The reward panel's lines, in order.
    static std::vector<std::string> panel(const Control* screen) {
        // If the panel is not found, texts() gets null and returns an empty list, so the
        // comparison fails instead of crashing.
        return texts(screen->find_child("RewardPanel"));
    }

    HubEnv env;
    HubScreen* hub = nullptr;
};

}  // namespace

// Promotion and prize are separate: promotion adds a line naming the league at tier + 1, and the
// prize block needs both a promotion and tier 1. The third case has tier 1 without the promotion
// and shows neither.
TEST_F(RewardScreens, LeagueResultPromotionAndEternalPrizeByTheTierLeft) {
    struct Case {
        const char* what;
        int64_t tier;
        bool promoted;
        bool prize;
    };
    const Case cases[] = {{"promoted out of tier 2: no new league", 2, true, false},
                          {"promoted out of tier 1: the prize", 1, true, true},
                          {"not promoted out of tier 1", 1, false, false}};
    // The prize check below looks this item up and dereferences it, so the test stops here if the
    // game data lacks it.
    ASSERT_TRUE(env.gm()._all_equipment.has("elem_eternel_xp"));
    for (const Case& c : cases) {
        LeagueResultScreen::Result r;
        // The list's length is the total in "#1 / 2". The player is rank 1, so the 25 of that row
        // becomes the percent in the Endergy line, while the 250 comes from r.endergy.
        r.results = Json::array({row(1, 25), row(2, 20)});
        r.my_rank = 1;
        r.endergy = 250;
        r.promoted = c.promoted;
        r.tier = c.tier;
        auto* s = hub->add<LeagueResultScreen>(*env.services, r);
        EXPECT_TRUE(shows(s, "PvP Results")) << c.what;
        EXPECT_TRUE(shows(s, fb().get_tier_name(c.tier))) << c.what;
        EXPECT_TRUE(shows(s, "#1 / 2")) << c.what;
        EXPECT_EQ(s->endergy_line()->text, "+250 Endergy (25% Endergy page)") << c.what;
        EXPECT_EQ(s->promoted_line() != nullptr, c.promoted) << c.what;
        // The line is null without a promotion, so its text is read only in the promoted cases.
        if (c.promoted) {
            EXPECT_EQ(s->promoted_line()->text,
                      "Promoted to " + fb().get_tier_name(c.tier + 1) + "!");
        }
        EXPECT_EQ(s->prize_block() != nullptr, c.prize) << c.what;
        if (c.prize) {
            EXPECT_TRUE(shows(s->prize_block(), "Eternal Reward!"));
            EXPECT_TRUE(
                shows(s->prize_block(),
                      env.gm()._all_equipment.get("elem_eternel_xp")->get_display_name(env.gm())));
        }
        EXPECT_EQ(s->board_button(), nullptr);
        ASSERT_NE(s->continue_button(), nullptr);
        // The node is freed later, not at once, so s must not be used after the case ends. Each
        // case probes its own screen, so one still waiting to be freed does not disturb the next.
        s->queue_free();
    }
    // A tier may have a prize of another type, here a matrix for 26, or none: 47 gives an empty
    // optional, which a caller must test before reading it.
    EXPECT_EQ(LeagueResultScreen::prize_for(26)->id, "matrix_pvp_planetaire");
    EXPECT_TRUE(LeagueResultScreen::prize_for(26)->matrix);
    EXPECT_FALSE(LeagueResultScreen::prize_for(47).has_value());
}

TEST_F(RewardScreens, LeagueResultOfAnAbsoluteAmountShowsTheBandPercentOfTheRank) {
    LeagueResultScreen::Result r;
    // Row 3 holds 1500, an amount and not a percent. Printed as it is, the line would claim 1500%.
    r.results = Json::array({row(1, 25), row(2, 20), row(3, 1500), row(4, 5)});
    r.my_rank = 3;
    r.endergy = 1500;
    // Zero means that no percent was stored. The screen then falls back on the percent of the band
    // that rank 3 of 4 belongs to, worked out here with the same two Firebase functions.
    r.stored_pct = 0;
    const int64_t band_pct = Firebase::tier_reward_pct(Firebase::rank_tier(3, 4));
    EXPECT_EQ(LeagueResultScreen::shown_pct(r), band_pct);
    r.stored_pct = 20;  // a stored percent stands in for the own row's amount
    EXPECT_EQ(LeagueResultScreen::shown_pct(r), 20);
    auto* s = hub->add<LeagueResultScreen>(*env.services, r);
    // The amount goes through the game's own formatter, so the test does not depend on how
    // thousands are written. The 20 is the stored percent set above.
    EXPECT_EQ(s->endergy_line()->text,
              "+" + GameManager::fmt(1500) + " Endergy (20% Endergy page)");
    // The absolute row sits in the last section.
    std::vector<std::string> sections;
    // Only separators carry the "section" meta, so player rows are skipped. Four rows give three
    // separators, which means that two rows share one.
    for (auto& c : s->find_child("List")->children())
        if (c->has_meta("section")) sections.push_back(c->get_meta("section").get<std::string>());
    EXPECT_EQ(sections, (std::vector<std::string>{"TOP5", "TOP25", "REST"}));
}

TEST_F(RewardScreens, SpeedrunRewardScreenCases) {
    // The strings in has and lacks are looked for as parts of a label, so a longer line around
    // them still matches. board and banner default to false, and a case names them only when it
    // expects the button or the banner.
    struct Case {
        const char* what;
        Json record;
        std::vector<std::string> has, lacks;
        bool board = false;
        bool banner = false;
    };
    const std::string week = "2026-12-14";
    // Ten fragments make one artifact, and each artifact adds 10% damage. A total of 21 is 2
    // artifacts and 1 of 10 towards the next, so +20%. At the cap of 5, before and after are
    // equal: the maximum line replaces the gain and no banner appears. Checks after the loop pick
    // records 2 and 5 by position, so a new case belongs at the end.
    const std::vector<Case> cases = {
        {"an attempt's end in a single-attempt week",
         {{"kind", "end"},
          {"week", week},
          {"attempts_max", 1},
          {"level", 42},
          {"endergy", 120},
          {"endergy_pct", 10.0}},
         {"Speedrun complete", "Best level: 42", "+120 Endergy (10% Endergy page)"},
         {"Attempt 1/1", "#0 / 0"}},
        {"the second of three attempts",
         {{"kind", "end"}, {"week", week}, {"attempt", 2}, {"attempts_max", 3}, {"level", 7}},
         {"Attempt 2/3"},
         {}},
        {"a weekly rank without any reward",
         {{"kind", "rank"}, {"week", week}, {"rank", 30}, {"total", 37}, {"band", "rest"}},
         {"Speedrun results", "No ranking reward below the top 50%."},
         {},
         true},
        {"fragments when the artifacts were already at their cap",
         {{"kind", "rank"},
          {"week", week},
          {"rank", 1},
          {"total", 37},
          {"band", "top1"},
          {"shards", 2},
          {"artifacts_before", 5},
          {"artifacts_after", 5},
          {"shards_total", 52}},
         {"Power Artifacts: 5/5, maximum reached (+50% DMG Overall)"},
         {"Power Fragments: +2", "No ranking reward below the top 50%."},
         true},
        {"fragments that complete an artifact",
         {{"kind", "rank"},
          {"week", week},
          {"rank", 2},
          {"total", 37},
          {"band", "top5"},
          {"shards", 4},
          {"artifacts_before", 1},
          {"artifacts_after", 2},
          {"shards_total", 21}},
         {"Power Fragments: +4", "Fragments: 1/10, Artifacts: 2 (+20% DMG Overall)",
          "Power Artifact obtained! +10% DMG Overall"},
         {},
         true,
         true},
        {"absolute with a fractional percent, pending, and the other profile's share",
         {{"kind", "rank"},
          {"week", week},
          {"rank", 3},
          {"total", 37},
          {"band", "top10"},
          {"absolute", 80},
          {"absolute_pct", 37.5},
          {"absolute_pending", true},
          {"endergy_other", 60}},
         {"+80 Absolute (37.5% Absolute node)", "Absolute credited after your first Last Stand",
          "Other profile: +60 Endergy"},
         {"No ranking reward below the top 50%."},
         true},
    };
    for (const Case& c : cases) {
        auto* s = hub->add<SpeedrunRewardScreen>(*env.services, c.record);
        for (const std::string& t : c.has) EXPECT_TRUE(shows_part(s, t)) << c.what << ": " << t;
        for (const std::string& t : c.lacks) EXPECT_FALSE(shows_part(s, t)) << c.what << ": " << t;
        // The cases share one week, and English writes its date with the month first.
        EXPECT_TRUE(shows_part(s, "Week of 12/14")) << c.what;
        EXPECT_EQ(s->board_button() != nullptr, c.board) << c.what;
        EXPECT_EQ(s->artifact_banner() != nullptr, c.banner) << c.what;
        s->queue_free();
    }
    // The weekly rank with nothing to pay: only the panel's title and the no-reward line.
    auto* empty = hub->add<SpeedrunRewardScreen>(*env.services, cases[2].record);
    // Here the panel is compared as a whole, which also catches an extra line that the searches
    // for parts would let through.
    EXPECT_EQ(panel(empty),
              (std::vector<std::string>{"Reward", "No ranking reward below the top 50%."}));
    // A missing record reads as an attempt's end with every default.
    auto* bare = hub->add<SpeedrunRewardScreen>(*env.services, Json());
    // A null record must be readable without failing: the kind falls back to an attempt's end and
    // the level to 0.
    EXPECT_FALSE(bare->rank_screen());
    EXPECT_TRUE(shows(bare, "Best level: 0"));
    // A decimal comma where the language writes one.
    env.services->get<Tr>().set_language("fr");
    // The texts are made when the screen is built, so the language has to change before this line.
    // The percent 37.5 becomes 37,5, and the date puts the day first: 14/12 instead of 12/14.
    auto* fr = hub->add<SpeedrunRewardScreen>(*env.services, cases[5].record);
    EXPECT_TRUE(shows_part(fr, "37,5")) << testing::PrintToString(texts(fr));
    EXPECT_TRUE(shows_part(fr, "Semaine du 14/12") || shows_part(fr, "14/12"));
}
