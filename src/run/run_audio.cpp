/*
 * Plays a run's music and sound effects by name. An `AudioManager`, looked up at each call, takes
 * the request when there is one; otherwise the engine's `Audio` is driven directly: check the
 * sound setting, find a file, load it, start it, and give up quietly at the first step that fails.
 * Names are recorded before those checks, so the record tells what was requested, not what was
 * heard.
 */
#include "run/run_audio.h"

#include "engine/media/audio.h"
#include "engine/services.h"
#include "profile/save_manager.h"
#include "ui/audio_manager.h"

namespace velk {

namespace {
double throttle_of(std::string_view name) {
    if (name == "Dash") return 0.2;
    if (name == "pickup") return 0.1;
    if (name == "enemyMort") return 0.5;
    return 0.02;
}
}  // namespace

RunAudio::RunAudio(Services& services) : services_(services), audio_(services.find<Audio>()) {
    // The names played are kept up to this many; the room is made here, not in a frame.
    sfx_.reserve(SFX_KEPT);
}

double RunAudio::now() const { return static_cast<double>(services_.clock().ticks_msec()) / 1000.0; }

void RunAudio::play_music(std::string_view name, double fade) {
    if (music_ == name) return;
    // Remembered before anything can fail, so a repeated request for a track without a file does
    // not search again.
    music_ = std::string(name);
    if (auto* manager = services_.find<AudioManager>()) {
        manager->play_music(music_, fade);
        return;
    }
    if (!audio_) return;
    const auto* save = services_.find<SaveManager>();
    if (save && !save->sound_enabled) return;
    auto path = audio_->find_file("resources/music", music_, {"ogg", "wav"});
    if (!path) return;
    Music m = audio_->load_music(*path);
    if (!m.valid()) return;
    const double volume = save ? linear_to_db(save->music_volume) : 0.0;
    audio_->play_music(m, true, -80.0);
    audio_->fade_music_to(volume, fade);
}

void RunAudio::play_sfx(std::string_view name, double pitch, double volume_db) {
    if (auto* manager = services_.find<AudioManager>()) {
        // The game's audio keeps its own throttles.
        if (sfx_.size() < SFX_KEPT) sfx_.emplace_back(name);
        manager->play_sfx(std::string(name), pitch, volume_db);
        return;
    }
    const double t = now();
    // A throttled call leaves the stored time alone, so the wait counts from the last accepted
    // play: "Dash" at 0.00, 0.15 and 0.25 s passes at the first and third.
    if (auto it = last_played_.find(name); it != last_played_.end() && t - it->second < throttle_of(name))
        return;
    last_played_[std::string(name)] = t;
    if (sfx_.size() < SFX_KEPT) sfx_.emplace_back(name);
    if (!audio_) return;
    const auto* save = services_.find<SaveManager>();
    if (save && !save->sound_enabled) return;
    auto path = audio_->find_file("resources/sound", std::string(name), {"ogg", "wav"});
    if (!path) return;
    Sound s = audio_->load_sound(*path);
    if (!s.valid()) return;
    for (size_t i = 0; i < audio_->pool_size(); ++i) {
        SoundPlayer& p = audio_->player(i);
        // Takes the first idle player. When all are busy the last one is taken over: in a pool of
        // 8, index 7 is cut short.
        if (p.is_playing() && i + 1 < audio_->pool_size()) continue;
        p.set_stream(s);
        p.pitch_scale = pitch;
        p.volume_db = volume_db + (save ? linear_to_db(save->sfx_volume) : 0.0);
        p.play();
        return;
    }
}

}  // namespace velk
