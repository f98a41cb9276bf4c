#pragma once
// Sound output: sound players with pitch scale and level in decibels, one music player with fades
// and loops, and a master bus that can be muted. Players keep their own time from `update`, so
// what plays (and when it ends) is the same with a device, with the dummy device of headless runs,
// or with no device at all, where nothing is heard.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/resources.h"

namespace velk {

struct SoundData;  // decoded samples, private to the media layer
struct MusicData;

class Sound {
public:
    Sound() = default;
    explicit Sound(std::shared_ptr<SoundData> d) : data_(std::move(d)) {}
    bool valid() const { return data_ != nullptr; }
    double length() const;  // seconds at pitch 1
    const std::string& path() const;
    SoundData* data() const { return data_.get(); }

private:
    std::shared_ptr<SoundData> data_;
};

class Music {
public:
    Music() = default;
    explicit Music(std::shared_ptr<MusicData> d) : data_(std::move(d)) {}
    bool valid() const { return data_ != nullptr; }
    const std::string& path() const;
    MusicData* data() const { return data_.get(); }

private:
    std::shared_ptr<MusicData> data_;
};

double linear_to_db(double v);  // 20 log10(max(v, 0.0001))
double db_to_linear(double db);

class Audio;

// One sound at a time, on its own mixer channel.
class SoundPlayer {
public:
    // Stops what plays first: the mixer must not read samples that are freed.
    void set_stream(Sound s);
    const Sound& stream() const { return stream_; }
    double pitch_scale = 1.0;  // speed and pitch together
    double volume_db = 0.0;
    bool loop = false;
    void play();
    void stop();
    bool is_playing() const { return playing_; }
    double position() const { return position_; }

private:
    friend class Audio;
    Audio* audio_ = nullptr;
    int channel_ = -1;
    Sound stream_;
    bool playing_ = false;
    double position_ = 0.0;
};

class Audio {
public:
    // `dummy_device` opens the silent dummy output (headless runs); with no usable output at all
    // everything still works, silently.
    Audio(Resources& resources, Logger& log, bool dummy_device, int pool_size = 16);
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    bool has_device() const { return device_; }

    // By resource path ("sound/pickup.wav"); an invalid handle (logged) when missing or unreadable.
    Sound load_sound(const std::string& path);
    Music load_music(const std::string& path);
    // The first of `dir`/`name`.`ext` that exists, for the endings in order; nullopt when none.
    std::optional<std::string> find_file(const std::string& dir, const std::string& name,
                                         const std::vector<std::string>& endings);

    // Every sample of a sound or music file, decoded at the output's format (16-bit,
    // interleaved), for checks of the game's audio files; nullopt without a device or when the
    // file is missing or unreadable.
    struct Pcm {
        int rate = 0;
        int channels = 0;
        std::vector<int16_t> samples;
        size_t frames() const { return channels ? samples.size() / size_t(channels) : 0; }
        double seconds() const { return rate ? double(frames()) / rate : 0.0; }
    };
    std::optional<Pcm> decode_pcm(const std::string& path);

    size_t pool_size() const { return players_.size(); }
    SoundPlayer& player(size_t i) { return *players_.at(i); }

    // The music player: one track, looping or not, with level fades in decibels.
    void play_music(const Music& m, bool loop = true, double volume_db = 0.0);
    void stop_music();
    bool is_music_playing() const { return music_playing_; }
    void set_music_volume_db(double db);
    double music_volume_db() const { return music_db_; }
    // Moves the music level linearly to `db` over `seconds`; `then_stop` stops the track at the
    // end.
    void fade_music_to(double db, double seconds, bool then_stop = false);
    bool is_music_fading() const { return fade_time_left_ > 0.0; }

    // Bus 0 is the master output.
    void set_bus_mute(int bus, bool mute);
    bool is_bus_mute(int bus) const { return bus == 0 && master_mute_; }
    void set_bus_volume_db(int bus, double db);
    double bus_volume_db(int bus) const { return bus == 0 ? master_db_ : 0.0; }

    // Advances the players' clocks and the fades by `dt` seconds (the frame loop calls it).
    void update(double dt);

private:
    friend class SoundPlayer;
    void start(SoundPlayer& p);
    void halt(SoundPlayer& p);
    void apply_volumes();

    Resources& resources_;
    Logger& log_;
    bool device_ = false;
    int rate_ = 44100;
    int channels_ = 2;
    std::vector<std::unique_ptr<SoundPlayer>> players_;
    Music music_;
    bool music_playing_ = false;
    bool music_loop_ = true;
    double music_db_ = 0.0;
    double fade_from_ = 0.0, fade_to_ = 0.0, fade_time_ = 0.0, fade_time_left_ = 0.0;
    bool fade_stop_ = false;
    bool master_mute_ = false;
    double master_db_ = 0.0;
};

}  // namespace velk
