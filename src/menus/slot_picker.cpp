/*
 * Lists what can go into one equipment slot and builds a panel for each candidate.
 * `picker_entries` gathers the owned pieces with a state each, `look_of` turns that state into
 * colours, a tag and possibly a button, and `SlotPicker` draws the rows once, in its constructor.
 * A press changes nothing here: it passes the chosen piece to the caller's callback, which has to
 * do the equipping.
 */
#include "menus/slot_picker.h"

#include <algorithm>

#include "engine/services.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "menus/menu_parts.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "text/tr.h"
#include "ui/pad_input.h"
#include "ui/touch_scroll.h"
#include "ui/ui_utils.h"

namespace velk {

namespace picker {

namespace {

bool contains(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

// Each rule decides only when the earlier ones tie.
bool item_before(const EquipmentRef& a, const EquipmentRef& b) {
    const auto key = [](const EquipmentRef& e) {
        // False sorts before true, so each test is negated to put its matches first, and the tier
        // is negated to put high tiers first. An elite item of tier 1 comes before a plain one of
        // tier 5; between two plain ones of tiers 3 and 5, -5 is less than -3, so tier 5 leads.
        return std::tuple{!GameManager::is_elite_item(e->item_id), !GameManager::is_sin_item(e->item_id),
                          !contains(e->item_id, "_pvp_"), -e->tier};
    };
    return key(a) < key(b);
}

bool matrix_before(const MatrixRef& a, const MatrixRef& b) {
    const auto key = [](const MatrixRef& m) {
        // Two exact ids and one id fragment rank ahead of the tier, in this order; the tier
        // decides among the rest.
        return std::tuple{m->matrix_id != "matrix_pvp_infini", !contains(m->matrix_id, "eternel"),
                          m->matrix_id != "matrix_pvp_planetaire", -m->tier};
    };
    return key(a) < key(b);
}

std::vector<EquipmentRef> sorted_items(std::vector<EquipmentRef> items) {
    // Nulls must go before the sort, because the comparison dereferences both sides. The later
    // loops over the result rely on this too.
    std::erase(items, nullptr);
    std::stable_sort(items.begin(), items.end(), item_before);
    return items;
}

}  // namespace

std::string title_key(const std::string& category) {
    if (category == "matrix") return "MATRICES";
    if (category == "noyau") return "NOYAUX";
    if (category == "coeur") return "COEURS";
    // Any other category name falls to the elements, matching the last branch of `picker_entries`.
    return "ELEMENTS";
}

std::vector<Entry> picker_entries(const GameManager& gm, const std::string& category, int position) {
    std::vector<Entry> out;
    if (category == "matrix") {
        std::vector<MatrixRef> others;
        for (const MatrixRef& m : gm.collected_matrices)
            if (m && m != gm.equipped_matrix) others.push_back(m);
        std::stable_sort(others.begin(), others.end(), matrix_before);
        // The equipped matrix leads the list whether or not it is among the collected ones; it was
        // left out of `others`, so it does not appear twice.
        if (gm.equipped_matrix) out.push_back({nullptr, gm.equipped_matrix, State::MatrixEquipped});
        for (const MatrixRef& m : others) out.push_back({nullptr, m, State::Owned});
        return out;
    }
    if (category == "noyau" || category == "coeur") {
        const bool core = category == "noyau";
        const EquipmentRef& equipped = core ? gm.equipped_noyau : gm.equipped_coeur;
        std::vector<EquipmentRef> owned =
            sorted_items(gm.get_collected_by_slot(core ? SlotType::NOYAU : SlotType::COEUR));
        // Unlike the matrix, an equipped piece of these two kinds is listed only if it is also in
        // the collection. `position` plays no part here, since each kind has a single equipped
        // piece.
        if (equipped && std::find(owned.begin(), owned.end(), equipped) != owned.end())
            out.push_back({equipped, nullptr, State::KindEquipped});
        for (const EquipmentRef& e : owned)
            if (e != equipped) out.push_back({e, nullptr, State::Owned});
        return out;
    }
    // The cap keeps the loop within `ELEMENT_SLOT_COUNT` even when the game reports more slots
    // than that.
    const int usable = int(std::min<int64_t>(gm.get_element_slots(), GameManager::ELEMENT_SLOT_COUNT));
    std::vector<std::string> placed;
    for (int i = 0; i < usable; ++i) {
        const EquipmentRef& e = gm.equipped_elements[size_t(i)];
        if (!e) continue;
        placed.push_back(e->item_id);
        // Placed elements come first, in slot order. With `position` 1, A in slot 0 and B in slot
        // 1, A is marked as equipped elsewhere and B as equipped here; empty slots add nothing.
        out.push_back({e, nullptr, i == position ? State::EquippedHere : State::EquippedElsewhere});
    }
    for (const EquipmentRef& e : sorted_items(gm.get_collected_by_slot(SlotType::ELEMENT)))
        if (std::find(placed.begin(), placed.end(), e->item_id) == placed.end())
            out.push_back({e, nullptr, State::Owned});
    return out;
}

}  // namespace picker

namespace {

using menu_parts::add_label;
using picker::State;
constexpr Color MUTED_GOLD{0.72, 0.6, 0.25, 1.0};
constexpr Color GOLD_TINT{0.2, 0.17, 0.06, 0.95};
constexpr Color PLAIN_BG{0.13, 0.13, 0.13, 0.95};
constexpr Color PLAIN_BORDER{0.35, 0.35, 0.35, 1.0};

struct Look {
    Color bg, border;
    double border_w;
    Color tag_color;
    const char* tag_key;     // none: no tag
    const char* button_key;  // none: no button
};

Look look_of(State s) {
    switch (s) {
        case State::MatrixEquipped: return {GOLD_TINT, UIUtils::YELLOW, 2, UIUtils::YELLOW, "EQUIPPED", nullptr};
        case State::EquippedHere: return {GOLD_TINT, UIUtils::YELLOW, 3, UIUtils::YELLOW, "EQUIPPED_SLOT", nullptr};
        // Besides owned pieces, this is the one state with a button: an element in another slot
        // can still be chosen for this one.
        case State::EquippedElsewhere: return {PLAIN_BG, MUTED_GOLD, 1, MUTED_GOLD, "EQUIPPED", "SWAP"};
        case State::KindEquipped: return {PLAIN_BG, MUTED_GOLD, 1, MUTED_GOLD, "EQUIPPED", nullptr};
        // Owned leaves the switch for the plain look below, which also serves as the fallback
        // after it.
        case State::Owned: break;
    }
    return {PLAIN_BG, PLAIN_BORDER, 1, UIUtils::LIGHT_TEXT, nullptr, "EQUIP"};
}

}  // namespace

SlotPicker::SlotPicker(Services& services, const std::string& category, int position,
                       PickMatrix on_matrix, PickItem on_item, std::function<void()> on_return)
    : Control("SlotPicker"), category(category), position(position), services_(services) {
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    mouse_filter = MouseFilter::Ignore;
    set_process_mode(ProcessMode::Always);
    // Must be filled before `build`, which makes one panel for each entry. It is a snapshot: later
    // changes to the equipment do not reach an open picker.
    entries = picker::picker_entries(services.get<GameManager>(), category, position);
    build(on_matrix, on_item, on_return);
}

void SlotPicker::build(const PickMatrix& on_matrix, const PickItem& on_item,
                       const std::function<void()>& on_return) {
    GameManager& gm = services_.get<GameManager>();
    const Tr* tr = services_.find<Tr>();
    auto t = [tr](const std::string& k) { return tr ? tr->t(k) : k; };
    UIUtils* ui = services_.find<UIUtils>();
    PadInput* pad = services_.find<PadInput>();
    // Nearly opaque: at 90 % the character screen's texts read through the picker's title.
    menu_parts::Frame f =
        menu_parts::frame(this, services_, 0.96, services_.get<SaveManager>().safe_area_offset);
    Label* title = add_label(f.rows, t(picker::title_key(category)), 22, UIUtils::YELLOW, true);
    title->outline_size = 3;
    title->outline_color = {0, 0, 0, 1};

    // The first button made, which also decides the flag given to `register_control`: true for
    // that button and false for those after it.
    Button* first = nullptr;
    for (const picker::Entry& e : entries) {
        const Look look = look_of(e.state);
        auto* panel = f.rows->add<PanelContainer>("PickerEntry");
        panel->style.bg_color = look.bg;
        panel->style.border_color = look.border;
        panel->style.set_border_width_all(look.border_w);
        panel->style.set_corner_radius_all(8);
        panel->style.content_margin = {10, 8, 10, 8};
        panel->mouse_filter = MouseFilter::Ignore;
        auto* row = panel->add<HBoxContainer>("Row");
        row->separation = 10;
        row->mouse_filter = MouseFilter::Ignore;
        std::string name, summary;
        // Gold marks an equipped piece in any state; only an owned item may swap its white for the
        // icon's tint.
        Color name_color = e.state == State::Owned ? Color{1, 1, 1, 1} : UIUtils::YELLOW;
        if (ui) {
            // An entry holds either an item or a matrix, so a missing item means the matrix is
            // set. `picker_entries` keeps to this by skipping nulls, and the code below
            // dereferences the matrix without a further test.
            UIUtils::IconRecipe r = e.item ? ui->item_recipe(*e.item) : ui->matrix_recipe(*e.matrix);
            if (e.item && e.state == State::Owned && ui->get_stat_icon_for_item(e.item.get()))
                name_color = r.tint;
            auto icon = ui->build_icon(r, 80.0);
            icon->mouse_filter = MouseFilter::Ignore;
            icon->size_flags_vertical = SIZE_SHRINK_CENTER;
            row->add_child(std::move(icon));
        }
        if (e.item) {
            name = e.item->get_display_name(gm);
            summary = e.item->get_stat_summary(gm);
        } else {
            name = e.matrix->get_display_name(gm);
            summary = e.matrix->get_summary(gm);
        }
        auto* col = row->add<VBoxContainer>("Text");
        col->separation = 2;
        col->size_flags_horizontal = SIZE_EXPAND_FILL;
        col->size_flags_vertical = SIZE_SHRINK_CENTER;
        col->mouse_filter = MouseFilter::Ignore;
        Label* n = add_label(col, name, 15, name_color);
        n->outline_size = 1;
        if (ui) ui->wrap_label(n);
        Label* s = add_label(col, summary, 11, UIUtils::LIGHT_TEXT);
        if (ui) ui->wrap_label(s);
        if (look.tag_key) add_label(col, t(look.tag_key), 12, look.tag_color);
        NodeRef<Button> ref;
        if (look.button_key) {
            std::unique_ptr<Button> made =
                ui ? ui->make_button(t(look.button_key), {90, 40}, 14) : std::make_unique<Button>(t(look.button_key));
            Button* b = static_cast<Button*>(row->add_child(std::move(made)));
            b->size_flags_vertical = SIZE_SHRINK_CENTER;
            b->focus_mode = FocusMode::All;
            // The key uses the id rather than the row number, so it stays with the piece whatever
            // its place in the list.
            b->set_meta("pad_key", "picker:" + (e.item ? e.item->item_id : e.matrix->matrix_id));
            if (e.matrix) {
                const MatrixRef m = e.matrix;
                // The callback and the piece are both copied into the handler: `on_matrix` is only
                // a reference parameter here, and the press comes after `build` has returned.
                b->pressed.connect(life_, [on_matrix, m] { on_matrix(m); });
            } else {
                const EquipmentRef it = e.item;
                b->pressed.connect(life_, [on_item, it] { on_item(it); });
            }
            if (pad) pad->register_control(b, !first);
            if (!first) first = b;
            ref = b;
        }
        // Pushed for every entry, empty when there is no button, so that `buttons[i]` belongs to
        // `entries[i]`.
        buttons.push_back(ref);
    }
    if (entries.empty()) add_label(f.rows, t("NO_ITEMS"), 14, {0.55, 0.55, 0.55, 1}, true);

    Button* r = menu_parts::strip_button(f, services_, t("RETURN"), "picker:close", UIUtils::LIGHT_TEXT);
    r->pressed.connect(life_, [on_return] { on_return(); });
    return_button = r;
    // The return button gets the first-button flag when no entry made a button, as with an empty
    // list or a sole equipped matrix.
    if (pad) pad->register_control(r, !first);
    if (ui) ui->pin_children_to_column(this, {f.background}, UIUtils::PHONE_COLUMN_W);
}

}  // namespace velk
