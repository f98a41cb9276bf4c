#include "hub/bestiary_tab.h"

#include "menus/codex.h"

namespace velk {

BestiaryTab::BestiaryTab(Services& services) : Control("BestiaryTabContent") {
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    mouse_filter = MouseFilter::Ignore;
    auto* panel = add<BestiaryPanel>(services);
    panel->open(false, false);
    codex_ = panel;
}

}  // namespace velk
