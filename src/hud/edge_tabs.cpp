/*
 * Decides where the two edge tabs go, builds them, and opens or closes the side panel behind each.
 * _update_edge_buttons keeps one full-rect holder on the HUD, refills it through _add_edge_buttons
 * when an unlock flag has changed, and then works out its visibility afresh on each call. A tab's
 * press goes to a toggle, which closes whatever side panel stands and opens its own unless that
 * one was already open. The panels receive the same toggle as their callback, so tab and panel
 * share one way through the pause and pad handling.
 */
#include "hud/edge_tabs.h"

#include <cmath>
#include <numbers>

#include "engine/media/text_layout.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "engine/strings.h"
#include "engine/ui/gui.h"
#include "engine/ui/widgets.h"
#include "hud/fusion_panel.h"
#include "hud/hud.h"
#include "hud/quest_panel.h"
#include "hud/side_panel.h"
#include "hud/tier_bonus_screen.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "text/tr.h"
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
    // Finger 0 is left to the button's own press handling, so one touch does not fire twice; a
    // disabled button lets the event through unhandled.
    b->gui_input.connect(b->lifetime(), [b](const InputEvent& ev) {
        if (ev.type == InputEvent::Type::Touch && ev.pressed && ev.finger > 0 && !b->disabled) {
            ev.set_handled();
            b->pressed.emit();
        }
    });
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Tabs

std::vector<EdgeTabPlace> edge_tab_places(int64_t mode, bool quests, bool fusions) {
    std::vector<EdgeTabPlace> out;
    if (mode == 2) return out;
    if (quests && fusions) {
        // With both tabs the gap is kept on each side of the centre: the quest tab spans -118 to
        // -8 and the fusion tab 8 to 118, 16 apart.
        out.push_back({EdgeTab::Quest, -EDGE_BTN_GAP});
        out.push_back({EdgeTab::Fusion, EDGE_BTN_GAP + QUEST_EDGE_LENGTH});
    } else if (quests) {
        // A lone tab is centred: its lower end at 55 puts its upper end at -55.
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
    // The unturned caption is 110 wide and 26 high with its top left corner at (0, 110), the tab's
    // lower end. A quarter turn counter-clockwise about that corner lays it exactly over the
    // upright 26 by 110 tab.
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
        // Anchored to the middle of the parent's right edge, so lower_end counts from the vertical
        // centre; the tab's upper end lies one tab length above it.
        place_control(b, 1, 0.5, 1, 0.5, -QUEST_EDGE_THICKNESS, p.lower_end - QUEST_EDGE_LENGTH, 0,
              p.lower_end);
        // The press goes through a checked reference, so a tab that outlives the HUD does nothing.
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
    // The tabs are rebuilt only when this pair differs from the one last built; otherwise a call
    // just refreshes the visibility.
    const std::pair<int, int> state{save_.quests_unlocked ? 1 : 0, gm_.has_info_skills ? 1 : 0};
    if (state != _edge_built_state) {
        _edge_built_state = state;
        for (Control* c : child_controls(holder)) {
            // Freeing is deferred, so the old tabs are hidden at once and do not show beside the
            // new ones.
            c->hide();
            c->queue_free();
        }
        _add_edge_buttons(holder);
        ++edge_tab_builds;
    }
    // This holder shows in mode 0 alone, and gives way to any overlay, menu or side panel and to
    // the player's death.
    const bool show = save_.edge_buttons_mode == 0 && !game_over_overlay().valid() &&
                      !tier_bonus_overlay().valid() && !attack_choice_overlay().valid() &&
                      !gm_.is_dead && _get_active_menu() < 0 && !quest_overlay().valid() &&
                      !fusion_overlay().valid();
    holder->set_visible(show);
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

void Hud::_toggle_quest_overlay() {
    // Read before the close below, which frees both panels: pressing the quest tab over an open
    // fusion panel swaps them, over an open quest panel just closes it.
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
            // Reached only if a side panel was really closed over a tier-bonus screen that has
            // cards; otherwise the focus stays where it is.
            pad->register_control(b, true, 0.0, true);
            b->grab_focus();
        }
}

void Hud::_free_side_panels() { side_panel::free_all(screens_); }

void Hud::_show_quest_overlay() {
    QuestPanel::open(*this, tier_bonus_overlay().get(), [this] { _toggle_quest_overlay(); });
}

void Hud::_show_fusion_overlay() {
    FusionPanel::open(*this, tier_bonus_overlay().get(), [this] { _toggle_fusion_overlay(); });
}

}  // namespace velk
