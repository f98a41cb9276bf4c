/*
 * Builds the screen that ends a run and keeps its figures current. read_run_summary copies the
 * values from the game and the save, decide_end_blocks turns them into flags and finished texts
 * without touching a node, and build_run lays the blocks out from top to bottom. open must come
 * before start, since the build sets the flags by which start picks its feed and the automatic
 * simulation exit. Afterwards process_countup animates the endergy amount, refresh_totals rewrites
 * the balances, and key steps lead through the buttons. The helpers in end_kit hold the frame,
 * cards, buttons and focus stepping.
 */
#include "hud/end_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/clock.h"
#include "engine/media/canvas_item.h"
#include "engine/media/display.h"
#include "engine/media/input.h"
#include "engine/media/particles.h"
#include "engine/media/text_layout.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "engine/strings.h"
#include "engine/ui/containers.h"
#include "engine/ui/gui.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/widgets.h"
#include "hud/hud_port.h"
#include "online/firebase.h"
#include "online/speedrun.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "text/text_fill.h"
#include "ui/pad_input.h"
#include "ui/touch_scroll.h"
#include "ui/ui_utils.h"

namespace velk {

namespace {
// Text on the yellow cards; DIM_TEXT is its counterpart on the dark ones.
const Color DARK_TEXT{0.08, 0.07, 0.02, 1};
const Color DIM_TEXT{0.9, 0.9, 0.9, 0.6};


}  // namespace

// ---------------------------------------------------------------------------------------------
// What the screen reads and decides

RunSummary read_run_summary(const GameManager& gm, const SaveManager& save) {
    RunSummary s;
    s.league_score = gm.get_pvp_score();
    s.player_level = gm.player_level;
    s.hell_level = save.hell_level;
    s.hell_score_mult = gm.get_hell_score_mult();
    s.endergy_gained = gm.run_endergy_gained;
    s.matter_gained = gm.run_matter_gained;
    // Capped here, so endergy_total_text sees exactly the maximum when the save holds more and
    // adds its mark.
    s.endergy_balance = std::min(save.endergy.value(), SaveManager::ENDERGY_MAX);
    s.gold = gm.gold;
    s.simulations_completed = save.simulations_completed;
    s.simulation_mode = save.simulation_mode;
    s.speedrun_active = save.speedrun_active;
    s.sim_exit_available = save.sim_exit_available;
    s.in_glitch_phase = gm.in_glitch_phase;
    // The note's reality factor is the count of completed simulations itself, not the effective
    // level the gains use, and leaves the simulation's doubling out.
    s.endergy_mult =
        save.simulations_completed >= 1 ? std::pow(2.0, double(save.simulations_completed)) : 1.0;
    s.matter_mult = gm.get_simulation_matter_mult();
    s.hell_mult = gm.get_hell_resource_mult();
    return s;
}

std::string mult_text(double v) {
    // Whole numbers, within rounding noise, and anything from 10000 up take the game's own number
    // format; the rest get at most two decimals.
    if (std::abs(v - std::round(v)) < 1e-9 || v >= 10000.0) return GameManager::fmt(v);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    // Trailing zeros go first and then a bare point: 1.5 is printed as "1.50" and becomes "1.5",
    // while 2.004 is printed as "2.00" and ends as "2".
    std::string out = buf;
    while (!out.empty() && out.back() == '0') out.pop_back();
    if (!out.empty() && out.back() == '.') out.pop_back();
    return out;
}

EndBlocks decide_end_blocks(const RunSummary& s, const TextOf& t) {
    EndBlocks b;
    // A speedrun switches off the league card, the record, the exit button and the automatic exit,
    // whatever else holds.
    b.reality_run = s.simulations_completed >= 1 && !s.speedrun_active;
    // A run inside a simulation still shows the league card but cannot set the daily record.
    b.record_eligible = b.reality_run && !s.simulation_mode;
    b.speedrun_line = s.speedrun_active;
    b.sim_exit_button = s.sim_exit_available && !s.speedrun_active;
    // Does not depend on sim_exit_available, so the exit dialog can open by itself on a screen
    // that has no exit button.
    b.auto_sim_exit = s.in_glitch_phase && !s.simulation_mode && !s.speedrun_active;
    // From hell level 1 the large figure is the league score, and the player level moves into the
    // line below it together with the score multiplier.
    const bool hell = s.hell_level >= 1;
    b.level_value = hell ? GameManager::fmt_score(s.league_score)
                         : GameManager::fmt_level(double(s.player_level));
    if (hell)
        b.hell_line = fill(t("GO_HELL_MULT_FMT"),
                           {s.hell_score_mult, GameManager::fmt_level(double(s.player_level))});
    const std::string hell_note = fill(t("RUN_HELL_MULT"), {mult_text(s.hell_mult)});
    // Factors of 1 are left out. With endergy 8 and hell 1.5 the note holds both parts, joined by
    // a comma inside one pair of brackets; with neither it stays empty and add_gain_card makes no
    // label for it.
    std::string note;
    if (s.endergy_mult > 1.0)
        note = fill(t("RUN_ENDERGY_MULT_REALITY"), {mult_text(s.endergy_mult)});
    if (s.hell_mult > 1.0) note += (note.empty() ? "" : ", ") + hell_note;
    if (!note.empty()) b.endergy_note = "(" + note + ")";
    // The same choice for matter, except that the reality-only text from the table is used as it
    // stands, without added brackets.
    if (s.matter_mult > 1.0 && s.hell_mult > 1.0)
        b.matter_note = fill("(x%s Reality, %s)", {mult_text(s.matter_mult), hell_note});
    else if (s.matter_mult > 1.0)
        b.matter_note = fill(t("RUN_MATTER_MULT"), {mult_text(s.matter_mult)});
    else if (s.hell_mult > 1.0)
        b.matter_note = "(" + hell_note + ")";
    return b;
}

std::string endergy_total_text(double balance, const TextOf& t) {
    // The comparison includes equality because the callers cap the balance at the maximum
    // beforehand.
    return fill(t("RUN_ENDERGY_TOTAL"), {GameManager::fmt(balance)}) +
           (balance >= SaveManager::ENDERGY_MAX ? " (max)" : "");
}

std::string matter_total_text(double gold, const TextOf& t) {
    return fill(t("RUN_MATTER_TOTAL"), {GameManager::fmt(gold)});
}

std::string utc_date_text(double unix_time) {
    // Rounded down rather than towards zero, so a time just before 1970 falls on 31 December 1969.
    const int64_t days = static_cast<int64_t>(std::floor(unix_time / 86400.0));
    // Civil date from days since 1970-01-01 (proleptic Gregorian).
    int64_t z = days + 719468;
    // The count now starts on 1 March of year 0 and is cut into 400-year eras of 146097 days.
    // Integer division rounds towards zero, hence the shift for negative days.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing, giving a year of 0 to 399 within the era. For day
    // 11016, z is 730484, era 4, doe 146096 and yoe 399.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    // Years run from March here, so a leap day is the last day of its year and shifts no other
    // month. In the example doy is 365.
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month 0 is March and 11 is February. The example gives mp 11, d 29 and m 2.
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year but belong to the next civil one: 1999
    // becomes 2000, and the example ends as "2000-02-29".
    if (m <= 2) ++y;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", int(y), int(m), int(d));
    return buf;
}

bool update_daily_record(SaveManager& save, double league_score, const std::string& today) {
    bool record = false;
    // The first eligible run of a day is a record even when it scores below the previous day's
    // best, because the old best is replaced and not compared.
    if (save.daily_best_date != today) {
        save.daily_best_date = today;
        save.daily_best_level = league_score;
        record = true;
    } else if (league_score > save.daily_best_level) {
        save.daily_best_level = league_score;
        record = true;
    }
    // Saved whether or not a record was set.
    save.save_data();
    return record;
}

// ---------------------------------------------------------------------------------------------
// Pieces shared by the end screens

namespace end_kit {

StyleBoxFlat panel_style(double bg_alpha) {
    StyleBoxFlat s;
    s.bg_color = {0.05, 0.05, 0.05, bg_alpha};
    s.set_corner_radius_all(6);
    s.set_border_width_all(1);
    s.border_color = {1, 1, 1, 0.08};
    s.set_content_margin_all(10);
    return s;
}

Label* add_gain_card(Control* parent, const std::string& name, const std::string& title,
                     const std::string& note, const std::string& total_text, Label** total) {
    // Returns the amount label, which starts at "+0" for the caller to count up, and hands the
    // total's label out through total, which may be null.
    auto* card = add_card(parent, name, UIUtils::YELLOW);
    auto* rows = card->add<VBoxContainer>("Rows");
    rows->separation = 0;
    rows->mouse_filter = MouseFilter::Ignore;
    add_label(rows, "Title", title, 14, DARK_TEXT);
    auto* line = rows->add<HBoxContainer>("AmountRow");
    line->separation = 8;
    line->mouse_filter = MouseFilter::Ignore;
    Label* amount = add_label(line, "Amount", "+0", 30, DARK_TEXT);
    if (!note.empty()) add_label(line, "Note", note, 14, DARK_TEXT)->size_flags_vertical = SIZE_SHRINK_CENTER;
    Label* t = add_label(rows, "Total", total_text, 15, DARK_TEXT);
    if (total) *total = t;
    return amount;
}

Button* add_button(Services& services, Control* parent, const std::string& name,
                   const std::string& text, Color color, const std::string& pad_key, bool first,
                   double delay) {
    auto* b = parent->add<Button>(text, name);
    UIUtils::apply_button_style(b);
    b->custom_minimum_size = {220, 46};
    b->font_size = 20;
    b->font_color = color;
    b->font_hover_color = color;
    b->focus_mode = FocusMode::All;
    b->size_flags_horizontal = SIZE_SHRINK_CENTER;
    // The key is stored before the pad learns of the button. Without a PadInput service the button
    // is still made and works by press; connecting pressed is left to the caller.
    b->set_meta("pad_key", pad_key);
    if (PadInput* pad = services.find<PadInput>()) pad->register_control(b, first, delay);
    return b;
}

VBoxContainer* build_frame(Services& services, Control* root) {
    root->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    root->mouse_filter = MouseFilter::Ignore;
    // Added before the column, so it lies behind it. The root and the column ignore the mouse, and
    // the backdrop stops what falls between the buttons from reaching the HUD below.
    auto* backdrop = root->add<ColorRect>(Color{0, 0, 0, 0.92}, "Backdrop");
    backdrop->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    backdrop->mouse_filter = MouseFilter::Stop;
    auto* col = root->add<VBoxContainer>("Column");
    col->separation = 8;
    col->mouse_filter = MouseFilter::Ignore;
    // Rounded down to keep the column on whole units: an offset of 30.7 puts its top at 125.
    const double safe = std::floor(services.get<SaveManager>().safe_area_offset);
    col->anchor_left = 0;
    col->anchor_right = 1;
    col->anchor_top = 0;
    col->anchor_bottom = 1;
    col->offset_left = 14;
    col->offset_right = -14;
    col->offset_top = 95 + safe;
    col->offset_bottom = -14;
    if (UIUtils* ui = services.find<UIUtils>()) ui->pin_to_column(col);
    return col;
}

PanelContainer* add_card(Control* parent, const std::string& name, Color bg) {
    auto* card = parent->add<PanelContainer>(name);
    card->style = panel_style(0.55);
    // The card keeps the panel's corners, border and margins, while bg replaces the whole
    // background colour including its alpha.
    card->style.bg_color = bg;
    card->mouse_filter = MouseFilter::Ignore;
    return card;
}

bool step_focus(Node* root, const InputEvent& ev, Services& services, Button* fallback) {
    // Gathers the visible, focusable buttons depth first, so the stepping order is the order in
    // the tree. Branches queued for deletion are skipped, and with no button left the key is not
    // consumed.
    std::vector<Button*> order;
    // A lambda cannot name itself, so it is passed to itself as the second argument for the
    // recursion.
    auto collect = [&](Node* n, auto& self) -> void {
        if (!n) return;
        if (auto* b = dynamic_cast<Button*>(n);
            b && b->is_visible_in_tree() && b->focus_mode == FocusMode::All)
            order.push_back(b);
        for (auto& c : n->children())
            if (!c->is_queued_for_deletion()) self(c.get(), self);
    };
    collect(root, collect);
    if (order.empty()) return false;
    Gui* gui = services.find<Gui>();
    Control* focused = gui ? gui->focus_owner() : nullptr;
    // Stays at end() when nothing has the focus or when the focus lies outside root.
    auto at = std::find(order.begin(), order.end(), focused);
    const bool next = ev.key == keys::DOWN || ev.key == keys::RIGHT || ev.key == keys::TAB;
    const bool prev = ev.key == keys::UP || ev.key == keys::LEFT;
    if (next || prev) {
        // Without a focus the start is chosen so that a step forward lands on the first button and
        // a step back on the last.
        long i = at == order.end() ? (next ? -1 : 0) : long(at - order.begin());
        const long n = long(order.size());
        // The remainder of a negative number is negative in C++, so n is added before the second
        // one. With three buttons, a step back from 0 gives -1, then 2.
        i = ((i + (next ? 1 : -1)) % n + n) % n;
        order[size_t(i)]->grab_focus();
        return true;
    }
    // The focused button comes first, then the caller's fallback, then the first in the tree.
    if (ev.key == keys::SPACE || ev.key == keys::RETURN) {
        if (at != order.end())
            (*at)->press();
        else if (fallback)
            fallback->press();
        else
            order.front()->press();
        return true;
    }
    return false;
}

}  // namespace end_kit

// ---------------------------------------------------------------------------------------------
// The screen

using end_kit::add_label;

namespace {

// A looted item of the run as one short cell: its icon, its name and its summary's first line.
std::unique_ptr<Control> make_item_cell(Services& services, const GameManager& gm,
                                        const LootedItem& item) {
    // Optional: without this service the cell is built with its texts and no icon.
    UIUtils* ui = services.find<UIUtils>();
    auto cell = std::make_unique<PanelContainer>("ItemCell");
    cell->style = end_kit::panel_style(0.55);
    cell->style.set_content_margin_all(5);
    cell->custom_minimum_size = {0, 50};
    cell->size_flags_horizontal = SIZE_EXPAND_FILL;
    cell->mouse_filter = MouseFilter::Ignore;
    cell->set_clip_contents(true);
    auto* row = cell->add<HBoxContainer>("Row");
    row->separation = 5;
    row->mouse_filter = MouseFilter::Ignore;
    std::string name, summary;
    std::optional<UIUtils::IconRecipe> recipe;
    // Tests both that the item is of this kind and that its reference is not null. An item that
    // passes neither branch gives a null cell, which build_run leaves out of the grid.
    if (const auto* eq = std::get_if<EquipmentRef>(&item); eq && *eq) {
        name = (*eq)->get_display_name(gm);
        summary = (*eq)->get_stat_summary(gm);
        if (ui) recipe = ui->item_recipe(**eq);
        cell->set_meta("item_id", (*eq)->item_id);
    } else if (const auto* mx = std::get_if<MatrixRef>(&item); mx && *mx) {
        name = (*mx)->get_display_name(gm);
        summary = (*mx)->get_summary(gm);
        if (ui) recipe = ui->matrix_recipe(**mx);
        cell->set_meta("item_id", (*mx)->matrix_id);
    } else {
        return nullptr;
    }
    if (recipe && ui) {
        std::unique_ptr<Control> icon = ui->build_icon(*recipe, 28);
        icon->custom_minimum_size = {28, 28};
        icon->size_flags_vertical = SIZE_SHRINK_CENTER;
        icon->mouse_filter = MouseFilter::Ignore;
        row->add_child(std::move(icon));
    }
    auto* texts = row->add<VBoxContainer>("Texts");
    texts->separation = 0;
    texts->mouse_filter = MouseFilter::Ignore;
    texts->size_flags_horizontal = SIZE_EXPAND_FILL;
    auto* n = add_label(texts, "Name", name, 13, UIUtils::YELLOW);
    // Clipping with a small minimum width lets a long name be cut off instead of widening its grid
    // column.
    n->clip_text = true;
    n->custom_minimum_size = {10, 0};
    if (!summary.empty()) {
        // The first line only: the cell is one short row.
        const std::string first = summary.substr(0, summary.find('\n'));
        auto* s = add_label(texts, "Summary", first, 11, {0.65, 0.65, 0.65, 1});
        s->clip_text = true;
        s->custom_minimum_size = {10, 0};
    }
    return cell;
}

}  // namespace

EndScreen::EndScreen(HudPort& hud, std::function<void()> to_menu)
    : Screen("GameOver"), hud_(hud), to_menu_(std::move(to_menu)) {}

EndScreen* EndScreen::open(HudPort& hud, std::function<void()> to_menu) {
    // The layer's tree owns the screen; the returned pointer and the stack entry merely refer to
    // it.
    auto* es = hud.layer().add<EndScreen>(hud, std::move(to_menu));
    hud.screens().push(es);
    // Fixed before the build because it picks the layout here and the feed in start.
    es->last_stand = hud.gm_ref().in_last_stand;
    if (es->last_stand)
        es->build_stand();
    else
        es->build_run();
    // Called after the screen has joined the layer, as a later child would otherwise lie above the
    // navigation.
    hud._ensure_nav_on_top();
    return es;
}

void EndScreen::start() {
    spawn_burst();
    // The last stand takes its own feed and returns, so neither the league pool nor the automatic
    // exit applies to it.
    if (last_stand) {
        connect_stand_feed();
        return;
    }
    if (reality_run_) connect_pool_feed();
    if (auto_sim_exit_)
        if (SceneTree* tr = tree())
            tr->call_deferred([ref = NodeRef<EndScreen>(this)] {
                // Runs after the current call has ended, by which time the screen may be gone or
                // replaced. The dialog opens only if this screen still exists and is the one the
                // stack finds.
                EndScreen* es = ref.get();
                HudPort* h = es ? es->hud() : nullptr;
                if (h && h->screens().find<EndScreen>() == es) SimExitConfirm::open(*h);
            });
}

void EndScreen::build_run() {
    HudPort& hud = *hud_.get();
    Services& services = hud.services();
    GameManager& gm = hud.gm_ref();
    SaveManager& save = services.get<SaveManager>();
    // The helpers take the lookup as a TextOf; t below is the same lookup for direct use in this
    // method.
    const TextOf tx = [&hud](const std::string& k) { return hud.t(k); };
    auto t = [&hud](const std::string& k) { return hud.t(k); };
    const RunSummary sum = read_run_summary(gm, save);
    const EndBlocks blocks = decide_end_blocks(sum, tx);
    reality_run_ = blocks.reality_run;
    auto_sim_exit_ = blocks.auto_sim_exit;
    // Cleared first, because an ineligible run skips the update. The update also writes the save,
    // so it must run once per build, and before the head row reads the flag for its badge.
    _go_new_record = false;
    if (blocks.record_eligible)
        _go_new_record = update_daily_record(save, sum.league_score,
                                             utc_date_text(services.clock().unix_time()));
    VBoxContainer* col = end_kit::build_frame(services, this);

    // 1. The speedrun line, after the owed result is sent.
    if (blocks.speedrun_line) {
        // Stays empty without a Speedrun service; the label is added all the same.
        std::string line;
        if (Speedrun* sr = services.find<Speedrun>()) {
            sr->flush_submit();
            line = fill(t("SPEEDRUN_GO_FMT"), {sr->title(), Speedrun::fmt_clock(sr->remaining_s()),
                                               GameManager::fmt_score(sr->best_level())});
        }
        auto* l = add_label(col, "SpeedrunLine", line, 16, UIUtils::YELLOW, 2);
        l->horizontal_alignment = HAlign::Center;
        l->autowrap = Autowrap::Smart;
    }

    // 2. The level card and, in a reality run, the league card.
    auto* top = col->add<HBoxContainer>("TopRow");
    top->separation = 8;
    top->mouse_filter = MouseFilter::Ignore;
    auto* level = end_kit::add_card(top, "LevelCard", {0.05, 0.05, 0.05, 0.55});
    level->size_flags_horizontal = SIZE_EXPAND_FILL;
    auto* lv = level->add<VBoxContainer>("Rows");
    lv->separation = 2;
    lv->mouse_filter = MouseFilter::Ignore;
    auto* head = lv->add<HBoxContainer>("Head");
    head->separation = 8;
    head->mouse_filter = MouseFilter::Ignore;
    add_label(head, "Title", upper_case(t("GO_LEVEL")), 15, DIM_TEXT);
    if (_go_new_record) {
        auto* badge = add_label(head, "RecordBadge", t("PVP_NEW_RECORD"), 15, UIUtils::YELLOW);
        badge->size_flags_horizontal = SIZE_EXPAND_FILL;
        badge->horizontal_alignment = HAlign::Right;
    }
    add_label(lv, "Value", blocks.level_value, 40, {1, 1, 1, 1}, 3);
    if (!blocks.hell_line.empty()) {
        auto* h = add_label(lv, "HellLine", blocks.hell_line, 13, DIM_TEXT);
        h->autowrap = Autowrap::Smart;
    }
    if (blocks.reality_run) {
        auto* league = end_kit::add_card(top, "LeagueCard", {0.05, 0.05, 0.05, 0.55});
        league->size_flags_horizontal = SIZE_EXPAND_FILL;
        league->size_flags_stretch_ratio = 1.25;
        auto* lc = league->add<VBoxContainer>("Rows");
        lc->separation = 2;
        lc->mouse_filter = MouseFilter::Ignore;
        const Firebase* fb = services.find<Firebase>();
        // Without the online service the name is blank, but the card and its labels still exist.
        auto* name = add_label(lc, "LeagueName", upper_case(fb ? fb->get_tier_name(fb->pvp_tier) : ""),
                               15, DIM_TEXT);
        name->clip_text = true;
        // Dots stand in for the rank at first; both labels are kept in members so that they can be
        // rewritten after the build.
        _go_rank_lbl = add_label(lc, "Rank", "...", 34, UIUtils::YELLOW, 3);
        _go_rank_section_lbl = add_label(lc, "Section", "", 14, UIUtils::LIGHT_TEXT);
    }

    // 3. The items of the run.
    std::vector<const LootedItem*> items;
    for (const LootedItem& it : gm.run_items_gained) {
        // Each kind of item is a reference that may be null. Nulls are dropped before counting, so
        // a list holding nothing else still shows the empty card.
        const bool present = std::visit([](const auto& p) { return p != nullptr; }, it);
        if (present) items.push_back(&it);
    }
    if (items.empty()) {
        auto* empty = end_kit::add_card(col, "ItemsEmpty", {0.05, 0.05, 0.05, 0.55});
        auto* l = add_label(empty, "Text", t("RUN_ITEMS_EMPTY"), 15, {0.6, 0.6, 0.6, 1});
        l->horizontal_alignment = HAlign::Center;
    } else {
        // Built apart from the tree, since its parent, the scroll area or the column, depends on
        // the number of items.
        auto grid = std::make_unique<GridContainer>(3, "ItemGrid");
        grid->h_separation = 6;
        grid->v_separation = 6;
        grid->mouse_filter = MouseFilter::Ignore;
        for (const LootedItem* it : items)
            if (auto cell = make_item_cell(services, gm, *it)) grid->add_child(std::move(cell));
        // Three items fill one row. A fourth starts a second, and two rows of at least 50 with a
        // gap of 6 need 106, more than the scroll area's minimum height of 100.
        if (items.size() > 3) {
            Input* in = services.find<Input>();
            auto* scroll =
                in ? static_cast<ScrollContainer*>(col->add<TouchScroll>(*in, "ItemScroll"))
                   : col->add<ScrollContainer>("ItemScroll");
            scroll->show_scroll_bar = false;
            scroll->custom_minimum_size = {0, 100};
            scroll->mouse_filter = MouseFilter::Pass;
            scroll->add_child(std::move(grid));
        } else {
            col->add_child(std::move(grid));
        }
    }

    // 4. Endergy, counted up.
    Label* etotal = nullptr;
    _go_countup_lbl_endergy =
        end_kit::add_gain_card(col, "EndergyCard", upper_case(t("ENDERGY")), blocks.endergy_note,
                               endergy_total_text(sum.endergy_balance, tx), &etotal);
    _go_endergy_total_lbl = etotal;
    // The label starts at "+0" and process_countup brings it up to this target; elapsed time and
    // value are reset with it so that the count begins from nothing.
    _go_countup_target_endergy = sum.endergy_gained;
    _go_countup_endergy = 0;
    _go_countup_elapsed = 0;
    _go_countup_active = true;

    // 5. Matter.
    auto* mcard = end_kit::add_card(col, "MatterCard", {0.05, 0.05, 0.05, 0.55});
    auto* mrow = mcard->add<HBoxContainer>("Row");
    mrow->mouse_filter = MouseFilter::Ignore;
    auto* mleft = mrow->add<VBoxContainer>("Left");
    mleft->separation = 0;
    mleft->mouse_filter = MouseFilter::Ignore;
    mleft->size_flags_horizontal = SIZE_EXPAND_FILL;
    add_label(mleft, "Title", upper_case(t("MATTER")), 14, DIM_TEXT);
    auto* mamount = mleft->add<HBoxContainer>("AmountRow");
    mamount->separation = 8;
    mamount->mouse_filter = MouseFilter::Ignore;
    // Matter shows its full amount at once; the count-up belongs to endergy alone.
    add_label(mamount, "Amount", "+" + GameManager::fmt(sum.matter_gained), 22, {1, 1, 1, 1}, 2);
    if (!blocks.matter_note.empty()) {
        auto* note = add_label(mamount, "Note", blocks.matter_note, 13, DIM_TEXT);
        note->size_flags_vertical = SIZE_SHRINK_CENTER;
    }
    auto* mtotal =
        add_label(mrow, "Total", matter_total_text(sum.gold, tx), 14, UIUtils::LIGHT_TEXT);
    mtotal->size_flags_vertical = SIZE_SHRINK_CENTER;
    _go_matter_total_lbl = mtotal;

    // 6. The league pool, or a filler that keeps the buttons at the bottom.
    if (blocks.reality_run) {
        build_pool_section(col);
    } else {
        // Takes up the free height that the pool section would otherwise have, which pushes the
        // buttons down.
        auto* filler = col->add<Control>("Filler");
        filler->mouse_filter = MouseFilter::Ignore;
        filler->size_flags_vertical = SIZE_EXPAND_FILL;
    }

    // 7. The ways out.
    auto* buttons = col->add<VBoxContainer>("Buttons");
    buttons->separation = 8;
    buttons->mouse_filter = MouseFilter::Ignore;
    if (blocks.sim_exit_button) {
        Button* b = end_kit::add_button(services, buttons, "SimExitButton", t("SIM_EXIT_BTN"),
                                        UIUtils::YELLOW, "go_sim_exit", false, 0.0);
        b->pressed.connect(life, [this] {
            if (HudPort* h = this->hud()) SimExitConfirm::open(*h);
        });
        _go_sim_exit_btn = b;
    }
    Button* menu = end_kit::add_button(services, buttons, "MenuButton", t("MENU"), {1, 1, 1, 1},
                                       "game_over_menu", true, 0.8);
    menu->pressed.connect(life, [this] {
        // Line kept guarded
        if (to_menu_) to_menu_();
    });
    // Kept as the fallback that key hands to step_focus when no button has the focus.
    _go_menu_btn = menu;
}

void EndScreen::process_countup(double delta) {
    if (!_go_countup_active) return;
    _go_countup_elapsed += delta;
    // Clamped so that a long frame ends the count at its target and does not overshoot.
    const double p = std::clamp(_go_countup_elapsed / GO_COUNTUP_DURATION, 0.0, 1.0);
    // Fast at first, then slowing: halfway through the time e is 0.875, so a gain of 800 already
    // reads 700. At p = 1 it is exactly 1, and the last text is the true amount.
    const double e = 1.0 - std::pow(1.0 - p, 3.0);
    // A gain of zero leaves the label at "+0".
    if (Label* l = _go_countup_lbl_endergy.get(); l && _go_countup_target_endergy > 0) {
        _go_countup_endergy = e * _go_countup_target_endergy;
        l->text = "+" + GameManager::fmt(_go_countup_endergy);
    }
    // Switched off after the label is written, so the final frame still shows the full gain.
    if (p >= 1.0) _go_countup_active = false;
}

void EndScreen::spawn_burst() {
    HudPort* h = hud();
    if (!h) return;
    // The design size serves when there is no Gui to ask for the visible area.
    Vec2 view{DESIGN_WIDTH, DESIGN_HEIGHT};
    if (const Gui* gui = h->services().find<Gui>()) view = gui->visible_size();
    // A child of the layer and not of this screen, so closing the screen does not cut the burst
    // short; it frees itself when finished.
    auto* fx = h->layer().add<CpuParticles>("EndBurst");
    fx->set_z_index(150);
    fx->position = view * 0.5;
    fx->amount = 350;
    fx->lifetime = 0.6;
    fx->explosiveness = 1.0;
    // Half the view to each side of the centre, so the particles start all over the screen.
    fx->emission_rect_extents = view * 0.5;
    fx->direction = {0, -1};
    fx->spread_degrees = 180.0;
    fx->velocity_min = 200;
    fx->velocity_max = 500;
    fx->damping_min = 400;
    fx->damping_max = 700;
    // With a radius of 1 the scale is the particle's radius, so the dots measure 3 to 8 across.
    fx->scale_min = 3.0 / 2.0;
    fx->scale_max = 8.0 / 2.0;
    fx->radius = 1.0;
    fx->color = UIUtils::YELLOW;
    // Opaque for the first half of a life, then fading out.
    fx->alpha_start = 2.0;
    fx->alpha_end = 0.0;
    // The running count gives each burst its own seed, so successive bursts differ but stay
    // repeatable.
    fx->set_seed(uint64_t(0x5eed) + uint64_t(go_bursts));
    // The qualified name is needed because the particle's own lifetime value, set above, hides the
    // node's method. Connected before restart so that the end cannot be missed.
    fx->finished.connect(fx->Node::lifetime(), [ref = NodeRef<CpuParticles>(fx)] {
        if (CpuParticles* p = ref.get()) p->queue_free();
    });
    fx->restart();
    ++go_bursts;
}

void EndScreen::refresh_totals() {
    HudPort* h = hud();
    if (!h) return;
    const SaveManager& save = h->services().get<SaveManager>();
    const TextOf tx = [h](const std::string& k) { return h->t(k); };
    // Each label is reached through a checked reference, so the one method serves both layouts and
    // skips the totals that a layout lacks.
    if (Label* l = _go_endergy_total_lbl.get())
        l->text = endergy_total_text(std::min(save.endergy.value(), SaveManager::ENDERGY_MAX), tx);
    if (Label* l = _go_matter_total_lbl.get()) l->text = matter_total_text(h->gm_ref().gold, tx);
    // The last stand's balance moves too when the absolute tree spends over its screen.
    if (Label* l = _go_ls_absolute_total_lbl.get())
        l->text = fill(h->t("RUN_ABSOLUTE_TOTAL"), {GameManager::fmt(save.absolute)});
}

void EndScreen::show_again() {
    show();
    // The balances may have changed while the screen was hidden, so they are read again; the
    // count-up is not restarted.
    refresh_totals();
}

InputAnswer EndScreen::input(const InputEvent& ev) {
    HudPort* h = hud();
    // Keys are taken only while this screen is the topmost, so a dialog opened over it gets them
    // instead. Keys that step_focus does not use pass on.
    if (h && h->screens().top() == this && key(ev)) return InputAnswer::Take;
    return InputAnswer::Pass;
}

bool EndScreen::key(const InputEvent& ev) {
    HudPort* h = hud();
    // Repeats from a held key are ignored, so holding Space presses a button once and holding an
    // arrow moves one step.
    if (!h || ev.type != InputEvent::Type::Key || !ev.pressed || ev.echo) return false;
    return end_kit::step_focus(this, ev, h->services(), _go_menu_btn.get());
}

}  // namespace velk
