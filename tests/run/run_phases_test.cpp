// The run scene through the phases the rules start and end: the glitch phase after a boss, a
// special event with its kept elites, the within phase and its waves, and the last stands (the
// intro, the waves and their message, the singularities, a resume).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rules/phases_events.h"
#include "run/backgrounds.h"
#include "run/phases.h"
#include "run/run_fixture.h"
#include "run/run_rules.h"

using namespace velk;

namespace {
// Tests the run scene from outside: a phase is brought on by emitting a rules signal, calling a
// rules method or killing creatures, and then the field, the owed spawns, the enrage, the
// backgrounds, the pickups and the HUD are compared with what that phase should leave. PhaseRun
// opens the scene in its constructor, so a listener that a test connects afterwards runs behind
// the scene's own handler. Snapshot relies on that order to hold the state at the moment of the
// signal, before later frames spawn more. State changed by hand has to be set before the emit,
// because handlers run inside it.
constexpr double FRAME = 1.0 / 60.0;

struct PhaseRun : test::RunEnv {
    RunScene* s = nullptr;
    explicit PhaseRun(uint64_t seed = 11, bool last_stand = false) : RunEnv(seed) {
        // The mode goes into the save before the scene opens, since the run is already a last
        // stand when the constructor returns.
        save().last_stand_mode = last_stand;
        s = &open();
        // With no shots from the player and no harm to it, the deaths a test counts are the ones
        // it causes itself.
        gm().player_invincible = true;
        s->player()->shooting_enabled = false;
    }
    // Callers that need the creature after further frames keep its id and look it up again, since
    // the pointer dies with the creature.
    Enemy* place(int64_t tier, bool elite, std::string name) {
        MobData m;
        m.mob_name = std::move(name);
        m.tier = tier;
        m.is_elite = elite;
        return s->spawn_enemy_at(m, s->player()->position + Vec2{120, 40});
    }
    // Kills up to `n` living creatures that are not elites.
    int kill_common(int n) {
        // The victims are gathered first and killed after the walk, so a death cannot change the
        // field while it is being walked. Fewer than `n` die when the field holds fewer common
        // creatures, and the return value says how many.
        std::vector<Enemy*> list;
        s->for_each_enemy([&](Enemy& e) {
            if (e.is_alive && !e.is_elite() && !e.is_boss && int(list.size()) < n)
                list.push_back(&e);
        });
        for (Enemy* e : list) s->test_kill(*e);
        return int(list.size());
    }
    // The enrage on: the clock past its minute.
    void enrage() {
        s->tier_timer = ENRAGE_TIME + 1;
        step();
        // A failed ASSERT leaves this helper but not the test that called it; the failure is
        // recorded and the test goes on.
        ASSERT_TRUE(s->enraged);
        ASSERT_TRUE(s->hud()->enrage_warning_shown());
    }
    // Creatures sent away remain children of the field until the frame ends, so a plain child
    // count would include them right after a phase change.
    int staying() {
        int n = 0;
        s->for_each_enemy([&](Enemy& e) { n += !e.is_leaving(); });
        return n;
    }
    // A message that has finished its fade may still be a child of the HUD, so those queued for
    // deletion are left out.
    std::vector<std::string> messages() {
        std::vector<std::string> out;
        for (auto& c : s->hud()->children())
            if (auto* m = dynamic_cast<CentredMessage*>(c.get()); m && !m->is_queued_for_deletion())
                out.push_back(m->text);
        return out;
    }
    void expect_enrage_cleared(const char* when) {
        EXPECT_FALSE(s->enraged) << when;
        // The timer is not compared with zero because it starts again at once: the glitch test
        // runs about 0.2 s past the phase's start before it gets here.
        EXPECT_LT(s->tier_timer, 0.5) << when;
        EXPECT_DOUBLE_EQ(s->enrage_elapsed, 0.0) << when;
        EXPECT_DOUBLE_EQ(gm().enrage_dmg_mult, 1.0) << when;
        EXPECT_FALSE(s->hud()->enrage_warning_shown()) << when;
    }
};

// What the director saw right after its own handler ran (listeners run in connection order).
struct Snapshot {
    // Tells a snapshot that was filled from one whose signal never came.
    bool taken = false;
    int staying = 0, pending = 0;
    // Starts as true so that a listener that never ran cannot pass a check for the enrage being
    // off.
    bool enraged = true;
    std::vector<Enemy::Id> ids;
};
}  // namespace

TEST(RunPhases, ABossThatEndsARealityOpensTheGlitchWithTwentyGlitchCreatures) {
    PhaseRun r;
    GameManager& gm = r.gm();
    // Tier 20 is set and announced by hand, which spares the test the nineteen tiers before it.
    gm.current_max_tier = 20;
    gm.tier_advanced.emit(20);
    // A debt of 30 gives the half second below creatures to bring in, and leaves something for the
    // phase's start to wipe.
    r.s->pending_spawns = 30;
    r.run_for(0.5);
    const Enemy::Id old_one = static_cast<Enemy&>(*r.s->enemies()->child(0)).id();
    gm.boss_spawn_needed.emit();
    Enemy* boss = r.s->test_find_boss();
    ASSERT_NE(boss, nullptr);
    r.enrage();
    Snapshot at_start;
    // Connected after the scene's own handler, so it sees the field already emptied and refilled.
    gm.glitch_phase_started.connect([&] {
        at_start.taken = true;
        at_start.staying = r.staying();
        at_start.pending = r.s->pending_spawns;
        at_start.enraged = r.s->enraged;
    });
    r.s->test_kill(*boss);
    // The phase opens once the boss's death has played out, not on the kill, hence the wait.
    r.run_for(BOSS_DEATH_TIME + 0.2);
    ASSERT_TRUE(at_start.taken);
    EXPECT_TRUE(gm.in_glitch_phase);
    EXPECT_FALSE(at_start.enraged);
    EXPECT_EQ(at_start.pending, 0);
    // An exact count is possible in the snapshot alone; by now further frames may have added
    // creatures.
    EXPECT_EQ(at_start.staying, PHASE_OPENING_SPAWNS) << "the old field went, twenty came";
    EXPECT_EQ(r.s->find_enemy(old_one), nullptr);
    r.expect_enrage_cleared("glitch start");
    int phase_creatures = 0;
    r.s->for_each_enemy([&](Enemy& e) { phase_creatures += e.tier == PHASE_CREATURE_TIER; });
    // Some of the opening creatures may be of another tier: of 20, at least 15 must be phase
    // creatures.
    EXPECT_GE(phase_creatures, PHASE_OPENING_SPAWNS * 3 / 4);
    // A glitch wave only clears the enrage; kills refill the field.
    r.enrage();
    const int before = r.staying();
    // The frame limit keeps a wave that never ends from hanging the test; the ASSERT after the
    // loop tells success from running out.
    for (int i = 0; i < 400 && gm.glitch_wave < 2; ++i) {
        r.kill_common(3);
        r.step();
    }
    ASSERT_EQ(gm.glitch_wave, 2);
    r.expect_enrage_cleared("glitch wave");
    EXPECT_GT(r.staying(), 0);
    EXPECT_LE(r.staying(), std::max(before, tier_max_enemies(gm)));
}

TEST(RunPhases, ASpecialEventKeepsTheLivingElitesFadesTheBackgroundAndGivesItBack) {
    PhaseRun r(5);
    GameManager& gm = r.gm();
    r.save().simulations_completed = 1;  // events come once a simulation is done
    Enemy::Id elite = 0, dead_elite = 0, common = 0;
    // The pick of the offer that opens tier 2 is followed by a sure event (the chance is
    // re-derived with the stats at each pick, so it is raised after the pick's own update).
    gm.tier_bonus_chosen.connect([&] {
        // A non-zero `elite` means the creatures are already placed, so later picks do nothing;
        // picks made before tier 2 are passed over too.
        if (elite || gm.current_max_tier < 2) return;
        gm._equipment_event_chance_bonus = 1.0;
        elite = r.place(1, true, "Probe Elite")->id();
        Enemy* gone = r.place(1, true, "Probe Fallen");
        // Only the flag is cleared, so this elite is still in the field when the event starts. It
        // shows that being an elite is not enough to stay.
        gone->is_alive = false;  // dying this frame
        dead_elite = gone->id();
        common = r.place(1, false, "Probe")->id();
    });
    Snapshot at_start;
    gm.special_event_started.connect([&] {
        at_start.taken = true;
        at_start.staying = r.staying();
        at_start.pending = r.s->pending_spawns;
        at_start.enraged = r.s->enraged;
    });
    // Half a second short is about 30 frames, so the enrage can come on while the kills below are
    // still bringing the event nearer.
    r.s->tier_timer = ENRAGE_TIME - 0.5;
    for (int i = 0; i < 600 && !gm.in_special_event; ++i) {
        r.kill_common(2);
        r.step();
    }
    ASSERT_TRUE(gm.in_special_event);
    ASSERT_TRUE(at_start.taken);
    EXPECT_EQ(gm.special_event_ref_tier, 1);
    EXPECT_EQ(at_start.pending, 0);
    EXPECT_FALSE(at_start.enraged);
    EXPECT_NE(r.s->find_enemy(elite), nullptr) << "a living elite stays";
    EXPECT_EQ(r.s->find_enemy(dead_elite), nullptr);
    EXPECT_EQ(r.s->find_enemy(common), nullptr);
    // Twenty opening creatures and the one living elite make 21.
    EXPECT_EQ(at_start.staying, PHASE_OPENING_SPAWNS + 1);
    // The event's creatures take the average of the tier before, times 1.5.
    double hp = 0, xp = 0;
    int n = 0;
    // The commas make one statement of the two sums and the count, so all three depend on the
    // `if`.
    for (const MobData& m : r.s->mob_database().mobs)
        if (m.tier == 1 && !m.is_elite) hp += m.get_max_hp(), xp += m.get_xp_value(), ++n;
    ASSERT_GT(n, 0);
    EXPECT_NEAR(gm.special_event_base_hp, hp / n * SPECIAL_EVENT_STAT_MULT, 1e-6);
    EXPECT_NEAR(gm.special_event_base_xp, xp / n * SPECIAL_EVENT_STAT_MULT, 1e-6);
    // Both layers fade out.
    r.run_for(EVENT_FADE_DURATION + 0.05);
    EXPECT_NEAR(r.s->background_far()->modulate.a, 0.0, 1e-9);
    EXPECT_NEAR(r.s->background_near()->modulate.a, 0.0, 1e-9);

    // The event's quota met: the field goes again (the elite stays), fifteen normal creatures come.
    Snapshot at_end;
    // A second snapshot, since the closing creatures have to be counted before later frames add to
    // them.
    gm.special_event_ended.connect([&] {
        at_end.taken = true;
        at_end.staying = r.staying();
        at_end.pending = r.s->pending_spawns;
    });
    // Turned on inside the event so that the last check of the test has an enrage for the event's
    // end to clear.
    r.enrage();
    for (int i = 0; i < 2000 && gm.in_special_event; ++i) {
        r.kill_common(3);
        r.step();
    }
    ASSERT_TRUE(at_end.taken);
    EXPECT_FALSE(gm.in_special_event);
    EXPECT_EQ(at_end.pending, 0);
    // Fifteen closing creatures and the same elite make 16.
    EXPECT_EQ(at_end.staying, EVENT_CLOSING_SPAWNS + 1);
    EXPECT_NE(r.s->find_enemy(elite), nullptr);
    r.run_for(EVENT_FADE_DURATION + 0.05);
    EXPECT_NEAR(r.s->background_far()->modulate.a, 1.0, 1e-9);
    EXPECT_NEAR(r.s->background_near()->modulate.a, 1.0, 1e-9);
    EXPECT_FALSE(r.s->enraged);
}

TEST(RunPhases, TheEventStatsComeFromTheTierBeforeWithoutItsBoss) {
    struct Case {
        int64_t ref_tier;
        const char* rift;  // "" for a plain event
        double mult;
    };
    // Tier 0 has no creatures and shows the fixed fallback values. Of the two rifts, one uses 1.8
    // and the other the plain 1.5: an average of 200 health would give 360 and 300.
    const Case cases[] = {{0, "", 0},   {1, "", 1.5},         {2, "", 1.5},
                          {6, "", 1.5}, {5, "abyssale", 1.8}, {12, "temporelle", 1.5}};
    for (const Case& c : cases) {
        PhaseRun r;
        GameManager& gm = r.gm();
        // The handler reads the reference tier and the rift from the game manager, so they are all
        // in place before the signal goes out.
        gm.in_special_event = true;
        gm.special_event_ref_tier = c.ref_tier;
        // Tests the first character, so the empty name of a plain event gives false.
        gm.is_faille_mode = *c.rift != 0;
        gm.current_faille_type = c.rift;
        gm.special_event_started.emit();
        const std::string boss = gm.get_boss_name(c.ref_tier);
        double hp = 0, dmg = 0, xp = 0, gold = 0;
        int n = 0;
        for (const MobData& m : r.s->mob_database().mobs) {
            // The boss is left out by name, since its own figures would pull the average far from
            // the common creatures.
            if (m.tier != c.ref_tier || m.mob_name == boss) continue;
            hp += m.get_max_hp(), dmg += m.get_damage(), xp += m.get_xp_value(),
                gold += m.get_gold_value();
            ++n;
        }
        const std::string label = "ref tier " + std::to_string(c.ref_tier) + " " + c.rift;
        if (c.ref_tier == 0) {
            EXPECT_EQ(n, 0);
            EXPECT_DOUBLE_EQ(gm.special_event_base_hp, 1000) << label;
            EXPECT_DOUBLE_EQ(gm.special_event_base_dmg, 100) << label;
            EXPECT_DOUBLE_EQ(gm.special_event_base_xp, 50) << label;
            EXPECT_DOUBLE_EQ(gm.special_event_base_gold, 50) << label;
            // Leaves before the averages below, which would divide by zero here.
            continue;
        }
        ASSERT_GT(n, 0) << label;
        if (c.ref_tier == 2 || c.ref_tier == 6) {
            EXPECT_FALSE(boss.empty()) << label << ": a boss tier";
        }
        // The tolerance grows with the sum, because a fixed one would be too strict for the large
        // values of high tiers.
        EXPECT_NEAR(gm.special_event_base_hp, hp / n * c.mult, 1e-6 * hp) << label;
        EXPECT_NEAR(gm.special_event_base_dmg, dmg / n * c.mult, 1e-6 * dmg) << label;
        EXPECT_NEAR(gm.special_event_base_xp, xp / n * c.mult, 1e-6 * xp + 1e-9) << label;
        EXPECT_NEAR(gm.special_event_base_gold, gold / n * c.mult, 1e-6 * gold + 1e-9) << label;
    }
}

TEST(RunPhases, TheWithinStartsAfterTheCreditsTintsTheFieldAndRefillsIt) {
    PhaseRun r;
    GameManager& gm = r.gm();
    r.s->game_over = true;  // as the final cinematic leaves it
    r.s->pending_spawns = 7;
    // Taken before the start because the old creatures are still children when the log line is
    // written: it reports them plus the twenty new ones.
    const size_t before = r.s->enemies()->child_count();  // they leave at the end of the frame
    gm.start_within_phase();
    // No frame runs between the call and these checks, so the start must do its work within the
    // call.
    EXPECT_FALSE(r.s->game_over);
    EXPECT_EQ(r.s->pending_spawns, 0);
    EXPECT_EQ(r.staying(), PHASE_OPENING_SPAWNS);
    double levels = 0;
    int n = 0;
    for (const MobData& m : r.s->mob_database().mobs)
        if (m.tier == WITHIN_BASE_TIER && m.mob_name != gm.get_boss_name(WITHIN_BASE_TIER))
            levels += double(m.level), ++n;
    ASSERT_GT(n, 0);
    EXPECT_DOUBLE_EQ(gm.within_base_level, levels / n);
    const std::string size = std::to_string(r.s->mob_database().mobs.size());
    EXPECT_EQ(r.count_log("[Within] spawning 20 enemies, mob_database size=" + size), 1);
    EXPECT_EQ(r.count_log("[Within] spawned=20 enemies_count=" + std::to_string(before + 20)), 1);
    EXPECT_EQ(r.count_log("[Within] _get_random_mob returned null"), 0);
    r.run_for(WITHIN_TINT_DURATION + 0.05);
    EXPECT_EQ(r.s->bg_manager()->clear_color, WITHIN_CLEAR);
    EXPECT_EQ(r.s->background_far()->modulate, WITHIN_TINT);
    EXPECT_EQ(r.s->background_near()->modulate, WITHIN_TINT);
    // A within wave clears the enrage.
    r.enrage();
    for (int i = 0; i < 600 && gm.within_wave < 2; ++i) {
        r.kill_common(3);
        r.step();
    }
    ASSERT_EQ(gm.within_wave, 2);
    r.expect_enrage_cleared("within wave");
    // An empty field with nothing owed is refilled by twenty.
    r.s->_free_field();
    // With nothing owed, the only thing left to bring creatures back is the rule for an empty
    // field.
    r.s->pending_spawns = 0;
    r.step();
    r.step();
    EXPECT_EQ(r.staying(), PHASE_OPENING_SPAWNS);
}

TEST(RunPhases, TheWithinBaseLevelFallsBackWithoutTierThirtyCreatures) {
    EXPECT_DOUBLE_EQ(within_base_level({}, ""), WITHIN_FALLBACK_LEVEL);
    MobData a, b, boss, other;
    a.tier = b.tier = boss.tier = WITHIN_BASE_TIER;
    other.tier = 29;
    a.level = 100, b.level = 300, boss.level = 99999, other.level = 5;
    boss.mob_name = "Tier Boss";
    // The average of 100 and 300 is 200. Counting the boss would give about 33466, and the tier 29
    // creature must not weigh in either.
    EXPECT_DOUBLE_EQ(within_base_level({a, b, boss, other}, "Tier Boss"), 200.0);
    EXPECT_DOUBLE_EQ(within_base_level({other}, ""), WITHIN_FALLBACK_LEVEL);
}

TEST(RunPhases, ALastStandWaitsForItsIntroThenRunsItsWavesWithTheirMessage) {
    PhaseRun r(3, true);
    GameManager& gm = r.gm();
    ASSERT_TRUE(gm.in_last_stand);
    EXPECT_TRUE(r.s->_ls_intro_active);
    int attack_offers = 0;
    gm.attack_choice_needed.connect([&](const std::vector<std::string>&) { ++attack_offers; });
    // During the intro: no enrage clock, no major pickups, no creature owed.
    r.run_for(ENRAGE_TIME + 5);
    EXPECT_FALSE(r.s->enraged);
    // Exactly zero, so the clock stands still during the intro instead of being reset now and
    // then.
    EXPECT_DOUBLE_EQ(r.s->tier_timer, 0.0);
    EXPECT_TRUE(r.s->_phase_bonuses.empty());
    EXPECT_EQ(r.s->pending_spawns, 0);
    EXPECT_EQ(r.s->live_enemy_count(), 0);
    EXPECT_EQ(attack_offers, 0);
    gm.last_stand_intro_done.emit();
    EXPECT_FALSE(r.s->_ls_intro_active);
    EXPECT_GE(r.s->_phase_bonuses.size(), 3u);
    // The pickups are there as soon as the signal returns, but the attack choice waits for the end
    // of this frame.
    r.step();
    EXPECT_EQ(attack_offers, 1) << "the first attack choice comes at the end of the frame";
    r.step();
    // Part of the quota may already have entered the field, so the living and the owed are added
    // together.
    EXPECT_GT(r.s->live_enemy_count() + r.s->pending_spawns, 0) << "the wave's quota is owed";
    EXPECT_GT(r.s->tier_timer, 0.0);
    // Waves one after another up to the tenth, which brings new pickups and its message.
    std::vector<int64_t> message_waves;
    std::vector<std::string> seen;
    gm.last_stand_wave_complete.connect([&](int64_t w) {
        // A message outlives short waves and would be met again by the next wave's call, so each
        // text is recorded once, with the wave at which it first showed.
        for (const std::string& m : r.messages())
            if (m.rfind("Wave ", 0) == 0 && std::find(seen.begin(), seen.end(), m) == seen.end()) {
                seen.push_back(m);
                message_waves.push_back(w);
            }
    });
    std::vector<std::string> first_set;
    // Names are copied because the pickups themselves may be gone by the comparison; an empty
    // handle is one already gone.
    for (auto& p : r.s->_phase_bonuses)
        if (p.get()) first_set.push_back(p.get()->name());
    for (int i = 0; i < 20000 && gm.last_stand_wave < 11; ++i) {
        r.s->test_kill_some(2, true);
        r.step();
    }
    ASSERT_GE(gm.last_stand_wave, 11);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "Wave 10 : x1.5 Absolute");
    EXPECT_EQ(message_waves[0], 10);
    std::vector<std::string> second_set;
    for (auto& p : r.s->_phase_bonuses)
        if (p.get()) second_set.push_back(p.get()->name());
    EXPECT_NE(first_set, second_set) << "wave 10 placed a new set";
}

// The factor in the message grows by 0.5 every ten waves: 1.5 at 10, 2.0 at 20, 2.5 at 30. Wave 0
// divides by ten as well but must show nothing.
TEST(RunPhases, TheWaveMessageAndNewPickupsComeEveryTenthWaveOnly) {
    struct Case {
        int64_t wave;
        const char* message;  // "" for none
    };
    const Case cases[] = {{0, ""},
                          {1, ""},
                          {9, ""},
                          {10, "Wave 10 : x1.5 Absolute"},
                          {15, ""},
                          {20, "Wave 20 : x2.0 Absolute"},
                          {30, "Wave 30 : x2.5 Absolute"}};
    for (const Case& c : cases) {
        PhaseRun r(3, true);
        r.gm().last_stand_intro_done.emit();
        r.step(FRAME, 3);
        // The addresses are compared and never followed, so it does no harm if the old pickups
        // have been freed.
        std::vector<const void*> before;
        for (auto& p : r.s->_phase_bonuses) before.push_back(p.get());
        r.gm().last_stand_wave = c.wave;
        r.gm().last_stand_wave_complete.emit(c.wave);
        std::vector<const void*> after;
        for (auto& p : r.s->_phase_bonuses) after.push_back(p.get());
        const std::vector<std::string> shown = r.messages();
        if (*c.message) {
            ASSERT_EQ(shown.size(), 1u) << c.wave;
            EXPECT_EQ(shown[0], c.message);
            EXPECT_NE(before, after) << c.wave;
            // The newest message is the HUD's last child; any other type there makes the cast null
            // and stops the test.
            auto* label =
                dynamic_cast<CentredMessage*>(r.s->hud()->child(r.s->hud()->child_count() - 1));
            ASSERT_NE(label, nullptr);
            EXPECT_DOUBLE_EQ(label->font_size, 28.0);
            EXPECT_EQ(label->color, THEME_YELLOW);
            EXPECT_EQ(label->outline, 6);
            // It stays 1.5 s, fades over 0.5 s and goes.
            r.run_for(1.2);
            // 1.2 s falls within the 1.5 s stay, and the next second brings it to 2.2 s, past the
            // 2.0 s at which the message is gone.
            EXPECT_EQ(r.messages().size(), 1u);
            r.run_for(1.0);
            EXPECT_TRUE(r.messages().empty()) << c.wave;
        } else {
            EXPECT_TRUE(shown.empty()) << c.wave;
            EXPECT_EQ(before, after) << c.wave;
        }
    }
}

TEST(RunPhases, ASingularityEndsTheEnrageAtOnceAndItsEndOwesTheWaveQuota) {
    PhaseRun r(3, true);
    GameManager& gm = r.gm();
    gm.last_stand_intro_done.emit();
    r.step(FRAME, 3);
    r.s->pending_spawns = 12;
    r.run_for(1.0);
    r.enrage();
    r.run_for(5.0);
    // The factor climbs from 1 to 3 over the first 15 s, so after five it is about 1.67 and there
    // is something to reset.
    ASSERT_GT(gm.enrage_dmg_mult, 1.0);
    gm.in_singularity = true;
    gm.last_stand_singularity_started.emit();
    // No frame has run since the signal, so the reset cannot be left to the next step.
    r.expect_enrage_cleared("singularity start");
    EXPECT_EQ(r.s->pending_spawns, 0);
    Enemy* boss = nullptr;
    int staying = 0;
    r.s->for_each_enemy([&](Enemy& e) {
        if (e.is_leaving()) return;
        ++staying;
        if (e.kind == EnemyKind::LastStandBoss) boss = &e;
    });
    EXPECT_EQ(staying, 1);
    ASSERT_NE(boss, nullptr);
    // No enrage factor may remain on the boss's speed.
    EXPECT_DOUBLE_EQ(boss->move_speed, boss->own_speed);
    const Enemy::Id boss_id = boss->id();
    r.run_for(2.0);
    EXPECT_FALSE(r.s->enraged);
    EXPECT_EQ(r.s->live_enemy_count(), 1) << "nothing else comes during the fight";
    r.s->test_kill(*r.s->find_enemy(boss_id));
    EXPECT_FALSE(gm.in_singularity);
    // Read before the next frame, while none of the debt has been turned into creatures.
    EXPECT_EQ(r.s->pending_spawns, gm.get_last_stand_kills_needed());
    EXPECT_EQ(r.staying(), 0) << "the boss goes in the middle of its death";
    r.step();
    EXPECT_EQ(r.s->find_enemy(boss_id), nullptr);
}

TEST(RunPhases, AResumedLastStandLeavesItsIntroAtOnceWithItsSavedPickups) {
    PhaseRun r(9, true);
    GameManager& gm = r.gm();
    gm.last_stand_intro_done.emit();
    r.step(FRAME, 3);
    gm.last_stand_wave = 4;
    gm.save_run_state();
    ASSERT_TRUE(r.save().has_run_save());
    // Ids are compared because the resume builds new pickups in a new scene.
    std::vector<std::string> saved;
    for (auto& p : r.s->_phase_bonuses)
        if (p.get()) saved.push_back(p.get()->bonus_id);
    ASSERT_FALSE(saved.empty());

    int attack_offers = 0;
    // Connected before the scene is reopened, so an offer made while it opens would be counted
    // too.
    gm.attack_choice_needed.connect([&](const std::vector<std::string>&) { ++attack_offers; });
    RunScene& s = r.open(true);
    // The old scene is gone, and the helpers work through this pointer, so it has to follow the
    // new one.
    r.s = &s;
    gm.player_invincible = true;
    s.player()->shooting_enabled = false;
    ASSERT_TRUE(gm.in_last_stand);
    EXPECT_EQ(gm.last_stand_wave, 4);
    EXPECT_FALSE(s._ls_intro_active) << "no intro is shown on a resume, so none is awaited";
    std::vector<std::string> restored;
    for (auto& p : s._phase_bonuses)
        if (p.get()) restored.push_back(p.get()->bonus_id);
    EXPECT_EQ(restored, saved);
    // The saved list is used up by the restore, so it cannot place the pickups a second time.
    EXPECT_TRUE(gm.resumed_phase_pickups.empty());
    r.run_for(ENRAGE_TIME + 1);
    EXPECT_TRUE(s.enraged) << "the enrage clock runs";
    EXPECT_EQ(attack_offers, 0) << "the attacks come from the checkpoint";
    EXPECT_GT(s.live_enemy_count(), 0);
    // A late intro signal changes nothing.
    gm.last_stand_intro_done.emit();
    r.step(FRAME, 2);
    EXPECT_EQ(attack_offers, 0);
    EXPECT_TRUE(s.enraged);
}

TEST(RunPhases, ASceneReplacedInTheFrameOfItsStartLeavesNoWorkBehind) {
    test::RunEnv env;
    env.open();
    env.open();  // the first scene's end-of-frame choice must not reach the freed scene
    env.step(FRAME, 3);
    // The new scene's own first choice must still have been made within these frames.
    EXPECT_FALSE(env.scene().initial_attack_pending());
}
