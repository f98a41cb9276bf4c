#pragma once
// The player's figure, node `Player` of the run scene: movement by pad, keys, the on-screen
// joystick or touch-follow, taps and the dash, the boss slow, creature contact with its damage
// texts, the lifesteal drain, its body, and the attack frame that runs every owned attack.
#include <memory>
#include <optional>
#include <vector>

#include "engine/media/canvas_item.h"
#include "engine/media/input_event.h"
#include "engine/signal.h"
#include "run/attack_frame.h"
#include "run/effects.h"
#include "ui/joystick.h"

namespace velk {

class RunScene;
class Services;
class GameManager;
class SaveManager;
class Input;
class ShotPool;
class ShotAttacks;
class SweepAttacks;
class ZoneAttacks;
class CloneAttacks;
class ShipAttacks;
class GravitationAttacks;
class CosmicAttacks;
class LightningAttacks;
class LightningLayer;

// The figure's body: glow discs and the solid disc, over the attack zones.
class PlayerBodyLayer : public CanvasItem {
public:
    explicit PlayerBodyLayer(SaveManager& save) : CanvasItem("PlayerBodyLayer"), save_(save) {}
    double radius = 15.0;

protected:
    void _draw(Canvas& canvas) override;

private:
    SaveManager& save_;
};

// Draws the entities the attacks keep on the field (squares, ship groups, maelstrom clones) in
// world coordinates; a child of the run scene root.
class AttackEntitiesLayer : public CanvasItem {
public:
    explicit AttackEntitiesLayer(Player& p) : CanvasItem("AttackEntities"), player_(p) {}

protected:
    void _draw(Canvas& canvas) override;

private:
    Player& player_;
};

class Player : public CanvasItem, public JoystickSteerable {
public:
    static constexpr double PLAYER_RADIUS = 15.0;
    static constexpr double RADIUS = PLAYER_RADIUS;
    static constexpr double BASE_SPEED = 200.0;
    static constexpr double BOSS_SLOW_DURATION = 0.5;
    static constexpr double BOSS_SLOW_FACTOR = 0.5;
    static constexpr double DASH_DISTANCE = 120.0;
    static constexpr double DASH_DURATION = 0.2;
    static constexpr double DASH_COOLDOWN = 1.5;
    static constexpr double DOUBLE_TAP_WINDOW = 0.35;
    static constexpr double MAX_TAP_DURATION = 0.25;
    static constexpr double CONTACT_COOLDOWN = 0.5;
    static constexpr double TOUCH_DEAD_DISTANCE = 10.0;
    static constexpr double PAD_DEADZONE = 0.25;

    Player(Services& services, RunScene& scene);
    ~Player() override;

    RunCamera* camera() const { return camera_; }
    double get_collision_radius() const { return PLAYER_RADIUS; }

    // ---- Fields of the figure
    double speed = BASE_SPEED;
    bool use_joystick = false;
    bool is_touching = false;
    Vec2 touch_position;
    int _move_finger = -1;
    Vec2 joystick_direction;
    Vec2 move_direction_{1, 0};
    double damage_cooldown = 0;
    double boss_slow_timer = 0;
    double dash_cooldown = 0;
    bool dashing = false;
    double dash_progress = 0;
    Vec2 dash_dir;
    Vec2 dash_start_pos;
    Vec2 dash_base_scale{1, 1};
    double last_tap_time = 0;
    double tap_press_time = 0;
    bool tap_handled = false;
    // Tests and the headless run steer the figure with this ahead of the devices.
    std::optional<Vec2> scripted_direction;
    // Off: no attack runs (tests of the field that want no shots).
    bool shooting_enabled = true;
    // Whether the figure moved in the last frame.
    bool moved_last_frame() const { return moved_; }

    Vec2 move_direction() const { return move_direction_; }

    // ---- Operations other parts call
    void set_joystick_direction(Vec2 d) override { joystick_direction = d; }
    void _start_dash_joystick(Vec2 dir) override;
    void start_dash_keyboard();
    void start_dash_pad();
    void apply_boss_slow() { boss_slow_timer = BOSS_SLOW_DURATION; }
    // Spends one of the barrier's shields on a whole hit; false when none is alive.
    bool barriere_absorb_hit();
    // Input events nobody else took (the scene's input connects it).
    void handle_input(const InputEvent& ev);

    // The movement sources, read each frame: the pad's stick (zero unless a pad is the active
    // input and the pad option is on), the movement keys; the kit's `PadInput` and `KeyInput`
    // when the game has them, else the devices read directly.
    Vec2 pad_move_vector() const;
    Vec2 key_move_vector() const;
    // Seconds on the app's monotonic clock.
    double now() const;

    // ---- The attack frame and its families
    AttackFrame& frame() { return *frame_; }
    ShotPool& shots();
    ShotAttacks& shot_attacks() { return *shot_attacks_; }
    SweepAttacks& sweeps() { return *sweeps_; }
    CloneAttacks& clones() { return *clones_; }
    ShipAttacks& ships() { return *ships_; }
    GravitationAttacks& gravitation() { return *grav_; }
    LightningAttacks& lightning() { return *lightning_; }
    ZoneAttacks& zones() { return *zones_; }
    CosmicAttacks& cosmic() { return *cosmic_; }
    double _fx_alpha() const;
    RunScene& scene() const { return scene_; }
    GameManager& gm() const { return gm_; }
    SaveManager& save() const { return save_; }
    Services& services() const { return services_; }
    // The world area the camera shows, centred on the figure (half sizes).
    Vec2 visible_half_extent() const;

protected:
    void _ready() override;
    void _process(double dt) override;
    void _draw(Canvas& canvas) override;

private:
    void drain_lifesteal(double dt);
    void step_dash(double dt);
    void move(double dt);
    void contact(double dt);
    void press(Vec2 screen_pos);
    void release();
    void on_tap();
    void start_dash(Vec2 dir);
    void spawn_dash_particles();
    Vec2 screen_to_world(Vec2 p) const;
    void show_damage_text(const std::string& text, int size);

    Services& services_;
    RunScene& scene_;
    GameManager& gm_;
    SaveManager& save_;
    RunCamera* camera_ = nullptr;
    bool moved_ = false;
    bool pad_active_ = false;
    NodeRef<ShotPool> pool_;
    std::unique_ptr<AttackFrame> frame_;
    std::unique_ptr<ShotAttacks> shot_attacks_;
    std::unique_ptr<SweepAttacks> sweeps_;
    std::unique_ptr<ZoneAttacks> zones_;
    std::unique_ptr<CloneAttacks> clones_;
    std::unique_ptr<ShipAttacks> ships_;
    std::unique_ptr<GravitationAttacks> grav_;
    std::unique_ptr<CosmicAttacks> cosmic_;
    std::unique_ptr<LightningAttacks> lightning_;
    Lifetime life_;
};

}  // namespace velk
