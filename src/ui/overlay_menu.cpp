/*
 * Builds the common base of menus, anchored to fill its parent.
 */
#include "ui/overlay_menu.h"

namespace velk {

OverlayMenu::OverlayMenu(std::string name) : Screen(std::move(name)) {
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
}

}  // namespace velk
