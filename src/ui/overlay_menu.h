#pragma once
// A full-screen menu (the progression menus, the damage meter, the codex): a screen that its host
// (`MenuHost`, or the screen that opened it) adds, opens and frees; it says `closed` when its
// own return button is used.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/signal.h"
#include "engine/ui/control.h"
#include "ui/screen_stack.h"

namespace velk {

struct EquipmentItem;
struct PowerMatrix;

class OverlayMenu : public Screen {
public:
    explicit OverlayMenu(std::string name = "OverlayMenu");
    virtual void open() {}
    bool in_game = false;
    bool show_quit_button = false;
    Signal<> closed;
    Signal<> purchase_made;
    Signal<> quit_run_requested;
    Signal<> attack_slot_purchased;
    Signal<> slot_purchased;  // an element slot

    // ---- Sets, popups and shop prompts: what the run HUD follows around a menu
    // A matter purchase of equipment or a matrix, after it joined the collection (price).
    Signal<const std::shared_ptr<const EquipmentItem>&, int64_t> item_purchased;
    Signal<const std::shared_ptr<const PowerMatrix>&, int64_t> matrix_purchased;
    // The exchange of matter for endergy was asked for (shop and endergy menu).
    Signal<> endergy_purchase_requested;
    // The equipment screen switched the set (index).
    Signal<int64_t> set_changed;
    // Shows the balances and content again, keeping what is unfolded.
    virtual void rebuild() {}
    // The menu's own inner back (an information panel, an unfolded category); true when it
    // acted.
    virtual bool pad_back() { return false; }
    // Back undoes the inner level first (`Step`), then closes the menu: `closed`, whose host
    // frees it.
    bool back(BackKind kind) override {
        if (kind == BackKind::Step && pad_back()) return true;
        closed.emit();
        return true;
    }
};
using OverlayMenuFactory = std::function<std::unique_ptr<OverlayMenu>()>;

}  // namespace velk
