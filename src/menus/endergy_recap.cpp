/*
 * Fills the screen with a title, a scrolling list of purchase totals and a Return button, all
 * within the constructor. The figures come from recap_totals(), which recap_lines() turns into
 * finished text, so this code only lays out rows. Nothing refreshes them afterwards; a new overlay
 * is needed to show later purchases.
 */
#include "menus/endergy_recap.h"

#include <cmath>

#include "engine/services.h"
#include "engine/ui/containers.h"
#include "engine/ui/widgets.h"
#include "menus/endergy_look.h"
#include "menus/menu_parts.h"
#include "profile/save_manager.h"
#include "rules/endergy_economy.h"
#include "text/text_fill.h"
#include "text/tr.h"
#include "ui/pad_input.h"
#include "ui/touch_scroll.h"
#include "ui/ui_utils.h"

namespace velk {

EndergyRecapOverlay::EndergyRecapOverlay(Services& services) : Control("EndergyRecap") {
    using namespace menu_parts;
    // Lets the overlay respond while the tree is paused.
    set_process_mode(ProcessMode::Always);
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    mouse_filter = MouseFilter::Ignore;
    const Tr& tr = services.get<Tr>();
    // Floored so that the layout below starts on a whole unit: an inset of 24.6 gives 24, which
    // puts the title at 74 to 104 and the top of the list at 114.
    const double safe = std::floor(services.get<SaveManager>().safe_area_offset);
    ColorRect* bg = background(this, {0.08, 0.08, 0.08, 1});

    const double title_top = 50 + safe;
    Label* title = label(this, tr.t("END_RECAP_TITLE"), 20, UIUtils::YELLOW, "Title");
    title->horizontal_alignment = HAlign::Center;
    place_control(title, 0, 0, 1, 0, 16, title_top, -16, title_top + 30);

    TouchScroll* scroll = nullptr;
    VBoxContainer* col = list(services, this, &scroll, 0);
    // The list stops 55 above the bottom edge, which leaves 5 units between it and the Return
    // button.
    place_control(scroll, 0, 0, 1, 1, 16, title_top + 40, -16, -55);
    lines = endergy_screen::recap_lines(endergy_screen::recap_totals(services.get<EndergyEconomy>()), tr);
    // With nothing bought, a single dash stands in for the rows.
    if (lines.empty()) {
        gap(col, 40);
        Label* none = label(col, "\u2014", 16, endergy_screen::DIM, "None");
        none->horizontal_alignment = HAlign::Center;
    }
    for (const endergy_screen::RecapLine& l : lines) {
        auto* row = col->add<HBoxContainer>("Line_" + l.kind);
        row->custom_minimum_size = {0, 32};
        row->mouse_filter = MouseFilter::Ignore;
        Label* name = label(row, l.label, 15, {1, 1, 1, 1}, "Name");
        // The name takes the spare width, which pushes the value to the right edge.
        name->size_flags_horizontal = SIZE_EXPAND_FILL;
        Label* value = label(row, l.value, 15, UIUtils::YELLOW, "Value");
        value->horizontal_alignment = HAlign::Right;
        divider(col, {1, 1, 1, 0.12});
    }

    Button* back = button(services, this, tr.t("RETURN"), {130, 44});
    back->set_name("ReturnButton");
    // The offsets span 130 by 44, the same as the button's requested size.
    place_control(back, 1, 1, 1, 1, -146, -50, -16, -6);
    // Only signals; the overlay does not free itself, so whoever opened it has to listen.
    back->pressed.connect(life_, [this] { closed.emit(); });
    return_button = back;
    if (auto* pad = services.find<PadInput>()) pad->register_control(back, true);
    if (auto* ui = services.find<UIUtils>()) ui->pin_children_to_column(this, {bg});
}

}  // namespace velk
