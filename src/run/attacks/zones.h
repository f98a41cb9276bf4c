#pragma once
// The zone attacks around the figure (aura, pulse, knock, rings, fortresses, radiation,
// repulsion, alcoves, barrier). Their slots in the dispatch are bound here to empty handlers
// until the zones are built; the barrier has no shield yet.
#include "run/attack_frame.h"

namespace velk {

class ZoneAttacks {
public:
    explicit ZoneAttacks(AttackFrame& frame);
    // Spends one barrier shield on a hit; false while the barrier has none.
    bool barriere_absorb_hit() { return false; }

private:
    static void _handle_aura(double) {}
    static void _handle_barriere(double) {}
    static void _handle_alcoves(double) {}
    static void _handle_pulse(double) {}
    static void _handle_knock(double) {}
    static void _handle_anneau(double) {}
    static void _handle_citadelle(double) {}
    static void _handle_bastion(double) {}
    static void _handle_radiation(double) {}
    static void _handle_repulsion(double) {}
};

}  // namespace velk
