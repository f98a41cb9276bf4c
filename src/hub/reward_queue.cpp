/*
 * Holds owed reward screens in a sorted list and puts them up one by one. Items enter through
 * push, from init or the speedrun's signal, and leave through show_next, which tick calls after a
 * quiet spell and show_pending_now calls at once. The item on display moves from queue_ to
 * current_ until ack marks it seen with its service or before_rebuild puts it back. Both quiet_s_
 * and wait_s_ count frame time, while the button lock is measured on the hub's clock.
 */
#include "hub/reward_queue.h"

#include <algorithm>

#include "engine/services.h"
#include "hub/league_result_screen.h"
#include "hub/speedrun_reward_screen.h"
#include "online/firebase.h"
#include "online/speedrun.h"
#include "profile/save_manager.h"

namespace velk {

// The save manager is required, the two online services are not, so their pointers are tested
// before use. poll_speedrun gets a default here that can be replaced from outside.
RewardQueue::RewardQueue(HubPort& hub, std::function<bool()> busy)
    : hub_(hub), busy_(std::move(busy)), save_(hub.services().get<SaveManager>()) {
    firebase_ = hub.services().find<Firebase>();
    speedrun_ = hub.services().find<Speedrun>();
    poll_speedrun = [this] {
        if (speedrun_) speedrun_->poll_rewards();
    };
}

RewardQueue::~RewardQueue() = default;

// For a week W, the end of attempt 2 gives "1W02" and the weekly rank "1W1", so an attempt's end
// precedes the rank of the same week. The league's "9" sorts behind both. A missing attempt counts
// as 1.
std::string RewardQueue::order_key(const RewardItem& item) {
    if (item.kind == "pvp") return "9";
    const Json& d = item.data;
    std::string key = "1" + json_str(d, "week");
    if (json_str(d, "kind") == "end")
        key += "0" + std::to_string(json_int(d, "attempt", 1));
    else
        key += "1";
    return key;
}

bool RewardQueue::active() const {
    return !save_.speedrun_active;
}

double RewardQueue::now_ms() const {
    const HubPort* hub = hub_.get();
    return hub ? double(hub->services().clock().ticks_msec()) : 0.0;
}

void RewardQueue::init() {
    if (!active()) return;
    // The flag keeps a repeated init from connecting the signal twice; disconnect clears it so
    // that a later init connects again.
    if (speedrun_ && !rewards_connected_) {
        rewards_connected_ = true;
        speedrun_->rewards_changed.connect(life_, [this] { on_speedrun_rewards_changed(); });
    }
    on_speedrun_rewards_changed();
    if (firebase_ && save_.simulations_completed >= 1 && firebase_->has_yesterday_data &&
        !firebase_->yesterday_seen)
        push({"pvp", "pvp", Json::object()});
}

// Reads the whole pending list at each signal and relies on push to drop what is already queued or
// shown. Records without an id are skipped, as they could not be marked seen later.
void RewardQueue::on_speedrun_rewards_changed() {
    if (!speedrun_) return;
    const Json screens = speedrun_->pending_screens();
    if (!screens.is_array()) return;
    for (const Json& s : screens) {
        if (!s.is_object() || json_str(s, "id").empty()) continue;
        push({"sr", json_str(s, "id"), s});
    }
}

void RewardQueue::push(RewardItem item) {
    if (!active() || item.id.empty()) return;
    if (!current_.id.empty() && current_.id == item.id) return;
    for (const RewardItem& q : queue_)
        if (q.id == item.id) return;
    queue_.push_back(std::move(item));
    // Equal keys keep their order of arrival. The item on display is not in queue_, so a new one
    // that sorts earlier waits behind it.
    std::stable_sort(queue_.begin(), queue_.end(), [](const RewardItem& a, const RewardItem& b) {
        return order_key(a) < order_key(b);
    });
}

bool RewardQueue::home_clean() const {
    // The stack holds every menu, popup, prompt and overlay the hub stands under.
    HubPort* hub = hub_.get();
    // A hub that is gone counts as not clean; an empty busy_ counts as not busy.
    return hub && hub->stack().empty() && !hub->has_popup() && !(busy_ && busy_());
}

void RewardQueue::tick(double dt) {
    if (!active()) return;
    poll_acc_ += dt;
    // The counter starts at 35 of 60 seconds, so the first poll comes after 25 seconds of ticks
    // and the next ones a minute apart. It runs before the checks below, so polling goes on while
    // a screen is up.
    if (poll_acc_ >= POLL_S) {
        poll_acc_ = 0.0;
        if (poll_speedrun) poll_speedrun();
    }
    // Any interruption starts the 0.4 seconds over. wait_s_ is left alone, so time already spent
    // waiting for a weekly rank still counts towards its 6 seconds.
    if (shown() || queue_.empty() || !home_clean()) {
        quiet_s_ = 0.0;
        return;
    }
    quiet_s_ += dt;
    if (quiet_s_ < SETTLE_S) return;
    if (queue_.front().kind == "pvp" && speedrun_ && speedrun_->rank_check_pending() &&
        wait_s_ < WEEKLY_WAIT_S) {
        wait_s_ += dt;
        return;
    }
    show_next();
}

// Skips the quiet time, the wait for a weekly rank and the home_clean test, because the player's
// press asks for the screen now.
bool RewardQueue::show_pending_now() {
    if (!active()) return false;
    if (!shown()) show_next();
    return shown();
}

void RewardQueue::show_next() {
    HubPort* hub = hub_.get();
    if (!hub || queue_.empty() || shown()) return;
    RewardItem item = std::move(queue_.front());
    queue_.erase(queue_.begin());
    quiet_s_ = wait_s_ = 0.0;
    Services& services = hub->services();
    if (item.kind == "pvp") {
        // The item has already left the queue, so a league result that was seen or lost its data
        // in the meantime is dropped here and the next tick goes on with the rest.
        if (!firebase_ || !firebase_->has_yesterday_data || firebase_->yesterday_seen) return;
        current_ = std::move(item);
        LeagueResultScreen::Result r;
        r.results = firebase_->yesterday_results;
        r.my_rank = firebase_->yesterday_rank;
        r.endergy = firebase_->yesterday_endergy;
        r.promoted = firebase_->yesterday_promoted;
        r.tier = firebase_->yesterday_tier;
        r.stored_pct = firebase_->yesterday_endergy_pct;
        open(hub->root().add<LeagueResultScreen>(services, r));
    } else {
        current_ = std::move(item);
        open(hub->root().add<SpeedrunRewardScreen>(
            services, current_.data.is_object() ? current_.data : Json::object()));
    }
    // If no screen came up, current_ must not keep the id, or push would refuse that item from
    // then on.
    if (!shown()) current_ = {};
}

void RewardQueue::open(RewardScreen* s) {
    HubPort* hub = hub_.get();
    hub->_close_popup();
    screen_ = s;
    hub->stack().push(s);
    // The queue keeps its own lock: a screen opened at 5000 ms is acknowledged from 6200 ms on.
    // Back on a locked screen emits the same signal as Continue and is stopped by this time.
    unlock_ms_ = now_ms() + LOCK_S * 1000.0;
    s->acknowledged.connect(s->lifetime(), [this](bool board) { ack(board); });
}

void RewardQueue::ack(bool with_board) {
    if (!shown() || now_ms() < unlock_ms_) return;
    // Taken out of current_ first, as the week in its data is still needed at the end, after the
    // screen has closed.
    RewardItem item = std::move(current_);
    current_ = {};
    if (item.kind == "pvp") {
        if (firebase_) firebase_->mark_yesterday_seen();
    } else if (speedrun_) {
        speedrun_->mark_screen_seen(item.id);
    }
    close_screen();
    quiet_s_ = 0.0;
    if (with_board && open_board) open_board(json_str(item.data, "week"));
}

void RewardQueue::close_screen() {
    if (RewardScreen* s = screen_.get()) s->close();
    screen_.reset();
}

// The item returns unmarked, so it is shown again after the rebuild. Inserting at the front needs
// no sort, and clearing quiet_s_ makes the new hub settle first.
void RewardQueue::before_rebuild() {
    if (!current_.id.empty()) queue_.insert(queue_.begin(), std::move(current_));
    current_ = {};
    HubPort* hub = hub_.get();
    if (RewardScreen* s = screen_.get(); s && hub) hub->stack().pop(s);
    screen_.reset();
    quiet_s_ = 0.0;
}

}  // namespace velk
