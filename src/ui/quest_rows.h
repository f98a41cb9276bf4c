#pragma once
// The rows of a quest list, one builder for every screen that shows the daily or weekly quests
// (the run's quest panel, the hub's quests tab): one row per quest with its name, a progress bar
// and a cell that reads Collected, offers the reward or shows it in grey; then the completion
// bonus row. The screens differ only in sizes and in the button they make for a collect.
//
//   QuestList rows = build_quest_list(list, quests, save, weekly, tr, look, actions);
//   rows.quests[0].collect   // the first quest's collect button, when it can be collected
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/node.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/widgets.h"

namespace velk {

class Quests;
class SaveManager;

// The countdown line for `now` (Unix seconds): to the next 00:00 UTC, or to the next Monday
// 00:00 UTC for the weekly list.
std::string quest_countdown_text(int64_t now, bool weekly,
                                 const std::function<std::string(const std::string&)>& tr);

struct QuestRow {
    std::string id;  // "bonus" for the completion bonus
    NodeRef<Control> row;
    NodeRef<Label> name;
    NodeRef<ProgressBar> bar;
    NodeRef<Label> bar_text;
    NodeRef<Control> side;  // the button or the label at the bar's right
    NodeRef<Button> collect;
};

struct QuestList {
    std::vector<QuestRow> quests;
    QuestRow bonus;
    NodeRef<Label> empty_line;  // the "..." of a list without quests
};

// Sizes of one screen's rows.
struct QuestRowLook {
    double name_size = 13;
    double bar_text_size = 13;
    double side_size = 11;
    double bonus_title_size = 15;
    double empty_size = 16;
    double collect_height = 28;
    double bonus_collect_height = 30;
};

struct QuestRowActions {
    // Makes the collect button in `row` with `text` (the screen's own kind of button); the
    // builder gives it the collect look, its size and its `pad_key`.
    std::function<Button*(HBoxContainer* row, const std::string& text)> make_button;
    std::function<void(const std::string& id, bool weekly, Button* pressed)> collect_quest;
    std::function<void(bool weekly, Button* pressed)> collect_bonus;
};

// Empties `list` (its old rows go at the end of the frame: a collect button of the list may be
// the one whose press is running) and fills it with the shown list's rows from the profile.
QuestList build_quest_list(VBoxContainer* list, const Quests& quests, const SaveManager& save,
                           bool weekly, const std::function<std::string(const std::string&)>& tr,
                           const QuestRowLook& look, const QuestRowActions& actions);

}  // namespace velk
