/*
 * Builds and runs the menu where a currency is spent on permanent percentage bonuses: a scrolling
 * list of owned nodes, the next choice on offer, and summary and reset layers on top. open() comes
 * first; it calls build(), which makes the whole screen. After a purchase refresh() replaces just
 * the rows whose key changed, while a reset leads to a full build(). The save data is the source
 * of truth, and widgets are rebuilt from it, not edited. Tokens and a build counter make presses
 * on replaced widgets do nothing, because those widgets live on until the frame ends. The scroll
 * position is settled over later frames by _process().
 */
#include "menus/absolute_menu.h"

#include <algorithm>
#include <cmath>

#include "engine/services.h"
#include "engine/timer_node.h"
#include "engine/ui/containers.h"
#include "engine/ui/widgets.h"
#include "menus/menu_parts.h"
#include "profile/save_manager.h"
#include "rules/meta_absolute_tree.h"
#include "rules/meta_rules.h"
#include "rules/number_format.h"
#include "text/text_fill.h"
#include "text/tr.h"
#include "ui/accent_burst.h"
#include "ui/pad_input.h"
#include "ui/touch_scroll.h"
#include "ui/ui_utils.h"

namespace velk {

namespace absolute_screen {

// The three known types have translated names. Another type falls back to its own id in capitals,
// so "ring" would read "RING"; bytes outside a to z stay as they are.
std::string type_label(const std::string& type, const Tr& tr) {
    if (type == "overall") return tr.t("ABS_OVERALL");
    if (type == "equip") return tr.t("ABS_EQUIP");
    if (type == "attack") return tr.t("ABS_ATTACK");
    std::string up = type;
    for (char& c : up)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return up;
}

// An attack choice is a slot index counted from zero and shown counted from one: "2" becomes slot
// 3. Other types look their choice up in the table, and a choice found in neither way is shown as
// its raw id.
std::string choice_label(const std::string& type, const std::string& choice, const Tr& tr) {
    static const std::pair<const char*, const char*> keys[] = {
        {"dmg", "ABS_DMG"},           {"res", "ABS_RES"},         {"vie", "ABS_VIE"},
        {"element_1", "ABS_ELEMENT_1"}, {"element_2", "ABS_ELEMENT_2"}, {"noyau", "ABS_NOYAU"},
        {"coeur", "ABS_COEUR"}};
    if (type == "attack") {
        char* end = nullptr;
        const long slot = std::strtol(choice.c_str(), &end, 10);
        // The whole text must be a number, so "2x" is returned unchanged. The empty check is
        // needed because strtol stops at the terminator of "" too, which would otherwise pass as
        // slot 0 and read as slot 1.
        if (!choice.empty() && end && *end == '\0') return fill(tr.t("ABS_SLOT"), {int64_t(slot) + 1});
        return choice;
    }
    for (const auto& [c, key] : keys)
        if (choice == c) return tr.t(key);
    return choice;
}

// Whole values lose their decimal and others keep one: 3 gives "3", 2.5 gives "2.5". The small
// tolerance lets a sum such as 0.1 + 0.2 + 2.7, which may miss 3 by a rounding error, still count
// as whole.
std::string percent(double v) {
    if (std::abs(v - std::round(v)) < 1e-9) return fill("%d", {static_cast<int64_t>(std::llround(v))});
    return fill("%.1f", {v});
}

// Each number is rounded down on its own from the exact values, so the refund and loss shown can
// add up to one less than the spent amount. With a refund of one half, 7 spent would show 7, 3 and
// 3.
ResetNumbers reset_numbers(double spent) {
    const double refund = spent * ABS_RESPEC_REFUND;
    return {fmt(std::floor(spent)), fmt(std::floor(refund)), fmt(std::floor(spent - refund))};
}

}  // namespace absolute_screen

namespace {
using namespace menu_parts;
using absolute_screen::percent;
constexpr Color DIM{0.42, 0.42, 0.42, 1};
constexpr Color ROW_BG{0.13, 0.13, 0.13, 1};
constexpr Color SQUARE_OFF{0.25, 0.25, 0.25, 1};

// The disabled style is a copy taken at the end, so a caller that changes style_normal afterwards
// has to copy it again, as build_offer() does.
void style_buy_button(Button* b, bool affordable) {
    b->disabled = !affordable;
    b->font_color = b->font_hover_color = affordable ? Color{1, 1, 1, 1} : DIM;
    b->font_disabled_color = DIM;
    b->style_normal.bg_color = affordable ? Color{0.26, 0.26, 0.26, 1} : Color{0.15, 0.15, 0.15, 1};
    b->style_disabled = b->style_normal;
}
}  // namespace

// Takes references to the services and builds no widgets; the screen stays empty until open().
AbsoluteMenu::AbsoluteMenu(Services& services)
    : OverlayMenu("AbsoluteMenu"),
      services_(services),
      save_(services.get<SaveManager>()),
      tree_(services.get<MetaRules>().meta().absolute),
      tr_(services.get<Tr>()) {
    mouse_filter = MouseFilter::Ignore;  // the background takes the touches
}

std::string AbsoluteMenu::t(const std::string& key) const { return tr_.t(key); }

// The cap migration runs before build() so that rows, prices and keys are made from the nodes as
// it leaves them. The jump to the bottom comes last because it must win over a scroll position
// that build() may restore.
void AbsoluteMenu::open() {
    tree_.abs_migrate_caps();
    set_process_mode(ProcessMode::Always);
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    build();
    apply_target(SCROLL_TO_BOTTOM);
}

// Closes one layer per call, looking at the reset question before the summary, and returns true if
// it closed one. False means no layer was open and the press is still unanswered.
bool AbsoluteMenu::pad_back() {
    for (NodeRef<Control>* l : {&reset_layer, &summary_layer})
        if (Control* c = l->get(); c && !c->is_queued_for_deletion()) {
            c->queue_free();
            // The layer is deleted later, so the reference is dropped now; otherwise the open
            // methods would still see a valid layer and refuse to open a new one.
            l->reset();
            return true;
        }
    return false;
}

// Throws away every child, open layers included, and makes the screen again from the save.
void AbsoluteMenu::build() {
    // A position still waiting to be restored is kept. Reading the list again here, when two
    // builds follow each other closely, could replace it with the position of a list that has not
    // been laid out yet.
    if (pending_restore < 0)
        if (const TouchScroll* l = list.get()) pending_restore = l->scroll_vertical();
    // From here on the guarded buttons and the scroll wait of the previous build no longer match
    // and do nothing.
    ++build_generation;
    std::vector<Node*> old;
    for (const auto& c : children()) old.push_back(c.get());
    for (Node* c : old) {
        // Deletion is deferred, so the old widgets are hidden at once to keep them from showing
        // together with the new ones.
        if (auto* ci = dynamic_cast<CanvasItem*>(c)) ci->hide();
        c->queue_free();
    }
    node_rows.clear();
    offer_buttons.clear();
    offer_choices.clear();
    offer_type.clear();
    offer_price.reset();
    summary_layer.reset();
    reset_layer.reset();

    ColorRect* bg = background(this, {0, 0, 0, 0.97});
    const double top = 100 + std::floor(save_.safe_area_offset);
    TouchScroll* scroll = nullptr;
    VBoxContainer* content = menu_parts::list(services_, this, &scroll, 6);
    // The list starts 100 below the top plus the whole part of the safe area: an offset of 47.6
    // gives 147. It ends 55 above the bottom, which leaves 5 clear above the buttons, whose top
    // edge is at 50.
    place_control(scroll, 0, 0, 1, 1, SIDE_MARGIN, top, -SIDE_MARGIN, -55);
    list = scroll;
    content_ = content;
    rows_built_.clear();
    for (int64_t i = 0; i < int64_t(save_.absolute_nodes.size()); ++i) {
        // A node adds several widgets straight to the list, so the child count before the call
        // marks where its own widgets begin.
        const size_t from = content->children().size();
        const uint64_t token = ++next_token_;
        build_node(content, i, token);
        rows_built_.push_back({row_key(i), take_new(content, from, nullptr), token});
    }
    const size_t from = content->children().size();
    // The token is stored before the offer is built, since the choice buttons compare their copy
    // with this field when pressed.
    offer_built_.token = ++next_token_;
    build_offer(content, offer_built_.token);
    offer_built_.key = offer_key();
    offer_built_.nodes = take_new(content, from, nullptr);
    // Besides leaving room at the end, this gap is the fixed point before which refresh() inserts
    // rows when there is no offer.
    tail_gap_ = gap(content, 80);

    const uint64_t gen = build_generation;
    // Wraps a handler with the counter of this build. A button that was replaced but not yet
    // deleted then ignores its press.
    auto guarded = [this, gen](auto fn) {
        return [this, gen, fn] {
            if (gen == build_generation) fn();
        };
    };
    Button* sum = button(services_, this, t("ABS_SUMMARY"), {130, 44});
    sum->set_name("SummaryButton");
    place_control(sum, 0, 1, 0, 1, 16, -50, 146, -6);
    sum->pressed.connect(life_, guarded([this] { _open_summary(); }));
    summary_button = sum;
    // The reset button exists exactly when there are nodes. refresh() relies on this to notice the
    // first purchase, which needs a full build to add the button.
    if (!save_.absolute_nodes.empty()) {
        Button* reset = button(services_, this, t("ABS_RESPEC"), {110, 44});
        reset->set_name("ResetButton");
        place_control(reset, 0.5, 1, 0.5, 1, -55, -50, 55, -6);
        reset->pressed.connect(life_, guarded([this] { _open_reset(); }));
        reset_button = reset;
    } else {
        reset_button.reset();
    }
    Button* back = button(services_, this, t("RETURN"), {130, 44});
    back->set_name("ReturnButton");
    place_control(back, 1, 1, 1, 1, -146, -50, -16, -6);
    back->pressed.connect(life_, guarded([this] { closed.emit(); }));
    return_button = back;
    if (auto* pad = services_.find<PadInput>()) {
        for (Button* b : {sum, reset_button.get(), back})
            if (b) pad->register_control(b, b == back);
    }
    if (auto* ui = services_.find<UIUtils>()) ui->pin_children_to_column(this, {bg});
    if (pending_restore >= 0) apply_target(pending_restore);
}

// Holds what can change in a row: type, choice, level and, while an upgrade is possible, its price
// and whether it can be paid. A purchase elsewhere that leaves the balance too low turns "+" into
// "-", so this row is rebuilt with its button disabled.
std::string AbsoluteMenu::row_key(int64_t index) const {
    const AbsoluteNode& node = save_.absolute_nodes[size_t(index)];
    std::string key = node.type + '\n' + node.choice + '\n' + std::to_string(node.level);
    if (tree_.abs_can_upgrade(index)) {
        const double price = AbsoluteTree::abs_click_cost(index, std::max<int64_t>(0, node.level) + 1);
        key += '\n' + fmt(std::floor(price)) + (save_.absolute >= price ? "+" : "-");
    }
    return key;
}

// An empty key stands for no offer. The choices are picked by the same rule as in build_offer(),
// and the two must stay in step or a changed offer could go unnoticed.
std::string AbsoluteMenu::offer_key() const {
    if (!tree_.abs_next_choice_available()) return {};
    const std::string type = tree_.abs_next_type();
    const std::vector<std::string> choices = type == "overall" ? tree_.abs_available_overall_choices()
                                             : type == "equip" ? tree_.abs_available_equip_choices()
                                                               : tree_.abs_available_attack_choices();
    const double price = tree_.abs_new_node_cost();
    std::string key = type + '\n' + fmt(std::floor(price)) + (save_.absolute >= price ? "+" : "-");
    for (const std::string& c : choices) key += '\n' + c;
    return key;
}

// Collects the children from index `from` to the end. With `before` given it also moves them in
// front of that node, reading its index anew each time: if it stands at 5, the first widget goes
// to 5, pushes it to 6, and the second goes to 6, so their order is kept.
std::vector<NodeRef<Node>> AbsoluteMenu::take_new(Control* content, size_t from, Node* before) {
    std::vector<NodeRef<Node>> made;
    for (size_t i = from; i < content->children().size(); ++i)
        made.emplace_back(content->children()[i].get());
    if (before)
        for (const NodeRef<Node>& n : made) content->move_child(n.get(), before->index_in_parent());
    return made;
}

// Compares keys and rebuilds just the rows and the offer that differ, which leaves the list and
// its scroll position in place. It falls back to build() when the change is too large for that.
void AbsoluteMenu::refresh() {
    Control* content = content_.get();
    const auto& nodes = save_.absolute_nodes;
    // A reset, a list gone or rows taken away: everything again.
    if (!content || nodes.size() < rows_built_.size() || nodes.empty() != !reset_button.valid()) {
        build();
        return;
    }
    auto drop = [](std::vector<NodeRef<Node>>& made) {
        for (const NodeRef<Node>& r : made)
            if (Node* n = r.get()) {
                if (auto* ci = dynamic_cast<CanvasItem*>(n)) ci->hide();
                n->set_name("Replaced");  // the new widgets take their names
                n->queue_free();
            }
        made.clear();
    };
    // Where new rows go: before the offer, or before the closing gap.
    auto anchor = [&]() -> Node* {
        for (const NodeRef<Node>& r : offer_built_.nodes)
            if (Node* n = r.get()) return n;
        return tail_gap_.get();
    };
    for (int64_t i = 0; i < int64_t(nodes.size()); ++i) {
        const std::string key = row_key(i);
        const bool known = size_t(i) < rows_built_.size();
        // An equal key means the row would look the same, so its widgets, token and handlers stay
        // valid.
        if (known && rows_built_[size_t(i)].key == key) continue;
        // The new widgets stand where the old ones stood (those stay, hidden, until the frame's
        // end: the press that led here may come from one of them).
        Node* before = anchor();
        // The insertion point is found before drop() empties the list of references. The node
        // itself can still be used afterwards, because its deletion is deferred.
        if (known) {
            Built& old = rows_built_[size_t(i)];
            for (const NodeRef<Node>& r : old.nodes)
                if (r.get()) {
                    before = r.get();
                    break;
                }
            drop(old.nodes);
        }
        // build_node() can only append, so the row is first made at the end of the list and then
        // moved into place by take_new().
        const size_t from = content->children().size();
        const uint64_t token = ++next_token_;
        build_node(content, i, token);
        Built made{key, take_new(content, from, before), token};
        if (known)
            rows_built_[size_t(i)] = std::move(made);
        else
            rows_built_.push_back(std::move(made));
    }
    const std::string key = offer_key();
    // Checked after the rows, because new rows use the old offer's widgets as their anchor.
    if (key != offer_built_.key) {
        Node* before = tail_gap_.get();
        for (const NodeRef<Node>& r : offer_built_.nodes)
            if (r.get()) {
                before = r.get();
                break;
            }
        drop(offer_built_.nodes);
        // Cleared here because build_offer() returns early when nothing is on offer and would
        // leave the old choices standing.
        offer_buttons.clear();
        offer_choices.clear();
        offer_type.clear();
        offer_price.reset();
        const size_t from = content->children().size();
        offer_built_.token = ++next_token_;
        build_offer(content, offer_built_.token);
        offer_built_.key = key;
        offer_built_.nodes = take_new(content, from, before);
    }
}

// Adds a divider, a type label, the panel and, if the node can be upgraded, a buy button as
// separate children of the list. The caller gathers them with take_new() and stores the token that
// the button checks.
void AbsoluteMenu::build_node(Control* content, int64_t index, uint64_t token) {
    const AbsoluteNode& node = save_.absolute_nodes[size_t(index)];
    const bool maxed = node.level >= ABS_UPGRADE_COUNT;
    divider(content, {1, 1, 1, 0.15});
    label(content, absolute_screen::type_label(node.type, tr_), 13, UIUtils::YELLOW, "Type");
    auto* row = content->add<PanelContainer>("Node_" + std::to_string(index));
    row->style.bg_color = maxed ? UIUtils::YELLOW.with_alpha(0.1) : ROW_BG;
    row->style.set_border_width_all(maxed ? 2 : 1);
    row->style.border_color = maxed ? UIUtils::YELLOW : Color{0.3, 0.3, 0.3, 1};
    row->style.set_corner_radius_all(6);
    row->style.content_margin = {12, 8, 12, 8};
    row->mouse_filter = MouseFilter::Ignore;
    auto* col = row->add<VBoxContainer>("Column");
    col->separation = 6;
    col->mouse_filter = MouseFilter::Ignore;
    auto* head = col->add<HBoxContainer>("Head");
    head->mouse_filter = MouseFilter::Ignore;
    Label* name = label(head, absolute_screen::choice_label(node.type, node.choice, tr_), 15,
                        maxed ? UIUtils::YELLOW : Color{1, 1, 1, 1}, "Choice");
    name->size_flags_horizontal = SIZE_EXPAND_FILL;
    label(head, fill("+%s%%", {percent(AbsoluteTree::abs_node_bonus(node))}), 15, UIUtils::YELLOW, "Bonus")
        ->horizontal_alignment = HAlign::Right;
    square_strip(col, ABS_UPGRADE_COUNT, node.level, 12, 4, UIUtils::YELLOW, SQUARE_OFF);
    Label* ratio = label(col, maxed ? std::string("MAX") : fill("%d/%d", {node.level, ABS_UPGRADE_COUNT}), 12,
                         maxed ? UIUtils::YELLOW : Color{0.7, 0.7, 0.7, 1}, "Ratio");
    ratio->horizontal_alignment = HAlign::Right;
    NodeRow entry{row, {}};
    if (tree_.abs_can_upgrade(index)) {
        // The price is that of the next level: a node at level 3 asks for level 4. A negative
        // level counts as 0 and asks for level 1.
        const double price = AbsoluteTree::abs_click_cost(index, std::max<int64_t>(0, node.level) + 1);
        const bool affordable = save_.absolute >= price;
        Button* b = button(services_, content,
                           fill("+%s%%  \u2014  %s Abs.", {percent(ABS_UPGRADE_BONUS), fmt(std::floor(price))}),
                           {0, 40}, 14);
        b->set_name("LevelButton_" + std::to_string(index));
        style_buy_button(b, affordable);
        // The press counts only while this row still carries the token it was built with, so a
        // second press on a replaced button in the same frame cannot buy another level. The size
        // check covers a list that has become shorter.
        b->pressed.connect(life_, [this, token, index] {
            if (size_t(index) < rows_built_.size() && rows_built_[size_t(index)].token == token)
                _buy_level(index);
        });
        entry.level_button = b;
    }
    // A row built again takes its place in the list of rows.
    if (size_t(index) < node_rows.size())
        node_rows[size_t(index)] = entry;
    else
        node_rows.push_back(entry);
}

// Adds nothing when no choice is available. Otherwise it fills offer_choices and offer_buttons in
// the same order, which _buy_choice() uses to find the pressed button.
void AbsoluteMenu::build_offer(Control* content, uint64_t token) {
    if (!tree_.abs_next_choice_available()) return;
    const std::string type = tree_.abs_next_type();
    const std::vector<std::string> choices = type == "overall" ? tree_.abs_available_overall_choices()
                                             : type == "equip" ? tree_.abs_available_equip_choices()
                                                               : tree_.abs_available_attack_choices();
    if (choices.empty()) return;
    offer_type = type;
    offer_choices = choices;
    const double price = tree_.abs_new_node_cost();
    const bool affordable = save_.absolute >= price;
    gap(content, 10);
    label(content, absolute_screen::type_label(type, tr_), 16, UIUtils::YELLOW, "OfferType")
        ->horizontal_alignment = HAlign::Center;
    Label* p = label(content, fill("%s Abs.", {fmt(std::floor(price))}), 15,
                     affordable ? UIUtils::YELLOW : DIM, "OfferPrice");
    p->horizontal_alignment = HAlign::Center;
    offer_price = p;
    // A single choice takes the full width; more are laid out in pairs, so five choices make three
    // rows.
    auto* grid = content->add<GridContainer>(choices.size() == 1 ? 1 : 2, "OfferGrid");
    grid->h_separation = grid->v_separation = 8;
    grid->mouse_filter = MouseFilter::Ignore;
    for (const std::string& choice : choices) {
        Button* b = button(services_, grid, "", {0, 60}, 14);
        b->set_name("Choice_" + choice);
        b->size_flags_horizontal = SIZE_EXPAND_FILL;
        style_buy_button(b, affordable);
        b->style_normal.border_width = {0, 0, 0, 2};
        b->style_normal.border_color = affordable ? UIUtils::YELLOW : DIM;
        // Copied again because the border was set after style_buy_button() had made its copy;
        // without this a disabled choice would have no border.
        b->style_disabled = b->style_normal;
        auto* stack = b->add<VBoxContainer>("Text");
        stack->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
        stack->alignment = BoxAlignment::Center;
        stack->separation = 2;
        // The text lies over the whole button and must let the press through to it.
        stack->mouse_filter = MouseFilter::Ignore;
        const Color text = affordable ? Color{1, 1, 1, 1} : DIM;
        label(stack, absolute_screen::choice_label(type, choice, tr_), 14, text, "Name")
            ->horizontal_alignment = HAlign::Center;
        label(stack, fill("+%s%%", {percent(ABS_BASE_BONUS)}), 13, affordable ? UIUtils::YELLOW : DIM, "Bonus")
            ->horizontal_alignment = HAlign::Center;
        // Type and choice are captured by value, since a refresh during the purchase clears the
        // offer's own lists.
        b->pressed.connect(life_, [this, token, type, choice] {
            if (token == offer_built_.token) _buy_choice(type, choice);
        });
        offer_buttons.emplace_back(b);
    }
}

// Returns false and changes nothing on screen if the tree refuses the purchase. On success the
// burst comes before refresh(), while the pressed button still stands in its place.
bool AbsoluteMenu::_buy_level(int64_t index) {
    const Button* b = index < int64_t(node_rows.size()) ? node_rows[size_t(index)].level_button.get() : nullptr;
    if (!tree_.abs_buy_upgrade(index)) return false;
    burst_on(b);
    purchase_made.emit();
    refresh();
    return true;
}

// The button is looked up before the purchase because refresh() empties the offer lists. If none
// matches, the purchase still goes through, without a burst.
bool AbsoluteMenu::_buy_choice(const std::string& type, const std::string& choice) {
    const Button* pressed = nullptr;
    for (size_t i = 0; i < offer_choices.size() && i < offer_buttons.size(); ++i)
        if (offer_choices[i] == choice) pressed = offer_buttons[i].get();
    if (!tree_.abs_buy_choice(type, choice)) return false;
    burst_on(pressed);
    purchase_made.emit();
    refresh();
    return true;
}

void AbsoluteMenu::burst_on(const Control* c) {
    if (!c) return;
    // On the parent, so that the rebuild after the purchase does not take it away.
    Node* host = parent() ? parent() : this;
    const auto* host_ctrl = dynamic_cast<const Control*>(host);
    // The button's global position is made relative to the host: a button at (120, 300) in a host
    // at (20, 0) gives (100, 300). A host that is no Control counts as standing at the origin.
    const Rect r = c->global_rect();
    const Vec2 origin = host_ctrl ? host_ctrl->global_rect().position : Vec2{};
    // The seed depends on the build counter, so bursts within one build share a pattern.
    auto fx = std::make_unique<AccentBurst>(Rect{r.position - origin, r.size},
                                            AccentBurst::Params{120, 0.35, 80, 200, 150, 300, 2, 5},
                                            static_cast<uint32_t>(build_generation * 2246822519u + 7));
    fx->set_name("AbsoluteBurst");
    fx->set_process_mode(ProcessMode::Always);
    fx->set_z_index(z_index() + 1);
    host->add_child(std::move(fx));
    ++bursts;
}

// The layer is a child of the menu, so the next build() removes it with everything else. It
// ignores the mouse itself and leaves touches to its background.
Control* AbsoluteMenu::layer(const std::string& name, double alpha) {
    auto* l = add<Control>(name);
    l->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    l->set_process_mode(ProcessMode::Always);
    l->mouse_filter = MouseFilter::Ignore;
    background(l, {0, 0, 0, alpha});
    return l;
}

// Does nothing while the question is already open or when there are no nodes to reset. The amounts
// are worked out once, on opening.
void AbsoluteMenu::_open_reset() {
    if (reset_layer.valid() || save_.absolute_nodes.empty()) return;
    Control* l = layer("ResetLayer", 0.92);
    reset_layer = l;
    const absolute_screen::ResetNumbers n = absolute_screen::reset_numbers(tree_.abs_total_spent());
    auto* col = l->add<VBoxContainer>("Column");
    col->alignment = BoxAlignment::Center;
    col->separation = 24;
    col->mouse_filter = MouseFilter::Ignore;
    place_control(col, 0, 0, 1, 1, 40, 0, -40, 0);
    Label* text = wrapped(col, fill(t("ABS_RESPEC_CONFIRM"), {n.spent, n.refund, n.loss}), 16,
                          {1, 1, 1, 1}, "Message");
    text->horizontal_alignment = HAlign::Center;
    reset_text = text;
    auto* buttons = col->add<HBoxContainer>("Buttons");
    buttons->alignment = BoxAlignment::Center;
    buttons->separation = 16;
    buttons->mouse_filter = MouseFilter::Ignore;
    Button* yes = button(services_, buttons, t("ABS_RESPEC_YES"), {140, 44});
    yes->set_name("ConfirmButton");
    yes->font_color = yes->font_hover_color = UIUtils::YELLOW;
    Button* no = button(services_, buttons, t("RETURN"), {140, 44});
    no->set_name("ReturnButton");
    reset_confirm = yes;
    const uint64_t gen = build_generation;
    yes->pressed.connect(life_, [this, gen] {
        if (gen == build_generation) _confirm_reset();
    });
    // The handler holds a reference, not a bare pointer, so it finds null if the layer has been
    // deleted in the meantime.
    NodeRef<Control> ref(l);
    no->pressed.connect(life_, [this, ref] {
        if (Control* c = ref.get()) c->queue_free();
        reset_layer.reset();
    });
    if (auto* pad = services_.find<PadInput>()) {
        pad->register_control(yes, false);
        pad->register_control(no, true);
    }
    if (auto* ui = services_.find<UIUtils>()) ui->pin_to_column(col);
}

bool AbsoluteMenu::_confirm_reset() {
    if (!tree_.abs_respec()) return false;  // the layer stays
    purchase_made.emit();
    // A full build() is needed as the nodes have changed as a whole; it also takes away the reset
    // layer.
    build();
    return true;
}

// Reads the bonuses from the tree on opening and does not update them while it stands. It does
// nothing if the summary is already open.
void AbsoluteMenu::_open_summary() {
    if (summary_layer.valid()) return;
    Control* l = layer("SummaryLayer", 0.97);
    summary_layer = l;
    const double top = 50 + std::floor(save_.safe_area_offset);
    Label* title = label(l, t("ABS_SUMMARY"), 20, UIUtils::YELLOW, "Title");
    title->horizontal_alignment = HAlign::Center;
    place_control(title, 0, 0, 1, 0, SIDE_MARGIN, top, -SIDE_MARGIN, top + 30);
    TouchScroll* scroll = nullptr;
    VBoxContainer* col = menu_parts::list(services_, l, &scroll, 4);
    place_control(scroll, 0, 0, 1, 1, SIDE_MARGIN, top + 44, -SIDE_MARGIN, -55);
    auto section = [&](const char* key) {
        gap(col, 10);
        label(col, t(key), 16, UIUtils::YELLOW, "Section");
        divider(col, {1, 1, 1, 0.2});
    };
    auto line = [&](const std::string& name, double amount) {
        // Bonuses of zero are left out, but the section headings stay even when no line follows.
        if (amount <= 0) return;
        auto* row = col->add<HBoxContainer>("Line");
        row->custom_minimum_size = {0, 28};
        row->mouse_filter = MouseFilter::Ignore;
        label(row, name, 14, {1, 1, 1, 1}, "Name")->size_flags_horizontal = SIZE_EXPAND_FILL;
        label(row, fill("+%s%%", {percent(amount)}), 14, UIUtils::YELLOW, "Value")->horizontal_alignment =
            HAlign::Right;
    };
    section("ABS_OVERALL");
    for (const char* c : {"dmg", "res", "vie"})
        line(absolute_screen::choice_label("overall", c, tr_), tree_.abs_overall_bonus(c));
    section("ABS_EQUIP");
    for (const char* c : {"element_1", "element_2", "noyau", "coeur"})
        line(absolute_screen::choice_label("equip", c, tr_), tree_.abs_equip_bonus(c));
    // One line for each unlocked slot, asked for by its index from zero and labelled from one.
    section("ABS_ATTACK");
    for (int64_t i = 0; i < save_.attack_slots_unlocked; ++i)
        line(fill(t("ABS_SLOT"), {i + 1}), tree_.abs_attack_bonus(i));
    Button* back = button(services_, l, t("RETURN"), {130, 44});
    back->set_name("ReturnButton");
    place_control(back, 1, 1, 1, 1, -146, -50, -16, -6);
    NodeRef<Control> ref(l);
    back->pressed.connect(life_, [this, ref] {
        if (Control* c = ref.get()) c->queue_free();
        summary_layer.reset();
    });
    if (auto* pad = services_.find<PadInput>()) pad->register_control(back, true);
    if (auto* ui = services_.find<UIUtils>()) {
        ui->pin_to_column(title);
        ui->pin_to_column(scroll);
        ui->pin_to_column(back);
    }
}

// Scrolls at once as far as the present layout allows. Inside the tree it also starts a wait,
// since a freshly built list may not have its final size yet; a new wait replaces the one before.
// Outside the tree the first attempt is all that happens.
void AbsoluteMenu::apply_target(double target) {
    TouchScroll* l = list.get();
    if (!l) return;
    l->set_scroll_vertical(int(target == SCROLL_TO_BOTTOM ? l->max_scroll() : target));
    if (!is_inside_tree()) return;
    wait_ = ScrollWait{target, build_generation, 0};
}

// Runs the wait set by apply_target(), one check per frame, and scrolls once the list is ready or
// the frame limit is reached.
void AbsoluteMenu::_process(double) {
    if (!wait_) return;
    TouchScroll* l = list.get();
    // A newer build took over, or the list is gone: this wait ends without touching anything.
    if (wait_->generation != build_generation || !l) {
        wait_.reset();
        return;
    }
    ++wait_->frames;
    const Control* content = l->content();
    const bool bottom = wait_->target == SCROLL_TO_BOTTOM;
    // For the bottom, the content must have grown to its minimum height, or the end found would be
    // too high. For a stored position the list must reach that far: a target of 400 is not ready
    // while the maximum is 250.
    const bool ready = l->size().y > 0 && content && content->size().y > 0 &&
                       (bottom ? content->size().y >= content->get_combined_minimum_size().y
                               : l->max_scroll() >= wait_->target);
    // The limit ends the wait for a target that a shorter list can never reach; the scroll is then
    // set all the same.
    if (!ready && wait_->frames < SCROLL_MAX_FRAMES) return;
    l->set_scroll_vertical(int(bottom ? l->max_scroll() : wait_->target));
    // The restore is done, so the next build() reads the live position again.
    if (!bottom) pending_restore = -1;
    wait_.reset();
}

}  // namespace velk
