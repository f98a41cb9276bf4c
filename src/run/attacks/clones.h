#pragma once
// The bouncing squares of `clone` and their cosmic form `astral`: one square per projectile,
// flying on its own and rebounding off the edges of the visible area.
#include <vector>

#include "rules/game_manager.h"
#include "run/attack_frame.h"

namespace velk {

class CloneAttacks {
public:
    static constexpr double BASE_RADIUS = 8, HIT_COOLDOWN = 0.5, DAMAGE_PERCENT = 2.0,
                            ASTRAL_DAMAGE_PERCENT = 3.5, ASTRAL_SPEED_MULT = 1.5, SPEED_FACTOR = 0.6;

    struct Square {
        Vec2 pos, direction;
        const std::string* attack_id = nullptr;
        CooldownTable hit_cooldowns;
        bool has_sprite = false;
        double sprite_size = 0, sprite_spin = 0, sprite_angle = 0;
        DrawLook display;
    };

    explicit CloneAttacks(AttackFrame& frame);
    int _clone_count = 0;
    const std::vector<Square>& squares() const { return squares_; }
    // Every square's frame; the scene's frame runs it after the figure's.
    void step(double dt);
    void draw(Canvas& canvas, Vec2 origin) const;

private:
    void _handle_clone();
    AttackFrame& f_;
    std::vector<Square> squares_;
    std::vector<Enemy*> found_;
    double trail_time_ = 0.0;  // seconds of play the squares have flown
    mutable std::vector<Vec2> poly_;
};

}  // namespace velk
