// The hub's side of the panels it owns: the banner strip's questions, the passive endergy
// collector's building and its notice, and in development builds the developer button.
#include <cmath>

#include "engine/scene_tree.h"
#include "engine/services.h"
#include "hub/banner_view.h"
#include "hub/dev_panel.h"
#include "hub/hub_collector.h"
#include "hub/hub_screen.h"
#include "hub/story_replays.h"
#include "online/firebase.h"
#include "profile/save_manager.h"
#include "rules/meta_passive.h"
#include "rules/meta_rules.h"
#include "rules/number_format.h"
#include "text/text_fill.h"
#include "ui/accent_burst.h"
#include "ui/popup_kit.h"
#include "ui/ui_utils.h"

namespace velk {

// ---------------------------------------------------------------------------------------------
// The banner strip

BannerView* HubScreen::banner_view() const { return banner_.get(); }

// Answers whether the entity tab stands with nothing over it; one failing test is enough for
// false. A popup that lets touches through does not count as something in the way.
bool HubScreen::home_idle() const {
    if (_current_tab != Tab::ENTITY || _get_active_menu() >= 0) return false;
    if (Popup* p = popup(); p && !p->passes_touches()) return false;
    if (reward_shown && reward_shown()) return false;
    // The connection overlay counts only while its state is Waiting, so one that is merely fading
    // out no longer holds this at false.
    if ((replays_ && replays_->is_open()) || connection_overlay_up()) return false;
    return menus_.exchange_popup() == nullptr;
}

// ---------------------------------------------------------------------------------------------
// The passive endergy collector: the hub's side (the collector: hub/hub_collector.h)

PassiveEndergy* HubScreen::passive_rules() const { return meta_ ? &meta_->meta().passive : nullptr; }

// Leaves without building when the rules or the column are absent, or when the profile does not
// qualify; the refresh and collect calls below then find an empty reference and do nothing.
void HubScreen::_build_endergy_collector() {
    PassiveEndergy* rules = passive_rules();
    Control* column = bottom_half_.get();
    if (!rules || !column) return;
    if (!hub::collector_built(save_.endergy_upgrades_unlocked, rules->get_passive_endergy_rate(),
                              save_.speedrun_active))
        return;
    // The store starts filling the first time the collector is shown, never before.
    if (save_.last_endergy_collection <= 0) {
        // Zero or less stands for "not started". The time is saved at once, so the next build
        // finds a positive value and does not restart the filling.
        save_.last_endergy_collection = services_.clock().unix_time();
        save_.save_data();
    }
    auto* c = column->add<EndergyCollector>(*rules, [this](const std::string& k) { return t(k); });
    // Runs on each collection. The burst is sized from the fill as it was before the payment, and
    // the currency labels are refreshed before the notice opens.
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

// The timer starts at zero, so the first frame refreshes. Overshoot is dropped rather than carried
// over: with 0.01 s left and a frame of 0.05 s, the timer reaches -0.04 and then restarts at the
// full interval.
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
    // The panel below shows the same title in its own style, so the popup's heading would repeat
    // it.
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
    // Without a tree there is no timer, so the notice then stays until something else closes it.
    if (!tree_now) return;
    // A popup that replaced it in the meantime stays open.
    NodeRef<Popup> mine(p);
    tree_now->create_timer(1.0)->timeout.connect(lifetime(), [this, mine] {
        // Two collections within a second show why both tests matter: the first timer finds
        // another popup open and leaves it alone. The null test covers the case where no popup is
        // left, when two null pointers would compare equal.
        if (mine.get() && kit_.popup() == mine.get()) kit_.close_popup();
    });
}

void HubScreen::_burst_on_rect(Rect rect, int count) {
    AccentBurst::Params params{count, 0.4, 80, 250, 150, 300, 2, 5};
    // The last argument differs from burst to burst: the counter is read before it is raised, so
    // the first burst gets the base value and the second the base plus 7919. The arithmetic is
    // unsigned, so it wraps without harm.
    auto* fx = add<AccentBurst>(rect, params, 0xc011ec7u + uint32_t(bursts_played_) * 7919u);
    fx->set_name("CollectBurst");
    fx->set_z_index(BURST_Z);
    ++bursts_played_;
}

#if VELK_DEV_ENVIRONMENT
// ---------------------------------------------------------------------------------------------
// The developer button and its popups: the hub's side (the panel: hub/dev_panel.h)

void HubScreen::_count_dev_tap(Vec2 position) {
    Button* dev = _dev_btn.get();
    // Once the button shows, further taps are not counted.
    if (!dev || dev->is_visible()) return;
    if (!services_.os().dev_environment || _current_tab != Tab::ENTITY) return;
    const Vec2 origin{0, 0};
    // A centre of exactly (0, 0) is taken as not set, and no tap counts. The radius is inclusive:
    // a tap 48 across and 64 down from the centre is 80 away and still counts.
    if (_player_center == origin || (position - _player_center).length() > DEV_TAP_RADIUS) return;
    if (dev_reveal_.tap(save_.player_name)) dev->show();
}

void HubScreen::build_dev_button() {
    Control* column = bottom_half_.get();
    if (!column) return;
    auto* b = column->add<Button>("DEV", "DevBtn");
    UIUtils::apply_button_style(b);
    b->font_size = 12;
    b->custom_minimum_size = {80, 28};
    b->size_flags_horizontal = SIZE_SHRINK_CENTER;
    // Starts hidden; `_count_dev_tap` shows it once enough taps have been accepted.
    b->hide();
    b->pressed.connect(b->lifetime(), [this] { _show_dev_popup(); });
    _dev_btn = b;
}

void HubScreen::_show_dev_popup() {
    VBoxContainer* col = kit_.make_popup("DEV");
    DevPanel::Seams seams;
    seams.reopen = [this] { _show_dev_popup(); };
    seams.message = [this](const std::string& text) { show_message(text); };
    seams.rebuild = [this] { _rebuild(); };
    seams.reset_confirm = [this] { _show_reset_confirm(); };
    seams.icloud_diag = [this] { _show_icloud_diag_popup(); };
    // Passed on only when the hub has the function, since calling an empty `std::function` throws;
    // otherwise the panel's own seam stays empty. The conflict seam follows the same rule.
    if (build_metacoin_counter) seams.metacoin_counter = [this] { build_metacoin_counter(*this); };
    if (cloud.conflict)
        seams.conflict = [this](const Json& c, const Json& d, const std::string& name,
                                std::function<void()> use_cloud, std::function<void()> use_device) {
            cloud.conflict(*this, c, d, name, std::move(use_cloud), std::move(use_device));
        };
    // Lent by pointer from the hub, so it lasts beyond the panel, which goes with its popup.
    seams.restore_life = &dev_restore_life_;
    col->add<DevPanel>(*this, services_, std::move(seams));
    kit_.add_popup_close(col);
}

void HubScreen::_show_reset_confirm() {
    VBoxContainer* col = kit_.make_popup(t("CONFIRM_RESET"));
    kit_.popup()->set_name("ResetConfirm");
    auto* r = col->add<HBoxContainer>("Choices");
    r->alignment = BoxAlignment::Center;
    r->separation = 20;
    r->mouse_filter = MouseFilter::Ignore;
    for (bool yes : {true, false}) {
        auto b = ui_->make_button(t(yes ? "YES" : "NO"), {100, 44}, 18);
        if (yes) b->font_color = b->font_hover_color = {0.9, 0.3, 0.3, 1};
        auto* btn = static_cast<Button*>(r->add_child(std::move(b)));
        btn->pressed.connect(btn->lifetime(), [this, yes] {
            if (yes) {
                // The save is reset before the rebuild is asked for, so that the new widgets read
                // the cleared profile. "No" skips both and only closes the popup.
                save_.reset_all();
                if (firebase_) firebase_->dev_reset_identity();
            }
            _close_popup();
            if (yes) _rebuild();
        });
    }
}

#endif  // VELK_DEV_ENVIRONMENT

}  // namespace velk
