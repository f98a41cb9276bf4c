#pragma once
// The ship groups: free-flying groups of `nef` and `paratonnerre`, the armed groups of
// `nef_arme` that also shoot bouncing shots, and the groups of `sentinelle` that circle the
// figure.
#include <vector>

#include "run/attack_frame.h"
#include "run/enemy.h"

namespace velk {

class ShipAttacks {
public:
    static constexpr double NEF_DAMAGE_PERCENT = 2.2, NEF_ARME_DAMAGE_PERCENT = 2.5,
                            SENTINELLE_DAMAGE_PERCENT = 4.0, SENTINELLE_ORBIT_RADIUS = 90,
                            SENTINELLE_ORBIT_SPEED = 5.0, SENTINELLE_HIT_COOLDOWN = 0.4;
    static constexpr double TRI_SIZE = 9, TRI_SPACING = 13, HIT_RADIUS_SQ = 625, ORBIT_RADIUS = 40,
                            ORBIT_SPEED = 2.5, MAX_LEASH = 350, HIT_COOLDOWN = 0.4, TURN_SPEED = 3.0,
                            PASS_RADIUS_SQ = 900, SPEED = 300;
    static constexpr double SHOOT_INTERVAL = 1.5, BOUNCE_SEARCH_RADIUS = 300;

    struct Group {
        int triangle_count = 3;
        double damage = 0;
        bool is_crit = false, is_supercrit = false;
        double shot_damage = 0;
        Enemy::Id target = 0;
        bool has_target = false;
        Vec2 pos;
        double orbit_angle = 0;
        CooldownTable hit_cooldowns;
        Vec2 direction{1, 0};
        const std::string* attack_id = nullptr;
        bool armed = false;
        double shoot_timer = 0;
        bool alive = true;
    };

    explicit ShipAttacks(AttackFrame& frame);

    std::vector<Group> _nef_groups, _nef_arme_groups;
    double sentinelle_angle = 0;
    CooldownTable sentinelle_hit_cooldowns;

    // The split of `projectile_count` into groups of three, the last holding the remainder.
    static int group_count(int64_t n) { return static_cast<int>((std::max<int64_t>(0, n) + 2) / 3); }
    static int ships_in_group(int64_t n, int index);
    static int sentinelle_groups(int64_t n) { return static_cast<int>(std::max<int64_t>(1, n / 3)); }
    // Every group's frame (after the figure's).
    void step(double dt);
    void draw_groups(Canvas& canvas, Vec2 origin) const;
    static void formation(int count, Vec2* out);

private:
    void _handle_nef(std::vector<Group>& list, bool armed);
    void _handle_sentinelle(double dt);
    void step_group(Group& g, double dt);
    void pick_next_target(Group& g);
    void draw_group(Canvas& canvas, Vec2 at, Vec2 heading, int count) const;

    AttackFrame& f_;
    std::vector<Enemy*> found_;
    mutable std::vector<Vec2> poly_;
};

}  // namespace velk
