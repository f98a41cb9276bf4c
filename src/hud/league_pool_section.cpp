/*
 * Fills the league part of the end screen: a header, a scrolling list of the player's pool, and a
 * loading notice with a refresh button that appears if the rows are slow to come.
 * `build_pool_section` makes the nodes and starts the retry timer, while `connect_pool_feed` takes
 * rows from Firebase's cache or its signal. Both ways end in `show_pool_rankings`, which replaces
 * the list's content, updates the rank labels and then scrolls to the player's row. The parts
 * share nodes through kept references that are tested before use, since timers and deliveries can
 * come after a node is gone.
 */
#include "hud/league_pool_section.h"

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
#include "rules/game_manager.h"
#include "text/text_fill.h"
#include "ui/pad_input.h"
#include "ui/ranking_rows.h"
#include "ui/touch_scroll.h"
#include "ui/ui_utils.h"

namespace velk {

namespace {
constexpr double POOL_RETRY_S = 5.0;
// The player's own entry ranked below this place is shown apart, at the end of the list.
constexpr int64_t LISTED_TOP = 50;
const Color GREY{0.6, 0.6, 0.6, 1};

using end_kit::add_label;
}  // namespace

// Tiers 1 to 3 have their own text; every other value, 4 and above or out of range, falls to the
// last one.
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

// Matches the exact tier only: 6 finds an id, 7 finds none and gives "", on which the caller adds
// no preview line.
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

void EndScreen::build_pool_section(VBoxContainer* col) {
    HudPort& hud = *hud_.get();
    Services& services = hud.services();
    const Firebase* fb = services.find<Firebase>();
    auto* header = col->add<HBoxContainer>("PoolHeader");
    header->mouse_filter = MouseFilter::Ignore;
    // Without Firebase the league's name is left blank, but the header is still built.
    auto* title = add_label(
        header, "League",
        upper_case(fill(hud.t("PVP_LEAGUE_FMT"), {fb ? fb->get_tier_name(fb->pvp_tier) : ""})), 15,
        UIUtils::YELLOW, 2);
    title->size_flags_horizontal = SIZE_EXPAND_FILL;
    title->clip_text = true;
    _go_pool_header_lbl = title;
    _go_pool_count_lbl = add_label(header, "Count", "", 14, GREY);

    auto* frame = col->add<PanelContainer>("PoolFrame");
    frame->style = end_kit::panel_style(0.55);
    frame->style.set_content_margin_all(0);
    frame->size_flags_vertical = SIZE_EXPAND_FILL;
    frame->custom_minimum_size = {0, 120};
    frame->mouse_filter = MouseFilter::Ignore;
    Input* in = services.find<Input>();
    ScrollContainer* scroll =
        in ? static_cast<ScrollContainer*>(frame->add<TouchScroll>(*in, "PoolScroll"))
           : frame->add<ScrollContainer>("PoolScroll");
    scroll->show_scroll_bar = false;
    scroll->mouse_filter = MouseFilter::Pass;
    _go_pool_scroll = scroll;
    auto* box = scroll->add<VBoxContainer>("PoolRows");
    box->separation = 0;
    box->mouse_filter = MouseFilter::Ignore;
    box->size_flags_horizontal = SIZE_EXPAND_FILL;
    _go_pool_rankings_box = box;

    // The text and the button share one container, so the list has a single child while it loads.
    // `arm_pool_retry` relies on that count.
    auto* loading = box->add<VBoxContainer>("Loading");
    loading->separation = 6;
    loading->mouse_filter = MouseFilter::Ignore;
    auto* text = add_label(loading, "Text", hud.t("PVP_POOL_LOADING"), 15, GREY);
    text->horizontal_alignment = HAlign::Center;
    _go_pool_loading_lbl = text;
    Button* refresh =
        end_kit::add_button(services, loading, "RefreshButton", hud.t("PVP_POOL_REFRESH"),
                            UIUtils::YELLOW, "go_pool_refresh", false, 0.0);
    refresh->custom_minimum_size = {160, 40};
    // Hidden at first; the retry timer shows it if no rows have come by then.
    refresh->hide();
    refresh->pressed.connect(life, [this] { refresh_pool(); });
    _go_pool_refresh_btn = refresh;
    arm_pool_retry();
}

// Starts a single wait of 5 s; `refresh_pool` calls it again for each new try. Without a tree no
// timer is made and the button stays hidden.
void EndScreen::arm_pool_retry() {
    SceneTree* tr = tree();
    if (!tr) return;
    auto timer = tr->create_timer(POOL_RETRY_S, true);
    timer->timeout.connect(life, [this] {
        Button* b = _go_pool_refresh_btn.get();
        VBoxContainer* box = _go_pool_rankings_box.get();
        // One child or none means no ranking is listed: a filled list has at least a section
        // header and a row. After an empty delivery the list also has one child, but the button's
        // reference was reset, so nothing is shown.
        if (b && box && box->child_count() <= 1) b->show();
    });
}

// Submits the run's score again instead of only fetching the list, then waits another 5 s before
// offering the button once more. Any rows still arrive through the signal connected in
// `connect_pool_feed`.
void EndScreen::refresh_pool() {
    HudPort* h = hud();
    if (!h) return;
    if (Button* b = _go_pool_refresh_btn.get()) b->hide();
    if (Label* l = _go_pool_loading_lbl.get()) l->text = h->t("PVP_POOL_LOADING");
    if (Firebase* fb = h->services().find<Firebase>()) fb->submit_run_score();
    arm_pool_retry();
}

void EndScreen::connect_pool_feed() {
    HudPort* h = hud();
    Firebase* fb = h ? h->services().find<Firebase>() : nullptr;
    if (!fb) return;
    // Tied to the screen: a delivery after it is gone reaches nothing.
    fb->pool_rankings_received.connect(
        life, [this](const std::vector<RankingEntry>& rows, const std::string& id, int64_t total) {
            show_pool_rankings(rows, id, total);
        });
    // There are three cases: cached rows are shown at once, a pool join still pending leaves the
    // work to the signal, and otherwise the current pool is fetched.
    if (fb->_cached_pool_rankings_ready) {
        fb->_cached_pool_rankings_ready = false;  // used once: the next reader fetches afresh
        const std::vector<RankingEntry> rows = fb->_cached_pool_rankings;
        show_pool_rankings(rows, fb->_get_score_id(), fb->_cached_pool_total);
    } else if (!fb->_pool_join_pending) {
        fb->fetch_current_pool_rankings();
    }
}

void EndScreen::show_pool_rankings(const std::vector<RankingEntry>& rankings,
                                   const std::string& my_id, int64_t total_pool_size) {
    HudPort* h = hud();
    VBoxContainer* box = _go_pool_rankings_box.get();
    if (!h || !box) return;
    while (box->child_count() > 0) box->remove_child(box->child(0));
    // The loading notice left with the old children. Dropping these references keeps a retry timer
    // still running from acting on it.
    _go_pool_refresh_btn.reset();
    _go_pool_loading_lbl.reset();
    if (rankings.empty()) {
        auto* l = add_label(box, "Empty", h->t("PVP_POOL_EMPTY"), 15, GREY);
        l->horizontal_alignment = HAlign::Center;
        return;
    }
    // A total of zero or less is replaced by the number of rows received, so the reward tiers
    // below are worked out from a positive size.
    const int64_t total = total_pool_size > 0 ? total_pool_size : int64_t(rankings.size());
    if (Label* c = _go_pool_count_lbl.get()) c->text = std::to_string(total);
    // 0 stands for "not in the list": the rank label then reads "..." and the section text is
    // emptied.
    int64_t my_rank = 0;
    for (const RankingEntry& r : rankings)
        if (r.user_id == my_id) {
            my_rank = r.rank;
            break;
        }
    if (Label* l = _go_rank_lbl.get())
        l->text = my_rank == 0 ? "..." : ranking_rows::rank_text(my_rank);
    if (Label* l = _go_rank_section_lbl.get())
        l->text =
            my_rank == 0 ? "" : h->t(pool_section_text_key(Firebase::rank_tier(my_rank, total)));

    const RankingEntry* held = nullptr;
    std::string last_section;
    bool first = true;
    Control* mine = nullptr;
    // A header goes in wherever the section differs from the previous row's, so the rows must come
    // in rank order or sections would repeat. With sections A, A, B, headers stand before the
    // first and third rows. `first` gives the opening row its header even if its section is "".
    for (const RankingEntry& r : rankings) {
        const bool is_me = r.user_id == my_id;
        // Rank 73 or a negative rank sets the player's entry aside for the end. Only the player's
        // own entry is tested; others are listed whatever their rank.
        if (is_me && (r.rank < 0 || r.rank > LISTED_TOP)) {
            held = &r;
            continue;
        }
        const std::string section = Firebase::tier_section(Firebase::rank_tier(r.rank, total));
        if (first || section != last_section)
            box->add_child(make_section_header(section, r.rank == 1));
        first = false;
        last_section = section;
        Node* row = box->add_child(
            make_pool_row(r.rank, r.player_name.empty() ? "?" : r.player_name, r.max_level, is_me));
        if (is_me) mine = static_cast<Control*>(row);
    }
    if (held) {
        ranking_rows::add_more_marker(box);
        mine = static_cast<Control*>(box->add_child(
            make_pool_row(held->rank, held->player_name.empty() ? "?" : held->player_name,
                          held->max_level, true)));
    }
    // Deferred because the rows were only just added. The references let the call do nothing if
    // the screen or the row is gone by then.
    if (mine && _go_pool_scroll.valid())
        if (SceneTree* tr = tree())
            tr->call_deferred([ref = NodeRef<EndScreen>(this), row = NodeRef<Control>(mine)] {
                if (EndScreen* es = ref.get()) es->scroll_to_player(row);
            });
}

std::unique_ptr<Control> EndScreen::make_section_header(const std::string& section, bool is_first) {
    HudPort& hud = *hud_.get();
    auto header = ranking_rows::make_section_separator(
        section, is_first, [&hud](const std::string& k) { return hud.t(k); });
    auto* left = static_cast<Control*>(header->get_node("Row/Left"));
    // Only the top section's header gets the extra lines: what promotion leads to, and an item the
    // player does not own yet.
    if (section == "TOP5" && left) {
        const Firebase* fb = hud.services().find<Firebase>();
        GameManager& gm = hud.gm_ref();
        const int64_t tier = fb ? fb->pvp_tier : 1;
        // At the highest tier this equals the current tier, so no promotion line is added.
        const int64_t next = std::min<int64_t>(tier + 1, Firebase::PVP_MAX_TIER);
        if (next > tier && fb)
            add_label(left, "Promotion",
                      fill(hud.t("PVP_PROMOTION_FMT"), {fb->get_tier_name(next)}), 12,
                      UIUtils::LIGHT_TEXT);
        const std::string id = eternal_preview_id(tier);
        // The preview needs an id for this tier, an item known under it, and a player who does not
        // have it.
        if (!id.empty())
            if (EquipmentRef item = gm._all_equipment.get(id); item && !gm.has_equipment(id))
                add_label(left, "EternalPreview",
                          fill(hud.t("PVP_ETERNAL_PREVIEW"), {item->get_display_name(gm)}), 12,
                          UIUtils::YELLOW);
    }
    return header;
}

std::unique_ptr<Control> EndScreen::make_pool_row(int64_t rank, const std::string& name,
                                                  double level, bool is_me) {
    return ranking_rows::make_row(
        rank, name, "Level", fill(hud_->t("PVP_LVL_FMT"), {GameManager::fmt_score(level)}), is_me);
}

void EndScreen::scroll_to_player(NodeRef<Control> row) {
    if (!_go_pool_scroll.valid() || !row.valid()) return;
    SceneTree* tr = tree();
    if (!tr) return;
    // Two frames, so that the list has laid out the new rows.
    auto frames = std::make_shared<int>(0);
    // Shared so that the handler can disconnect itself: the connection exists only after the
    // lambda has been made.
    auto conn = std::make_shared<Connection>();
    *conn = tr->process_frame.connect(life, [this, row, frames, conn] {
        if (++*frames < 2) return;
        // Disconnected before the checks below, so the scroll is tried once even if one of them
        // returns early.
        conn->disconnect();
        if (!is_inside_tree()) return;
        ScrollContainer* list = _go_pool_scroll.get();
        Control* r = row.get();
        if (!list || !r) return;
        const Control* box = _go_pool_rankings_box.get();
        // List and row move together when scrolled, so their difference is the row's place in the
        // content, whatever the current offset.
        const double top =
            box ? r->global_rect().position.y - box->global_rect().position.y : r->position.y;
        // Centres the row: at 900 in a list 300 high, a row of 40 gives 900 - 150 + 20 = 770. Rows
        // near the top give a negative target, which is raised to 0.
        const double target = std::trunc(top - list->size().y / 2 + r->size().y / 2);
        list->set_scroll_vertical(int(std::max(0.0, target)));
        ++go_pool_scrolls;
    });
}

}  // namespace velk
