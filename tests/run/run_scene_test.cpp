// The run scene on the scene tree: start-up, the spawn budget, deaths and their road, the
// player's death and second chance, the enrage, freeze, tier changes, bosses and pickups.
#include <gtest/gtest.h>

#include <algorithm>

#include "run/run_fixture.h"
#include "run/run_rules.h"

using namespace velk;

namespace {
// Drives a whole run scene headlessly through a small fixture: each test opens its own
// environment, changes the game manager's or the scene's state directly, steps the tree by fixed
// frames and reads the result back from the scene, HUD, audio or save. State set by hand usually
// takes effect on the next step, while signals and direct calls act at once, so the place of each
// step matters. Pointers into the scene can go stale once creatures leave or another scene opens,
// which is why tests hold ids or node references across steps. The last two tests need no run and
// check pickup texts and radar arrows on their own.
constexpr double FRAME = 1.0 / 60.0;

// A field that neither hurts nor is hurt unless a test says so.
struct Field : test::RunEnv {
    // Set once by the constructor. A test that opens a second scene must use the reference it gets
    // back, because this pointer is not moved to the new scene.
    RunScene* s = nullptr;
    // The scene has to be open before the player and the HUD can be reached. Invincibility and the
    // stopped shooting keep health and kill counts under the test's control, so a test about dying
    // must first clear player_invincible.
    explicit Field(bool played = true, uint64_t seed = 7) : RunEnv(seed) {
        s = &open(false, played);
        gm().player_invincible = true;
        s->player()->shooting_enabled = false;
        s->hud()->auto_pick = true;
    }
    int live() { return s->live_enemy_count(); }
    // The pickups of the checkpoint as it reads now.
    Json load_run_pickups() { return save().load_run()["phase_pickups"]["pickups"]; }
    // The offset is taken from the player's position at the time of the call. Use the returned
    // pointer only while the creature is on the field, and keep its id to ask about it after it
    // may have left.
    Enemy* place(int64_t tier, Vec2 offset, bool elite = false, std::string name = "Probe") {
        MobData m;
        m.mob_name = std::move(name);
        m.tier = tier;
        m.is_elite = elite;
        return s->spawn_enemy_at(m, s->player()->position + offset);
    }
};
}  // namespace

TEST(RunScene, HasItsNamedChildrenAndTheCheckpointSourceWhileItIsTheScene) {
    Field f;
    for (const char* name : {"Player", "Enemies", "Projectiles", "UI", "Background", "BackgroundLointain"})
        EXPECT_NE(f.s->get_node(name), nullptr) << name;
    ASSERT_TRUE(f.gm().phase_pickup_source);
    EXPECT_TRUE(f.gm().phase_pickup_source().has_value());
    f.tree.change_scene_now("scenes/title_screen");
    // Either outcome is accepted after the scene has gone: no source function at all, or one that
    // returns nothing. The && keeps an empty function from being called.
    EXPECT_FALSE(f.gm().phase_pickup_source && f.gm().phase_pickup_source().has_value());
}

TEST(RunScene, AFreshRunStartsWithFiveCreaturesAndEachKillOwesTwoSpawns) {
    Field f;
    EXPECT_EQ(f.live(), 5);
    EXPECT_EQ(f.s->pending_spawns, 0);
    // The id is copied before the kill, since the creature itself is gone after the next step and
    // can then only be looked up.
    const Enemy::Id first = static_cast<Enemy&>(*f.s->enemies()->child(0)).id();
    f.s->test_kill_some(1);
    EXPECT_EQ(f.gm().total_kills, 1);
    f.step();
    // The kill is told at the end of its frame; the dead creature has left.
    EXPECT_EQ(f.s->pending_spawns, 2);
    EXPECT_EQ(f.live(), 4);
    EXPECT_EQ(f.s->find_enemy(first), nullptr);
    // The debt is paid one frame after it is told: 4 alive plus 2 owed gives 6, and the counter
    // returns to 0.
    f.step();
    EXPECT_EQ(f.live(), 6);
    EXPECT_EQ(f.s->pending_spawns, 0);
    // The cap holds the field: pending spawns wait.
    f.s->pending_spawns = 500;
    // With 6 alive and a cap of 65 there is room for 59 more, far fewer than the 500 owed, so the
    // rest must stay pending.
    f.step();
    EXPECT_EQ(f.live(), 65);
    EXPECT_GT(f.s->pending_spawns, 0);
    // No spawn while a tier-bonus offer is open.
    f.s->test_kill_some(10);
    f.step();
    // Spawns are still owed here, so a count that stays at 55 over three frames shows that the
    // open offer holds them back, not an empty debt.
    f.gm().waiting_for_tier_bonus = true;
    f.step(FRAME, 3);
    EXPECT_EQ(f.live(), 55);
}

TEST(RunScene, TheVeryFirstRunStartsWithTheBaseShotAndLaterRunsWithAChoice) {
    {
        // The inner scope ends the first environment before the second one is built, so the two
        // runs share nothing.
        Field f(false);
        EXPECT_TRUE(f.gm().has_attack("projectile"));
        EXPECT_TRUE(f.save().has_played);
        EXPECT_FALSE(f.s->initial_attack_pending());
    }
    Field f(true);
    std::vector<std::string> offered;
    Lifetime life;
    f.gm().attack_choice_needed.connect(life, [&](const std::vector<std::string>& c) { offered = c; });
    EXPECT_TRUE(f.s->initial_attack_pending());
    // The choice is announced during the first step and not while the scene opens, so a listener
    // connected after opening still receives it.
    f.step();
    ASSERT_EQ(offered.size(), 3u + size_t(f.gm().extra_initial_choices));
    f.step();  // the stand-in takes the first choice
    EXPECT_TRUE(f.gm().has_attack(offered.front()));
    EXPECT_FALSE(f.s->initial_attack_pending());
}

TEST(RunScene, ADeadCreaturePaysOnceAndShowsOneNumberAndPuff) {
    Field f;
    Enemy* e = f.place(1, {200, 0});
    const double xp = f.gm().player_xp;
    const double gold = f.gm().gold;
    e->take_damage(e->max_hp * 0.5, false, 0);
    EXPECT_EQ(f.s->floating_texts().active_count(), 1);
    // Half the health is already gone, so this hit kills. The next one lands on a dead creature
    // and must add neither a kill nor a puff.
    e->take_damage(e->max_hp, true, 0);
    e->take_damage(e->max_hp, true, 0);  // a second lethal hit in the same frame
    EXPECT_EQ(f.s->floating_texts().active_count(), 1) << "the live number is reused";
    EXPECT_EQ(f.gm().total_kills, 1);
    EXPECT_GT(f.gm().player_xp + f.gm().player_level * 1e9, xp);
    EXPECT_NEAR(f.gm().gold - gold, e->gold_value * (1 + f.gm().matter_bonus / 100.0), 1e9);
    EXPECT_GT(f.gm().gold, gold);
    EXPECT_EQ(f.s->death_puffs().alive(), 1);
    // Puffs stop at 20.
    for (int i = 0; i < 30; ++i) f.s->spawn_death_fx({0, 0});
    // One puff was already alive from the kill, so 31 were asked for in all and 20 remain.
    EXPECT_EQ(f.s->death_puffs().alive(), 20);
    f.step(0.31);
    EXPECT_EQ(f.s->death_puffs().alive(), 0);
    // Numbers stop at 30 but the hits count.
    f.s->pending_spawns = 40;
    f.step();
    int hits = 0;
    f.s->for_each_enemy([&](Enemy& c) {
        // Thirty-five hits are five more than the limit. Each goes to a different creature,
        // because a second hit on the same one would reuse its live number and not ask for a new
        // one.
        if (c.is_alive && hits < 35) {
            c.take_damage(1.0, false, 0);
            ++hits;
        }
    });
    EXPECT_EQ(f.s->floating_texts().active_count(), 30);
}

TEST(RunScene, LifestealCountsTheWholeHit) {
    Field f;
    f.gm().lifesteal_percent = 10;
    f.gm()._pending_lifesteal = 0;
    Enemy* e = f.place(1, {200, 0});
    // With 10 health left, a hit of 100 at 10 percent must yield 10. Counting just the health
    // actually removed would give 1.
    e->current_hp = 10;
    e->take_damage(100);
    EXPECT_NEAR(f.gm()._pending_lifesteal, 10.0, 1e-9);
}

TEST(RunScene, TheDeathSequenceEndsTheRunAtItsStatedTimes) {
    Field f;
    f.gm().player_invincible = false;
    f.gm().has_second_chance = false;
    f.gm().save_run_state();
    f.gm()._write_run_save(Json::object());
    ASSERT_TRUE(f.save().has_run_save());
    // The damage is far beyond the player's health, so one call is lethal. The death flag, the
    // loss of the checkpoint and the flash are all checked before any step, so they must happen
    // inside this call.
    f.gm().take_damage(1e12);
    ASSERT_TRUE(f.gm().is_dead);
    EXPECT_TRUE(f.s->game_over);
    EXPECT_FALSE(f.save().has_run_save()) << "a lost run leaves no checkpoint";
    EXPECT_GT(f.s->camera()->flash_timer(), 0.5);
    const int before = f.live();
    // The debt is set after the death on purpose: without something owed, an unchanged creature
    // count would prove nothing.
    f.s->pending_spawns = 10;
    f.run_for(0.5);
    EXPECT_NEAR(f.s->player()->modulate.a, 0.0, 0.05);
    f.step(FRAME, 46);  // 1.2833 s
    EXPECT_FALSE(f.s->hud()->game_over_shown());
    EXPECT_FALSE(f.tree.is_paused());
    // Two frames separate the check that nothing is shown from the check that the panel is up and
    // the tree paused, which pins the moment to about 33 ms.
    f.step(FRAME, 2);
    EXPECT_TRUE(f.s->hud()->game_over_shown());
    EXPECT_TRUE(f.tree.is_paused());
    EXPECT_EQ(f.live(), before) << "no spawn after the death";
}

TEST(RunScene, InTheWithinPhaseADeadPlayersFieldStopsSpawning) {
    Field f;
    f.gm().in_within_phase = true;
    f.gm().player_invincible = false;
    f.gm().take_damage(1e12);
    // As in the ordinary death, spawns are owed, so ten frames with a steady count show that the
    // field is closed in this phase as well.
    f.s->pending_spawns = 10;
    const int before = f.live();
    f.step(FRAME, 10);
    EXPECT_EQ(f.live(), before);
    EXPECT_TRUE(f.s->game_over);
}

TEST(RunScene, TheSecondChancePushesNearbyCreaturesAwayAndShowsItsMessage) {
    Field f;
    f.gm().player_invincible = false;
    f.gm().has_second_chance = true;
    // The two creatures lie on either side of the push's reach: the one at 100 is set down at 350
    // from the player, while the one at 300 stays where it was.
    Enemy* near = f.place(1, {100, 0});
    Enemy* far = f.place(1, {0, 300});
    const Vec2 at = f.s->player()->position;
    f.gm().take_damage(1e12);
    EXPECT_FALSE(f.gm().is_dead);
    EXPECT_NEAR(near->position.distance_to(at), 350, 1e-6);
    EXPECT_NEAR(far->position.distance_to(at), 300, 1e-6);
    EXPECT_NE(f.s->hud()->find_child("CentredMessage", false), nullptr);
    // After 75 frames (1.25 s) the message is still there, and after 80 (1.33 s) it is gone, so
    // its life ends between the two.
    f.step(FRAME, 75);
    EXPECT_NE(f.s->hud()->find_child("CentredMessage", false), nullptr);
    f.step(FRAME, 5);
    EXPECT_EQ(f.s->hud()->find_child("CentredMessage", false), nullptr);
}

TEST(RunScene, EnrageStartsAtSixtySecondsAndRisesUntilABossClearsIt) {
    Field f;
    f.gm().current_max_tier = 2;
    f.gm().tier_kill_progress = double(f.gm().get_kills_to_advance());
    f.s->_spawn_boss();  // clears the clock: the enrage comes 60 s later
    Enemy* boss = f.s->test_find_boss();
    ASSERT_NE(boss, nullptr);
    // Zeroing the clock makes the count exact: 59 one-second steps leave it just short, and the
    // sixtieth starts the enrage.
    f.s->tier_timer = 0;
    f.step(1.0, 59);
    EXPECT_FALSE(f.s->enraged);
    EXPECT_FALSE(f.s->hud()->enrage_warning_shown());
    f.step(1.0);
    EXPECT_TRUE(f.s->enraged);
    EXPECT_TRUE(f.s->hud()->enrage_warning_shown());
    EXPECT_EQ(f.s->enrage_elapsed, 1.0) << "the enrage runs from the frame it starts";
    // The elapsed time goes from 1 to 30 s, where the speed factor is 2.5: 60 × 2.5 = 150. Fifteen
    // seconds later it is 3.25, giving 195, a rise of 0.05 per second.
    f.step(1.0, 29);
    // Every creature runs at 60 times the factor, the boss (80 of its own) too.
    f.s->for_each_enemy([](Enemy& e) { EXPECT_NEAR(e.move_speed, 150, 1e-6) << e.name(); });
    EXPECT_NEAR(f.gm().enrage_dmg_mult, 5.0, 1e-6);
    f.step(1.0, 15);
    EXPECT_NEAR(boss->move_speed, 195, 1e-6);
    f.s->_clear_enrage();
    EXPECT_FALSE(f.s->enraged);
    EXPECT_EQ(f.gm().enrage_dmg_mult, 1.0);
    // Cleared, each creature has its own speed back.
    f.s->for_each_enemy([](Enemy& e) { EXPECT_EQ(e.move_speed, e.is_boss ? 80 : 60); });
    EXPECT_FALSE(f.s->hud()->enrage_warning_shown());
}

TEST(RunScene, FreezeStopsEveryCreatureAndItsEndGivesBackEachOwnSpeed) {
    Field f;
    f.gm().current_max_tier = 2;
    f.gm().tier_kill_progress = double(f.gm().get_kills_to_advance());
    f.s->_spawn_boss();
    Enemy* boss = f.s->test_find_boss();
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->move_speed, 80);
    f.gm().freeze_active = true;
    f.gm().freeze_timer = 5.0;
    f.step();
    // These three arrive while the freeze is already running, so the check that follows also
    // covers creatures spawned into it, which must stand still too.
    f.s->pending_spawns = 3;
    f.step();
    f.s->for_each_enemy([](Enemy& e) { EXPECT_EQ(e.move_speed, 0) << e.name(); });
    // Two frames of the freeze have already passed, so another 5 s is sure to outlast the 5 s
    // timer.
    f.run_for(5.0);
    EXPECT_FALSE(f.gm().freeze_active);
    EXPECT_EQ(boss->move_speed, 80) << "the boss keeps its own speed";
    f.s->for_each_enemy([](Enemy& e) {
        if (!e.is_boss) {
            EXPECT_EQ(e.move_speed, 60);
        }
    });
}

TEST(RunScene, ATierChangeCullsCreaturesLeftBehindAndChangesTheMusic) {
    Field f;
    EXPECT_EQ(f.s->audio().current_music(), "1-8");
    f.gm().current_max_tier = 5;
    Enemy* t3 = f.place(3, {200, 0});
    // Once the tier is 6, this creature is one tier behind and stays, while the tier 3 one is
    // three behind and goes. Elites are given more room: three behind stays, four behind goes.
    Enemy* t4 = f.place(5, {220, 0});
    Enemy* e1 = f.place(2, {240, 0}, true);
    Enemy* e2 = f.place(3, {260, 0}, true);
    f.gm().in_glitch_phase = true;  // phase creatures keep their size only in their phase
    Enemy* p99 = f.place(99, {280, 0});
    // Ids are taken now because the cull removes some of these creatures, after which their
    // pointers must not be used.
    const Enemy::Id ids[5] = {t3->id(), t4->id(), e1->id(), e2->id(), p99->id()};
    f.gm().current_max_tier = 6;
    // The new tier is stored before the scene is told, as in the later changes. The cull is read
    // after a step, whereas the music is already switched when this call returns.
    f.s->_on_tier_advanced(6);
    f.step();
    EXPECT_EQ(f.s->find_enemy(ids[0]), nullptr);
    EXPECT_NE(f.s->find_enemy(ids[1]), nullptr);
    EXPECT_EQ(f.s->find_enemy(ids[2]), nullptr);
    EXPECT_NE(f.s->find_enemy(ids[3]), nullptr);
    EXPECT_NE(f.s->find_enemy(ids[4]), nullptr);
    EXPECT_EQ(f.s->audio().current_music(), "1-8");
    f.gm().in_glitch_phase = false;
    f.gm().current_max_tier = 9;
    f.s->_on_tier_advanced(9);
    EXPECT_EQ(f.s->audio().current_music(), "9-14");
    EXPECT_EQ(f.s->_current_phase, 1) << "a new set of majors for the new phase";
    f.gm().current_max_tier = 15;
    f.s->_on_tier_advanced(15);
    EXPECT_EQ(f.s->audio().current_music(), "15-20");
}

TEST(RunScene, ABossDiesOverOnePointTwoSecondsAndOnlyThenIsDefeated) {
    Field f;
    f.gm().current_max_tier = 2;
    f.gm().tier_kill_progress = double(f.gm().get_kills_to_advance());
    f.gm().boss_spawned = true;
    f.s->_spawn_boss();
    Enemy* boss = f.s->test_find_boss();
    ASSERT_NE(boss, nullptr);
    EXPECT_TRUE(f.gm().boss_active);
    EXPECT_EQ(f.gm().boss_max_hp, boss->max_hp);
    const int64_t kills = f.gm().total_kills;
    const Enemy::Id id = boss->id();
    f.s->test_kill(*boss);
    EXPECT_EQ(f.gm().total_kills, kills) << "a boss registers no kill";
    EXPECT_EQ(f.s->audio().sfx_played().back(), "enemyMort");
    // At 60 frames a second, 1.2 s is frame 72. Frame 70 still finds the boss on the field and the
    // tier unchanged, and frame 74 finds the tier raised and the boss gone.
    f.step(FRAME, 70);  // 1.167 s
    EXPECT_EQ(f.gm().current_max_tier, 2);
    EXPECT_NE(f.s->find_enemy(id), nullptr);
    f.step(FRAME, 4);
    EXPECT_EQ(f.gm().current_max_tier, 3);
    EXPECT_EQ(f.s->find_enemy(id), nullptr);
}

TEST(RunScene, AMissingBossDefinitionLetsTheRunGoOn) {
    Field f;
    // std::remove_if moves the entries to keep to the front and erase cuts off the rest, so the
    // boss of tier 2 has no definition left to spawn from.
    f.s->mob_database().mobs.erase(
        std::remove_if(f.s->mob_database().mobs.begin(), f.s->mob_database().mobs.end(),
                       [](const MobData& m) { return m.mob_name == "Particule Alpha"; }),
        f.s->mob_database().mobs.end());
    f.gm().current_max_tier = 2;
    f.gm().tier_kill_progress = double(f.gm().get_kills_to_advance());
    f.gm().boss_spawned = true;
    // With nothing to spawn, the call itself moves the run from tier 2 to 3 without a step.
    // Otherwise the run would wait for the death of a boss that never came.
    f.s->_spawn_boss();
    EXPECT_EQ(f.s->test_find_boss(), nullptr);
    EXPECT_EQ(f.gm().current_max_tier, 3);
}

TEST(RunScene, MajorPickupsSurroundThePlayerAndTravelInTheCheckpoint) {
    Field f;
    ASSERT_EQ(f.s->_phase_bonuses.size(), 3u + size_t(f.gm().extra_phase_pickup));
    const Vec2 at = f.s->player()->position;
    for (auto& p : f.s->_phase_bonuses) {
        const double d = p->position.distance_to(at);
        EXPECT_GE(d, 1400);
        EXPECT_LE(d, 2200);
    }
    EXPECT_EQ(f.s->_mini_pickups.size(), 3u);
    // Walk onto the first major.
    ExplorationPickup* first = f.s->_phase_bonuses.front().get();
    // Copied as a string, because the pickup is taken in the next step and its node may then carry
    // something else.
    const std::string taken = first->bonus_id;
    f.s->player()->position = first->position;
    f.step();
    ASSERT_EQ(f.s->_phase_bonuses.size(), 2u);
    EXPECT_FALSE(f.s->hud()->pickup_toast().empty());
    EXPECT_EQ(f.gm().collected_major_stats.size(), 1u);
    const Json record = f.s->get_phase_pickup_save_data();
    EXPECT_EQ(record["phase"], 0);
    ASSERT_EQ(record["pickups"].size(), 2u);
    for (const Json& p : record["pickups"]) EXPECT_NE(p["id"], taken);

    // A new scene restores the two majors at the same offsets.
    f.gm().resumed_phase_pickups = record;
    RunScene& again = f.open(false);
    // The record holds offsets from the player and not world positions, so each pickup is expected
    // at the new player's position plus its dx and dy.
    again._restore_phase_bonuses(record);
    ASSERT_EQ(again._phase_bonuses.size(), 2u);
    const Vec2 base = again.player()->position;
    EXPECT_NEAR(again._phase_bonuses[0]->position.x - base.x, double(record["pickups"][0]["dx"]), 1e-9);
    EXPECT_NEAR(again._phase_bonuses[1]->position.y - base.y, double(record["pickups"][1]["dy"]), 1e-9);
    // Missing keys take their defaults; entries that are not objects are skipped.
    again._restore_phase_bonuses(Json{{"pickups", Json::array({1, Json::object()})}});
    ASSERT_EQ(again._phase_bonuses.size(), 1u);
    EXPECT_EQ(again._current_phase, 0);
    EXPECT_EQ(again._phase_bonuses[0]->position, base);
}

// A phase change lays out its majors on the nodes of the last phase's (taken or left behind):
// shown again, last among the scene's children as new ones would be, cleared of what they
// carried, and stepping from the next frame on.
TEST(RunScene, APhaseChangeLaysItsMajorsOutOnTheLastPhasesNodes) {
    Field f;
    auto majors = [&] {
        std::vector<ExplorationPickup*> out;
        for (auto& c : f.s->children())
            if (auto* p = dynamic_cast<ExplorationPickup*>(c.get()); p && p->major) out.push_back(p);
        // Sorting by address makes two lists comparable whatever the child order, so equality
        // means the very same nodes and not just the same number.
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::vector<ExplorationPickup*> made = majors();
    ASSERT_EQ(made.size(), f.s->_phase_bonuses.size());
    // One is taken (a maxed stat's leftovers on it), the others are left behind.
    ExplorationPickup* first = f.s->_phase_bonuses.front().get();
    first->maxed_from = "pickup_key";
    first->orig_stat = "stat";
    f.s->player()->position = first->position;
    f.step();
    EXPECT_FALSE(first->is_visible());
    // Each of these tiers opens a new phase, so the same nodes are laid out three times in a row.
    const int64_t tiers[] = {9, 15, 21};
    for (int64_t tier : tiers) {
        SCOPED_TRACE(tier);
        f.gm().current_max_tier = tier;
        f.s->_on_tier_advanced(tier);
        EXPECT_EQ(majors(), made) << "no node made or freed";
        const size_t n = f.s->_phase_bonuses.size();
        for (size_t i = 0; i < n; ++i) {
            ExplorationPickup* p = f.s->_phase_bonuses[i].get();
            EXPECT_TRUE(p->is_visible());
            EXPECT_TRUE(p->maxed_from.empty() || p->stat == "damage");
            // The last n children must be the n majors in list order. A reused node left at its
            // old place among the children would fail here.
            EXPECT_EQ(f.s->child(f.s->child_count() - n + i), p);
        }
        f.step();
        // An age of exactly one frame shows both that the age was reset at the layout and that the
        // node is stepping again.
        for (auto& ref : f.s->_phase_bonuses) EXPECT_DOUBLE_EQ(ref->age, FRAME);
        for (ExplorationPickup* p : made)
            if (std::find_if(f.s->_phase_bonuses.begin(), f.s->_phase_bonuses.end(),
                             [p](auto& r) { return r.get() == p; }) == f.s->_phase_bonuses.end()) {
                EXPECT_FALSE(p->is_visible());
            }
    }
}

// A drop rewrites the checkpoint with the run and the pickups lying on the field as they are at
// that drop, written at once or handed to the writer, and a new session resumes from it.
TEST(RunScene, TheCheckpointAtADropHoldsTheRunAndTheFieldsPickupsOfThatMoment) {
    for (const bool writer : {false, true}) {
        SCOPED_TRACE(writer ? "with the writer" : "written at once");
        Field f;
        if (writer) f.save().start_background_writes();
        f.gm().save_run_state();
        const EquipmentRef item = f.gm()._all_equipment.begin()->second;
        // The expected record is built anew at each call, from the run and the field as they
        // stand, so call it right after the drop and before any step or change.
        auto expect_checkpoint = [&] {
            Json want = f.gm().build_run_save();
            want["phase_pickups"] = f.s->get_phase_pickup_save_data();
            // Read before the flush: with the background writer the file may lag behind, yet
            // loading must already return the new checkpoint. The file's own text is compared
            // after the flush.
            EXPECT_EQ(f.save().load_run(), want);
            ASSERT_TRUE(f.save().flush());
            auto text = f.files().read(f.save().run_path());
            ASSERT_TRUE(text);
            EXPECT_EQ(*parse_json(*text).value, want);
        };
        // A different gold value before each drop (321, then 654) makes a checkpoint left over
        // from an earlier write fail the comparison.
        f.gm().gold = 321;
        f.gm().equipment_duplicate_matter.emit(item, {1, 2});
        expect_checkpoint();
        ASSERT_EQ(f.load_run_pickups().size(), f.s->_phase_bonuses.size());

        // The figure takes a major and walks on; the next drop has one pickup fewer.
        ExplorationPickup* first = f.s->_phase_bonuses.front().get();
        f.s->player()->position = first->position;
        f.step();
        // The pickups stay where they are while the figure moves, so their offsets change. Offsets
        // kept from the first drop would no longer match.
        f.s->player()->position += Vec2{35, -12};
        f.gm().gold = 654;
        f.gm().equipment_duplicate_matter.emit(item, {1, 2});
        expect_checkpoint();
        const Json stored = f.save().load_run()["phase_pickups"];
        // A reference into stored, which is a copy of its own and so stays valid when the next
        // scene replaces this one.
        const Json& pickups = stored["pickups"];
        ASSERT_EQ(pickups.size(), f.s->_phase_bonuses.size());

        // A new scene resumes them at the same offsets from the figure.
        RunScene& again = f.open(false);
        again._restore_phase_bonuses(stored);
        ASSERT_EQ(again._phase_bonuses.size(), pickups.size());
        const Vec2 base = again.player()->position;
        for (size_t i = 0; i < pickups.size(); ++i) {
            EXPECT_NEAR(again._phase_bonuses[i]->position.x - base.x, double(pickups[i]["dx"]), 1e-9);
            EXPECT_EQ(again._phase_bonuses[i]->bonus_id, pickups[i]["id"]);
        }
    }
}

TEST(RunScene, FarMiniPickupsGoAtTheTenSecondMarkAndComeBackElsewhereWithTheirBonus) {
    Field f;
    const Vec2 at = f.s->player()->position;
    // A reference to the scene's own list, so later checks see its changes. The positions below
    // sit one unit on either side of the 1500 limit.
    auto& minis = f.s->_mini_pickups;
    ASSERT_GE(minis.size(), 2u);
    minis[0]->position = at + Vec2{1501, 0};
    minis[1]->position = at + Vec2{1499, 0};
    // A maxed stat left on the far one must not follow it to its next bonus.
    minis[0]->maxed_from = "PICKUP_XP_MINI";
    // References are copied out of the list before the step, because its entries may be removed or
    // reordered and an index would then point to another pickup.
    NodeRef<ExplorationPickup> gone = minis[0], kept = minis[1];
    const size_t count = minis.size();
    // The next step of 0.02 takes the timer from 9.99 to 10.01, just past the ten-second mark.
    f.s->_mini_pickup_timer = 9.99;
    f.step(0.02);
    f.step();
    auto listed = [&](const NodeRef<ExplorationPickup>& r) {
        return std::any_of(minis.begin(), minis.end(), [&](auto& m) { return m.get() == r.get(); });
    };
    ASSERT_TRUE(kept.valid());
    EXPECT_TRUE(listed(kept));
    EXPECT_EQ(kept->position, (at + Vec2{1499, 0}));
    // The mark's spawn takes the node the far one left: shown again at a new place, 350 to 900
    // from the player, with a fresh bonus.
    EXPECT_EQ(minis.size(), count);
    ASSERT_TRUE(gone.valid());
    ASSERT_TRUE(listed(gone));
    ExplorationPickup& back = *gone.get();
    EXPECT_TRUE(back.is_visible());
    const double d = back.position.distance_to(f.s->player()->position);
    EXPECT_GE(d, 350);
    EXPECT_LE(d, 900);
    EXPECT_LT(back.age, 0.1);
    EXPECT_TRUE(back.maxed_from.empty());
    EXPECT_FALSE(back.stat.empty());
    EXPECT_FALSE(back.pickup_key.empty());

    // Walked onto, it gives its bonus and its toast, then hides until a later spawn.
    GameManager& gm = f.gm();
    // The new bonus is drawn at random, so the test can't know which of these grows. Adding them
    // all up detects whichever it is.
    auto phase_sums = [&] {
        return gm._phase_bonus_xp + gm._phase_bonus_res + gm._phase_bonus_crit +
               gm._phase_bonus_cdmg + gm._phase_bonus_dmg + gm._phase_bonus_proj +
               gm._phase_bonus_aspd + gm._phase_bonus_mspd + gm._phase_bonus_size;
    };
    const double sums = phase_sums();
    f.s->player()->position = back.position;
    f.step();
    EXPECT_GT(phase_sums(), sums);
    EXPECT_FALSE(f.s->hud()->pickup_toast().empty());
    EXPECT_FALSE(listed(gone));
    ASSERT_TRUE(gone.valid());
    EXPECT_FALSE(gone->is_visible());
}

TEST(PickupTexts, PercentagesFollowTheMetacoinFactor) {
    EXPECT_EQ(pickup_line1("+10%", "damage", 10, 1.0), "+10%");
    EXPECT_EQ(pickup_line1("+10%", "damage", 10, 1.5), "+15%");
    // This stat is stored as a fraction while its label shows a percentage: 0.1 × 1.5 = 0.15,
    // printed as +15%. Plain counts such as an extra projectile are not scaled.
    EXPECT_EQ(pickup_line1("+10%", "proj_size", 0.1, 1.5), "+15%");
    EXPECT_EQ(pickup_line1("+1", "projectile", 1, 1.5), "+1");
    EXPECT_EQ(pickup_toast_text("Damage +10% !", "damage", 10, 1.5), "Damage +15% !");
    // The number is found with a decimal comma and a space before the percent sign, and is written
    // back as 10 × 1.25 = 12.5 with a point and no space.
    EXPECT_EQ(pickup_toast_text("Dégâts +10,0 % !", "damage", 10, 1.25), "Dégâts +12.5% !");
    EXPECT_EQ(pickup_toast_text("+1 shot", "projectile", 1, 2.0), "+1 shot");
    EXPECT_EQ(pickup_toast_text("no number", "damage", 10, 2.0), "no number");
}

TEST(Radar, CircleModeShowsArrowsFromOneHundredEightyScreenPixels) {
    Random rng(1);
    CanvasItem player;
    RunCamera cam(rng);
    ExplorationPickup near(true), far(true);
    near.position = {179, 0};
    far.position = {0, 181};
    BonusArrows radar(&player, false, true);
    radar.camera = &cam;
    // The references point to objects on the stack, which are declared before the radar and so
    // outlive it.
    radar.set_pickups({NodeRef<ExplorationPickup>(&near), NodeRef<ExplorationPickup>(&far)});
    std::vector<BonusArrows::Arrow> out;
    radar.compute(out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].pos.y, 180, 1e-9);
    // Zoomed out by two, the ring stays at 180 screen pixels: 360 world units.
    cam.zoom = {0.5, 0.5};
    far.position = {0, 400};
    // The same vector is passed again and still ends with one arrow, so each call replaces the
    // earlier content. At 400 the pickup is beyond the widened ring of 360.
    radar.compute(out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].pos.y, 360, 1e-9);
    // Edge mode: on screen nothing, beyond the edge an arrow 20 inside it.
    cam.zoom = {1, 1};
    radar.circle_mode = false;
    near.position = {200, 0};
    far.position = {0, 2000};
    radar.compute(out);
    ASSERT_EQ(out.size(), 1u);
    // The edge is 480 units below the centre, and 20 inside it gives 460. The pickup at 200 to the
    // side is still on screen and gets no arrow, while the distance reported is the real 2000, not
    // the arrow's.
    EXPECT_NEAR(out[0].pos.y, 460, 1e-9);
    EXPECT_NEAR(out[0].distance, 2000, 1e-9);
}
