#include "run/attacks/zones.h"

namespace velk {

ZoneAttacks::ZoneAttacks(AttackFrame& frame) {
    using H = AttackHandler;
    frame.bind(H::Aura, _handle_aura);
    frame.bind(H::Barriere, _handle_barriere);
    frame.bind(H::Alcoves, _handle_alcoves);
    frame.bind(H::Pulse, _handle_pulse);
    frame.bind(H::Knock, _handle_knock);
    frame.bind(H::Anneau, _handle_anneau);
    frame.bind(H::Citadelle, _handle_citadelle);
    frame.bind(H::Bastion, _handle_bastion);
    frame.bind(H::Radiation, _handle_radiation);
    frame.bind(H::Repulsion, _handle_repulsion);
}

}  // namespace velk
