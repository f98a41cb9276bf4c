/*
 * Shows the end of a last stand: the game's figures become a plain summary, the summary becomes
 * finished texts, and the texts become cards, a ranking list and two buttons. The first two steps
 * touch no node, so the wording can be decided without a screen. The ranking comes separately from
 * Firebase, either out of its cache or by a signal, and replaces a placeholder row in the list
 * that `build_stand` makes. That list is reached through a kept reference, so rows arriving before
 * it is built, or after it is gone, are dropped.
 */
#include "hud/last_stand_end_screen.h"

#include <cmath>

#include "engine/media/canvas_item.h"
#include "engine/media/input.h"
#include "engine/media/text_layout.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "engine/strings.h"
#include "engine/ui/containers.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/widgets.h"
#include "hud/end_screen.h"
#include "hud/hud_port.h"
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

// Tiers below 2 all weigh 1 and tiers above 2 all weigh 25: wave 10 scores 10 at tier 1, 50 at
// tier 2 and 250 at tier 3 or higher.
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
    // The service is optional: without it the multiplier keeps its default of 1.0, which later
    // yields no metacoin part in the note.
    if (const RunArcMeta* meta = services.find<RunArcMeta>())
        s.metacoin_abs_mult = meta->get_metacoin_absolute_mult();
    s.absolute_balance = save.absolute;
    return s;
}

StandBlocks decide_stand_blocks(const StandSummary& s,
                                const std::function<std::string(const std::string&)>& t) {
    StandBlocks b;
    // Equalling the best wave counts as a record, but wave 0 does not, even when the best is 0
    // too.
    b.record = s.wave >= s.best_wave && s.wave > 0;
    const int64_t tier = s.stand_tier;
    b.name_key = tier == 2 ? "FINAL_STAND" : tier > 2 ? "ULTIMATE_STAND" : "LAST_STAND";
    const std::string wave_key = tier == 2  ? "FINAL_STAND_WAVE"
                                 : tier > 2 ? "ULTIMATE_STAND_WAVE"
                                            : "LAST_STAND_WAVE";
    b.wave_text = fill(t(wave_key), {s.wave});
    b.best_line = fill(t("LAST_STAND_BEST_WAVE"), {s.best_wave});
    // Tier 2 at wave 14 gives a weight of 5 and a score of 70. Tier 1 leaves the line empty, and
    // `build_stand` then adds no label for it.
    if (tier >= 2) {
        const int64_t m = stand_score_mult(tier);
        b.score_line =
            fill("\u00d7%d %s multiplier  \u2192  Score: %s",
                 {m, tier == 2 ? "Final" : "Ultimate", GameManager::fmt(double(s.wave * m))});
    }
    // Gathers only the multipliers that apply, then joins them in one pair of brackets. At tier 2
    // with a stand multiplier of 3 and ascension on, the note is "(x3 + " followed by the
    // ascension text and ")". The multipliers are rounded to whole numbers for display, and
    // nothing is multiplied here.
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

void EndScreen::build_stand() {
    // The HUD is dereferenced without a check, so it must be alive while the screen is built. The
    // summary is read once here, and the texts made from it do not follow later changes.
    HudPort& hud = *hud_.get();
    Services& services = hud.services();
    GameManager& gm = hud.gm_ref();
    const auto tx = [&hud](const std::string& k) { return hud.t(k); };
    const StandBlocks blocks =
        decide_stand_blocks(read_stand_summary(gm, services.get<SaveManager>(), services), tx);
    VBoxContainer* col = end_kit::build_frame(services, this);

    auto* wave = end_kit::add_card(col, "WaveCard", {0.05, 0.05, 0.05, 0.55});
    auto* wv = wave->add<VBoxContainer>("Rows");
    wv->separation = 2;
    wv->mouse_filter = MouseFilter::Ignore;
    auto* head = wv->add<HBoxContainer>("Head");
    head->mouse_filter = MouseFilter::Ignore;
    auto* name = add_label(head, "Title", upper_case(tx(blocks.name_key)), 15, DIM_TEXT);
    name->size_flags_horizontal = SIZE_EXPAND_FILL;
    _go_new_record = blocks.record;
    if (blocks.record) add_label(head, "RecordBadge", tx("PVP_NEW_RECORD"), 15, UIUtils::YELLOW);
    add_label(wv, "Value", blocks.wave_text, 36, {1, 1, 1, 1}, 3);
    add_label(wv, "BestWave", blocks.best_line, 14, UIUtils::LIGHT_TEXT);
    if (!blocks.score_line.empty())
        add_label(wv, "ScoreLine", blocks.score_line, 14, UIUtils::YELLOW);

    // Filled in by `add_gain_card`, which returns the label of the counted gain and hands back the
    // total's label through this pointer.
    Label* atotal = nullptr;
    _go_countup_lbl_endergy =
        end_kit::add_gain_card(col, "AbsoluteCard", upper_case(tx("ABSOLUTE")), blocks.abs_note,
                               blocks.abs_total, &atotal);
    _go_ls_absolute_total_lbl = atotal;
    // Only sets up the count from 0 to the gain; the active flag goes up last, once target, value
    // and elapsed time are all in place.
    _go_countup_target_endergy = gm.last_stand_absolute_gained;
    _go_countup_endergy = 0;
    _go_countup_elapsed = 0;
    _go_countup_active = true;

    add_label(col, "RankingTitle", upper_case(tx("LS_POOL_TITLE")), 15, UIUtils::YELLOW, 2);
    auto* frame = col->add<PanelContainer>("RankingFrame");
    frame->style = end_kit::panel_style(0.55);
    frame->style.set_content_margin_all(0);
    frame->size_flags_vertical = SIZE_EXPAND_FILL;
    frame->custom_minimum_size = {0, 120};
    frame->mouse_filter = MouseFilter::Ignore;
    // Without an `Input` service the list falls back to a plain scroll container. The cast gives
    // both branches of the choice the same pointer type.
    Input* in = services.find<Input>();
    ScrollContainer* scroll =
        in ? static_cast<ScrollContainer*>(frame->add<TouchScroll>(*in, "RankingScroll"))
           : frame->add<ScrollContainer>("RankingScroll");
    scroll->show_scroll_bar = false;
    scroll->mouse_filter = MouseFilter::Pass;
    auto* box = scroll->add<VBoxContainer>("RankingRows");
    box->separation = 0;
    box->mouse_filter = MouseFilter::Ignore;
    box->size_flags_horizontal = SIZE_EXPAND_FILL;
    // `show_stand_rankings` finds the list through this reference and clears the waiting row below
    // before adding its own.
    _ls_rankings_box = box;
    auto* wait = add_label(box, "Waiting", "...", 15, GREY);
    wait->horizontal_alignment = HAlign::Center;

    auto* buttons = col->add<HBoxContainer>("Buttons");
    buttons->alignment = BoxAlignment::Center;
    buttons->separation = 12;
    buttons->mouse_filter = MouseFilter::Ignore;
    Button* replay = end_kit::add_button(services, buttons, "ReplayButton", tx("LS_REPLAY"),
                                         UIUtils::YELLOW, "ls_replay", false, 0.0);
    replay->custom_minimum_size = {180, 46};
    // Tied to the screen's lifetime, as the lambda holds a bare `this`.
    replay->pressed.connect(life, [this] { replay_stand(); });
    _go_replay_btn = replay;
    Button* menu = end_kit::add_button(services, buttons, "MenuButton", tx("MENU"), {1, 1, 1, 1},
                                       "game_over_menu", true, 0.8);
    menu->custom_minimum_size = {180, 46};
    menu->pressed.connect(life, [this] {
        if (to_menu_) to_menu_();
    });
    _go_menu_btn = menu;
}

// Connects first and looks at the cache afterwards. A ready cache is used once and its flag
// cleared; otherwise a fetch is asked for, but only when signed in. Failing both, the waiting row
// stays until the signal brings rows.
void EndScreen::connect_stand_feed() {
    HudPort* h = hud();
    Firebase* fb = h ? h->services().find<Firebase>() : nullptr;
    if (!fb) return;
    fb->ls_pool_rankings_received.connect(
        life, [this](const std::vector<RankingEntry>& rows, const std::string& id, int64_t) {
            show_stand_rankings(rows, id);
        });
    if (fb->_cached_ls_ready) {
        fb->_cached_ls_ready = false;
        // Copied so that the rows being shown do not hang on the cache's own list.
        const std::vector<RankingEntry> rows = fb->_cached_ls_rankings;
        show_stand_rankings(rows, fb->_get_score_id());
    } else if (fb->is_authenticated) {
        fb->fetch_ls_pool_rankings();
    }
}

// Rebuilds the whole list at each delivery, so repeated deliveries do not pile up rows. An empty
// delivery puts the waiting row back.
void EndScreen::show_stand_rankings(const std::vector<RankingEntry>& rankings,
                                    const std::string& my_id) {
    VBoxContainer* box = _ls_rankings_box.get();
    if (!hud() || !box) return;
    while (box->child_count() > 0) box->remove_child(box->child(0));
    if (rankings.empty()) {
        auto* l = add_label(box, "Waiting", "...", 15, GREY);
        l->horizontal_alignment = HAlign::Center;
        return;
    }
    const RankingEntry* held = nullptr;
    for (const RankingEntry& r : rankings) {
        const bool is_me = r.user_id == my_id;
        // A negative rank on the player's own entry means it has no place among the listed rows,
        // so it is kept for the end, below the marker.
        if (is_me && r.rank < 0) {
            held = &r;
            continue;
        }
        box->add_child(
            make_stand_row(r.rank, r.player_name.empty() ? "?" : r.player_name, r.max_wave, is_me));
    }
    if (held) {
        ranking_rows::add_more_marker(box);
        box->add_child(make_stand_row(
            held->rank, held->player_name.empty() ? "?" : held->player_name, held->max_wave, true));
    }
}

// Uses the HUD unchecked; `show_stand_rankings` has tested it before calling.
std::unique_ptr<Control> EndScreen::make_stand_row(int64_t rank, const std::string& name,
                                                   int64_t wave, bool is_me) {
    return ranking_rows::make_row(rank, name, "Wave", fill(hud_->t("LS_POOL_WAVE_FMT"), {wave}),
                                  is_me);
}

void EndScreen::replay_stand() {
    HudPort* h = hud();
    if (!h) return;
    SaveManager& save = h->services().get<SaveManager>();
    // The mode is set and saved before the scene changes. Simulation and hell level are reset in
    // the same save, so they stay off after the new stand as well.
    save.last_stand_mode = true;
    save.simulation_mode = false;
    save.hell_level = 0;
    save.save_data();
    h->gm_ref().resuming_run = false;
    SceneTree* tr = tree();
    if (!tr) return;
    // The switch clears the pause: the new stand starts unpaused, this one runs no frame more.
    tr->change_scene(RUN_SCENE_PATH);
}

}  // namespace velk
