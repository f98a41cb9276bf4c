/*
 * Plays generated tones through the audio code on a clock the tests move by hand: Audio::update
 * takes the seconds to advance, so no test waits in real time. The fixture serves sounds from
 * memory, and each test builds its own Audio over them, so nothing played in one test reaches the
 * next. Sounds are loaded first, then given to a pooled player or to the music channel, and the
 * state is read back between updates.
 */
#include "engine/media/audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace velk;

namespace {
// A mono 16-bit WAV of a tone lasting `seconds`.
std::string make_wav(double seconds, int rate = 22050) {
    int frames = int(seconds * rate);
    std::string out;
    auto u32 = [&](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
    out += "RIFF";
    // The size counts what follows this field: 4 bytes of "WAVE", 24 of format chunk, 8 of data
    // header, which make 36, then the samples at two bytes each.
    u32(36 + frames * 2);
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(frames * 2);
    // The cast through int16_t gives the negative half of the wave its two's complement bits.
    for (int i = 0; i < frames; ++i) u16(uint16_t(int16_t(8000 * std::sin(i * 0.05))));
    return out;
}

struct AudioOutput : ::testing::Test {
    MemoryResources res;
    Logger log;
    AudioOutput() {
        res.files["sound/pickup.wav"] = make_wav(0.5);
        // The content cannot be decoded on purpose: find_file must still find it, since it goes by
        // name.
        res.files["sound/Dash.ogg"] = "not really ogg";
        res.files["music/titlescreen.wav"] = make_wav(1.0);
    }
};
}  // namespace

TEST_F(AudioOutput, PlayersEndAfterTheirLengthScaledByPitch) {
    Audio audio(res, log, true, 4);
    EXPECT_EQ(audio.pool_size(), 4u);
    Sound s = audio.load_sound("sound/pickup.wav");
    ASSERT_TRUE(s.valid());
    EXPECT_NEAR(s.length(), 0.5, 0.01);
    struct Case {
        // The 0.5 s sound lasts 0.5 / pitch: at pitch 2 it ends at 0.25, between the checks at 0.2
        // and 0.3.
        double pitch;
        double still_at, over_at;
    } cases[] = {{1.0, 0.45, 0.55}, {2.0, 0.2, 0.3}, {0.5, 0.95, 1.05}};
    for (auto& c : cases) {
        SoundPlayer& p = audio.player(0);
        p.set_stream(s);
        p.pitch_scale = c.pitch;
        p.volume_db = -8;
        p.play();
        audio.update(c.still_at);
        EXPECT_TRUE(p.is_playing()) << c.pitch;
        // update adds to the time already played, so this passes the difference alone.
        audio.update(c.over_at - c.still_at);
        EXPECT_FALSE(p.is_playing()) << c.pitch;
    }
    SoundPlayer& looping = audio.player(1);
    looping.set_stream(s);
    looping.loop = true;
    looping.play();
    audio.update(3.0);
    EXPECT_TRUE(looping.is_playing());
    looping.stop();
    EXPECT_FALSE(looping.is_playing());
}

TEST_F(AudioOutput, MissingOrBrokenFilesGiveNoSoundAndNoCrash) {
    Audio audio(res, log, true, 2);
    EXPECT_FALSE(audio.load_sound("sound/none.wav").valid());
    EXPECT_EQ(audio.find_file("sound", "pickup", {"wav", "ogg", "mp3", "flac"}),
              "sound/pickup.wav");
    EXPECT_EQ(audio.find_file("sound", "Dash", {"wav", "ogg", "mp3", "flac"}), "sound/Dash.ogg");
    EXPECT_EQ(audio.find_file("sound", "enemyMort", {"wav", "ogg"}), std::nullopt);
    SoundPlayer& p = audio.player(0);
    p.set_stream(audio.load_sound("sound/none.wav"));
    p.play();
    EXPECT_FALSE(p.is_playing());
    audio.play_music(audio.load_music("music/none.ogg"));
    EXPECT_FALSE(audio.is_music_playing());
}

TEST_F(AudioOutput, MusicFadesInDecibelsAndStopsAtTheEndOfAFadeOut) {
    Audio audio(res, log, true, 1);
    Music m = audio.load_music("music/titlescreen.wav");
    ASSERT_TRUE(m.valid());
    audio.play_music(m, true, -80);
    EXPECT_TRUE(audio.is_music_playing());
    audio.fade_music_to(-10, 0.8);
    audio.update(0.4);
    // Half of the fade is over: -80 + 70 * 0.4 / 0.8 = -45, a straight line in decibels, not in
    // amplitude.
    EXPECT_NEAR(audio.music_volume_db(), -45, 1e-9);
    audio.update(0.4);
    EXPECT_NEAR(audio.music_volume_db(), -10, 1e-9);
    EXPECT_FALSE(audio.is_music_fading());
    audio.fade_music_to(-80, 0.5, true);
    audio.update(0.25);
    EXPECT_TRUE(audio.is_music_playing());
    audio.update(0.25);
    EXPECT_FALSE(audio.is_music_playing());
}

TEST_F(AudioOutput, MasterBusMutesAndDecibelsConvert) {
    Audio audio(res, log, true, 1);
    audio.set_bus_mute(0, true);
    EXPECT_TRUE(audio.is_bus_mute(0));
    audio.set_bus_mute(0, false);
    EXPECT_FALSE(audio.is_bus_mute(0));
    // Silence has no finite decibel value, so zero maps to the floor of -80.
    EXPECT_NEAR(linear_to_db(0.0), -80.0, 1e-9);
    EXPECT_NEAR(linear_to_db(1.0), 0.0, 1e-9);
    EXPECT_NEAR(db_to_linear(linear_to_db(0.3)), 0.3, 1e-9);
}
