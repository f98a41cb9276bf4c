#pragma once
// What the run scene asks of the game's audio: a music track by name and sound effects with the
// throttle of each name. Through the game's `AudioManager` when there is one, else over the
// engine's `Audio` directly; silent without either. It keeps
// the names it was asked for, so tests read what a run would have played.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

class Services;
class Audio;

class RunAudio {
public:
    explicit RunAudio(Services& services);
    // Does nothing when that track already plays or no file of that name exists.
    void play_music(std::string_view name, double fade = 0.8);
    void play_sfx(std::string_view name, double pitch = 1.0, double volume_db = 0.0);

    const std::string& current_music() const { return music_; }
    const std::vector<std::string>& sfx_played() const { return sfx_; }

private:
    static constexpr size_t SFX_KEPT = 256;
    Services& services_;
    Audio* audio_ = nullptr;
    std::string music_;
    std::vector<std::string> sfx_;
    std::map<std::string, double, std::less<>> last_played_;
    double now() const;
};

}  // namespace velk
