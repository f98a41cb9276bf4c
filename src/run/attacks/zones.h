#pragma once
// The zone attacks around the figure (aura, pulse, knock, rings, fortresses, radiation,
// repulsion, alcoves, barrier). The zones move with the figure and spawn nothing; the barrier's
// shields absorb whole hits that creatures deal to the player.
#include <array>
#include <vector>

#include "run/attack_frame.h"
#include "run/enemy.h"

namespace velk {

class ZoneAttacks {
public:
    static constexpr double BASE_AURA_RADIUS = 130, AURA_INTERVAL = 0.25, AURA_DAMAGE_PERCENT = 0.2;
    static constexpr double BASE_PULSE_RADIUS = 115, PULSE_INTERVAL = 1.0,
                            PULSE_DAMAGE_PERCENT = 1.0, PULSE_KNOCKBACK = 10;
    static constexpr double KNOCK_INTERVAL = 1.0, KNOCK_DAMAGE_PERCENT = 0.5, KNOCK_KNOCKBACK = 18;
    static constexpr double ANNEAU_INTERVAL = 0.25, ANNEAU_DAMAGE_PERCENT = 1.5,
                            ANNEAU_THICKNESS = 15, STASE_SLOW_FACTOR = 0.2;
    static constexpr double BASTION_INTERVAL = 0.25, BASTION_DAMAGE_PERCENT = 1.5,
                            BASE_BASTION_INNER_RADIUS = 100, BASTION_CONE_HALF_ANGLE = 0.45,
                            BASTION_CONE_REACH = 160;
    static constexpr double CITADELLE_INTERVAL = 0.25, CITADELLE_DAMAGE_PERCENT = 2.0,
                            CITADELLE_ORB_DAMAGE_PERCENT = 2.3, CITADELLE_RADIUS = 130,
                            CITADELLE_ORB_RADIUS = 35;
    static constexpr double RADIATION_INTERVAL = 0.25, RADIATION_DAMAGE_PERCENT = 1.0,
                            IRRADIATION_DAMAGE_PERCENT = 1.75,
                            IRRADIATION_AMBIENT_DAMAGE_PERCENT = 1.25,
                            RADIATION_ROTATION_SPEED = 1.2, RADIATION_BAND = 15,
                            RADIATION_RAY_HALF_ANGLE = 0.4;
    static constexpr double REPULSION_KNOCKBACK = 13, REPULSION_OUTLINE_SCALE = 1.3;
    static constexpr double ALCOVES_BASE_RADIUS = 13, ALCOVES_SPACING = 23,
                            ALCOVES_PUSH_STRENGTH = 200, ALCOVES_BEHIND = 20,
                            ALCOVES_REACH_EXTRA = 15;
    static constexpr int ALCOVES_MAX = 2;
    static constexpr double BARRIERE_ORBIT_RADIUS = 22, BARRIERE_ORBIT_SPEED = 0.8,
                            BARRIERE_RESPAWN_TIME = 5.0, BARRIERE_HEX_RADIUS = 6;

    explicit ZoneAttacks(AttackFrame& frame);

    // Spends the first live barrier shield on a whole hit; false (and nothing changes) while
    // none is alive. Callers check that the barrier is owned first.
    bool barriere_absorb_hit();

    double _get_aura_radius() const;
    double _get_pulse_radius() const;
    double _get_anneau_radius() const { return _get_aura_radius(); }

    // The alcoves' hexagon centres for the figure's current place and heading (0 to 2 of them).
    int alcove_centres(std::array<Vec2, ALCOVES_MAX>& out) const;
    double alcove_reach() const;
    static int barriere_wanted(int64_t projectile_count);

    // The repulsion tentacles with their black outlines, in the figure's own coordinates.
    void draw_repulsion(Canvas& canvas, double alpha) const;

    // ---- State (read by tests and the drawings)
    double aura_timer = 0, aura_pulse = 0;
    double pulse_timer = 0, pulse_wave = 0;
    double knock_timer = 0, knock_wave = 0;
    double anneau_timer = 0, anneau_flash = 0;
    double bastion_timer = 0, bastion_flash = 0;
    double citadelle_timer = 0, citadelle_flash = 0;
    double radiation_timer = 0, radiation_flash = 0, radiation_angle = 0;
    HitMarks _repulsion_knocked;
    struct Shield {
        bool alive = true;
        double respawn_timer = 0;
    };
    std::vector<Shield> barriere_shields;
    double barriere_angle = 0;

private:
    void _handle_aura(double dt);
    void _handle_pulse(double dt);
    void _handle_knock(double dt);
    void _handle_anneau(double dt);
    void _handle_bastion(double dt);
    void _handle_citadelle(double dt);
    void _handle_radiation(double dt);
    void _handle_repulsion(double dt);
    void _handle_alcoves(double dt);
    void _handle_barriere(double dt);
    // The pulse and knock firing: every creature in the disc is hit, the living non-bosses pushed.
    void wave(double& timer, double& w, double dt, double interval, double factor, double push);
    bool in_ring_band(double d, double c) const;
    double repulsion_length() const;
    bool repulsion_pose(int i, double& angle, double& length) const;
    void draw_tentacle_shape(Canvas& c, double angle, double len, double width_scale,
                             Color col) const;

    AttackFrame& f_;
    std::vector<Enemy*> found_;
    mutable std::vector<Vec2> poly_;
};

}  // namespace velk
