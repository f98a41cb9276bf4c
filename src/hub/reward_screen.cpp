/*
 * Builds the common frame of a reward screen: the dim layer, the centred column and the locked
 * buttons at its foot. A derived screen fills the column through add_line and add_reward_panel,
 * then calls add_buttons, which appends below whatever is there. The lock runs from the
 * construction time in shown_ms_, and refresh_lock turns it into the bar's width and the buttons'
 * state on every frame. A press only emits acknowledged; closing is left to the listener.
 */
#include "hub/reward_screen.h"

#include <algorithm>

#include "ui/pad_input.h"
#include "ui/ui_utils.h"

namespace velk {

// The dim layer is added before the column and so lies under it. Both it and the screen stop the
// mouse, while the column ignores it, so a touch between the buttons ends here and does not reach
// the hub.
RewardScreen::RewardScreen(std::string name, const UIUtils& ui, double separation,
                           std::function<double()> now_ms,
                           std::function<std::string(const std::string&)> tr)
    : Screen(std::move(name)), ui_(ui), now_ms_(std::move(now_ms)), tr_(std::move(tr)) {
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    mouse_filter = MouseFilter::Stop;
    set_z_index(Z);
    auto* dim = add<ColorRect>(Color{0, 0, 0, DIM_ALPHA}, "Dim");
    dim->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    dim->mouse_filter = MouseFilter::Stop;
    auto* col = add<VBoxContainer>("Column");
    col->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    col->alignment = BoxAlignment::Center;
    col->separation = separation;
    col->mouse_filter = MouseFilter::Ignore;
    ui.pin_to_column(col);
    column_ = col;
    // Without a clock the start is 0 and the lock counts as already over, in unlocked and
    // refresh_lock alike.
    shown_ms_ = now_ms_ ? now_ms_() : 0.0;
}

Label* RewardScreen::add_line(Control* parent, const std::string& name, const std::string& text,
                              double size, Color color, double min_w) {
    Label* l = UIUtils::add_label(parent, name, text, size, color);
    l->horizontal_alignment = HAlign::Center;
    l->autowrap = Autowrap::Smart;
    l->size_flags_horizontal = SIZE_SHRINK_CENTER;
    ui_.wrap_label(l, 460);
    // Applied after wrap_label so that min_w can only raise the minimum width set so far; the
    // default of 0 leaves it as it is.
    l->custom_minimum_size.x = std::max(l->custom_minimum_size.x, min_w);
    return l;
}

VBoxContainer* RewardScreen::add_reward_panel() {
    auto* panel = column_->add<PanelContainer>("RewardPanel");
    panel->size_flags_horizontal = SIZE_SHRINK_CENTER;
    panel->mouse_filter = MouseFilter::Ignore;
    panel->style.bg_color = {0.18, 0.16, 0.05, 0.9};
    panel->style.set_border_width_all(2);
    panel->style.border_color = UIUtils::YELLOW;
    panel->style.set_corner_radius_all(8);
    panel->style.set_content_margin_all(14);
    auto* lines = panel->add<VBoxContainer>("Lines");
    lines->separation = 6;
    lines->mouse_filter = MouseFilter::Ignore;
    return lines;
}

// To be called last, since the gap, the row and the track are appended to the column in this
// order. Without with_board, board_ stays null and the later uses test for it.
void RewardScreen::add_buttons(bool with_board, PadInput* pad) {
    auto* gap = column_->add<Control>("ButtonGap");
    gap->custom_minimum_size = {0, 6};
    gap->mouse_filter = MouseFilter::Ignore;
    auto* row = column_->add<HBoxContainer>("Buttons");
    row->separation = 16;
    row->alignment = BoxAlignment::Center;
    row->mouse_filter = MouseFilter::Ignore;
    auto cont = ui_.make_button(t("REWARD_CONTINUE"), {200, 48}, 18);
    cont->set_name("ContinueBtn");
    cont->font_color = cont->font_hover_color = UIUtils::YELLOW;
    cont->focus_mode = FocusMode::All;
    // add_child takes over ownership; the raw pointer kept here stays valid as long as the row
    // holds the button.
    continue_ = static_cast<Button*>(row->add_child(std::move(cont)));
    continue_->pressed.connect(continue_->lifetime(), [this] { acknowledged.emit(false); });
    if (with_board) {
        auto board = ui_.make_button(t("REWARD_SEE_RANKING"), {200, 48}, 16);
        board->set_name("BoardBtn");
        board->focus_mode = FocusMode::All;
        board_ = static_cast<Button*>(row->add_child(std::move(board)));
        board_->pressed.connect(board_->lifetime(), [this] { acknowledged.emit(true); });
    }
    auto* track = column_->add<ColorRect>(Color{1, 1, 1, 0.12}, "LockTrack");
    track->custom_minimum_size = {TRACK_W, 4};
    track->size_flags_horizontal = SIZE_SHRINK_CENTER;
    track->mouse_filter = MouseFilter::Ignore;
    track_ = track;
    auto* bar = track->add<ColorRect>(UIUtils::YELLOW, "LockBar");
    bar->mouse_filter = MouseFilter::Ignore;
    // The bar takes the track's full height, and its width comes from offset_right in
    // refresh_lock.
    bar->anchor_bottom = 1.0;
    bar_ = bar;
    if (pad) {
        pad->register_control(continue_, true, LOCK_S);
        if (board_) pad->register_control(board_);
    }
    // Disables the buttons at once, so they are not open to a press before the first _process.
    refresh_lock();
}

bool RewardScreen::unlocked() const {
    return !now_ms_ || now_ms_() - shown_ms_ >= LOCK_S * 1000.0;
}

void RewardScreen::refresh_lock() {
    // The share of the lock that has passed, held between 0 and 1. After 300 of 1200 ms it is 0.25
    // and the bar is 50 of 200 wide; from 1200 ms on it is 1 and the buttons open.
    const double k =
        now_ms_ ? std::clamp((now_ms_() - shown_ms_) / (LOCK_S * 1000.0), 0.0, 1.0) : 1.0;
    const bool open = k >= 1.0;
    // The null tests matter because _process can run on a screen that has no buttons yet.
    for (Button* b : {continue_, board_})
        if (b) b->disabled = !open;
    if (bar_) bar_->offset_right = TRACK_W * k;
    if (track_ && open) track_->modulate.a = 0.0;  // keeps its place, shows nothing
}

void RewardScreen::_process(double dt) {
    Screen::_process(dt);
    refresh_lock();
}

// Emits even while the buttons are disabled, so the listener has to apply the lock itself.
// Returning true reports the press as handled in either case.
bool RewardScreen::back(BackKind) {
    acknowledged.emit(false);
    return true;
}

}  // namespace velk
