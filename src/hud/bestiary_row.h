#pragma once
// One kept row of a bestiary sidebar: a creature's picture (or a last-stand entity's ring), its
// name line and its stats line, framed for a boss. The sidebars make their rows once and refill
// them in place at every tier change, so a run frame that changes the list allocates nothing.
#include <string>

#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/widgets.h"

namespace velk {

// The last stand's entity icon: a yellow ring around a black disc with a white ring, or a white
// disc.
class StandEntityIcon : public Control {
public:
    StandEntityIcon();
    bool black = true;

protected:
    void _draw_control(Canvas& canvas) override;
};

class BestiaryRow : public PanelContainer {
public:
    BestiaryRow();
    // What the row shows, as listed: the creature's table name (or the entity's line), whether
    // it is framed as a boss, and its scaled hit points and damage.
    std::string mob_name;
    bool boss = false;
    double hp = 0.0;
    double dmg = 0.0;

    HBoxContainer* row = nullptr;
    TextureRect* picture = nullptr;
    StandEntityIcon* icon = nullptr;
    VBoxContainer* text = nullptr;
    Label* name_line = nullptr;
    Label* stats_line = nullptr;

    // The boss frame on or off (off: no margin, nothing drawn, as an unframed row).
    void set_boss(bool on);
};

}  // namespace velk
