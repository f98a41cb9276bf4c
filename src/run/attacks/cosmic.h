#pragma once
// The cosmic orbs of `cosmic` and `nova`, and the orb entity they throw. The same entity in its
// boss mode is what the cosmic boss attack throws at the player.
#include <string>
#include <vector>

#include "engine/media/canvas_item.h"
#include "engine/media/texture.h"
#include "run/attack_frame.h"

namespace velk {

class RunScene;
class Enemy;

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

    // One frame's hit test of each mode (the orb's step runs the one of its mode).
    void _check_hit_enemies();
    void _check_hit_player();

protected:
    void _ready() override;
    void _process(double dt) override;
    void _draw(Canvas& canvas) override;

private:
    friend class CosmicAttacks;
    RunScene* find_scene() const;
    // Entering the field: the display settings for a player orb (again at each reuse).
    void enter();
    // Ends this life: a pooled player orb waits hidden for its next throw, any other is freed.
    void expire();

    NodeRef<RunScene> scene_;
    CooldownTable waits_;         // per creature, by id
    double player_wait_ = 0;      // the `player` key's wait
    double display_opacity_ = 1;  // from the player's display settings
    bool pooled_ = false, idle_ = false;
};

class CosmicAttacks {
public:
    static constexpr double COSMIC_COOLDOWN = 1.0, COSMIC_DAMAGE_PERCENT = 1.7, COSMIC_SPEED = 60,
                            COSMIC_RADIUS = 28, COSMIC_CLOUD_SPREAD = 0.35,
                            COSMIC_CLOUD_POS_SPREAD = 20, COSMIC_HIT_INTERVAL = 0.4,
                            COSMIC_LIFETIME = 5.0;
    static constexpr int COSMIC_CLOUD_COUNT = 10;
    static constexpr double NOVA_INTERVAL = 1.5, NOVA_DAMAGE_PERCENT = 1.5, NOVA_ORB_SPEED = 80,
                            NOVA_ORB_LIFETIME = 3.0;
    static constexpr const char* ORB_IMAGE = "resources/icon/atk/Cosmic.png";

    explicit CosmicAttacks(AttackFrame& frame);

    double _cosmic_timer = 0;
    double nova_timer = 0;

    // Throws one cloud at the creature.
    void _fire_cosmic_cloud(const Enemy& target);
    // The player's orbs now flying (tests and drawings).
    template <class Fn>
    void for_each_live_orb(Fn&& fn) const {
        for (const auto& ref : pool_)
            if (CosmicOrb* o = ref.get(); o && !o->idle_) fn(*o);
    }
    int live_orbs() const;

private:
    void _handle_cosmic(double dt);
    void _handle_nova(double dt);
    // A player orb from the pool (or a new one), alive and shown, its waits empty.
    CosmicOrb& take_orb();
    const Texture& orb_image();

    AttackFrame& f_;
    std::vector<NodeRef<CosmicOrb>> pool_;
    Texture image_;
    bool image_tried_ = false;
};

}  // namespace velk
