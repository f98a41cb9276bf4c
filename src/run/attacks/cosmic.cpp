#include "run/attacks/cosmic.h"

namespace velk {

CosmicAttacks::CosmicAttacks(AttackFrame& frame) {
    frame.bind(AttackHandler::Cosmic, _handle_cosmic);
    frame.bind(AttackHandler::Nova, _handle_nova);
}

}  // namespace velk
