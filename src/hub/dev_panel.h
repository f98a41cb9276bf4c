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

class HubPort;
class Lifetime;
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
    // What the panel asks of the hub beyond its port; the hub fills them as it opens the panel.
    struct Seams {
        std::function<void()> reopen;                         // the panel again, fresh
        std::function<void(const std::string&)> message;      // a message in the hub's popup
        std::function<void()> rebuild;                        // the hub built again
        std::function<void()> reset_confirm;                  // the profile reset's question
        std::function<void()> icloud_diag;                    // the simulated iCloud's report
        std::function<void()> metacoin_counter;               // the metacoin counter again
        // The cloud conflict dialog over two summaries; empty without the cloud part.
        std::function<void(const Json& cloud, const Json& device, const std::string& device_name,
                           std::function<void()> use_cloud, std::function<void()> use_device)>
            conflict;
        Lifetime* restore_life = nullptr;  // one cloud restore answer waited for at a time
    };
    DevPanel(HubPort& hub, Services& services, Seams seams);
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

    HubPort& hub_;  // the panel stands in the hub's popup: the hub outlives it
    Services& services_;
    Seams seams_;
    VBoxContainer* list_ = nullptr;
};

}  // namespace velk

#endif  // VELK_DEV_ENVIRONMENT
