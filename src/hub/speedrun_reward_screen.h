#pragma once
// The speedrun reward screen: what an ended attempt or a week's final rank paid (endergy, the
// share of the other profile, absolute, power fragments and the artifact they completed). It
// shows one record of the speedrun ledger; the settlement paid before it was queued.
#include "engine/json.h"
#include "hub/reward_screen.h"

namespace velk {

class Services;

class SpeedrunRewardScreen : public RewardScreen {
public:
    SpeedrunRewardScreen(Services& services, const Json& record);

    bool rank_screen() const { return rank_; }
    // The artifact banner under the panel, null without a new artifact.
    Control* artifact_banner() const { return banner_; }

private:
    bool rank_ = false;
    Control* banner_ = nullptr;
};

}  // namespace velk
