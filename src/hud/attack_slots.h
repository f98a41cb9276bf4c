#pragma once
// The HUD's kept attack row: its slots and the fusion slot's badge, made once at the run's start
// and refilled in place when an attack, a fusion or a tier bonus is taken (a slot more only when
// a place is bought), so that the frame of a pick allocates nothing. A part shown only at times
// (a slot's picture, the daily fusion's ring, the badge's cross) stands in the tree only while it
// shows and is kept aside otherwise: the refilled tree is the one a first build makes.
#include <string>

#include "engine/signal.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/widgets.h"
#include "hud/kept_part.h"

namespace velk {

class Hud;

// One place of the attack row: a circle with the attack's picture, or greyed while free.
class AttackSlot : public Panel {
public:
    explicit AttackSlot(double size);
    // What the place shows: its attack (empty: a free place) and whether the place's absolute
    // bonus frames it yellow.
    std::string attack_id;
    bool absolute_border = false;
    KeptPart<TextureRect> icon;
    KeptPart<Panel> op_ring;  // today's overpowered fusion
};

// The fusion slot's badge beside the row: the attack waiting in it, or a cross while the slot
// is off; any finger's press flips the slot.
class FusionBadge : public Panel {
public:
    explicit FusionBadge(Hud& hud);
    std::string parked_id;  // the attack whose picture shows; empty: none
    KeptPart<TextureRect> icon;
    KeptPart<Label> cross;

private:
    Lifetime life_;
};

}  // namespace velk
