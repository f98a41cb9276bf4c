#include "hud/edge_tabs.h"

#include <cmath>
#include <numbers>

#include "engine/media/text_layout.h"
#include "engine/strings.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "engine/ui/gui.h"
#include "engine/ui/widgets.h"
#include "hud/attack_choice_screen.h"
#include "hud/fusion_panel.h"
#include "hud/hud.h"
#include "hud/hud_routing.h"
#include "hud/quest_panel.h"
#include "hud/tier_bonus_screen.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "text/tr.h"
#include "ui/key_input.h"
#include "ui/pad_input.h"
#include "ui/ui_utils.h"

namespace velk {

namespace {

StyleBoxFlat tab_look(Color bg) {
    StyleBoxFlat s;
    s.bg_color = bg;
    s.set_corner_radius_all(4);
    s.set_border_width_all(1);
    s.border_color = UIUtils::YELLOW;
    return s;
}


// A second-finger press fires the button and is swallowed.
void fire_on_second_finger(Button* b) {
    b->gui_input.connect(b->lifetime(), [b](const InputEvent& ev) {
        if (ev.type == InputEvent::Type::Touch && ev.pressed && ev.finger > 0 && !b->disabled) {
            ev.set_handled();
            b->pressed.emit();
        }
    });
}

// The first visible, live button under `at` (layout units) among the descendants of `root`.
bool press_button_at(Control* root, Vec2 at) {
    for (Control* c : child_controls(root)) {
        if (!c->is_visible() || c->has_queued_ancestor()) continue;
        if (auto* b = dynamic_cast<Button*>(c);
            b && !b->disabled && b->global_rect().has_point(at)) {
            b->press();
            return true;
        }
        if (press_button_at(c, at)) return true;
    }
    return false;
}

// Off the stack without letting the run go on, and freed.
void free_panel(Hud& hud, Screen* panel) {
    if (!panel) return;
    hud.screens().pop(panel, false);
    panel->queue_free();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Tabs

std::vector<EdgeTabPlace> edge_tab_places(int64_t mode, bool quests, bool fusions) {
    std::vector<EdgeTabPlace> out;
    if (mode == 2) return out;
    if (quests && fusions) {
        out.push_back({EdgeTab::Quest, -EDGE_BTN_GAP});
        out.push_back({EdgeTab::Fusion, EDGE_BTN_GAP + QUEST_EDGE_LENGTH});
    } else if (quests) {
        out.push_back({EdgeTab::Quest, QUEST_EDGE_LENGTH / 2});
    } else if (fusions) {
        out.push_back({EdgeTab::Fusion, QUEST_EDGE_LENGTH / 2});
    }
    return out;
}

EdgeTabButton::EdgeTabButton(EdgeTab t, const std::string& label) : Button("", "EdgeTab"), tab(t) {
    style_normal = tab_look({0.15, 0.15, 0.15, 0.95});
    style_hover = tab_look({0.24, 0.24, 0.24, 0.95});
    style_pressed = tab_look({0.32, 0.30, 0.14, 0.95});
    style_disabled = style_normal;
    focus_mode = FocusMode::All;
    focus_style = StyleBoxFlat::make_empty();
    fire_on_second_finger(this);
    // The button stays upright, so that its hits and the pad cursor follow its rectangle; only
    // its caption turns.
    caption = add<Label>(label, "Caption");
    caption->font_size = 12;
    caption->font_color = UIUtils::YELLOW;
    caption->horizontal_alignment = HAlign::Center;
    caption->vertical_alignment = VAlign::Center;
    caption->mouse_filter = MouseFilter::Ignore;
    caption->rotation = -std::numbers::pi / 2;
    place_control(caption, 0, 0, 0, 0, 0, QUEST_EDGE_LENGTH, QUEST_EDGE_LENGTH,
          QUEST_EDGE_LENGTH + QUEST_EDGE_THICKNESS);
}

void Hud::_add_edge_buttons(Control* parent) {
    if (!parent) return;
    const auto places =
        edge_tab_places(save_.edge_buttons_mode, save_.quests_unlocked, gm_.has_info_skills);
    PadInput* pad = services_.find<PadInput>();
    for (const EdgeTabPlace& p : places) {
        const bool quest = p.tab == EdgeTab::Quest;
        auto* b =
            parent->add<EdgeTabButton>(p.tab, quest ? t("QUESTS") : upper_case(t("SKILLS_FUSIONS")));
        b->set_name(quest ? "QuestTab" : "FusionTab");
        b->set_meta("pad_key", quest ? "edge_quest" : "edge_fusion");
        place_control(b, 1, 0.5, 1, 0.5, -QUEST_EDGE_THICKNESS, p.lower_end - QUEST_EDGE_LENGTH, 0,
              p.lower_end);
        NodeRef<Hud> self(this);
        b->pressed.connect(b->lifetime(), [self, quest] {
            if (Hud* h = self.get())
                quest ? h->_toggle_quest_overlay() : h->_toggle_fusion_overlay();
        });
        if (pad) pad->register_control(b);
    }
}

void Hud::_update_edge_buttons() {
    Control* holder = _edge_btn_holder.get();
    if (!holder) {
        holder = add<Control>("EdgeButtons");
        holder->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
        holder->mouse_filter = MouseFilter::Ignore;
        holder->hide();
        _edge_btn_holder = holder;
    }
    const std::pair<int, int> state{save_.quests_unlocked ? 1 : 0, gm_.has_info_skills ? 1 : 0};
    if (state != _edge_built_state) {
        _edge_built_state = state;
        for (Control* c : child_controls(holder)) {
            c->hide();
            c->queue_free();
        }
        _add_edge_buttons(holder);
        ++edge_tab_builds;
    }
    const bool show = save_.edge_buttons_mode == 0 && !game_over_overlay().valid() &&
                      !tier_bonus_overlay().valid() && !attack_choice_overlay().valid() &&
                      !gm_.is_dead && _get_active_menu() < 0 && !quest_overlay().valid() &&
                      !fusion_overlay().valid();
    holder->set_visible(show);
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

void Hud::_toggle_quest_overlay() {
    const bool was_open = quest_overlay().valid();
    _close_tier_subpanels();
    if (!was_open) _show_quest_overlay();
}

void Hud::_toggle_fusion_overlay() {
    const bool was_open = fusion_overlay().valid();
    _close_tier_subpanels();
    if (!was_open) _show_fusion_overlay();
}

void Hud::_close_tier_subpanels() {
    const bool was_open = quest_overlay().valid() || fusion_overlay().valid();
    _free_side_panels();
    _unpause_by_rule(Closing::SidePanel);
    // Back on the tier-bonus screen, the pad starts again from its first card.
    auto* screen = dynamic_cast<TierBonusScreen*>(tier_bonus_overlay().get());
    PadInput* pad = services_.find<PadInput>();
    if (!was_open || !screen || !pad || screen->cards.empty()) return;
    if (Panel* card = screen->cards.front().get())
        if (auto* b = dynamic_cast<Control*>(card->get_node("CardButton"))) {
            pad->register_control(b, true, 0.0, true);
            b->grab_focus();
        }
}

void Hud::_free_side_panels() {
    free_panel(*this, quest_overlay().get());
    free_panel(*this, fusion_overlay().get());
}

InputAnswer SidePanel::input(const InputEvent& ev) {
    Hud* h = hud.get();
    if (!h) return InputAnswer::Pass;
    if (ev.is_pad()) {
        if (!action_pressed(h->services(), ev, "pad_back")) return InputAnswer::Stop;
        h->_close_tier_subpanels();
        return InputAnswer::Take;
    }
    if (ev.type != InputEvent::Type::Key) return InputAnswer::Pass;
    // A panel's own key closes it (and the other with it).
    const bool own = (ev.key == KeyInput::QUEST_KEY && h->quest_overlay().valid()) ||
                     (ev.key == KeyInput::FUSION_KEY && h->fusion_overlay().valid());
    if (ev.key == keys::ESCAPE || own) {
        if (ev.pressed && !ev.echo) h->_close_tier_subpanels();
        return InputAnswer::Take;
    }
    if (ev.key == KeyInput::DPS_KEY) return InputAnswer::Pass;
    // The focused button takes Enter and Space, its one way out by keyboard; a menu over the
    // panel has the HUD's keys.
    return h->_get_active_menu() >= 0 ? InputAnswer::Pass : InputAnswer::Stop;
}

// ---------------------------------------------------------------------------------------------
// The frame

namespace side_panel {

double header_top(Hud& hud) {
    const double safe = std::floor(hud.services().get<SaveManager>().safe_area_offset);
    return 86.0 + safe;
}

void place_band(Control* c, double top, double bottom) {
    place_control(c, 0, 0, 1, 0, 12, top, -SIDE_TAB_STRIP, bottom);
}

Label* add_label(Control* parent, const std::string& name, const std::string& text, double size,
                 Color color, int outline) {
    return UIUtils::add_label(parent, name, text, size, color, outline);
}

SidePanel* begin(Hud& hud, std::unique_ptr<SidePanel> panel, const std::string& title) {
    if (hud.gm_ref().is_dead || hud.game_over_overlay().valid()) return nullptr;
    Control* host = hud.tier_bonus_overlay().get();
    SidePanel* p = static_cast<SidePanel*>(host ? host->add_child(std::move(panel))
                                                : hud.add_child(std::move(panel)));
    hud.screens().push(p);  // pauses
    if (!host) hud._ensure_nav_on_top();
    p->hud = NodeRef<Hud>(&hud);
    p->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    p->mouse_filter = MouseFilter::Ignore;
    auto* bg = p->add<ColorRect>(Color{0.05, 0.05, 0.05, 0.97}, "Background");
    bg->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    bg->mouse_filter = MouseFilter::Stop;
    bg->gui_input.connect(bg->lifetime(), [](const InputEvent& ev) { ev.set_handled(); });
    p->background = bg;
    const double top = header_top(hud);
    auto* tl = add_label(p, "Title", title, 26, UIUtils::YELLOW, 3);
    tl->horizontal_alignment = HAlign::Center;
    tl->vertical_alignment = VAlign::Center;
    place_band(tl, top, top + 36);
    p->title = tl;
    return p;
}

void finish(Hud& hud, SidePanel* p, double top, std::function<void()> toggle) {
    Services& sv = hud.services();
    if (Input* in = sv.find<Input>()) {
        auto* list = p->add<TouchScroll>(*in, "List");
        list->mouse_filter = MouseFilter::Pass;
        place_control(list, 0, 0, 1, 1, 12, top, -SIDE_TAB_STRIP, -SIDE_LIST_BOTTOM);
        auto* rows = list->add<VBoxContainer>("Rows");
        rows->separation = 6;
        rows->mouse_filter = MouseFilter::Ignore;
        p->list = list;
        p->rows = rows;
        // A tap in the list presses the row button under it here, never as a replayed click.
        NodeRef<VBoxContainer> rref(rows);
        list->tapped.connect(p->life, [rref](Vec2 at) {
            if (VBoxContainer* r = rref.get()) press_button_at(r, at);
        });
    }
    auto* ret = p->add<choice_frame::SecondFingerButton>(hud.t("RETURN"), true);
    ret->set_name("ReturnButton");
    UIUtils::apply_button_style(ret);
    ret->font_size = 20;
    ret->custom_minimum_size = {200, 46};
    ret->focus_mode = FocusMode::All;
    ret->set_meta("pad_key", "side_return");
    place_control(ret, 0.5, 1, 0.5, 1, -100, -56, 100, -10);
    ret->pressed.connect(p->life, std::move(toggle));
    p->return_button = ret;
    if (UIUtils* ui = sv.find<UIUtils>()) ui->pin_children_to_column(p, {p->background.get()});
    hud._add_edge_buttons(p);
    if (PadInput* pad = sv.find<PadInput>()) pad->register_control(ret, true);
    // Enter or Space closes the panel from the keyboard too.
    ret->grab_focus();
}

}  // namespace side_panel

}  // namespace velk
