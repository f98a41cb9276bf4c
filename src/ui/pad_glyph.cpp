/*
 * Draws the badges for pad buttons and keyboard keys, and holds the PadInput methods that create
 * them and lay them out in hint rows. A badge stores no text: _label() derives it from the
 * PadInput's current family or key role whenever a size or a drawing needs it. The signals
 * mode_changed and keys_changed lead to on_mode(), which measures again because the new label can
 * be wider. A badge keeps a reference to its PadInput, which therefore has to outlive it.
 */
#include "ui/pad_glyph.h"

#include <algorithm>
#include <cmath>

#include "engine/media/canvas_item.h"
#include "engine/ui/containers.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "ui/key_input.h"
#include "ui/pad_input.h"
#include "ui/ui_utils.h"

namespace velk {

// Triggers are axes without a PadButton value, so their rows use the GLYPH_ codes that
// button_for() returns. The family number indexes the three columns directly.
const PadGlyph::NameRow PadGlyph::NAMES[8] = {
    {int(PadButton::LeftShoulder), {"LB", "L1", "L"}},
    {int(PadButton::RightShoulder), {"RB", "R1", "R"}},
    {int(PadButton::Start), {"MENU", "OPTIONS", "+"}},
    {int(PadButton::Back), {"VIEW", "CREATE", "-"}},
    {int(PadButton::LeftStick), {"LS", "L3", "LS"}},
    {int(PadButton::RightStick), {"RS", "R3", "RS"}},
    {PadInput::GLYPH_LT, {"LT", "L2", "ZL"}},
    {PadInput::GLYPH_RT, {"RT", "R2", "ZR"}},
};

PadGlyph::PadGlyph(PadInput& pad, int button, double height, std::string role)
    : Control("PadGlyph"), button(button), key_role(std::move(role)), pad_(pad), h_(height) {
    mouse_filter = MouseFilter::Ignore;
    _refresh_size();
    mode_watch_ = pad_.mode_changed.connect([this](bool on) { on_mode(on); });
    // Only a key glyph sets its own visibility, so only it needs the current state applied now; a
    // pad glyph leaves that to callers such as attach_pad_only().
    if (!key_role.empty()) {
        keys_watch_ = pad_.keys().keys_changed.connect([this] { on_mode(pad_.active); });
        on_mode(pad_.active);
    }
}

void PadGlyph::on_mode(bool active) {
    if (!key_role.empty()) set_visible(pad_.keys().likely() && !active);
    _refresh_size();
}

bool PadGlyph::is_face() const {
    return key_role.empty() && button >= int(PadButton::A) && button <= int(PadButton::Y);
}

int PadGlyph::font_size() const {
    return int((is_face() ? 0.55 : 0.45) * h_);
}

std::string PadGlyph::_label() const {
    if (!key_role.empty()) return pad_.keys().role_text(key_role);
    int fam = std::clamp(pad_.family, 0, 2);
    if (is_face()) {
        // Nintendo letters go by position: its bottom button reads B, its right one A.
        static const char* xbox[4] = {"A", "B", "X", "Y"};
        static const char* nintendo[4] = {"B", "A", "Y", "X"};
        // The button value is the index itself, which holds only while A, B, X and Y are 0 to 3 in
        // that order; is_face() keeps other values out.
        return (fam == PadInput::FAMILY_NINTENDO ? nintendo : xbox)[button];
    }
    for (auto& row : NAMES)
        if (row.button == button) return row.names[fam];
    // Reached by buttons without a row, such as the D-pad directions.
    return "?";
}

Fonts* PadGlyph::glyph_fonts() const {
    if (Fonts* f = fonts()) return f;
    return pad_.gui() ? pad_.gui()->fonts() : nullptr;
}

Vec2 PadGlyph::_get_minimum_size() const {
    if (is_face()) return {h_, h_};
    Fonts* f = glyph_fonts();
    // Without fonts the width is estimated at 0.6 of the font size per byte. At height 24 the font
    // size is int(10.8) = 10, so "LB" gives 12 + 19.2 = 31.2 and the 1.4 minimum wins with 33.6.
    double w = f ? f->width(_label(), font_size()) : 0.6 * font_size() * double(_label().size());
    return {std::max(w + 0.8 * h_, 1.4 * h_), h_};
}

void PadGlyph::_refresh_size() {
    Vec2 m = _get_minimum_size();
    custom_minimum_size = m;
    set_rect({position, m});
}

void PadGlyph::draw_text_centred(Canvas& canvas, const std::string& text, Vec2 c) const {
    Fonts& f = canvas.fonts();
    double fs = font_size();
    double w = f.width(text, fs);
    TextStyle st;
    st.size = fs;
    st.color = UIUtils::YELLOW;
    // The y given is the text baseline. With ascent 10 and descent 4 it lies 3 below the centre,
    // so the text spans 7 above to 7 below.
    canvas.draw_string(text, {c.x - w / 2, c.y + (f.ascent(fs) - f.descent(fs)) / 2}, st);
}

void PadGlyph::draw_ps_symbol(Canvas& canvas, Vec2 c, double s) const {
    Color y = UIUtils::YELLOW;
    double lw = std::max(0.38 * s, 1.6);
    switch (button) {
        case int(PadButton::A):
            canvas.draw_line(c + Vec2{-s, -s}, c + Vec2{s, s}, y, lw);
            canvas.draw_line(c + Vec2{-s, s}, c + Vec2{s, -s}, y, lw);
            break;
        case int(PadButton::B):
            canvas.draw_circle(c, s, y, false, lw);
            break;
        case int(PadButton::X): {
            double q = 0.9 * s;
            canvas.draw_polyline(
                {c + Vec2{-q, -q}, c + Vec2{q, -q}, c + Vec2{q, q}, c + Vec2{-q, q}}, y, lw, true,
                true);
            break;
        }
        // Y is the face button left over; its triangle points up because y grows downwards.
        default:
            canvas.draw_polyline(
                {c + Vec2{0, -1.05 * s}, c + Vec2{s, 0.75 * s}, c + Vec2{-s, 0.75 * s}}, y, lw,
                true, true);
    }
}

void PadGlyph::_draw_control(Canvas& canvas) {
    Vec2 sz = size();
    Vec2 c = sz * 0.5;
    if (is_face()) {
        double r = std::min(sz.x, sz.y) / 2 - 1;
        canvas.draw_circle(c, r, BG);
        canvas.draw_circle(c, r, RIM, false, 1.5);
        if (pad_.family == PadInput::FAMILY_PS)
            draw_ps_symbol(canvas, c, 0.46 * r);
        else
            draw_text_centred(canvas, _label(), c);
        return;
    }
    StyleBoxFlat box;
    box.bg_color = BG;
    box.border_color = RIM;
    box.set_border_width_all(1);
    // At height 24 a pad badge gets radius 12, hence fully round ends, and a key cap gets 6.
    box.set_corner_radius_all(int((key_role.empty() ? 0.5 : 0.25) * h_));
    canvas.draw_style_box(box, {{0, 0}, sz});
    draw_text_centred(canvas, _label(), c);
}

// --- the glyph makers of PadInput ------------------------------------------------------------

std::unique_ptr<PadGlyph> PadInput::make_glyph(int button, double height) {
    return std::make_unique<PadGlyph>(*this, button, height);
}

// The role decides the label and the shape; an empty one would give the left shoulder's pad badge.
std::unique_ptr<PadGlyph> PadInput::make_key_glyph(const std::string& key_role, double height) {
    return std::make_unique<PadGlyph>(*this, int(PadButton::LeftShoulder), height, key_role);
}

// Sets the visibility at once, then lists the node so that later mode changes reach it. Dead
// entries are dropped on the way, and attaching a node twice keeps a single entry.
void PadInput::attach_pad_only(CanvasItem* node) {
    if (!node) return;
    node->set_visible(active);
    std::erase_if(pad_only_, [](const NodeRef<CanvasItem>& r) { return !r.get(); });
    for (auto& r : pad_only_)
        if (r.get() == node) return;
    pad_only_.emplace_back(node);
}

std::unique_ptr<HBoxContainer> PadInput::make_hint_row(
    const std::vector<std::pair<std::string, std::string>>& pairs) {
    auto row = std::make_unique<HBoxContainer>("PadHintRow");
    row->alignment = BoxAlignment::Center;
    row->separation = 18;
    row->mouse_filter = MouseFilter::Ignore;
    for (auto& [action, text] : pairs) {
        int b = button_for(action);
        // An action without a pad button or trigger gets no entry, so the row can end up shorter
        // than the pairs, or empty.
        if (b == -1) continue;
        auto* item = row->add<HBoxContainer>("PadHint");
        item->separation = 6;
        item->mouse_filter = MouseFilter::Ignore;
        PadGlyph* g = static_cast<PadGlyph*>(item->add_child(make_glyph(b, 24)));
        g->size_flags_vertical = SIZE_SHRINK_CENTER;
        auto* l = item->add<Label>(text);
        l->font_size = 14;
        l->font_color = {0.9, 0.9, 0.9, 1};
        l->outline_color = {0, 0, 0, 1};
        l->outline_size = 3;
        l->vertical_alignment = VAlign::Center;
        l->mouse_filter = MouseFilter::Ignore;
    }
    attach_pad_only(row.get());
    return row;
}

}  // namespace velk
