/*
 * Builds the quests tab's controls once in the constructor and fills the row list anew after a
 * collection or a change of sub-tab. The choice between the two lists lives in the save manager
 * alone, so show_sub writes it first and the restyling and refresh then read it back through
 * weekly(). Row buttons call back into collect_quest or collect_bonus, which both end in
 * after_collect: the paid hook, the rebuild, then the collected hook. The pad, the input and the
 * quest rules are optional services, and without one of them the part that depends on it is left
 * out.
 */
#include "hub/quests_tab.h"

#include "engine/media/input.h"
#include "engine/services.h"
#include "profile/save_manager.h"
#include "rules/meta_quests.h"
#include "rules/meta_rules.h"
#include "text/tr.h"
#include "ui/pad_input.h"
#include "ui/ui_utils.h"

namespace velk {

namespace {

// Spans the tab's width between two heights from its top.
void band(Control* c, double top, double bottom) {
    // Both vertical anchors sit on the top edge, so the height is fixed at bottom minus top while
    // the width follows the tab, less 12 on either side.
    c->anchor_left = 0;
    c->anchor_right = 1;
    c->anchor_top = c->anchor_bottom = 0;
    c->offset_left = 12;
    c->offset_right = -12;
    c->offset_top = top;
    c->offset_bottom = bottom;
}

}  // namespace

QuestsTab::QuestsTab(HubPort& hub, Services& services, Hooks hooks)
    : Control("QuestsTabContent"), hub_(hub), services_(services), hooks_(std::move(hooks)) {
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    mouse_filter = MouseFilter::Ignore;
    auto tr = [this](const std::string& k) { return t(k); };
    // The bands below all count from here. With a safe area offset of 40, top is 56: the title
    // spans 56 to 88, the sub-tabs 96 to 132, the countdown 138 to 156, and the list starts at
    // 164.
    const double top = 16 + services.get<SaveManager>().safe_area_offset;

    Label* title = UIUtils::add_label(this, "Title", tr("QUESTS"), 22, UIUtils::YELLOW, 2);
    title->horizontal_alignment = HAlign::Center;
    band(title, top, top + 32);

    auto* subs = add<HBoxContainer>("SubTabs");
    subs->separation = 10;
    subs->mouse_filter = MouseFilter::Ignore;
    band(subs, top + 40, top + 76);
    PadInput* pad = services.find<PadInput>();
    // Daily is added first and so stands first in the row. The lambda copies w, so each button
    // keeps its own list.
    for (bool w : {false, true}) {
        auto* b = subs->add<Button>(tr(w ? "QUEST_WEEKLY" : "QUEST_DAILY"), w ? "WeeklyTab" : "DailyTab");
        UIUtils::apply_button_style(b);
        b->font_size = 13;
        b->size_flags_horizontal = SIZE_EXPAND_FILL;
        b->focus_mode = FocusMode::All;
        b->set_meta("pad_key", w ? "quest_weekly" : "quest_daily");
        b->pressed.connect(b->lifetime(), [this, w] { show_sub(w); });
        if (pad) pad->register_control(b);
        (w ? weekly_btn : daily_btn) = b;
    }

    Label* cd = UIUtils::add_label(this, "Countdown", "", 12, {0.7, 0.7, 0.7, 1}, 2);
    cd->horizontal_alignment = HAlign::Center;
    band(cd, top + 82, top + 100);
    countdown = cd;

    // The scroll area needs the input service by reference. Without it list stays unset and
    // refresh returns early.
    if (Input* in = services.find<Input>()) {
        auto* s = add<TouchScroll>(*in, "List");
        s->mouse_filter = MouseFilter::Pass;
        band(s, top + 108, 0);
        // band has put both vertical anchors at the top, so the bottom one is moved to the tab's
        // lower edge afterwards. The list then grows with the tab and ends 8 above that edge; the
        // 0 passed to band is replaced.
        s->anchor_bottom = 1;
        s->offset_bottom = -8;
        auto* rows_box = s->add<VBoxContainer>("Rows");
        rows_box->separation = 8;
        rows_box->mouse_filter = MouseFilter::Ignore;
        scroll = s;
        list = rows_box;
    }
    if (UIUtils* ui = services.find<UIUtils>()) ui->pin_to_column(this);
    // Lists that expired while the game was closed are rolled before they are shown.
    if (Quests* q = quests()) q->check_quest_reset();
    style_sub_buttons();
    refresh();
}

// Looked up at each use instead of being kept. It is null when there are no meta rules, and the
// callers then do nothing.
Quests* QuestsTab::quests() const {
    auto* rules = services_.find<MetaRules>();
    return rules ? &rules->meta().quests : nullptr;
}

bool QuestsTab::weekly() const { return services_.get<SaveManager>().quest_sub_tab != 0; }

// The choice has to be stored before the last two calls, since both ask weekly() for it.
void QuestsTab::show_sub(bool w) {
    SaveManager& save = services_.get<SaveManager>();
    save.quest_sub_tab = w ? 1 : 0;
    save.save_data();
    style_sub_buttons();
    refresh();
}

void QuestsTab::style_sub_buttons() {
    const bool w = weekly();
    for (auto [ref, on] : {std::pair{daily_btn, !w}, std::pair{weekly_btn, w}}) {
        Button* b = ref.get();
        if (!b) continue;
        // The order matters: the base style, then the grey normal box, then the highlight on the
        // chosen button, each laid over the one before. The font colour is set last for both
        // states, so the button that loses the choice also gets its light text back.
        UIUtils::apply_button_style(b);
        b->style_normal = UIUtils::flat_box({0.22, 0.22, 0.22, 1}, 6);
        if (on) HubPort::_highlight_button(b);
        b->font_color = b->font_hover_color = on ? UIUtils::YELLOW : UIUtils::LIGHT_TEXT;
    }
}

// Runs after every collection and sub-tab press, so the rows and their callbacks always belong to
// the list chosen at that moment.
void QuestsTab::refresh() {
    Quests* q = quests();
    if (!list || !q) return;
    PadInput* pad = services_.find<PadInput>();
    QuestRowActions actions;
    actions.make_button = [pad](HBoxContainer* row, const std::string& text) {
        Button* b = row->add<Button>(text);
        if (pad) pad->register_control(b);
        return b;
    };
    // The row callbacks hold a reference that is checked at the press, not a bare pointer, so a
    // press that arrives when the tab is gone does nothing.
    NodeRef<QuestsTab> self(this);
    actions.collect_quest = [self](const std::string& id, bool w, Button* b) {
        if (QuestsTab* t = self.get()) t->collect_quest(id, w, b);
    };
    actions.collect_bonus = [self](bool w, Button* b) {
        if (QuestsTab* t = self.get()) t->collect_bonus(w, b);
    };
    rows = build_quest_list(list.get(), *q, services_.get<SaveManager>(), weekly(),
                            [this](const std::string& k) { return t(k); }, QuestRowLook{},
                            actions);
    if (!rows.empty_line) update_countdown();
}

void QuestsTab::update_countdown() {
    Label* l = countdown.get();
    if (!l) return;
    l->text = quest_countdown_text(services_.clock().unix_seconds(), weekly(),
                                   [this](const std::string& k) { return t(k); });
}

// The list to collect from comes with the press as w, not from weekly(), so it is the one the row
// was built for.
void QuestsTab::collect_quest(const std::string& id, bool w, Button* pressed) {
    Quests* q = quests();
    if (!q) return;
    // Read before after_collect, whose refresh builds the rows anew; the burst needs the place
    // where the button stood. Without a button it is an empty rectangle.
    const Rect at = pressed ? pressed->global_rect() : Rect{};
    after_collect(q->collect_quest(id, w), at, QUEST_BURST);
}

void QuestsTab::collect_bonus(bool w, Button* pressed) {
    Quests* q = quests();
    if (!q) return;
    const Rect at = pressed ? pressed->global_rect() : Rect{};
    after_collect(q->collect_quest_bonus(w), at, BONUS_BURST);
}

// The collected hook comes last, whatever was paid, so it runs when the rows already show the new
// state.
void QuestsTab::after_collect(double paid, Rect at, int burst) {
    // A second press before the rebuild pays nothing and changes nothing; a press that a full
    // balance took nothing from still collected the quest, so the list shows it collected.
    if (paid > 0 && hooks_.paid) hooks_.paid(at, burst);
    refresh();
    if (hooks_.collected) hooks_.collected();
}

// Falls back to the bare key when the hub is gone, so a label then reads QUESTS instead of a
// translation.
std::string QuestsTab::t(const std::string& key) const {
    const HubPort* hub = hub_.get();
    return hub ? hub->t_key(key) : key;
}

}  // namespace velk
