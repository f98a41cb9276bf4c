/*
 * Builds the league result screen in one pass: the title, league and rank lines, the scrolling
 * pool rows, then the reward panel with its optional promotion line and prize block. The figures
 * come from the Result handed to the constructor, while the game manager serves to look up the
 * prize and to word its name and stats. The two static helpers settle which prize and which
 * percent are shown, so they can be called without a screen.
 */
#include "hub/league_result_screen.h"

#include "engine/media/input.h"
#include "engine/services.h"
#include "hub/league_rows.h"
#include "online/firebase.h"
#include "online/league_tiers.h"
#include "rules/game_manager.h"
#include "text/text_fill.h"
#include "text/tr.h"
#include "ui/pad_input.h"
#include "ui/touch_scroll.h"
#include "ui/ui_utils.h"

namespace velk {

namespace {
// Without a Tr service the key itself is returned, so a label still has some text.
std::string tr_of(Services& s, const std::string& k) {
    const Tr* tr = s.find<Tr>();
    return tr ? tr->t(k) : k;
}
}  // namespace

std::optional<LeagueResultScreen::Prize> LeagueResultScreen::prize_for(int64_t tier_left) {
    // The resolution grants by the tier reached, one above the pool's.
    for (const league::EternalReward& r : league::PVP_ETERNAL_REWARDS)
        if (r.tier == tier_left + 1) return Prize{std::string(r.id), r.matrix};
    // A reached tier with no entry in the table has no prize, and the constructor then shows the
    // promotion line alone.
    return std::nullopt;
}

// Tries three sources in turn. The first row with the player's rank gives a value, which counts as
// a percent only from 1 to 50. Otherwise the stored percent is taken, and paid_reward_pct puts
// that to the same test before it falls back to the band of the rank. A row that holds 1200 with a
// stored percent of 20 shows 20; with a stored percent of 0 it shows the band's percent.
int64_t LeagueResultScreen::shown_pct(const Result& r) {
    const int64_t total = r.results.is_array() ? int64_t(r.results.size()) : 0;
    double pct = 0.0;
    if (r.results.is_array())
        for (const Json& row : r.results)
            if (row.is_object() && json_int(row, "rank", 0) == r.my_rank) {
                pct = json_num(row, "endergy_reward");
                break;
            }
    if (pct < 1 || pct > 50) pct = r.stored_pct;
    return hub::paid_reward_pct(pct, r.my_rank, total);
}

// The clock and text callbacks handed to the base class hold the services by reference, so the
// services must outlive the screen.
LeagueResultScreen::LeagueResultScreen(Services& services, const Result& r)
    : RewardScreen(
          "LeagueResultScreen", services.get<UIUtils>(), 20,
          [&services] { return double(services.clock().ticks_msec()); },
          [&services](const std::string& k) { return tr_of(services, k); }) {
    // Firebase is optional here and only names the leagues; without it the names are empty
    // strings.
    const Firebase* fb = services.find<Firebase>();
    GameManager& gm = services.get<GameManager>();
    const int64_t total = r.results.is_array() ? int64_t(r.results.size()) : 0;
    VBoxContainer* col = column();
    auto tier_name = [fb](int64_t tier) { return fb ? fb->get_tier_name(tier) : std::string(); };

    add_line(col, "Title", t("PVP_RESULTS_TITLE"), 24, UIUtils::YELLOW);
    add_line(col, "League", tier_name(r.tier), 18, UIUtils::YELLOW);
    add_line(col, "Rank", fill(t("PVP_RANK_FMT"), {r.my_rank, total}), 22, {1, 1, 1, 1});

    Input* in = services.find<Input>();
    // Touch scrolling needs an Input service. Without one a plain container takes its place under
    // the same node name, and the rest of the layout does not change.
    ScrollContainer* scroll = in ? static_cast<ScrollContainer*>(col->add<TouchScroll>(*in, "Rows"))
                                 : col->add<ScrollContainer>("Rows");
    scroll->custom_minimum_size = {320, 260};
    scroll->size_flags_horizontal = SIZE_SHRINK_CENTER;
    scroll->show_scroll_bar = false;
    scroll->mouse_filter = MouseFilter::Pass;
    auto* list = scroll->add<VBoxContainer>("List");
    list->separation = 2;
    list->size_flags_horizontal = SIZE_EXPAND_FILL;
    list->mouse_filter = MouseFilter::Ignore;
    hub::add_result_rows(list, r.results, r.my_rank, [this](const std::string& k) { return t(k); });

    VBoxContainer* lines = add_reward_panel();
    add_line(lines, "RewardTitle", t("PVP_REWARD_TITLE"), 16, UIUtils::YELLOW);
    endergy_line_ = add_line(lines, "Endergy",
                             hub::league_reward_line(t("PVP_REWARD_ENDERGY"), t("PVP_PAGE_ENDERGY"),
                                                     r.endergy, shown_pct(r)),
                             22, {1, 1, 1, 1});
    if (r.promoted) {
        promoted_line_ =
            add_line(lines, "Promoted", fill(t("PVP_PROMOTED"), {tier_name(r.tier + 1)}), 18,
                     UIUtils::YELLOW);
        // prize_for adds the one tier itself, so it gets the pool's own tier, unlike the name in
        // the line above. For a pool of tier 3 both arrive at tier 4.
        std::optional<Prize> prize = prize_for(r.tier);
        // The prize's matrix flag picks the table, so at most one of the two is set. If both are
        // null, no block is built and prize_block() stays null.
        EquipmentRef item = prize && !prize->matrix ? gm._all_equipment.get(prize->id) : nullptr;
        MatrixRef matrix = prize && prize->matrix ? gm._all_matrices.get(prize->id) : nullptr;
        if (item || matrix) {
            auto* block = lines->add<VBoxContainer>("Prize");
            block->separation = 6;
            block->mouse_filter = MouseFilter::Ignore;
            prize_ = block;
            auto* g = block->add<Control>("Gap");
            g->custom_minimum_size = {0, 4};
            add_line(block, "PrizeTitle", t("PVP_ETERNAL_REWARD"), 16, UIUtils::YELLOW);
            auto* row = block->add<HBoxContainer>("PrizeRow");
            row->separation = 8;
            row->alignment = BoxAlignment::Center;
            row->mouse_filter = MouseFilter::Ignore;
            UIUtils::IconRecipe recipe;
            if (item) {
                recipe = ui_.item_recipe(*item);
            } else {
                recipe = ui_.matrix_recipe(*matrix);
                // These four settings come after matrix_recipe because they replace what it chose.
                recipe.shape_key = "element";
                recipe.inner_scale = 0.85;
                recipe.tint = {1, 1, 1, 1};
                recipe.outline = UIUtils::DEFAULT_OUTLINE;
            }
            if (recipe.picture) row->add_child(ui_.build_icon(recipe, 32));
            Label* name = UIUtils::add_label(
                row, "PrizeName", item ? item->get_display_name(gm) : matrix->get_display_name(gm),
                16, {1, 1, 1, 1});
            name->size_flags_vertical = SIZE_SHRINK_CENTER;
            if (item) {
                const std::string summary = item->get_stat_summary(gm);
                if (!summary.empty()) {
                    Label* s =
                        UIUtils::add_label(block, "PrizeStats", summary, 14, UIUtils::LIGHT_TEXT);
                    s->horizontal_alignment = HAlign::Center;
                    s->autowrap = Autowrap::Smart;
                    ui_.wrap_label(s, UIUtils::PHONE_COLUMN_W - 80);
                }
            }
        }
    }
    add_buttons(false, services.find<PadInput>());
}

}  // namespace velk
