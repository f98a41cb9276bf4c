// Experience and levels, matter and endergy gains.
#include "rules/experience.h"

#include <algorithm>
#include <cmath>

#include "engine/services.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"

namespace velk {

namespace {

__extension__ typedef unsigned __int128 u128;

// n (2L + n - 1); below 2.5 x 10^38 for n, L up to 9 x 10^18, inside 128 bits.
u128 cost_of(u128 level, u128 n) {
    return n * (2 * level + n - 1);
}

}  // namespace

LevelGain solve_level_up(int64_t level, double xp, int64_t level_max) {
    LevelGain out{0, xp};
    if (!(xp >= 1.0) || level < 1 || level >= level_max) return out;
    const auto cap = static_cast<u128>(level_max - level);
    const auto L = static_cast<u128>(level);
    // Experience beyond 2^128 pays for every level up to the cap.
    constexpr double TWO_128 = 340282366920938463463374607431768211456.0;
    if (xp >= TWO_128) {
        out.levels = static_cast<int64_t>(cap);
        out.remaining_xp = xp - static_cast<double>(cost_of(L, cap));
        return out;
    }
    const double whole = std::floor(xp);
    const auto X = static_cast<u128>(whole);
    // The root of n^2 + (2L - 1) n - X = 0 in the cancellation-free form 2X / (b + sqrt(b^2 + 4X))
    // is only a guess (a long double may be a mere double on some targets); exact comparisons
    // then bracket the answer by doubling steps and bisect it: a few steps when the guess is
    // close, never more than about 130 in all.
    const long double b = 2.0L * static_cast<long double>(level) - 1.0L;
    const long double guess = 2.0L * static_cast<long double>(whole) /
                              (b + std::sqrt(b * b + 4.0L * static_cast<long double>(whole)));
    u128 n = guess <= 0 ? 0 : static_cast<u128>(std::min(guess, static_cast<long double>(cap)));
    n = std::min(n, cap);
    auto fits = [&](u128 k) { return cost_of(L, k) <= X; };
    // Keep fits(lo) and, for hi up to the cap, !fits(hi); hi = cap + 1 stands for "past the cap".
    u128 lo = n, hi = cap + 1;
    if (fits(n)) {
        for (u128 step = 1; lo + step <= cap; step *= 2) {
            if (!fits(lo + step)) {
                hi = lo + step;
                break;
            }
            lo += step;
        }
    } else {
        hi = n;
        for (u128 step = 1;; step *= 2) {
            lo = hi > step ? hi - step : 0;
            if (fits(lo)) break;  // fits(0) always holds
            hi = lo;
        }
    }
    while (hi - lo > 1) {
        const u128 mid = lo + (hi - lo) / 2;
        (fits(mid) ? lo : hi) = mid;
    }
    n = lo;
    out.levels = static_cast<int64_t>(n);
    out.remaining_xp = static_cast<double>(X - cost_of(L, n)) + (xp - whole);
    return out;
}

double GameManager::get_xp_for_level() const {
    return 2.0 * static_cast<double>(player_level);
}

void GameManager::add_xp(double amount) {
    if (is_dead) return;
    const double gained = amount * (1.0 + xp_bonus / 100.0) * get_simulation_xp_mult();
    if (std::isnan(gained)) return;  // a broken amount must not poison the run's experience
    player_xp += gained;
    if (player_level < 1) player_level = 1;
    const LevelGain g = solve_level_up(player_level, player_xp, LEVEL_MAX);
    if (g.levels > 0) {
        player_xp = g.remaining_xp;
        player_level += g.levels;
        _apply_matrix_stats_batch(g.levels);
        level_up.emit();
    }
    xp_changed.emit();
}

void GameManager::add_gold(double amount) {
    // Shots still land while the death fades out; a dead player earns nothing more.
    if (in_last_stand || is_dead) return;
    const double luck_bonus = std::min(luck, 2.0 * amount);
    const double gained = (amount + luck_bonus) * (1.0 + matter_bonus / 100.0) *
                          get_simulation_matter_mult() * get_hell_resource_mult();
    gold += gained;
    run_matter_gained += gained;
    // Every kill's matter is written to disk at once (one whole-profile write per kill; the
    // kill benchmark shows what that costs).
    _save_gold();
    gold_changed.emit();
}

void GameManager::spend_gold(double amount) {
    gold -= amount;
    _save_gold();
    _patch_run_save_gold(amount);
    gold_changed.emit();
}

void GameManager::buy_with_gold(double price, const std::function<void()>& grant) {
    SaveManager::ChangeScope change = save_.change_scope();
    spend_gold(price);
    if (grant) grant();
}

void GameManager::_save_gold() {
    save_.gold = gold;
    save_.save_data();
}

void GameManager::_patch_run_save_gold(double spent) {
    if (!save_.has_run_save()) return;
    Json run = save_.load_run();
    if (!run.is_object() || run.empty()) return;
    run["gold"] = std::max(0.0, json_num(run, "gold", 0.0) - spent);
    save_.save_run(std::move(run));
}

void GameManager::add_endergy(double amount) {
    // As for matter: nothing after the death.
    if (in_last_stand || is_dead) return;
    const double gained = amount * (1.0 + endergy_bonus / 100.0) * get_simulation_endergy_mult() *
                              get_hell_resource_mult() * get_metacoin_endergy_flux_mult() +
                          get_metacoin_endergy_gain_bonus();
    save_.endergy_log_hint = "gain_run";
    save_.endergy = std::min(save_.endergy.value() + gained, SaveManager::ENDERGY_MAX);
    run_endergy_gained += gained;
    if (save_.simulations_completed > 0) save_.total_endergy_earned_in_reality += gained;
    save_.endergy_ever_collected = true;
    save_.save_data();
    endergy_changed.emit();
    endergy_gained.emit(static_cast<int64_t>(std::clamp(gained, -9.0e18, 9.0e18)));
}

}  // namespace velk
