#pragma once
// A screen's hold on the HUD it stands on: the HUD's port while the HUD's layer lives, null
// once it is gone. Screens are children of that layer, and the HUD may be freed under them.
#include "engine/media/canvas_item.h"
#include "engine/node.h"
#include "hud/hud_port.h"

namespace velk {

class HudLink {
public:
    HudLink() = default;
    explicit HudLink(HudPort& hud) : hud_(&hud), layer_(&hud.layer()) {}
    HudPort* get() const { return layer_.valid() ? hud_ : nullptr; }
    HudPort* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    HudPort* hud_ = nullptr;
    NodeRef<CanvasLayer> layer_;
};

}  // namespace velk
