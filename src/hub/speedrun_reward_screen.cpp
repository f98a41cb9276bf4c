/*
 * Builds a speedrun reward screen in one pass, inside the constructor, from a JSON record. Its
 * `kind` decides between the ranking's reward and the end of an event, and with that the title,
 * the rank or attempt line and the shards. The heading lines go into the base class's column, the
 * rewards into the panel from `add_reward_panel`, and the buttons come last. Amounts that are
 * missing or zero leave out their line.
 */
#include "hub/speedrun_reward_screen.h"

#include <algorithm>

#include "engine/services.h"
#include "hub/speedrun_panel.h"
#include "online/speedrun.h"
#include "rules/game_manager.h"
#include "rules/scaling.h"
#include "text/text_fill.h"
#include "text/tr.h"
#include "ui/pad_input.h"
#include "ui/ui_utils.h"

namespace velk {

// The base class receives the clock and the translation as functions that refer to `services`, so
// `services` has to outlive the screen.
SpeedrunRewardScreen::SpeedrunRewardScreen(Services& services, const Json& in)
    : RewardScreen(
          "SpeedrunRewardScreen", services.get<UIUtils>(), 14,
          [&services] { return double(services.clock().ticks_msec()); },
          [&services](const std::string& k) {
              const Tr* tr = services.find<Tr>();
              return tr ? tr->t(k) : k;
          }) {
    // Input that is not an object becomes an empty one, so the reads below fall back to their
    // defaults and the screen is still built.
    const Json d = in.is_object() ? in : Json::object();
    const Speedrun* sr = services.find<Speedrun>();
    const Tr* tr = services.find<Tr>();
    rank_ = json_str(d, "kind") == "rank";
    const Color white{1, 1, 1, 1};
    VBoxContainer* col = column();
    auto label = [&](Control* parent, const char* name, const std::string& text, double size = 15,
                     Color c = UIUtils::LIGHT_TEXT) {
        return add_line(parent, name, text, size, c, 330);
    };
    // Lines inside the reward panel get a width of 300 instead of 330, which leaves room for the
    // panel's edges.
    auto reward_line = [&](Control* parent, const char* name, const std::string& text, double size,
                           Color c) { return add_line(parent, name, text, size, c, 300); };
    // Without the speedrun service percentages use the general number format; the band name
    // further down falls back to its raw id in the same way.
    auto pct = [sr](double v) { return sr ? sr->pct_text(v) : GameManager::fmt(v); };

    label(col, "Title", t(rank_ ? "SR_RANK_TITLE" : "SR_END_TITLE"), 24, UIUtils::YELLOW);
    const std::string week = json_str(d, "week");
    const std::string event =
        t(Speedrun::title_key(json_str(d, "variant"), json_bool(d, "altered"))) + "\n" +
        fill(t("SPEEDRUN_BOARD_OF_FMT"), {hub::speedrun_date_text(week, tr ? tr->lang() : "en")});
    label(col, "Event", event, 15, UIUtils::YELLOW);
    const int64_t attempts_max = json_int(d, "attempts_max", 1);
    // The attempt is named only for an event's end, and only if more than one was allowed.
    if (!rank_ && attempts_max > 1)
        label(col, "Attempt",
              fill(t("SPEEDRUN_ATTEMPT_FMT"), {json_int(d, "attempt", 1), attempts_max}), 15,
              white);
    label(col, "BestLevel",
          fill(t("SR_BEST_LEVEL_FMT"), {GameManager::fmt_score(json_num(d, "level"))}));
    if (rank_)
        label(col, "Rank",
              fill(t("PVP_RANK_FMT"), {json_int(d, "rank"), json_int(d, "total")}) + "\n" +
                  (sr ? sr->band_label(json_str(d, "band", "rest")) : json_str(d, "band", "rest")),
              22, white);

    VBoxContainer* lines = add_reward_panel();
    reward_line(lines, "RewardTitle", t("PVP_REWARD_TITLE"), 16, UIUtils::YELLOW);
    const double endergy = json_num(d, "endergy");
    if (endergy > 0)
        reward_line(lines, "Endergy",
                    fill(t("PVP_REWARD_ENDERGY"), {GameManager::fmt(endergy)}) + " (" +
                        pct(json_num(d, "endergy_pct")) + "% " + t("PVP_PAGE_ENDERGY") + ")",
                    22, white);
    const double other = json_num(d, "endergy_other");
    if (other > 0)
        reward_line(lines, "EndergyOther",
                    fill(t("SR_OTHER_PROFILE_FMT"), {GameManager::fmt(other)}), 15,
                    UIUtils::LIGHT_TEXT);
    const double absolute = json_num(d, "absolute");
    if (absolute > 0) {
        reward_line(lines, "Absolute",
                    fill(t("SR_REWARD_ABSOLUTE"), {GameManager::fmt(absolute)}) + " (" +
                        pct(json_num(d, "absolute_pct")) + "% " + t("SR_NODE_ABSOLUTE") + ")",
                    22, white);
        // The pending note belongs to the line above it, so it appears only when there is an
        // absolute reward.
        if (json_bool(d, "absolute_pending"))
            reward_line(lines, "AbsolutePending", t("SR_ABS_PENDING"), 14, UIUtils::LIGHT_TEXT);
    }
    // With shards switched off the amount is forced to 0, which skips the block below and also
    // keeps shards out of the test for an empty reward.
    const int64_t shards = SPEEDRUN_SHARDS_ENABLED ? json_int(d, "shards") : 0;
    if (rank_ && shards > 0) {
        // Held at 1 or more, so a zero or negative count in the record does not reach
        // `shards_status_text`.
        const int64_t per =
            std::max<int64_t>(1, json_int(d, "shards_per", SPEEDRUN_SHARDS_PER_ARTIFACT));
        const double pct_each = json_num(d, "artifact_pct", SPEEDRUN_ARTIFACT_DMG_PCT);
        const int64_t cap = SPEEDRUN_ARTIFACT_CAP;
        const int64_t before = json_int(d, "artifacts_before");
        const int64_t after = json_int(d, "artifacts_after");
        // If the cap was already reached before this reward, the line for gained shards is left
        // out while the status line stays. A cap of 0 or less counts as no cap.
        if (!(cap > 0 && before >= cap))
            reward_line(lines, "Shards", fill(t("SR_REWARD_SHARDS_FMT"), {shards}), 22, white);
        reward_line(
            lines, "ShardsStatus",
            sr ? sr->shards_status_text(json_int(d, "shards_total"), after, per, pct_each) : "", 15,
            UIUtils::LIGHT_TEXT);
        if (after - before > 0) {
            // Added to the column rather than to `lines`, so it stands below the reward panel. The
            // text gives the gain of this reward alone: going from 2 to 4 artifacts at 1.5 % each
            // shows 3 %.
            auto* banner = col->add<PanelContainer>("ArtifactBanner");
            banner->size_flags_horizontal = SIZE_SHRINK_CENTER;
            banner->mouse_filter = MouseFilter::Ignore;
            banner->style.bg_color = UIUtils::YELLOW;
            banner->style.set_corner_radius_all(8);
            banner->style.set_content_margin_all(10);
            Label* l = UIUtils::add_label(
                banner, "Text",
                fill(t("SR_ARTIFACT_GAINED_FMT"), {pct(double(after - before) * pct_each)}), 18,
                {0, 0, 0, 1});
            l->horizontal_alignment = HAlign::Center;
            banner_ = banner;
        }
    }
    // The ranking screen says outright that nothing was won, so the panel does not stand there
    // with only its title.
    if (rank_ && endergy <= 0 && absolute <= 0 && shards <= 0)
        reward_line(lines, "NoReward", t("SR_NO_RANK_REWARD"), 16, UIUtils::LIGHT_TEXT);
    add_buttons(rank_, services.find<PadInput>());
}

}  // namespace velk
