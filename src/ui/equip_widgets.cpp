// The equipment screens' shared pieces: the clickable equipment slot, the grey section heading
// and the yes/no popup that offers to equip what was just bought.
#include <sstream>

#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/widgets.h"
#include "ui/pad_input.h"
#include "ui/ui_utils.h"

namespace velk {

namespace {
// Labels ignore the pointer so that a press on the text of a slot reaches the button behind it.
// The pointer is returned for further styling.
Label* text_label(Control* parent, const std::string& text, double size, Color c) {
    auto* l = parent->add<Label>(text);
    l->font_size = size;
    l->font_color = c;
    l->mouse_filter = MouseFilter::Ignore;
    return l;
}
// Blank lines inside the text are kept as empty strings, so that a line's index still matches its
// entry in the detail list. "a\n\nb" gives three lines; a final line break adds none, and an empty
// text gives an empty list.
std::vector<std::string> split_lines(const std::string& s) {
    std::vector<std::string> out;
    std::string line;
    std::istringstream in(s);
    while (std::getline(in, line)) out.push_back(line);
    return out;
}
}  // namespace

void UIUtils::build_section_label(VBoxContainer* parent, const std::string& text) const {
    if (!parent) return;
    auto* l = text_label(parent, text, 15, {0.7, 0.7, 0.7, 1});
    l->outline_size = 1;
    l->outline_color = {0, 0, 0, 1};
}

// Builds a panel holding an invisible button and, after it, a row with the icon and the texts.
// Only item_name decides whether the slot counts as filled; an empty string still does. Returns
// the button, not the panel, so the caller can work with focus or presses, or null without a
// parent.
Button* UIUtils::build_clickable_slot(
    Control* parent, const std::string& icon_text, const std::string& slot_label,
    std::optional<std::string> item_name, std::optional<std::string> item_desc,
    std::function<void()> on_click, const std::string& shape_key, std::optional<Texture> mob_tex,
    Color icon_tint, double icon_scale, Color icon_outline,
    std::optional<OutlineLook> icon_material, const std::vector<std::string>& abs_detail,
    const std::string& abs_label) const {
    if (!parent) return nullptr;
    const bool filled = item_name.has_value();
    auto* panel = parent->add<PanelContainer>("EquipSlot");
    panel->style.bg_color = filled ? Color{0.15, 0.15, 0.15, 0.9} : Color{0.1, 0.1, 0.1, 0.7};
    if (filled) {
        panel->style.border_color = YELLOW;
        panel->style.set_border_width_all(2);
    }
    panel->style.set_corner_radius_all(8);
    panel->style.content_margin = {12, 8, 12, 8};
    panel->size_flags_horizontal = SIZE_EXPAND_FILL;

    auto* btn = panel->add<Button>("", "SlotButton");
    btn->flat = true;
    // All four states share one empty box, so the panel's own background and border are what
    // shows.
    btn->style_normal = btn->style_hover = btn->style_pressed = btn->style_disabled =
        StyleBoxFlat::make_empty();
    btn->focus_mode = FocusMode::All;
    // The callback is copied into the connection, so whatever it captures by reference must live
    // as long as the button. Calling an empty std::function would throw, hence the test.
    btn->pressed.connect([on_click] {
        if (on_click) on_click();
    });

    auto* row = panel->add<HBoxContainer>();
    row->separation = 12;
    row->mouse_filter = MouseFilter::Ignore;
    // A shape key selects the drawn icon; without one, icon_text is shown as a glyph in a 40 by 40
    // box.
    if (!shape_key.empty()) {
        auto icon = build_item_icon(shape_key, mob_tex, 80.0, icon_tint, icon_scale, icon_outline,
                                    icon_material);
        icon->mouse_filter = MouseFilter::Ignore;
        // The pointer filter belongs to each control, so the icon's layers need it as well as the
        // icon, or they would take presses meant for the button.
        for (auto& layer : icon->children())
            if (auto* c = dynamic_cast<Control*>(layer.get()))
                c->mouse_filter = MouseFilter::Ignore;
        if (!filled) icon->modulate = {0.4, 0.4, 0.4, 1};
        icon->size_flags_vertical = SIZE_SHRINK_CENTER;
        row->add_child(std::move(icon));
    } else {
        auto* g = text_label(row, icon_text, 22, filled ? YELLOW : Color{0.35, 0.35, 0.35, 1});
        g->custom_minimum_size = {40, 40};
        g->horizontal_alignment = HAlign::Center;
        g->vertical_alignment = VAlign::Center;
        g->size_flags_horizontal = SIZE_SHRINK_BEGIN;
        g->size_flags_vertical = SIZE_SHRINK_CENTER;
    }
    auto* col = row->add<VBoxContainer>();
    col->separation = 1;
    col->size_flags_horizontal = SIZE_EXPAND_FILL;
    col->size_flags_vertical = SIZE_SHRINK_CENTER;
    col->mouse_filter = MouseFilter::Ignore;
    if (!slot_label.empty()) text_label(col, slot_label, 10, {0.5, 0.5, 0.5, 1});
    // An empty slot stops here: description and details are not looked at.
    if (!filled) {
        text_label(col, t("EMPTY_SLOT"), 13, {1, 1, 1, 1});
        return btn;
    }
    text_label(col, *item_name, 15, YELLOW);
    // An item without a description shows its name alone, and abs_label is left out with it.
    if (!item_desc) return btn;
    if (!abs_detail.empty()) {
        auto lines = split_lines(*item_desc);
        // The index counts blank lines although they are not drawn. For "A", "" and "B" with the
        // details "x", "" and "y", B sits at index 2 and gets "y". The detail list may be shorter
        // than the text; lines past its end are shown without one.
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].empty()) continue;
            auto* line_row = col->add<HBoxContainer>();
            line_row->separation = 4;
            line_row->mouse_filter = MouseFilter::Ignore;
            Label* l = text_label(line_row, lines[i], 10, LIGHT_TEXT);
            if (i < abs_detail.size() && !abs_detail[i].empty()) {
                text_label(line_row, abs_detail[i], 10, YELLOW);
            } else {
                // Only a line that has the row to itself wraps; one with a detail beside it stays
                // as it is.
                wrap_label(l);
            }
        }
        if (!abs_label.empty()) text_label(col, abs_label, 9, YELLOW);
    } else {
        wrap_label(text_label(col, *item_desc, 10, LIGHT_TEXT));
    }
    return btn;
}

// Builds the question over a dimmed full-size overlay and returns that overlay, or null without a
// parent. Neither button removes it here, so closing the popup is up to the caller, for instance
// in on_yes and on_no.
Control* UIUtils::build_equip_popup(Control* parent, const std::string& text,
                                    std::function<void()> on_yes, std::function<void()> on_no,
                                    int z_idx, PadInput* pad) const {
    if (!parent) return nullptr;
    auto* overlay = parent->add<Control>("EquipPopup");
    overlay->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    overlay->set_z_index(z_idx);
    // Stops pointer input at the overlay, so the screen underneath cannot be clicked while the
    // question is open.
    overlay->mouse_filter = MouseFilter::Stop;
    auto* dim = overlay->add<ColorRect>(Color{0, 0, 0, 0.5});
    dim->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    auto* panel = overlay->add<PanelContainer>("EquipPanel");
    panel->set_anchors_preset(LayoutPreset::Center);
    // The offsets give a box of 280 by 120 around the centre; growing both ways keeps it centred
    // when a longer text needs more room.
    panel->offset_left = -140;
    panel->offset_right = 140;
    panel->offset_top = -60;
    panel->offset_bottom = 60;
    panel->grow_horizontal = GrowDirection::Both;
    panel->grow_vertical = GrowDirection::Both;
    panel->style.bg_color = {0.1, 0.1, 0.1, 0.95};
    panel->style.set_corner_radius_all(10);
    panel->style.border_color = YELLOW;
    panel->style.set_border_width_all(2);
    panel->style.set_content_margin_all(16);
    auto* stack = panel->add<VBoxContainer>();
    stack->separation = 14;
    auto* q = text_label(stack, text, 16, {1, 1, 1, 1});
    q->horizontal_alignment = HAlign::Center;
    auto* buttons = stack->add<HBoxContainer>();
    buttons->separation = 20;
    buttons->alignment = BoxAlignment::Center;
    auto* yes = static_cast<Button*>(buttons->add_child(make_button(t("YES"), {90, 36})));
    yes->set_meta("pad_key", "equip:yes");
    // The handler holds a node reference instead of a bare pointer, and checks it before touching
    // the button.
    NodeRef<Button> yes_ref(yes);
    yes->pressed.connect([yes_ref, on_yes] {
        // Disabled first: a second press of the same popup equips nothing more.
        Button* b = yes_ref.get();
        if (!b || b->disabled) return;
        // Set before on_yes runs, so a press that arrives during the callback is already refused.
        b->disabled = true;
        if (on_yes) on_yes();
    });
    auto* no = static_cast<Button*>(buttons->add_child(make_button(t("NO"), {90, 36})));
    no->set_meta("pad_key", "equip:no");
    no->pressed.connect([on_no] {
        if (on_no) on_no();
    });
    // The pad is optional; when there is one, only the yes button is registered with it here.
    if (pad) pad->register_control(yes, true);
    return overlay;
}

}  // namespace velk
