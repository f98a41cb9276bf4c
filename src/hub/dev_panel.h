#pragma once
// The developer panel of development builds: a hidden "DEV" button of the entity tab, shown by
// taps on the figure under a developer's player name, opens a list of knobs that put the
// profile, the backend, the cloud test doubles, the banners and the weekly speedrun into the
// states a developer wants to try. A release build compiles none of this.
#if VELK_DEV_ENVIRONMENT

#include <array>
#include <functional>
#include <string>

#include "engine/json.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"

namespace velk {

class HubScreen;
class Services;

namespace hub {

inline constexpr std::array<const char*, 3> DEV_PLAYER_NAMES = {"Rovq-Mendal", "Wuzn-Parel", "Kexam"};
inline constexpr double DEV_TAP_WINDOW = 5.0;
inline constexpr int DEV_TAPS_NEEDED = 10;

// The taps that count toward the button: ten on the figure, each less than five seconds after
// the one before; one for the quickest name. The window runs only on the entity tab.
class DevReveal {
public:
    // A tap that met the other conditions (tab, figure, press, environment) under this name;
    // true when the button is to show now.
    bool tap(const std::string& player_name);
    // The entity tab's frame time.
    void tick(double dt);
    int count() const { return count_; }
    double timer() const { return timer_; }

private:
    int count_ = 0;
    double timer_ = 0.0;
};
bool is_dev_player_name(const std::string& name);

// The weight a made-up summary is given: whole absolute, and per profile record
// sims x 100 + hell_max x 50.
int64_t fake_weight(const Json& summary);
// The two made-up pairs of the cloud conflict test, for `now` (Unix seconds): {cloud, device}.
std::pair<Json, Json> fake_conflict_summaries(bool with_ascension, int64_t now);

}  // namespace hub

// The panel's list, inside the hub's popup.
class DevPanel : public VBoxContainer {
public:
    DevPanel(HubScreen& hub, Services& services);
    // The knob whose text is `text`, or null.
    Button* knob(const std::string& text) const;

private:
    enum class After { Stay, Close, Reopen };
    Button* add_knob(const std::string& text, std::function<void()> act, After after = After::Stay);
    void title(const std::string& text);
    void build();
    void message(const std::string& text);
    void speedrun_try(const std::string& variant, bool altered);
    void test_cloud_conflict(bool with_ascension);
    void reload_hub();
    void start_run();
    void add_endergy(double amount);

    HubScreen& hub_;
    Services& services_;
    VBoxContainer* list_ = nullptr;
};

}  // namespace velk

#endif  // VELK_DEV_ENVIRONMENT
