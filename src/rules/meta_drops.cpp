/*
 * Decides whether a beaten boss pays metacoins and how many. The path is fixed: the hell 6 gate, a
 * chance roll, a base amount from the met hells plus the flat-drop level, a possible tripling, two
 * rounded multipliers, and last the grant through the shop. Chance and amount both read the met
 * hells through one helper, so they follow the same list inside and outside a speedrun.
 */
#include "rules/meta_drops.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/log.h"
#include "engine/random.h"
#include "profile/save_manager.h"
#include "rules/meta_metacoins.h"

namespace velk {

namespace {

constexpr std::string_view STAR = "\u2605";

// amount × mult rounded half away from zero, at least 1; unchanged while mult is not above 1.
int64_t scale_drop(int64_t amount, double mult) {
    if (mult <= 1.0) return amount;
    return std::max<int64_t>(1, std::llround(static_cast<double>(amount) * mult));
}

}  // namespace

MetacoinDrops::MetacoinDrops(SaveManager& save, MetacoinShop& shop, MetaRunHooks& run,
                             Random& random, Logger& log, const MetaSignals& signals)
    : save_(save), shop_(shop), run_(run), random_(random), log_(log), signals_(signals) {}

// During a speedrun the list comes from the speedrun wallet; a missing or non-array entry gives an
// empty list, which leaves drops locked.
std::vector<int64_t> MetacoinDrops::_mc_hells_met() const {
    if (!save_.speedrun_active) return {save_.dev_hells_met.begin(), save_.dev_hells_met.end()};
    std::vector<int64_t> hells;
    if (const Json* met = json_find(save_.speedrun_wallet, "dev_hells_met"); met && met->is_array())
        for (const Json& v : *met)
            if (auto h = json_as_int(v)) hells.push_back(*h);
    return hells;
}

double MetacoinDrops::get_metacoin_drop_chance() const {
    const std::vector<int64_t> hells = _mc_hells_met();
    if (!hells_include(hells, 6)) return 0.0;
    double chance = hells_include(hells, 12) ? 0.2 : 0.1;
    // Link level 1 adds half the loot bonus and level 2 all of it: a bonus of 30 adds 0.15 or 0.30
    // to the chance.
    const int64_t link = shop_.get_metacoin_loot_link_level();
    if (link == 1) chance += run_.loot_chance_bonus() / 200.0;
    if (link >= 2) chance += run_.loot_chance_bonus() / 100.0;
    return chance;
}

int64_t MetacoinDrops::get_metacoin_drop_amount() const {
    const std::vector<int64_t> hells = _mc_hells_met();
    if (hells_include(hells, 20)) return 10;
    // Searches downwards so that the highest met hell decides: 13 gives 2 and 19 gives 8.
    for (int64_t h = 19; h >= 13; --h)
        if (hells_include(hells, h)) return h - 11;
    return 1;
}

// The order affects the result: 3 coins at 1.5 and then 1.5 become 5 and then 8, while a single
// rounding of 6.75 would give 7.
int64_t MetacoinDrops::_apply_metacoin_drop_tail(int64_t amount) const {
    // Two separate roundings: the last-hell multiplier first, then the dividend.
    amount = scale_drop(amount, shop_.get_metacoin_hell_drop_mult());
    return scale_drop(amount, shop_.get_metacoin_dividend_mult());
}

int64_t MetacoinDrops::try_metacoin_boss_drop() {
    if (!hells_include(_mc_hells_met(), 6)) {
        log_.info("Metacoin", "boss drop skipped: metacoins are still locked");
        return 0;
    }
    const double chance = get_metacoin_drop_chance();
    const double roll = random_.randf();
    char line[128];
    if (roll >= chance) {
        std::snprintf(line, sizeof line, "no boss drop (roll %.4f, chance %.4f)", roll, chance);
        log_.info("Metacoin", line);
        return 0;
    }
    int64_t amount = get_metacoin_drop_amount() + shop_.get_metacoin_flat_drop_level();
    // The tripling covers the flat bonus too and comes before the tail: 10 + 3 becomes 39, and a
    // 1.5 dividend makes it 59.
    if (run_.in_last_stand() && run_.in_singularity() && run_.singularity_name().starts_with(STAR))
        amount *= 3;
    amount = _apply_metacoin_drop_tail(amount);
    std::snprintf(line, sizeof line, "boss drop of %lld (roll %.4f, chance %.4f)",
                  static_cast<long long>(amount), roll, chance);
    log_.info("Metacoin", line);
    shop_.grant_metacoins(amount);
    signals_.metacoins_gained.emit(amount);
    return amount;
}

}  // namespace velk
