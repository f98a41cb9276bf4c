/*
 * Turns purchase counts into the text lines of the summary. recap_totals() adds up what was bought
 * under each stat name, and recap_lines() walks the fixed table of recap_kinds() to pick, order
 * and format those sums. The stat names link the two steps, so a stat that is missing from the
 * table is totalled but never shown.
 */
#include "menus/endergy_recap_rules.h"

#include <cmath>
#include <string_view>

#include "rules/endergy_economy.h"
#include "text/text_fill.h"
#include "text/tr.h"

namespace velk {

namespace endergy_screen {

// The order of entries is the order on screen, and each first string must equal the stat name used
// by the upgrades. In the formats, %% prints a literal percent sign. The table is built on the
// first call and shared by later ones.
const std::vector<RecapKind>& recap_kinds() {
    static const std::vector<RecapKind> kinds = {
        {"flat_atk", "END_R_ATK", "+%d"},
        {"flat_hp", "END_R_HP", "+%d"},
        {"flat_def", "END_R_DEF", "+%d"},
        {"flat_luck", "END_R_LCK", "+%d"},
        {"pct_atk", "END_R_PCT_ATK", "+%d%%"},
        {"pct_hp", "END_R_PCT_HP", "+%d%%"},
        {"pct_def", "END_R_PCT_DEF", "+%d%%"},
        {"pct_luck", "END_R_PCT_LCK", "+%d%%"},
        {"pct_damage", "END_R_DMG", "+%d%%"},
        {"pct_atk_speed", "END_R_ASPD", "+%d%%"},
        {"pct_crit", "END_R_CRIT", "+%d%%"},
        {"pct_crit_damage", "END_R_CDMG", "+%d%%"},
        {"extra_proj", "END_R_PROJ", "+%d"},
        {"pct_move_speed", "END_R_MSPD", "+%d%%"},
        {"pct_size", "END_R_SIZE", "+%d%%"},
        {"pct_xp", "END_R_XP", "+%d%%"},
        {"pct_matter", "END_R_MATTER", "+%d%%"},
        {"pct_endergy", "END_R_ENDERGY", "+%d%%"},
        {"pct_lifesteal", "END_R_LIFESTEAL", "+%d%%"},
        {"pct_resilience", "END_R_RES", "+%d%%"},
        {"pct_final_hp", "END_R_FINAL_HP", "+%d%%"},
        {"pct_event", "END_R_EVENT", "+%d%%"},
        {"pct_loot", "END_R_LOOT", "+%d%%"},
        {"reroll", "END_R_REROLL", "+%d"},
        {"ban", "END_R_BAN", "+%d"},
        {"extra_choice", "END_R_ATK_CHOICE", "+%d"},
        {"tier_choices", "END_R_TIER_CHOICE", "+%d"},
        {"second_chance", "END_R_2ND_CHANCE", "%d"},
        {"hold", "END_R_HOLD", "%d"},
        {"freeze", "END_R_FREEZE", "%d"},
        {"freeze_boss", "END_R_FREEZE_BOSS", "%d"},
        {"radar", "END_R_RADAR", "%d"},
        {"radar_distance", "END_R_RADAR_DIST", "%d"},
        {"free_tier_bonus", "END_R_FREE_TIER", "+%d"},
        {"extra_phase_pickup", "END_R_EXPLORE", "+%d"},
        {"near_phase_pickup", "END_R_NEAR_EXPLORE", "%d"},
        {"start_near_pickups", "END_R_START_NEAR", "%d"},
        {"near_mer_terre_pickups", "END_R_NEAR_MT", "%d"},
        {"near_espace_pickups", "END_R_NEAR_SPACE", "%d"},
        {"extra_set", "END_R_EXTRA_SET", "+%d"},
        {"passive_endergy_mult", "END_R_PASSIVE_END", "%d"},
        {"quest_endergy_mult", "END_R_QUEST_MULT", "%d"},
        {"info_skills", "END_R_INFO_ATK", "%d"},
        {"info_bestiary", "END_R_BESTIARY", "%d"},
    };
    return kinds;
}

// Upgrades with the same stat add up: 3 levels worth 2 and 1 level worth 5 give 11.
std::map<std::string, double> recap_totals(const EndergyEconomy& economy) {
    std::map<std::string, double> totals;
    // The count test comes before the map access because operator[] would create an entry, and
    // recap_lines() prints a line for any listed key it finds, even one with a total of 0.
    for (const EndergyUpgrade& up : economy.endergy_pages().records())
        if (const int64_t n = economy.get_endergy_purchase_count(up.id); n > 0)
            totals[up.stat] += up.value * double(n);
    for (const InfiniteEndergyUpgrade& up : INFINITE_ENDERGY_UPGRADES)
        if (const int64_t n = economy.get_endergy_purchase_count(std::string(up.id)); n > 0)
            totals[std::string(up.stat)] += up.value * double(n);
    return totals;
}

// Loops over the table and not over the map, whose keys would come out in alphabetical order.
std::vector<RecapLine> recap_lines(const std::map<std::string, double>& totals, const Tr& tr) {
    std::vector<RecapLine> out;
    for (const RecapKind& k : recap_kinds()) {
        auto it = totals.find(k.kind);
        if (it == totals.end()) continue;
        // Event rows give 0.01 per level: shown as whole percents.
        const double shown = std::string_view(k.kind) == "pct_event" ? it->second * 100.0 : it->second;
        // Rounded, not truncated: 0.29 times 100 lands just below 29 in floating point and would
        // otherwise show as 28. Other stats lose their fraction here too, so a total of 2.5 shows
        // as 3.
        const auto whole = static_cast<int64_t>(std::llround(shown));
        out.push_back({k.kind, tr.t(k.label_key), fill(k.format, {whole})});
    }
    return out;
}

}  // namespace endergy_screen

}  // namespace velk
