#pragma once
// The run-mode popup's content: the real world and the simulation, the hell grid, the level
// picker from 13 on, and the stands. It owns the picker's level; a pick goes to `picked`.
#include <functional>
#include <string>

#include "engine/node.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "hub/run_mode.h"

namespace velk {

class UIUtils;

class RunModePopup : public VBoxContainer {
public:
    using TextOf = std::function<std::string(const std::string&)>;
    using HellName = std::function<std::string(int64_t)>;
    RunModePopup(const hub::RunModeSelection& sel, const hub::ModeUnlocks& unlocks,
                 const UIUtils* ui, TextOf t, HellName hell_name,
                 std::function<void(const hub::ModePick&)> picked);

    const hub::ModeOffer& offer() const { return offer_; }
    int64_t picker_level() const { return picker_level_; }
    // The button of a pick (the grid's by level), or null when the popup does not offer it.
    Button* button_for(const hub::ModePick& pick) const;
    Button* highlighted() const { return highlighted_.get(); }
    Button* picker_prev() const { return prev_.get(); }
    Button* picker_next() const { return next_.get(); }
    Label* picker_label() const { return picker_lbl_.get(); }

private:
    Button* add_button(Control* parent, const std::string& text, Vec2 size, double font,
                       const hub::ModePick& pick);
    void separator();
    void step_picker(int dir);

    hub::ModeOffer offer_;
    int64_t hell_max_ = 0;
    int64_t picker_level_ = 13;
    const UIUtils* ui_;
    HellName hell_name_;
    std::function<void(const hub::ModePick&)> picked_;
    struct Entry {
        hub::ModePick pick;
        NodeRef<Button> button;
    };
    std::vector<Entry> entries_;
    NodeRef<Button> highlighted_, prev_, next_;
    NodeRef<Label> picker_lbl_;
};

}  // namespace velk
