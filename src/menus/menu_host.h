#pragma once
// The one host of the progression menus of a screen (the run's HUD, the hub): at most one menu
// of the carousel is open; a menu opens by its index, from its navigation button, a shoulder
// button or a swipe, and each open menu stands on the screen's `ScreenStack` (so Back reaches it
// and, on the run's pausing stack, the game stays paused while it is open).
//
//   host.set_menu(MENU_SHOP, {.make = shop_factory, .keep_open = true});
//   host.order_rule = [&] { return std::vector<int>{MENU_SHOP, MENU_ENTITY}; };
//   host.open(MENU_SHOP);            // closes the others first
//   host.track_swipe(ev);            // every touch and left click: a swipe moves along the order
#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "engine/math.h"
#include "engine/media/input_event.h"
#include "engine/node.h"
#include "engine/signal.h"
#include "engine/ui/button.h"
#include "engine/ui/control.h"
#include "engine/ui/label.h"
#include "profile/equipment_item.h"
#include "profile/power_matrix.h"
#include "ui/overlay_menu.h"
#include "ui/screen_stack.h"

namespace velk {

class AudioManager;
class Services;

class MenuHost {
public:
    static constexpr double SWIPE_MIN_DIST = 80.0;
    static constexpr double SWIPE_DIR_RATIO = 1.5;
    static constexpr double FLASH_ALPHA = 0.12;
    static constexpr double FLASH_TIME = 0.18;

    // What one index opens.
    struct MenuKind {
        OverlayMenuFactory make;  // null, or a factory that gives null: not built, opens nothing
        // Opening it while it is open keeps the open one (the shop); otherwise the open one is
        // freed and a fresh one opens.
        bool keep_open = false;
        // True refuses the opening (the absolute tree in the speedrun profile).
        std::function<bool()> refused;
        // Called on a new menu before it is added and opened: set its fields, connect its
        // signals. Its `closed` is the host's: the menu is freed and `menu_closed` follows.
        std::function<void(OverlayMenu&)> prepare;
    };

    // The menus are added to `parent` and pushed on `stack`, whose `pausing` decides whether an
    // open menu pauses the game. `audio` (may be null) plays the swipe's sound.
    MenuHost(Node& parent, ScreenStack& stack, AudioManager* audio = nullptr);
    MenuHost(const MenuHost&) = delete;
    MenuHost& operator=(const MenuHost&) = delete;

    void set_menu(int index, MenuKind kind);
    // A factory is set (the menu may still refuse or make nothing).
    bool has_menu(int index) const;

    // The index of the open menu, or -1; the menus are tested in the order of `set_menu`.
    int active() const;
    // The open menu of `index`, or null.
    OverlayMenu* menu(int index) const;

    // Closes every other menu (the game's pause kept), then opens `index` by its kind's rule.
    // Returns the open menu, or null when it is refused or not built.
    OverlayMenu* open(int index);
    // Frees the menu of `index` when it is open; with `release`, the game goes on when nothing
    // else keeps it paused. `menu_closed` follows in either case.
    void close(int index, bool release = true);
    // Every menu, in index order.
    void close_all(bool release = true);
    // The navigation button's press: closes `index` when it is open, otherwise opens it.
    void toggle(int index);

    // The carousel: `order_rule` gives the left-to-right order of the indices (the navigation
    // row's); menus without a factory are passed over.
    std::function<std::vector<int>()> order_rule;
    std::vector<int> order() const;
    // One step (+1 or -1, wrapping) from the open menu along the order; nothing when no menu of
    // the order is open. Plays the swipe's sound and, when a menu opened, its flash.
    void navigate(int direction);
    // Every touch and left click (mouse or first finger): a press while a menu is open starts a
    // gesture; its release moves along the carousel when `is_swipe` of its movement. The event
    // is never consumed: the menu under the finger receives it too.
    void track_swipe(const InputEvent& ev);
    static bool is_swipe(Vec2 d) {
        return std::abs(d.x) >= SWIPE_MIN_DIST && std::abs(d.x) > SWIPE_DIR_RATIO * std::abs(d.y);
    }
    // A full-screen yellow layer at 12 % that lets every touch through, fading out in 0.18 s.
    void flash();
    int flash_z = 0;   // the flash's z index in the parent
    int switches = 0;  // carousel steps taken (with sound)

    // The navigation row: one button per index (any may be null) on `layer`.
    void set_nav_layer(Control* layer) { nav_layer_ = layer; }
    void set_nav_button(int index, Button* b) { nav_buttons_[index] = b; }
    // The open menu's button gets the active look (a 2 px yellow border), the others the normal.
    void update_nav_highlight();
    // Called at the end of each highlight with the open index (-1: none): the owner's own
    // buttons beside the row follow the open menu there.
    std::function<void(int open_index)> after_nav_highlight;
    // Puts the navigation layer in front of the menu just opened.
    void ensure_nav_on_top();
    // The navigation buttons' looks: normal grey, hover lighter, active bordered, pressed yellow.
    static void style_nav_button(Button& b, bool active);

    // After a menu of `index` opened, or was closed (by the host or by its own Return).
    Signal<int> menu_opened;
    Signal<int> menu_closed;

    // ---- The progression menus between runs: the four menus by their index, the exchange
    // popup, the equip prompt after a purchase in the shop and the currency counters.
    static constexpr int ENDERGY_MENU = 0;
    static constexpr int SHOP_MENU = 1;
    static constexpr int CHARACTER_MENU = 2;
    static constexpr int ABSOLUTE_MENU = 3;
    static constexpr int EXCHANGE_Z = 120;
    static constexpr int EQUIP_PROMPT_Z = 130;
    struct ProgressionMenus {
        OverlayMenuFactory shop, character, endergy, absolute, exchange;  // any may be null
    };
    // Sets the four menus with their open and close rules (the shop stays open when opened
    // again, the others open fresh; the absolute tree and the exchange are refused in the
    // speedrun profile), follows their signals and tests them in the order absolute, endergy,
    // shop, character.
    void host_progression_menus(Services& services, ProgressionMenus menus);
    // The exchange popup and the equip prompt alone, for a screen that sets its menus itself
    // (the run's HUD): `host_progression_menus` calls it too.
    void host_purchase_popups(Services& services, OverlayMenuFactory exchange);
    // Called on the exchange popup and the equip prompt's layer before they are pushed on the
    // stack: the owner gives them its input answer there.
    std::function<void(Screen&)> prepare_popup;
    // The exchange popup stands above the open menu, which it does not close.
    OverlayMenu* open_exchange_popup();
    // Frees it, refreshes the counters and rebuilds the endergy screen and the shop under it.
    void close_exchange_popup();
    OverlayMenu* exchange_popup() const;
    // "Equip <name> ?" on a layer of its own on the stack (Back is its NO): YES equips (an
    // element into the first empty usable position, looked for again at the press), NO and the
    // shop's closing remove it.
    void show_equip_prompt(const EquipmentRef& item);
    // A purchase in the shop: the prompt, unless it is an element with every usable position
    // filled (it goes to the collection only).
    void offer_equip(const EquipmentRef& item);
    void show_equip_prompt(const MatrixRef& matrix);
    void clear_equip_prompt();
    Control* equip_prompt() const;
    // The counters the navigation row shows (each may be null).
    void set_currency_labels(Label* matter, Label* endergy, Label* absolute);
    void update_currency_labels();

private:
    void open_equip_prompt(const std::string& name, std::function<void()> on_yes);
    int64_t first_empty_element_slot() const;
    OverlayMenu* make(int index);

    Node& parent_;
    ScreenStack& stack_;
    AudioManager* audio_;
    std::vector<int> kinds_order_;
    std::map<int, MenuKind> kinds_;
    std::map<int, NodeRef<OverlayMenu>> open_;
    std::map<int, NodeRef<Button>> nav_buttons_;
    NodeRef<Control> nav_layer_;
    Services* services_ = nullptr;  // set by host_progression_menus
    OverlayMenuFactory exchange_factory_;
    NodeRef<OverlayMenu> exchange_;
    NodeRef<Control> equip_prompt_;
    NodeRef<Label> matter_label_, endergy_label_, absolute_label_;
    Vec2 swipe_start_;
    bool swipe_active_ = false;
    Lifetime life_;
};

}  // namespace velk
