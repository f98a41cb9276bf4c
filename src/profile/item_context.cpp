/*
 * Works out the bonuses that owned items lend each other, and turns numbers and translated
 * patterns into display text. Both synergy methods read only the virtual queries of ItemContext,
 * so a context that owns nothing, such as the preview, gets zeros. The text helpers are free
 * functions without state.
 */
#include "profile/item_context.h"

#include <cmath>
#include <cstdio>

namespace velk {

// The counterpart's hell level counts, not the elite's own: at level 3 it gives 300 percent. Any
// other id, or a counterpart not owned, leaves zeros.
EliteSynergy ItemContext::elite_item_synergy(const std::string& item_id) const {
    EliteSynergy s;
    if (item_id == "noyau_elite_chaotic_univers" && has_equipment("noyau_eternel_orgueil"))
        s.pct_atk = 100.0 * static_cast<double>(sin_hell_level("noyau_eternel_orgueil"));
    if (item_id == "coeur_elite_devouring_multiverse" &&
        has_equipment("coeur_eternel_gourmandise")) {
        s.pct_hp = 100.0 * static_cast<double>(sin_hell_level("coeur_eternel_gourmandise"));
        s.pct_def = s.pct_hp;
    }
    return s;
}

// The sources add up: the demon matrix at level 4 with the infini one gives 14 atk.
CycleSynergy ItemContext::cycle_synergy() const {
    CycleSynergy s;
    if (has_matrix("matrix_eternel_demon"))
        s.atk += static_cast<double>(sin_hell_level("matrix_eternel_demon"));
    if (has_matrix("matrix_eternel_paix")) {
        double paix = static_cast<double>(sin_hell_level("matrix_eternel_paix"));
        s.hp += paix;
        s.def += paix;
        s.luck += paix;
    }
    if (has_matrix("matrix_pvp_infini")) {
        s.atk += 10.0;
        s.hp += 10.0;
        s.def += 10.0;
        s.luck += 10.0;
    }
    return s;
}

std::string hell_level_suffix(int64_t level) {
    static const char* const ROMAN[12] = {"I",   "II",   "III", "IV", "V",  "VI",
                                          "VII", "VIII", "IX",  "X",  "XI", "XII"};
    // The range test keeps the index within the twelve entries.
    if (level >= 1 && level <= 12) return ROMAN[level - 1];
    return std::to_string(level);
}

std::string stat_number_text(double v) {
    char buf[400];
    double whole = std::round(v);
    // The small allowance keeps 11.95, stored a hair above 0.05 away, on the whole side.
    if (std::fabs(v - whole) <= 0.05 + 1e-9)
        std::snprintf(buf, sizeof buf, "%.0f", whole);
    else
        std::snprintf(buf, sizeof buf, "%.1f", std::round(v * 10.0) / 10.0);
    return buf;
}

std::string fill_placeholder(const std::string& format, const std::string& value) {
    size_t at = format.find("%s");
    // Without a placeholder the value is dropped.
    if (at == std::string::npos) return format;
    return concat(
        {std::string_view(format).substr(0, at), value, std::string_view(format).substr(at + 2)});
}

}  // namespace velk
