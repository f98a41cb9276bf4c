#include "hud/end_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/media/text_layout.h"
#include "engine/strings.h"
#include "engine/clock.h"
#include "engine/media/display.h"
#include "engine/media/input.h"
#include "engine/media/particles.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "engine/ui/gui.h"
#include "hud/hud.h"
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
    if (std::abs(v - std::round(v)) < 1e-9 || v >= 10000.0) return GameManager::fmt(v);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string out = buf;
    while (!out.empty() && out.back() == '0') out.pop_back();
    if (!out.empty() && out.back() == '.') out.pop_back();
    return out;
}

EndBlocks decide_end_blocks(const RunSummary& s, const TextOf& t) {
    EndBlocks b;
    b.reality_run = s.simulations_completed >= 1 && !s.speedrun_active;
    b.record_eligible = b.reality_run && !s.simulation_mode;
    b.speedrun_line = s.speedrun_active;
    b.sim_exit_button = s.sim_exit_available && !s.speedrun_active;
    b.auto_sim_exit = s.in_glitch_phase && !s.simulation_mode && !s.speedrun_active;
    const bool hell = s.hell_level >= 1;
    b.level_value = hell ? GameManager::fmt_score(s.league_score)
                         : GameManager::fmt_level(double(s.player_level));
    if (hell)
        b.hell_line = fill(t("GO_HELL_MULT_FMT"),
                           {s.hell_score_mult, GameManager::fmt_level(double(s.player_level))});
    const std::string hell_note = fill(t("RUN_HELL_MULT"), {mult_text(s.hell_mult)});
    std::string note;
    if (s.endergy_mult > 1.0)
        note = fill(t("RUN_ENDERGY_MULT_REALITY"), {mult_text(s.endergy_mult)});
    if (s.hell_mult > 1.0) note += (note.empty() ? "" : ", ") + hell_note;
    if (!note.empty()) b.endergy_note = "(" + note + ")";
    if (s.matter_mult > 1.0 && s.hell_mult > 1.0)
        b.matter_note = fill("(x%s Reality, %s)", {mult_text(s.matter_mult), hell_note});
    else if (s.matter_mult > 1.0)
        b.matter_note = fill(t("RUN_MATTER_MULT"), {mult_text(s.matter_mult)});
    else if (s.hell_mult > 1.0)
        b.matter_note = "(" + hell_note + ")";
    return b;
}

std::string endergy_total_text(double balance, const TextOf& t) {
    return fill(t("RUN_ENDERGY_TOTAL"), {GameManager::fmt(balance)}) +
           (balance >= SaveManager::ENDERGY_MAX ? " (max)" : "");
}

std::string matter_total_text(double gold, const TextOf& t) {
    return fill(t("RUN_MATTER_TOTAL"), {GameManager::fmt(gold)});
}

std::string utc_date_text(double unix_time) {
    const int64_t days = static_cast<int64_t>(std::floor(unix_time / 86400.0));
    // Civil date from days since 1970-01-01 (proleptic Gregorian).
    int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2) ++y;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", int(y), int(m), int(d));
    return buf;
}

bool update_daily_record(SaveManager& save, double league_score, const std::string& today) {
    bool record = false;
    if (save.daily_best_date != today) {
        save.daily_best_date = today;
        save.daily_best_level = league_score;
        record = true;
    } else if (league_score > save.daily_best_level) {
        save.daily_best_level = league_score;
        record = true;
    }
    save.save_data();
    return record;
}

// ---------------------------------------------------------------------------------------------
// Pieces shared by the end screens

namespace end_kit {

Label* add_gain_card(Control* parent, const std::string& name, const std::string& title,
                     const std::string& note, const std::string& total_text, Label** total) {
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

Button* add_button(Hud& hud, Control* parent, const std::string& name, const std::string& text,
                   Color color, const std::string& pad_key, bool first, double delay) {
    auto* b = parent->add<Button>(text, name);
    UIUtils::apply_button_style(b);
    b->custom_minimum_size = {220, 46};
    b->font_size = 20;
    b->font_color = color;
    b->font_hover_color = color;
    b->focus_mode = FocusMode::All;
    b->size_flags_horizontal = SIZE_SHRINK_CENTER;
    b->set_meta("pad_key", pad_key);
    if (PadInput* pad = hud.services().find<PadInput>()) pad->register_control(b, first, delay);
    return b;
}

VBoxContainer* build_frame(Hud& hud, Control* root) {
    root->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    root->mouse_filter = MouseFilter::Ignore;
    auto* backdrop = root->add<ColorRect>(Color{0, 0, 0, 0.92}, "Backdrop");
    backdrop->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    backdrop->mouse_filter = MouseFilter::Stop;
    auto* col = root->add<VBoxContainer>("Column");
    col->separation = 8;
    col->mouse_filter = MouseFilter::Ignore;
    const double safe = std::floor(hud.services().get<SaveManager>().safe_area_offset);
    col->anchor_left = 0;
    col->anchor_right = 1;
    col->anchor_top = 0;
    col->anchor_bottom = 1;
    col->offset_left = 14;
    col->offset_right = -14;
    col->offset_top = 95 + safe;
    col->offset_bottom = -14;
    if (UIUtils* ui = hud.services().find<UIUtils>()) ui->pin_to_column(col);
    return col;
}

PanelContainer* add_card(Control* parent, const std::string& name, Color bg) {
    auto* card = parent->add<PanelContainer>(name);
    card->style = Hud::_go_make_panel_style(0.55);
    card->style.bg_color = bg;
    card->mouse_filter = MouseFilter::Ignore;
    return card;
}

}  // namespace end_kit

// ---------------------------------------------------------------------------------------------
// The screen

using end_kit::add_label;

EndScreen* Hud::make_end_screen_root() {
    auto* root = add<EndScreen>();
    screens_.push(root);
    return root;
}

NodeRef<EndScreen> Hud::game_over_overlay() const { return screens_.find<EndScreen>(); }

EndScreen* Hud::end_screen() const { return game_over_overlay().get(); }

void Hud::show_game_over() {
    if (game_over_overlay().valid()) return;
    RunHud::show_game_over();
    _update_nav_highlight();
    // The creature sidebars would show through the screen's cards: the run is over.
    if (bestiary_panel) bestiary_panel->hide();
    if (bestiary_panel_prev) bestiary_panel_prev->hide();
    if (gm_.in_last_stand) {
        _drop_last_stand_intro();
        _show_last_stand_game_over();
        return;
    }
    make_game_over_panel();
    _ensure_nav_on_top();
    _set_dps_btn_visible(true);
    _go_spawn_burst();
    const EndBlocks blocks = decide_end_blocks(read_run_summary(gm_, save_),
                                               [this](const std::string& k) { return t(k); });
    if (blocks.reality_run) _go_connect_pool_feed();
    if (blocks.auto_sim_exit)
        if (SceneTree* tr = tree())
            tr->call_deferred([ref = NodeRef<Hud>(this)] {
                if (Hud* h = ref.get(); h && h->game_over_overlay().valid())
                    SimExitConfirm::open(*h);
            });
}

Control* Hud::make_game_over_panel() {
    const TextOf tx = [this](const std::string& k) { return t(k); };
    const RunSummary sum = read_run_summary(gm_, save_);
    const EndBlocks blocks = decide_end_blocks(sum, tx);
    EndScreen* es = make_end_screen_root();
    Control* root = es;
    es->_go_new_record = false;
    if (blocks.record_eligible)
        es->_go_new_record = update_daily_record(save_, sum.league_score,
                                             utc_date_text(services_.clock().unix_time()));
    VBoxContainer* col = end_kit::build_frame(*this, root);

    // 1. The speedrun line, after the owed result is sent.
    if (blocks.speedrun_line) {
        std::string line;
        if (Speedrun* sr = services_.find<Speedrun>()) {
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
    if (es->_go_new_record) {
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
        const Firebase* fb = services_.find<Firebase>();
        auto* name = add_label(lc, "LeagueName", upper_case(fb ? fb->get_tier_name(fb->pvp_tier) : ""),
                               15, DIM_TEXT);
        name->clip_text = true;
        es->_go_rank_lbl = add_label(lc, "Rank", "...", 34, UIUtils::YELLOW, 3);
        es->_go_rank_section_lbl = add_label(lc, "Section", "", 14, UIUtils::LIGHT_TEXT);
    }

    // 3. The items of the run.
    std::vector<const LootedItem*> items;
    for (const LootedItem& it : gm_.run_items_gained) {
        const bool present = std::visit([](const auto& p) { return p != nullptr; }, it);
        if (present) items.push_back(&it);
    }
    if (items.empty()) {
        auto* empty = end_kit::add_card(col, "ItemsEmpty", {0.05, 0.05, 0.05, 0.55});
        auto* l = add_label(empty, "Text", t("RUN_ITEMS_EMPTY"), 15, {0.6, 0.6, 0.6, 1});
        l->horizontal_alignment = HAlign::Center;
    } else {
        auto grid = std::make_unique<GridContainer>(3, "ItemGrid");
        grid->h_separation = 6;
        grid->v_separation = 6;
        grid->mouse_filter = MouseFilter::Ignore;
        for (const LootedItem* it : items)
            if (auto cell = _build_run_item_cell(*it)) grid->add_child(std::move(cell));
        if (items.size() > 3) {
            Input* in = services_.find<Input>();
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
    es->_go_countup_lbl_endergy =
        end_kit::add_gain_card(col, "EndergyCard", upper_case(t("ENDERGY")), blocks.endergy_note,
                               endergy_total_text(sum.endergy_balance, tx), &etotal);
    es->_go_endergy_total_lbl = etotal;
    es->_go_countup_target_endergy = sum.endergy_gained;
    es->_go_countup_endergy = 0;
    es->_go_countup_elapsed = 0;
    es->_go_countup_active = true;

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
    add_label(mamount, "Amount", "+" + GameManager::fmt(sum.matter_gained), 22, {1, 1, 1, 1}, 2);
    if (!blocks.matter_note.empty()) {
        auto* note = add_label(mamount, "Note", blocks.matter_note, 13, DIM_TEXT);
        note->size_flags_vertical = SIZE_SHRINK_CENTER;
    }
    auto* mtotal =
        add_label(mrow, "Total", matter_total_text(sum.gold, tx), 14, UIUtils::LIGHT_TEXT);
    mtotal->size_flags_vertical = SIZE_SHRINK_CENTER;
    es->_go_matter_total_lbl = mtotal;

    // 6. The league pool, or a filler that keeps the buttons at the bottom.
    if (blocks.reality_run) {
        _go_build_pool_section(col);
    } else {
        auto* filler = col->add<Control>("Filler");
        filler->mouse_filter = MouseFilter::Ignore;
        filler->size_flags_vertical = SIZE_EXPAND_FILL;
    }

    // 7. The ways out.
    auto* buttons = col->add<VBoxContainer>("Buttons");
    buttons->separation = 8;
    buttons->mouse_filter = MouseFilter::Ignore;
    if (blocks.sim_exit_button) {
        Button* b = end_kit::add_button(*this, buttons, "SimExitButton", t("SIM_EXIT_BTN"),
                                        UIUtils::YELLOW, "go_sim_exit", false, 0.0);
        b->pressed.connect(life_, [this] { SimExitConfirm::open(*this); });
        es->_go_sim_exit_btn = b;
    }
    Button* menu = end_kit::add_button(*this, buttons, "MenuButton", t("MENU"), {1, 1, 1, 1},
                                       "game_over_menu", true, 0.8);
    menu->pressed.connect(life_, [this] { _return_to_menu(); });
    es->_go_menu_btn = menu;
    return root;
}

std::unique_ptr<Control> Hud::_build_run_item_cell(const LootedItem& item) {
    auto cell = std::make_unique<PanelContainer>("ItemCell");
    cell->style = _go_make_panel_style(0.55);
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
    if (const auto* eq = std::get_if<EquipmentRef>(&item); eq && *eq) {
        name = (*eq)->get_display_name(gm_);
        summary = (*eq)->get_stat_summary(gm_);
        if (ui_) recipe = ui_->item_recipe(**eq);
        cell->set_meta("item_id", (*eq)->item_id);
    } else if (const auto* mx = std::get_if<MatrixRef>(&item); mx && *mx) {
        name = (*mx)->get_display_name(gm_);
        summary = (*mx)->get_summary(gm_);
        if (ui_) recipe = ui_->matrix_recipe(**mx);
        cell->set_meta("item_id", (*mx)->matrix_id);
    } else {
        return nullptr;
    }
    if (recipe && ui_) {
        std::unique_ptr<Control> icon = ui_->build_icon(*recipe, 28);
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

void Hud::_go_process_countup(double delta) {
    EndScreen* es = end_screen();
    if (!es || !es->_go_countup_active) return;
    es->_go_countup_elapsed += delta;
    const double p = std::clamp(es->_go_countup_elapsed / EndScreen::GO_COUNTUP_DURATION, 0.0, 1.0);
    const double e = 1.0 - std::pow(1.0 - p, 3.0);
    if (Label* l = es->_go_countup_lbl_endergy.get(); l && es->_go_countup_target_endergy > 0) {
        es->_go_countup_endergy = e * es->_go_countup_target_endergy;
        l->text = "+" + GameManager::fmt(es->_go_countup_endergy);
    }
    if (p >= 1.0) es->_go_countup_active = false;
}

void Hud::_go_spawn_burst() {
    if (!game_over_overlay().valid()) return;
    EndScreen* es = end_screen();
    const int bursts = es ? es->go_bursts : 0;
    Vec2 view{DESIGN_WIDTH, DESIGN_HEIGHT};
    if (const Gui* gui = services_.find<Gui>()) view = gui->visible_size();
    auto* fx = add<CpuParticles>("EndBurst");
    fx->set_z_index(150);
    fx->position = view * 0.5;
    fx->amount = 350;
    fx->lifetime = 0.6;
    fx->explosiveness = 1.0;
    fx->emission_rect_extents = view * 0.5;
    fx->direction = {0, -1};
    fx->spread_degrees = 180.0;
    fx->velocity_min = 200;
    fx->velocity_max = 500;
    fx->damping_min = 400;
    fx->damping_max = 700;
    fx->scale_min = 3.0 / 2.0;
    fx->scale_max = 8.0 / 2.0;
    fx->radius = 1.0;
    fx->color = UIUtils::YELLOW;
    // Opaque for the first half of a life, then fading out.
    fx->alpha_start = 2.0;
    fx->alpha_end = 0.0;
    fx->set_seed(uint64_t(0x5eed) + uint64_t(bursts));
    fx->finished.connect(life_, [ref = NodeRef<CpuParticles>(fx)] {
        if (CpuParticles* p = ref.get()) p->queue_free();
    });
    fx->restart();
    if (es) ++es->go_bursts;
}

void Hud::_refresh_game_over_totals() {
    EndScreen* es = end_screen();
    if (!es) return;
    const TextOf tx = [this](const std::string& k) { return t(k); };
    if (Label* l = es->_go_endergy_total_lbl.get())
        l->text = endergy_total_text(std::min(save_.endergy.value(), SaveManager::ENDERGY_MAX), tx);
    if (Label* l = es->_go_matter_total_lbl.get()) l->text = matter_total_text(gm_.gold, tx);
    // The last stand's balance moves too when the absolute tree spends over its screen.
    if (Label* l = es->_go_ls_absolute_total_lbl.get())
        l->text = fill(t("RUN_ABSOLUTE_TOTAL"), {GameManager::fmt(save_.absolute)});
}

void Hud::_show_end_screen_again() {
    Control* go = game_over_overlay().get();
    if (!go) return;
    go->show();
    _refresh_game_over_totals();
}

// Arrow keys step through the screen's buttons in order; Enter and Space press the focused one.
bool Hud::_end_screen_key(const InputEvent& ev) {
    using T = InputEvent::Type;
    if (ev.type != T::Key || !ev.pressed || ev.echo) return false;
    if (sim_exit_overlay().valid()) {
        if (ev.key == keys::ESCAPE) {
            sim_exit_overlay()->stay();
            return true;
        }
    } else if (!game_over_overlay().valid() || _get_active_menu() >= 0 || _dps_overlay.valid()) {
        return false;
    }
    std::vector<Button*> order;
    auto collect = [&](Node* n, auto& self) -> void {
        if (!n) return;
        if (auto* b = dynamic_cast<Button*>(n);
            b && b->is_visible_in_tree() && b->focus_mode == FocusMode::All)
            order.push_back(b);
        for (auto& c : n->children())
            if (!c->is_queued_for_deletion()) self(c.get(), self);
    };
    collect(sim_exit_overlay().valid() ? static_cast<Node*>(sim_exit_overlay().get())
                                      : game_over_overlay().get(),
            collect);
    if (order.empty()) return false;
    Gui* gui = services_.find<Gui>();
    Control* focused = gui ? gui->focus_owner() : nullptr;
    auto at = std::find(order.begin(), order.end(), focused);
    const bool next = ev.key == keys::DOWN || ev.key == keys::RIGHT || ev.key == keys::TAB;
    const bool prev = ev.key == keys::UP || ev.key == keys::LEFT;
    if (next || prev) {
        long i = at == order.end() ? (next ? -1 : 0) : long(at - order.begin());
        const long n = long(order.size());
        i = ((i + (next ? 1 : -1)) % n + n) % n;
        order[size_t(i)]->grab_focus();
        return true;
    }
    if (ev.key == keys::SPACE || ev.key == keys::RETURN) {
        if (at != order.end())
            (*at)->press();
        else if (sim_exit_overlay().valid())
            order.front()->press();
        else if (Button* m = end_screen() ? end_screen()->_go_menu_btn.get() : nullptr)
            m->press();
        else
            order.front()->press();
        return true;
    }
    return false;
}

}  // namespace velk
