/*
 * Plays effects and music by name, subject to the profile's sound switch. An effect passes its
 * throttle, is looked up in a cache and goes to a free player of the pool. Music keeps two names,
 * the track asked for and the track started, so that a request made while sound is off can be
 * honoured by set_master_muted later. A change of track fades the old one out, then a timer starts
 * the new one.
 */
#include "ui/audio_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/clock.h"
#include "engine/log.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "engine/ui/button.h"
#include "profile/save_manager.h"

namespace velk {

uint64_t AudioManager::throttle_ms(const std::string& name) {
    if (name == "Dash") return 200;
    if (name == "pickup") return 100;
    if (name == "enemyMort") return 500;
    return DEFAULT_THROTTLE_MS;
}

AudioManager::AudioManager(Audio& audio, SaveManager& save, const Clock& clock, Logger& log,
                           SceneTree* tree)
    : audio_(audio), save_(save), clock_(clock), log_(log), tree_(tree) {
    // A smaller pool only brings a warning: play_sfx goes by the real pool size.
    if (audio_.pool_size() < size_t(SFX_POOL_SIZE))
        log_.warn("Audio", "the sound output has " + std::to_string(audio_.pool_size()) +
                               " players, fewer than " + std::to_string(SFX_POOL_SIZE));
    if (tree_) {
        // Buttons already in the tree, then every one that enters it.
        std::vector<Node*> stack{tree_->root()};
        while (!stack.empty()) {
            Node* n = stack.back();
            stack.pop_back();
            hook_button(n);
            for (auto& c : n->children()) stack.push_back(c.get());
        }
        node_added_ = tree_->node_added.connect(lifetime_, [this](Node* n) { hook_button(n); });
    }
}

AudioManager::~AudioManager() {
    // The timer's callback uses this object, so a swap still pending must not fire after it is
    // gone.
    if (swap_timer_) swap_timer_->cancel();
}

std::unique_ptr<AudioManager> AudioManager::from_services(Services& services) {
    return std::make_unique<AudioManager>(services.get<Audio>(), services.get<SaveManager>(),
                                          services.clock(), services.log(), services.tree());
}

void AudioManager::hook_button(Node* node) {
    auto* b = dynamic_cast<Button*>(node);
    // The mark stays on the button, so one that leaves the tree and enters it again is not
    // connected twice.
    if (!b || b->has_meta("audio_click")) return;  // one click per press
    b->set_meta("audio_click", true);
    b->pressed.connect(lifetime_, [this] { click(); });
}

// Clicks share the name "pickup", and so its 100 ms throttle, with any other play of that sound.
void AudioManager::click() {
    if (save_.menu_sounds_enabled) play_sfx("pickup", 1.0, CLICK_DB);
}

Sound AudioManager::sound_for(const std::string& name) {
    if (auto it = sounds_.find(name); it != sounds_.end()) return it->second;
    Sound s;
    if (auto path = audio_.find_file(SFX_DIR, name, {"wav", "ogg", "mp3", "flac"}))
        s = audio_.load_sound(*path);
    else
        log_.warn("Audio", "no sound named \"" + name + "\"; it stays silent");
    sounds_.emplace(name, s);  // a miss is remembered too: the folder is asked once
    return s;
}

Music AudioManager::music_for(const std::string& name) {
    if (auto it = tracks_.find(name); it != tracks_.end()) return it->second;
    Music m;
    if (auto path = audio_.find_file(MUSIC_DIR, name, {"ogg", "wav", "mp3"}))
        m = audio_.load_music(*path);
    else
        log_.warn("Audio", "no music named \"" + name + "\"");
    tracks_.emplace(name, m);
    return m;
}

void AudioManager::play_sfx(const std::string& sfx_name, double pitch, double volume_db) {
    if (!save_.sound_enabled) return;
    uint64_t now = clock_.ticks_msec();
    auto it = last_play_.find(sfx_name);
    // With "enemyMort" accepted at 1000 ms, a call at 1400 is dropped and leaves the stamp alone;
    // one at 1500 plays.
    if (it != last_play_.end() && now - it->second < throttle_ms(sfx_name)) return;
    // Stamped before the lookup, so a name without a sound is throttled as well.
    if (it == last_play_.end())
        last_play_.emplace(sfx_name, now);
    else
        it->second = now;
    Sound s = sound_for(sfx_name);
    if (!s.valid() || audio_.pool_size() == 0) return;
    size_t slot = 0;  // all busy: the first player's sound is cut
    for (size_t i = 0; i < audio_.pool_size(); ++i)
        if (!audio_.player(i).is_playing()) {
            slot = i;
            break;
        }
    SoundPlayer& p = audio_.player(slot);
    p.set_stream(s);
    p.pitch_scale = pitch;
    // Decibels add where linear gains multiply, so the caller's level and the effect volume
    // combine by a sum.
    p.volume_db = volume_db + db(sfx_volume);
    p.play();
    last_player_ = int(slot);
}

void AudioManager::play_music(const std::string& music_name, double fade_sec) {
    if (!save_.sound_enabled) {
        current_music_name_ = music_name;
        return;
    }
    // The started name is set as soon as a swap is scheduled, so asking again for the same track
    // during the fade-out leaves the pending swap alone.
    if (music_name == started_music_name_ && audio_.is_music_playing()) return;
    Music m = music_for(music_name);
    // An unknown track leaves both names as they were, and the current music plays on.
    if (!m.valid()) return;
    current_music_name_ = music_name;
    started_music_name_ = music_name;
    // Drops a swap still waiting from an earlier request, which would otherwise replace this track
    // when its timer ran out.
    if (swap_timer_) swap_timer_->cancel();
    swap_timer_.reset();
    // The default 0.8 s splits into 0.4 s out and 0.4 s in. With no music playing there is nothing
    // to fade out, and the new track gets the full time for its fade-in.
    if (audio_.is_music_playing() && tree_ && fade_sec > 0) {
        audio_.fade_music_to(SILENT_DB, fade_sec / 2);
        swap_timer_ = tree_->create_timer(fade_sec / 2, true, true);
        swap_timer_->timeout.connect(lifetime_, [this, m, fade_sec] {
            swap_timer_.reset();
            swap_in(m, fade_sec / 2);
        });
    } else {
        swap_in(m, audio_.is_music_playing() ? fade_sec / 2 : fade_sec);
    }
}

// Starts the track at the silent level first, so that the fade has somewhere to rise from.
void AudioManager::swap_in(const Music& m, double fade) {
    audio_.play_music(m, true, SILENT_DB);
    audio_.fade_music_to(db(music_volume), fade);
}

void AudioManager::stop_music(double fade_sec) {
    // With the names cleared, set_master_muted finds no track to bring back after a deliberate
    // stop.
    current_music_name_.clear();
    started_music_name_.clear();
    if (swap_timer_) swap_timer_->cancel();
    swap_timer_.reset();
    if (!audio_.is_music_playing()) return;
    audio_.fade_music_to(SILENT_DB, fade_sec, true);
}

void AudioManager::check_range(const char* what, double v) {
    // Written as a negation so that NaN, which fails every comparison, is reported too.
    if (!(v >= 0.0 && v <= 1.0))
        log_.warn("Audio", std::string(what) + " volume " + std::to_string(v) +
                               " is outside 0..1; clamped");
}

void AudioManager::set_sfx_volume(double v) {
    check_range("effect", v);
    // std::clamp would hand NaN straight back, so it is replaced by the default volume first.
    sfx_volume = std::isnan(v) ? 1.0 : std::clamp(v, 0.0, 1.0);
}

void AudioManager::set_music_volume(double v) {
    check_range("music", v);
    music_volume = std::isnan(v) ? 0.7 : std::clamp(v, 0.0, 1.0);
    if (audio_.is_music_playing()) audio_.set_music_volume_db(db(music_volume));
}

void AudioManager::set_master_muted(bool muted) {
    audio_.set_bus_mute(0, muted);
    // Sound coming on starts the track asked for while it was off (the scene that asked for it
    // does not ask again).
    if (!muted && save_.sound_enabled && !current_music_name_.empty() &&
        (started_music_name_ != current_music_name_ || !audio_.is_music_playing()))
        play_music(current_music_name_);
}

}  // namespace velk
