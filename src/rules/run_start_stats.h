#pragma once
// The base stats and every tier and phase bonus back to a new run's start: what a fresh run
// starts from. The hub uses it after a run so that the stats it derives, and its screens show,
// are the next run's and not those the ended run reached.
namespace velk {

class GameManager;

void reset_run_stat_terms(GameManager& gm);

}  // namespace velk
