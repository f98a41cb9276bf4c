#pragma once
// A screen's hold on the HUD it stands on: the HUD's port while the HUD's layer lives, null
// once it is gone. Screens are children of that layer, and the HUD may be freed under them.
#include "engine/media/canvas_item.h"
#include "hud/hud_port.h"
#include "ui/port_link.h"

namespace velk {

class HudLink : public PortLink<HudPort> {
public:
    HudLink() = default;
    explicit HudLink(HudPort& hud) : PortLink(hud, hud.layer()) {}
};

}  // namespace velk
