/*
 * Plays sounds and one music track through SDL_mixer, while the players' own clocks decide when a
 * sound has ended. Loading turns a resource into a shared handle; a SoundPlayer passes play and
 * stop on to Audio, which drives the mixer channel with the player's index. update must be called
 * regularly, since it moves the clocks, ends finished sounds and steps the music fade. Playback
 * calls to the mixer are made only when device_ is set, but the playing state changes either way.
 */
#include "engine/media/audio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "engine/media/sdl_lifetime.h"

namespace velk {

struct SoundData {
    std::string path;
    Mix_Chunk* chunk = nullptr;  // at the device's format
    double length = 0.0;
    std::map<int, Mix_Chunk*> pitched;  // resampled copies by pitch in hundredths
    ~SoundData() {
        for (auto& [k, c] : pitched) Mix_FreeChunk(c);
        if (chunk) Mix_FreeChunk(chunk);
    }
};

struct MusicData {
    std::string path;
    std::string bytes;  // the library reads the file from memory while it plays
    Mix_Music* music = nullptr;
    // This body runs before the members are destroyed, so bytes is still there while the library
    // lets go of the music.
    ~MusicData() {
        if (music) Mix_FreeMusic(music);
    }
};

double Sound::length() const {
    return data_ ? data_->length : 0.0;
}
const std::string& Sound::path() const {
    static const std::string none;
    return data_ ? data_->path : none;
}
const std::string& Music::path() const {
    static const std::string none;
    return data_ ? data_->path : none;
}

double linear_to_db(double v) {
    // The floor keeps log10 away from zero: a silent 0 gives 20 * log10(0.0001) = -80 dB.
    return 20.0 * std::log10(std::max(v, 0.0001));
}
double db_to_linear(double db) {
    return std::pow(10.0, db / 20.0);
}

namespace {
int mix_volume(double db) {
    // 0 dB gives the full 128 and -6 dB gives 0.501 * 128, rounded to 64. Levels above 0 dB are
    // cut at 128.
    return std::clamp(int(std::lround(db_to_linear(db) * MIX_MAX_VOLUME)), 0, MIX_MAX_VOLUME);
}
}  // namespace

void SoundPlayer::set_stream(Sound s) {
    stop();
    stream_ = std::move(s);
}

void SoundPlayer::play() {
    // A player made outside the pool has no audio_, so play and stop do nothing on it.
    if (audio_) audio_->start(*this);
}
void SoundPlayer::stop() {
    if (audio_) audio_->halt(*this);
}

Audio::Audio(Resources& resources, Logger& log, bool dummy_device, int pool_size)
    : resources_(resources), log_(log) {
    // Set before the audio subsystem starts, because the driver is picked then. The final 0 keeps
    // a driver already named in the environment.
    if (dummy_device) setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The library's own SIGINT/SIGTERM handlers would only queue an event; the game handles them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3 | MIX_INIT_FLAC);
        if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0) {
            device_ = true;
            Uint16 fmt;
            // Keeps the rate and channel count the mixer reports, since sound lengths and
            // resampling are worked out from them.
            Mix_QuerySpec(&rate_, &fmt, &channels_);
            Mix_AllocateChannels(pool_size);
        } else {
            log_.warn("Audio", std::string("no sound output: ") + Mix_GetError());
        }
    } else {
        log_.warn("Audio", std::string("no sound output: ") + SDL_GetError());
    }
    // The pool is made even without a device, so the same player indices work everywhere. Player i
    // uses mixer channel i, one of the pool_size channels allocated above.
    for (int i = 0; i < pool_size; ++i) {
        auto p = std::make_unique<SoundPlayer>();
        p->audio_ = this;
        p->channel_ = i;
        players_.push_back(std::move(p));
    }
}

Audio::~Audio() {
    players_.clear();
    if (device_) {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        // Drops this handle while the mixer is still open; the member's own destruction would come
        // only after Mix_CloseAudio and Mix_Quit.
        music_ = {};
        Mix_CloseAudio();
        Mix_Quit();
    }
    release_sdl_subsystems(SDL_INIT_AUDIO);
}

std::optional<std::string> Audio::find_file(const std::string& dir, const std::string& name,
                                            const std::vector<std::string>& endings) {
    for (auto& e : endings) {
        std::string p = dir + "/" + name + "." + e;
        if (resources_.exists(p)) return p;
    }
    return std::nullopt;
}

Sound Audio::load_sound(const std::string& path) {
    auto bytes = resources_.read(path);
    if (!bytes) {
        log_.warn("Audio", "no sound \"" + path + "\"");
        return {};
    }
    auto d = std::make_shared<SoundData>();
    d->path = path;
    if (device_) {
        SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), int(bytes->size()));
        // The chunk is decoded in full here, so the file's bytes may go when the method returns.
        // The 1 makes the loader close rw.
        d->chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
        if (!d->chunk) {
            log_.warn("Audio", "cannot read \"" + path + "\": " + Mix_GetError());
            return {};
        }
        // Bytes divided by bytes per second, two per sample: at 44100 Hz stereo, 352800 bytes last
        // 2 seconds.
        d->length = double(d->chunk->alen) / (rate_ * channels_ * 2);
    } else {
        // Without a device only WAV lengths are known; other sounds end at once.
        SDL_AudioSpec wav;
        Uint8* buf = nullptr;
        Uint32 len = 0;
        SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), int(bytes->size()));
        if (rw && SDL_LoadWAV_RW(rw, 1, &wav, &buf, &len)) {
            int bytes_per = SDL_AUDIO_BITSIZE(wav.format) / 8;
            d->length = double(len) / (wav.freq * wav.channels * std::max(1, bytes_per));
            SDL_FreeWAV(buf);
        }
    }
    return Sound(d);
}

Music Audio::load_music(const std::string& path) {
    auto bytes = resources_.read(path);
    if (!bytes) {
        log_.warn("Audio", "no music \"" + path + "\"");
        return {};
    }
    auto d = std::make_shared<MusicData>();
    d->path = path;
    d->bytes = std::move(*bytes);
    if (device_) {
        // Points into d->bytes, which lives as long as the music does. That string must not be
        // changed after this, or the library would read moved or freed memory.
        SDL_RWops* rw = SDL_RWFromConstMem(d->bytes.data(), int(d->bytes.size()));
        d->music = rw ? Mix_LoadMUS_RW(rw, 1) : nullptr;
        if (!d->music) {
            log_.warn("Audio", "cannot read \"" + path + "\": " + Mix_GetError());
            return {};
        }
    }
    return Music(d);
}

std::optional<Audio::Pcm> Audio::decode_pcm(const std::string& path) {
    if (!device_) return std::nullopt;
    auto bytes = resources_.read(path);
    if (!bytes) return std::nullopt;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), int(bytes->size()));
    Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (!chunk) {
        log_.warn("Audio", "cannot read \"" + path + "\": " + Mix_GetError());
        return std::nullopt;
    }
    Pcm pcm;
    pcm.rate = rate_;
    pcm.channels = channels_;
    const auto* s = reinterpret_cast<const int16_t*>(chunk->abuf);
    // alen counts bytes and a sample takes two, hence the half. The samples are copied out before
    // the chunk is freed.
    pcm.samples.assign(s, s + chunk->alen / 2);
    Mix_FreeChunk(chunk);
    return pcm;
}

namespace {
// A copy of 16-bit samples played `pitch` times faster (linear interpolation).
Mix_Chunk* resample(const Mix_Chunk* src, double pitch, int channels) {
    const auto* in = reinterpret_cast<const int16_t*>(src->abuf);
    size_t frames = src->alen / (2 * channels);
    // 1000 frames at pitch 2 become 500, and at pitch 0.5 they become 2000.
    size_t out_frames = std::max<size_t>(1, size_t(frames / pitch));
    // From SDL's allocator, because Mix_FreeChunk hands the samples back to SDL once allocated is
    // set below.
    auto* out = static_cast<int16_t*>(SDL_malloc(out_frames * channels * 2));
    if (!out) return nullptr;
    for (size_t f = 0; f < out_frames; ++f) {
        double pos = f * pitch;
        // At pitch 1.5, output frame 1 reads position 1.5, halfway between input frames 1 and 2.
        // Past the end, the last frame is repeated.
        size_t i0 = std::min(frames - 1, size_t(pos));
        size_t i1 = std::min(frames - 1, i0 + 1);
        double t = pos - double(i0);
        for (int c = 0; c < channels; ++c)
            out[f * channels + c] =
                int16_t(in[i0 * channels + c] * (1 - t) + in[i1 * channels + c] * t);
    }
    Mix_Chunk* chunk =
        Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(out), Uint32(out_frames * channels * 2));
    if (!chunk) {
        SDL_free(out);
        return nullptr;
    }
    chunk->allocated = 1;  // the mixer frees the samples with the chunk
    return chunk;
}
}  // namespace

void Audio::start(SoundPlayer& p) {
    halt(p);
    if (!p.stream_.valid()) return;
    // Set before the device check, so the clock in update runs even when nothing can be heard.
    p.playing_ = true;
    p.position_ = 0.0;
    SoundData* d = p.stream_.data();
    if (!device_ || !d->chunk) return;
    double pitch = std::clamp(p.pitch_scale, 0.05, 16.0);
    Mix_Chunk* chunk = d->chunk;
    // Pitch is rounded to hundredths so that near-equal pitches share one copy: 1.256 gives key
    // 126 and is resampled at 1.26, while 1.004 gives 100 and uses the original chunk.
    int key = int(std::lround(pitch * 100));
    if (key != 100) {
        auto it = d->pitched.find(key);
        if (it == d->pitched.end())
            it = d->pitched.emplace(key, resample(d->chunk, key / 100.0, channels_)).first;
        // A failed resample stays in the map as null; the sound then plays at its original pitch.
        if (it->second) chunk = it->second;
    }
    Mix_Volume(p.channel_, mix_volume(p.volume_db));
    Mix_PlayChannel(p.channel_, chunk, p.loop ? -1 : 0);
}

void Audio::halt(SoundPlayer& p) {
    if (p.playing_ && device_) Mix_HaltChannel(p.channel_);
    p.playing_ = false;
}

void Audio::play_music(const Music& m, bool loop, double volume_db) {
    stop_music();
    if (!m.valid()) return;
    // The handle is kept so the track's data outlives the caller's copy. The old track has been
    // halted by now.
    music_ = m;
    music_loop_ = loop;
    music_db_ = volume_db;
    music_playing_ = true;
    if (device_ && m.data()->music) {
        // Levels are set before playback starts, so the first samples already have the right
        // volume.
        apply_volumes();
        Mix_PlayMusic(m.data()->music, loop ? -1 : 1);
    }
}

void Audio::stop_music() {
    // Cancels a running fade as well, so it cannot go on to change the level of the next track.
    fade_time_left_ = 0.0;
    if (music_playing_ && device_) Mix_HaltMusic();
    music_playing_ = false;
}

void Audio::set_music_volume_db(double db) {
    music_db_ = db;
    apply_volumes();
}

void Audio::fade_music_to(double db, double seconds, bool then_stop) {
    if (seconds <= 0.0) {
        set_music_volume_db(db);
        if (then_stop) stop_music();
        return;
    }
    // Starts from the present level, so a fade begun during another one goes on without a jump.
    fade_from_ = music_db_;
    fade_to_ = db;
    fade_time_ = fade_time_left_ = seconds;
    fade_stop_ = then_stop;
}

void Audio::set_bus_mute(int bus, bool mute) {
    if (bus != 0) return;
    master_mute_ = mute;
    apply_volumes();
}

void Audio::set_bus_volume_db(int bus, double db) {
    if (bus != 0) return;
    master_db_ = db;
    apply_volumes();
}

void Audio::apply_volumes() {
    if (!device_) return;
    int master = master_mute_ ? 0 : mix_volume(master_db_);
    Mix_MasterVolume(master);
    // The master level is added here because Mix_MasterVolume acts on the sound channels only.
    // Adding decibels multiplies the gains: -6 and -6 make -12 dB, about 32 of 128.
    Mix_VolumeMusic(master_mute_ ? 0 : mix_volume(master_db_ + music_db_));
}

void Audio::update(double dt) {
    for (auto& p : players_) {
        if (!p->playing_) continue;
        p->position_ += dt * std::max(0.0, p->pitch_scale);
        double len = p->stream_.length();
        // Looping wraps the clock: 2.1 seconds into a 2-second sound becomes 0.1. With length 0
        // the loop is skipped and the sound ends below, which also avoids fmod by zero.
        if (p->loop && len > 0)
            p->position_ = std::fmod(p->position_, len);
        else if (p->position_ >= len)
            halt(*p);
    }
    if (fade_time_left_ > 0.0) {
        fade_time_left_ = std::max(0.0, fade_time_left_ - dt);
        // Going from 0 to -20 dB over 2 seconds, after 0.5 seconds t is 0.25 and the level -5 dB.
        // The time left is cut at exactly 0, so t ends at 1 and the test for the stop holds.
        double t = 1.0 - fade_time_left_ / fade_time_;
        set_music_volume_db(fade_from_ + (fade_to_ - fade_from_) * t);
        if (fade_time_left_ == 0.0 && fade_stop_) stop_music();
    }
    // A track that was not looping ends with the library's.
    if (music_playing_ && !music_loop_ && device_ && !Mix_PlayingMusic()) music_playing_ = false;
}

}  // namespace velk
