#pragma once
// The gravitation zones of `gravitation`, `vortex` and `maelstrom`: zones anchored on the field
// that pull ordinary creatures in and hurt them twice a second; with `maelstrom` five small
// clones bounce inside every zone.
#include <vector>

#include "rules/game_manager.h"
#include "run/attack_frame.h"

namespace velk {

class GravitationAttacks {
public:
    static constexpr double GRAV_ZONE_RADIUS = 50, GRAV_ZONE_PULL_STRENGTH = 120, GRAV_ZONE_DESPAWN_DIST = 1080,
                            GRAV_ZONE_DAMAGE_PERCENT = 0.15, VORTEX_DAMAGE_PERCENT = 1.0,
                            GRAV_ZONE_DAMAGE_INTERVAL = 0.5, GRAV_ZONE_PLACE_INTERVAL = 2.5,
                            GRAV_PULSE_SPEED = 1.5;
    static constexpr int MAELSTROM_CLONES_PER_ZONE = 5;
    static constexpr double CLONE_RADIUS = 8, CLONE_HIT_COOLDOWN = 0.5, CLONE_DAMAGE_PERCENT = 2.5,
                            CLONE_SPEED_FACTOR = 0.6;

    struct Clone {
        Vec2 pos, direction;
        CooldownTable hit_cooldowns;
        DrawLook display;
    };
    struct Zone {
        Vec2 pos;
        double dmg_timer = 0, pulse = 0;
        std::vector<Clone> clones;
    };

    explicit GravitationAttacks(AttackFrame& frame);

    std::vector<Zone> grav_zones;
    double grav_place_timer = 0;

    static int zone_limit(int64_t n) { return static_cast<int>(std::max<int64_t>(1, n / 5)); }
    void _place_grav_zone();
    void _spawn_maelstrom_clones(Zone& zone);
    // The maelstrom clones' frame (after the figure's).
    void step_clones(double dt);
    void draw_clones(Canvas& canvas, Vec2 origin) const;

private:
    void _handle_gravitation(double dt);
    AttackFrame& f_;
    std::vector<Enemy*> found_;
};

}  // namespace velk
