#pragma once
// The damage meter on the HUD's stack: a full-screen layer that holds the meter the HUD's
// `dps_factory` made (a menu of the menus' own class), keeps the run paused while it stands and
// closes by Back as by the DPS button, key and trigger.
#include <memory>

#include "ui/overlay_menu.h"
#include "ui/screen_stack.h"

namespace velk {

class DpsScreen : public Screen {
public:
    explicit DpsScreen(std::unique_ptr<OverlayMenu> meter) : Screen("DpsScreen") {
        set_anchors_and_offsets_preset(LayoutPreset::FullRect);
        mouse_filter = MouseFilter::Ignore;
        meter_ = static_cast<OverlayMenu*>(add_child(std::move(meter)));
        meter_->closed.connect(lifetime(), [this] { close(); });
    }
    OverlayMenu* meter() const { return meter_.get(); }
    bool back(BackKind) override {
        close();
        return true;
    }

private:
    NodeRef<OverlayMenu> meter_;
};

}  // namespace velk
