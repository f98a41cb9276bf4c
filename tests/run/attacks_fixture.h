#pragma once
// The real run scene with an empty, still field: creatures are placed where a test wants them,
// do not move, and survive any number of hits unless told otherwise. The figure's attacks are
// chosen by the test. With `pictures`, the field has a headless display and the game's picture
// loader, so creatures and orbs show their own images in screenshots.
#include <gtest/gtest.h>

#include "engine/media/display.h"
#include "engine/media/input.h"
#include "engine/media/texture.h"
#include "hud/hud.h"
#include "run/attacks/clones.h"
#include "run/attacks/gravitation.h"
#include "run/attacks/lightning.h"
#include "run/attacks/ships.h"
#include "run/attacks/shot_attacks.h"
#include "run/attacks/sweeps.h"
#include "run/run_fixture.h"
#include "run/shot.h"
#include "ui/key_input.h"
#include "ui/pad_input.h"

namespace velk::test {

inline constexpr double FRAME = 1.0 / 60.0;

struct AttackField : RunEnv {
    RunScene* s = nullptr;
    Player* p = nullptr;

    explicit AttackField(std::vector<std::string> attacks = {}, uint64_t seed = 7, bool pictures = false)
        : RunEnv(seed) {
        if (!services->find<Input>()) {
            // The devices and the kit over them, as the game makes them with a window.
            services->emplace<Input>();
            services->add(KeyInput::from_services(*services, true));
            services->add(PadInput::from_services(*services));
        }
        if (pictures && !services->find<Display>()) {
            auto& d = services->emplace<Display>(services->log(), services->get<Input>(),
                                                 DisplayOptions{true, 540, 960, "attacks"});
            if (d.ok()) services->emplace<Images>(d.canvas(), services->resources(), services->log());
        }
        s = &open(false, true);
        s->hud()->auto_pick = false;
        if (auto* hud = dynamic_cast<Hud*>(s->hud())) hud->choice_screens = false;
        gm().player_invincible = true;
        p = s->player();
        p->shooting_enabled = false;
        step();  // the opening frame
        clear_field();
        gm().unlocked_attacks = std::move(attacks);
        gm().crit_chance = 0;
        p->shooting_enabled = true;
    }
    // Kills every creature and lets none come back.
    void clear_field() {
        s->test_kill_some(1000, true);
        step();
        s->pending_spawns = 0;
        s->_mini_pickups.clear();
    }
    // Steps frames with no new creature coming.
    void frames(int n, double dt = FRAME) {
        for (int i = 0; i < n; ++i) {
            s->pending_spawns = 0;
            step(dt);
        }
    }
    Enemy* place(Vec2 offset, double hp = 1e12, int64_t tier = 1) {
        MobData m;
        m.mob_name = "Probe";
        m.tier = tier;
        Enemy* e = s->spawn_enemy_at(m, p->position + offset);
        e->max_hp = e->current_hp = hp;
        e->move_speed = e->own_speed = 0;
        e->damage = 0;
        e->set_process(false);  // stands still, not even pushed by its neighbours
        return e;
    }
    // A creature of the first tier from the game's own table (its picture and size), standing
    // still like `place`; `index` walks that tier's kinds.
    Enemy* place_real(Vec2 offset, size_t index = 0, double hp = 1e12) {
        std::vector<const MobData*> tier1;
        for (const MobData& m : s->mob_database().mobs)
            if (m.tier == 1 && !m.is_elite) tier1.push_back(&m);
        if (tier1.empty()) return place(offset, hp);
        Enemy* e = s->spawn_enemy_at(*tier1[index % tier1.size()], p->position + offset);
        e->max_hp = e->current_hp = hp;
        e->move_speed = e->own_speed = 0;
        e->damage = 0;
        e->set_process(false);
        return e;
    }
    double hp_lost(const Enemy* e) const { return e->max_hp - e->current_hp; }
    double tracked(const std::string& id) {
        auto it = gm().damage_tracked.find(id);
        return it == gm().damage_tracked.end() ? 0 : it->second;
    }
    ShotPool& shots() { return p->shots(); }
    int live_shots() { return p->shots().live(); }
    Input& input() { return services->get<Input>(); }
};

}  // namespace velk::test
