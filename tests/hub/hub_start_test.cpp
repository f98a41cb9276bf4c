// The hub's start-up road for each kind of profile, and the connection wait in every order of
// the profile's answer, the time-out and the fade.
#include "hub/hub_start.h"

#include <gtest/gtest.h>

using namespace velk::hub;
using S = StartStep;

namespace {
// These ten steps open each expected list. The lists are compared as whole vectors, so a step that
// moves, repeats or drops out fails the test even when the set stays the same.
const std::vector<S> COMMON = {S::ClearDevObservation, S::ApplySettings,  S::FlushPendingRewards,
                               S::CheckQuestReset,     S::ApplySpeedrunGrants,
                               S::ConnectSpeedrunTimeUp, S::LoadRunState, S::PlaceFigure,
                               S::BuildUi,             S::PlayTitleMusic};
std::vector<S> common_then(std::vector<S> rest) {
    std::vector<S> all = COMMON;
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}
const std::vector<S> TAIL = {S::RewardInit, S::SetupCloudSync, S::PollSpeedrunRewards,
                             S::ConnectAchievements};
// The league steps go between the common start and the tail. with_tail({}) gives the 10 common
// steps and then the 4 of TAIL, the road of a profile with no simulation yet.
std::vector<S> with_tail(std::vector<S> league) {
    league.insert(league.end(), TAIL.begin(), TAIL.end());
    return common_then(league);
}
}  // namespace

// The facts are read by position. The third one being true adds CopyYesterday, and the fourth
// picks CheckYesterdayPool over ShowConnectionOverlay. The speedrun case has 5 simulations and
// yesterday known, yet gets nothing beyond the common steps.
TEST(HubStart, TheStepsRunInTheirOrderForEachProfile) {
    struct Case {
        const char* what;
        StartFacts facts;
        std::vector<S> steps;
    } cases[] = {
        {"speedrun: ends after the music", {true, 5, true, false}, common_then({})},
        {"no simulation yet: no league", {false, 0, true, false}, with_tail({})},
        {"league, profile not yet announced: wait",
         {false, 1, false, false},
         with_tail({S::ConnectLeagueResult, S::ShowConnectionOverlay})},
        {"league, announced, yesterday known",
         {false, 3, true, true},
         with_tail({S::ConnectLeagueResult, S::CopyYesterday, S::CheckYesterdayPool})},
        {"league, not announced, yesterday known",
         {false, 1, true, false},
         with_tail({S::ConnectLeagueResult, S::CopyYesterday, S::ShowConnectionOverlay})},
    };
    for (const auto& c : cases) EXPECT_EQ(start_steps(c.facts), c.steps) << c.what;
}

TEST(HubStart, TheConnectionWaitSettlesInAnyOrderOfAnswers) {
    using St = ConnectionWait::State;
    using E = ConnectionWait::Effects;
    // Each event: 'o' profile ok, 'f' profile failed, or a time step in seconds.
    struct Event {
        // 't' is the time step, and dt is read for that kind alone.
        char kind;
        double dt = 0;
    };
    struct Case {
        const char* what;
        std::vector<Event> events;
        St state;
        E last;
        bool play;
    } cases[] = {
        {"answer ok at once", {{'o'}}, St::Absent, {false, true, true}, true},
        {"failure after 1 s: offline at once", {{'t', 1.0}, {'f'}}, St::Fading, {true, false, false}, true},
        {"the time-out never fires after a failure", {{'f'}, {'t', 1.4}}, St::Fading, {}, true},
        {"failure, then the fade ends", {{'f'}, {'t', 1.6}}, St::Absent, {false, true, false}, true},
        {"4.9 s: still waiting", {{'t', 4.9}}, St::Waiting, {}, false},
        {"5 s: time-out", {{'t', 4.0}, {'t', 1.0}}, St::Fading, {true, false, false}, true},
        {"ok during the fade: polls, hides nothing", {{'t', 5.0}, {'o'}}, St::Fading, {false, false, true}, true},
        {"ok after the fade (7 s)", {{'t', 5.0}, {'t', 2.0}, {'o'}}, St::Absent, {false, false, true}, true},
        {"failure after the fade: nothing", {{'t', 5.0}, {'t', 2.0}, {'f'}}, St::Absent, {}, true},
        {"ok, then the time goes on", {{'o'}, {'t', 9.0}}, St::Absent, {}, true},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh wait. start() comes before the events, and Play stays locked from
        // there until an answer or the time-out.
        ConnectionWait w;
        w.start();
        EXPECT_FALSE(w.play_enabled());
        // Overwritten by each event, so the table holds the effects of the last one. After {'f'},
        // {'t', 1.4} nothing is expected, although the failure itself had an effect.
        E last;
        for (const Event& ev : c.events) {
            if (ev.kind == 'o') last = w.on_profile_ready(true);
            else if (ev.kind == 'f') last = w.on_profile_ready(false);
            else last = w.tick(ev.dt);
        }
        EXPECT_EQ(w.state(), c.state) << c.what;
        EXPECT_EQ(last, c.last) << c.what;
        EXPECT_EQ(w.play_enabled(), c.play) << c.what;
    }
}

TEST(HubStart, TheOverlayFadesOutOverItsFadeTime) {
    ConnectionWait w;
    EXPECT_EQ(w.opacity(), 0.0);
    w.start();
    EXPECT_EQ(w.opacity(), 1.0);
    // The tick that reaches the time-out starts the fade but uses up none of it, so the opacity is
    // still 1. Half of the 1.5 s fade then gives 0.5, and the other half gives 0.
    w.tick(5.0);
    EXPECT_DOUBLE_EQ(w.opacity(), 1.0);
    w.tick(0.75);
    EXPECT_NEAR(w.opacity(), 0.5, 1e-9);
    w.tick(0.75);
    EXPECT_EQ(w.opacity(), 0.0);
}
