#pragma once
// The hub's side of the cloud copy of the save: the manual save and load and the achievements
// button of the options tab, the one-line status under them, the wiring that starts the cloud
// check when the hub opens, the result messages, and the opening of the conflict dialog. The
// cloud work itself is `PlayGamesManager`'s; this only calls it, listens and tells the player.
//
//   hub.cloud_sync()._on_cloud_save(); // what the options tab's "Save to cloud" button does
#include <functional>
#include <string>

#include "engine/json.h"
#include "engine/math.h"
#include "engine/node.h"
#include "engine/signal.h"
#include "hub/hub_port.h"

namespace velk {

class Label;
class PlayGamesManager;
class Achievements;
class SaveManager;
class Services;
class VBoxContainer;

// The one message that crosses a reload of the hub scene. It lives beside the services, not in a
// hub, so the next hub finds it; nothing saves it.
struct CloudMessageCarry {
    std::string key;
};

class CloudSync {
public:
    // `status_label`: the options tab's status line while it stands, else null.
    CloudSync(HubPort& hub, std::function<Label*()> status_label);
    ~CloudSync();
    CloudSync(const CloudSync&) = delete;
    CloudSync& operator=(const CloudSync&) = delete;

    // The status line of the panel (or of whoever built one): a key and its colour.
    struct StatusLine {
        std::string key;
        Color color;
        bool operator==(const StatusLine&) const = default;
    };
    static constexpr Color STATUS_GREEN{0.4, 0.9, 0.4, 1};
    static constexpr Color STATUS_ORANGE{0.9, 0.6, 0.3, 1};
    static constexpr Color STATUS_GREY{0.75, 0.75, 0.75, 1};
    static StatusLine _android_cloud_status(bool checking, bool available, bool check_failed);
    StatusLine status_line() const;

    // ---- The status line: the options tab's label (`status_label`)
    void _update_cloud_status_label();

    // ---- The manual actions
    void _on_cloud_save();
    void _on_cloud_load();
    void _on_achievements_pressed();
    void _on_achievements_ui_unavailable();

    // ---- Start-up wiring and events (connected once per hub)
    void _setup_cloud_sync();
    void _maybe_startup_cloud_check();
    void _on_cloud_auth_changed(bool authenticated);
    void _on_startup_cloud_result(const std::string& state);
    void _on_cloud_conflict_detected(const Json& cloud, const Json& local, const std::string& device);
    void _on_cloud_remote_changed();
    void _on_keep_cloud_chosen();
    void _on_keep_device_chosen();

    // A message popup: an empty title, the text in yellow, and Return.
    void _show_cloud_message(const std::string& text);
    // Keeps `msg_key` for the next hub and loads the hub scene anew.
    void _reload_title_with_message(const std::string& msg_key);
    // The message waiting for the next hub ("" for none).
    std::string& _pending_cloud_msg();

    // Ends every connection to the global objects (the hub is leaving).
    void disconnect();

private:
    // Signs in first when needed, then `then`; a refusal shows `refused_key`.
    void signed_in_then(const std::string& refused_key, std::function<void()> then);
    std::string _cloud_unavailable_msg() const;
    bool on_ios() const;
    std::string t(const std::string& key) const;
    void _on_cloud_save_result(bool success);
    void _on_cloud_load_result(bool success);
    void _on_device_kept_result(bool success);
    void _on_cloud_restored(bool success);

    HubLink hub_;
    std::function<Label*()> status_label_;
    Services& services_;
    SaveManager& save_;
    PlayGamesManager* cloud_ = nullptr;
    Achievements* achievements_ = nullptr;
    bool connected_ = false;
    // A manual save is under way, and it met a copy ahead of this device's (the dialog is up).
    bool save_pending_ = false, save_met_conflict_ = false;
    // Each one-shot answer has its own lifetime, so connecting it again drops the earlier one.
    Lifetime life_, sign_in_life_, save_result_life_, load_result_life_, kept_life_,
        restored_life_;
};

}  // namespace velk
