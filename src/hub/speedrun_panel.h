#pragma once
// The hub's entrance to the weekly speedrun: a button under the navigation row whose text
// follows the event's state, the rules popup that launches or retries an attempt, the weekly
// board with the player's own place, and inside the speedrun profile the button back to the
// player's own save, the clock banner and the popup that says the hour is over. Entering and
// leaving the profile loads the hub scene anew.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/json.h"
#include "engine/node.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "hub/hub_port.h"

namespace velk {

class Services;
class Speedrun;
class SaveManager;
class Firebase;

namespace hub {

// A week id ("2026-12-14") as the player's language writes a date: month/day ("12/14") in
// English, Japanese, Chinese and Korean, day/month ("14/12") elsewhere; other texts unchanged.
std::string speedrun_date_text(const std::string& week, const std::string& lang);
// The last rank of each band for a board: the computed limits, each replaced by the reply's
// own `limit` when the reply lists as many bands.
std::array<int64_t, 5> speedrun_board_limits(const Json& board);
// The first band (top 1 %, 5 %, 10 %, 25 %, 50 %) whose limit reaches the rank, else "rest".
std::string speedrun_band_of(int64_t rank, const std::array<int64_t, 5>& limits);

}  // namespace hub

class SpeedrunPanel {
public:
    static constexpr double BTN_W = 180.0;

    explicit SpeedrunPanel(HubPort& hub);

    // The navigation row's builder: the button at (10, top) and, in the profile, the banner.
    void build_button(Control* nav, double top);
    // Each frame: the banner or the button's text, the board's status line, the hour's end.
    void update();
    void on_button_pressed();
    void show_rules_popup();
    // The launch answer of `request_start`.
    void on_start_reply(const std::string& status);
    void show_board_popup(const std::string& week = "");
    void on_resume_pressed();
    void update_status_lbl();
    void fill_board();
    void show_info_popup(const std::string& title, const std::string& text);
    void leave();
    void on_time_up();
    // The hub is left: the board's signal reaches the panel no more.
    void disconnect() {
        life_.reset();
        board_connected_ = false;
    }

    // The button's text for the state now.
    std::string button_text() const;
    Button* button() const { return btn_.get(); }
    Label* banner() const { return banner_.get(); }
    Label* status_label() const { return status_lbl_.get(); }
    VBoxContainer* board_head() const { return head_.get(); }
    VBoxContainer* board_box() const { return box_.get(); }
    bool timeup_shown = false;

    // Loads the hub scene anew (the profile changed); the tests watch it.
    std::function<void()> reload_hub;

private:
    Label* label(VBoxContainer* col, const std::string& name, const std::string& text,
                 double size = 15, Color color = {0.9, 0.9, 0.9, 1});
    void add_shards_line();
    std::string t(const std::string& key) const;

    HubLink hub_;
    Services& services_;
    SaveManager& save_;
    Speedrun* sr_ = nullptr;
    Firebase* fb_ = nullptr;
    NodeRef<Button> btn_;
    NodeRef<Label> banner_, status_lbl_;
    NodeRef<VBoxContainer> head_, box_;
    bool board_connected_ = false;
    // The launch answer reaches the panel only while it lives.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    Lifetime life_;
};

}  // namespace velk
