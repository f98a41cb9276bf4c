// The passive endergy collector, its collected notice and the hub's collection burst.
#include "hub/hub_collector.h"

#include <algorithm>
#include <cmath>

#include "engine/scene_tree.h"
#include "engine/services.h"
#include "profile/save_manager.h"
#include "rules/meta_passive.h"
#include "rules/meta_rules.h"
#include "rules/number_format.h"
#include "text/text_fill.h"
#include "ui/accent_burst.h"
#include "ui/ui_utils.h"

namespace velk {

namespace hub {

// The store's fill as a share of the cap, held to 0..1 whatever the rules report. A cap of 0 or
// less gives an empty bar instead of a division by zero, and never counts as full. `collectable`
// looks at the stored amount alone, so even a tiny amount shows the button. With cap 200: stored
// 50 gives fill 0.25 and collectable; stored 250 gives fill 1, collectable and full; stored -3
// gives fill 0 and neither flag.
CollectorView collector_view(double cap, double stored) {
    CollectorView v;
    v.fill = cap > 0 ? std::clamp(stored / cap, 0.0, 1.0) : 0.0;
    v.collectable = stored > 0;
    v.full = cap > 0 && stored >= cap;
    return v;
}

// Grows linearly from 60 particles for an empty store to 300 for a full one, with the fraction cut
// off: a fill of 0.25 gives 120. The clamp keeps a fill outside 0..1 within those two counts.
int collect_burst_count(double fill) { return int(60.0 + 240.0 * std::clamp(fill, 0.0, 1.0)); }

bool collector_built(bool endergy_unlocked, int64_t rate, bool speedrun_active) {
    return endergy_unlocked && rate > 0 && !speedrun_active;
}

}  // namespace hub

// Builds the controls once and leaves both lines without text; `refresh` has to run before they
// show anything. `rules` is kept by reference and must outlive the collector.
EndergyCollector::EndergyCollector(PassiveEndergy& rules,
                                   std::function<std::string(const std::string&)> tr)
    : VBoxContainer("EndergyCollector"), rules_(rules), tr_(std::move(tr)) {
    separation = 4;
    alignment = BoxAlignment::Center;
    mouse_filter = MouseFilter::Ignore;
    size_flags_horizontal = SIZE_SHRINK_CENTER;
    Label* rate = UIUtils::add_label(this, "RateLabel", "", 13, UIUtils::YELLOW, 2);
    rate->horizontal_alignment = HAlign::Center;
    rate_ = rate;
    auto* bar = add<ProgressBar>("StorageBar");
    // The range matches `CollectorView::fill`, so `refresh` can assign the fill without scaling
    // it.
    bar->max_value = 1.0;
    bar->custom_minimum_size = {200, 22};
    bar->size_flags_horizontal = SIZE_SHRINK_CENTER;
    bar->style_background = UIUtils::flat_box({0.15, 0.15, 0.15, 1}, 4);
    bar->style_fill = UIUtils::flat_box(UIUtils::YELLOW, 4);
    bar->mouse_filter = MouseFilter::Ignore;
    bar_ = bar;
    // A child of the bar that covers all of it, so the amount stands centred over the fill.
    Label* amount = UIUtils::add_label(bar, "AmountLabel", "", 12, UIUtils::LIGHT_TEXT, 3);
    amount->horizontal_alignment = HAlign::Center;
    amount->vertical_alignment = VAlign::Center;
    amount->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    amount_ = amount;
    auto* b = add<Button>(tr_("PASSIVE_COLLECT"), "CollectBtn");
    UIUtils::apply_button_style(b);
    b->style_normal = b->style_hover = UIUtils::flat_box(UIUtils::YELLOW, 6);
    b->style_pressed = UIUtils::flat_box({0.8, 0.65, 0.1, 1}, 6);
    b->font_color = b->font_hover_color = b->font_pressed_color = {0, 0, 0, 1};
    b->font_size = 14;
    b->custom_minimum_size = {140, 34};
    b->size_flags_horizontal = SIZE_SHRINK_CENTER;
    b->focus_mode = FocusMode::All;
    b->pressed.connect(b->lifetime(), [this] { collect(); });
    button_ = b;
}

// Takes each value from the rules once, so the lines, the bar and the button agree with one
// another. Each control is reached through its reference and skipped if it is gone.
void EndergyCollector::refresh() {
    const int64_t rate = rules_.get_passive_endergy_rate();
    const double cap = rules_.get_passive_endergy_max();
    const double stored = rules_.get_pending_passive_endergy();
    const hub::CollectorView v = hub::collector_view(cap, stored);
    if (Label* l = rate_.get())
        l->text = v.full ? tr_("PASSIVE_FULL") : fill(tr_("PASSIVE_RATE"), {fmt(double(rate))});
    // A wall clock set back makes the rules' amount negative: the store shows empty.
    if (Label* l = amount_.get())
        l->text = fill(tr_("PASSIVE_ACCUMULATED"), {fmt(std::max(stored, 0.0)), fmt(cap)});
    if (ProgressBar* b = bar_.get()) b->value = v.fill;
    if (Button* b = button_.get()) b->set_visible(v.collectable);
}

void EndergyCollector::collect() {
    // Read before the collection empties the store; afterwards the fill would no longer tell how
    // much was there.
    const double fill_before = hub::collector_view(rules_.get_passive_endergy_max(),
                                                   rules_.get_pending_passive_endergy())
                                   .fill;
    // Also taken first, while the button still shows, because `refresh` hides it once nothing is
    // stored.
    const Rect r = button_ ? button_->global_rect() : Rect{};
    // What reached the balance: under the endergy cap only part of the store may fit.
    const double paid = rules_.collect_passive_endergy();
    // The store was emptied even when a full balance took nothing: the bar shows it.
    refresh();
    // Called last, when the collector already shows the new state. The handler is optional.
    if (paid > 0 && collected) collected(paid, fill_before, r);
}

}  // namespace velk
