// The hub's popups: the one open popup and its Return button, the lock and information popups,
// the overpowered-fusion event badge and its popup.
#include <functional>

#include "ui/popup_kit.h"

#include "engine/media/fonts.h"
#include "engine/media/texture.h"
#include <algorithm>
#include "engine/resources.h"
#include "engine/scene_tree.h"
#include "engine/ui/scroll_container.h"
#include "platform/achievements.h"
#include "platform/play_games_manager.h"
#include "engine/services.h"
#include "hub/hub_screen.h"
#include "profile/save_manager.h"
#include "rules/attack_catalogue.h"
#include "rules/game_manager.h"
#include "text/text_fill.h"
#include "text/tr.h"
#include "ui/ui_utils.h"

namespace velk {

// The hub's popups start here. The name popup reference is dropped because any new popup replaces
// it; the naming popups set it again after this call.
VBoxContainer* HubScreen::_make_popup(const std::string& title) {
    _name_popup.reset();
    VBoxContainer* col = kit_.make_popup(title);
    // The connection wait stands over a popup opened under it (higher on screen): it stays the
    // newest screen too, so Back reaches it first and closes nothing the player cannot see.
    if (auto* wait = dynamic_cast<Screen*>(_connection_overlay.get())) stack_.push(wait);
    return col;
}

// The reference goes together with the popup, so nothing later takes a closed name popup for an
// open one.
void HubScreen::_close_popup() {
    kit_.close_popup();
    _name_popup.reset();
}

// Gives the kit's close button a fixed name and lets it take focus, so that keys and the pad can
// reach it.
void HubScreen::_add_popup_close(VBoxContainer* column) {
    Button* b = kit_.add_popup_close(column);
    b->set_name("ReturnBtn");
    b->focus_mode = FocusMode::All;
}

// Adds a centred, wrapping text line to a popup. `min_w` is the least width, and 0 asks for none.
Label* HubScreen::popup_label(VBoxContainer* column, const std::string& text, double size,
                              double min_w) {
    Label* l = UIUtils::add_label(column, "Text", text, size, UIUtils::LIGHT_TEXT);
    l->horizontal_alignment = HAlign::Center;
    l->autowrap = Autowrap::Smart;
    l->custom_minimum_size = {min_w, 0};
    l->size_flags_horizontal = SIZE_SHRINK_CENTER;
    if (ui_) ui_->wrap_label(l, 460);
    // Wrapping to 460 may leave a smaller minimum width than was asked for, so the caller's least
    // width is put back here.
    if (l->custom_minimum_size.x < min_w) l->custom_minimum_size.x = min_w;
    return l;
}

void HubScreen::_show_quest_locked_popup() {
    VBoxContainer* col = _make_popup(t("QUEST_LOCKED_TITLE"));
    popup_label(col, t("QUEST_LOCKED_DESC"), 16, 280);
    _add_popup_close(col);
}

void HubScreen::_show_pvp_locked_popup() {
    VBoxContainer* col = _make_popup(t("PVP_LOCKED_TITLE"));
    popup_label(col, t("PVP_LOCKED_DESC"), 16, 280);
    _add_popup_close(col);
}

void HubScreen::_show_sim_info_popup() {
    VBoxContainer* col = _make_popup(t("SIM_INFO_TITLE"));
    popup_label(col, t("SIM_INFO_DESC"), 16, 280);
    _add_popup_close(col);
}

void HubScreen::_show_op_event_popup() {
    VBoxContainer* col = _make_popup(t("OP_EVENT_POPUP_TITLE"));
    popup_label(col, t("OP_EVENT_POPUP_TEXT"), 15, 310);
    _add_popup_close(col);
}

// Builds the badge for the day's overpowered fusion in the corner of the entity tab. It can be
// called again at any time: the old badge is removed first, even when no new one follows, so a
// badge that no longer applies disappears.
void HubScreen::_build_op_event_row() {
    if (Control* old = _op_event_row.get()) old->queue_free();
    _op_event_row.reset();
    // The badge needs the "end_overpowered" purchase at least once, and below that a fusion for
    // today.
    if (gm_.get_endergy_purchase_count("end_overpowered") < 1) return;
    const std::string fusion = gm_.get_daily_overpowered_fusion();
    if (fusion.empty()) return;
    // The fusion's own id is the fallback text, and the icon path stays empty, when the catalogue
    // has no record for it.
    std::string name = fusion;
    std::string icon_path;
    if (const AttackRecord* rec = find_attack(fusion)) {
        name = t(rec->name_key);
        if (!rec->icon.empty()) icon_path = "resources/" + rec->icon + ".png";
    }
    // The bonus is cut to a whole number, so 12.9 shows as 12%.
    const std::string line = name + " " + std::to_string(int64_t(gm_.get_overpowered_bonus_pct(fusion))) + "%";
    double text_w = 0;
    if (Fonts* f = fonts()) {
        text_w = std::max(f->width(t("OP_EVENT_TITLE"), 8), f->width(line, 11));
    } else {
        // Without fonts the width is a rough 7 per byte of the second line: 10 bytes give 70.
        // Letters outside ASCII take several bytes in UTF-8 and so widen the badge.
        text_w = double(line.size()) * 7.0;
    }
    // Padding of 8 on both sides, the 20 wide icon and a gap of 6: a text 100 wide gives a badge
    // of 134.
    const double width = 2 * 8 + 20 + 6 + text_w;
    double bottom = 38;  // above the tab's bottom, or over the highest right-hand button
    // The badge sits 6 above the highest button on the right. With the ascension button that is
    // 126 when the simulation toggle is there too and 68 when it is not; the toggle alone gives
    // 68, or 86 with the hint label over it.
    if (_ascension_btn) bottom = (_sim_toggle_btn ? 90 : 32) + 30 + 6;
    else if (_sim_toggle_btn) bottom = 32 + 30 + (_hell_hint_lbl ? 18 : 0) + 6;

    auto* badge = entity_content_->add<Button>("", "OpEventRow");
    badge->style_normal = badge->style_hover = badge->style_pressed = [] {
        StyleBoxFlat s;
        s.bg_color = {1, 1, 1, 0.1};
        s.set_corner_radius_all(6);
        return s;
    }();
    // All four anchors sit on the parent's bottom right corner, so the offsets are negative. A
    // width of 134 runs from -144 to -10, and the height is 34.
    badge->anchor_left = badge->anchor_right = badge->anchor_top = badge->anchor_bottom = 1.0;
    badge->offset_right = -10;
    badge->offset_left = -10 - width;
    badge->offset_bottom = -bottom;
    badge->offset_top = -bottom - 34;
    badge->pressed.connect(badge->lifetime(), [this] { _show_op_event_popup(); });
    // The icon is left out if its file does not exist. The text keeps its place at 34, which is 8
    // + 20 + 6, so the badge's layout is the same either way.
    if (!icon_path.empty() && images_ && services_.resources().exists(icon_path)) {
        auto* icon = badge->add<TextureRect>(images_->load(icon_path), "Icon");
        icon->expand = true;
        icon->mouse_filter = MouseFilter::Ignore;
        icon->offset_left = 8;
        icon->offset_right = 28;
        icon->offset_top = 7;
        icon->offset_bottom = 27;
    }
    auto text = [&](const std::string& s, double size, Color c, double top) {
        Label* l = UIUtils::add_label(badge, "Line", s, size, c);
        l->offset_left = 34;
        // The extra 2 leaves a little slack past the measured width. Downwards the lines take 3 to
        // 15 and 15 to 30, which fits the badge's height of 34.
        l->offset_right = 34 + text_w + 2;
        l->offset_top = top;
        l->offset_bottom = top + size + 4;
    };
    text(t("OP_EVENT_TITLE"), 8, {0.85, 0.85, 0.85, 1}, 3);
    text(line, 11, UIUtils::YELLOW, 15);
    _op_event_row = badge;
}

}  // namespace velk

namespace velk {

// Puts a long report in a scrolling box 500 wide and 420 high. The label has the box's width and
// no fixed height, so the text wraps and scrolls downwards; it is returned so that a caller can
// replace the text later.
Label* HubScreen::diag_text(VBoxContainer* column, const std::string& text) {
    auto* scroll = column->add<ScrollContainer>("DiagScroll");
    scroll->custom_minimum_size = {500, 420};
    scroll->size_flags_horizontal = SIZE_SHRINK_CENTER;
    Label* l = UIUtils::add_label(scroll, "DiagText", text, 11, UIUtils::LIGHT_TEXT);
    l->autowrap = Autowrap::Smart;
    l->custom_minimum_size = {500, 0};
    return l;
}

void HubScreen::_show_gc_diag_popup() {
    VBoxContainer* col = _make_popup(t("GC_DIAG"));
    Label* text = diag_text(col, achievements_ ? achievements_->gc_diagnostic_text() : "");
    auto retry = ui_->make_button(t("GC_RETRY"), {220, 40}, 14);
    retry->set_name("GcRetry");
    retry->size_flags_horizontal = SIZE_SHRINK_CENTER;
    auto* b = static_cast<Button*>(col->add_child(std::move(retry)));
    // A reference instead of the bare pointer, because the label can be freed before the timer
    // below fires.
    NodeRef<Label> ref(text);
    b->pressed.connect(b->lifetime(), [this, ref] {
        if (!achievements_) return;
        achievements_->gc_retry();
        SceneTree* t = tree();
        if (!t) return;
        // The report is read again later; a popup closed meanwhile is left alone.
        auto timer = t->create_timer(3.0);
        // Tied to the hub's lifetime and not the button's, as the button goes with the popup. The
        // handler then checks the label and the achievements again, since three seconds have
        // passed.
        timer->timeout.connect(lifetime(), [this, ref] {
            if (Label* l = ref.get(); l && achievements_) l->text = achievements_->gc_diagnostic_text();
        });
    });
    _add_popup_close(col);
}

void HubScreen::_show_icloud_diag_popup() {
    VBoxContainer* col = _make_popup(t("CLOUD_DIAG"));
    auto* cloud = services_.find<PlayGamesManager>();
    // Without the service the report is empty, but the popup still opens. There is no retry here,
    // so the returned label is not kept.
    diag_text(col, cloud ? cloud->ios_diagnostic_text() : "");
    _add_popup_close(col);
}

}  // namespace velk
