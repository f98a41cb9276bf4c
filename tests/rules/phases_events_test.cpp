/*
 * Checks the random events of a run: which rift or event is drawn, how glitch and within waves
 * scale, when an event may start and what its end pays. Weight tables and the draw are tested as
 * plain functions first, then through a game manager supplied by a rig whose save, metacoin rules
 * and event chance are set by hand. The later tests follow one event from its trigger through
 * counted kills to its end, its payment and the bonus offer. In those, the simulation count in the
 * save is set before the run is reset and the event triggered.
 */
#include "rules/phases_events.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "rules/run_arcs_rig.h"

using namespace velk;
using velk::test::ArcRig;

namespace {

// An unknown key gives NaN, which equals nothing, so a mistyped key fails the comparison instead
// of passing by chance.
double weight_of(std::span<const RiftRecord> table, std::string_view key, double b) {
    for (const RiftRecord& r : table)
        if (r.key == key) return rift_weight(r, b);
    return NAN;
}

}  // namespace

TEST(RiftDraw, WeightsRiseWithTheEventBonus) {
    // Rare rifts gain 5 per point of bonus: "inversee" goes from 0 to 20 and "abyssale" from -15
    // to 5 at a bonus of 4. A weight may be negative at this stage, which means the row cannot
    // come up yet.
    const struct {
        bool hell;
        double b;
        const char* key;
        double weight;
    } cases[] = {
        {false, 0, "temporelle", 70}, {false, 0, "dimensionnelle", 20}, {false, 0, "corrompue", 10},
        {false, 0, "inversee", 0},    {false, 0, "abyssale", -15},      {false, 4, "inversee", 20},
        {false, 4, "abyssale", 5},    {true, 10, "demon", 30},          {true, 10, "orgueil", 41},
        {true, 10, "paresse", 50},
    };
    for (const auto& c : cases) {
        // The explicit span gives both branches of the choice one type.
        std::span<const RiftRecord> table =
            c.hell ? std::span<const RiftRecord>(FAILLE_PECHE_TYPES) : FAILLE_TYPES;
        EXPECT_DOUBLE_EQ(weight_of(table, c.key, c.b), c.weight) << c.key << " b=" << c.b;
    }
}

TEST(RiftDraw, AWeightedDrawWalksTheRowsInOrder) {
    // The running sums are 70, 90 and 100, and a row is taken when the drawn value is at or below
    // its sum. So 70 still belongs to row 0 and 70.001 to row 1. A value beyond the total, such as
    // 150, falls to the last row instead of outside the list.
    const std::vector<double> w = {70, 20, 10};
    const struct {
        double r;
        size_t row;
    } cases[] = {{0, 0}, {70, 0}, {70.001, 1}, {90, 1}, {99.99, 2}, {150, 2}};
    for (const auto& c : cases) EXPECT_EQ(pick_by_weight(w, c.r), c.row) << c.r;
}

TEST(RiftDraw, WithoutBonusOnlyTheThreePositiveRiftsComeAndMetacoinIsNeverDrawn) {
    ArcRig rig;
    GameManager& gm = rig.gm();
    std::map<std::string, int> seen;
    for (int i = 0; i < 2000; ++i) ++seen[gm._roll_faille_type()];
    // Has to come before the lookups below, because reading a missing key would insert it and
    // change the size.
    EXPECT_EQ(seen.size(), 3u);
    // Over 2000 draws the spread of a 70% share is about 0.01, so a tolerance of 0.04 leaves room
    // for roughly four times that and rarely fails by chance.
    EXPECT_NEAR(seen["temporelle"] / 2000.0, 0.70, 0.04);
    EXPECT_NEAR(seen["dimensionnelle"] / 2000.0, 0.20, 0.04);
    EXPECT_NEAR(seen["corrompue"] / 2000.0, 0.10, 0.03);
    // An unknown key reads the table's first row; metacoin its own record.
    EXPECT_EQ(gm._get_faille_data("nope").key, "temporelle");
    EXPECT_EQ(gm._get_faille_data("metacoin").kills, 77);
    // Being in a hell switches to the other rift table, so the same unknown key now gives that
    // table's first row.
    rig.save->hell_level = 3;
    EXPECT_EQ(gm._get_faille_data("nope").key, "paresse");
}

TEST(SpecialEventRare, WeightsShiftTowardTheRarerCreaturesWithAFloor) {
    // The common weight loses 5 per point and stops at 20: a bonus of 12 reaches 20 exactly, and a
    // bonus of 20 would give -20 without the floor. The others gain 3.5 and 1.5 per point, such as
    // 17 + 14 = 31 at 4. The three need not add up to 100; at 20 they make 140.
    const struct {
        double b;
        std::array<double, 3> w;
    } cases[] = {{0, {80, 17, 3}}, {4, {60, 31, 9}}, {12, {20, 59, 21}}, {20, {20, 87, 33}}};
    for (const auto& c : cases) {
        const auto w = special_event_rare_weights(c.b);
        for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(w[i], c.w[i], 1e-9) << c.b << " " << i;
    }
}

TEST(GlitchAndWithin, MultipliersAndRareChancesGrowByWave) {
    ArcRig rig;
    GameManager& gm = rig.gm();
    // The multiplier is 1.3 to the power of wave - 1, so wave 3 gives 1.69, and wave 0 counts like
    // wave 1. A completed simulation multiplies it by 15.1. The rare chance is 0.02 plus 0.015 for
    // each wave after the first: wave 10 gives 0.155, while wave 30 would give 0.455 and is held
    // at 0.25.
    const struct {
        int64_t sims, wave;
        double mult, rare;
    } cases[] = {
        {0, 0, 1.0, 0.02},
        {0, 1, 1.0, 0.02},
        {0, 3, 1.69, 0.05},
        {1, 10, 15.1 * std::pow(1.3, 9), 0.155},
        {1, 30, 15.1 * std::pow(1.3, 29), 0.25},
    };
    for (const auto& c : cases) {
        rig.save->simulations_completed = c.sims;
        gm.glitch_wave = c.wave;
        // The tolerance scales with the value, which passes 30000 at wave 30, too large for a
        // fixed 1e-9 to be fair to floating point.
        EXPECT_NEAR(gm.get_glitch_mob_mult(), c.mult, 1e-9 * c.mult) << c.wave;
        EXPECT_NEAR(gm.get_glitch_rare_chance(), c.rare, 1e-12) << c.wave;
    }
    gm.within_wave = 3;
    gm.within_kill_progress = 90;
    // One simulation is still set from the last case, yet the result is plain 1.3 squared: the
    // 15.1 factor belongs to the glitch waves alone.
    EXPECT_NEAR(gm.get_within_mob_mult(), 1.69, 1e-12);
    EXPECT_DOUBLE_EQ(gm.get_within_tier_progress(), 1.0);

    // These flags, and the wave and kills above, are left dirty on purpose: starting the phase
    // must clear the other modes and begin at wave 1 with no kills.
    gm.in_special_event = true;
    gm.is_faille_mode = true;
    gm.waiting_for_tier_bonus = true;
    int started = 0;
    gm.within_phase_started.connect([&] { ++started; });
    gm.start_within_phase();
    EXPECT_TRUE(gm.in_within_phase);
    EXPECT_EQ(gm.within_wave, 1);
    EXPECT_DOUBLE_EQ(gm.within_kill_progress, 0);
    EXPECT_FALSE(gm.in_special_event);
    EXPECT_FALSE(gm.is_faille_mode);
    EXPECT_FALSE(gm.waiting_for_tier_bonus);
    // The rare creature is chosen at random, so either name is accepted.
    EXPECT_TRUE(gm.within_rare_name == "Pulsion Noire" || gm.within_rare_name == "Lueur Sereine");
    EXPECT_EQ(started, 1);
}

TEST(SpecialEventStart, FollowsTheRealityTheSwitchAndTheMetacoinRules) {
    enum class Expect { NONE, EVENT, RIFT, METACOIN_RIFT };
    // One simulation allows events and four allow rifts, except in a simulation run, which gets
    // events. The switch counts only when owned. Switched off, it stops ordinary rifts but not
    // metacoin rifts, and outside the rift context it stops events only in a speedrun. The pending
    // flag and the glitch phase block a start even at a chance of 1.
    const struct {
        const char* label;
        int64_t sims;
        bool sim_mode, toggle_owned, switched_off, speedrun, metacoins, pending, glitch;
        double chance;
        Expect expect;
    } cases[] = {
        {"no simulation yet", 0, false, false, false, false, false, false, false, 1, Expect::NONE},
        {"first reality done", 1, false, false, false, false, false, false, false, 1,
         Expect::EVENT},
        {"failed draw", 1, false, false, false, false, false, false, false, 0, Expect::NONE},
        {"after an event's offer", 1, false, false, false, false, false, true, false, 1,
         Expect::NONE},
        {"glitch phase", 1, false, false, false, false, false, false, true, 1, Expect::NONE},
        {"rift context", 4, false, false, false, false, false, false, false, 1, Expect::RIFT},
        {"simulation run", 4, true, false, false, false, false, false, false, 1, Expect::EVENT},
        {"metacoin roll", 4, false, false, false, false, true, false, false, 1,
         Expect::METACOIN_RIFT},
        {"off in rift context, metacoins locked", 4, false, true, true, false, false, false, false,
         1, Expect::NONE},
        {"off in rift context, metacoins open", 4, false, true, true, false, true, false, false, 1,
         Expect::METACOIN_RIFT},
        {"off outside rift context", 2, false, true, true, false, false, false, false, 1,
         Expect::EVENT},
        {"off in a speedrun outside rift context", 2, false, true, true, true, false, false, false,
         1, Expect::NONE},
        {"switch off but not owned", 4, false, false, true, false, false, false, false, 1,
         Expect::RIFT},
    };
    for (const auto& c : cases) {
        // A new rig for every case, so that an event started by one row cannot block or colour the
        // next.
        ArcRig rig;
        GameManager& gm = rig.gm();
        rig.save->simulations_completed = c.sims;
        rig.save->simulation_mode = c.sim_mode;
        gm.reset();
        // Run fields are written after the reset, which begins the run anew and could otherwise
        // overwrite them.
        gm.has_event_toggle = c.toggle_owned;
        rig.save->events_disabled = c.switched_off;
        rig.save->speedrun_active = c.speedrun;
        rig.arc.unlocked = c.metacoins;
        gm._special_event_bonus_pending = c.pending;
        gm.in_glitch_phase = c.glitch;
        gm.current_max_tier = 7;
        // The chances used are 1 and 0, which take the luck out of whether an event starts.
        rig.event_chance(c.chance);
        int started = 0;
        gm.special_event_started.connect([&] { ++started; });
        gm._try_trigger_special_event();
        EXPECT_EQ(started, c.expect == Expect::NONE ? 0 : 1) << c.label;
        EXPECT_EQ(gm.in_special_event, c.expect != Expect::NONE) << c.label;
        // The flag suppresses one trigger and is used up by it: the row that sets it starts no
        // event but still ends with it cleared.
        EXPECT_FALSE(gm._special_event_bonus_pending) << c.label;
        if (c.expect == Expect::NONE) continue;
        // The event refers to the tier below the highest one, here 7 - 1 = 6.
        EXPECT_EQ(gm.special_event_ref_tier, 6) << c.label;
        EXPECT_TRUE(gm.glitch_event_seen_this_run) << c.label;
        // A started event is either a rift or a glitch event; these two checks are opposites, so a
        // state that is both or neither fails.
        EXPECT_EQ(gm.is_faille_mode, c.expect != Expect::EVENT) << c.label;
        EXPECT_EQ(gm.is_glitch_context(), c.expect == Expect::EVENT) << c.label;
        switch (c.expect) {
            case Expect::EVENT:
                EXPECT_EQ(gm.current_faille_type, "") << c.label;
                EXPECT_TRUE(std::set<std::string>({"8-bits", "16-bits", "Encoded Matrix"})
                                .count(gm.special_event_rare_name))
                    << c.label;
                EXPECT_EQ(gm._get_current_event_kills_needed(), 150) << c.label;
                break;
            case Expect::RIFT:
                EXPECT_NE(gm.current_faille_type, "") << c.label;
                EXPECT_NE(gm.current_faille_type, "metacoin") << c.label;
                // The rift type is random, so the expected creature is looked up from the record
                // of the type that was drawn.
                EXPECT_EQ(gm.special_event_rare_name,
                          gm._get_faille_data(gm.current_faille_type).rare_mobs[0])
                    << c.label;
                EXPECT_EQ(gm._get_current_event_kills_needed(), 150) << c.label;
                break;
            case Expect::METACOIN_RIFT:
                EXPECT_EQ(gm.current_faille_type, "metacoin") << c.label;
                EXPECT_EQ(gm.special_event_rare_name, "Métacoin") << c.label;
                EXPECT_EQ(gm._get_current_event_kills_needed(), 77) << c.label;
                break;
            case Expect::NONE:
                break;
        }
    }
}

TEST(SpecialEventEnd, AMetacoinRiftPaysOnItsLastKillThenCheckpointsAndOffers) {
    ArcRig rig;
    GameManager& gm = rig.gm();
    rig.save->simulations_completed = 4;
    // Opens the metacoin rift, which the checks below depend on; four simulations alone would give
    // an ordinary rift.
    rig.arc.unlocked = true;
    rig.arc.drop_amount = 2;
    rig.arc.flat_drop = 1;
    rig.arc.tail_mult = 2;
    gm.reset();
    gm.save_run_state();
    gm.current_max_tier = 5;
    rig.event_chance(1);
    gm._try_trigger_special_event();
    ASSERT_EQ(gm.current_faille_type, "metacoin");

    std::vector<std::string> order;
    std::vector<int64_t> gained;
    gm.metacoins_gained.connect([&](int64_t n) { gained.push_back(n); });
    gm.special_event_ended.connect([&] {
        order.push_back("ended");
        // Read inside the listener, because only there can the order be seen. Once the kill call
        // has returned, a save written too late would look the same.
        EXPECT_FALSE(json_bool(rig.save->load_run(), "is_faille_mode"))
            << "checkpointed before the end is announced";
    });
    gm.tier_bonus_choices.connect(
        [&](const std::vector<TierBonusOffer>&) { order.push_back("offer"); });
    // The rift needs 77 kills, so after 76 it must still be running and the next one must end it.
    for (int i = 0; i < 76; ++i) gm.register_kill(99);
    EXPECT_TRUE(gm.in_special_event);
    gm.register_kill(99);
    EXPECT_FALSE(gm.in_special_event);
    EXPECT_FALSE(gm.is_faille_mode);
    EXPECT_EQ(gm.current_faille_type, "");
    // Left set after the offer, this is the flag that makes the following trigger pass without an
    // event.
    EXPECT_TRUE(gm._special_event_bonus_pending);
    EXPECT_EQ(gained, (std::vector<int64_t>{18}));  // 3 x (2 + 1), doubled by the tail
    EXPECT_EQ(rig.arc.grants, (std::vector<int64_t>{18}));
    // The end is announced before the offer, so listeners have left the rift by the time choices
    // appear.
    EXPECT_EQ(order, (std::vector<std::string>{"ended", "offer"}));
    // Kills made inside the rift do not raise the highest tier.
    EXPECT_EQ(gm.current_max_tier, 5);
}

TEST(SpecialEventEnd, AnOrdinaryEventEndsAfter150KillsAndPaysNoMetacoin) {
    ArcRig rig;
    GameManager& gm = rig.gm();
    // One simulation leads to an ordinary event, which needs 150 kills rather than the 77 of a
    // metacoin rift.
    rig.save->simulations_completed = 1;
    gm.reset();
    rig.event_chance(1);
    gm._try_trigger_special_event();
    ASSERT_TRUE(gm.in_special_event);
    // Stops one kill short, so that an end reached too early is caught as well as one that comes
    // late.
    for (int i = 0; i < 149; ++i) gm.register_kill(99);
    EXPECT_TRUE(gm.in_special_event);
    gm.register_kill(99);
    EXPECT_FALSE(gm.in_special_event);
    EXPECT_TRUE(rig.arc.grants.empty());
}
