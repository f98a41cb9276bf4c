/*
 * Fills a list with one card per quest and a closing bonus row, and words the time left until the
 * next reset. build_quest_list clears the list, takes the ids and the bonus flag from the save and
 * the targets, progress and completion from the quest rules, then builds each bar with add_bar and
 * the cell beside it with add_side. A press on a collect button only calls the caller's action;
 * the rows are not updated here, so showing a new state takes another build. The returned
 * QuestList refers to widgets that the list owns, and the next build queues them for freeing.
 */
#include "ui/quest_rows.h"

#include <algorithm>

#include "engine/clock.h"
#include "profile/save_manager.h"
#include "rules/meta_quests.h"
#include "rules/number_format.h"
#include "text/text_fill.h"
#include "ui/ui_utils.h"

namespace velk {

namespace {

constexpr Color GREY{0.6, 0.6, 0.6, 1};
constexpr Color DARK_GOLD{0.5, 0.45, 0.15, 1};
constexpr double SIDE_W = 90.0;
constexpr int64_t DAY = 86400;

// Remainder in 0..b-1 for a positive b, also when a is negative: for -1 and 7, % gives -1, adding
// 7 gives 6. The second % brings results that were already positive back under b.
int64_t floor_mod(int64_t a, int64_t b) { return ((a % b) + b) % b; }

// The bar runs from 0 to 1 whatever the quest's target is, so callers pass a ratio, and one
// outside that range is clamped. The text is a child of the bar stretched over it, which centres
// it on the fill. text_out is written unchecked and must not be null.
ProgressBar* add_bar(Control* parent, double height, double ratio, Color fill_color,
                     const std::string& text, double text_size, Label** text_out) {
    auto* bar = parent->add<ProgressBar>("Bar");
    bar->max_value = 1.0;
    bar->value = std::clamp(ratio, 0.0, 1.0);
    bar->custom_minimum_size = {0, height};
    bar->size_flags_horizontal = SIZE_EXPAND_FILL;
    bar->size_flags_vertical = SIZE_SHRINK_CENTER;
    bar->style_background = UIUtils::flat_box({0.15, 0.15, 0.15, 1}, 4);
    bar->style_fill = UIUtils::flat_box(fill_color, 4);
    bar->mouse_filter = MouseFilter::Ignore;
    Label* l = UIUtils::add_label(bar, "Text", text, text_size, UIUtils::LIGHT_TEXT, 3);
    l->horizontal_alignment = HAlign::Center;
    l->vertical_alignment = VAlign::Center;
    l->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    *text_out = l;
    return bar;
}

Label* add_side_label(HBoxContainer* row, const std::string& text, double size) {
    Label* l = UIUtils::add_label(row, "Side", text, size, GREY, 2);
    // The same minimum width as the collect button gets, so a label cell and a button cell start
    // from equal widths; text that does not fit is clipped.
    l->custom_minimum_size = {SIDE_W, 0};
    l->horizontal_alignment = HAlign::Center;
    l->vertical_alignment = VAlign::Center;
    l->clip_text = true;
    return l;
}

void style_collect(Button* b, double height, const std::string& pad_key) {
    b->set_name("Collect");
    // The shared style goes on first, so that the colours and sizes set below are the ones that
    // stay.
    UIUtils::apply_button_style(b);
    b->style_normal = UIUtils::flat_box(UIUtils::YELLOW, 6);
    b->style_hover = UIUtils::flat_box(UIUtils::YELLOW.lerp({1, 1, 1, 1}, 0.2), 6);
    b->style_pressed = UIUtils::flat_box(UIUtils::YELLOW.lerp({0, 0, 0, 1}, 0.2), 6);
    b->font_color = b->font_hover_color = b->font_pressed_color = {0, 0, 0, 1};
    b->font_size = 13;
    b->custom_minimum_size = {SIDE_W, height};
    b->size_flags_vertical = SIZE_SHRINK_CENTER;
    b->focus_mode = FocusMode::All;
    b->set_meta("pad_key", pad_key);
}

// The cell right of a bar: Collected, the collect button, or the reward in grey.
void add_side(QuestRow& r, HBoxContainer* line, bool collected, bool collectable,
              const std::string& reward_text, double button_h, const std::string& pad_key,
              const QuestRowLook& look, const QuestRowActions& actions,
              const std::function<std::string(const std::string&)>& tr,
              std::function<void(Button*)> on_press) {
    // Collected is tested first, since a collected quest is normally still complete and would
    // otherwise offer its button again. Without a make_button action a complete quest falls
    // through to the grey reward, which gives a list for display only.
    if (collected) {
        r.side = add_side_label(line, tr("QUEST_COLLECTED"), look.side_size);
    } else if (collectable && actions.make_button) {
        Button* b = actions.make_button(line, reward_text);
        style_collect(b, button_h, pad_key);
        // The handler holds a node reference instead of the raw pointer, and the connection ends
        // with the button's own lifetime.
        NodeRef<Button> bref(b);
        b->pressed.connect(b->lifetime(), [bref, on_press = std::move(on_press)] {
            if (on_press) on_press(bref.get());
        });
        r.side = b;
        r.collect = b;
    } else {
        r.side = add_side_label(line, reward_text, look.side_size);
    }
}

}  // namespace

// Days break at multiples of 86400 seconds of now. The time left is never 0: exactly on a daily
// break it reads 24 h 0 min 0 s, and one second before the next it reads 0, 0, 1.
std::string quest_countdown_text(int64_t now, bool weekly,
                                 const std::function<std::string(const std::string&)>& tr) {
    const int64_t s = floor_mod(now, DAY);
    if (!weekly) {
        const int64_t left = DAY - s;
        return fill(tr("QUEST_DAILY_RESET"), {left / 3600, (left % 3600) / 60, left % 60});
    }
    const int64_t weekday = datetime_from_unix(now).weekday;
    // Days until the next weekday 1, where the week turns. On weekday 3 at 06:00 this is 5; the
    // current day is partly spent, so left is 4 full days plus the 18 hours remaining today, shown
    // as 4, 18, 0.
    int64_t days = floor_mod(8 - weekday, 7);
    // On weekday 1 itself the week has just turned, so the next reset is a full 7 days after that
    // day's start.
    if (days == 0) days = 7;
    const int64_t left = (days - 1) * DAY + DAY - s;
    return fill(tr("QUEST_WEEKLY_RESET"), {left / DAY, (left % DAY) / 3600, (left % 3600) / 60});
}

QuestList build_quest_list(VBoxContainer* list, const Quests& q, const SaveManager& save, bool w,
                           const std::function<std::string(const std::string&)>& tr,
                           const QuestRowLook& look, const QuestRowActions& actions) {
    QuestList out;
    if (!list) return out;
    for (Control* c : child_controls(list)) {
        // The old rows stay in the tree until the queued free runs; hiding them keeps them from
        // showing beside the new ones.
        c->hide();
        c->queue_free();
    }
    const std::vector<std::string>& ids = w ? save.weekly_quest_ids : save.daily_quest_ids;
    if (ids.empty()) {
        Label* l = UIUtils::add_label(list, "Empty", "...", look.empty_size, GREY, 2);
        l->horizontal_alignment = HAlign::Center;
        out.empty_line = l;
        // With no ids neither quest cards nor the bonus row are built; only empty_line is set.
        return out;
    }

    const int64_t quest_reward = w ? q.get_weekly_quest_reward() : q.get_daily_quest_reward();
    const std::string quest_reward_text =
        fill(tr("QUEST_REWARD_FMT"), {fmt(double(quest_reward))});
    for (const std::string& id : ids) {
        const std::optional<QuestDef> def = q.get_quest_def(id);
        const int64_t target = q.get_quest_target(id, w);
        // Capped for display: 12 of 10 shows as 10 / 10. Completion is asked of the rules
        // separately and does not depend on this value.
        const int64_t progress = std::min(q.get_quest_progress(id, w), target);
        const bool complete = q.is_quest_complete(id, w);

        auto* card = list->add<PanelContainer>("QuestRow");
        card->style = UIUtils::flat_box({0.1, 0.1, 0.1, 0.9}, 6);
        card->style.set_content_margin_all(8);
        card->mouse_filter = MouseFilter::Ignore;
        auto* col = card->add<VBoxContainer>("Column");
        col->separation = 6;
        col->mouse_filter = MouseFilter::Ignore;
        QuestRow r;
        r.id = id;
        r.row = card;
        // An id of another version's pool has no name of ours: it shows as it is stored.
        const std::string name = def ? fill(tr(std::string(def->name_key)), {target}) : id;
        Label* nl = UIUtils::add_label(col, "Name", name, look.name_size,
                                       complete ? UIUtils::YELLOW : UIUtils::LIGHT_TEXT, 2);
        nl->autowrap = Autowrap::Smart;
        nl->size_flags_horizontal = SIZE_EXPAND_FILL;
        r.name = nl;
        auto* line = col->add<HBoxContainer>("BarRow");
        line->separation = 8;
        line->mouse_filter = MouseFilter::Ignore;
        Label* bt = nullptr;
        // The casts keep 3 of 4 at 0.75 where integer division would give 0; a target of 0 gives
        // an empty bar instead of a division by zero.
        r.bar = add_bar(line, 20, target > 0 ? double(progress) / double(target) : 0.0,
                        complete ? UIUtils::YELLOW : DARK_GOLD,
                        fill("%d / %d", {progress, target}), look.bar_text_size, &bt);
        r.bar_text = bt;
        // Captures copies of the action and the id, because the press comes long after this loop
        // and the actions argument may be gone.
        auto on_press = [collect = actions.collect_quest, id, w](Button* b) {
            if (collect) collect(id, w, b);
        };
        add_side(r, line, q.is_quest_collected(id, w), complete, quest_reward_text,
                 look.collect_height, "quest_collect_" + id, look, actions, tr, on_press);
        out.quests.push_back(std::move(r));
    }
    auto* gap = list->add<Control>("Gap");
    gap->custom_minimum_size = {0, 4};
    gap->mouse_filter = MouseFilter::Ignore;

    const int64_t threshold = w ? WEEKLY_BONUS_THRESHOLD : DAILY_BONUS_THRESHOLD;
    const int64_t done = q.get_completed_quest_count(w);
    const int64_t bonus_reward = w ? q.get_weekly_bonus_reward() : q.get_daily_bonus_reward();
    const bool collected = w ? save.weekly_quest_bonus_collected : save.daily_quest_bonus_collected;
    // Only the shown count is capped; reached compares the real one. With a threshold of 3 and 5
    // quests done the bar reads 3 of 3 and is full.
    const int64_t shown = std::min(done, threshold);
    const bool reached = done >= threshold;

    auto* col = list->add<VBoxContainer>("BonusRow");
    col->separation = 6;
    col->mouse_filter = MouseFilter::Ignore;
    auto* rule = col->add<ColorRect>(Color{0.3, 0.3, 0.3, 1}, "Line");
    rule->custom_minimum_size = {0, 1};
    rule->mouse_filter = MouseFilter::Ignore;
    auto* gap2 = col->add<Control>("Gap");
    gap2->custom_minimum_size = {0, 4};
    gap2->mouse_filter = MouseFilter::Ignore;
    Label* title =
        UIUtils::add_label(col, "Title", tr("QUEST_BONUS_TITLE"), look.bonus_title_size, UIUtils::YELLOW, 2);
    title->horizontal_alignment = HAlign::Center;
    auto* line = col->add<HBoxContainer>("BarRow");
    line->separation = 8;
    line->mouse_filter = MouseFilter::Ignore;
    // Filled in place in the result, unlike the quest rows, which are built locally and moved in.
    QuestRow& r = out.bonus;
    r.id = "bonus";
    r.row = col;
    Label* bt = nullptr;
    r.bar = add_bar(line, 22, threshold > 0 ? double(shown) / double(threshold) : 0.0,
                    reached ? UIUtils::YELLOW : DARK_GOLD,
                    fill(tr("QUEST_BONUS_FMT"), {shown, threshold}), look.bar_text_size, &bt);
    r.bar_text = bt;
    auto on_press = [collect = actions.collect_bonus, w](Button* b) {
        if (collect) collect(w, b);
    };
    // Here reached plays the part that complete has for a quest, so the bonus can be collected
    // from the threshold on, even with quests still open.
    add_side(r, line, collected, reached,
             fill(tr("QUEST_REWARD_FMT"), {fmt(double(bonus_reward))}),
             look.bonus_collect_height, "quest_collect_bonus", look, actions, tr, on_press);
    return out;
}

}  // namespace velk
