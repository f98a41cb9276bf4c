/*
 * Builds the offer of starting attacks over the HUD and carries out the pick or the reroll.
 * show_attack_choice pushes the screen, fills a column with one card per id and starts the
 * entrance effects. A click, a digit key or the focused card's button all end in on_attack_chosen,
 * which unlocks the attack, plays the feedback and closes the screen after a short delay. A reroll
 * closes the screen first and then emits a new offer. The screen's picked flag, set by the first
 * pick, shuts out later picks and the pad's reroll. The choice_frame functions hold the parts that
 * do not depend on attacks.
 */
#include "hud/attack_choice_screen.h"

#include <algorithm>
#include <cmath>

#include "engine/media/canvas.h"
#include "engine/media/input.h"
#include "engine/media/texture.h"
#include "engine/media/viewport.h"
#include "engine/random.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "engine/tween.h"
#include "engine/ui/gui.h"
#include "engine/ui/widgets.h"
#include "profile/save_manager.h"
#include "rules/attack_catalogue.h"
#include "rules/game_manager.h"
#include "rules/run_driver.h"
#include "text/text_fill.h"
#include "ui/audio_manager.h"
#include "ui/key_input.h"
#include "ui/pad_input.h"
#include "ui/ui_utils.h"

namespace velk {

namespace {
// Shared by the opening and the pick bursts and raised by one for each, so successive bursts get
// different seeds without drawing from the random service that shuffles the offers.
uint32_t burst_seed = 0x9e3779b9u;

AttackChoiceScreen* open_screen(HudPort& hud) { return hud.screens().find<AttackChoiceScreen>(); }

// The card a digit key names (0 for the key 1), or -1.
int choice_digit(const InputEvent& ev) {
    if (ev.type != InputEvent::Type::Key) return -1;
    if (ev.key >= '1' && ev.key <= '9') return int(ev.key - '1');
    // Keys other than 1 to 9 are left to KeyInput; key_answer treats a negative result as no
    // digit.
    return KeyInput::set_index(ev);
}

Label* add_label(Control* parent, const std::string& name, const std::string& text, double size,
                 Color color) {
    return UIUtils::add_label(parent, name, text, size, color, 3);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// The shared frame

namespace choice_frame {

// Raw touches reach a control through `gui_input` only; the first finger goes on as the mouse.
SecondFingerButton::SecondFingerButton(std::string text, bool second_finger)
    : Button(std::move(text), "ChoiceButton") {
    if (!second_finger) return;
    gui_input.connect(lifetime(), [this](const InputEvent& ev) {
        // Finger 0 is left out because it already presses the button as the mouse; answering it
        // here too would fire twice for one tap.
        if (ev.type == InputEvent::Type::Touch && ev.pressed && ev.finger > 0 && !disabled) {
            ev.set_handled();
            pressed.emit();
        }
    });
}

Rect band_rect(HudPort& hud, Control* overlay) {
    const double safe = std::floor(hud.services().get<SaveManager>().safe_area_offset);
    // Before the first layout the overlay has no size yet: the visible area stands for it.
    const Gui* gui = hud.services().find<Gui>();
    const Vec2 sz = overlay->size().x > 0 ? overlay->size()
                    : gui                 ? gui->visible_size()
                                          : Vec2{DESIGN_WIDTH, DESIGN_HEIGHT};
    // With a safe area of 20 and an overlay 800 high, the band starts at 105 and is 800 - 165 -
    // 105 = 530 high. On a very short overlay the height stops at 0 instead of turning negative.
    const double top = BAND_TOP + safe;
    return {0, top, sz.x, std::max(sz.y - BAND_BOTTOM - top, 0.0)};
}

void setup_overlay(HudPort& hud, Control* overlay) {
    overlay->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    overlay->mouse_filter = MouseFilter::Ignore;
    overlay->set_meta("pad_vertical_bias", VERTICAL_BIAS);
    // Has to stay the overlay's first child: both bursts are moved to index 1, which puts them
    // just above the background and below the column.
    auto* bg = overlay->add<ColorRect>(Color{0, 0, 0, 0.8}, "Background");
    bg->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    bg->mouse_filter = MouseFilter::Ignore;  // lets touches through
    auto* blocker = overlay->add<Control>("InputBlocker");
    blocker->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    blocker->mouse_filter = MouseFilter::Stop;
    blocker->gui_input.connect(blocker->lifetime(), [](const InputEvent& ev) { ev.set_handled(); });
    if (SceneTree* t = hud.layer().tree()) {
        // The screen pauses the run, so this timer has to count during the pause as well. It only
        // switches the blocker to Ignore; the node stays in the overlay, where raise_blocker finds
        // it by name.
        auto timer = t->create_timer(INPUT_GRACE, true, true);
        NodeRef<Control> ref(blocker);
        timer->timeout.connect(blocker->lifetime(), [ref] {
            if (Control* b = ref.get()) b->mouse_filter = MouseFilter::Ignore;
        });
    }
}

VBoxContainer* add_column(HudPort& hud, Control* overlay) {
    const double safe = std::floor(hud.services().get<SaveManager>().safe_area_offset);
    auto* holder = overlay->add<CenterContainer>("Band");
    // Anchored to the overlay's middle and to its full height, so the column is 230 to each side
    // of the centre and keeps the same top and bottom edges as band_rect.
    place_control(holder, 0.5, 0, 0.5, 1, -COLUMN_W / 2, BAND_TOP + safe, COLUMN_W / 2, -BAND_BOTTOM);
    holder->mouse_filter = MouseFilter::Ignore;
    if (UIUtils* ui = hud.services().find<UIUtils>(); ui && ui->is_wide_layout()) ui->pin_to_column(holder);
    auto* col = holder->add<VBoxContainer>("Column");
    col->separation = 12;
    col->custom_minimum_size = {COLUMN_W, 0};
    col->mouse_filter = MouseFilter::Ignore;
    return col;
}

void opening_burst(HudPort& hud, Control* overlay) {
    // The overlay was added just now and may have no size yet. Laying out first lets band_rect
    // measure the real one, since the burst receives its rectangle once, on construction.
    if (Gui* gui = hud.services().find<Gui>()) gui->layout();
    auto fx = std::make_unique<ChoiceBurstFx>(band_rect(hud, overlay), ChoiceBurstFx::Params{}, burst_seed++);
    // Behind the column: right after the background.
    Node* n = overlay->add_child(std::move(fx));
    overlay->move_child(n, 1);
}

void card_entrance(HudPort& hud, const std::vector<Control*>& cards) {
    SceneTree* t = hud.layer().tree();
    for (size_t i = 0; i < cards.size(); ++i) {
        Control* card = cards[i];
        card->modulate.a = 0.0;
        card->scale = {0.85, 0.85};
        NodeRef<Control> ref(card);
        // The container sets the card's size later, so the pivot follows each resize; otherwise
        // the card would grow from a corner or an outdated centre.
        card->resized.connect(card->lifetime(), [ref] {
            if (Control* c = ref.get()) c->pivot_offset = c->size() * 0.5;
        });
        if (!t) continue;
        auto tw = t->create_tween(card);
        tw->set_parallel(true);
        // The third card, i = 2, waits 0.10 s, is opaque at 0.20 s and has its full size at 0.25
        // s. Fade and growth overlap because the tween is parallel.
        const double delay = 0.05 * double(i);
        tw->tween_method<double>([ref](double a) {
              if (Control* c = ref.get()) c->modulate.a = a;
          }, 0.0, 1.0, 0.1).set_delay(delay);
        // The Back curve overshoots, so the card grows slightly past its full size before it
        // settles at 1.0.
        tw->tween_method<double>([ref](double s) {
              if (Control* c = ref.get()) {
                  c->pivot_offset = c->size() * 0.5;
                  c->scale = {s, s};
              }
          }, 0.85, 1.0, 0.15).set_delay(delay).set_trans(Trans::Back).set_ease(Ease::Out);
    }
}

void raise_blocker(Control* overlay) {
    // The last child lies on top and gets the pointer first, so this must run after the column has
    // been added.
    if (Node* b = overlay->get_node("InputBlocker")) overlay->move_child(b, overlay->child_count() - 1);
}

void pick_feedback(HudPort& hud, Control* overlay, Control* card, bool flash) {
    if (SceneTree* t = hud.layer().tree(); t && flash) {
        auto tw = t->create_tween(card);
        NodeRef<Control> ref(card);
        // Red and green rise to 1.8 while blue stays at 1.0, which tints the card yellow, and the
        // second step brings them back. Alpha is read from the card each time, so a pick during
        // the entrance does not disturb the fade.
        tw->tween_method<double>([ref](double k) {
              if (Control* c = ref.get()) c->modulate = {1.0 + 0.8 * k, 1.0 + 0.8 * k, 1.0, c->modulate.a};
          }, 0.0, 1.0, 0.05);
        tw->tween_method<double>([ref](double k) {
              if (Control* c = ref.get()) c->modulate = {1.0 + 0.8 * k, 1.0 + 0.8 * k, 1.0, c->modulate.a};
          }, 1.0, 0.0, 0.1);
    }
    if (!overlay) return;
    const Rect r = card->global_rect();
    const Rect o = overlay->global_rect();
    ChoiceBurstFx::Params p{180, 0.4, 100, 300, 200, 400, 3, 6};
    // The burst is a child of the overlay, so the card's global position is made relative to it: a
    // card at x 200 in an overlay at x 50 starts at 150.
    auto fx = std::make_unique<ChoiceBurstFx>(Rect{r.position - o.position, r.size}, p, burst_seed++);
    fx->set_name("PickBurst");
    Node* n = overlay->add_child(std::move(fx));
    overlay->move_child(n, 1);
}

InputAnswer key_answer(HudPort& hud, const InputEvent& ev,
                       const std::function<Control*(int)>& card_at) {
    if (hud._get_active_menu() >= 0) return InputAnswer::Pass;
    if (ev.key == keys::ESCAPE || ev.key == KeyInput::DPS_KEY) return InputAnswer::Pass;
    // The keyboard answers an offer: Enter or Space presses the focused card (focus navigation,
    // after the stop), the digit of a card picks it.
    const int digit = choice_digit(ev);
    if (digit < 0) return InputAnswer::Stop;
    // Releases and repeats of a digit key are taken without effect, so holding the key down
    // presses the card once.
    if (ev.pressed && !ev.echo) {
        Control* card = card_at(digit);
        auto* b = card ? dynamic_cast<Button*>(card->get_node("CardButton")) : nullptr;
        // Going through the button gives the key the same path as a click, and a disabled card
        // ignores both.
        if (b && !b->disabled) b->press();
    }
    return InputAnswer::Take;
}

Button* card_button(Control* card, const std::string& pad_key, bool first_focus, bool second_finger) {
    auto* b = card->add<SecondFingerButton>("", second_finger);
    // The name is relied on elsewhere: key_answer, the pad registration and the first focus all
    // look the button up by it.
    b->set_name("CardButton");
    b->flat = true;
    b->style_hover.bg_color = {1, 1, 1, 0.06};
    b->style_pressed.bg_color = {1, 1, 1, 0.10};
    b->style_hover.set_corner_radius_all(8);
    b->style_pressed.set_corner_radius_all(8);
    b->focus_mode = FocusMode::All;
    // The focus mark is a 2 wide yellow border with a transparent fill, so the card's text stays
    // readable under the button.
    b->focus_style = StyleBoxFlat::make_empty();
    b->focus_style.bg_color = {0, 0, 0, 0};
    b->focus_style.set_border_width_all(2);
    b->focus_style.border_color = UIUtils::YELLOW;
    b->focus_style.set_corner_radius_all(8);
    b->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    b->set_meta("pad_key", pad_key);
    b->set_meta("pad_wide", true);
    if (first_focus) b->set_meta("pad_first_focus", true);
    return b;
}

}  // namespace choice_frame

// ---------------------------------------------------------------------------------------------
// Attack choice

std::string attack_card_desc(const std::string& desc, double dmg_pct, std::string_view format) {
    // An attack without a damage share shows its description alone. Otherwise the share is rounded
    // to a whole number, halves away from zero: with the default format, "Fires" and 12.5 give
    // "Fires (13% Dmg)".
    if (dmg_pct <= 0.0) return desc;
    return fill(format, {desc, static_cast<int64_t>(std::llround(dmg_pct))});
}

namespace {

StyleBoxFlat card_style() {
    StyleBoxFlat s;
    s.bg_color = {0.07, 0.07, 0.09, 0.95};
    s.set_corner_radius_all(8);
    s.set_border_width_all(1);
    s.border_color = {1, 1, 1, 0.10};
    return s;
}

Control* make_attack_card(HudPort& hud, AttackChoiceScreen* screen, VBoxContainer* col,
                          const std::string& id, bool first) {
    // An id the catalogue does not know still gets a card that can be picked: the id itself is
    // used as the name key, there is no icon and the damage share counts as 0.
    const AttackRecord* rec = find_attack(id);
    auto* card = col->add<Panel>("Card_" + id);
    card->style = card_style();
    card->custom_minimum_size = {choice_frame::COLUMN_W, 96};
    card->mouse_filter = MouseFilter::Ignore;
    double text_left = 14;
    if (rec && !rec->icon.empty())
        if (Images* images = hud.services().find<Images>()) {
            Texture tex = images->load("resources/" + rec->icon + ".png");
            if (tex.valid()) {
                auto* icon = card->add<TextureRect>(tex, "Icon");
                icon->expand = true;
                icon->mouse_filter = MouseFilter::Ignore;
                place_control(icon, 0, 0.5, 0, 0.5, 14, -32, 78, 32);
                // The icon spans 14 to 78, and the text starts 14 to the right of it. If the image
                // is missing or does not load, the text keeps its left edge at 14 and uses the
                // free space.
                text_left = 92;
            }
        }
    auto* name = add_label(card, "Name", hud.t(rec ? rec->name_key : id), 22, UIUtils::YELLOW);
    place_control(name, 0, 0, 1, 0, text_left, 12, -12, 40);
    name->clip_text = true;
    auto* desc = add_label(card, "Desc", attack_card_desc(hud.t(rec ? rec->desc_key : ""), rec ? double(rec->dmg_pct) : 0.0,
                                                          hud.t("ATK_CARD_DMG_FMT")), 15,
                           UIUtils::LIGHT_TEXT);
    desc->outline_size = 2;
    desc->autowrap = Autowrap::Smart;
    place_control(desc, 0, 0, 1, 1, text_left, 42, -12, -8);
    // Added after the icon and the labels, so the button lies over them and the whole card answers
    // a press.
    Button* b = choice_frame::card_button(card, "attack_card", first, false);
    // The handler holds a link to the HUD and its own copy of the id, and is bound to the screen's
    // life rather than to the card's.
    b->pressed.connect(screen->life, [href = HudLink(hud), id] {
        if (HudPort* h = href.get()) on_attack_chosen(*h, id);
    });
    return card;
}

void close_screen_now(HudPort& hud) {
    if (AttackChoiceScreen* o = open_screen(hud)) o->close();
}

}  // namespace

void show_attack_choice(HudPort& hud, const std::vector<std::string>& choices) {
    if (open_screen(hud)) return;  // a second offer while one is open
    Services& sv = hud.services();
    GameManager& gm = hud.gm_ref();
    auto* screen = hud.layer().add<AttackChoiceScreen>(hud);
    hud.screens().push(screen);  // pauses
    choice_frame::setup_overlay(hud, screen);
    // The offered order is kept apart from the map of cards, which is sorted by id; the digit keys
    // need the order on display.
    screen->offered = choices;
    hud._ensure_nav_on_top();

    VBoxContainer* col = choice_frame::add_column(hud, screen);
    auto* title = add_label(col, "Title", hud.t("CHOOSE_ATTACK"), 30, UIUtils::YELLOW);
    title->horizontal_alignment = HAlign::Center;
    std::vector<Control*> cards;
    for (size_t i = 0; i < choices.size(); ++i) {
        Control* c = make_attack_card(hud, screen, col, choices[i], i == 0);
        screen->cards[choices[i]] = c;
        cards.push_back(c);
    }
    // Read once while building. That is enough, because a reroll replaces the whole screen and so
    // refreshes both the button and its count.
    const bool can_reroll = gm.rerolls_remaining > 0;
    if (can_reroll) {
        // Being empty is also a signal: the pad's reroll in input() does nothing unless this
        // function is set.
        screen->reroll = [href = HudLink(hud)] {
            if (HudPort* h = href.get()) reroll_attack_choice(*h);
        };
        auto* row = col->add<HBoxContainer>("RerollRow");
        row->alignment = BoxAlignment::Center;
        row->mouse_filter = MouseFilter::Ignore;
        auto* rb = row->add<choice_frame::SecondFingerButton>(fill(hud.t("END_REROLL_BTN"), {gm.rerolls_remaining}));
        rb->set_name("RerollButton");
        UIUtils::apply_button_style(rb);
        rb->custom_minimum_size = {180, 48};
        rb->font_size = 20;
        rb->font_color = UIUtils::YELLOW;
        rb->font_hover_color = UIUtils::YELLOW;
        rb->focus_mode = FocusMode::All;
        rb->set_meta("pad_key", "attack_reroll");
        rb->pressed.connect(screen->life, [ref = NodeRef<AttackChoiceScreen>(screen)] {
            if (AttackChoiceScreen* s = ref.get(); s && s->reroll) s->reroll();
        });
        screen->reroll_button = rb;
    }
    if (PadInput* pad = sv.find<PadInput>()) {
        std::vector<std::pair<std::string, std::string>> hints = {{"ui_accept", hud.t("PAD_PICK")}};
        if (can_reroll) hints.emplace_back("pad_reroll", hud.t("PAD_REROLL"));
        Node* row = col->add_child(pad->make_hint_row(hints));
        row->set_name("PadHints");
        pad->attach_pad_only(static_cast<CanvasItem*>(row));
        for (size_t i = 0; i < cards.size(); ++i)
            if (auto* b = static_cast<Control*>(cards[i]->get_node("CardButton")))
                pad->register_control(b, i == 0, 0.0, true);
    }
    // These steps need the finished column: the burst forces a layout, the entrance needs the list
    // of cards, and the blocker goes last so that it covers everything until its time is up.
    choice_frame::opening_burst(hud, screen);
    choice_frame::card_entrance(hud, cards);
    choice_frame::raise_blocker(screen);
    // With the first card focused, Enter or Space can answer the offer without any navigation.
    if (!cards.empty())
        if (Node* b = cards.front()->get_node("CardButton")) static_cast<Control*>(b)->grab_focus();
}

void reroll_attack_choice(HudPort& hud) {
    GameManager& gm = hud.gm_ref();
    if (gm.rerolls_remaining <= 0) return;
    // show_attack_choice drops an offer while it finds an open screen, so the old one has to close
    // before the new offer is emitted.
    close_screen_now(hud);
    // Spent before the offer goes out, so a screen built from it reads the new count and leaves
    // out the button at 0.
    --gm.rerolls_remaining;
    std::vector<std::string> pool = gm.get_available_attack_choices(true);
    hud.services().random().shuffle(pool);
    // Negative extra choices can bring the count down to 0 but not below, which keeps the cast to
    // size_t valid. A pool smaller than the count is offered whole.
    const int64_t keep = std::max<int64_t>(0, RunDriver::FIRST_CHOICE_COUNT + gm.extra_initial_choices);
    if (static_cast<int64_t>(pool.size()) > keep) pool.resize(static_cast<size_t>(keep));
    gm.attack_choice_needed.emit(pool);
}

void on_attack_chosen(HudPort& hud, const std::string& attack_id) {
    AttackChoiceScreen* screen = open_screen(hud);
    if (screen) {
        // The screen stays up for a moment after the pick, so a second tap can still arrive; it
        // must not unlock another attack. Without an open screen the attack is unlocked all the
        // same.
        if (screen->picked) return;
        screen->picked = true;
    }
    Services& sv = hud.services();
    if (sv.get<SaveManager>().selection_sounds_enabled)
        if (auto* audio = sv.find<AudioManager>()) audio->play_sfx("pickup", 1.0, 0.0);
    NodeRef<AttackChoiceScreen> ref(screen);
    hud.gm_ref().unlock_attack(attack_id);
    // The unlock may have closed or freed the screen, so the old pointer is not used again before
    // the reference is read anew. If the screen is gone, the HUD is told at once instead of after
    // the delay.
    screen = ref.get();
    if (!screen || !open_screen(hud)) {
        hud._choice_screen_closed();
        return;
    }
    auto it = screen->cards.find(attack_id);
    // Without a card there is nothing to flash, so the screen closes without the delay.
    if (it == screen->cards.end() || !it->second.valid()) {
        close_screen_now(hud);
        hud._choice_screen_closed();
        return;
    }
    choice_frame::pick_feedback(hud, screen, it->second.get());
    if (SceneTree* t = hud.layer().tree()) {
        auto timer = t->create_timer(choice_frame::PICK_CLOSE_DELAY, true, true);
        // Closing waits for the timer so that the flash can be seen, and the HUD hears of it only
        // after close() has been called.
        timer->timeout.connect(screen->life, [href = HudLink(hud), ref] {
            HudPort* h = href.get();
            if (!h) return;
            if (AttackChoiceScreen* s = ref.get()) s->close();
            h->_choice_screen_closed();
        });
    }
}

AttackChoiceScreen::AttackChoiceScreen(HudPort& hud) : Screen("AttackChoiceScreen"), hud_(hud) {}

Control* AttackChoiceScreen::card_at(int index) const {
    // After the pick no index has a card, which silences the digit keys while the screen is
    // closing. Before it, key 2 arrives as index 1 and finds the second id offered.
    if (picked || index < 0 || size_t(index) >= offered.size()) return nullptr;
    auto it = cards.find(offered[size_t(index)]);
    return it != cards.end() ? it->second.get() : nullptr;
}

InputAnswer AttackChoiceScreen::input(const InputEvent& ev) {
    HudPort* h = hud_.get();
    if (!h) return InputAnswer::Pass;
    if (ev.type == InputEvent::Type::Key)
        return choice_frame::key_answer(*h, ev, [this](int i) { return card_at(i); });
    // Mouse and touch events pass, because the cards' buttons receive them through the GUI.
    if (!ev.is_pad()) return InputAnswer::Pass;
    // The pad's reroll; nothing else of the pad reaches the HUD's keys under the offer.
    if (!action_pressed(h->services(), ev, "pad_reroll") || picked || !reroll)
        return InputAnswer::Stop;
    // Called through a copy, because the call closes the screen that owns the member; the copy
    // stays valid until the call returns.
    auto cb = reroll;  // closes this screen
    cb();
    return InputAnswer::Take;
}

}  // namespace velk
