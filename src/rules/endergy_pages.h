#pragma once
// The endergy upgrade pages: the fixed table of 200 pages read from the game's data, and the
// page rules (full price, spending, unlock, finish) over any purchase dictionary.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/json.h"
#include "rules/run_seams.h"

namespace velk {

class Logger;
class Resources;

// Purchase counts by upgrade id, the form of `endergy_purchases` in the profile; absent means 0.
using EndergyPurchases = std::map<std::string, int64_t>;

// Products and sums of prices and counts that stop at the largest int64 instead of wrapping:
// a damaged save may hold any count. Both take non-negative operands.
int64_t saturating_mul(int64_t a, int64_t b);
int64_t saturating_add(int64_t a, int64_t b);

// One upgrade record of a page.
struct EndergyUpgrade {
    std::string id;        // "end_..."; the key of the purchase counts
    std::string name_key;  // translation key of the label
    int64_t max = 0;       // levels that can be bought
    int64_t cost = 0;      // endergy price of each level
    std::string stat;      // one of ENDERGY_STAT_KINDS
    double value = 0.0;    // amount per level
};

// The 48 stat kinds a record may carry.
// clang-format off
inline constexpr std::array<std::string_view, 48> ENDERGY_STAT_KINDS = {
    "flat_atk", "flat_hp", "flat_def", "flat_luck", "pct_atk", "pct_hp", "pct_def", "pct_luck",
    "pct_damage", "pct_crit_damage", "pct_crit", "pct_atk_speed", "pct_move_speed", "pct_size",
    "extra_proj", "pct_xp", "pct_matter", "pct_endergy", "pct_lifesteal", "pct_resilience",
    "pct_final_hp", "pct_event", "pct_loot", "reroll", "ban", "extra_choice", "tier_choices",
    "second_chance", "hold", "freeze", "freeze_boss", "radar", "radar_distance",
    "free_tier_bonus", "extra_phase_pickup", "near_phase_pickup", "start_near_pickups",
    "near_mer_terre_pickups", "near_espace_pickups", "info_skills", "info_bestiary",
    "extra_set", "overpowered", "event_toggle", "dps_meter", "fusion_slot",
    "passive_endergy_mult", "quest_endergy_mult"};
// clang-format on

bool is_endergy_stat_kind(std::string_view stat);

// The count of `id` in a purchase dictionary: 0 when absent; a negative count (a damaged
// save) reads as 0.
int64_t endergy_purchase_count(const EndergyPurchases& purchases, const std::string& id);

// A purchase dictionary from its saved JSON form: each number cut to an integer; keys whose
// value is not a number, and anything that is not an object, are left out.
EndergyPurchases endergy_purchases_from_json(const Json& obj);

// The table is also what the run rules derive their stats from (EndergyUpgradeTable).
class EndergyPageTable : public EndergyUpgradeTable {
public:
    static constexpr std::string_view RESOURCE_PATH = "resources/endergy/pages.json";

    EndergyPageTable() = default;  // empty: no pages

    // The table in `{"pages": [[record, ...], ...]}`; nullopt (with the reason in `error`)
    // when any record is malformed, an id repeats or a stat kind is unknown, so that a damaged
    // file never shifts pages.
    static std::optional<EndergyPageTable> from_json(const Json& doc, std::string* error);
    // The game's table from its resources; an empty table and an "[Endergy]" line on failure.
    static EndergyPageTable load(Resources& resources, Logger& log);

    int page_count() const { return static_cast<int>(pages_.size()); }
    bool empty() const { return pages_.empty(); }
    const std::vector<std::vector<EndergyUpgrade>>& pages() const { return pages_; }
    // The records of one page; empty for an index outside the table.
    const std::vector<EndergyUpgrade>& page(int index) const;
    // Every record in page order.
    const std::vector<EndergyUpgrade>& records() const { return records_; }
    // The record with this id, or null; `page_index` receives its page.
    const EndergyUpgrade* find(std::string_view id, int* page_index = nullptr) const;

    // Sum of cost x max over the page's records (0 outside the table).
    int64_t page_total_cost(int index) const;
    // Sum of cost x count over the page's records.
    int64_t page_spent(int index, const EndergyPurchases& purchases) const;
    // Every record of the page has reached its max.
    bool page_finished(int index, const EndergyPurchases& purchases) const;
    // Page 0 always; page n once the spending on page n - 1 reaches half (rounded down) of
    // that page's full price. Each page is judged by its predecessor alone.
    bool page_unlocked(int index, const EndergyPurchases& purchases) const;
    // How many pages the rule above unlocks (not the length of an unbroken run).
    int pages_unlocked_count(const EndergyPurchases& purchases) const;
    // The largest full price among pages 0 .. page_count - 1, the index clamped to the table.
    int64_t max_page_cost(int64_t page_count) const;
    // Sum of the counts of every record of `stat`.
    int64_t count_stat_purchases(std::string_view stat, const EndergyPurchases& purchases) const;

    // For the run rules: every page record in page order, and the three infinite upgrades.
    const std::vector<EndergyUpgradeRecord>& page_records() const override { return run_records_; }
    const std::vector<EndergyUpgradeRecord>& infinite_upgrades() const override;

private:
    std::vector<std::vector<EndergyUpgrade>> pages_;
    std::vector<EndergyUpgrade> records_;
    std::vector<EndergyUpgradeRecord> run_records_;
    std::unordered_map<std::string, std::pair<int, size_t>> index_;  // id -> page, slot
    std::vector<int64_t> full_price_;
    std::vector<int64_t> prefix_max_;  // entry i: the largest full price of pages 0 .. i
};

}  // namespace velk
