/*
 * Builds the shop screen from the catalogue queries and turns button presses into purchases. There
 * is no partial update: a toggle or a purchase changes the state, then `rebuild` notes the scroll
 * position and the focused key, and `build` replaces the children. `_process` puts both back on a
 * later frame, once the new list has a size. Old buttons can outlive their build for a moment, so
 * purchase callbacks carry the build's generation number and do nothing when it is out of date.
 * Controls are found again across builds by their "pad_key" strings, not by pointer.
 */
#include "menus/shop_menu.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/scene_tree.h"
#include "engine/services.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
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
constexpr Color GREY_BORDER{0.4, 0.4, 0.4, 1.0};
constexpr Color ENTRY_BG{0.12, 0.12, 0.12, 0.95};

// `n` is the entry's position in its list, or -1 for the category's own button. The key names a
// place, not an item, so after a purchase it may point at another entry.
std::string cat_key(int id, int n) { return "shop:cat:" + std::to_string(id) + ":" + std::to_string(n); }

// (category, position) of a "shop:cat:%d:%d" key; none for another key.
std::optional<std::pair<int, int>> parse_cat_key(const std::string& key) {
    constexpr std::string_view prefix = "shop:cat:";
    if (key.rfind(prefix, 0) != 0) return std::nullopt;
    const std::string rest = key.substr(prefix.size());
    // For "shop:cat:-2:0" the rest is "-2:0", split at its first colon into (-2, 0). A minus sign
    // is fine on either side, which the matrix category and the -1 header position both need.
    const size_t colon = rest.find(':');
    if (colon == std::string::npos) return std::nullopt;
    try {
        return std::pair{std::stoi(rest.substr(0, colon)), std::stoi(rest.substr(colon + 1))};
    } catch (...) {
        // `std::stoi` throws on text that is no number and on one too large for an int; both count
        // as a foreign key.
        return std::nullopt;
    }
}

StyleBoxFlat box(Color bg, Color border, double border_w, double radius = 8) {
    StyleBoxFlat s;
    s.bg_color = bg;
    s.border_color = border;
    s.set_border_width_all(border_w);
    s.set_corner_radius_all(radius);
    s.content_margin = {10, 8, 10, 8};
    return s;
}

PanelContainer* entry_panel(Control* parent, Color border, double border_w) {
    auto* p = parent->add<PanelContainer>("Entry");
    p->style = box(ENTRY_BG, border, border_w);
    p->size_flags_horizontal = SIZE_EXPAND_FILL;
    p->mouse_filter = MouseFilter::Ignore;
    return p;
}

HBoxContainer* entry_row(PanelContainer* panel) {
    auto* row = panel->add<HBoxContainer>("Row");
    row->separation = 10;
    row->mouse_filter = MouseFilter::Ignore;
    return row;
}

VBoxContainer* text_column(Control* row) {
    auto* col = row->add<VBoxContainer>("Text");
    col->separation = 2;
    col->size_flags_horizontal = SIZE_EXPAND_FILL;
    col->size_flags_vertical = SIZE_SHRINK_CENTER;
    col->mouse_filter = MouseFilter::Ignore;
    return col;
}

}  // namespace

ShopMenu::ShopMenu(Services& services) : OverlayMenu("ShopMenu"), services_(services) {
    mouse_filter = MouseFilter::Ignore;  // the background takes the touches
}

std::string ShopMenu::t(const std::string& key) const {
    const Tr* tr = services_.find<Tr>();
    // Without a translation service the key itself is shown.
    return tr ? tr->t(key) : key;
}

void ShopMenu::open() {
    set_process_mode(ProcessMode::Always);
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    build();
}

void ShopMenu::close() {
    // The folds and scroll position are cleared before `closed` is emitted, so its listeners
    // already see the reset state. The node itself is only queued for deletion, so it still exists
    // while they run.
    _shop_open_cats.clear();
    _shop_scroll_pos = 0;
    closed.emit();
    queue_free();
}

void ShopMenu::_process(double /*dt*/) {
    if (is_queued_for_deletion()) return;
    // One frame on, and once the new list has been laid out, so that the kept position fits.
    const bool laid_out = !list.valid() || list->size().y > 0;
    // The frame test makes sure at least one frame has passed since the rebuild; the size test can
    // hold the restore back longer. If the list reference is empty there is nothing to wait for,
    // and the focus is still restored.
    if (restore_pending_ && laid_out && tree() && tree()->frame_count() > restore_after_frame_)
        restore_after_rebuild();
    const UIUtils* ui = services_.find<UIUtils>();
    if (_built && ui && ui->two_column_menus() != _built_wide) {
        // Once per change of answer: the build records the new one.
        if (SceneTree* t = tree()) {
            // The rebuild is deferred, so the menu may be gone or on its way out when the call
            // runs; the node reference and the ancestor check cover both cases.
            NodeRef<ShopMenu> self(this);
            // Recorded now rather than in the deferred build, so that a further `_process` before
            // that build does not queue a second rebuild.
            _built_wide = ui->two_column_menus();
            t->call_deferred([self] {
                if (ShopMenu* s = self.get(); s && !s->has_queued_ancestor()) s->rebuild();
            });
        }
    }
}

std::function<void()> ShopMenu::guarded(std::function<void()> buy) {
    NodeRef<ShopMenu> self(this);
    // Taken when the button is made, not when it is pressed. A button from build 4 carries 4; its
    // first purchase rebuilds and raises the counter to 5, so a second press on it compares 5 with
    // 4 and returns before `buy` runs.
    const uint64_t gen = build_generation_;
    return [self, gen, buy = std::move(buy)] {
        ShopMenu* s = self.get();
        if (!s || s->has_queued_ancestor() || s->build_generation_ != gen) return;
        buy();
    };
}

void ShopMenu::build() {
    // Must come before any price button is made, since `guarded` copies the current value. Raising
    // it later would leave the new buttons out of date from the start.
    ++build_generation_;
    // The old children are queued, not destroyed at once, so they can still exist beside the new
    // ones for a while.
    for (auto& c : children()) c->queue_free();
    // Drops the reference to any information panel of the previous build, so that `pad_back` does
    // not try to close it.
    information.reset();
    GameManager& gm = services_.get<GameManager>();
    SaveManager& save = services_.get<SaveManager>();
    UIUtils* ui = services_.find<UIUtils>();
    PadInput* pad = services_.find<PadInput>();
    const bool wide = ui && ui->two_column_menus();

    menu_parts::Frame f = menu_parts::frame(this, services_, 0.9, save.safe_area_offset);
    list = f.list;
    for (const shop::Category& cat : shop::CATEGORIES) build_category(f.rows, cat, wide);
    // A ladder at its top returns no offer, and its row is then left out altogether.
    if (auto offer = shop::element_slot_offer(gm))
        build_slot_row(f.rows, t("ELEMENT_SLOT"), fill(t("UNLOCK_ELEM_FMT"), {offer->count_after}),
                       offer->price, "shop:slot", [this] { buy_element_slot(); });
    if (auto offer = shop::attack_slot_offer(gm))
        build_slot_row(f.rows, t("ATTACK_SLOT"), fill(t("UNLOCK_ATK_FMT"), {offer->count_after}),
                       offer->price, "shop:atk_slot", [this] { buy_attack_slot(); });
    // The exchange appears from the third completed simulation on, and not during a speedrun.
    if (save.simulations_completed >= 3 && !save.speedrun_active) build_exchange_entry(f.rows);

    Button* r = menu_parts::strip_button(f, services_, t("RETURN"), "shop:close", UIUtils::LIGHT_TEXT);
    r->pressed.connect(life_, [this] { close(); });
    return_button = r;
    // Both references are emptied first because they are set again only in a run; otherwise they
    // would still refer to the previous build's buttons.
    quit_button.reset();
    info_button.reset();
    if (in_game) {
        const menu_parts::RunButtons run = menu_parts::run_buttons(f, services_, "shop");
        run.quit->pressed.connect(life_, [this] { quit_run_requested.emit(); });
        quit_button = run.quit;
        // The information button is optional even in a run, so it is checked here and skipped as
        // null in the registration loop below.
        if (run.info) run.info->pressed.connect(life_, [this] { open_information(); });
        info_button = run.info;
    }
    if (pad)
        for (Button* b : {return_button.get(), quit_button.get(), info_button.get()})
            if (b) pad->register_control(b);
    if (ui)
        ui->pin_children_to_column(this, {f.background},
                                   wide ? UIUtils::WIDE_COLUMN_W : UIUtils::PHONE_COLUMN_W);
    // The layout actually built is recorded, which is what `_process` compares with the current
    // answer to notice a change.
    _built_wide = wide;
    _built = true;
}

void ShopMenu::build_category(Control* rows, const shop::Category& cat, bool wide) {
    GameManager& gm = services_.get<GameManager>();
    SaveManager& save = services_.get<SaveManager>();
    UIUtils* ui = services_.find<UIUtils>();
    PadInput* pad = services_.find<PadInput>();
    // A category missing from the map counts as folded, so the map may start empty.
    const bool open = _shop_open_cats.count(cat.id) && _shop_open_cats.at(cat.id);
    // Worked out even for a folded category, so that its header can turn yellow without the list
    // being built.
    const bool affordable = shop::category_has_affordable(gm, save, cat.id);

    auto* b = rows->add<Button>(t(cat.title_key), "CategoryButton");
    b->custom_minimum_size = {0, 52};
    b->font_size = 18;
    const Color title = affordable ? UIUtils::YELLOW : Color{1, 1, 1, 1};
    b->font_color = b->font_hover_color = b->font_pressed_color = title;
    const Color border = affordable ? UIUtils::YELLOW : GREY_BORDER;
    b->style_normal = box({0.1, 0.1, 0.1, 0.95}, border, 2);
    b->style_hover = b->style_pressed = box({0.16, 0.16, 0.16, 0.95}, border, 2);
    b->focus_mode = FocusMode::All;
    // The header is registered under position -1, the place the focus falls back to when an entry
    // disappears.
    b->set_meta("pad_key", cat_key(cat.id, -1));
    const int id = cat.id;
    b->pressed.connect(life_, [this, id] { toggle_category(id); });
    if (pad) pad->register_control(b);
    if (ui) {
        auto it = ui->shape_textures.find(cat.shape_key);
        // An unknown shape key gives an empty texture instead of failing.
        auto* icon = b->add<TextureRect>(it != ui->shape_textures.end() ? it->second : Texture{}, "Shape");
        icon->expand = true;
        icon->tint = affordable ? UIUtils::YELLOW.with_alpha(0.5) : Color{1, 1, 1, 0.15};
        icon->mouse_filter = MouseFilter::Ignore;
        place_control(icon, 0, 0.5, 0, 0.5, 12, -17, 46, 17);
    }
    auto* arrow = add_label(b, open ? "▼" : "▶", 16, title);
    arrow->vertical_alignment = VAlign::Center;
    place_control(arrow, 1, 0, 1, 1, -34, 0, -10, 0);

    auto* content = rows->add<VBoxContainer>("Content");
    content->separation = 6;
    content->mouse_filter = MouseFilter::Ignore;
    content->set_visible(open);
    // A folded category gets an empty, hidden container and no entries. Unfolding therefore has to
    // go through a rebuild; showing the container alone would reveal nothing.
    if (!open) return;
    const std::vector<shop::ShopEntry> entries = cat.id == shop::CATEGORY_MATRIX
                                                     ? shop::get_shop_matrices(gm)
                                                     : shop::get_shop_items_by_type(gm, save, cat.id);
    if (entries.empty()) {
        add_label(content, t("NOTHING_AVAILABLE"), 14, {0.6, 0.6, 0.6, 1}, true);
        return;
    }
    Control* parent = content;
    if (wide) {
        auto* grid = content->add<GridContainer>(2, "Columns");
        grid->mouse_filter = MouseFilter::Ignore;
        // In the wide layout the entries go into a two-column grid inside the same container; the
        // order of the list and the keys stay the same.
        parent = grid;
    }
    // The key carries the index in the sorted list, so the build order and the key order must stay
    // in step for the focus to step back to a neighbour.
    for (size_t n = 0; n < entries.size(); ++n) build_entry(parent, entries[n], cat_key(cat.id, int(n)));
}

void ShopMenu::build_entry(Control* parent, const shop::ShopEntry& entry, const std::string& key) {
    GameManager& gm = services_.get<GameManager>();
    SaveManager& save = services_.get<SaveManager>();
    UIUtils* ui = services_.find<UIUtils>();
    PadInput* pad = services_.find<PadInput>();
    auto* panel = entry_panel(parent, GREY_BORDER, 1);
    HBoxContainer* row = entry_row(panel);
    std::string name, summary;
    Color name_color{1, 1, 1, 1};
    if (ui) {
        UIUtils::IconRecipe r;
        if (entry.item) {
            r = ui->item_recipe(*entry.item);
            // The name takes the icon's tint only when the item has a stat icon of its own;
            // otherwise it stays white. Matrices follow the same pattern.
            if (ui->get_stat_icon_for_item(entry.item.get())) name_color = r.tint;
        } else if (entry.matrix) {
            r = ui->matrix_recipe(*entry.matrix);
            if (ui->get_icon_for_matrix(entry.matrix.get())) name_color = r.tint;
        }
        r.material.reset();  // the shop draws its icons plain
        auto icon = ui->build_icon(r, 80.0);
        icon->mouse_filter = MouseFilter::Ignore;
        icon->size_flags_vertical = SIZE_SHRINK_CENTER;
        row->add_child(std::move(icon));
    }
    if (entry.item) {
        name = entry.item->get_display_name(gm);
        summary = entry.item->get_stat_summary(gm);
    } else if (entry.matrix) {
        name = entry.matrix->get_display_name(gm);
        summary = entry.matrix->get_summary(gm);
    }
    VBoxContainer* col = text_column(row);
    Label* n = add_label(col, name, 15, name_color);
    n->outline_size = 1;
    if (ui) ui->wrap_label(n);
    Label* s = add_label(col, summary, 11, UIUtils::LIGHT_TEXT);
    if (ui) ui->wrap_label(s);

    // Without `UIUtils` a plain button with the formatted price stands in, so the shop can still
    // sell.
    std::unique_ptr<Button> price = ui ? ui->make_price_button(entry.price) : std::make_unique<Button>(fmt(double(entry.price)));
    Button* pb = static_cast<Button*>(row->add_child(std::move(price)));
    pb->size_flags_vertical = SIZE_SHRINK_CENTER;
    pb->focus_mode = FocusMode::All;
    pb->set_meta("pad_key", key);
    // This reflects the balance at build time. `buy_entry` tests it again, since the balance can
    // change while the screen stands.
    pb->disabled = save.gold < double(entry.price);
    if (pb->disabled) pb->modulate = {0.5, 0.5, 0.5, 1};
    // `entry` is captured by value: the vector it comes from is local to `build_category` and is
    // gone by the time of a press.
    pb->pressed.connect(life_, guarded([this, entry] { buy_entry(entry); }));
    if (pad) pad->register_control(pb);
}

void ShopMenu::build_slot_row(Control* rows, const std::string& title, const std::string& desc,
                              int64_t price, const std::string& key, std::function<void()> buy) {
    SaveManager& save = services_.get<SaveManager>();
    UIUtils* ui = services_.find<UIUtils>();
    PadInput* pad = services_.find<PadInput>();
    auto* panel = entry_panel(rows, GREY_BORDER, 1);
    panel->set_name("SlotRow");
    HBoxContainer* row = entry_row(panel);
    auto* plus = add_label(row, "[+]", 22, UIUtils::YELLOW, true);
    // The sign is as wide as the 80-unit icons of the item entries, so the text columns line up.
    plus->custom_minimum_size = {80, 0};
    plus->vertical_alignment = VAlign::Center;
    plus->size_flags_vertical = SIZE_SHRINK_CENTER;
    VBoxContainer* col = text_column(row);
    add_label(col, title, 15, {1, 1, 1, 1})->outline_size = 1;
    add_label(col, desc, 12, UIUtils::LIGHT_TEXT);
    std::unique_ptr<Button> b = ui ? ui->make_price_button(price) : std::make_unique<Button>(fmt(double(price)));
    Button* pb = static_cast<Button*>(row->add_child(std::move(b)));
    pb->size_flags_vertical = SIZE_SHRINK_CENTER;
    pb->focus_mode = FocusMode::All;
    // Slot keys such as "shop:slot" lack the category prefix, so `parse_cat_key` rejects them and
    // a vanished row gets no substitute focus.
    pb->set_meta("pad_key", key);
    pb->disabled = save.gold < double(price);
    if (pb->disabled) pb->modulate = {0.5, 0.5, 0.5, 1};
    // `buy` takes no price: the purchase methods ask the catalogue for the offer again, and the
    // price passed to this row serves the button's label and its disabled state.
    pb->pressed.connect(life_, guarded(std::move(buy)));
    if (pad) pad->register_control(pb);
}

void ShopMenu::build_exchange_entry(Control* rows) {
    UIUtils* ui = services_.find<UIUtils>();
    PadInput* pad = services_.find<PadInput>();
    auto* panel = entry_panel(rows, UIUtils::YELLOW, 2);
    panel->set_name("ExchangeEntry");
    HBoxContainer* row = entry_row(panel);
    auto* dot = add_label(row, "●", 22, UIUtils::YELLOW, true);
    dot->custom_minimum_size = {80, 0};
    dot->size_flags_vertical = SIZE_SHRINK_CENTER;
    auto* title = add_label(text_column(row), t("BUY_ENDERGY_TITLE"), 16, UIUtils::YELLOW);
    title->outline_size = 1;
    std::unique_ptr<Button> b = ui ? ui->make_button(">", {60, 44}, 20) : std::make_unique<Button>(">");
    Button* go = static_cast<Button*>(row->add_child(std::move(b)));
    go->size_flags_vertical = SIZE_SHRINK_CENTER;
    go->focus_mode = FocusMode::All;
    go->set_meta("pad_key", "shop:endergy_buy");
    // Nothing is spent here; the signal hands over to the host, which is why this press does not
    // go through `guarded`.
    go->pressed.connect(life_, [this] { endergy_purchase_requested.emit(); });
    if (pad) pad->register_control(go);
}

void ShopMenu::toggle_category(int id) {
    // `count` guards the lookup on the right, so an unknown id reads as folded and is stored as
    // open.
    _shop_open_cats[id] = !(_shop_open_cats.count(id) && _shop_open_cats[id]);
    rebuild();
}

// Each purchase pays only for a grant that can still happen: an owned item or a slot ladder at
// its top costs nothing and gives nothing.
void ShopMenu::buy_entry(const shop::ShopEntry& entry) {
    GameManager& gm = services_.get<GameManager>();
    SaveManager& save = services_.get<SaveManager>();
    // This method is public and can be called without the button, so the disabled state alone is
    // not relied on.
    if (save.gold < double(entry.price)) return;
    if (entry.item) {
        // Ownership is tested before the payment, so an entry acquired since the list was built is
        // not charged again.
        if (gm.has_equipment(entry.item->item_id)) return;
        // The grant is handed over as a callback and refers to locals of this method, so it must
        // run before `buy_with_gold` returns; it must not be stored for later.
        gm.buy_with_gold(double(entry.price), [&] { gm.collect_equipment(entry.item); });
        item_purchased.emit(entry.item, entry.price);
    } else if (entry.matrix) {
        if (gm.has_matrix(entry.matrix->matrix_id)) return;
        gm.buy_with_gold(double(entry.price), [&] { gm.collect_matrix(entry.matrix); });
        matrix_purchased.emit(entry.matrix, entry.price);
    } else {
        // An entry with neither item nor matrix buys nothing and causes no rebuild.
        return;
    }
    rebuild();
}

void ShopMenu::buy_element_slot() {
    GameManager& gm = services_.get<GameManager>();
    // The offer is computed afresh, so the price paid belongs to the current rung and not to what
    // a row once displayed. With three slots unlocked that is 500'000; at the top there is no
    // offer and the method returns.
    const auto offer = shop::element_slot_offer(gm);
    if (!offer || services_.get<SaveManager>().gold < double(offer->price)) return;
    gm.buy_with_gold(double(offer->price), [&] { gm.unlock_element_slot(); });
    slot_purchased.emit();
    rebuild();
}

void ShopMenu::buy_attack_slot() {
    GameManager& gm = services_.get<GameManager>();
    const auto offer = shop::attack_slot_offer(gm);
    if (!offer || services_.get<SaveManager>().gold < double(offer->price)) return;
    gm.buy_with_gold(double(offer->price), [&] { gm.unlock_attack_slot(); });
    // Listeners hear of the purchase while the old screen still stands; the rebuild follows.
    attack_slot_purchased.emit();
    rebuild();
}

void ShopMenu::rebuild() {
    if (is_queued_for_deletion()) return;
    // Scroll and focus have to be read before `build`, which puts a new list and new buttons in
    // their place.
    restore_scroll_ = list.valid() ? list->scroll_vertical() : 0;
    _shop_scroll_pos = restore_scroll_;
    // A key set beforehand wins over the live focus. `pad_back` uses this to send the focus to a
    // header when the focused entry is about to vanish.
    if (_pad_refocus_key.empty())
        if (PadInput* pad = services_.find<PadInput>()) _pad_refocus_key = pad->focused_key(this);
    build();
    // Set after the build and carried out by `_process`. A second rebuild before then simply moves
    // the waiting frame forward.
    restore_pending_ = true;
    restore_after_frame_ = tree() ? tree()->frame_count() : 0;
}

void ShopMenu::restore_after_rebuild() {
    restore_pending_ = false;
    if (_shop_scroll_pos > 0)
        if (TouchScroll* l = list.get()) l->set_scroll_vertical(_shop_scroll_pos);
    // Emptied even when no gamepad is active, so that the next rebuild reads the focus anew
    // instead of reusing an old key.
    const std::string key = std::exchange(_pad_refocus_key, "");
    PadInput* pad = services_.find<PadInput>();
    if (key.empty() || !pad || !pad->active) return;
    // The usual case: the same key exists in the new build and takes the focus again.
    if (pad->focus_key(this, key)) return;
    const auto cat = parse_cat_key(key);
    if (!cat) return;  // a slot row gone after its last rung: no stand-in
    // Buying the last entry, say "shop:cat:0:3", leaves no control under that key, so the focus
    // tries "shop:cat:0:2" and then the header "shop:cat:0:-1". From position 0 or from the header
    // itself it goes to the header directly.
    if (cat->second > 0 && pad->focus_key(this, cat_key(cat->first, cat->second - 1))) return;
    pad->focus_key(this, cat_key(cat->first, -1));
}

bool ShopMenu::pad_back() {
    // Back undoes one layer at a time: first an open information panel, then the unfolded category
    // holding the focus, then all remaining ones. Only when none of these applies does the host
    // get false.
    if (BestiaryPanel* info = information.get(); info && !info->has_queued_ancestor()) {
        info->closed.emit();
        if (PadInput* pad = services_.find<PadInput>()) pad->focus_key(this, "shop:info");
        return true;
    }
    PadInput* pad = services_.find<PadInput>();
    const std::string focused = pad ? pad->focused_key(this) : "";
    // Works from an entry and from the header alike: with "shop:cat:1:2" focused and category 1
    // open, only category 1 folds and the focus goes to "shop:cat:1:-1". If that category is
    // already folded, the check falls through to the others.
    if (const auto cat = parse_cat_key(focused)) {
        auto it = _shop_open_cats.find(cat->first);
        if (it != _shop_open_cats.end() && it->second) {
            it->second = false;
            _pad_refocus_key = cat_key(cat->first, -1);
            rebuild();
            return true;
        }
    }
    const bool any_open = std::any_of(_shop_open_cats.begin(), _shop_open_cats.end(),
                                      [](const auto& e) { return e.second; });
    if (!any_open) return false;
    // Reached when the focus lies outside any open category, for instance on the return button.
    for (auto& [id, open] : _shop_open_cats) open = false;
    rebuild();
    return true;
}

void ShopMenu::open_information() {
    menu_parts::open_information(*this, services_, information, life_);
}

}  // namespace velk
