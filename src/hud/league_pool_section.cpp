#include "hud/league_pool_section.h"

#include <cmath>

#include "engine/media/text_layout.h"
#include "engine/media/input.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "hud/end_screen.h"
#include "hud/hud.h"
#include "online/firebase.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "text/text_fill.h"
#include "engine/strings.h"
#include "ui/pad_input.h"
#include "ui/ranking_rows.h"
#include "ui/touch_scroll.h"
#include "ui/ui_utils.h"

namespace velk {

namespace {
constexpr double POOL_RETRY_S = 5.0;
constexpr int64_t LISTED_TOP = 50;
const Color GREY{0.6, 0.6, 0.6, 1};

using end_kit::add_label;
}  // namespace

std::string pool_section_text_key(int64_t reward_tier) {
    switch (reward_tier) {
        case 1:
            return "PVP_TOP10";
        case 2:
            return "PVP_TOP25";
        case 3:
            return "PVP_TOP50";
        default:
            return "PVP_REST";
    }
}

std::string eternal_preview_id(int64_t pvp_tier) {
    static const std::pair<int64_t, const char*> PREVIEW[] = {{1, "elem_eternel_xp"},
                                                              {6, "coeur_eternel_pvp_moleculaire"},
                                                              {11, "noyau_eternel_pvp_cellulaire"},
                                                              {16, "elem_eternel_pvp_organique"},
                                                              {21, "elem_eternel_pvp_humain"}};
    for (const auto& [tier, id] : PREVIEW)
        if (tier == pvp_tier) return id;
    return "";
}

// ---------------------------------------------------------------------------------------------
// Building and feeding the section

void Hud::_go_build_pool_section(VBoxContainer* col) {
    EndScreen* es = end_screen();
    if (!es) return;
    const Firebase* fb = services_.find<Firebase>();
    auto* header = col->add<HBoxContainer>("PoolHeader");
    header->mouse_filter = MouseFilter::Ignore;
    auto* title =
        add_label(header, "League",
                  upper_case(fill(t("PVP_LEAGUE_FMT"), {fb ? fb->get_tier_name(fb->pvp_tier) : ""})), 15,
                  UIUtils::YELLOW, 2);
    title->size_flags_horizontal = SIZE_EXPAND_FILL;
    title->clip_text = true;
    es->_go_pool_header_lbl = title;
    es->_go_pool_count_lbl = add_label(header, "Count", "", 14, GREY);

    auto* frame = col->add<PanelContainer>("PoolFrame");
    frame->style = _go_make_panel_style(0.55);
    frame->style.set_content_margin_all(0);
    frame->size_flags_vertical = SIZE_EXPAND_FILL;
    frame->custom_minimum_size = {0, 120};
    frame->mouse_filter = MouseFilter::Ignore;
    Input* in = services_.find<Input>();
    ScrollContainer* scroll =
        in ? static_cast<ScrollContainer*>(frame->add<TouchScroll>(*in, "PoolScroll"))
           : frame->add<ScrollContainer>("PoolScroll");
    scroll->show_scroll_bar = false;
    scroll->mouse_filter = MouseFilter::Pass;
    es->_go_pool_scroll = scroll;
    auto* box = scroll->add<VBoxContainer>("PoolRows");
    box->separation = 0;
    box->mouse_filter = MouseFilter::Ignore;
    box->size_flags_horizontal = SIZE_EXPAND_FILL;
    es->_go_pool_rankings_box = box;

    auto* loading = box->add<VBoxContainer>("Loading");
    loading->separation = 6;
    loading->mouse_filter = MouseFilter::Ignore;
    auto* text = add_label(loading, "Text", t("PVP_POOL_LOADING"), 15, GREY);
    text->horizontal_alignment = HAlign::Center;
    es->_go_pool_loading_lbl = text;
    Button* refresh = end_kit::add_button(*this, loading, "RefreshButton", t("PVP_POOL_REFRESH"),
                                          UIUtils::YELLOW, "go_pool_refresh", false, 0.0);
    refresh->custom_minimum_size = {160, 40};
    refresh->hide();
    refresh->pressed.connect(life_, [this] { _go_pool_refresh_pressed(); });
    es->_go_pool_refresh_btn = refresh;
    _go_arm_pool_retry();
}

void Hud::_go_arm_pool_retry() {
    SceneTree* tr = tree();
    if (!tr) return;
    auto timer = tr->create_timer(POOL_RETRY_S, true);
    timer->timeout.connect(life_, [this] {
        EndScreen* es = end_screen();
        if (!es) return;
        Button* b = es->_go_pool_refresh_btn.get();
        VBoxContainer* box = es->_go_pool_rankings_box.get();
        if (b && box && box->child_count() <= 1) b->show();
    });
}

void Hud::_go_pool_refresh_pressed() {
    EndScreen* es = end_screen();
    if (!es) return;
    if (Button* b = es->_go_pool_refresh_btn.get()) b->hide();
    if (Label* l = es->_go_pool_loading_lbl.get()) l->text = t("PVP_POOL_LOADING");
    if (Firebase* fb = services_.find<Firebase>()) fb->submit_run_score();
    _go_arm_pool_retry();
}

void Hud::_go_connect_pool_feed() {
    Firebase* fb = services_.find<Firebase>();
    Control* root = game_over_overlay().get();
    if (!fb || !root) return;
    // Tied to the screen: a delivery after it is gone reaches nothing.
    fb->pool_rankings_received.connect(
        root->lifetime(), [this](const std::vector<RankingEntry>& rows, const std::string& id,
                                 int64_t total) { _on_pool_rankings_received(rows, id, total); });
    if (fb->_cached_pool_rankings_ready) {
        fb->_cached_pool_rankings_ready = false;  // used once: the next reader fetches afresh
        const std::vector<RankingEntry> rows = fb->_cached_pool_rankings;
        _on_pool_rankings_received(rows, fb->_get_score_id(), fb->_cached_pool_total);
    } else if (!fb->_pool_join_pending) {
        fb->fetch_current_pool_rankings();
    }
}

void Hud::_on_pool_rankings_received(const std::vector<RankingEntry>& rankings,
                                     const std::string& my_id, int64_t total_pool_size) {
    EndScreen* es = end_screen();
    VBoxContainer* box = es ? es->_go_pool_rankings_box.get() : nullptr;
    if (!box) return;
    while (box->child_count() > 0) box->remove_child(box->child(0));
    es->_go_pool_refresh_btn.reset();
    es->_go_pool_loading_lbl.reset();
    if (rankings.empty()) {
        auto* l = add_label(box, "Empty", t("PVP_POOL_EMPTY"), 15, GREY);
        l->horizontal_alignment = HAlign::Center;
        return;
    }
    const int64_t total = total_pool_size > 0 ? total_pool_size : int64_t(rankings.size());
    if (Label* c = es->_go_pool_count_lbl.get()) c->text = std::to_string(total);
    int64_t my_rank = 0;
    for (const RankingEntry& r : rankings)
        if (r.user_id == my_id) {
            my_rank = r.rank;
            break;
        }
    if (Label* l = es->_go_rank_lbl.get()) l->text = my_rank == 0 ? "..." : ranking_rows::rank_text(my_rank);
    if (Label* l = es->_go_rank_section_lbl.get())
        l->text = my_rank == 0 ? "" : t(pool_section_text_key(Firebase::rank_tier(my_rank, total)));

    const RankingEntry* held = nullptr;
    std::string last_section;
    bool first = true;
    Control* mine = nullptr;
    for (const RankingEntry& r : rankings) {
        const bool is_me = r.user_id == my_id;
        if (is_me && (r.rank < 0 || r.rank > LISTED_TOP)) {
            held = &r;
            continue;
        }
        const std::string section = Firebase::tier_section(Firebase::rank_tier(r.rank, total));
        if (first || section != last_section)
            box->add_child(_make_go_section_header(section, total, r.rank == 1));
        first = false;
        last_section = section;
        Node* row = box->add_child(_make_go_player_row(
            r.rank, r.player_name.empty() ? "?" : r.player_name, r.max_level, is_me));
        if (is_me) mine = static_cast<Control*>(row);
    }
    if (held) {
        ranking_rows::add_more_marker(box);
        mine = static_cast<Control*>(box->add_child(
            _make_go_player_row(held->rank, held->player_name.empty() ? "?" : held->player_name,
                                held->max_level, true)));
    }
    if (mine && es->_go_pool_scroll.valid())
        if (SceneTree* tr = tree())
            tr->call_deferred([ref = NodeRef<Hud>(this), row = NodeRef<Control>(mine)] {
                if (Hud* h = ref.get()) h->_go_scroll_to_player(row);
            });
}

std::unique_ptr<Control> Hud::_make_go_section_header(const std::string& section, int64_t,
                                                      bool is_first) {
    auto header = ranking_rows::make_section_separator(section, is_first,
                                                       [this](const std::string& k) { return t(k); });
    auto* left = static_cast<Control*>(header->get_node("Row/Left"));
    if (section == "TOP5" && left) {
        const Firebase* fb = services_.find<Firebase>();
        const int64_t tier = fb ? fb->pvp_tier : 1;
        const int64_t next = std::min<int64_t>(tier + 1, Firebase::PVP_MAX_TIER);
        if (next > tier && fb)
            add_label(left, "Promotion", fill(t("PVP_PROMOTION_FMT"), {fb->get_tier_name(next)}),
                      12, UIUtils::LIGHT_TEXT);
        const std::string id = eternal_preview_id(tier);
        if (!id.empty())
            if (EquipmentRef item = gm_._all_equipment.get(id); item && !gm_.has_equipment(id))
                add_label(left, "EternalPreview",
                          fill(t("PVP_ETERNAL_PREVIEW"), {item->get_display_name(gm_)}), 12,
                          UIUtils::YELLOW);
    }
    return header;
}

std::unique_ptr<Control> Hud::_make_go_player_row(int64_t rank, const std::string& name,
                                                  double level, bool is_me) {
    return ranking_rows::make_row(rank, name, "Level",
                                  fill(t("PVP_LVL_FMT"), {GameManager::fmt_score(level)}), is_me);
}

void Hud::_go_scroll_to_player(NodeRef<Control> row) {
    EndScreen* es = end_screen();
    if (!es || !es->_go_pool_scroll.valid() || !row.valid()) return;
    SceneTree* tr = tree();
    if (!tr) return;
    // Two frames, so that the list has laid out the new rows.
    auto frames = std::make_shared<int>(0);
    auto conn = std::make_shared<Connection>();
    *conn = tr->process_frame.connect(life_, [this, row, frames, conn] {
        if (++*frames < 2) return;
        conn->disconnect();
        EndScreen* es = end_screen();
        if (!is_inside_tree() || !es) return;
        ScrollContainer* list = es->_go_pool_scroll.get();
        Control* r = row.get();
        if (!list || !r) return;
        const Control* box = es->_go_pool_rankings_box.get();
        const double top =
            box ? r->global_rect().position.y - box->global_rect().position.y : r->position.y;
        const double target = std::trunc(top - list->size().y / 2 + r->size().y / 2);
        list->set_scroll_vertical(int(std::max(0.0, target)));
        ++es->go_pool_scrolls;
    });
}

}  // namespace velk
