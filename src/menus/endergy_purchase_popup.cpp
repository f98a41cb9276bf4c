/*
 * Prices the trade of matter for endergy and draws the panel that carries it out. offer() is the
 * shared rule: build() calls it to label and enable the two rows, and a press calls it again on
 * the current balances before exchange() spends anything. A completed exchange runs build() again,
 * which replaces the widgets instead of updating their text. The amount per exchange is set by
 * build(), so the popup has to be opened before a purchase can succeed.
 */
#include "menus/endergy_purchase_popup.h"

#include <algorithm>
#include <cmath>

#include "engine/services.h"
#include "engine/ui/containers.h"
#include "engine/ui/widgets.h"
#include "menus/menu_parts.h"
#include "profile/save_manager.h"
#include "rules/endergy_economy.h"
#include "rules/game_manager.h"
#include "rules/number_format.h"
#include "text/text_fill.h"
#include "text/tr.h"
#include "ui/pad_input.h"
#include "ui/ui_utils.h"

namespace velk {

namespace endergy_exchange {

// A negative base counts as 0. A base of 1234 gives 61.7, floored to 61; a base of 19 gives 0.95,
// floored to 0, which offer() then treats as nothing to sell. From a base of 1e12 upward the
// result stays at the cap.
double amount_for_base(double base) {
    return std::min(std::floor(std::max(base, 0.0) * 0.05), MATTER_ENDERGY_MAX);
}

// With 3.5e13 matter, an amount of 100 and a balance 150 below the cap, 3 exchanges are affordable
// but only 2 are useful, so count is 2, all_matter 2e13 and all_endergy 200. The last exchange
// costs its full price although only half of it fits under the cap; exchange() clips the credit.
Offer offer(double matter, double balance, double amount) {
    Offer o;
    o.at_cap = balance >= SaveManager::ENDERGY_MAX;
    // Leaves count and both totals at 0, and keeps the division by amount below from ever seeing
    // zero.
    if (o.at_cap || amount <= 0) return o;
    o.single = matter >= MATTER_COST;
    const double affordable = std::floor(std::max(matter, 0.0) / MATTER_COST);
    // Rounded up, so an exchange that fits only in part still counts as useful.
    const double useful = std::ceil((SaveManager::ENDERGY_MAX - balance) / amount);
    o.count = static_cast<int64_t>(std::min(affordable, useful));
    o.all_matter = double(o.count) * MATTER_COST;
    o.all_endergy = double(o.count) * amount;
    return o;
}

}  // namespace endergy_exchange

namespace {
using namespace menu_parts;
using endergy_exchange::MATTER_COST;
constexpr Color GREY{0.5, 0.5, 0.5, 1};

// The disabled look starts as a copy of the normal one and changes only the fill, so the normal
// style must already be set when this runs.
void style_row_button(Button* b, bool enabled) {
    b->disabled = !enabled;
    b->font_color = b->font_hover_color = enabled ? UIUtils::YELLOW : GREY;
    b->font_disabled_color = GREY;
    b->style_disabled = b->style_normal;
    b->style_disabled.bg_color = {0.16, 0.16, 0.16, 1};
}
}  // namespace

EndergyPurchasePopup::EndergyPurchasePopup(Services& services)
    : OverlayMenu("EndergyPurchasePopup"),
      services_(services),
      gm_(services.get<GameManager>()),
      save_(services.get<SaveManager>()),
      economy_(services.get<EndergyEconomy>()),
      tr_(services.get<Tr>()) {
    mouse_filter = MouseFilter::Ignore;  // the dimmed layer takes what falls outside the panel
}

// Process mode Always keeps the popup working while the tree is paused. The constructor creates no
// widgets; they first appear here.
void EndergyPurchasePopup::open() {
    set_process_mode(ProcessMode::Always);
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    build();
}

void EndergyPurchasePopup::rebuild() { build(); }

// Replaces the whole content. It can run from inside the pressed signal of one of its own buttons,
// by way of exchange(), which is why old widgets are queued for deletion and not destroyed on the
// spot.
void EndergyPurchasePopup::build() {
    ++generation_;
    ++builds;
    std::vector<Node*> old;
    // The pointers are copied first, so the loop below does not walk the child list while it acts
    // on the children.
    for (const auto& c : children()) old.push_back(c.get());
    for (Node* c : old) {
        // Queued nodes live on until the end of the frame; hiding them now keeps the old panel
        // from showing together with the new one.
        if (auto* ci = dynamic_cast<CanvasItem*>(c)) ci->hide();
        c->queue_free();
    }
    // Captured by value in each handler. A button built at generation 3 does nothing once the next
    // build has moved generation_ to 4.
    const uint64_t gen = generation_;
    auto guarded = [this, gen](auto fn) {
        return [this, gen, fn] {
            // A press that reaches a widget of an earlier build (freed at the end of the frame)
            // would act on what that build showed.
            if (gen == generation_) fn();
        };
    };

    ColorRect* dim = background(this, {0, 0, 0, 0.85});
    dim->set_name("Dim");
    base = double(economy_.endergy_reward_base_cost(true));
    amount = endergy_exchange::amount_for_base(base);
    // Both balances are read once, so the labels and the offer of one build agree with each other.
    const double matter = gm_.gold;
    const double balance = save_.endergy.value();
    shown = endergy_exchange::offer(matter, balance, amount);

    auto* frame = add<PanelContainer>("Panel");
    frame->style.bg_color = {0.1, 0.1, 0.1, 0.98};
    frame->style.set_border_width_all(2);
    frame->style.border_color = UIUtils::YELLOW;
    frame->style.set_corner_radius_all(10);
    frame->style.content_margin = {20, 16, 20, 16};
    frame->mouse_filter = MouseFilter::Stop;
    // Offsets of 170 either way from the centre give a 340 by 340 panel; growing in both
    // directions keeps it centred if its content needs more room.
    place_control(frame, 0.5, 0.5, 0.5, 0.5, -170, -170, 170, 170);
    frame->grow_horizontal = GrowDirection::Both;
    frame->grow_vertical = GrowDirection::Both;
    panel = frame;
    auto* col = frame->add<VBoxContainer>("Column");
    col->separation = 10;
    col->mouse_filter = MouseFilter::Ignore;

    Label* title = label(col, tr_.t("BUY_ENDERGY_TITLE"), 20, UIUtils::YELLOW, "Title");
    title->horizontal_alignment = HAlign::Center;
    matter_label = label(col, fill(tr_.t("CURRENCY_MATTER_FMT"), {fmt(matter)}), 15, {1, 1, 1, 1}, "Matter");
    std::string e = fill(tr_.t("CURRENCY_ENDERGY_FMT"), {fmt(balance)});
    if (shown.at_cap) e += " (max)";
    endergy_label = label(col, e, 15, UIUtils::YELLOW, "Endergy");
    base_label = wrapped(col, fill(tr_.t("BUY_ENDERGY_BASE_INFO"), {fmt(base)}), 13, UIUtils::LIGHT_TEXT, "Base");

    // Builds one line of caption, gain and price button. It stores the label and button in the
    // caller's refs and returns the button so that the caller can connect the press.
    auto row = [&](const std::string& name, const std::string& caption, double endergy, double price,
                   bool enabled, NodeRef<Label>& amount_ref, NodeRef<Button>& button_ref) {
        auto* line = col->add<HBoxContainer>(name);
        line->separation = 10;
        line->mouse_filter = MouseFilter::Ignore;
        Label* c = label(line, caption, 15, enabled ? UIUtils::YELLOW : GREY, "Label");
        c->custom_minimum_size = {44, 0};
        Label* a = label(line, fill("%s End.", {fmt(endergy)}), 14, enabled ? UIUtils::LIGHT_TEXT : GREY, "Amount");
        a->size_flags_horizontal = SIZE_EXPAND_FILL;
        amount_ref = a;
        Button* b = button(services_, line, fmt(price) + " Matter", {130, 40}, 14);
        b->set_name("Button");
        style_row_button(b, enabled);
        button_ref = b;
        return b;
    };
    Button* one = row("SingleRow", "5%", amount, MATTER_COST, shown.single, single_amount, single_button);
    one->pressed.connect(life_, guarded([this] { _buy_one(); }));
    Button* all = row("AllRow", tr_.t("BUY_ENDERGY_CONVERT_ALL"), shown.all_endergy, shown.all_matter,
                      shown.count >= 1, all_amount, all_button);
    all->pressed.connect(life_, guarded([this] { _buy_all(); }));

    gap(col, 4);
    Button* back = button(services_, col, tr_.t("RETURN"), {140, 42});
    back->set_name("ReturnButton");
    back->size_flags_horizontal = SIZE_SHRINK_CENTER;
    back->pressed.connect(life_, guarded([this] { closed.emit(); }));
    return_button = back;
    if (auto* pad = services_.find<PadInput>()) {
        pad->register_control(one, false);
        pad->register_control(all, false);
        pad->register_control(back, true);
    }
    if (auto* ui = services_.find<UIUtils>()) ui->pin_children_to_column(this, {dim});
}

// Checks the balances again because they may have changed since the build, but uses the amount
// that build computed, so the player gets the gain that was shown.
bool EndergyPurchasePopup::_buy_one() {
    if (_buying) return false;
    const endergy_exchange::Offer now = endergy_exchange::offer(gm_.gold, save_.endergy.value(), amount);
    if (!now.single) return false;
    return exchange(1);
}

bool EndergyPurchasePopup::_buy_all() {
    if (_buying) return false;
    // The count from the matter at the moment of the press.
    const endergy_exchange::Offer now = endergy_exchange::offer(gm_.gold, save_.endergy.value(), amount);
    if (now.count < 1) return false;
    return exchange(now.count);
}

// Callers must have checked that count is at least 1 and affordable. The flag stays set until the
// rebuild is over, so a purchase started by a listener of endergy_changed returns false.
bool EndergyPurchasePopup::exchange(int64_t count) {
    _buying = true;
    gm_.buy_with_gold(double(count) * MATTER_COST, [&] {
        save_.endergy_log_hint = "achat_matter";
        // At 150 below the cap, two exchanges of 100 add 150, not 200.
        save_.endergy =
            std::min(save_.endergy.value() + double(count) * amount, SaveManager::ENDERGY_MAX);
        save_.save_data();
    });
    // Emitted before the rebuild, so the new labels also include whatever listeners changed in the
    // balances.
    gm_.endergy_changed.emit();
    build();
    _buying = false;
    return true;
}

}  // namespace velk
