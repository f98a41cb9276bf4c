#include "hud/quest_panel.h"

#include <algorithm>

#include "engine/clock.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "hud/attack_choice_screen.h"
#include "hud/hud.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "rules/meta_quests.h"
#include "rules/meta_rules.h"
#include "text/text_fill.h"
#include "ui/pad_input.h"
#include "ui/ui_utils.h"

namespace velk {

namespace {

constexpr Color GREY{0.6, 0.6, 0.6, 1};
constexpr Color DARK_GOLD{0.5, 0.45, 0.15, 1};
constexpr double SIDE_W = 90.0;
constexpr int64_t DAY = 86400;

StyleBoxFlat box(Color bg, double radius, double border = 0, Color border_color = UIUtils::YELLOW) {
    StyleBoxFlat s;
    s.bg_color = bg;
    s.set_corner_radius_all(radius);
    s.set_border_width_all(border);
    s.border_color = border_color;
    return s;
}

int64_t floor_mod(int64_t a, int64_t b) {
    return ((a % b) + b) % b;
}

ProgressBar* add_bar(Control* parent, double height, double ratio, Color fill_color,
                     const std::string& text, Label** text_out) {
    auto* bar = parent->add<ProgressBar>("Bar");
    bar->max_value = 1.0;
    bar->value = std::clamp(ratio, 0.0, 1.0);
    bar->custom_minimum_size = {0, height};
    bar->size_flags_horizontal = SIZE_EXPAND_FILL;
    bar->size_flags_vertical = SIZE_SHRINK_CENTER;
    bar->style_background = box({0.16, 0.16, 0.16, 1}, 4);
    bar->style_fill = box(fill_color, 4);
    bar->mouse_filter = MouseFilter::Ignore;
    auto* l = side_panel::add_label(bar, "Text", text, 13, UIUtils::LIGHT_TEXT, 3);
    l->horizontal_alignment = HAlign::Center;
    l->vertical_alignment = VAlign::Center;
    l->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    if (text_out) *text_out = l;
    return bar;
}

Label* add_side_label(HBoxContainer* row, const std::string& text, Color color) {
    auto* l = side_panel::add_label(row, "Side", text, 13, color, 2);
    l->custom_minimum_size = {SIDE_W, 0};
    l->horizontal_alignment = HAlign::Center;
    l->vertical_alignment = VAlign::Center;
    l->clip_text = true;
    return l;
}

Button* add_collect_button(HBoxContainer* row, const std::string& text, double height,
                           const std::string& pad_key) {
    auto* b = row->add<choice_frame::SecondFingerButton>(text, false);
    b->set_name("Collect");
    UIUtils::apply_button_style(b);
    b->style_normal = box(UIUtils::YELLOW, 6);
    b->style_hover = box(UIUtils::YELLOW.lerp({1, 1, 1, 1}, 0.2), 6);
    b->style_pressed = box(UIUtils::YELLOW.lerp({0, 0, 0, 1}, 0.2), 6);
    b->font_color = {0, 0, 0, 1};
    b->font_hover_color = {0, 0, 0, 1};
    b->font_pressed_color = {0, 0, 0, 1};
    b->font_size = 13;
    b->custom_minimum_size = {SIDE_W, height};
    b->size_flags_vertical = SIZE_SHRINK_CENTER;
    b->focus_mode = FocusMode::All;
    b->set_meta("pad_key", pad_key);
    return b;
}

}  // namespace

std::string quest_countdown_text(int64_t now, bool weekly,
                                 const std::function<std::string(const std::string&)>& tr) {
    const int64_t s = floor_mod(now, DAY);
    if (!weekly) {
        const int64_t left = DAY - s;
        return fill(tr("QUEST_DAILY_RESET"), {left / 3600, (left % 3600) / 60, left % 60});
    }
    const int64_t weekday = datetime_from_unix(now).weekday;
    int64_t days = floor_mod(8 - weekday, 7);
    if (days == 0) days = 7;
    const int64_t left = (days - 1) * DAY + DAY - s;
    return fill(tr("QUEST_WEEKLY_RESET"), {left / DAY, (left % DAY) / 3600, (left % 3600) / 60});
}

// ---------------------------------------------------------------------------------------------
// Opening

void Hud::_show_quest_overlay() {
    SidePanel* base = side_panel::begin(*this, std::make_unique<QuestPanel>(), t("QUESTS"));
    if (!base) return;
    auto* p = static_cast<QuestPanel*>(base);
    if (auto* rules = services_.find<MetaRules>()) rules->meta().quests.check_quest_reset();
    const double top = side_panel::header_top(*this);
    auto* tabs = p->add<HBoxContainer>("SubTabs");
    tabs->alignment = BoxAlignment::Center;
    tabs->separation = 10;
    tabs->mouse_filter = MouseFilter::Ignore;
    side_panel::place_band(tabs, top + 42, top + 78);
    PadInput* pad = services_.find<PadInput>();
    NodeRef<QuestPanel> pref(p);
    for (int sub : {0, 1}) {
        auto* b = tabs->add<Button>(t(sub == 0 ? "QUEST_DAILY" : "QUEST_WEEKLY"),
                                    sub == 0 ? "DailyTab" : "WeeklyTab");
        UIUtils::apply_button_style(b);
        b->custom_minimum_size = {140, 36};
        b->font_size = 16;
        b->focus_mode = FocusMode::All;
        b->set_meta("pad_key", sub == 0 ? "quest_daily" : "quest_weekly");
        b->pressed.connect(p->life, [this, pref, sub] {
            QuestPanel* q = pref.get();
            if (!q) return;
            save_.quest_sub_tab = sub;
            save_.save_data();
            q->refresh();
        });
        (sub == 0 ? p->daily_btn : p->weekly_btn) = b;
        if (pad) pad->register_control(b);
    }
    auto* cd = side_panel::add_label(p, "Countdown", "", 14, GREY, 2);
    cd->horizontal_alignment = HAlign::Center;
    side_panel::place_band(cd, top + 84, top + 104);
    p->countdown = cd;
    side_panel::finish(*this, p, top + 112, [this] { _toggle_quest_overlay(); });
    p->refresh();
}

// ---------------------------------------------------------------------------------------------
// The list

Quests* QuestPanel::quests() const {
    Hud* h = hud.get();
    auto* rules = h ? h->services().find<MetaRules>() : nullptr;
    return rules ? &rules->meta().quests : nullptr;
}

bool QuestPanel::weekly() const {
    Hud* h = hud.get();
    return h && h->services().get<SaveManager>().quest_sub_tab == 1;
}

void QuestPanel::style_sub_tabs() {
    const bool w = weekly();
    for (auto [ref, on] : {std::pair{daily_btn, !w}, std::pair{weekly_btn, w}}) {
        Button* b = ref.get();
        if (!b) continue;
        const StyleBoxFlat look =
            on ? box({0.3, 0.28, 0.12, 1}, 6, 1) : box(UIUtils::BUTTON_NORMAL, 6);
        b->style_normal = look;
        b->style_hover = on ? look : box(UIUtils::BUTTON_HOVER, 6);
        b->font_color = on ? UIUtils::YELLOW : UIUtils::LIGHT_TEXT;
        b->font_hover_color = b->font_color;
    }
}

void QuestPanel::refresh() {
    VBoxContainer* list = rows.get();
    Hud* h = hud.get();
    if (!list || !h) return;
    // A collect button may be the one whose press is running: rows go at the end of the frame.
    for (Control* c : child_controls(list)) {
        c->hide();
        c->queue_free();
    }
    quest_rows.clear();
    bonus_row = {};
    empty_line.reset();
    const bool w = weekly();
    style_sub_tabs();
    const SaveManager& save = h->services().get<SaveManager>();
    const std::vector<std::string>& ids = w ? save.weekly_quest_ids : save.daily_quest_ids;
    if (ids.empty()) {
        auto* l = side_panel::add_label(list, "Empty", "...", 16, GREY, 2);
        l->horizontal_alignment = HAlign::Center;
        empty_line = l;
        update_countdown();
        return;
    }
    for (const std::string& id : ids) add_quest_row(id, w);
    auto* gap = list->add<Control>("Gap");
    gap->custom_minimum_size = {0, 4};
    gap->mouse_filter = MouseFilter::Ignore;
    add_bonus_row(w);
    update_countdown();
}

void QuestPanel::add_quest_row(const std::string& id, bool w) {
    Hud* h = hud.get();
    Quests* q = quests();
    if (!h || !q) return;
    const std::optional<QuestDef> def = q->get_quest_def(id);
    const int64_t target = q->get_quest_target(id, w);
    const int64_t progress = std::min(q->get_quest_progress(id, w), target);
    const bool complete = q->is_quest_complete(id, w);
    const bool collected = q->is_quest_collected(id, w);
    const int64_t reward = w ? q->get_weekly_quest_reward() : q->get_daily_quest_reward();

    auto* card = rows->add<PanelContainer>("QuestRow");
    card->style = box({0.1, 0.1, 0.1, 0.9}, 6);
    card->style.set_content_margin_all(8);
    card->mouse_filter = MouseFilter::Ignore;
    auto* col = card->add<VBoxContainer>("Column");
    col->separation = 6;
    col->mouse_filter = MouseFilter::Ignore;
    Row r;
    r.id = id;
    r.row = card;
    const std::string name = def ? fill(h->t(std::string(def->name_key)), {target}) : id;
    auto* nl = side_panel::add_label(col, "Name", name, 16,
                                     complete ? UIUtils::YELLOW : UIUtils::LIGHT_TEXT, 2);
    nl->autowrap = Autowrap::Smart;
    nl->size_flags_horizontal = SIZE_EXPAND_FILL;
    r.name = nl;
    auto* line = col->add<HBoxContainer>("BarRow");
    line->separation = 8;
    line->mouse_filter = MouseFilter::Ignore;
    Label* bt = nullptr;
    r.bar =
        add_bar(line, 20, target > 0 ? double(progress) / double(target) : 0.0,
                complete ? UIUtils::YELLOW : DARK_GOLD, fill("%d / %d", {progress, target}), &bt);
    r.bar_text = bt;
    const std::string reward_text =
        fill(h->t("QUEST_REWARD_FMT"), {GameManager::fmt(double(reward))});
    if (collected) {
        r.side = add_side_label(line, h->t("QUEST_COLLECTED"), GREY);
    } else if (complete) {
        Button* b = add_collect_button(line, reward_text, 28, "quest_collect_" + id);
        NodeRef<QuestPanel> self(this);
        NodeRef<Button> bref(b);
        b->pressed.connect(life, [self, id, w, bref] {
            if (QuestPanel* p = self.get()) p->collect_quest(id, w, bref.get());
        });
        if (PadInput* pad = h->services().find<PadInput>()) pad->register_control(b);
        r.side = b;
        r.collect = b;
    } else {
        r.side = add_side_label(line, reward_text, GREY);
    }
    quest_rows.push_back(std::move(r));
}

void QuestPanel::add_bonus_row(bool w) {
    Hud* h = hud.get();
    Quests* q = quests();
    if (!h || !q) return;
    const SaveManager& save = h->services().get<SaveManager>();
    const int64_t threshold = w ? WEEKLY_BONUS_THRESHOLD : DAILY_BONUS_THRESHOLD;
    const int64_t done = q->get_completed_quest_count(w);
    const int64_t reward = w ? q->get_weekly_bonus_reward() : q->get_daily_bonus_reward();
    const bool collected = w ? save.weekly_quest_bonus_collected : save.daily_quest_bonus_collected;
    const int64_t shown = std::min(done, threshold);
    const bool reached = done >= threshold;

    auto* col = rows->add<VBoxContainer>("BonusRow");
    col->separation = 6;
    col->mouse_filter = MouseFilter::Ignore;
    auto* rule = col->add<ColorRect>(Color{0.45, 0.45, 0.45, 1}, "Line");
    rule->custom_minimum_size = {0, 1};
    rule->mouse_filter = MouseFilter::Ignore;
    auto* gap = col->add<Control>("Gap");
    gap->custom_minimum_size = {0, 4};
    gap->mouse_filter = MouseFilter::Ignore;
    auto* title =
        side_panel::add_label(col, "Title", h->t("QUEST_BONUS_TITLE"), 18, UIUtils::YELLOW, 2);
    title->horizontal_alignment = HAlign::Center;
    auto* line = col->add<HBoxContainer>("BarRow");
    line->separation = 8;
    line->mouse_filter = MouseFilter::Ignore;
    Row r;
    r.id = "bonus";
    r.row = col;
    Label* bt = nullptr;
    r.bar = add_bar(line, 22, threshold > 0 ? double(shown) / double(threshold) : 0.0,
                    reached ? UIUtils::YELLOW : DARK_GOLD,
                    fill(h->t("QUEST_BONUS_FMT"), {shown, threshold}), &bt);
    r.bar_text = bt;
    const std::string reward_text =
        fill(h->t("QUEST_REWARD_FMT"), {GameManager::fmt(double(reward))});
    if (collected) {
        r.side = add_side_label(line, h->t("QUEST_COLLECTED"), GREY);
    } else if (reached) {
        Button* b = add_collect_button(line, reward_text, 30, "quest_collect_bonus");
        NodeRef<QuestPanel> self(this);
        NodeRef<Button> bref(b);
        b->pressed.connect(life, [self, w, bref] {
            if (QuestPanel* p = self.get()) p->collect_bonus(w, bref.get());
        });
        if (PadInput* pad = h->services().find<PadInput>()) pad->register_control(b);
        r.side = b;
        r.collect = b;
    } else {
        r.side = add_side_label(line, reward_text, GREY);
    }
    bonus_row = std::move(r);
}

// ---------------------------------------------------------------------------------------------
// Collecting and the countdown

void QuestPanel::collect_quest(const std::string& id, bool w, Button* pressed) {
    Quests* q = quests();
    if (!q) return;
    const Rect r = pressed ? pressed->global_rect() : Rect{};
    const double paid = q->collect_quest(id, w);
    if (paid > 0) burst(r, 150);
    // Also when nothing reached a full balance: the quest is collected all the same.
    refresh();
}

void QuestPanel::collect_bonus(bool w, Button* pressed) {
    Quests* q = quests();
    if (!q) return;
    const Rect r = pressed ? pressed->global_rect() : Rect{};
    const double paid = q->collect_quest_bonus(w);
    if (paid > 0) burst(r, 300);
    refresh();
}

void QuestPanel::burst(Rect screen_rect, int count) {
    if (has_queued_ancestor()) return;
    const Rect mine = global_rect();
    ChoiceBurstFx::Params params{count, 0.4, 80, 250, 150, 300, 2, 5};
    const uint32_t seed = 0x51ed27u + uint32_t(bursts) * 7919u;
    auto fx = std::make_unique<ChoiceBurstFx>(
        Rect{screen_rect.position - mine.position, screen_rect.size}, params, seed);
    fx->set_name("CollectBurst");
    add_child(std::move(fx));
    ++bursts;
}

void QuestPanel::update_countdown() {
    Hud* h = hud.get();
    Label* l = countdown.get();
    if (!h || !l) return;
    const int64_t now = h->services().clock().unix_seconds();
    l->text = quest_countdown_text(now, weekly(), [h](const std::string& k) { return h->t(k); });
}

void QuestPanel::_process(double dt) {
    since_tick_ += dt;
    if (since_tick_ < 1.0) return;
    since_tick_ -= 1.0;
    update_countdown();
}

}  // namespace velk
