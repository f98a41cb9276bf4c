// Result submission on its schedule, the board with its cache, the reward bands and their texts.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/services.h"
#include "online/answer_limits.h"
#include "online/league_records.h"
#include "online/speedrun.h"
#include "profile/save_manager.h"
#include "rules/scaling.h"
#include "text/text_fill.h"
#include "text/tr.h"

namespace velk {

// Each row holds the id, the top percentage, the endergy and absolute percentages, and the shards.
// Rows must run from the narrowest band to the widest, because `band_for` takes the first one that
// fits, and `band_limits` returns its values in this same order.
const std::array<SpeedrunBand, 5> Speedrun::BANDS = {{{"top1", 1, 100.0, 50.0, 10},
                                                      {"top5", 5, 75.0, 37.5, 7},
                                                      {"top10", 10, 50.0, 25.0, 5},
                                                      {"top25", 25, 25.0, 12.5, 3},
                                                      {"top50", 50, 10.0, 5.0, 2}}};

// ---- Submission

bool Speedrun::submission_needed() const {
    // Only a best level strictly above the submitted one is worth sending, and only until
    // SERVER_GRACE_S after the end. Simulated runs never submit.
    return !meta.empty() && json_bool(meta, "server") && !_simulated() &&
           json_num(meta, "best_level") > json_num(meta, "submitted_level") &&
           now() <= json_num(meta, "ends_at") + SERVER_GRACE_S;
}

// Sends nothing itself: it removes the wait and leaves a flag that `_on_submit_reply` reads if a
// request is already out.
void Speedrun::flush_submit() {
    if (!submission_needed()) return;
    flush_requested_ = true;
    submit_wait_ = 0.0;
}

void Speedrun::_submit() {
    submit_in_flight_ = true;
    submit_accum_ = 0.0;
    // Cleared before sending, so that a flush requested while this call is out is still set when
    // the reply arrives.
    flush_requested_ = false;
    // Week and level are captured as sent, because `meta` may have moved to a better level or
    // another week by the time of the reply.
    std::string week = json_str(meta, "week");
    double level = json_num(meta, "best_level");
    _call("speedrunSubmit",
          {{"week", week}, {"level", level}, {"reached_s", json_num(meta, "reached_s")}},
          [this, week, level](bool ok, const Json& reply) {
              _on_submit_reply(ok, reply, week, level);
          });
}

void Speedrun::_on_submit_reply(bool ok, const Json& reply, const std::string& week, double level) {
    submit_in_flight_ = false;
    // A flush requested meanwhile allows the next submission at once. Otherwise the wait is the
    // normal interval after success and the retry delay after failure.
    submit_wait_ = flush_requested_ ? 0.0 : ok ? SUBMIT_INTERVAL_S : SUBMIT_RETRY_S;
    // A failed call leaves "submitted_level" alone, so the level is still due. A reply about
    // another week must not touch the current `meta`.
    if (!ok || json_str(meta, "week") != week) return;
    std::string status = json_str(reply, "status");
    if (status == "ok" || status == "not_better") {
        double server_best = json_num(reply, "best_level", level);
        // If 500 was sent and the server already holds 620, both levels become 620 and nothing
        // more is due until the player passes it.
        meta["submitted_level"] = std::max(level, server_best);
        if (server_best > json_num(meta, "best_level")) meta["best_level"] = server_best;
    } else if (status == "not_started" && (_identity_pending() || !merge_list(_uid()).empty())) {
        // The account is still being settled, so this refusal is not final: the level stays
        // unsubmitted and is tried again later.
        if (!flush_requested_) submit_wait_ = SUBMIT_RETRY_S;
        return;
    } else {
        // Any other refusal counts the level as handled, so it is not sent over and over. A higher
        // best level makes a submission due again.
        meta["submitted_level"] = std::max(level, json_num(meta, "submitted_level"));
    }
    if (reply.contains("server_now")) meta["clock_offset"] = _offset_from(reply);
    _write_meta();
}

// ---- Board

namespace {

using answer_limits::BOARD_TOP_KEPT;

// The board as screens may show it: a bounded top, every name cleaned of control characters.
Json cleaned_board(Json board) {
    // Works on its own copy. A reply without a "top" array is returned unchanged.
    if (!board.is_object()) return board;
    auto top = board.find("top");
    if (top == board.end() || !top->is_array()) return board;
    if (top->size() > BOARD_TOP_KEPT)
        top->erase(top->begin() + static_cast<std::ptrdiff_t>(BOARD_TOP_KEPT), top->end());
    for (Json& row : *top)
        if (row.is_object()) row["name"] = league::clean_name(json_str(row, "name"), "?");
    return board;
}

}  // namespace

void Speedrun::fetch_board(bool force, const std::string& week) {
    // A call made while a request is out is dropped, even for another week; its caller hears
    // `board_updated` when the earlier request ends.
    if (board_in_flight_) return;
    // An empty `week` accepts whichever week is cached. A named one must match, or the board is
    // fetched again however recent it is.
    bool fresh = json_str(board, "status") == "ok" && board_fetched_ms_ &&
                 _ms() - *board_fetched_ms_ < BOARD_TTL_MS &&
                 (week.empty() || json_str(board, "week") == week);
    if (fresh && !force) {
        board_updated.emit();
        return;
    }
    if (_simulated()) {
        _fake_board(week.empty() ? last_week() : week);
        board_fetched_ms_ = _ms();
        // Opening the board can thus settle the rank before the poll does. Repeats are harmless
        // because `settle_rank` skips weeks already done.
        settle_rank(board);
        board_updated.emit();
        return;
    }
    board_in_flight_ = true;
    Json data = Json::object();
    if (!week.empty()) data["week"] = week;
    _call("speedrunBoard", data, [this](bool ok, const Json& reply) {
        board_in_flight_ = false;
        if (ok) {
            board = cleaned_board(reply);
            board_fetched_ms_ = _ms();
            settle_rank(reply);
        } else if (json_str(board, "status") != "ok") {
            // Written only when there is no good board to fall back on, so a failed refresh leaves
            // the earlier one on screen.
            board = {{"status", "offline"}};
        }
        board_updated.emit();
    });
}

void Speedrun::_fake_board(const std::string& week) {
    static constexpr std::array<std::string_view, 9> names = {
        "Kessan", "Nova", "Luna", "Terra", "Deus", "Within", "Multivers", "Glitch", "Origin"};
    const int64_t total = 37;
    Json top = Json::array();
    double level = 2400;
    for (size_t i = 0; i < names.size(); ++i) {
        top.push_back({{"rank", static_cast<int64_t>(i + 1)},
                       {"uid", "fake" + std::to_string(i + 1)},
                       {"name", names[i]},
                       {"level", level},
                       {"reached_s", 600.0 + 300.0 * static_cast<double>(i)}});
        // Levels fall by 18% a row, rounded down: 2400, 1968, 1613 and so on.
        level = std::floor(level * 0.82);
    }
    // For 37 players the limits are 1, 2, 4, 10 and 19. The default rank 4 therefore lands in
    // "top10", and choosing a band gives the last rank inside it.
    auto limits = band_limits(total);
    int64_t rank = 4;
    if (dev_band == "absent") rank = 0;
    for (size_t i = 0; i < BANDS.size(); ++i)
        if (dev_band == BANDS[i].id) rank = limits[i];
    if (dev_band == "rest") rank = total;
    // Stays null for "absent", which `settle_rank` treats as a week without a rank reward.
    Json me = nullptr;
    if (rank > 0) {
        std::string band = band_for(rank, total);
        auto [e, a] = band_pcts(band);
        me = {{"rank", rank}, {"level", 500.0},   {"reached_s", 1800.0},
              {"band", band}, {"endergy_pct", e}, {"absolute_pct", a}};
    }
    board = {{"status", "ok"},
             {"week", week},
             {"variant", variant_for(week)},
             {"altered", altered_for(week)},
             {"total", total},
             {"bands", bands_with_limits(total)},
             {"top", top},
             {"me", me}};
}

// ---- Bands

std::array<int64_t, 5> Speedrun::band_limits(int64_t total) {
    std::array<int64_t, 5> out{};
    // Adding 99 rounds the division up, so one player is enough to fill every band: with a total
    // of 1, rank 1 is "top1". For 37 players, 5% gives (185 + 99) / 100 = 2. A total of 0 makes
    // all limits 0.
    for (size_t i = 0; i < BANDS.size(); ++i) out[i] = (total * BANDS[i].top + 99) / 100;
    return out;
}

// Limits are inclusive. Among 37 players, rank 2 is "top5", rank 19 is "top50" and rank 20 is
// "rest". A rank below 1 means unranked and gives "none".
std::string Speedrun::band_for(int64_t rank, int64_t total) {
    if (rank < 1) return "none";
    auto limits = band_limits(total);
    for (size_t i = 0; i < BANDS.size(); ++i)
        if (limits[i] >= rank) return std::string(BANDS[i].id);
    return "rest";
}

Json Speedrun::bands_with_limits(int64_t total) {
    Json rows = Json::array();
    auto limits = band_limits(total);
    for (size_t i = 0; i < BANDS.size(); ++i)
        rows.push_back({{"id", BANDS[i].id},
                        {"top", BANDS[i].top},
                        {"endergy_pct", BANDS[i].endergy_pct},
                        {"absolute_pct", BANDS[i].absolute_pct},
                        {"limit", limits[i]}});
    return rows;
}

// "none" and unknown ids give zero for both, and `settle_rank` uses these values as its upper
// bounds.
std::pair<double, double> Speedrun::band_pcts(std::string_view band) {
    if (band == REST_REWARD.id) return {REST_REWARD.endergy_pct, REST_REWARD.absolute_pct};
    for (const auto& b : BANDS)
        if (b.id == band) return {b.endergy_pct, b.absolute_pct};
    return {0.0, 0.0};
}

// Any id outside BANDS gets the amount of the rest, unlike in `band_pcts`. `settle_rank` asks only
// for a rank above 0.
int64_t Speedrun::shards_for_band(std::string_view band) {
    if (!SPEEDRUN_SHARDS_ENABLED) return 0;
    for (const auto& b : BANDS)
        if (b.id == band) return b.shards;
    return REST_REWARD.shards;
}

std::string Speedrun::band_label(std::string_view band) const {
    for (const auto& b : BANDS)
        if (b.id == band) return fill(_t("SPEEDRUN_BAND_FMT"), {b.top});
    return _t("SPEEDRUN_BAND_REST");
}

// ---- Texts

std::string Speedrun::pct_text(double v) const {
    // Whole values lose their decimals, with a tiny tolerance for floating-point error: 50.0 gives
    // "50" and 37.5 gives "37.5".
    if (std::abs(v - std::round(v)) < 1e-9) return std::to_string(std::llround(v));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    std::string out = buf;
    std::string lang;
    if (const auto* tr = services_.find<Tr>()) lang = tr->lang();
    // These languages write a decimal comma, so 37.5 becomes "37,5". Without a `Tr` service the
    // point stays.
    if (lang == "fr" || lang == "de" || lang == "es" || lang == "it" || lang == "ru")
        std::replace(out.begin(), out.end(), '.', ',');
    return out;
}

std::string Speedrun::shards_status_text(int64_t total, int64_t artifacts, int64_t per,
                                         double pct_each) const {
    // Keeps the remainder below from dividing by zero.
    per = std::max<int64_t>(per, 1);
    std::string pct = pct_text(static_cast<double>(artifacts) * pct_each);
    // A cap of 0 or less means no limit, and the progress line is then used however many artifacts
    // there are.
    if (SPEEDRUN_ARTIFACT_CAP > 0 && artifacts >= SPEEDRUN_ARTIFACT_CAP)
        return fill(_t("SR_ARTIFACTS_MAX_FMT"), {artifacts, SPEEDRUN_ARTIFACT_CAP, pct});
    // Shows progress towards the next artifact: 13 shards at 10 each read as 3 of 10. The
    // percentage is the combined bonus of all artifacts, not of one.
    return fill(_t("SR_SHARDS_STATUS_FMT"), {total % per, per, std::to_string(artifacts), pct});
}

std::string Speedrun::shards_status_now() const {
    int64_t total = speedrun_shards(save_.speedrun_ledger);
    return shards_status_text(total, speedrun_artifacts_for(total), SPEEDRUN_SHARDS_PER_ARTIFACT,
                              SPEEDRUN_ARTIFACT_DMG_PCT);
}

std::string Speedrun::rewards_text() const {
    // Both percentages go through `pct_text`, so every row follows the decimal style of the
    // language.
    auto row = [this](const std::string& label, double e, double a) {
        return fill(_t("SPEEDRUN_REWARD_ROW_FMT"), {label, pct_text(e), pct_text(a)});
    };
    std::vector<std::string> lines = {
        _t("SPEEDRUN_REWARDS_HEAD"),
        row(_t("SPEEDRUN_REWARD_END"), END_ENDERGY_PCT, END_ABSOLUTE_PCT)};
    // Built from the same table that `settle_rank` uses as its limits, so a change to BANDS shows
    // up here by itself.
    for (const auto& b : BANDS)
        lines.push_back(row(band_label(b.id), b.endergy_pct, b.absolute_pct));
    lines.push_back(
        row(_t("SPEEDRUN_BAND_REST"), REST_REWARD.endergy_pct, REST_REWARD.absolute_pct));
    // The shard part, with its blank separator line, appears only while shards are enabled,
    // matching `shards_for_band`, which gives 0 otherwise.
    if (SPEEDRUN_SHARDS_ENABLED) {
        lines.push_back("");
        lines.push_back(_t("SR_SHARDS_HEAD"));
        auto shard_row = [this](const std::string& label, int64_t n) {
            return fill(_t("SR_SHARD_ROW_FMT"), {label, n});
        };
        for (const auto& b : BANDS) lines.push_back(shard_row(band_label(b.id), b.shards));
        lines.push_back(shard_row(_t("SPEEDRUN_BAND_REST"), REST_REWARD.shards));
        lines.push_back(fill(_t("SR_ARTIFACT_RULE_FMT"),
                             {SPEEDRUN_SHARDS_PER_ARTIFACT, pct_text(SPEEDRUN_ARTIFACT_DMG_PCT)}));
        if (SPEEDRUN_ARTIFACT_CAP > 0)
            lines.push_back(fill(_t("SR_ARTIFACT_CAP_FMT"), {SPEEDRUN_ARTIFACT_CAP}));
    }
    return join_lines(lines);
}

}  // namespace velk
