#pragma once
// A run with one boss (or last-stand creature) placed next to a still figure: the figure fires
// nothing and takes no touch damage, its hit points are far above anything a test deals, and
// the damage floor stays far below one boss hit, so the hit points lost count the attack's hits.
#include "run/boss_shots.h"
#include "run/run_fixture.h"

namespace velk::test {

struct BossField {
    RunEnv env;
    RunScene* scene = nullptr;
    Player* figure = nullptr;
    static constexpr double HP = 1e15;
    static constexpr double DAMAGE = 1e6;

    explicit BossField(uint64_t seed = 7) : env(seed) {
        scene = &env.open();
        figure = scene->player();
        figure->shooting_enabled = false;
        figure->damage_cooldown = 1e12;  // no touch damage: only the boss's attacks hurt
        GameManager& gm = env.gm();
        gm.player_max_hp = 100;
        gm.player_current_hp = HP;
        gm.def_stat = 0;
        gm.resilience_percent = 0;
        // The ordinary creatures of the field stay away and harmless.
        scene->pending_spawns = 0;
        scene->for_each_enemy([&](Enemy& e) {
            e.damage = 0;
            e.move_speed = 0;
            e.position = figure->position + Vec2{5000, 5000};
        });
    }

    GameManager& gm() { return env.gm(); }
    // The boss of `tier` on `path`, `offset` away from the figure, standing still.
    Enemy& tier_boss(int64_t tier, Path path = Path::NONE, Vec2 offset = {0, 0}) {
        gm().chosen_path = path;
        gm().current_max_tier = tier;
        scene->_spawn_boss();
        Enemy* b = scene->test_find_boss();
        EXPECT_NE(b, nullptr) << "no boss at tier " << tier;
        return hold(*b, offset);
    }
    Enemy& storyteller(Vec2 offset = {0, 0}) {
        gm().storyteller_boss_active = true;
        gm()._storyteller_boss_hp = 0;
        scene->_spawn_storyteller_boss();
        Enemy* b = scene->test_find_boss();
        EXPECT_NE(b, nullptr);
        return hold(*b, offset);
    }
    Enemy& last_stand(bool boss, Vec2 offset = {0, 0}) {
        gm().in_last_stand = true;
        gm().last_stand_wave = 1;
        Enemy* e = boss ? scene->_spawn_last_stand_boss() : scene->_spawn_last_stand_entity();
        return hold(*e, offset);
    }
    Enemy& hold(Enemy& e, Vec2 offset) {
        e.position = figure->position + offset;
        e.move_speed = 0;
        e.damage = DAMAGE;
        return e;
    }
    // A creature with no attack at all, ready for one assignment.
    static void strip(Enemy& e) {
        e.attacks.reset();
        e.attacks.boss_dash_distance = 0;
    }
    double lost() const { return HP - env.services->get<GameManager>().player_current_hp; }
    // Frames of 1/60 s; returns the hits taken (frames in which hit points fell).
    int run(double seconds) {
        int hits = 0;
        const int frames = static_cast<int>(seconds * 60.0 + 0.5);
        for (int i = 0; i < frames; ++i) {
            const double before = gm().player_current_hp;
            env.step();
            if (gm().player_current_hp < before) ++hits;
        }
        return hits;
    }
    BossShotPool* shots() {
        return static_cast<BossShotPool*>(scene->find_child(BossShotPool::NODE_NAME, false));
    }
};

}  // namespace velk::test
