#pragma once
// The hub's quests tab: the daily or the weekly list of the live profile with progress bars,
// the collect buttons of completed quests, the completion bonus and the countdown to the next
// UTC reset. Rolling, progress and rewards are the quest rules'; the tab shows them and calls
// their collection.
#include <functional>
#include <string>
#include <vector>

#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "hub/hub_port.h"
#include "ui/quest_rows.h"
#include "ui/touch_scroll.h"

namespace velk {

class Services;
class Quests;

class QuestsTab : public Control {
public:
    static constexpr int QUEST_BURST = 150;
    static constexpr int BONUS_BURST = 300;

    // What a collection does beyond the tab: the burst and the counters when it paid, then the
    // tab's icon.
    struct Hooks {
        std::function<void(Rect at, int burst)> paid;
        std::function<void()> collected;
    };
    QuestsTab(HubPort& hub, Services& services, Hooks hooks);

    bool weekly() const;
    // A sub-tab press: kept in the profile, the buttons restyled, the list built anew.
    void show_sub(bool weekly);
    // `_refresh_quest_list`: the shown list's rows from the profile, then the countdown.
    void refresh();
    void update_countdown();
    void collect_quest(const std::string& id, bool weekly, Button* pressed);
    void collect_bonus(bool weekly, Button* pressed);

    NodeRef<Button> daily_btn, weekly_btn;
    NodeRef<Label> countdown;
    NodeRef<TouchScroll> scroll;
    NodeRef<VBoxContainer> list;
    QuestList rows;

private:
    Quests* quests() const;
    void style_sub_buttons();
    void after_collect(double paid, Rect at, int burst);
    std::string t(const std::string& key) const;
    HubLink hub_;
    Services& services_;
    Hooks hooks_;
};

}  // namespace velk
