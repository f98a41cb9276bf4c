#pragma once
// The road of a kill as the run scene plays it: the run driver holds the rules' order (kill,
// experience, matter, endergy, unlocks, the boss's defeat) and calls back here for the matrix
// and equipment rolls of the creature that died.
#include <cstdint>

namespace velk {

class Services;
class GameManager;
class SaveManager;
class Enemy;
class Random;
class RunDriver;

class KillRoad {
public:
    KillRoad(Services& services, RunDriver& driver);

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
    RunDriver& driver_;
    GameManager& gm_;
    SaveManager& save_;
    Random& rng_;
};

}  // namespace velk
