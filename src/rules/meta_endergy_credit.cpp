/*
 * Clamps one endergy gain to ENDERGY_MAX; when nothing can be added, it returns 0 before touching
 * either the log hint or the balance.
 */
#include "rules/meta_endergy_credit.h"

#include <algorithm>
#include <string>

#include "profile/save_manager.h"

namespace velk {

double credit_endergy(SaveManager& save, double amount, std::string_view hint) {
    const double before = save.endergy;
    const double after = std::min(before + amount, SaveManager::ENDERGY_MAX);
    if (after <= before) return 0.0;
    save.endergy_log_hint = std::string(hint);
    save.endergy = after;
    return after - before;
}

}  // namespace velk
