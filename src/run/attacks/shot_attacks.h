/*
 * Keeps the tuning constants and the running state for the attacks that launch shots. The timers
 * and the burst counter are public members that start at zero, while the handlers that work on
 * them are private. `volley` takes its timer by reference along with interval, count, damage
 * factor, speed, size and look, so one routine can serve several attacks that differ just in those
 * values.
 */
#pragma once
// The attacks that launch shots: the base shot and its ring fusion, the aimed volleys, the
// bouncing shot, the fractal and the constellation.
#include <vector>

#include "run/attack_frame.h"
#include "run/shot.h"

namespace velk {

class ShotAttacks {
public:
    static constexpr double BURST_DELAY = 0.08;
    static constexpr double ECLAT_DAMAGE_PERCENT = 1.5;
    static constexpr double RAFALE_INTERVAL = 0.3, RAFALE_DAMAGE_PERCENT = 0.7;
    static constexpr double RAPIDFIRE_INTERVAL = 0.2, RAPIDFIRE_DAMAGE_PERCENT = 0.5;
    static constexpr double VIF_INTERVAL = 0.35, VIF_DAMAGE_PERCENT = 0.65;
    static constexpr double STARS_INTERVAL = 0.15, STARS_DAMAGE_PERCENT = 0.25, STARS_SPEED = 350;
    static constexpr double ETOILE_FILANTE_INTERVAL = 0.15, ETOILE_FILANTE_DAMAGE_PERCENT = 0.65,
                            ETOILE_FILANTE_SPEED = 350;
    static constexpr double BARRAGE_INTERVAL = 0.25, BARRAGE_DAMAGE_PERCENT = 0.55, IMPACT_KNOCKBACK = 4;
    static constexpr double REBOND_INTERVAL = 0.8, REBOND_SEARCH_RADIUS = 300;
    static constexpr double FRACTAL_INTERVAL = 0.9, FRACTAL_DAMAGE_PERCENT = 3.5, FRACTAL_SPEED = 280;
    static constexpr int FRACTAL_MAX_SHOTS = 7;
    static constexpr double CONSTELLATION_INTERVAL = 0.2, CONSTELLATION_DAMAGE_PERCENT = 1.2,
                            CONSTELLATION_SPEED = 200, CONSTELLATION_ROTATION_SPEED = 1.2;

    explicit ShotAttacks(AttackFrame& frame);

    double attack_timer = 0, burst_timer = 0;
    int burst_remaining = 0;
    double rafale_timer = 0, rapidfire_timer = 0, vif_timer = 0, stars_timer = 0,
           etoile_filante_timer = 0, barrage_timer = 0, rebond_timer = 0, fractal_timer = 0,
           constellation_timer = 0, constellation_angle = 0;

    // A shot from the figure with the current id, `damage factor` and its own critical roll.
    Shot& make_shot(Vec2 from, double factor);
    // Static, so the number of shots can be worked out from a count alone, without a ShotAttacks
    // object or a running frame.
    static int fractal_count(int64_t n);

private:
    void _handle_attack(double dt);
    void _fire_single_projectile();
    void _fire_eclat_burst();
    // The timer is passed by reference because the caller's own member has to keep its value
    // between frames; a copy would lose it.
    void volley(double& timer, double dt, double interval, int count, double factor, double speed,
                double size, bool pierce, ShotLook look, bool alternate = false);
    void _handle_rebond(double dt);
    void _handle_constellation(double dt);
    void draw_constellation(Canvas& canvas) const;

    // A reference, not a copy: the frame must outlive this object, and the class cannot be
    // assigned.
    AttackFrame& f_;
    // Raw pointers, so clearing or destroying this list does not destroy the enemies in it.
    std::vector<Enemy*> targets_;
};

}  // namespace velk
