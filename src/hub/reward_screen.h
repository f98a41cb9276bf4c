#pragma once
// The frame of the hub's full-screen reward screens (the league result, the speedrun rewards):
// a dark layer over the whole hub that takes every touch, a centred column pinned to the phone
// column, and at its foot the acknowledgement buttons, locked behind a bar that fills in
// 1.2 seconds so that a tap meant for the hub does not wave the screen away unread.
//
//   auto* s = hub.add<LeagueResultScreen>(...);   // fills its column
//   s->acknowledged.connect(..., [](bool open_board) { ... });
#include <functional>
#include <string>

#include "engine/signal.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/widgets.h"
#include "ui/screen_stack.h"

namespace velk {

class UIUtils;
class PadInput;

class RewardScreen : public Screen {
public:
    static constexpr int Z = 60;
    static constexpr double DIM_ALPHA = 0.88;
    static constexpr double LOCK_S = 1.2;
    static constexpr double TRACK_W = 200.0;

    // `now_ms` is the clock the lock is measured on; `tr` translates the button captions.
    RewardScreen(std::string name, const UIUtils& ui, double separation,
                 std::function<double()> now_ms, std::function<std::string(const std::string&)> tr);

    VBoxContainer* column() const { return column_; }
    // Continue and, with `with_board`, View ranking, both locked until the bar is full.
    void add_buttons(bool with_board, PadInput* pad);
    Button* continue_button() const { return continue_; }
    Button* board_button() const { return board_; }
    ColorRect* lock_bar() const { return bar_; }
    ColorRect* lock_track() const { return track_; }
    bool unlocked() const;

    // Continue (false) and View ranking (true); the queue decides whether it is taken.
    Signal<bool> acknowledged;

    bool keeps_paused() const override { return false; }
    // Back is Continue (the queue holds it during the lock).
    bool back(BackKind kind) override;

    // A centred line in the screen's look: wrapped at word boundaries, at least `min_w` wide.
    Label* add_line(Control* parent, const std::string& name, const std::string& text, double size,
                    Color color, double min_w = 0.0);
    // The reward panel: a dark yellow-brown box with a yellow border; its lines go in the
    // returned column.
    VBoxContainer* add_reward_panel();

protected:
    void _process(double dt) override;
    std::string t(const std::string& key) const { return tr_ ? tr_(key) : key; }
    const UIUtils& ui_;

private:
    void refresh_lock();

    std::function<double()> now_ms_;
    std::function<std::string(const std::string&)> tr_;
    VBoxContainer* column_ = nullptr;
    Button* continue_ = nullptr;
    Button* board_ = nullptr;
    ColorRect* track_ = nullptr;
    ColorRect* bar_ = nullptr;
    double shown_ms_ = 0.0;
};

}  // namespace velk
