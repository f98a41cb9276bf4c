#include "hub/bestiary_tab.h"

#include "engine/media/input.h"
#include "engine/services.h"
#include "menus/codex.h"

namespace velk {

BestiaryTab::BestiaryTab(Services& services) : Control("BestiaryTabContent") {
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    mouse_filter = MouseFilter::Ignore;
    // The codex scrolls by touch: a hub without input devices (a headless rules test) has none.
    if (!services.find<Input>()) return;
    auto* panel = add<BestiaryPanel>(services);
    panel->open(false, false);
    codex_ = panel;
}

}  // namespace velk
