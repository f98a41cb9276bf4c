#include "hud/last_stand_end_screen.h"

#include <cmath>

#include "engine/media/text_layout.h"
#include "engine/strings.h"
#include "engine/media/input.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "hud/end_screen.h"
#include "hud/hud.h"
#include "online/firebase.h"
#include "profile/save_manager.h"
#include "rules/bosses.h"
#include "rules/game_manager.h"
#include "rules/run_arc_seams.h"
#include "text/text_fill.h"
#include "ui/ranking_rows.h"
#include "ui/touch_scroll.h"
#include "ui/ui_utils.h"

namespace velk {

namespace {
const Color GREY{0.6, 0.6, 0.6, 1};
const Color DARK_TEXT{0.08, 0.07, 0.02, 1};
const Color DIM_TEXT{0.9, 0.9, 0.9, 0.6};

using end_kit::add_label;
}  // namespace

int64_t stand_score_mult(int64_t stand_tier) {
    if (stand_tier == 2) return 5;
    return stand_tier > 2 ? 25 : 1;
}

StandSummary read_stand_summary(const GameManager& gm, const SaveManager& save,
                                Services& services) {
    StandSummary s;
    s.stand_tier = gm.stand_tier;
    s.wave = gm.last_stand_wave;
    s.best_wave = gm.get_stand_best_wave();
    s.absolute_gained = gm.last_stand_absolute_gained;
    s.stand_abs_mult = gm.get_stand_abs_mult();
    s.ascension = save.ascension_active;
    if (const RunArcMeta* meta = services.find<RunArcMeta>())
        s.metacoin_abs_mult = meta->get_metacoin_absolute_mult();
    s.absolute_balance = save.absolute;
    return s;
}

StandBlocks decide_stand_blocks(const StandSummary& s,
                                const std::function<std::string(const std::string&)>& t) {
    StandBlocks b;
    b.record = s.wave >= s.best_wave && s.wave > 0;
    const int64_t tier = s.stand_tier;
    b.name_key = tier == 2 ? "FINAL_STAND" : tier > 2 ? "ULTIMATE_STAND" : "LAST_STAND";
    const std::string wave_key = tier == 2  ? "FINAL_STAND_WAVE"
                                 : tier > 2 ? "ULTIMATE_STAND_WAVE"
                                            : "LAST_STAND_WAVE";
    b.wave_text = fill(t(wave_key), {s.wave});
    b.best_line = fill(t("LAST_STAND_BEST_WAVE"), {s.best_wave});
    if (tier >= 2) {
        const int64_t m = stand_score_mult(tier);
        b.score_line =
            fill("\u00d7%d %s multiplier  \u2192  Score: %s",
                 {m, tier == 2 ? "Final" : "Ultimate", GameManager::fmt(double(s.wave * m))});
    }
    std::vector<std::string> parts;
    if (tier >= 2) parts.push_back("x" + std::to_string(int64_t(std::llround(s.stand_abs_mult))));
    if (s.ascension) parts.push_back(t("RUN_ABSOLUTE_MULT_ASC"));
    if (s.metacoin_abs_mult > 1.0)
        parts.push_back(
            fill(t("RUN_ABSOLUTE_MULT_META"), {int64_t(std::llround(s.metacoin_abs_mult))}));
    if (!parts.empty()) {
        std::string note = "(";
        for (size_t i = 0; i < parts.size(); ++i) note += (i ? " + " : "") + parts[i];
        b.abs_note = note + ")";
    }
    b.abs_total = fill(t("RUN_ABSOLUTE_TOTAL"), {GameManager::fmt(s.absolute_balance)});
    return b;
}

// ---------------------------------------------------------------------------------------------
// The screen

void Hud::_show_last_stand_game_over() {
    const auto tx = [this](const std::string& k) { return t(k); };
    const StandBlocks blocks = decide_stand_blocks(read_stand_summary(gm_, save_, services_), tx);
    EndScreen* es = make_end_screen_root();
    Control* root = es;
    VBoxContainer* col = end_kit::build_frame(*this, root);

    auto* wave = end_kit::add_card(col, "WaveCard", {0.05, 0.05, 0.05, 0.55});
    auto* wv = wave->add<VBoxContainer>("Rows");
    wv->separation = 2;
    wv->mouse_filter = MouseFilter::Ignore;
    auto* head = wv->add<HBoxContainer>("Head");
    head->mouse_filter = MouseFilter::Ignore;
    auto* name = add_label(head, "Title", upper_case(t(blocks.name_key)), 15, DIM_TEXT);
    name->size_flags_horizontal = SIZE_EXPAND_FILL;
    es->_go_new_record = blocks.record;
    if (blocks.record) add_label(head, "RecordBadge", t("PVP_NEW_RECORD"), 15, UIUtils::YELLOW);
    add_label(wv, "Value", blocks.wave_text, 36, {1, 1, 1, 1}, 3);
    add_label(wv, "BestWave", blocks.best_line, 14, UIUtils::LIGHT_TEXT);
    if (!blocks.score_line.empty())
        add_label(wv, "ScoreLine", blocks.score_line, 14, UIUtils::YELLOW);

    Label* atotal = nullptr;
    es->_go_countup_lbl_endergy = end_kit::add_gain_card(col, "AbsoluteCard", upper_case(t("ABSOLUTE")),
                                                     blocks.abs_note, blocks.abs_total, &atotal);
    es->_go_ls_absolute_total_lbl = atotal;
    es->_go_countup_target_endergy = gm_.last_stand_absolute_gained;
    es->_go_countup_endergy = 0;
    es->_go_countup_elapsed = 0;
    es->_go_countup_active = true;

    add_label(col, "RankingTitle", upper_case(t("LS_POOL_TITLE")), 15, UIUtils::YELLOW, 2);
    auto* frame = col->add<PanelContainer>("RankingFrame");
    frame->style = _go_make_panel_style(0.55);
    frame->style.set_content_margin_all(0);
    frame->size_flags_vertical = SIZE_EXPAND_FILL;
    frame->custom_minimum_size = {0, 120};
    frame->mouse_filter = MouseFilter::Ignore;
    Input* in = services_.find<Input>();
    ScrollContainer* scroll =
        in ? static_cast<ScrollContainer*>(frame->add<TouchScroll>(*in, "RankingScroll"))
           : frame->add<ScrollContainer>("RankingScroll");
    scroll->show_scroll_bar = false;
    scroll->mouse_filter = MouseFilter::Pass;
    auto* box = scroll->add<VBoxContainer>("RankingRows");
    box->separation = 0;
    box->mouse_filter = MouseFilter::Ignore;
    box->size_flags_horizontal = SIZE_EXPAND_FILL;
    es->_ls_rankings_box = box;
    auto* wait = add_label(box, "Waiting", "...", 15, GREY);
    wait->horizontal_alignment = HAlign::Center;

    auto* buttons = col->add<HBoxContainer>("Buttons");
    buttons->alignment = BoxAlignment::Center;
    buttons->separation = 12;
    buttons->mouse_filter = MouseFilter::Ignore;
    Button* replay = end_kit::add_button(*this, buttons, "ReplayButton", t("LS_REPLAY"),
                                         UIUtils::YELLOW, "ls_replay", false, 0.0);
    replay->custom_minimum_size = {180, 46};
    replay->pressed.connect(life_, [this] { _ls_replay(); });
    es->_go_replay_btn = replay;
    Button* menu = end_kit::add_button(*this, buttons, "MenuButton", t("MENU"), {1, 1, 1, 1},
                                       "game_over_menu", true, 0.8);
    menu->custom_minimum_size = {180, 46};
    menu->pressed.connect(life_, [this] { _return_to_menu(); });
    es->_go_menu_btn = menu;

    _ensure_nav_on_top();
    _set_dps_btn_visible(true);
    _go_spawn_burst();
    _go_connect_ls_feed();
}

void Hud::_go_connect_ls_feed() {
    Firebase* fb = services_.find<Firebase>();
    Control* root = game_over_overlay().get();
    if (!fb || !root) return;
    fb->ls_pool_rankings_received.connect(
        root->lifetime(),
        [this](const std::vector<RankingEntry>& rows, const std::string& id, int64_t total) {
            _on_ls_pool_rankings_received(rows, id, total);
        });
    if (fb->_cached_ls_ready) {
        fb->_cached_ls_ready = false;
        const std::vector<RankingEntry> rows = fb->_cached_ls_rankings;
        _on_ls_pool_rankings_received(rows, fb->_get_score_id(), fb->_cached_ls_total);
    } else if (fb->is_authenticated) {
        fb->fetch_ls_pool_rankings();
    }
}

void Hud::_on_ls_pool_rankings_received(const std::vector<RankingEntry>& rankings,
                                        const std::string& my_id, int64_t) {
    EndScreen* es = end_screen();
    VBoxContainer* box = es ? es->_ls_rankings_box.get() : nullptr;
    if (!box) return;
    while (box->child_count() > 0) box->remove_child(box->child(0));
    if (rankings.empty()) {
        auto* l = add_label(box, "Waiting", "...", 15, GREY);
        l->horizontal_alignment = HAlign::Center;
        return;
    }
    const RankingEntry* held = nullptr;
    for (const RankingEntry& r : rankings) {
        const bool is_me = r.user_id == my_id;
        if (is_me && r.rank < 0) {
            held = &r;
            continue;
        }
        box->add_child(_make_ls_player_row(r.rank, r.player_name.empty() ? "?" : r.player_name,
                                           r.max_wave, is_me));
    }
    if (held) {
        ranking_rows::add_more_marker(box);
        box->add_child(_make_ls_player_row(
            held->rank, held->player_name.empty() ? "?" : held->player_name, held->max_wave, true));
    }
}

std::unique_ptr<Control> Hud::_make_ls_player_row(int64_t rank, const std::string& name,
                                                  int64_t wave, bool is_me) {
    return ranking_rows::make_row(rank, name, "Wave", fill(t("LS_POOL_WAVE_FMT"), {wave}), is_me);
}

void Hud::_ls_replay() {
    save_.last_stand_mode = true;
    save_.simulation_mode = false;
    save_.hell_level = 0;
    save_.save_data();
    gm_.resuming_run = false;
    SceneTree* tr = tree();
    if (!tr) return;
    tr->set_paused(false);
    tr->change_scene(RUN_SCENE_PATH);
}

}  // namespace velk
