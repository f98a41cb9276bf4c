#pragma once
// The plain factories of the endergy screen, the exchange popup and the absolute tree, for the
// hosts that open them (the run HUD's menu bar, the hub's navigation row). Each call makes a
// fresh, unopened screen; the host sets its flags, connects it, adds it and calls `open`.
#include <memory>

#include "menus/absolute_menu.h"
#include "menus/endergy_menu.h"
#include "menus/endergy_purchase_popup.h"

namespace velk {

class Services;

inline std::unique_ptr<EndegyMenu> make_endergy_menu(Services& services) {
    return std::make_unique<EndegyMenu>(services);
}
inline std::unique_ptr<EndergyPurchasePopup> make_endergy_purchase_popup(Services& services) {
    return std::make_unique<EndergyPurchasePopup>(services);
}
inline std::unique_ptr<AbsoluteMenu> make_absolute_menu(Services& services) {
    return std::make_unique<AbsoluteMenu>(services);
}

}  // namespace velk
