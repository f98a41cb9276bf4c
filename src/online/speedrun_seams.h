#pragma once
// What the weekly speedrun service needs of its neighbours: the cloud-save sync, the account
// switch of the backend client and the permanent-progress rules. Each is registered in
// `Services` under the interface type; `Speedrun` looks them up when it needs them and does
// without them while they are missing.
#include <string>

#include "engine/json.h"
#include "engine/signal.h"

namespace velk {

// The start-up cloud check of the cloud-save sync.
class CloudSyncState {
public:
    virtual ~CloudSyncState() = default;
    virtual bool has_cloud() const = 0;          // the device has a cloud-save platform
    virtual bool service_available() const = 0;  // its service answers (the check will run)
    virtual bool auth_known() const = 0;         // the platform sign-in result is known
    virtual bool is_startup_check_running() const = 0;
    virtual bool has_pending_conflict() const = 0;
    virtual bool startup_check_done() const = 0;
    virtual bool startup_check_failed() const = 0;
};

// The backend account switch (the account that travels inside the save).
class AccountSwitch {
public:
    virtual ~AccountSwitch() = default;
    virtual bool identity_pending() const = 0;
    // (former account id, new account id)
    virtual Signal<std::string, std::string>& identity_changed() = 0;
    // Identity and profile work held back during the speedrun may run now.
    virtual void on_speedrun_left() = 0;
};

// The reference costs that speedrun rewards are a share of (the meta-progression rules).
class SpeedrunRewardRules {
public:
    virtual ~SpeedrunRewardRules() = default;
    // The most expensive unlocked endergy page of the live profile.
    virtual double endergy_page_cost() const = 0;
    // The same for another profile's `endergy_purchases` object.
    virtual double endergy_page_cost_for(const Json& endergy_purchases) const = 0;
    // The full cost of the current node of the absolute tree.
    virtual double abs_node_cost() const = 0;
    virtual bool absolute_unlocked() const = 0;
};

}  // namespace velk
