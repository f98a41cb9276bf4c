// A whole run played headless through an input script: the figure walks with the keys from the
// very first run's basic shot, gains attacks from the offers (the first pick of each), kills with
// its own attacks, and at last stands still until the creatures kill it.
#include <gtest/gtest.h>

#include <set>

#include "engine/media/input_script.h"
#include "run/attacks_fixture.h"

using namespace velk;

namespace {
// The family an attack's handler belongs to (zones and orbs are not counted: not built yet).
const char* family_of(const std::string& id) {
    static const std::set<std::string> shots = {"projectile", "eclat", "rafale", "rapidfire", "vif", "stars",
                                                "etoile_filante", "barrage", "impact", "rebond", "fractal",
                                                "constellation"};
    static const std::set<std::string> sweeps = {"orbit", "cone", "tail", "wings", "ray", "tentacle", "barre",
                                                 "croix", "cardinal", "helios", "laser"};
    if (shots.count(id)) return "shots";
    if (sweeps.count(id)) return "sweeps";
    if (id == "clone" || id == "astral") return "clones";
    if (id == "nef" || id == "nef_arme" || id == "sentinelle") return "ships";
    if (id == "gravitation" || id == "vortex" || id == "maelstrom") return "gravitation";
    if (id == "eclair" || id == "tempete" || id == "paratonnerre") return "lightning";
    return nullptr;
}

std::string walking_script(int loops) {
    // A slow square: a second each way, again and again.
    std::string s;
    const char* ways[] = {"Right", "Down", "Left", "Up"};
    double t = 0.1;
    for (int i = 0; i < loops; ++i)
        for (const char* w : ways) {
            s += std::to_string(t) + " key " + w + " down\n";
            t += 1.0;
            s += std::to_string(t) + " key " + w + " up\n";
        }
    return s;
}
}  // namespace

TEST(AttacksPlaythrough, AKeyboardRunFromTheBasicShotToThePlayersDeath) {
    test::RunEnv env(5);
    if (!env.services->find<Input>()) env.services->emplace<Input>();
    Input& input = env.services->get<Input>();
    RunScene& s = env.open(false, false);  // the very first run: the basic shot at once
    GameManager& gm = env.gm();
    s.hud()->auto_pick = true;
    gm.max_attacks = 6;  // room for the offers' attacks
    std::string error;
    auto script = InputScript::parse(walking_script(400), error);
    ASSERT_TRUE(script) << error;
    std::set<std::string> families;
    double t = 0;
    bool standing = false;
    int frame = 0;
    for (; frame < 60 * 900 && !gm.is_dead; ++frame) {
        for (const InputEvent& ev : script->take_due(t)) {
            if (!standing) input.dispatch(ev);
        }
        // Strong enough to clear tiers quickly, tough enough to live until three families.
        gm.atk = std::max(gm.atk, 400.0);
        if (!standing) gm.player_current_hp = gm.player_max_hp;
        for (const std::string& id : gm.unlocked_attacks)
            if (const char* fam = family_of(id)) families.insert(fam);
        if (!standing && families.size() >= 3 && gm.current_max_tier >= 3) {
            standing = true;  // let go of the keys and let the creatures come
            input.dispatch(InputEvent::key_event(keys::RIGHT, false));
            input.dispatch(InputEvent::key_event(keys::LEFT, false));
            input.dispatch(InputEvent::key_event(keys::UP, false));
            input.dispatch(InputEvent::key_event(keys::DOWN, false));
            gm.has_second_chance = false;
        }
        env.step();
        t += 1.0 / 60.0;
    }
    EXPECT_TRUE(gm.is_dead) << "after " << frame << " frames, tier " << gm.current_max_tier
                            << ", families " << families.size();
    EXPECT_GE(families.size(), 3u);
    EXPECT_GE(gm.current_max_tier, 3);
    EXPECT_GT(gm.total_kills, 40);
    EXPECT_TRUE(families.count("shots")) << "the basic shot from the start";
}
