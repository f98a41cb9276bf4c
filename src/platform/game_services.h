#pragma once
// The platform's game services as the cloud-save sync uses them: sign-in, saved-game snapshots
// and achievements. Every request is answered later, on the main thread, through the signals;
// an answer may come late, twice for one load (nothing, then a conflict) or never.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/signal.h"

namespace velk {

struct SnapshotMeta {
    std::string unique_name;
    int64_t progress_value = 0;
    int64_t last_modified_ms = 0;  // Unix milliseconds
    int64_t played_time_ms = 0;
    std::string device_name;
    std::string description;
};

struct Snapshot {
    std::string content;               // the bytes as saved
    std::optional<SnapshotMeta> meta;  // none when the platform reported no metadata
};

class GameServices {
public:
    virtual ~GameServices() = default;

    // Starts the services; false (with `error`) means there are none on this device.
    virtual bool start(std::string& error) = 0;
    // Asks whether the player is signed in; answered by `authenticated`.
    virtual void query_signed_in() = 0;
    // The platform's own sign-in flow; answered by `authenticated`.
    virtual void sign_in() = 0;
    // Answered by `saved`, or by `conflict` with the origin "SAVE".
    virtual void save_snapshot(const std::string& name, const std::string& description,
                               const std::string& content, int64_t played_time_ms,
                               int64_t progress_value) = 0;
    // Without creating a missing snapshot; answered by `loaded`, or by `conflict`.
    virtual void load_snapshot(const std::string& name) = 0;
    // Every snapshot's metadata, read afresh from the server; answered by `listed`.
    virtual void list_snapshots() = 0;
    // Answered by `achievement_unlocked`.
    virtual void unlock_achievement(const std::string& console_id) = 0;
    virtual void show_achievements() = 0;

    Signal<bool> authenticated;
    Signal<bool, std::string, std::string> saved;  // ok, name, description
    Signal<std::optional<Snapshot>> loaded;
    Signal<std::vector<SnapshotMeta>> listed;
    // origin ("SAVE" for a conflict met while saving), the server's and the conflicting snapshot
    Signal<std::string, std::optional<Snapshot>, std::optional<Snapshot>> conflict;
    Signal<bool, std::string> achievement_unlocked;  // unlocked, console id
};

}  // namespace velk
