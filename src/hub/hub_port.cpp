/*
 * Gives a selected button its gold frame and finds the node of a hub port, through which a panel's
 * link works.
 */
#include "hub/hub_port.h"

#include "engine/ui/button.h"
#include "ui/ui_utils.h"

namespace velk {

void HubPort::_highlight_button(Button* btn) {
    if (!btn) return;
    StyleBoxFlat s;
    s.bg_color = {0.35, 0.3, 0.08, 1};
    s.set_corner_radius_all(6);
    s.set_border_width_all(2);
    s.border_color = UIUtils::YELLOW;
    btn->style_normal = s;
}

Node& HubLink::node_of(HubPort& hub) {
    return hub.root();
}

}  // namespace velk
