#include "hub/multiplayer_tab.h"

#include <algorithm>

#include "engine/media/input.h"
#include "engine/services.h"
#include "online/firebase.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "text/text_fill.h"
#include "ui/ranking_rows.h"
#include "ui/touch_scroll.h"
#include "ui/ui_utils.h"

namespace velk {

namespace {
const Color GREY_BTN{0.22, 0.22, 0.22, 1};
const Color COUNT_GREY{0.7, 0.7, 0.7, 1};
const Color EMPTY_GREY{0.6, 0.6, 0.6, 1};

void empty_list(Control* list) {
    if (!list) return;
    for (auto& c : list->children()) {
        if (auto* ctl = dynamic_cast<Control*>(c.get())) ctl->set_visible(false);
        c->queue_free();
    }
}

}  // namespace

MultiplayerTab::MultiplayerTab(HubPort& hub, const hub::YesterdayCopy& yesterday)
    : Control("MultiTabContent"),
      hub_(hub),
      yesterday_(&yesterday),
      services_(hub.services()),
      save_(services_.get<SaveManager>()) {
    firebase_ = hub.services().find<Firebase>();
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    mouse_filter = MouseFilter::Ignore;
    const UIUtils& ui = hub.services().get<UIUtils>();

    auto* col = add<VBoxContainer>("Column");
    col->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    col->offset_top = 24 + save_.safe_area_offset;
    col->offset_left = 16;
    col->offset_right = -16;
    col->offset_bottom = -8;
    col->separation = 8;
    col->mouse_filter = MouseFilter::Ignore;
    ui.pin_to_column(col);
    column_ = col;

    league_lbl_ = UIUtils::add_label(col, "LeagueLabel", "", 22, UIUtils::YELLOW, 2);
    league_lbl_->horizontal_alignment = HAlign::Center;

    auto* row = col->add<HBoxContainer>("SubButtons");
    row->separation = 6;
    row->mouse_filter = MouseFilter::Ignore;
    const std::array<const char*, 4> keys = {"PVP_CURRENT_POOL", "PVP_YESTERDAY_POOL", "PVP_GLOBAL",
                                             "LAST_STAND"};
    const std::array<const char*, 4> names = {"SubCurrent", "SubYesterday", "SubGlobal",
                                              "SubLastStand"};
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i == size_t(MultiSub::LAST_STAND) && save_.hell_max_unlocked < 1) continue;
        auto b = ui.make_button(t(keys[i]), {0, 30}, 11);
        b->set_name(names[i]);
        b->size_flags_horizontal = SIZE_EXPAND_FILL;
        b->set_clip_contents(true);
        b->focus_mode = FocusMode::All;
        auto* btn = static_cast<Button*>(row->add_child(std::move(b)));
        const MultiSub view = MultiSub(i);
        btn->pressed.connect(btn->lifetime(), [this, view] { select(view); });
        buttons_[i] = btn;
    }

    countdown_lbl_ = UIUtils::add_label(col, "Countdown", "", 12, COUNT_GREY);
    countdown_lbl_->horizontal_alignment = HAlign::Center;

    pool_scroll_ = make_scroll("PoolScroll", &pool_box_);
    set_league_label();
    update_sub_buttons();
    set_visible(false);
}

std::string MultiplayerTab::t(const std::string& key) const {
    const HubPort* hub = hub_.get();
    return hub ? hub->t_key(key) : key;
}

ScrollContainer* MultiplayerTab::make_scroll(const std::string& name, VBoxContainer** list) {
    Input* in = services_.find<Input>();
    ScrollContainer* scroll =
        in ? static_cast<ScrollContainer*>(column_->add<TouchScroll>(*in, name))
           : column_->add<ScrollContainer>(name);
    scroll->size_flags_vertical = SIZE_EXPAND_FILL;
    scroll->show_scroll_bar = false;
    scroll->mouse_filter = MouseFilter::Pass;
    auto* box = scroll->add<VBoxContainer>("Rows");
    box->separation = 3;
    box->mouse_filter = MouseFilter::Ignore;
    box->size_flags_horizontal = SIZE_EXPAND_FILL;
    *list = box;
    return scroll;
}

VBoxContainer* MultiplayerTab::list(MultiSub view) const {
    switch (view) {
        case MultiSub::CURRENT:
        case MultiSub::YESTERDAY:
            return pool_box_;
        case MultiSub::GLOBAL:
            return global_box_;
        case MultiSub::LAST_STAND:
            return ls_box_;
    }
    return nullptr;
}

ScrollContainer* MultiplayerTab::scroll(MultiSub view) const {
    switch (view) {
        case MultiSub::CURRENT:
        case MultiSub::YESTERDAY:
            return pool_scroll_;
        case MultiSub::GLOBAL:
            return global_scroll_;
        case MultiSub::LAST_STAND:
            return ls_scroll_;
    }
    return nullptr;
}

void MultiplayerTab::set_league_label() {
    if (!league_lbl_) return;
    const std::string name = firebase_ ? firebase_->get_tier_name(firebase_->pvp_tier) : "";
    league_lbl_->text = fill(t("PVP_LEAGUE_FMT"), {name});
}

void MultiplayerTab::update_sub_buttons() {
    for (size_t i = 0; i < buttons_.size(); ++i) {
        Button* b = buttons_[i];
        if (!b) continue;
        if (MultiSub(i) == sub_) {
            HubPort::_highlight_button(b);
        } else {
            StyleBoxFlat s;
            s.bg_color = GREY_BTN;
            s.set_corner_radius_all(6);
            b->style_normal = s;
        }
    }
}

void MultiplayerTab::hide_all_scrolls() {
    for (ScrollContainer* s : {pool_scroll_, global_scroll_, ls_scroll_})
        if (s) s->set_visible(false);
}

void MultiplayerTab::show_header(bool league, bool countdown) {
    if (league_lbl_) league_lbl_->set_visible(league);
    if (countdown_lbl_) countdown_lbl_->set_visible(countdown);
    update_countdown();
}

void MultiplayerTab::select(MultiSub view) {
    sub_ = view;
    update_sub_buttons();
    hide_all_scrolls();
    switch (view) {
        case MultiSub::CURRENT:
            show_header(true, true);
            pool_scroll_->set_visible(true);
            fetch(view);
            break;
        case MultiSub::YESTERDAY:
            show_header(true, true);
            pool_scroll_->set_visible(true);
            show_yesterday_pool();
            break;
        case MultiSub::GLOBAL:
            show_header(false, true);
            if (!global_scroll_) global_scroll_ = make_scroll("GlobalScroll", &global_box_);
            global_scroll_->set_visible(true);
            fetch(view);
            break;
        case MultiSub::LAST_STAND:
            show_header(false, false);
            if (!ls_scroll_) ls_scroll_ = make_scroll("LastStandScroll", &ls_box_);
            ls_scroll_->set_visible(true);
            fetch(view);
            break;
    }
}

void MultiplayerTab::shown() {
    set_league_label();
    select(sub_);
}

void MultiplayerTab::yesterday_changed() {
    set_league_label();
    if (is_visible() && sub_ == MultiSub::YESTERDAY) show_yesterday_pool();
}

void MultiplayerTab::fetch(MultiSub view) {
    if (!firebase_ || view == MultiSub::YESTERDAY) return;
    using Rows = std::vector<RankingEntry>;
    using Feed = Signal<Rows, std::string, int64_t>;
    using Handler = void (MultiplayerTab::*)(const Rows&, const std::string&, int64_t);
    struct Route {
        Feed Firebase::*signal;
        Handler handler;
        void (Firebase::*ask)();
    };
    static const Route routes[] = {
        {&Firebase::pool_rankings_received, &MultiplayerTab::on_pool_rankings,
         &Firebase::fetch_current_pool_rankings},
        {nullptr, nullptr, nullptr},
        {&Firebase::global_rankings_received, &MultiplayerTab::on_global_rankings,
         &Firebase::fetch_global_rankings},
        {&Firebase::ls_pool_rankings_received, &MultiplayerTab::on_ls_rankings,
         &Firebase::fetch_ls_pool_rankings},
    };
    const Route& r = routes[size_t(view)];
    const size_t slot = view == MultiSub::CURRENT ? 0 : size_t(view) - 1;
    // Connected once for the tab's life: a rebuilt tab connects its own.
    if (!connected_[slot]) {
        connected_[slot] = true;
        const Handler h = r.handler;
        (firebase_->*r.signal)
            .connect(life_, [this, h](const Rows& rows, const std::string& me, int64_t n) {
                (this->*h)(rows, me, n);
            });
    }
    (firebase_->*r.ask)();
}

Label* MultiplayerTab::line(VBoxContainer* list, const std::string& name, const std::string& text,
                            double size, Color color) {
    Label* l = UIUtils::add_label(list, name, text, size, color);
    l->horizontal_alignment = HAlign::Center;
    return l;
}

void MultiplayerTab::gap(VBoxContainer* list, double h) {
    auto* g = list->add<Control>("Gap");
    g->custom_minimum_size = {0, h};
    g->mouse_filter = MouseFilter::Ignore;
}

void MultiplayerTab::on_pool_rankings(const std::vector<RankingEntry>& rows, const std::string& me,
                                      int64_t total) {
    if (!pool_box_ || sub_ != MultiSub::CURRENT) return;
    empty_list(pool_box_);
    if (rows.empty()) {
        line(pool_box_, "NoPool", t("PVP_NO_POOL"), 13, EMPTY_GREY);
        return;
    }
    const int64_t n = total > 0 ? total : int64_t(rows.size());
    auto tr = [this](const std::string& k) { return t(k); };
    std::vector<ranking_rows::SectionedRow> listed;
    const RankingEntry* beyond = nullptr;
    for (const RankingEntry& r : rows) {
        const bool mine = r.user_id == me;
        if (mine && (r.rank > POOL_LISTED || r.rank <= 0)) {
            beyond = &r;
            continue;
        }
        listed.push_back({Firebase::tier_section(Firebase::rank_tier(r.rank, n)), r.rank,
                          ranking_rows::make_level_row(r, mine, tr)});
    }
    ranking_rows::add_sectioned(pool_box_, std::move(listed),
                                [&tr](const std::string& s, bool first) {
                                    return ranking_rows::make_section_separator(s, first, tr);
                                });
    if (beyond) {
        ranking_rows::add_more_marker(pool_box_);
        pool_box_->add_child(ranking_rows::make_level_row(*beyond, true, tr));
    }
}

void MultiplayerTab::show_yesterday_pool() {
    if (!pool_box_ || !hub_) return;
    empty_list(pool_box_);
    const hub::YesterdayCopy& y = *yesterday_;
    if (!y.has_data || !y.results.is_array() || y.results.empty()) {
        line(pool_box_, "NoPool", t("PVP_NO_POOL"), 13, EMPTY_GREY);
        return;
    }
    const int64_t total = int64_t(y.results.size());
    const std::string league = firebase_ ? firebase_->get_tier_name(y.tier) : "";
    line(pool_box_, "PoolLeague", league, 16, UIUtils::YELLOW);
    line(pool_box_, "PoolRank", fill(t("PVP_RANK_FMT"), {y.rank, total}), 18, {1, 1, 1, 1});
    gap(pool_box_, 6);
    hub::add_result_rows(pool_box_, y.results, y.rank,
                         [this](const std::string& k) { return t(k); });
    gap(pool_box_, 8);
    const int64_t pct = hub::paid_reward_pct(y.endergy_pct, y.rank, total);
    line(pool_box_, "PoolReward",
         hub::league_reward_line(t("PVP_REWARD_ENDERGY"), t("PVP_PAGE_ENDERGY"), y.endergy, pct),
         16, UIUtils::YELLOW);
    if (y.promoted) {
        const std::string next = firebase_ ? firebase_->get_tier_name(y.tier + 1) : "";
        line(pool_box_, "PoolPromoted", fill(t("PVP_PROMOTED"), {next}), 14, UIUtils::YELLOW);
    }
}

void MultiplayerTab::on_global_rankings(const std::vector<RankingEntry>& rows,
                                        const std::string& me, int64_t total) {
    if (!global_box_ || sub_ != MultiSub::GLOBAL) return;
    empty_list(global_box_);
    if (rows.empty()) {
        line(global_box_, "NoPool", t("PVP_NO_POOL"), 13, EMPTY_GREY);
        return;
    }
    line(global_box_, "GlobalTitle", t("PVP_GLOBAL_TITLE"), 16, UIUtils::YELLOW);
    line(global_box_, "GlobalCount",
         fill(t("PVP_GLOBAL_COUNT"), {std::max<int64_t>(total, int64_t(rows.size()))}), 13,
         COUNT_GREY);
    gap(global_box_, 6);
    auto tr = [this](const std::string& k) { return t(k); };
    const RankingEntry* beyond = nullptr;
    for (const RankingEntry& r : rows) {
        const bool mine = r.user_id == me;
        if (mine && r.rank < 0) {
            beyond = &r;
            continue;
        }
        global_box_->add_child(ranking_rows::make_level_row(r, mine, tr));
    }
    if (beyond) {
        ranking_rows::add_more_marker(global_box_);
        global_box_->add_child(ranking_rows::make_level_row(*beyond, true, tr));
    }
}

void MultiplayerTab::on_ls_rankings(const std::vector<RankingEntry>& rows, const std::string& me,
                                    int64_t /*total*/) {
    if (!ls_box_ || sub_ != MultiSub::LAST_STAND) return;
    empty_list(ls_box_);
    if (rows.empty()) {
        line(ls_box_, "NoPool", t("PVP_NO_POOL"), 13, EMPTY_GREY);
        return;
    }
    line(ls_box_, "LastStandTitle", t("LAST_STAND"), 16, UIUtils::YELLOW);
    gap(ls_box_, 6);
    auto tr = [this](const std::string& k) { return t(k); };
    const RankingEntry* beyond = nullptr;
    for (const RankingEntry& r : rows) {
        const bool mine = r.user_id == me;
        if (mine && r.rank < 0) {
            beyond = &r;
            continue;
        }
        ls_box_->add_child(ranking_rows::make_wave_row(r, mine, tr));
    }
    if (beyond) {
        ranking_rows::add_more_marker(ls_box_);
        ls_box_->add_child(ranking_rows::make_wave_row(*beyond, true, tr));
    }
}

void MultiplayerTab::update_countdown() {
    // Hidden (another tab, or a view without it), the countdown waits: showing it writes it.
    if (!countdown_lbl_ || !is_visible() || !countdown_lbl_->is_visible()) return;
    const int64_t s = int64_t(services_.clock().unix_time());
    if (s == countdown_second_) return;  // the text changes once a second
    countdown_second_ = s;
    countdown_lbl_->text = hub::countdown_text(t("PVP_COUNTDOWN_FMT"), s);
}

}  // namespace velk
