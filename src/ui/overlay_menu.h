#pragma once
// A full-screen in-run menu (the progression menus, the damage meter, the codex): the HUD adds,
// opens and frees it; it says `closed` when its own return button is used.
#include <functional>
#include <memory>
#include <string>

#include "engine/signal.h"
#include "engine/ui/control.h"

namespace velk {

class OverlayMenu : public Control {
public:
    explicit OverlayMenu(std::string name = "OverlayMenu");
    virtual void open() {}
    bool in_game = false;
    bool show_quit_button = false;
    Signal<> closed;
    Signal<> purchase_made;
    Signal<> quit_run_requested;
    Signal<> attack_slot_purchased;
};
using OverlayMenuFactory = std::function<std::unique_ptr<OverlayMenu>()>;

}  // namespace velk
