/*
 * Shows the daily or the weekly quests in a side panel and pays them out. `open` builds the
 * lasting frame of tabs and countdown, while `refresh` rebuilds the rows from the profile. Which
 * list is shown is kept in the save's `quest_sub_tab`, so a tab press writes it there and
 * refreshes. A collect press runs through the row's action to the quest rules, then plays a burst
 * if something was paid and refreshes. Between presses `_process` renews only the countdown.
 */
#include "hud/quest_panel.h"

#include <algorithm>

#include "engine/clock.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "hud/attack_choice_screen.h"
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

}  // namespace

// ---------------------------------------------------------------------------------------------
// Opening

QuestPanel* QuestPanel::open(HudPort& hud, Control* host, std::function<void()> toggle) {
    SidePanel* base = side_panel::begin(hud, host, std::make_unique<QuestPanel>(), hud.t("QUESTS"));
    if (!base) return nullptr;
    auto* p = static_cast<QuestPanel*>(base);
    Services& sv = hud.services();
    // Comes before the `refresh` at the end, so the first list is already built from the state
    // this check leaves.
    if (auto* rules = sv.find<MetaRules>()) rules->meta().quests.check_quest_reset();
    const double top = side_panel::header_top(hud);
    auto* tabs = p->add<HBoxContainer>("SubTabs");
    tabs->alignment = BoxAlignment::Center;
    tabs->separation = 10;
    tabs->mouse_filter = MouseFilter::Ignore;
    // The bands are stacked by hand from the header's top: tabs at 42 to 78, which is the 36 of a
    // tab button's height, the countdown at 84 to 104, and 112 handed to `finish`. A taller tab
    // needs the later numbers moved too.
    side_panel::place_band(tabs, top + 42, top + 78);
    PadInput* pad = sv.find<PadInput>();
    NodeRef<QuestPanel> pref(p);
    for (int sub : {0, 1}) {
        auto* b = tabs->add<Button>(hud.t(sub == 0 ? "QUEST_DAILY" : "QUEST_WEEKLY"),
                                    sub == 0 ? "DailyTab" : "WeeklyTab");
        UIUtils::apply_button_style(b);
        b->custom_minimum_size = {140, 36};
        b->font_size = 16;
        b->focus_mode = FocusMode::All;
        b->set_meta("pad_key", sub == 0 ? "quest_daily" : "quest_weekly");
        b->pressed.connect(p->life, [&sv, pref, sub] {
            QuestPanel* q = pref.get();
            if (!q) return;
            SaveManager& save = sv.get<SaveManager>();
            // Set before `refresh`, which learns through `weekly` which list to build and which
            // tab to light.
            save.quest_sub_tab = sub;
            save.save_data();
            q->refresh();
        });
        (sub == 0 ? p->daily_btn : p->weekly_btn) = b;
        if (pad) pad->register_control(b);
    }
    auto* cd = side_panel::add_label(p, "Countdown", "", 14, GREY, 2);
    cd->horizontal_alignment = HAlign::Center;
    side_panel::place_band(cd, top + 84, top + 104);
    p->countdown = cd;
    side_panel::finish(hud, p, top + 112, std::move(toggle));
    // Comes last because `refresh` gives up without `rows`, and because it writes into the tab
    // buttons and the countdown label stored above.
    p->refresh();
    return p;
}

// ---------------------------------------------------------------------------------------------
// The list

Quests* QuestPanel::quests() const {
    HudPort* h = hud();
    auto* rules = h ? h->services().find<MetaRules>() : nullptr;
    return rules ? &rules->meta().quests : nullptr;
}

bool QuestPanel::weekly() const {
    HudPort* h = hud();
    // Only 1 means weekly; any other stored value, or a panel without a HUD, counts as daily.
    return h && h->services().get<SaveManager>().quest_sub_tab == 1;
}

void QuestPanel::style_sub_tabs() {
    const bool w = weekly();
    for (auto [ref, on] : {std::pair{daily_btn, !w}, std::pair{weekly_btn, w}}) {
        Button* b = ref.get();
        if (!b) continue;
        const StyleBoxFlat look =
            on ? UIUtils::flat_box({0.3, 0.28, 0.12, 1}, 6, 1) : UIUtils::flat_box(UIUtils::BUTTON_NORMAL, 6);
        b->style_normal = look;
        // The chosen tab keeps its look under the pointer; only the other one lights up.
        b->style_hover = on ? look : UIUtils::flat_box(UIUtils::BUTTON_HOVER, 6);
        b->font_color = on ? UIUtils::YELLOW : UIUtils::LIGHT_TEXT;
        b->font_hover_color = b->font_color;
    }
}

void QuestPanel::refresh() {
    VBoxContainer* list = rows.get();
    HudPort* h = hud();
    Quests* q = quests();
    if (!list || !h || !q) return;
    const bool w = weekly();
    style_sub_tabs();
    QuestRowLook look;
    look.name_size = 16;
    look.side_size = 13;
    look.bonus_title_size = 18;
    // The row actions are called long after this function has returned, so they hold a reference
    // that can come up empty rather than a bare `this`.
    NodeRef<QuestPanel> self(this);
    PadInput* pad = h->services().find<PadInput>();
    QuestRowActions actions;
    actions.make_button = [pad](HBoxContainer* row, const std::string& text) {
        Button* b = row->add<choice_frame::SecondFingerButton>(text, false);
        if (pad) pad->register_control(b);
        return b;
    };
    actions.collect_quest = [self](const std::string& id, bool weekly, Button* b) {
        if (QuestPanel* p = self.get()) p->collect_quest(id, weekly, b);
    };
    actions.collect_bonus = [self](bool weekly, Button* b) {
        if (QuestPanel* p = self.get()) p->collect_bonus(weekly, b);
    };
    QuestList built = build_quest_list(list, *q, h->services().get<SaveManager>(), w,
                                       [h](const std::string& k) { return h->t(k); }, look, actions);
    // The kept rows are replaced together with the list, so that they speak of the buttons now on
    // screen and not of those from the build before.
    quest_rows = std::move(built.quests);
    bonus_row = std::move(built.bonus);
    empty_line = built.empty_line;
    update_countdown();
}

// ---------------------------------------------------------------------------------------------
// Collecting and the countdown

void QuestPanel::collect_quest(const std::string& id, bool w, Button* pressed) {
    Quests* q = quests();
    if (!q) return;
    // Measured before collecting, while the button is still in the list: `refresh` rebuilds the
    // rows, and the button may go with them. Without a button the burst starts from an empty
    // rectangle.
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
    // Each burst of a panel gets its own seed: the first uses the base number, the second that
    // plus 7919. The unsigned sum simply wraps round. A newly opened panel counts from zero and
    // repeats the same row of seeds.
    const uint32_t seed = 0x51ed27u + uint32_t(bursts) * 7919u;
    // The effect becomes a child of the panel, so the rectangle is turned from screen to panel
    // coordinates: a button at (130, 400) in a panel at (100, 50) gives (30, 350).
    auto fx = std::make_unique<ChoiceBurstFx>(
        Rect{screen_rect.position - mine.position, screen_rect.size}, params, seed);
    fx->set_name("CollectBurst");
    add_child(std::move(fx));
    ++bursts;
}

void QuestPanel::update_countdown() {
    HudPort* h = hud();
    Label* l = countdown.get();
    if (!h || !l) return;
    const int64_t now = h->services().clock().unix_seconds();
    l->text = quest_countdown_text(now, weekly(), [h](const std::string& k) { return h->t(k); });
}

void QuestPanel::_process(double dt) {
    since_tick_ += dt;
    if (since_tick_ < 1.0) return;
    // Takes off one second instead of setting zero, so the remainder counts on: 0.98 plus a frame
    // of 0.05 updates the text and leaves 0.03. After a long frame the left-over seconds bring an
    // update on each of the next frames, which does no harm, as the text is worked out from the
    // clock and not from this sum.
    since_tick_ -= 1.0;
    update_countdown();
}

}  // namespace velk
