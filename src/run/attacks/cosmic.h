#pragma once
// The cosmic orbs of `cosmic` and `nova`, and the orb entity they throw. The same entity in its
// boss mode is what the cosmic boss attack throws at the player. The handlers are bound to empty
// ones until the orbs are built.
#include <string>
#include <unordered_map>

#include "engine/media/canvas_item.h"
#include "engine/media/texture.h"
#include "run/attack_frame.h"

namespace velk {

// One orb: flies straight on, spins, and hurts what it passes through once per `hit_interval`
// per target (creatures in player mode, the player in boss mode).
class CosmicOrb : public CanvasItem {
public:
    CosmicOrb() : CanvasItem("CosmicOrb") {}
    Vec2 direction;             // unit heading set by the spawner, never changed
    double speed = 100;         // px/s
    double damage = 0;          // one hit before any critical
    double orb_radius = 18;     // hit radius; the image is drawn 2 x orb_radius across
    double hit_interval = 0.4;  // wait before the same target can be hit again
    double lifetime = 6.0;      // seconds left to live
    Texture orb_texture;
    bool is_boss_orb = false;   // true: hurts the player; false: hurts creatures
    double rotation_speed = 3.0;
    double cloud_alpha = 1.0;   // opacity of a player orb's image
    std::string attack_id;      // id under which a player orb's hits are tracked
};

class CosmicAttacks {
public:
    explicit CosmicAttacks(AttackFrame& frame);

private:
    static void _handle_cosmic(double) {}
    static void _handle_nova(double) {}
};

}  // namespace velk
