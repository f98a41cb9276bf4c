#pragma once
// The hub's reward queue: the reward screens owed to the player (the speedrun's attempt ends
// and weekly ranks, then yesterday's league result) wait here in a fixed order and come up one
// at a time once the hub has been idle for 0.4 s; the league result waits up to 6 s more while
// a weekly rank is being checked, so that the rank comes first. Acknowledging a screen tells the
// service that owns it, which keeps it. Nothing of this runs in the speedrun profile.
//
//   queue.push({"pvp", "pvp"});   // the league result after a resolved pool
//   queue.tick(dt);               // each frame: the speedrun poll, then the next screen
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/json.h"
#include "engine/node.h"
#include "hub/hub_port.h"
#include "hub/reward_screen.h"

namespace velk {

class Firebase;
class Speedrun;
class SaveManager;

struct RewardItem {
    std::string kind;  // "pvp" (the league result) or "sr" (a speedrun screen)
    std::string id;    // "pvp", or the speedrun record's id
    Json data = Json::object();
};

class RewardQueue {
public:
    static constexpr double LOCK_S = RewardScreen::LOCK_S;
    static constexpr double SETTLE_S = 0.4;
    static constexpr double WEEKLY_WAIT_S = 6.0;
    static constexpr double POLL_S = 60.0;
    static constexpr double POLL_START_S = 35.0;

    // `busy`: a menu or the connection wait stands over the hub, so no screen is put up.
    RewardQueue(HubPort& hub, std::function<bool()> busy);
    ~RewardQueue();

    // "9" for the league result; "1", the week, then "0" and the attempt for an attempt's end
    // or "1" for the weekly rank: compared as text, smallest first.
    static std::string order_key(const RewardItem& item);

    // At the hub's start: the speedrun's screens still to show and an unseen league result.
    void init();
    void on_speedrun_rewards_changed();
    // Queues the item unless its id is empty, shown or already queued.
    void push(RewardItem item);
    void tick(double dt);
    // Shows the next screen at once (Play, Resume and the speedrun button ask); true when a
    // reward screen is up afterwards.
    bool show_pending_now();
    // Continue (false) or View ranking (true); ignored while the buttons are locked.
    void ack(bool with_board);
    // The hub rebuilds: the shown screen goes with its widgets, and its item back to the front.
    void before_rebuild();
    // The hub is left: no signal of the services reaches the queue any more.
    void disconnect() {
        life_.reset();
        rewards_connected_ = false;
    }

    bool shown() const { return screen_.valid() && !screen_->is_queued_for_deletion(); }
    RewardScreen* screen() const { return shown() ? screen_.get() : nullptr; }
    const std::vector<RewardItem>& queue() const { return queue_; }
    const RewardItem& current() const { return current_; }
    double quiet_s() const { return quiet_s_; }
    double wait_s() const { return wait_s_; }

    // Opens the speedrun board of a week, after View ranking.
    std::function<void(const std::string& week)> open_board;
    // The speedrun's reward poll (`poll_rewards`); the tests count it.
    std::function<void()> poll_speedrun;

private:
    bool active() const;
    bool home_clean() const;
    void show_next();
    void close_screen();
    void open(RewardScreen* s);
    double now_ms() const;

    HubLink hub_;
    std::function<bool()> busy_;
    SaveManager& save_;
    Firebase* firebase_ = nullptr;
    Speedrun* speedrun_ = nullptr;
    std::vector<RewardItem> queue_;
    RewardItem current_;
    NodeRef<RewardScreen> screen_;
    double quiet_s_ = 0.0;
    double wait_s_ = 0.0;
    double unlock_ms_ = 0.0;
    double poll_acc_ = POLL_START_S;
    bool rewards_connected_ = false;
    Lifetime life_;
};

}  // namespace velk
