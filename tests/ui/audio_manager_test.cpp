/*
 * Drives AudioManager over an Audio output built on wav files held in memory, and reads the
 * outcome back from the player pool, the music state and the log. Two ways of passing time matter
 * here: wait_ms moves only the clock, which opens the per-name throttle, while run also steps the
 * tree and the output, which fades need. The saved profile is shared by reference, so flipping its
 * flags in a test acts on a manager that already exists. Effect tests count busy players, and
 * music tests compare decibel levels at chosen points of a fade.
 */
#include "ui/audio_manager.h"

#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "kit_fixture.h"
#include "ui/ui_utils.h"

using namespace velk;
using namespace velk::testing;

namespace {
struct Sounds : ::testing::Test {
    // Members are destroyed in reverse order, so am goes first, then audio, and only then the res
    // and env that both were built from. Keep this order when adding members.
    KitEnv env;
    MemoryResources res;
    std::unique_ptr<Audio> audio;
    std::unique_ptr<AudioManager> am;

    Sounds() {
        // "long" gets a wav five times the length of the others, so that no player can run out
        // during the 16 x 25 ms = 400 ms it takes to fill the pool.
        for (const char* n : {"pickup", "Dash", "enemyMort", "other", "long"})
            res.files[std::string("resources/sound/") + n + ".wav"] =
                make_wav(std::string(n) == "long" ? 5.0 : 1.0);
        res.files["resources/music/titlescreen.wav"] = make_wav(2.0);
        res.files["resources/music/1-8.wav"] = make_wav(2.0);
        // The pool has the manager's own size; the test that cuts player zero counts on this being
        // 16.
        audio = std::make_unique<Audio>(res, env.services.log(), true, AudioManager::SFX_POOL_SIZE);
        am = std::make_unique<AudioManager>(*audio, *env.save, env.clk(), env.services.log(),
                                            &env.tree);
        // With this flag off effects stay silent and music requests are only recorded, so the
        // tests that want sound rely on it being set here.
        env.save->sound_enabled = true;
    }
    int playing() const {
        int n = 0;
        for (size_t i = 0; i < audio->pool_size(); ++i) n += audio->player(i).is_playing();
        return n;
    }
    // Frames of the tree (timers) and of the sound output (players, fades).
    void run(double seconds) {
        // The margin absorbs rounding in the running sum: run(0.4) takes 8 steps, and a sum that
        // ends just under 0.4 does not add a ninth.
        for (double t = 0; t < seconds - 1e-9; t += 0.05) {
            env.step(0.05);
            audio->update(0.05);
        }
    }
    // Neither the tree nor the output is stepped here, so an effect started earlier still counts
    // in playing() after the wait.
    void wait_ms(double ms) { env.clk().advance(ms / 1000.0); }
};
}  // namespace

TEST_F(Sounds, EachNameIsThrottledByItsOwnInterval) {
    // Each name is tried with a gap just under and just over its interval, which places Dash
    // between 150 and 250 ms, pickup between 90 and 110, enemyMort between 450 and 550, and
    // "other" between 10 and 30.
    struct Case {
        const char* name;
        double gap_ms;
        int played;
    } cases[] = {{"Dash", 150, 1},      {"Dash", 250, 2},  {"pickup", 90, 1}, {"pickup", 110, 2},
                 {"enemyMort", 450, 1}, {"enemyMort", 550, 2}, {"other", 10, 1},  {"other", 30, 2}};
    for (auto& c : cases) {
        // Players left over from the previous case would be counted too. Stopping them does not
        // reset the throttle, so the wait of 1000 ms, longer than any interval here, is what lets
        // the first request through.
        for (size_t i = 0; i < audio->pool_size(); ++i) audio->player(i).stop();
        wait_ms(1000);
        am->play_sfx(c.name);
        wait_ms(c.gap_ms);
        am->play_sfx(c.name);
        EXPECT_EQ(playing(), c.played) << c.name << " " << c.gap_ms;
    }
}

TEST_F(Sounds, TheSeventeenthEffectCutsPlayerZero) {
    std::vector<int> slots;
    for (int i = 0; i < 17; ++i) {
        // The pitch marks the request: i = 16 gives 1.16, which is later read back from player 0
        // to show that it carries the new sound and not the first one.
        am->play_sfx("long", 1.0 + i * 0.01);
        slots.push_back(am->last_player());
        // The same name is asked for each time, so the gap has to exceed its interval; a dropped
        // request would leave the pool short of full.
        wait_ms(25);
    }
    EXPECT_EQ(playing(), 16);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(slots[size_t(i)], i);
    EXPECT_EQ(slots[16], 0) << "all busy: the first player's sound is cut";
    EXPECT_DOUBLE_EQ(audio->player(0).pitch_scale, 1.16);
    // A freed slot is found again in pool order.
    audio->player(5).stop();
    wait_ms(25);
    am->play_sfx("long");
    EXPECT_EQ(am->last_player(), 5);
}

TEST_F(Sounds, LevelsComeFromTheEffectVolumeAndTheCall) {
    // The level is the volume in decibels plus the call's own: 0.3 is about -10.46 dB, so a call
    // at -8 gives about -18.46. Volume 0 has no finite decibel value and becomes -80, and a call
    // above 0 dB is passed on uncut.
    struct Case {
        double volume, call_db, want_db;
    } cases[] = {{1.0, 0, 0}, {0.3, -8, -8 + linear_to_db(0.3)}, {0.0, 0, -80}, {1.0, 1.2, 1.2}};
    for (auto& c : cases) {
        am->set_sfx_volume(c.volume);
        wait_ms(1000);
        am->play_sfx("other", 1.0, c.call_db);
        EXPECT_NEAR(audio->player(size_t(am->last_player())).volume_db, c.want_db, 1e-9);
        audio->player(size_t(am->last_player())).stop();
    }
}

TEST_F(Sounds, SilenceWithSoundOffLeavesTheThrottleUntouched) {
    // No time passes between the two requests, so if the silent one had been recorded, the
    // interval for Dash would swallow the second.
    env.save->sound_enabled = false;
    am->play_sfx("Dash");
    EXPECT_EQ(playing(), 0);
    env.save->sound_enabled = true;
    am->play_sfx("Dash");  // the silent request recorded nothing
    EXPECT_EQ(playing(), 1);
}

TEST_F(Sounds, AnUnknownNamePlaysNothingAndIsLookedUpOnce) {
    am->play_sfx("nothing_here");
    // Long enough that the throttle is not what stops the second request; the single log line then
    // shows that the miss itself is remembered.
    wait_ms(100);
    am->play_sfx("nothing_here");
    EXPECT_EQ(playing(), 0);
    EXPECT_EQ(env.count_lines("no sound named \"nothing_here\""), 1);
    res.files["resources/sound/nothing_here.wav"] = make_wav(1.0);  // too late: the miss is kept
    wait_ms(100);
    am->play_sfx("nothing_here");
    EXPECT_EQ(playing(), 0);
}

TEST_F(Sounds, EveryLabelledButtonClicksOnceWhenMenuSoundsAreOn) {
    // The fixture's manager watches the same tree, so it has to go before buttons are added, or a
    // press could reach two managers.
    am.reset();
    UIUtils ui([] { return 540.0; }, &env.display.fonts(), {});
    // One button already in the tree when the manager starts, one that enters it later.
    auto* early = static_cast<Button*>(env.tree.root()->add_child(ui.make_button("A", {80, 40})));
    AudioManager later_manager(*audio, *env.save, env.clk(), env.services.log(), &env.tree);
    auto* late = static_cast<Button*>(env.tree.root()->add_child(ui.make_button("B", {80, 40})));
    later_manager.hook_button(late);  // hooking twice still gives one click
    env.save->menu_sounds_enabled = true;
    // The throttle goes by sound name and not by button: 50 ms after a click, the next press is
    // silent, and 150 ms later, 200 ms after the last click that sounded, the other button is
    // heard again.
    struct Case {
        Button* b;
        double wait;
        int want;
    } cases[] = {{early, 1000, 1}, {late, 1000, 1}, {late, 50, 0}, {early, 150, 1}};
    for (auto& c : cases) {
        for (size_t i = 0; i < audio->pool_size(); ++i) audio->player(i).stop();
        wait_ms(c.wait);
        c.b->press();
        EXPECT_EQ(playing(), c.want);
        if (c.want) {
            auto& p = audio->player(size_t(later_manager.last_player()));
            EXPECT_NEAR(p.volume_db, -8.0, 1e-9) << "the click is pickup at -8 dB";
            EXPECT_EQ(p.stream().path(), "resources/sound/pickup.wav");
        }
    }
    // The flag acts on buttons that are already hooked. The long wait rules out the throttle as
    // the reason for the silence, and the one busy player is left from the last case.
    env.save->menu_sounds_enabled = false;
    wait_ms(1000);
    late->press();
    EXPECT_EQ(playing(), 1) << "still the last click only";
}

TEST_F(Sounds, MusicFadesInDecibelsAndThePlayingTrackIsNotRestarted) {
    am->set_music_volume(0.5);
    am->play_music("titlescreen");
    EXPECT_TRUE(audio->is_music_playing());
    EXPECT_DOUBLE_EQ(audio->music_volume_db(), -80.0);
    // Half of the 0.8 s fade: 0.5 is about -6.02 dB, so the way up from -80 is 73.98 dB and its
    // midpoint is about -43.01.
    run(0.4);
    EXPECT_NEAR(audio->music_volume_db(), -80 + (linear_to_db(0.5) + 80) * 0.5, 0.5)
        << "linear in decibels over the whole 0.8 s from silence";
    run(0.4);
    EXPECT_NEAR(audio->music_volume_db(), linear_to_db(0.5), 1e-6);
    am->play_music("titlescreen");
    EXPECT_FALSE(audio->is_music_fading()) << "the same track is not restarted";
    // A change: 0.4 s down to -80, the swap, 0.4 s up.
    am->play_music("1-8");
    // The name changes at the request, while the old track is still fading down.
    EXPECT_EQ(am->current_music_name(), "1-8");
    run(0.2);
    EXPECT_NEAR(audio->music_volume_db(), (linear_to_db(0.5) - 80) / 2, 0.5);
    EXPECT_EQ(audio->is_music_playing(), true);
    // Now 0.45 s into the change, just past the swap at 0.4 s; the next 0.4 s finish the way up.
    run(0.25);
    EXPECT_EQ(env.count_lines("no music"), 0);
    run(0.4);
    EXPECT_NEAR(audio->music_volume_db(), linear_to_db(0.5), 1e-6);
    am->set_music_volume(0.0);
    EXPECT_DOUBLE_EQ(audio->music_volume_db(), -80.0) << "volume 0 plays at -80 dB";
    // The name is cleared at once, but the track goes on until its fade ends, hence the frames
    // before the last check.
    am->stop_music();
    EXPECT_EQ(am->current_music_name(), "");
    run(0.6);
    EXPECT_FALSE(audio->is_music_playing());
}

TEST_F(Sounds, WithSoundOffTheTrackIsOnlyRecordedAndNothingStarts) {
    env.save->sound_enabled = false;
    am->play_music("titlescreen");
    // The name is recorded although nothing plays, so the name alone can't decide whether a later
    // request is for a track already running.
    EXPECT_EQ(am->current_music_name(), "titlescreen");
    EXPECT_FALSE(audio->is_music_playing());
    env.save->sound_enabled = true;  // the flag alone starts nothing (the unmute does, below)
    run(1.0);
    EXPECT_FALSE(audio->is_music_playing());
    am->play_music("titlescreen");  // the next request plays even though it names the record
    EXPECT_TRUE(audio->is_music_playing());
    am->play_music("no_such_track");
    EXPECT_EQ(am->current_music_name(), "titlescreen") << "a miss keeps the current name";
}

// Sound switched on starts the track asked for while it was off: none was playing, or another
// one played on, muted, from before sound went off.
TEST_F(Sounds, UnmutingStartsTheTrackAskedForWhileSoundWasOff) {
    for (const bool was_playing : {false, true}) {
        SCOPED_TRACE(was_playing ? "another track played on muted" : "nothing was playing");
        // Both the manager's record and the output are cleared, or the second pass would start
        // with the track from the first.
        am->stop_music(0);
        audio->stop_music();
        if (was_playing) am->play_music("1-8", 0);
        env.save->sound_enabled = false;
        am->set_master_muted(true);
        am->play_music("titlescreen");
        run(1.0);
        // The flag goes up before the unmute, since the unmute is what starts the track and a
        // request made with the flag down is only recorded.
        env.save->sound_enabled = true;
        am->set_master_muted(false);
        EXPECT_TRUE(audio->is_music_fading()) << "the asked-for track comes in";
        run(1.0);
        EXPECT_TRUE(audio->is_music_playing());
        EXPECT_EQ(am->current_music_name(), "titlescreen");
        EXPECT_NEAR(audio->music_volume_db(), linear_to_db(am->music_volume), 1e-6);
        // Unmuting again does not restart it.
        am->set_master_muted(false);
        EXPECT_FALSE(audio->is_music_fading());
    }
}

TEST_F(Sounds, VolumesFromTheProfileAreClampedAndBadOnesLogged) {
    // Values past either end go to the nearer end. NaN compares false with everything, so it has
    // no nearer end; it becomes 1.0 and is logged as well.
    struct Case {
        double in, want;
        bool logged;
    } cases[] = {{0.3, 0.3, false}, {0, 0, false}, {1, 1, false}, {1.7, 1, true},
                 {-0.2, 0, true},   {std::nan(""), 1.0, true}};
    for (auto& c : cases) {
        // The log keeps growing over the cases, so each one is judged by the difference.
        int before = env.count_lines("outside 0..1");
        am->set_sfx_volume(c.in);
        EXPECT_DOUBLE_EQ(am->sfx_volume, c.want) << c.in;
        EXPECT_EQ(env.count_lines("outside 0..1") - before, c.logged ? 1 : 0) << c.in;
    }
    // The profile store drives it through its audio seam.
    env.services.add_ref<AudioOutput>(*am);
    // The manager was registered as AudioOutput first, so apply_settings can reach it: 4.0 arrives
    // clamped to 1.0, 0.2 unchanged, and sound off as a mute of bus 0.
    env.save->sfx_volume = 4.0;
    env.save->music_volume = 0.2;
    env.save->sound_enabled = false;
    env.save->apply_settings();
    EXPECT_DOUBLE_EQ(am->sfx_volume, 1.0);
    EXPECT_DOUBLE_EQ(am->music_volume, 0.2);
    EXPECT_TRUE(audio->is_bus_mute(0));
}

// A pool of size zero and a null tree are both accepted: requests go through without a player, and
// last_player() stays at -1.
TEST(SoundsWithoutDevice, NoOutputMeansSilenceNotACrash) {
    KitEnv env;
    MemoryResources res;
    res.files["resources/sound/pickup.wav"] = make_wav(0.2);
    res.files["resources/music/titlescreen.wav"] = make_wav(1.0);
    Audio audio(res, env.services.log(), true, 0);  // no players at all
    AudioManager am(audio, *env.save, env.clk(), env.services.log(), nullptr);
    env.save->sound_enabled = true;
    am.play_sfx("pickup");
    am.play_music("titlescreen");
    am.play_music("titlescreen", 0.8);
    am.stop_music();
    EXPECT_EQ(am.last_player(), -1);
}
