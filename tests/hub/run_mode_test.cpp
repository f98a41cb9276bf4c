// The run-mode popup: what it offers, what each pick sets, the level picker and which button is
// marked when it opens.
#include "hub/run_mode.h"

#include <gtest/gtest.h>

using namespace velk::hub;
using K = ModePickKind;

// Either a flag or the highest unlocked hell opens a stand: the last stand from hell 1, the final
// from 6, the ultimate from 12. The grid stops at 12 levels, so with 13 unlocked it still says 12
// and the picker is offered for the rest. Without the last stand the other two flags count for
// nothing.
TEST(HubRunMode, ThePopupOffersWhatTheProfileUnlocked) {
    struct Case {
        ModeUnlocks u;
        ModeOffer offer;
    } cases[] = {
        {{0, false, false, false}, {0, false, false, false, false}},
        {{0, true, false, false}, {0, false, true, false, false}},
        {{0, true, true, true}, {0, false, true, true, true}},
        {{1, false, false, false}, {1, false, true, false, false}},
        {{5, false, true, false}, {5, false, true, true, false}},
        {{6, false, false, false}, {6, false, true, true, false}},
        {{11, false, false, true}, {11, false, true, true, true}},
        {{12, false, false, false}, {12, false, true, true, true}},
        {{13, false, false, false}, {12, true, true, true, true}},
        {{0, false, true, true}, {0, false, false, false, false}},  // no stand row without a last stand
    };
    for (const auto& c : cases) EXPECT_EQ(mode_offer(c.u), c.offer) << c.u.hell_max_unlocked;
}

TEST(HubRunMode, EveryPickLeavesAtMostOneModeSet) {
    // From a stand at tier 2 and a picker remembered at 15.
    const RunModeSelection from{false, 0, true, 2, 15};
    // The selection reads: simulation, hell level, stand, stand tier, remembered picker level. The
    // three stand picks write the tier as 1, 2 or 3 and the others leave the 2 alone. GO alone
    // changes the remembered level, from 15 to 21.
    struct Case {
        ModePick pick;
        RunModeSelection to;
    } cases[] = {
        {{K::Simulation}, {true, 0, false, 2, 15}},
        {{K::RealWorld}, {false, 0, false, 2, 15}},  // the stand tier stays
        {{K::HellGrid, 7}, {false, 7, false, 2, 15}},
        {{K::HellGo, 21}, {false, 21, false, 2, 21}},
        {{K::LastStand}, {false, 0, true, 1, 15}},
        {{K::FinalStand}, {false, 0, true, 2, 15}},
        {{K::UltimateStand}, {false, 0, true, 3, 15}},
    };
    for (const auto& c : cases) EXPECT_EQ(apply_pick(from, c.pick), c.to) << int(c.pick.kind);
    // The same rule from the other side: a hell pick also clears a simulation that was on.
    EXPECT_EQ(apply_pick({true, 0, false, 1, 13}, {K::HellGrid, 3}),
              (RunModeSelection{false, 3, false, 1, 13}));
}

TEST(HubRunMode, ThePickerOpensAtTheCurrentOrLastLevelAndStaysInRange) {
    // A current level within the picker's range wins: 20 stays 20. Hell 5 lies below its first
    // level, 13, so the remembered 17 is used. A remembered 40 is cut to the 30 unlocked.
    EXPECT_EQ(picker_start({false, 20, false, 1, 13}, 30), 20);
    EXPECT_EQ(picker_start({false, 5, false, 1, 17}, 30), 17);
    EXPECT_EQ(picker_start({false, 0, false, 1, 40}, 30), 30);
    EXPECT_EQ(picker_start({false, 0, false, 1, 13}, 13), 13);
    EXPECT_EQ(picker_step(13, -1, 30), 13);
    EXPECT_EQ(picker_step(13, +1, 30), 14);
    EXPECT_EQ(picker_step(30, +1, 30), 30);
    // With 13 unlocked both ends of the range are the same level, so a step up stays put.
    EXPECT_EQ(picker_step(13, +1, 13), 13);
}

TEST(HubRunMode, TheCurrentChoiceIsMarkedByTheFirstMatchingRule) {
    // Three offers, from everything to nothing, so that one selection can be tried with its button
    // present and absent.
    const ModeOffer full{12, true, true, true, true};
    const ModeOffer stands_only{0, false, true, false, false};
    const ModeOffer bare{0, false, false, false, false};
    // When the matching button is not offered, the mark falls back: the ultimate stand to the last
    // stand, and a stand with no row to the real world. Hell 5 with a grid of 3 also ends at the
    // real world, so some button is marked in each case.
    struct Case {
        const char* what;
        RunModeSelection sel;
        ModeOffer offer;
        K kind;
        int64_t level;
    } cases[] = {
        {"ultimate", {false, 0, true, 3, 13}, full, K::UltimateStand, 0},
        {"ultimate, not offered: last", {false, 0, true, 3, 13}, stands_only, K::LastStand, 0},
        {"final", {false, 0, true, 2, 13}, full, K::FinalStand, 0},
        {"last", {false, 0, true, 1, 13}, full, K::LastStand, 0},
        {"stand, no stand row: real world", {false, 0, true, 1, 13}, bare, K::RealWorld, 0},
        {"hell 5 on the grid", {false, 5, false, 1, 17}, full, K::HellGrid, 5},
        {"hell 20: GO", {false, 20, false, 1, 13}, full, K::HellGo, 0},
        {"hell 20, no picker", {false, 20, false, 1, 13}, {12, false, true, true, true}, K::RealWorld, 0},
        {"hell 5, not on the grid", {false, 5, false, 1, 13}, {3, false, true, false, false}, K::RealWorld, 0},
        {"simulation", {true, 0, false, 1, 13}, full, K::Simulation, 0},
        {"real world", {false, 0, false, 1, 13}, full, K::RealWorld, 0},
    };
    for (const auto& c : cases) {
        auto h = mode_highlight(c.sel, c.offer);
        // The result may be empty and is dereferenced below, so an empty one has to stop the test
        // here.
        ASSERT_TRUE(h) << c.what;
        EXPECT_EQ(h->kind, c.kind) << c.what;
        // The level is compared for grid buttons alone. In the other rows the 0 is a filler, as in
        // the GO row, where the selection is at hell 20.
        if (c.kind == K::HellGrid) {
            EXPECT_EQ(h->level, c.level) << c.what;
        }
    }
}

// The stand tier chooses the name only while the stand is on: the last line has tier 3 without a
// stand and reads as the real world. A hell run is told by its level number, here 4, so that is
// checked in place of a text key.
TEST(HubRunMode, TheModeButtonNamesTheMode) {
    EXPECT_EQ(mode_button_look({false, 0, true, 2, 13}).text_key, "FINAL_STAND");
    EXPECT_EQ(mode_button_look({false, 0, true, 3, 13}).text_key, "ULTIMATE_STAND");
    EXPECT_EQ(mode_button_look({false, 0, true, 1, 13}).text_key, "LAST_STAND");
    EXPECT_EQ(mode_button_look({false, 4, false, 1, 13}).hell_level, 4);
    EXPECT_EQ(mode_button_look({false, 4, false, 1, 13}).border_w, 2);
    EXPECT_EQ(mode_button_look({true, 0, false, 1, 13}).text_key, "SIMULATION");
    EXPECT_EQ(mode_button_look({false, 0, false, 3, 13}).text_key, "SIM_MODE_REAL");
}
