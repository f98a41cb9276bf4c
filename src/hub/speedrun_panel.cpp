/*
 * Drives the hub's speedrun button and its popups from the state string that `Speedrun` reports. A
 * press leads out of the profile, to the rules or to the board; the rules popup sends a start
 * request whose status comes back to `on_start_reply`, and an entry or exit that succeeds ends in
 * `reload_hub`. `update` rewrites the texts that count down and raises the time-up popup once.
 * `fill_board` draws the board from `Speedrun::board`, first when the popup opens and again when
 * `board_updated` fires. Widgets the panel returns to later are held by `NodeRef` and tested for
 * null, because the scene tree can drop them in between.
 */
#include "hub/speedrun_panel.h"

#include "engine/media/input.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "engine/strings.h"
#include "engine/ui/widgets.h"
#include "online/firebase.h"
#include "online/speedrun.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "rules/scaling.h"
#include "text/text_fill.h"
#include "text/tr.h"
#include "ui/audio_manager.h"
#include "ui/pad_input.h"
#include "ui/ranking_rows.h"
#include "ui/touch_scroll.h"
#include "ui/ui_utils.h"

namespace velk {

namespace hub {

// Splits the id at its dashes and drops the first part. "2026-03-05" becomes "3/5" for "en",
// without padding, and "05/03" for "de", padded to two digits.
std::string speedrun_date_text(const std::string& week, const std::string& lang) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t dash = week.find('-', start);
        // The piece after the last dash has no end mark, so a length of `npos` takes the rest of
        // the text.
        parts.push_back(
            week.substr(start, dash == std::string::npos ? std::string::npos : dash - start));
        if (dash == std::string::npos) break;
        start = dash + 1;
    }
    // Only a text with exactly two dashes counts as a date; an empty text splits into one empty
    // part and is returned as it came.
    if (parts.size() != 3) return week;
    auto number = [](const std::string& s) -> int64_t {
        try {
            return std::stoll(s);
        } catch (...) {
            // `stoll` throws when no digits lead the text or the value overflows. Such a part
            // counts as 0, so "2026-xx-05" reads "0/5" in English.
            return 0;
        }
    };
    const int64_t month = number(parts[1]), day = number(parts[2]);
    if (lang == "en" || lang == "ja" || lang == "zh" || lang == "ko")
        return fill("%d/%d", {month, day});
    return fill("%02d/%02d", {day, month});
}

std::array<int64_t, 5> speedrun_board_limits(const Json& board) {
    // The computed limits come first, so that a reply without usable bands still yields a full set
    // of five.
    std::array<int64_t, 5> limits = Speedrun::band_limits(json_int(board, "total"));
    const Json* bands = json_find(board, "bands");
    // Bands are matched by index alone, so a list of any other length is ignored as a whole.
    if (bands && bands->is_array() && bands->size() == limits.size())
        for (size_t i = 0; i < limits.size(); ++i) {
            const Json& b = (*bands)[i];
            // An entry that lacks `limit` keeps the computed value at its place.
            if (b.is_object() && json_find(b, "limit")) limits[i] = json_int(b, "limit", limits[i]);
        }
    return limits;
}

// Relies on limits that do not fall from one band to the next, since the first one that reaches
// the rank wins. With limits {1, 5, 10, 25, 50}, rank 7 passes 1 and 5 and stops at 10, the third
// band; rank 51 passes them all and gets "rest".
std::string speedrun_band_of(int64_t rank, const std::array<int64_t, 5>& limits) {
    for (size_t i = 0; i < Speedrun::BANDS.size(); ++i)
        if (limits[i] >= rank) return std::string(Speedrun::BANDS[i].id);
    return "rest";
}

}  // namespace hub

namespace {
const Color WHITE{1, 1, 1, 1};
const Color DATE_GREY{0.7, 0.7, 0.7, 1};

StyleBoxFlat box(Color fill, double border = 0) {
    StyleBoxFlat s;
    s.bg_color = fill;
    s.set_border_width_all(border);
    s.border_color = UIUtils::YELLOW;
    s.set_corner_radius_all(4);
    s.content_margin = {8, 0, 8, 0};
    return s;
}

// Ownership of the button moves to `parent`; the returned pointer is borrowed and is meant for
// connecting the press right away.
Button* add_button(VBoxContainer* parent, const UIUtils& ui, const std::string& name,
                   const std::string& text, Vec2 size, double font, bool yellow) {
    auto b = ui.make_button(text, size, font);
    b->set_name(name);
    b->size_flags_horizontal = SIZE_SHRINK_CENTER;
    b->focus_mode = FocusMode::All;
    if (yellow) b->font_color = b->font_hover_color = UIUtils::YELLOW;
    return static_cast<Button*>(parent->add_child(std::move(b)));
}
}  // namespace

// `save_` is initialised from `services_`, so `services_` has to stay declared before it.
// `Speedrun` and `Firebase` are looked up with `find` and may be null, which is why the methods
// test them.
SpeedrunPanel::SpeedrunPanel(HubPort& hub)
    : hub_(hub), services_(hub.services()), save_(services_.get<SaveManager>()) {
    sr_ = services_.find<Speedrun>();
    fb_ = services_.find<Firebase>();
    // The hub and its tree are looked up when the function is called, not here; with the hub gone
    // or outside a tree the call does nothing.
    reload_hub = [this] {
        HubPort* h = hub_.get();
        if (SceneTree* tree = h ? h->root().tree() : nullptr) tree->change_scene(HubPort::SCENE_PATH);
    };
}

// Falls back to the raw key once the hub is gone.
std::string SpeedrunPanel::t(const std::string& key) const {
    const HubPort* hub = hub_.get();
    return hub ? hub->t_key(key) : key;
}

Label* SpeedrunPanel::label(VBoxContainer* col, const std::string& name, const std::string& text,
                            double size, Color color) {
    Label* l = UIUtils::add_label(col, name, text, size, color);
    l->horizontal_alignment = HAlign::Center;
    l->autowrap = Autowrap::Smart;
    l->size_flags_horizontal = SIZE_SHRINK_CENTER;
    services_.get<UIUtils>().wrap_label(l, 460);
    // The floor comes after `wrap_label`, so that a short text still gets a column 330 wide.
    if (l->custom_minimum_size.x < 330) l->custom_minimum_size.x = 330;
    return l;
}

// ---------------------------------------------------------------------------------------------
// The button

void SpeedrunPanel::build_button(Control* nav, double top) {
    // Cleared before the early returns, so that a row built without the button leaves no reference
    // to an earlier one.
    btn_.reset();
    banner_.reset();
    if (!sr_ || !nav) return;
    const bool in_profile = save_.speedrun_active;
    // Inside the profile this button is the way out, so it is built even when the event does not
    // count as unlocked.
    if (!in_profile && !sr_->is_unlocked()) return;
    auto* b = nav->add<Button>("", "SpeedrunBtn");
    // The scaled height is cut to a whole number, as is the font size below: at a scale of 1.25 a
    // font of 11 would be 13.75 and become 13.
    const double h = double(int64_t(28 * HubPort::NAV_BTN_SCALE));
    b->offset_left = 10;
    b->offset_right = 10 + BTN_W;
    b->offset_top = top;
    b->offset_bottom = top + h;
    b->font_size = double(int64_t(11 * HubPort::NAV_BTN_SCALE));
    b->font_color = in_profile ? UIUtils::LIGHT_TEXT : UIUtils::YELLOW;
    b->font_hover_color = b->font_color;
    b->font_pressed_color = {0, 0, 0, 1};
    b->style_normal = box({0.16, 0.14, 0.04, 1}, 2);
    b->focus_style = b->style_normal;
    b->style_hover = box({0.26, 0.22, 0.06, 1}, 2);
    b->style_pressed = box(UIUtils::YELLOW, 2);
    b->focus_mode = FocusMode::All;
    b->set_clip_contents(true);
    // The connection is tied to the button's lifetime, not the panel's, so the panel has to stay
    // alive as long as the button can be pressed.
    b->pressed.connect(b->lifetime(), [this] { on_button_pressed(); });
    btn_ = b;
    if (in_profile) {
        b->text = t("SPEEDRUN_LEAVE");
        Label* l = UIUtils::add_label(nav, "SpeedrunBanner", "", 17, UIUtils::YELLOW, 4);
        l->offset_left = 12;
        l->offset_right = 12 + 400;
        l->offset_top = top + h + 4;
        l->offset_bottom = top + h + 4 + 24;
        banner_ = l;
    }
    // Fills the texts at once, so the banner does not stand empty until the next frame. In a
    // profile whose run has ended this call can already raise the time-up popup.
    update();
}

// A state other than "running", "finished" and "closed" gets the plain label. "finished" splits
// further: the next attempt's number while a retry is left, otherwise the best level reached.
std::string SpeedrunPanel::button_text() const {
    if (!sr_) return "";
    const std::string state = sr_->state();
    if (state == "running")
        return fill(t("SPEEDRUN_BTN_RUNNING_FMT"), {Speedrun::fmt_clock(sr_->remaining_s())});
    if (state == "finished") {
        if (sr_->can_retry())
            return fill(t("SPEEDRUN_BTN_RETRY_FMT"), {sr_->next_attempt(), sr_->attempts_max()});
        return fill(t("SPEEDRUN_BTN_DONE_FMT"), {GameManager::fmt_score(sr_->best_level())});
    }
    if (state == "closed")
        return fill(t("SPEEDRUN_BTN_CLOSED_FMT"), {sr_->fmt_long(sr_->next_week_in_s())});
    return t("SPEEDRUN_BTN");
}

void SpeedrunPanel::update() {
    Button* b = btn_.get();
    if (!b || !sr_) return;
    // Inside the profile the button keeps its leave text, so this branch returns before the button
    // text and the board's status line are touched.
    if (save_.speedrun_active) {
        if (Label* l = banner_.get()) {
            const std::string text = sr_->title() + "  " + Speedrun::fmt_clock(sr_->remaining_s());
            if (l->text != text) l->text = text;
        }
        // Any state but "running" counts as the end. `timeup_shown` keeps the following frames
        // from opening the popup again.
        if (sr_->state() != "running" && !timeup_shown) on_time_up();
        return;
    }
    update_status_lbl();
    const std::string text = button_text();
    if (b->text != text) b->text = text;
}

void SpeedrunPanel::on_button_pressed() {
    HubPort* hub = hub_.get();
    // While a reward is standing or due the press is dropped before the sound plays.
    if (!hub || hub->reward_standing() || hub->reward_due_now()) return;
    if (save_.selection_sounds_enabled)
        if (auto* audio = services_.find<AudioManager>()) audio->play_sfx("pickup", 1.0, 1.2);
    if (save_.speedrun_active) return leave();
    if (!sr_) return;
    // The rules open only when an attempt can be launched; a running, closed or used-up event goes
    // to the board.
    if (sr_->state() == "available" || sr_->can_retry())
        show_rules_popup();
    else
        show_board_popup();
}

// ---------------------------------------------------------------------------------------------
// Rules and launch

void SpeedrunPanel::show_rules_popup() {
    HubPort* hub = hub_.get();
    if (!hub) return;
    if (!sr_) return;
    // Read once and also captured by the start button, so the texts shown and the request sent
    // agree even if the state changes while the popup is open.
    const bool retry = sr_->can_retry();
    const UIUtils& ui = services_.get<UIUtils>();
    const std::string title = sr_->today_title();
    VBoxContainer* col = hub->_make_popup(title);
    col->separation = 14;
    if (retry) label(col, "Result", sr_->result_text(), 15, WHITE);
    Input* in = services_.find<Input>();
    // `TouchScroll` needs the input service; without it a plain scroll container of the same name
    // takes its place.
    ScrollContainer* scroll =
        in ? static_cast<ScrollContainer*>(col->add<TouchScroll>(*in, "Rules"))
           : col->add<ScrollContainer>("Rules");
    // On a retry the result line stands above the rules, so the scroll area gives up 110 of its
    // 400 in height.
    scroll->custom_minimum_size = {380, retry ? 290.0 : 400.0};
    scroll->size_flags_horizontal = SIZE_SHRINK_CENTER;
    scroll->mouse_filter = MouseFilter::Pass;
    auto* inner = scroll->add<VBoxContainer>("Text");
    inner->size_flags_horizontal = SIZE_EXPAND_FILL;
    inner->mouse_filter = MouseFilter::Ignore;
    Label* rules =
        UIUtils::add_label(inner, "RulesText",
                           sr_->rules_text(title) + "\n\n" +
                               sr_->bonus_text(sr_->today_variant(), sr_->today_altered()) +
                               "\n\n" + sr_->rewards_text(),
                           15, UIUtils::LIGHT_TEXT);
    rules->autowrap = Autowrap::Smart;
    rules->custom_minimum_size = {360, 0};
    label(col, "LaunchLeft",
          fill(t("SPEEDRUN_LAUNCH_LEFT_FMT"), {sr_->fmt_long(sr_->launch_left_s())}), 15,
          UIUtils::YELLOW);
    auto* row = col->add<HBoxContainer>("Launch");
    row->separation = 16;
    row->alignment = BoxAlignment::Center;
    row->mouse_filter = MouseFilter::Ignore;
    auto later = ui.make_button(t("SPEEDRUN_LATER"), {140, 44}, 16);
    later->set_name("LaterBtn");
    later->focus_mode = FocusMode::All;
    auto* later_btn = static_cast<Button*>(row->add_child(std::move(later)));
    later_btn->pressed.connect(later_btn->lifetime(), [this] {
        if (HubPort* h = hub_.get()) h->_close_popup();
    });
    auto start = ui.make_button(
        retry ? fill(t("SPEEDRUN_RETRY_FMT"), {sr_->next_attempt(), sr_->attempts_max()})
              : t("SPEEDRUN_START"),
        {retry ? 200.0 : 140.0, 44}, 16);
    start->set_name("StartBtn");
    start->font_color = start->font_hover_color = UIUtils::YELLOW;
    start->focus_mode = FocusMode::All;
    auto* start_btn = static_cast<Button*>(row->add_child(std::move(start)));
    // The handler goes through a reference rather than the raw pointer, so it can tell when the
    // button is gone.
    NodeRef<Button> start_ref(start_btn);
    start_btn->pressed.connect(start_btn->lifetime(), [this, start_ref, retry] {
        Button* sb = start_ref.get();
        if (!sb || sb->disabled || !sr_) return;
        // Disabled before the request goes out, so that a second press cannot send another one
        // while the first is waiting.
        sb->disabled = true;
        sb->text = t("SPEEDRUN_CONNECTING");
        // The reply holds the token weakly: it does not prolong the token's life, and it can test
        // whether the panel still exists before it touches `this`.
        std::weak_ptr<int> alive = alive_;
        sr_->request_start(
            [this, alive](const std::string& status) {
                if (!alive.expired()) on_start_reply(status);
            },
            retry, alive_);
    });
    if (auto* pad = services_.find<PadInput>()) pad->register_control(start_btn, true);
    Button* board = add_button(col, ui, "BoardYesterdayBtn", t("SPEEDRUN_BOARD_YESTERDAY"),
                               {240, 40}, 14, false);
    board->pressed.connect(board->lifetime(), [this] { show_board_popup(); });
}

void SpeedrunPanel::on_start_reply(const std::string& status) {
    HubPort* hub = hub_.get();
    // The answer arrives later, when the hub may already have been left; it is then dropped.
    if (!hub || !hub->root().is_inside_tree() || !sr_) return;
    // "running" is treated like "started": either way there is a run to enter, and the hub is
    // loaded anew for it.
    if (status == "started" || status == "running") {
        hub->_close_popup();
        if (reload_hub) reload_hub();
    } else if (status == "finished") {
        // If an attempt is left, the rules popup is built again, this time with the result and the
        // retry button.
        if (sr_->can_retry())
            show_rules_popup();
        else
            show_info_popup(sr_->title(), sr_->result_text());
    } else if (status == "closed") {
        show_info_popup(t("SPEEDRUN_BTN"),
                        fill(t("SPEEDRUN_CLOSED_FMT"), {sr_->fmt_long(sr_->next_week_in_s())}));
    } else if (status == "offline") {
        show_info_popup(t("SPEEDRUN_BTN"), t("SPEEDRUN_NEED_ONLINE"));
    } else if (status == "sync") {
        show_info_popup(t("SPEEDRUN_BTN"), t("SPEEDRUN_WAIT_SYNC"));
    } else if (status == "disabled") {
        show_info_popup(t("SPEEDRUN_BTN"), t("SPEEDRUN_DISABLED"));
    } else {
        // An unknown status closes the popup, so the disabled "connecting" button does not stay on
        // screen.
        hub->_close_popup();
    }
}

void SpeedrunPanel::show_info_popup(const std::string& title, const std::string& text) {
    HubPort* hub = hub_.get();
    if (!hub) return;
    VBoxContainer* col = hub->_make_popup(title);
    label(col, "InfoText", text);
    hub->_add_popup_close(col);
}

// ---------------------------------------------------------------------------------------------
// Board

void SpeedrunPanel::show_board_popup(const std::string& week) {
    HubPort* hub = hub_.get();
    if (!hub) return;
    if (!sr_) return;
    const UIUtils& ui = services_.get<UIUtils>();
    VBoxContainer* col = hub->_make_popup(t("SPEEDRUN_BTN"));
    col->separation = 12;
    // The "available" state builds no status line, so the reference to an earlier popup's label
    // must not survive for `update_status_lbl` to write to.
    status_lbl_.reset();
    const std::string state = sr_->state();
    if (state != "available") {
        // A closed event has no current title to show; its status line gives the time until the
        // next one.
        if (state != "closed") label(col, "ModeTitle", sr_->title(), 17, UIUtils::YELLOW);
        status_lbl_ = label(col, "Status", "");
        update_status_lbl();
        if (state == "running") {
            Button* resume =
                add_button(col, ui, "ResumeBtn", t("SPEEDRUN_RESUME"), {240, 44}, 16, true);
            resume->pressed.connect(resume->lifetime(), [this] { on_resume_pressed(); });
            if (auto* pad = services_.find<PadInput>()) pad->register_control(resume, true);
        }
        auto* sep = col->add<ColorRect>(Color{1, 1, 1, 0.15}, "Separator");
        sep->custom_minimum_size = {300, 1};
        sep->size_flags_horizontal = SIZE_SHRINK_CENTER;
        sep->mouse_filter = MouseFilter::Ignore;
    }
    auto* head = col->add<VBoxContainer>("BoardHead");
    head->separation = 4;
    head->mouse_filter = MouseFilter::Ignore;
    head_ = head;
    Input* in = services_.find<Input>();
    ScrollContainer* scroll =
        in ? static_cast<ScrollContainer*>(col->add<TouchScroll>(*in, "Board"))
           : col->add<ScrollContainer>("Board");
    // Without the status part above it the list is 80 taller.
    scroll->custom_minimum_size = {400, state == "available" ? 440.0 : 360.0};
    scroll->size_flags_horizontal = SIZE_SHRINK_CENTER;
    scroll->show_scroll_bar = false;
    scroll->mouse_filter = MouseFilter::Pass;
    auto* rows = scroll->add<VBoxContainer>("Rows");
    rows->separation = 3;
    rows->size_flags_horizontal = SIZE_EXPAND_FILL;
    rows->mouse_filter = MouseFilter::Ignore;
    box_ = rows;
    hub->_add_popup_close(col);
    // Connected once, however often the popup opens, or each update would fill the board several
    // times. `disconnect` clears the flag along with the lifetime, so a later opening connects
    // again.
    if (!board_connected_) {
        board_connected_ = true;
        sr_->board_updated.connect(life_, [this] { fill_board(); });
    }
    // `head_` and `box_` are set by now, so an update signalled from within the fetch would find
    // them. The fill that follows shows the board already held, or the loading note while the
    // fetch is pending.
    sr_->fetch_board(false, week);
    fill_board();
}

void SpeedrunPanel::on_resume_pressed() {
    HubPort* hub = hub_.get();
    if (!hub || !sr_) return;
    // A non-empty blocker means the profile cannot be entered yet, and the player is asked to wait
    // instead.
    if (!sr_->entry_blocker().empty())
        return show_info_popup(t("SPEEDRUN_BTN"), t("SPEEDRUN_WAIT_SYNC"));
    if (sr_->resume()) {
        hub->_close_popup();
        if (reload_hub) reload_hub();
    } else {
        // A resume that fails draws the popup again, from whatever state holds by now.
        show_board_popup();
    }
}

void SpeedrunPanel::update_status_lbl() {
    Label* l = status_lbl_.get();
    // A closed popup may still be waiting for deletion, with its label reachable; such a label is
    // left alone.
    if (!l || l->has_queued_ancestor() || !sr_) return;
    const std::string state = sr_->state();
    std::string text;
    if (state == "running") {
        text = fill(t("SPEEDRUN_RUNNING_FMT"), {Speedrun::fmt_clock(sr_->remaining_s()),
                                                GameManager::fmt_score(sr_->best_level())});
        // The attempt line appears only if the event allows more than one. The number is capped,
        // so attempt 4 with a maximum of 3 reads as 3 of 3.
        if (sr_->attempts_max() > 1)
            text = fill(t("SPEEDRUN_ATTEMPT_FMT"),
                        {std::min(sr_->attempt_n(), sr_->attempts_max()), sr_->attempts_max()}) +
                   "\n" + text;
    } else if (state == "closed") {
        text = fill(t("SPEEDRUN_CLOSED_FMT"), {sr_->fmt_long(sr_->next_week_in_s())});
    } else if (sr_->can_retry()) {
        text = sr_->result_text();
    } else {
        text = fill(t("SPEEDRUN_TODAY_DONE_FMT"), {GameManager::fmt_score(sr_->best_level())}) +
               "\n" + fill(t("SPEEDRUN_RESULTS_IN_FMT"), {sr_->fmt_long(sr_->next_week_in_s())});
    }
    // This runs each frame outside the profile, so the wrapping is redone only when the text
    // differs.
    if (l->text != text) {
        l->text = text;
        services_.get<UIUtils>().wrap_label(l, 460);
        if (l->custom_minimum_size.x < 330) l->custom_minimum_size.x = 330;
    }
}

void SpeedrunPanel::add_shards_line() {
    VBoxContainer* head = head_.get();
    if (!SPEEDRUN_SHARDS_ENABLED || !head || !sr_) return;
    label(head, "Shards", sr_->shards_status_now(), 14, UIUtils::YELLOW);
}

// Rebuilds the header and the rows from scratch. Both must belong to a popup that is still open,
// because the update signal can arrive after it was closed.
void SpeedrunPanel::fill_board() {
    VBoxContainer* head = head_.get();
    VBoxContainer* rows = box_.get();
    if (!head || !rows || head->has_queued_ancestor() || !sr_) return;
    for (Control* list : {static_cast<Control*>(head), static_cast<Control*>(rows)})
        for (auto& c : list->children()) {
            // `queue_free` deletes later, so the old entries are hidden first or they would stand
            // beside the new ones until then. Deferring also keeps the child list intact while it
            // is walked.
            if (auto* ctl = dynamic_cast<Control*>(c.get())) ctl->set_visible(false);
            c->queue_free();
        }
    const Json& board = sr_->board;
    const std::string status = json_str(board, "status");
    if (status != "ok") {
        std::string text;
        // Pending is asked first, so a new fetch after an offline reply shows loading rather than
        // the old failure.
        if (sr_->board_pending())
            text = t("PVP_POOL_LOADING");
        else if (status == "offline")
            text = t("PROMO_NO_CONNECTION");
        else
            text = fill(t("SPEEDRUN_BOARD_NEXT_FMT"), {sr_->fmt_long(sr_->next_week_in_s())});
        label(head, "BoardNote", text);
        add_shards_line();
        return;
    }
    const std::string week = json_str(board, "week");
    label(head, "BoardTitle",
          t(Speedrun::title_key(json_str(board, "variant"), json_bool(board, "altered"))), 17,
          UIUtils::YELLOW);
    const Tr* tr = services_.find<Tr>();
    label(head, "BoardDate",
          week == sr_->last_week() ? t("SPEEDRUN_BOARD_YESTERDAY")
                                   : fill(t("SPEEDRUN_BOARD_OF_FMT"),
                                          {hub::speedrun_date_text(week, tr ? tr->lang() : "en")}),
          13, DATE_GREY);
    const int64_t total = json_int(board, "total");
    const Json* top = json_find(board, "top");
    if (total <= 0 || !top || !top->is_array() || top->empty()) {
        label(head, "BoardEmpty", t("SPEEDRUN_BOARD_EMPTY"));
        add_shards_line();
        return;
    }
    const Json* me = json_find(board, "me");
    const bool me_record = me && me->is_object();
    // Rank 0 stands for no place of one's own, whether the record is missing or holds no rank. A
    // rank above 0 thus implies that `me` can be read below.
    const int64_t my_rank = me_record ? json_int(*me, "rank") : 0;
    if (my_rank > 0)
        label(head, "OwnPlace",
              fill(t("PVP_RANK_FMT"), {my_rank, total}) + "\n" +
                  sr_->band_label(json_str(*me, "band", "rest")),
              18, WHITE);
    else
        label(head, "OwnPlace", t("SPEEDRUN_BOARD_NOT_PLAYED"), 13, WHITE);
    add_shards_line();

    const std::array<int64_t, 5> limits = hub::speedrun_board_limits(board);
    auto text_of = [this](const std::string& k) { return t(k); };
    const std::string uid = fb_ ? fb_->user_id : "";
    std::string last_band;
    bool first = true, mine_listed = false;
    for (const Json& row : *top) {
        if (!row.is_object()) continue;
        RankingEntry e;
        e.rank = json_int(row, "rank");
        e.player_name = json_str(row, "name", "?");
        e.max_level = json_num(row, "level");
        const std::string band = hub::speedrun_band_of(e.rank, limits);
        // A heading is added where the band differs from the row before, so the rows have to come
        // in rank order or a heading would repeat.
        if (first || band != last_band) {
            Label* sep =
                UIUtils::add_label(rows, "BandSep", sr_->band_label(band), 12, UIUtils::YELLOW);
            sep->horizontal_alignment = HAlign::Center;
            sep->size_flags_horizontal = SIZE_EXPAND_FILL;
            last_band = band;
            first = false;
        }
        // Either the rank or the user id marks the player's row; the id is compared only when the
        // player has one.
        const bool mine =
            (my_rank > 0 && my_rank == e.rank) || (!uid.empty() && json_str(row, "uid") == uid);
        mine_listed = mine_listed || mine;
        rows->add_child(ranking_rows::make_level_row(e, mine, text_of));
    }
    // A player ranked below the listed rows is added at the end: with ranks 1 to 100 listed and an
    // own rank of 340, the marker and then row 340 follow.
    if (my_rank > 0 && !mine_listed) {
        ranking_rows::add_more_marker(rows);
        RankingEntry e;
        e.rank = my_rank;
        e.player_name = fb_ ? fb_->player_name : "";
        e.max_level = json_num(*me, "level");
        rows->add_child(ranking_rows::make_level_row(e, true, text_of));
    }
}

// ---------------------------------------------------------------------------------------------
// The profile's way out

void SpeedrunPanel::leave() {
    // The profile is left before the reload, so that the new hub scene is built on the save
    // switched to.
    if (HubPort* hub = hub_.get()) hub->_close_popup();
    if (sr_) sr_->leave();
    if (reload_hub) reload_hub();
}

void SpeedrunPanel::on_time_up() {
    HubPort* hub = hub_.get();
    if (!hub || !save_.speedrun_active || !hub->root().is_inside_tree() || timeup_shown || !sr_)
        return;
    // Set before the popup is built, so `update` cannot ask for a second one.
    timeup_shown = true;
    VBoxContainer* col = hub->_make_popup(t("SPEEDRUN_TIME_UP"));
    label(col, "Result", sr_->result_text());
    const UIUtils& ui = services_.get<UIUtils>();
    // Leaving is the only button added here; unlike the board, this popup gets no close button.
    Button* b = add_button(col, ui, "LeaveBtn", t("SPEEDRUN_LEAVE"), {260, 44}, 16, true);
    b->pressed.connect(b->lifetime(), [this] { leave(); });
    if (auto* pad = services_.find<PadInput>()) pad->register_control(b, true);
}

}  // namespace velk
