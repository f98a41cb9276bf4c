#pragma once
// The run's quest side panel: the daily and weekly quests with their progress, collect buttons
// that pay once, the completion bonus at five, and the countdown to the next UTC reset.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/ui/widgets.h"
#include "hud/side_panel.h"
#include "ui/key_input.h"
#include "ui/quest_rows.h"

namespace velk {

class Quests;

class QuestPanel : public SidePanel {
public:
    QuestPanel() : SidePanel("QuestPanel") {}
    // Opens the panel in `host` or over the HUD (see `side_panel::begin`); its Return button
    // calls `toggle`.
    static QuestPanel* open(HudPort& hud, Control* host, std::function<void()> toggle);
    KeyCode own_key() const override { return KeyInput::QUEST_KEY; }
    NodeRef<Label> countdown;
    NodeRef<Button> daily_btn, weekly_btn;
    // The open list's quest rows in order, their collect buttons (none when not collectable), the
    // bonus row and its button.
    using Row = QuestRow;
    std::vector<Row> quest_rows;
    Row bonus_row;
    NodeRef<Label> empty_line;
    int bursts = 0;  // collect bursts played

    bool weekly() const;
    // `_qo_refresh`: the list rebuilt in place from the profile.
    void refresh();
    void update_countdown();
    // A collect press: pays once; a burst over the pressed button when something was paid.
    void collect_quest(const std::string& id, bool weekly, Button* pressed);
    void collect_bonus(bool weekly, Button* pressed);
    void burst(Rect screen_rect, int count);

protected:
    void _process(double dt) override;

private:
    Quests* quests() const;
    void style_sub_tabs();
    double since_tick_ = 0;
};

}  // namespace velk
