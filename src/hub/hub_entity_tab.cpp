// The entity tab: the figure with its glow and skin, the navigation row to the progression
// menus with the currency counters, the run-mode and ascension buttons, the chat link and the
// footers.
#include <cmath>

#include "engine/media/canvas.h"
#include "engine/media/texture.h"
#include "engine/services.h"
#include "hub/hub_screen.h"
#include "hub/speedrun_panel.h"
#include "hub/metacoin_menu.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "text/text_fill.h"
#include "ui/nav_caption.h"
#include "ui/ui_utils.h"

namespace velk {

namespace {

// The figure layer lies behind every control of the tab and draws through the hub.
class FigureLayer : public Control {
public:
    // Spans its whole parent but ignores the mouse, so the layer takes no press meant for
    // something else. The callback runs at each draw and must not outlive what it captured.
    FigureLayer(std::function<void(Canvas&)> draw) : Control("FigureLayer"), draw_(std::move(draw)) {
        set_anchors_and_offsets_preset(LayoutPreset::FullRect);
        mouse_filter = MouseFilter::Ignore;
    }

protected:
    void _draw_control(Canvas& canvas) override { draw_(canvas); }

private:
    std::function<void(Canvas&)> draw_;
};

// Places `c` by its right and bottom edges in its parent.
void place_bottom_right(Control* c, double right, double bottom, Vec2 size) {
    // Both anchors sit on the far edges, so the offsets are negative distances from there. Right
    // 10, bottom 32 and size 100 x 30 give left -110, right -10, top -62 and bottom -32.
    c->anchor_left = c->anchor_right = 1.0;
    c->anchor_top = c->anchor_bottom = 1.0;
    c->offset_right = -right;
    c->offset_left = -right - size.x;
    c->offset_bottom = -bottom;
    c->offset_top = -bottom - size.y;
}

Label* counter_label(Control* parent, const std::string& name, Color color, double top) {
    Label* l = UIUtils::add_label(parent, name, "", 14, color, 2);
    l->horizontal_alignment = HAlign::Right;
    l->anchor_left = l->anchor_right = 1.0;
    l->offset_right = -10;
    l->offset_left = -220;
    l->offset_top = top;
    l->offset_bottom = top + 20;
    return l;
}

}  // namespace

std::vector<int> HubScreen::_get_menu_order() const { return menus_.order(); }

// `idx` is the menu's own number, not its place in the row: ABSOLUTE is menu 3 yet stands
// leftmost.
void HubScreen::_open_menu_by_index(int idx) {
    // The host closes the others first and puts the navigation row back on top of the menu.
    menus_.open(idx);
    _update_nav_highlight();
}

void HubScreen::_close_all_menus() {
    menus_.close_all();
    _update_nav_highlight();
}

void HubScreen::_build_entity_tab() {
    Control* content = entity_content_.get();
    auto* figure = content->add<FigureLayer>([this](Canvas& c) { draw_figure(c); });
    // A new child goes to the end of the list; index 0 puts the figure behind controls that
    // `content` already holds.
    content->move_child(figure, 0);
    _figure_layer = figure;

    _build_currency_labels();
    // Has to come before the ascension button, which checks whether `_sim_toggle_btn` exists to
    // choose its height.
    if (save_.simulations_completed >= 4 && !save_.speedrun_active) _build_mode_group(content);
    // Either flag is enough, so a profile with ascension active has the switch even when the
    // unlock flag is unset.
    if (save_.ascension_unlocked || save_.ascension_active) _build_ascension_button(content);
    _build_bottom_left(content);
    metacoins_->_build_metacoin_counter();
}

void HubScreen::draw_figure(Canvas& canvas) const {
    const Vec2 c = _player_center;
    // Six translucent discs, the widest first: i = 6 reaches 48 beyond the figure at alpha 0.06, i
    // = 1 only 8 at alpha 0.36. They overlap, so the glow gets stronger towards the figure.
    for (int i = 6; i >= 1; --i)
        canvas.draw_circle(c, PLAYER_RADIUS + 8.0 * i, {0.996, 0.82, 0.196, 0.06 * (7 - i)});
    canvas.draw_circle(c, PLAYER_RADIUS, UIUtils::YELLOW);
    const int64_t skin = save_.ascension_entity_skin;
    // A skin shows only during ascension, and a value of 0 or less means the bare figure.
    if (!save_.ascension_active || skin <= 0) return;
    // Skin 1 is the black one; any other positive value draws the white disc with the golden rim.
    const bool black = skin == 1;
    // At 0.8 of the radius the skin leaves a yellow ring of the figure visible around it.
    canvas.draw_circle(c, PLAYER_RADIUS * 0.8, black ? Color{0, 0, 0, 1} : Color{1, 1, 1, 1});
    canvas.draw_arc(c, PLAYER_RADIUS * 0.8, 0.0, 2.0 * M_PI, 64,
                    black ? Color{0.3, 0.3, 0.3, 1} : Color{0.95, 0.85, 0.4, 1}, 1.5);
}

void HubScreen::_build_currency_labels() {
    auto* nav = add<Control>("NavContainer");
    nav->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    nav->mouse_filter = MouseFilter::Ignore;  // touches pass except on its own controls
    _nav_container = nav;
    menus_.set_nav_layer(nav);
    // The safe area inset moves the row, the counters and the speedrun button down together, since
    // all are placed from `top`.
    const double top = 10.0 + save_.safe_area_offset;
    const Vec2 btn_size{60 * NAV_BTN_SCALE, 28 * NAV_BTN_SCALE};
    struct NavButton {
        int menu;
        bool built;
        std::string text;
        Color color;
        double font;
        NodeRef<Button>* ref;
    };
    // Listed from left to right. `menu` is the number the host knows the menu by, and `ref` is the
    // member that receives the button.
    const NavButton buttons[] = {
        {3, save_.last_stand_ever_played || save_.ascension_active, t("ABSOLUTE"),
         {0.996, 0.82, 0.196, 1}, 14, &_nav_absolute_btn},
        {0, save_.endergy_upgrades_unlocked, t("ENDERGY"), UIUtils::YELLOW, 16, &_nav_endergy_btn},
        {1, true, t("VELK"), UIUtils::LIGHT_TEXT, 16, &_nav_velk_btn},
        {2, true, t("ENTITY"), UIUtils::LIGHT_TEXT, 16, &_nav_entity_btn},
    };
    double x = 10.0;
    for (const NavButton& nb : buttons) {
        // Skipped before `x` moves on, so an entry that is not built leaves no gap: with only VELK
        // and ENTITY, VELK starts at 10.
        if (!nb.built) continue;
        auto* b = nav->add<Button>("", "Nav" + std::to_string(nb.menu));
        set_nav_caption(*b, nb.text, nb.font, btn_size.x);
        b->font_color = nb.color;
        b->font_hover_color = nb.color;
        b->font_pressed_color = UIUtils::PRESSED_TEXT;
        b->focus_mode = FocusMode::All;
        b->offset_left = x;
        b->offset_right = x + btn_size.x;
        b->offset_top = top;
        b->offset_bottom = top + btn_size.y;
        // The handler runs long after this loop and its table are gone, so it captures a copy of
        // the number rather than `nb`.
        const int menu = nb.menu;
        b->pressed.connect(b->lifetime(), [this, menu] { _open_menu_by_index(menu); });
        menus_.set_nav_button(menu, b);
        *nb.ref = b;
        x += btn_size.x + 5.0;
    }
    // Waits until every button of the row has been registered with the host.
    _update_nav_highlight();
    speedrun_panel_->build_button(nav, top + btn_size.y + 6);
    // Under a top inset the speedrun button reaches down into the title's first letter: the
    // title then starts just under it.
    if (Button* sr = speedrun_panel_->button(); sr && title_label_.valid()) {
        Control* title = title_label_.get();
        const double below = sr->offset_bottom + 4;
        if (title->offset_top < below) {
            // The bottom edge moves first because the shift is worked out from the old top; in the
            // other order it would be zero and the title would shrink. With `below` 104, a title
            // from 90 to 130 moves to 104 to 144 and keeps its height.
            title->offset_bottom += below - title->offset_top;
            title->offset_top = below;
        }
    }

    _nav_gold_lbl = counter_label(nav, "MatterLabel", {1, 1, 1, 1}, top);
    // Moves down only past a counter that was built. With `top` at 10, endergy stands at 30 and
    // absolute at 50; without endergy, absolute takes 30.
    double line = top + 20;
    if (save_.endergy_upgrades_unlocked) {
        _nav_endergy_lbl = counter_label(nav, "EndergyLabel", UIUtils::YELLOW, line);
        line += 20;
    }
    if (save_.last_stand_ever_played || save_.ascension_active)
        _nav_absolute_lbl = counter_label(nav, "AbsoluteLabel", UIUtils::YELLOW, line);
    // The host writes them after every purchase, exchange and close.
    menus_.set_currency_labels(_nav_gold_lbl.get(), _nav_endergy_lbl.get(), _nav_absolute_lbl.get());
}

void HubScreen::_update_currency_labels() { menus_.update_currency_labels(); }

void HubScreen::_update_nav_highlight() { menus_.update_nav_highlight(); }

// Lays out the bottom right corner: the mode button, a hint above it when there is one, and the
// round info button to its left.
void HubScreen::_build_mode_group(Control* content) {
    auto* mode = content->add<Button>("", "SimToggle");
    mode->font_size = 11;
    mode->focus_mode = FocusMode::All;
    place_bottom_right(mode, 10, 32, {100, 30});
    mode->pressed.connect(mode->lifetime(), [this] { _show_sim_mode_popup(); });
    _sim_toggle_btn = mode;
    _update_sim_toggle_style();

    // Shows only while a higher hell level is unlocked than the one selected: unlocked 3 and
    // selected 2 names level 3, selected 3 shows nothing. The test is made at build time;
    // `_update_sim_toggle_style` does not repeat it.
    if (save_.hell_max_unlocked > 0 && save_.hell_level < save_.hell_max_unlocked) {
        Label* hint = UIUtils::add_label(
            content, "HellHint", fill(t("HELL_MODE_AVAILABLE"), {hell_name(save_.hell_max_unlocked)}),
            10, UIUtils::YELLOW, 2);
        hint->horizontal_alignment = HAlign::Center;
        // 62 is the mode button's bottom distance of 32 plus its height of 30, so the hint sits
        // directly on top of it.
        place_bottom_right(hint, 10, 62, {100, 16});
        _hell_hint_lbl = hint;
    }

    auto* info = content->add<Button>("i", "SimInfo");
    info->font_size = 14;
    info->focus_mode = FocusMode::All;
    UIUtils::apply_button_style(info);
    // A radius of 15 on a 30 x 30 button makes it a circle.
    for (StyleBoxFlat* s : {&info->style_normal, &info->style_hover, &info->style_pressed})
        s->set_corner_radius_all(15);
    // 116 is the mode button's margin of 10, its width of 100 and a gap of 6.
    place_bottom_right(info, 116, 32, {30, 30});
    info->pressed.connect(info->lifetime(), [this] { _show_sim_info_popup(); });
}

// Does nothing when the mode button was not built. An empty text key in the look means a hell
// level is selected, and the button then carries that level's name.
void HubScreen::_update_sim_toggle_style() {
    Button* b = _sim_toggle_btn.get();
    if (!b) return;
    const hub::ModeButtonLook look = hub::mode_button_look(hub::RunModeSelection::of(save_));
    b->text = look.text_key.empty() ? hell_name(look.hell_level) : t(look.text_key);
    const StyleBoxFlat s = UIUtils::flat_box(look.bg, 6, look.border_w, look.border);
    b->style_normal = s;
    b->style_hover = s;
    b->style_pressed = s;
    b->focus_style = s;
    // The focus box is drawn as a border only, so it does not paint its fill over the button.
    b->focus_style.draw_center = false;
    b->font_color = b->font_hover_color = b->font_pressed_color = look.text;
}

void HubScreen::_build_ascension_button(Control* content) {
    auto* b = content->add<Button>("", "AscensionBtn");
    b->font_size = 11;
    b->focus_mode = FocusMode::All;
    // With the mode button present, 90 clears the hint as well, which reaches from 62 to 78 above
    // the bottom edge. Otherwise the button takes the low place at 32.
    place_bottom_right(b, 10, _sim_toggle_btn ? 90 : 32, {120, 30});
    b->pressed.connect(b->lifetime(), [this] { _direct_ascension_switch(); });
    _ascension_btn = b;
    _update_ascension_btn_style();
}

// The caption names the mode the profile is in now, not the one a press switches to.
void HubScreen::_update_ascension_btn_style() {
    Button* b = _ascension_btn.get();
    if (!b) return;
    b->text = t(save_.ascension_active ? "ASCENSION" : "NORMAL_MODE");
    const Color lavender{0.85, 0.85, 1.0, 1};
    const StyleBoxFlat s = UIUtils::flat_box({0.15, 0.15, 0.2, 1}, 6, 1, lavender);
    b->style_normal = b->style_hover = b->style_pressed = s;
    b->focus_style = s;
    b->focus_style.draw_center = false;
    b->font_color = b->font_hover_color = b->font_pressed_color = lavender;
}

// The chat button is a 56 x 56 square whose lower edge is 30 above the bottom, clear of the
// footers, which reach up to 18.
void HubScreen::_build_bottom_left(Control* content) {
    auto* chat = content->add<Button>("", "ChatBtn");
    chat->flat = true;
    chat->style_normal = chat->style_hover = chat->style_pressed = StyleBoxFlat::make_empty();
    chat->focus_mode = FocusMode::All;
    chat->anchor_top = chat->anchor_bottom = 1.0;
    chat->offset_left = 10;
    chat->offset_right = 66;
    chat->offset_bottom = -30;
    chat->offset_top = -86;
    // Without an image loader the icon gets an empty texture, but the button is still built and
    // keeps its press handler.
    auto* icon = chat->add<TextureRect>(images_ ? images_->load("resources/icon/chat.png") : Texture{},
                                        "Icon");
    icon->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    icon->expand = true;
    icon->stretch_mode = StretchMode::KeepAspectCentered;
    // The icon covers the whole button, so it must let presses through to it.
    icon->mouse_filter = MouseFilter::Ignore;
    icon->tint = {1, 1, 1, 0.7};
    chat->pressed.connect(chat->lifetime(), [this] {
        // Looked up at the press, so the opener may be set after the tab is built; while it is
        // unset, a press does nothing.
        if (url_opener) url_opener(CHAT_INVITE_URL);
    });
    _chat_btn = chat;

    // Both footers span the same bottom strip, and only their alignment keeps them apart.
    auto footer = [&](const std::string& text, const std::string& name, HAlign align) {
        Label* l = UIUtils::add_label(content, name, text, 12, {0.9, 0.9, 0.9, 0.5});
        l->horizontal_alignment = align;
        l->set_anchors_and_offsets_preset(LayoutPreset::BottomWide);
        // Set after the preset, which writes the offsets too and would otherwise overwrite these
        // margins.
        l->offset_left = 10;
        l->offset_right = -10;
        l->offset_top = -18;
        l->offset_bottom = -2;
        return l;
    };
    _credit_lbl = footer(CREDIT_LINE, "CreditFooter", HAlign::Left);
    _version_lbl = footer("v" + GameManager::get_game_version(), "VersionFooter", HAlign::Right);
}

}  // namespace velk
