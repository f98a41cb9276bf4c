// The game's own sounds and music loops, decoded through the engine's sound output as the game
// reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/media/audio.h"

using namespace velk;

namespace {
struct AudioFiles : ::testing::Test {
    DirResources res{VELK_SOURCE_DIR};
    Logger log;
    Audio audio{res, log, true};

    Audio::Pcm decode(const std::string& path) {
        auto pcm = audio.decode_pcm(path);
        EXPECT_TRUE(pcm) << path << " does not decode";
        return pcm ? *pcm : Audio::Pcm{};
    }
};

int peak(const Audio::Pcm& p) {
    int m = 0;
    for (int16_t s : p.samples) m = std::max(m, std::abs(int(s)));
    return m;
}

double rms(const Audio::Pcm& p) {
    double sum = 0;
    for (int16_t s : p.samples) sum += double(s) * s;
    return std::sqrt(sum / std::max<size_t>(1, p.samples.size()));
}
}  // namespace

TEST_F(AudioFiles, EverySoundDecodesShortAndUnderFullScale) {
    ASSERT_TRUE(audio.has_device());
    struct Case {
        const char* name;
        double min_s, max_s;
    } cases[] = {{"pickup", 0.05, 0.4}, {"Dash", 0.1, 0.6}, {"enemyMort", 0.6, 2.0}};
    for (auto& c : cases) {
        std::string path = "resources/sound/" + std::string(c.name) + ".ogg";
        // The game's lookup order (wav before ogg) must land on our file.
        EXPECT_EQ(audio.find_file("resources/sound", c.name, {"wav", "ogg", "mp3", "flac"}), path);
        Audio::Pcm p = decode(path);
        EXPECT_GT(p.seconds(), c.min_s) << c.name;
        EXPECT_LT(p.seconds(), c.max_s) << c.name;
        EXPECT_LT(peak(p), 32000) << c.name << " clips";
        EXPECT_GT(peak(p), 16000) << c.name << " is too quiet to sit over the music";
    }
}

TEST_F(AudioFiles, EveryMusicLoopLastsAMinuteAndMeetsItsStartWithoutAClick) {
    ASSERT_TRUE(audio.has_device());
    double sfx_rms = rms(decode("resources/sound/pickup.ogg"));
    for (const char* name : {"titlescreen", "1-8", "9-14", "15-20"}) {
        std::string path = "resources/music/" + std::string(name) + ".ogg";
        EXPECT_EQ(audio.find_file("resources/music", name, {"ogg", "wav", "mp3"}), path);
        EXPECT_TRUE(audio.load_music(path).valid()) << name;
        Audio::Pcm p = decode(path);
        ASSERT_GT(p.channels, 0);
        EXPECT_GE(p.seconds(), 60.0) << name;
        EXPECT_LT(peak(p), 32000) << name << " clips";
        EXPECT_LT(rms(p), sfx_rms) << name << " would drown the effects";
        // At the seam the wave goes on as it does a few milliseconds either side of it: the jump
        // from the last frame to the first is no larger than the steps around it.
        const size_t n = p.frames(), ch = size_t(p.channels), w = size_t(p.rate / 100);
        auto at = [&](size_t f, size_t c) { return int(p.samples[(f % n) * ch + c]); };
        for (size_t c = 0; c < ch; ++c) {
            int local = 0;
            for (size_t f = n - w; f < n + w; ++f)
                if (f != n - 1) local = std::max(local, std::abs(at(f + 1, c) - at(f, c)));
            int seam = std::abs(at(0, c) - at(n - 1, c));
            EXPECT_LE(seam, local + 200) << name << " clicks at its loop point";
            // Both ends sound: a loop that fades to silence at its seam would be heard.
            double end_level = 0, start_level = 0;
            for (size_t f = 0; f < w * 5; ++f) {
                end_level += std::abs(at(n - 1 - f, c));
                start_level += std::abs(at(f, c));
            }
            EXPECT_GT(end_level / (w * 5), 150) << name;
            EXPECT_GT(start_level / (w * 5), 150) << name;
        }
    }
}
