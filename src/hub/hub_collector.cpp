// The passive endergy collector, its collected notice and the hub's collection burst.
#include "hub/hub_collector.h"

#include <algorithm>
#include <cmath>

#include "engine/scene_tree.h"
#include "engine/services.h"
#include "hub/hub_screen.h"
#include "profile/save_manager.h"
#include "rules/meta_passive.h"
#include "rules/meta_rules.h"
#include "rules/number_format.h"
#include "text/text_fill.h"
#include "ui/accent_burst.h"
#include "ui/ui_utils.h"

namespace velk {

namespace hub {

CollectorView collector_view(double cap, double stored) {
    CollectorView v;
    v.fill = cap > 0 ? std::clamp(stored / cap, 0.0, 1.0) : 0.0;
    v.collectable = stored > 0;
    v.full = cap > 0 && stored >= cap;
    return v;
}

int collect_burst_count(double fill) { return int(60.0 + 240.0 * std::clamp(fill, 0.0, 1.0)); }

bool collector_built(bool endergy_unlocked, int64_t rate, bool speedrun_active) {
    return endergy_unlocked && rate > 0 && !speedrun_active;
}

}  // namespace hub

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
    bar->max_value = 1.0;
    bar->custom_minimum_size = {200, 22};
    bar->size_flags_horizontal = SIZE_SHRINK_CENTER;
    bar->style_background = UIUtils::flat_box({0.15, 0.15, 0.15, 1}, 4);
    bar->style_fill = UIUtils::flat_box(UIUtils::YELLOW, 4);
    bar->mouse_filter = MouseFilter::Ignore;
    bar_ = bar;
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
    const double fill_before = hub::collector_view(rules_.get_passive_endergy_max(),
                                                   rules_.get_pending_passive_endergy())
                                   .fill;
    const Rect r = button_ ? button_->global_rect() : Rect{};
    // What reached the balance: under the endergy cap only part of the store may fit.
    const double paid = rules_.collect_passive_endergy();
    // The store was emptied even when a full balance took nothing: the bar shows it.
    refresh();
    if (paid > 0 && collected) collected(paid, fill_before, r);
}

// ---------------------------------------------------------------------------------------------
// The hub's side

PassiveEndergy* HubScreen::passive_rules() const { return meta_ ? &meta_->meta().passive : nullptr; }

void HubScreen::_build_endergy_collector() {
    PassiveEndergy* rules = passive_rules();
    Control* column = bottom_half_.get();
    if (!rules || !column) return;
    if (!hub::collector_built(save_.endergy_upgrades_unlocked, rules->get_passive_endergy_rate(),
                              save_.speedrun_active))
        return;
    // The store starts filling the first time the collector is shown, never before.
    if (save_.last_endergy_collection <= 0) {
        save_.last_endergy_collection = services_.clock().unix_time();
        save_.save_data();
    }
    auto* c = column->add<EndergyCollector>(*rules, [this](const std::string& k) { return t(k); });
    c->collected = [this](double paid, double fill_before, Rect r) {
        _burst_on_rect(r, hub::collect_burst_count(fill_before));
        _update_currency_labels();
        _show_endergy_collect_popup(paid);
    };
    _endergy_collector = c;
    _update_endergy_collector();
}

void HubScreen::_update_endergy_collector() {
    if (EndergyCollector* c = _endergy_collector.get()) c->refresh();
}

void HubScreen::_on_collect_passive_endergy() {
    if (EndergyCollector* c = _endergy_collector.get()) c->collect();
}

void HubScreen::tick_collector(double dt) {
    collector_timer_ -= dt;
    if (collector_timer_ > 0) return;
    collector_timer_ = EndergyCollector::REFRESH_EVERY;
    _update_endergy_collector();
}

void HubScreen::_show_endergy_collect_popup(double amount) {
    // A notice rather than a question: the touches around its panel reach the hub.
    VBoxContainer* col = kit_.make_popup(t("PASSIVE_COLLECTED_TITLE"), true);
    Popup* p = kit_.popup();
    if (auto* dim = dynamic_cast<ColorRect*>(p->find_child("Dim", false))) dim->color.a = 0;
    p->title()->hide();
    p->set_name("EndergyCollectedPopup");
    auto* panel = col->add<PanelContainer>("Panel");
    panel->style = UIUtils::flat_box({0, 0, 0, 0.85}, 12);
    panel->style.content_margin = {30, 20, 30, 20};
    panel->size_flags_horizontal = SIZE_SHRINK_CENTER;
    panel->mouse_filter = MouseFilter::Ignore;
    auto* inner = panel->add<VBoxContainer>("Lines");
    inner->separation = 6;
    inner->mouse_filter = MouseFilter::Ignore;
    Label* title = UIUtils::add_label(inner, "Title", t("PASSIVE_COLLECTED_TITLE"), 22, UIUtils::YELLOW, 2);
    title->horizontal_alignment = HAlign::Center;
    Label* amt = UIUtils::add_label(inner, "Amount", fill(t("PASSIVE_COLLECTED_FMT"), {fmt(amount)}),
                                    28, UIUtils::YELLOW, 2);
    amt->horizontal_alignment = HAlign::Center;
    SceneTree* tree_now = tree();
    if (!tree_now) return;
    // A popup that replaced it in the meantime stays open.
    NodeRef<Popup> mine(p);
    tree_now->create_timer(1.0)->timeout.connect(lifetime(), [this, mine] {
        if (mine.get() && kit_.popup() == mine.get()) kit_.close_popup();
    });
}

void HubScreen::_burst_on_rect(Rect rect, int count) {
    AccentBurst::Params params{count, 0.4, 80, 250, 150, 300, 2, 5};
    auto* fx = add<AccentBurst>(rect, params, 0xc011ec7u + uint32_t(bursts_played_) * 7919u);
    fx->set_name("CollectBurst");
    fx->set_z_index(BURST_Z);
    ++bursts_played_;
}

}  // namespace velk
