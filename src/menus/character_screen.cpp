/*
 * Builds the equipment screen from the state of the game and save managers: the stats, a row of
 * set buttons, cards for the equipped items and a grid of element positions, where a press on a
 * usable card opens a picker. A pick, a set or bank change, or a switch between one and two
 * columns ends in rebuild(), which replaces the widgets rather than updating them. Pad focus
 * crosses that replacement as a text key: _pad_key holds the key to return to,
 * restore_focus_later() starts the wait, and _process() gives the focus back on a later frame.
 * Closing the screen and quitting the run are only announced as signals.
 */
#include "menus/character_screen.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/scene_tree.h"
#include "engine/services.h"
#include "engine/ui/containers.h"
#include "engine/ui/widgets.h"
#include "menus/codex.h"
#include "menus/menu_parts.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "text/text_fill.h"
#include "text/tr.h"
#include "ui/pad_input.h"
#include "ui/touch_scroll.h"
#include "ui/ui_utils.h"

namespace velk {

namespace {

using menu_parts::add_label;
constexpr Color DARK_GREY{0.4, 0.4, 0.4, 1.0};
// The grid shows this many cards however many positions are usable; the remainder appear as
// locked.
constexpr int ELEMENT_POSITIONS = GameManager::ELEMENT_SLOT_COUNT;
constexpr double CARD_W = 246.0;  // two cards and their gap inside the phone column

// The absolute-tree key of an element position; positions from 2 on have none.
std::string element_abs_key(int position) {
    // Positions count from 0 and keys from 1, so position 1 gives "element_2". The empty string
    // for later positions makes build_element_card() skip the bonus lookup.
    return position < 2 ? "element_" + std::to_string(position + 1) : "";
}

// Empty lines in the middle are kept so that indexes still match the source text: "a\n\nb\n" gives
// "a", "", "b", with no extra entry for the final line break. Empty input gives an empty list.
std::vector<std::string> split_lines(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The border colour is always set, but a border of 0 gives it no width; that is how the empty and
// locked cards differ from a filled one, which passes 2.
StyleBoxFlat card_look(Color bg, double border) {
    StyleBoxFlat s;
    s.bg_color = bg;
    s.border_color = UIUtils::YELLOW;
    s.set_border_width_all(border);
    s.set_corner_radius_all(8);
    s.content_margin = {8, 6, 8, 6};
    return s;
}

StyleBoxFlat set_look(bool active) {
    StyleBoxFlat s;
    s.bg_color = active ? Color{0.3, 0.3, 0.3, 0.95} : Color{0.16, 0.16, 0.16, 0.95};
    s.border_color = active ? UIUtils::YELLOW : Color{0.35, 0.35, 0.35, 1};
    s.set_border_width_all(active ? 2 : 1);
    s.set_corner_radius_all(6);
    return s;
}

}  // namespace

CharacterScreen::CharacterScreen(Services& services)
    : OverlayMenu("CharacterScreen"), services_(services) {
    mouse_filter = MouseFilter::Ignore;  // the background takes the touches
}

// Without a text service the key itself is shown, so the screen can still be built.
std::string CharacterScreen::t(const std::string& key) const {
    const Tr* tr = services_.find<Tr>();
    return tr ? tr->t(key) : key;
}

void CharacterScreen::open() {
    // The delayed focus return and the check for a changed column layout both run in _process(),
    // so this screen depends on being processed while it is open.
    set_process_mode(ProcessMode::Always);
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    build();
}

void CharacterScreen::_process(double /*dt*/) {
    if (is_queued_for_deletion()) return;
    // The frame count must have moved past the one noted: a request on frame 100 is served on
    // frame 101 at the earliest. build() only queues the old buttons for deletion, and the new
    // ones carry the same keys, so the key is not looked up while both may be standing.
    if (restore_pending_ && tree() && tree()->frame_count() > restore_after_frame_) {
        restore_pending_ = false;
        // Taking the key also clears it, so it serves once, even when the pad is inactive. A
        // leftover key would stop the next rebuild() from asking which control has the focus.
        const std::string key = std::exchange(_pad_key, "");
        PadInput* pad = services_.find<PadInput>();
        if (!key.empty() && pad && pad->active) pad->focus_key(this, key);
    }
    const UIUtils* ui = services_.find<UIUtils>();
    if (_built && ui && ui->two_column_menus() != _built_wide) {
        // Noted before the deferred rebuild runs, so that later frames see no difference and do
        // not queue the same rebuild again.
        _built_wide = ui->two_column_menus();
        // The deferred call may run after the screen is gone, so it holds a node reference instead
        // of a bare pointer and checks it, along with any deletion queued higher up, before
        // rebuilding.
        NodeRef<CharacterScreen> self(this);
        if (SceneTree* t = tree())
            t->call_deferred([self] {
                if (CharacterScreen* s = self.get(); s && !s->has_queued_ancestor()) s->rebuild();
            });
    }
}

void CharacterScreen::restore_focus_later() {
    restore_pending_ = true;
    // Without a tree the mark is 0, so the first frame count above 0 passes the test in
    // _process().
    restore_after_frame_ = tree() ? tree()->frame_count() : 0;
}

void CharacterScreen::build() {
    // Queued rather than freed at once, because build() can run inside the pressed signal of one
    // of these very buttons, as with a set button. An open picker or information panel goes too,
    // hence the references reset below.
    for (auto& c : children()) c->queue_free();
    _slot_picker.reset();
    information.reset();
    bank_toggle.reset();
    GameManager& gm = services_.get<GameManager>();
    SaveManager& save = services_.get<SaveManager>();
    UIUtils* ui = services_.find<UIUtils>();
    PadInput* pad = services_.find<PadInput>();
    const bool wide = ui && ui->two_column_menus();

    menu_parts::Frame f = menu_parts::frame(this, services_, 0.85, save.safe_area_offset, 10);
    // Wide puts the set row across the top with cards on the left and stats on the right; narrow
    // stacks stats, set row and cards. The element grid follows below in both cases.
    if (wide) {
        if (save.sets_unlocked) build_set_row(f.rows);
        auto* split = f.rows->add<HBoxContainer>("Split");
        split->separation = 16;
        split->mouse_filter = MouseFilter::Ignore;
        auto* left = split->add<VBoxContainer>("Cards");
        left->separation = 10;
        left->size_flags_horizontal = SIZE_EXPAND_FILL;
        left->mouse_filter = MouseFilter::Ignore;
        build_cards(left);
        auto* right = split->add<VBoxContainer>("Stats");
        right->alignment = BoxAlignment::Center;
        right->size_flags_horizontal = SIZE_EXPAND_FILL;
        right->mouse_filter = MouseFilter::Ignore;
        if (ui) ui->build_stats_section(right, gm, save);
    } else {
        if (ui) ui->build_stats_section(f.rows, gm, save);
        if (save.sets_unlocked) build_set_row(f.rows);
        build_cards(f.rows);
    }
    build_element_grid(f.rows);

    // These two are made only when show_quit_button is set. Clearing them first keeps the
    // registration loop below from picking up buttons of the previous build.
    quit_button.reset();
    info_button.reset();
    if (show_quit_button) {
        const menu_parts::RunButtons run = menu_parts::run_buttons(f, services_, "cs");
        run.quit->pressed.connect(life_, [this] { quit_run_requested.emit(); });
        quit_button = run.quit;
        // The information button may be absent; info_button then refers to nothing and the loop
        // below skips it.
        if (run.info) run.info->pressed.connect(life_, [this] { open_information(); });
        info_button = run.info;
    }
    Button* r = menu_parts::strip_button(f, services_, t("RETURN"), "cs:close", UIUtils::LIGHT_TEXT);
    r->pressed.connect(life_, [this] { closed.emit(); });
    return_button = r;
    if (pad)
        for (Button* b : {quit_button.get(), info_button.get(), return_button.get()})
            if (b) pad->register_control(b);
    if (ui)
        ui->pin_children_to_column(this, {f.background},
                                   wide ? UIUtils::WIDE_COLUMN_W : UIUtils::PHONE_COLUMN_W);
    // The layout actually built, which _process() compares with the current one on each later
    // frame.
    _built_wide = wide;
    _built = true;
}

void CharacterScreen::build_set_row(Control* parent) {
    SaveManager& save = services_.get<SaveManager>();
    PadInput* pad = services_.find<PadInput>();
    auto* row = parent->add<HBoxContainer>("SetRow");
    row->alignment = BoxAlignment::Center;
    row->separation = 8;
    row->mouse_filter = MouseFilter::Ignore;
    if (show_bank_toggle && save.dual_sets_unlocked()) {
        // The label names the bank in use now, not the one a press would switch to.
        auto* b = row->add<Button>(t(save.stand_sets_active ? "SETS_BANK_STAND" : "NORMAL_MODE"),
                                   "BankToggle");
        b->custom_minimum_size = {90, 36};
        b->font_size = 14;
        b->font_color = b->font_hover_color = b->font_pressed_color = UIUtils::YELLOW;
        StyleBoxFlat look = set_look(false);
        look.border_color = UIUtils::YELLOW;
        look.set_border_width_all(1);
        b->style_normal = b->style_hover = b->style_pressed = look;
        b->focus_mode = FocusMode::All;
        b->pressed.connect(life_, [this] { _on_bank_toggle(); });
        if (pad) pad->register_control(b);
        bank_toggle = b;
    }
    // Sets count from 0 in the code and from 1 on screen: index 0 is labelled with 1, keeps the
    // pad key "cs:set:0" and passes 0 to _on_set_pressed().
    for (int i = 0; i < int(save.max_sets); ++i) {
        const bool active = i == save.active_set;
        auto* b = row->add<Button>(fill(t("HUD_SET_FMT"), {i + 1}), "SetButton");
        b->custom_minimum_size = {76, 36};
        b->font_size = 14;
        const Color text = active ? UIUtils::YELLOW : UIUtils::LIGHT_TEXT;
        b->font_color = b->font_hover_color = b->font_pressed_color = text;
        b->style_normal = b->style_hover = b->style_pressed = set_look(active);
        b->focus_mode = FocusMode::All;
        b->set_meta("pad_key", "cs:set:" + std::to_string(i));
        b->pressed.connect(life_, [this, i] { _on_set_pressed(i); });
        if (pad) pad->register_control(b);
    }
}

void CharacterScreen::build_cards(Control* parent) {
    GameManager& gm = services_.get<GameManager>();
    UIUtils* ui = services_.find<UIUtils>();
    PadInput* pad = services_.find<PadInput>();
    if (!ui) return;
    // The key must have the form that _open_slot_picker() composes, "cs:", category, ":" and
    // index, or focus cannot return to the card after a pick. Cards without a numbered position
    // use -1, as in "cs:matrix:-1".
    auto finish = [&](Button* b, const std::string& key) {
        if (!b) return;
        b->set_meta("pad_key", key);
        if (pad) pad->register_control(b, false, 0.0, true);
    };
    // The matrix card.
    {
        const MatrixRef& m = gm.equipped_matrix;
        auto open = [this] { _open_slot_picker("matrix", -1); };
        Button* b = nullptr;
        if (m) {
            UIUtils::IconRecipe r = ui->matrix_recipe(*m);
            b = ui->build_clickable_slot(parent, "", t("MATRICE"), m->get_display_name(gm),
                                         m->get_summary(gm), open, "matrix", r.picture, r.tint,
                                         r.inner_scale, r.outline, r.material);
        } else {
            b = ui->build_clickable_slot(parent, "", t("MATRICE"), std::nullopt, std::nullopt, open,
                                         "matrix");
        }
        finish(b, "cs:matrix:-1");
    }
    // The core and heart cards, with the absolute tree's share of each stat line.
    for (const bool core : {true, false}) {
        // This one string is the picker's category, the key of the bonus lookup and the middle of
        // the pad key, so _on_pick_equipment() must recognise the same spelling.
        const std::string cat = core ? "noyau" : "coeur";
        const EquipmentRef& item = core ? gm.equipped_noyau : gm.equipped_coeur;
        auto open = [this, cat] { _open_slot_picker(cat, -1); };
        const std::string label = t(core ? "NOYAU" : "COEUR");
        Button* b = nullptr;
        if (item) {
            UIUtils::IconRecipe r = ui->item_recipe(*item);
            // Only the core card keeps the material from its recipe.
            if (!core) r.material.reset();
            const double bonus = gm.abs_equip_bonus(cat);
            std::vector<std::string> detail;
            std::string abs_label;
            // The detail lines are requested only for a positive bonus, and the label appears only
            // if there are such lines. A bonus of 7.5 reads "+7.5%" followed by the translated
            // ABS_MULT text.
            if (bonus > 0) {
                detail = item->get_abs_detail_lines(gm, bonus);
                if (!detail.empty()) abs_label = fill("+%.1f%% %s", {bonus, t("ABS_MULT")});
            }
            b = ui->build_clickable_slot(parent, "", label, item->get_display_name(gm),
                                         item->get_stat_summary(gm), open, cat, r.picture, r.tint,
                                         r.inner_scale, r.outline, r.material, detail, abs_label);
        } else {
            b = ui->build_clickable_slot(parent, "", label, std::nullopt, std::nullopt, open, cat);
        }
        finish(b, "cs:" + cat + ":-1");
    }
}

void CharacterScreen::build_element_grid(Control* parent) {
    GameManager& gm = services_.get<GameManager>();
    // Compared as 64-bit before narrowing, so a large count cannot wrap. The cap also keeps the
    // positions handed to build_element_card() below ELEMENT_POSITIONS, and the label from showing
    // more usable slots than there are.
    const int usable = int(std::min<int64_t>(gm.get_element_slots(), ELEMENT_POSITIONS));
    auto* label = add_label(parent, fill(t("ELEMENTS_FMT"), {usable, ELEMENT_POSITIONS}), 15,
                            {0.7, 0.7, 0.7, 1});
    label->set_name("ElementsLabel");
    label->outline_size = 1;
    label->outline_color = {0, 0, 0, 1};
    elements_label = label;
    auto* grid = parent->add<GridContainer>(2, "ElementGrid");
    grid->h_separation = 8;
    grid->v_separation = 8;
    grid->mouse_filter = MouseFilter::Ignore;
    for (int p = 0; p < ELEMENT_POSITIONS; ++p) {
        // With 2 usable slots, positions 0 and 1 get cards that open a picker and the others get
        // locked cards.
        if (p < usable)
            build_element_card(grid, p);
        else
            build_locked_card(grid);
    }
}

// The position must be a valid index into equipped_elements; the loop in build_element_grid() sees
// to that. A flat button lies under the icon and text, whose containers ignore the mouse so that a
// press reaches the button.
void CharacterScreen::build_element_card(Control* grid, int position) {
    GameManager& gm = services_.get<GameManager>();
    UIUtils* ui = services_.find<UIUtils>();
    PadInput* pad = services_.find<PadInput>();
    const EquipmentRef& item = gm.equipped_elements[size_t(position)];
    auto* panel = grid->add<PanelContainer>("ElementCard");
    panel->style = item ? card_look({0.15, 0.15, 0.15, 0.9}, 2) : card_look({0.1, 0.1, 0.1, 0.7}, 0);
    panel->custom_minimum_size = {CARD_W, 64};
    panel->size_flags_horizontal = SIZE_EXPAND_FILL;
    panel->mouse_filter = MouseFilter::Ignore;
    auto* b = panel->add<Button>("", "CardButton");
    b->flat = true;
    b->style_normal = b->style_hover = b->style_pressed = b->style_disabled = StyleBoxFlat::make_empty();
    b->focus_mode = FocusMode::All;
    b->set_meta("pad_key", "cs:element:" + std::to_string(position));
    b->pressed.connect(life_, [this, position] { _open_slot_picker("element", position); });
    if (pad) pad->register_control(b, false, 0.0, true);

    auto* row = panel->add<HBoxContainer>("Row");
    row->separation = 8;
    row->mouse_filter = MouseFilter::Ignore;
    if (ui) {
        UIUtils::IconRecipe r;
        if (item) {
            r = ui->item_recipe(*item);
        } else {
            r.shape_key = "element";
        }
        // Replaces whatever material the recipe brought, for filled and empty positions alike; an
        // empty one passes null.
        r.material = UIUtils::get_hell_icon_material(item.get());
        auto icon = ui->build_icon(r, 40.0);
        icon->mouse_filter = MouseFilter::Ignore;
        // The icon's own layers need the same setting as the icon, or they could take presses
        // meant for the button beneath.
        for (Control* layer : child_controls(icon.get())) layer->mouse_filter = MouseFilter::Ignore;
        icon->size_flags_vertical = SIZE_SHRINK_CENTER;
        if (!item) icon->modulate = {0.4, 0.4, 0.4, 1};
        // Ownership of the icon moves to the row here, so everything that adjusts it has to come
        // before.
        row->add_child(std::move(icon));
    }
    auto* col = row->add<VBoxContainer>("Text");
    col->separation = 1;
    col->size_flags_horizontal = SIZE_EXPAND_FILL;
    col->size_flags_vertical = SIZE_SHRINK_CENTER;
    col->mouse_filter = MouseFilter::Ignore;
    // An empty position ends here; the code below reads the item without checking it again.
    if (!item) {
        Label* e = add_label(col, t("EMPTY_SLOT"), 12, {1, 1, 1, 1});
        if (ui) ui->wrap_label(e);
        return;
    }
    Label* name = add_label(col, item->get_display_name(gm), 13, UIUtils::YELLOW);
    name->clip_text = true;
    const std::string abs_key = element_abs_key(position);
    const double bonus = abs_key.empty() ? 0.0 : gm.abs_equip_bonus(abs_key);
    const std::vector<std::string> detail =
        bonus > 0 ? item->get_abs_detail_lines(gm, bonus) : std::vector<std::string>{};
    const std::vector<std::string> lines = split_lines(item->get_stat_summary(gm));
    // Line i of the summary is paired with entry i of the detail list, so blank lines are skipped
    // without shifting the index. For lines "A", "", "C" and two details, "C" looks for entry 2,
    // finds none and stands alone.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        auto* line_row = col->add<HBoxContainer>("StatLine");
        line_row->separation = 4;
        line_row->mouse_filter = MouseFilter::Ignore;
        Label* l = add_label(line_row, lines[i], 9, UIUtils::LIGHT_TEXT);
        // A line with a detail beside it stays unwrapped so the two share a row; a line on its own
        // may wrap.
        if (i < detail.size() && !detail[i].empty())
            add_label(line_row, detail[i], 9, UIUtils::YELLOW);
        else if (ui)
            ui->wrap_label(l);
    }
    if (bonus > 0) add_label(col, fill("+%.1f%% %s", {bonus, t("ABS_MULT")}), 9, UIUtils::YELLOW);
}

// Has no button and no pad key, so a locked position cannot be pressed or focused and never opens
// a picker.
void CharacterScreen::build_locked_card(Control* grid) {
    UIUtils* ui = services_.find<UIUtils>();
    auto* panel = grid->add<PanelContainer>("LockedCard");
    panel->style = card_look({0.05, 0.05, 0.05, 0.9}, 0);
    panel->custom_minimum_size = {CARD_W, 64};
    panel->size_flags_horizontal = SIZE_EXPAND_FILL;
    panel->mouse_filter = MouseFilter::Ignore;
    auto* row = panel->add<HBoxContainer>("Row");
    row->separation = 8;
    row->mouse_filter = MouseFilter::Ignore;
    if (ui) {
        auto icon = ui->build_item_icon("element", std::nullopt, 40.0);
        icon->mouse_filter = MouseFilter::Ignore;
        for (Control* layer : child_controls(icon.get())) layer->mouse_filter = MouseFilter::Ignore;
        icon->modulate = {0.2, 0.2, 0.2, 1};
        icon->size_flags_vertical = SIZE_SHRINK_CENTER;
        row->add_child(std::move(icon));
    }
    Label* l = add_label(row, t("LOCKED_SLOT"), 12, DARK_GREY);
    l->size_flags_vertical = SIZE_SHRINK_CENTER;
}

void CharacterScreen::_on_set_pressed(int index) {
    SaveManager& save = services_.get<SaveManager>();
    // Pressing the set already in use causes no switch, no signal and no rebuild.
    if (index == save.active_set) return;
    // The switch comes first, so that listeners to set_changed and the rebuild both find the new
    // set in place.
    services_.get<GameManager>().switch_equipment_set(index);
    set_changed.emit(index);
    rebuild();
}

void CharacterScreen::_on_bank_toggle() {
    SaveManager& save = services_.get<SaveManager>();
    services_.get<GameManager>().switch_set_bank(!save.stand_sets_active);
    // active_set is read after the switch, so listeners receive the index as it stands in the bank
    // now in use.
    set_changed.emit(save.active_set);
    rebuild();
}

void CharacterScreen::rebuild() {
    if (is_queued_for_deletion()) return;
    // A key already stored, such as the card whose picker was open, takes precedence. Otherwise
    // the focused control's key has to be read before build() replaces the widgets.
    if (_pad_key.empty())
        if (PadInput* pad = services_.find<PadInput>()) _pad_key = pad->focused_key(this);
    build();  // frees an open picker with the rest
    restore_focus_later();
}

void CharacterScreen::_open_slot_picker(const std::string& slot_category, int slot_index) {
    // Remembers the card that opened the picker: element position 1 gives "cs:element:1", the key
    // set on that card. Both closing and picking bring the focus back through it.
    _pad_key = "cs:" + slot_category + ":" + std::to_string(slot_index);
    if (SlotPicker* old = _slot_picker.get()) old->queue_free();
    auto* p = add<SlotPicker>(
        services_, slot_category, slot_index,
        [this](const MatrixRef& m) { _on_pick_matrix(m); },
        [this, slot_category, slot_index](const EquipmentRef& it) {
            _on_pick_equipment(it, slot_category, slot_index);
        },
        [this] { _close_slot_picker(); });
    _slot_picker = p;
}

void CharacterScreen::_close_slot_picker() {
    if (SlotPicker* p = _slot_picker.get()) p->queue_free();
    _slot_picker.reset();
    // _pad_key still names the card that opened the picker, so a cancelled pick also returns the
    // focus there.
    restore_focus_later();
}

void CharacterScreen::_on_pick_matrix(const MatrixRef& matrix) {
    services_.get<GameManager>().equip_matrix(matrix);
    // Closing leaves _pad_key in place, so the rebuild() that follows keeps the card's key instead
    // of asking for the focus, and starts the frame wait anew.
    _close_slot_picker();
    rebuild();
}

// Routes the item by the category the card was opened with. An unknown category, or "element" with
// a negative index, equips nothing, yet the picker still closes and the screen is rebuilt.
void CharacterScreen::_on_pick_equipment(const EquipmentRef& item, const std::string& slot_category,
                                         int slot_index) {
    GameManager& gm = services_.get<GameManager>();
    if (slot_category == "noyau")
        gm.equip_noyau(item);
    else if (slot_category == "coeur")
        gm.equip_coeur(item);
    else if (slot_category == "element" && slot_index >= 0)
        gm.equip_element(item, slot_index);
    _close_slot_picker();
    rebuild();
}

// Closes one layer per call, the information panel before the picker, and returns false when
// neither is open so the caller can act on the press itself. A layer already queued for deletion
// counts as closed.
bool CharacterScreen::pad_back() {
    if (BestiaryPanel* info = information.get(); info && !info->has_queued_ancestor()) {
        // Goes through the panel's own closed signal, so its listeners do the closing; the key set
        // next sends the focus to "cs:info".
        info->closed.emit();
        _pad_key = "cs:info";
        restore_focus_later();
        return true;
    }
    if (SlotPicker* p = _slot_picker.get(); p && !p->has_queued_ancestor()) {
        _close_slot_picker();
        return true;
    }
    return false;
}

void CharacterScreen::open_information() {
    // The information reference handed over here is the one pad_back() reads and build() clears.
    menu_parts::open_information(*this, services_, information, life_);
}

}  // namespace velk
