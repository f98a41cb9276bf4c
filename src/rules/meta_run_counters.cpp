/*
 * Builds a bonus text from the multiplied value; proj_size is stored as a fraction, so 0.1 at
 * multiplier 2 becomes 20.
 */
#include "rules/meta_run_counters.h"

namespace velk {

std::string exploration_bonus_text(const ExplorationBonus& bonus, double explo_mult) {
    if (explo_mult == 1.0 || bonus.stat == "projectile") return std::string(bonus.line1);
    const double shown = bonus.value * explo_mult * (bonus.stat == "proj_size" ? 100.0 : 1.0);
    return "+" + fmt_pct_short(shown) + "%";
}

}  // namespace velk
