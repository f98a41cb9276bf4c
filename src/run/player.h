#pragma once
// The player's figure as the run scene needs it: a position, a collision radius, the camera,
// walking by keys, mouse or joystick, the contact hits of creatures, and the base shot (one
// straight shot at the nearest creature). A stand-in: the figure with its dash and its attack
// frame replaces it.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/media/canvas_item.h"
#include "run/effects.h"

namespace velk {

class RunScene;
class Services;
class GameManager;

class Player : public CanvasItem {
public:
    static constexpr double RADIUS = 15.0;
    static constexpr double BASE_SPEED = 200.0;
    static constexpr int MAX_SHOTS = 64;

    Player(Services& services, RunScene& scene);

    RunCamera* camera() const { return camera_; }
    double get_collision_radius() const { return RADIUS; }
    // The barrier of the attack set; the stand-in has none.
    bool barriere_absorb_hit() { return false; }
    bool use_joystick = false;
    void set_joystick_direction(Vec2 d) { joystick_ = d; }
    // The direction walked this frame (unit or zero).
    Vec2 move_direction() const { return move_dir_; }
    // Tests and the headless run steer the figure with this instead of the devices.
    std::optional<Vec2> scripted_direction;
    bool shooting_enabled = true;

    struct Shot {
        Vec2 pos, vel;
        double radius = 6, damage = 0, life = 0;
        bool crit = false, super = false, active = false;
    };
    const std::array<Shot, MAX_SHOTS>& shots() const { return shots_; }

protected:
    void _ready() override;
    void _process(double dt) override;
    void _draw(Canvas& canvas) override;

private:
    Vec2 read_devices() const;
    void fire_base_shot();
    void step_shots(double dt);
    void contact_hits(double dt);

    Services& services_;
    RunScene& scene_;
    GameManager& gm_;
    RunCamera* camera_ = nullptr;
    Vec2 joystick_;
    Vec2 move_dir_;
    double shot_timer_ = 0;
    double contact_wait_ = 0;
    std::array<Shot, MAX_SHOTS> shots_{};
    std::vector<uint32_t> hits_;
};

}  // namespace velk
