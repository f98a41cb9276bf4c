#pragma once
// The shop: matter buys shop equipment of the three kinds, shop matrices and further element and
// attack slots, in foldable categories; it also leads to the matter-to-endergy exchange, which
// its host opens. What is listed comes from the catalogue queries (menus/shop_catalogue.h);
// every purchase goes through GameManager.
//
// Every change rebuilds the whole screen; the open categories, the scroll position and the
// gamepad focus survive the rebuild.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "engine/ui/button.h"
#include "menus/shop_catalogue.h"
#include "ui/overlay_menu.h"

namespace velk {

class Services;
class TouchScroll;
class BestiaryPanel;

class ShopMenu : public OverlayMenu {
public:
    explicit ShopMenu(Services& services);

    void open() override;
    // Folds every category, forgets the scroll position, says `closed` and goes.
    void close();
    void rebuild() override;
    // The gamepad's back: true when the shop used it (an information panel or an unfolded
    // category), false when the host should close the shop.
    bool pad_back() override;

    // Unfolds or folds one category and rebuilds.
    void toggle_category(int id);
    // A purchase, as its price button does it; the press of a button that an earlier build
    // made buys nothing (a second press before the old screen is gone).
    void buy_entry(const shop::ShopEntry& entry);
    void buy_element_slot();
    void buy_attack_slot();
    void open_information();

    std::map<int, bool> _shop_open_cats;
    int _shop_scroll_pos = 0;
    std::string _pad_refocus_key;
    bool _built_wide = false;
    bool _built = false;

    NodeRef<TouchScroll> list;
    NodeRef<Button> return_button, quit_button, info_button;
    NodeRef<BestiaryPanel> information;

protected:
    void _process(double dt) override;

private:
    void build();
    void build_category(Control* rows, const shop::Category& cat, bool wide);
    void build_entry(Control* parent, const shop::ShopEntry& entry, const std::string& key);
    void build_slot_row(Control* rows, const std::string& title, const std::string& desc,
                        int64_t price, const std::string& key, std::function<void()> buy);
    void build_exchange_entry(Control* rows);
    // Runs `buy` for a button of the current build only.
    std::function<void()> guarded(std::function<void()> buy);
    void restore_after_rebuild();
    std::string t(const std::string& key) const;

    Services& services_;
    uint64_t build_generation_ = 0;
    bool restore_pending_ = false;
    uint64_t restore_after_frame_ = 0;
    int restore_scroll_ = 0;
    std::string restore_key_;
    Lifetime life_;
};

}  // namespace velk
