/*
 * Turns a few facts about the profile into the ordered steps that open the hub, and keeps the
 * state behind the connection overlay. Nothing here touches a widget: start_steps returns plain
 * values, and ConnectionWait answers each event with an Effects record for the caller to carry
 * out. start arms the wait, and a profile answer or the time-out in tick ends it, whichever comes
 * first.
 */
#include "hub/hub_start.h"

#include <algorithm>

namespace velk::hub {

std::vector<StartStep> start_steps(const StartFacts& f) {
    std::vector<StartStep> steps = {
        StartStep::ClearDevObservation, StartStep::ApplySettings,
        StartStep::FlushPendingRewards, StartStep::CheckQuestReset,
        StartStep::ApplySpeedrunGrants, StartStep::ConnectSpeedrunTimeUp,
        StartStep::LoadRunState,        StartStep::PlaceFigure,
        StartStep::BuildUi,             StartStep::PlayTitleMusic};
    if (f.speedrun_active) return steps;
    if (f.simulations_completed >= 1) {
        steps.push_back(StartStep::ConnectLeagueResult);
        if (f.has_yesterday_data) steps.push_back(StartStep::CopyYesterday);
        steps.push_back(f.profile_announced ? StartStep::CheckYesterdayPool
                                            : StartStep::ShowConnectionOverlay);
    }
    for (StartStep s : {StartStep::RewardInit, StartStep::SetupCloudSync,
                        StartStep::PollSpeedrunRewards, StartStep::ConnectAchievements})
        steps.push_back(s);
    return steps;
}

void ConnectionWait::start() {
    state_ = State::Waiting;
    timeout_left_ = TIMEOUT_S;
    fade_left_ = 0.0;
}

ConnectionWait::Effects ConnectionWait::on_profile_ready(bool success) {
    Effects e;
    if (success) {
        // Even after the wait has ended, a good profile still polls and checks.
        e.poll_and_check = true;
        e.hide = state_ == State::Waiting;
        // An overlay that is already fading is left to tick, which hides it when the fade runs
        // out.
        if (state_ == State::Waiting) state_ = State::Absent;
        return e;
    }
    // A failure that comes after the time-out changes nothing, so the running fade is not started
    // again.
    if (state_ == State::Waiting) {
        state_ = State::Fading;
        fade_left_ = FADE_S;
        e.show_offline = true;
    }
    return e;
}

ConnectionWait::Effects ConnectionWait::tick(double dt) {
    Effects e;
    if (state_ == State::Waiting) {
        timeout_left_ -= dt;
        if (timeout_left_ <= 0.0) {
            // The overshoot is dropped: with 0.1 s left and a dt of 0.3, the fade still gets its
            // full FADE_S.
            state_ = State::Fading;
            fade_left_ = FADE_S;
            e.show_offline = true;
        }
    } else if (state_ == State::Fading) {
        fade_left_ -= dt;
        if (fade_left_ <= 0.0) {
            state_ = State::Absent;
            e.hide = true;
        }
    }
    return e;
}

double ConnectionWait::opacity() const {
    switch (state_) {
        case State::Waiting: return 1.0;
        // With 0.75 s of the 1.5 left, this gives 0.5.
        case State::Fading: return std::clamp(fade_left_ / FADE_S, 0.0, 1.0);
        case State::Absent: break;
    }
    return 0.0;
}

}  // namespace velk::hub
