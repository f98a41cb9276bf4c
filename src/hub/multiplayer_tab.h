#pragma once
// The multiplayer tab: the player's league, then four ranking views (today's pool, yesterday's
// resolved pool with what it paid, the day's global ranking, the last-stand ranking) and the
// countdown to the daily reset at 00:00 UTC. Each view asks the backend client and draws the
// one answer it gets; an answer for a view the player has left is dropped.
//
//   auto* tab = content->add<MultiplayerTab>(hub);   // built hidden, on today's pool
//   tab->shown();                                    // the hub shows it: label and content
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/json.h"
#include "engine/signal.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/scroll_container.h"
#include "hub/hub_port.h"
#include "hub/league_rows.h"
#include "profile/ranking_entry.h"

namespace velk {

class Firebase;
class Services;
class SaveManager;

class MultiplayerTab : public Control {
public:
    enum class MultiSub { CURRENT, YESTERDAY, GLOBAL, LAST_STAND };
    static constexpr int64_t POOL_LISTED = 50;

    // `yesterday`: the hub's copy of the yesterday record, read while the hub lives.
    MultiplayerTab(HubPort& hub, const hub::YesterdayCopy& yesterday);

    MultiSub sub() const { return sub_; }
    // A view button's press: the view, its list area and its content action.
    void select(MultiSub view);
    // The hub shows the tab: the league label again and the shown view's content action.
    void shown();
    void set_league_label();
    // Once per frame, whatever tab is shown; does nothing while the countdown is hidden.
    void update_countdown();
    // The previous pool from the hub's copy of the yesterday record.
    void show_yesterday_pool();
    // The yesterday record changed: redrawn when it is on display.
    void yesterday_changed();
    // The hub is left: no answer of the backend client reaches the tab any more.
    void disconnect() {
        life_.reset();
        connected_ = {};
    }

    // The backend client's answers.
    void on_pool_rankings(const std::vector<RankingEntry>& rows, const std::string& me,
                          int64_t total);
    void on_global_rankings(const std::vector<RankingEntry>& rows, const std::string& me,
                            int64_t total);
    void on_ls_rankings(const std::vector<RankingEntry>& rows, const std::string& me,
                        int64_t total);

    Label* league_label() const { return league_lbl_; }
    Label* countdown_label() const { return countdown_lbl_; }
    // The view's button; null for the last stand while no hell level is unlocked.
    Button* sub_button(MultiSub view) const { return buttons_[size_t(view)]; }
    // The view's list (the pool list for both pool views); null until first selected.
    VBoxContainer* list(MultiSub view) const;
    ScrollContainer* scroll(MultiSub view) const;

private:
    void update_sub_buttons();
    void hide_all_scrolls();
    void show_header(bool league, bool countdown);
    ScrollContainer* make_scroll(const std::string& name, VBoxContainer** list);
    void fetch(MultiSub view);
    Label* line(VBoxContainer* list, const std::string& name, const std::string& text, double size,
                Color color);
    void gap(VBoxContainer* list, double h);
    std::string t(const std::string& key) const;

    HubLink hub_;
    const hub::YesterdayCopy* yesterday_;
    Services& services_;
    Firebase* firebase_ = nullptr;
    SaveManager& save_;
    MultiSub sub_ = MultiSub::CURRENT;
    VBoxContainer* column_ = nullptr;
    Label* league_lbl_ = nullptr;
    Label* countdown_lbl_ = nullptr;
    std::array<Button*, 4> buttons_{};
    ScrollContainer* pool_scroll_ = nullptr;
    VBoxContainer* pool_box_ = nullptr;
    ScrollContainer* global_scroll_ = nullptr;
    VBoxContainer* global_box_ = nullptr;
    ScrollContainer* ls_scroll_ = nullptr;
    VBoxContainer* ls_box_ = nullptr;
    std::array<bool, 3> connected_{};
    int64_t countdown_second_ = -1;  // the second the countdown label shows; -1: not written
    Lifetime life_;
};

}  // namespace velk
