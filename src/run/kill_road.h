#pragma once
// The road of a kill as the run scene plays it: what a dying creature pays the run (kill,
// experience, matter, drops) and what a fallen boss pays, in the rules' order. The rules' part
// of it belongs to the headless run driver once that exists; this is the one place that calls
// the rules for a death.
#include <cstdint>

namespace velk {

class Services;
class GameManager;
class SaveManager;
class Enemy;
class Random;

class KillRoad {
public:
    explicit KillRoad(Services& services);

    // An ordinary creature, an elite or a last-stand entity died: kill, experience, matter and
    // drops.
    void creature_killed(Enemy& e);
    // A tier or storyteller boss died: experience, matter, drops, endergy and unlocks. A
    // last-stand boss: experience and its kill only.
    void boss_killed(Enemy& e);
    // 1.2 s after a tier or storyteller boss died.
    void boss_death_finished();

    // The two drop rolls of a creature (exposed for tests).
    void roll_matrix(Enemy& e);
    void roll_equipment(Enemy& e);

private:
    bool simulation() const;
    Services& services_;
    GameManager& gm_;
    SaveManager& save_;
    Random& rng_;
};

}  // namespace velk
