#pragma once
// The cosmic orbs of `cosmic` and `nova`: their slots in the dispatch are bound here to empty
// handlers until the orbs are built.
#include "run/attack_frame.h"

namespace velk {

class CosmicAttacks {
public:
    explicit CosmicAttacks(AttackFrame& frame);

private:
    static void _handle_cosmic(double) {}
    static void _handle_nova(double) {}
};

}  // namespace velk
