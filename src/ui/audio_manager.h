#pragma once
// The game's one audio object: sound effects by name through a fixed pool of players with
// per-name throttles, one looping music track with fades in decibels, the click of every
// labelled button, and the effect and music volumes of the profile.
#include <map>
#include <memory>
#include <string>

#include "engine/media/audio.h"
#include "engine/signal.h"
#include "profile/profile_seams.h"

namespace velk {

class Services;
class SaveManager;
class SceneTree;
class SceneTreeTimer;
class Clock;
class Logger;
class Node;

class AudioManager : public AudioOutput {
public:
    static constexpr const char* SFX_DIR = "resources/sound";
    static constexpr const char* MUSIC_DIR = "resources/music";
    static constexpr int SFX_POOL_SIZE = 16;
    static constexpr uint64_t DEFAULT_THROTTLE_MS = 20;
    static constexpr double SILENT_DB = -80.0;
    static constexpr double CLICK_DB = -8.0;
    // The names that need more room between two plays than the default.
    static uint64_t throttle_ms(const std::string& name);

    // `tree` (may be null) lets the click reach every button and times the fades' midpoint.
    AudioManager(Audio& audio, SaveManager& save, const Clock& clock, Logger& log,
                 SceneTree* tree = nullptr);
    ~AudioManager() override;
    static std::unique_ptr<AudioManager> from_services(Services& services);

    void play_sfx(const std::string& sfx_name, double pitch = 1.0, double volume_db = 0.0);
    void play_music(const std::string& music_name, double fade_sec = 0.8);
    void stop_music(double fade_sec = 0.5);
    void set_sfx_volume(double v) override;
    void set_music_volume(double v) override;
    void set_master_muted(bool muted) override;

    double sfx_volume = 1.0;
    double music_volume = 0.7;
    const std::string& current_music_name() const { return current_music_name_; }

    // The click on one button (done for every button that enters the tree).
    void hook_button(Node* node);
    // The pool player that the last accepted effect went to (-1 before any).
    int last_player() const { return last_player_; }

private:
    Sound sound_for(const std::string& name);
    Music music_for(const std::string& name);
    void swap_in(const Music& m, double fade);
    void click();
    double db(double v) const { return linear_to_db(v); }
    void check_range(const char* what, double v);

    Audio& audio_;
    SaveManager& save_;
    const Clock& clock_;
    Logger& log_;
    SceneTree* tree_;
    std::map<std::string, uint64_t, std::less<>> last_play_;
    std::map<std::string, Sound, std::less<>> sounds_;
    std::map<std::string, Music, std::less<>> tracks_;
    std::string current_music_name_;
    // The track last started on the player; differs from the one asked for when the request
    // came while sound was off.
    std::string started_music_name_;
    std::shared_ptr<SceneTreeTimer> swap_timer_;
    int last_player_ = -1;
    Lifetime lifetime_;
    ScopedConnection node_added_;
};

}  // namespace velk
