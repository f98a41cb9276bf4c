#pragma once
// The sweeping attacks: sectors aimed by the figure's movement (cone, tail, wings), the turning
// rays, the orbit, the tentacles, the turning bars and helios, and the laser beams.
#include <vector>

#include "run/attack_frame.h"
#include "run/enemy.h"

namespace velk {

class SweepAttacks {
public:
    static constexpr double ORBIT_DAMAGE_PERCENT = 1.0, ORBIT_HIT_COOLDOWN = 0.4, ORBIT_ORB_RADIUS = 8,
                            BASE_ORBIT_RADIUS = 70, ORBIT_SPEED = 3.5;
    static constexpr double CONE_INTERVAL = 0.3, CONE_DAMAGE_PERCENT = 1.0, BASE_CONE_RANGE = 120,
                            CONE_HALF_ANGLE = 0.45;
    static constexpr double TAIL_INTERVAL = 0.25, TAIL_DAMAGE_PERCENT = 1.2, BASE_TAIL_RANGE = 100,
                            TAIL_HALF_ANGLE = 0.6;
    static constexpr double WINGS_INTERVAL = 0.3, WINGS_DAMAGE_PERCENT = 1.2, BASE_WINGS_RANGE = 110,
                            WINGS_HALF_ANGLE = 0.45;
    static constexpr double RAY_INTERVAL = 0.35, RAY_DAMAGE_PERCENT = 0.5, BASE_RAY_RANGE = 110,
                            RAY_HALF_ANGLE = 0.4, RAY_ROTATION_SPEED = 1.2;
    static constexpr double TENTACLE_SWEEP_SPEED = 5, TENTACLE_PAUSE = 0.4, TENTACLE_DAMAGE_PERCENT = 1.0,
                            BASE_TENTACLE_LENGTH = 100, TENTACLE_SWEEP_ANGLE = 2.5;
    // The tentacle picture's width to its height: sets its drawn width and hit half-width.
    static constexpr double TENTACLE_TEXTURE_RATIO = 0.25;
    static constexpr double BARRE_INTERVAL = 0.2, BARRE_DAMAGE_PERCENT = 2.0, CROIX_DAMAGE_PERCENT = 2.25,
                            CARDINAL_DAMAGE_PERCENT = 2.5, BARRE_HIT_WIDTH = 14, BARRE_DRAW_WIDTH = 8,
                            BARRE_ROTATION_SPEED = 3.5;
    static constexpr double HELIOS_INTERVAL = 0.2, HELIOS_DAMAGE_PERCENT = 2.25, HELIOS_WIDTH = 10,
                            HELIOS_ROTATION_SPEED = 2.5;
    static constexpr int HELIOS_RAY_COUNT = 6;
    static constexpr double LASER_INTERVAL = 0.3, LASER_DAMAGE_PERCENT = 4.0, LASER_VISUAL_DURATION = 0.15,
                            LASER_WIDTH = 16;
    static constexpr double AURA_RADIUS = 130;

    explicit SweepAttacks(AttackFrame& frame);

    double orbit_angle = 0;
    CooldownTable orbit_hit_cooldowns;
    double cone_timer = 0, cone_flash = 0, tail_timer = 0, tail_flash = 0, wings_timer = 0, wings_flash = 0;
    double ray_timer = 0, ray_flash = 0, ray_angle = 0;
    int tentacle_count = 0;  // the tentacles kept (one sprite each)
    double tentacle_timer = 0, tentacle_sweep_progress = -1, tentacle_base_angle = 0;
    HitMarks tentacle_hit_enemies;
    bool tentacles_hidden = true;
    double barre_angle = 0, barre_timer = 0, barre_last_check_angle = 0;
    double helios_angle = 0, helios_timer = 0, helios_last_check_angle = 0;
    double laser_timer = 0, laser_visual_timer = 0;
    std::vector<Enemy::Id> laser_targets;

    static int laser_beams(int64_t n) { return static_cast<int>(std::max<int64_t>(1, n / 5)); }
    double aura_radius() const;
    // The tentacles, one layer behind the zones, at the effect opacity.
    void draw_tentacles(Canvas& canvas, double alpha) const;
    // The tentacle i's current angle and length (for drawing and tests).
    bool tentacle_pose(int i, double& angle, double& length) const;

private:
    void sector(double& timer, double& flash, double dt, double interval, double range, double half,
                double factor, const double* dirs, int ndirs);
    void _handle_orbit(double dt);
    void _handle_tentacle(double dt);
    void _handle_barre(double dt);
    void _handle_helios(double dt);
    void _handle_laser(double dt);
    void draw_sector(Canvas& c, double range, double dir, double half, double alpha, int steps) const;
    void draw_glow_line(Canvas& c, Vec2 a, Vec2 b, const double (*layers)[5], int n, double mul) const;

    AttackFrame& f_;
    std::vector<Enemy*> found_;
    mutable std::vector<Vec2> poly_;
};

}  // namespace velk
