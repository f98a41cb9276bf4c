#pragma once
// The desktop stand-in of the phone's game services. Its cloud is a folder of the player's
// choosing: two game folders pointed at one cloud folder behave like two devices on one
// account. Answers come after a latency of scene-tree time; tests script them per request kind
// (late, refused, never, an empty load followed by a conflict, a conflict instead). As the
// phone's services do, a save over a copy that another device wrote since this one last read
// or wrote it is answered by a conflict instead of replacing that copy.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/data_dir.h"
#include "platform/game_services.h"

namespace velk {

class Services;

class DesktopGameServices : public GameServices {
public:
    // `game_services.json` in the data folder: {"cloud_folder": "/path", "device_name": "..."}.
    static constexpr const char* SETTINGS_FILE = "game_services.json";

    enum class Request { Query, SignIn, Save, Load, List, Unlock };
    struct Scripted {
        enum class Kind { Normal, Refuse, Never, EmptyThenConflict, Conflict };
        Scripted(Kind k = Kind::Normal, double delay = -1.0, std::optional<Snapshot> other = {})
            : kind(k), delay_s(delay), conflicting(std::move(other)) {}
        Kind kind = Kind::Normal;
        double delay_s = -1.0;  // below 0: `latency_s`
        // The conflicting snapshot of a conflict (a save conflict defaults to the one sent).
        std::optional<Snapshot> conflicting;
    };

    // With the cloud folder of the settings file; nullptr when none is set (no services).
    static std::unique_ptr<DesktopGameServices> from_settings(Services& services);
    // Over a given cloud folder (tests pass a MemoryDataDir).
    DesktopGameServices(Services& services, std::unique_ptr<DataDir> cloud,
                        std::string device_name = "Desktop");

    bool start(std::string& error) override;
    void query_signed_in() override;
    void sign_in() override;
    void save_snapshot(const std::string& name, const std::string& description,
                       const std::string& content, int64_t played_time_ms,
                       int64_t progress_value) override;
    void load_snapshot(const std::string& name) override;
    void list_snapshots() override;
    void unlock_achievement(const std::string& console_id) override;
    void show_achievements() override;

    // The next request of this kind gets this answer instead of the normal one.
    void script(Request request, Scripted answer);
    double latency_s = 0.05;
    bool signed_in = true;  // what the sign-in answers
    bool start_fails = false;
    double server_clock_offset_s = 0.0;  // how far the server's stamps lie from this clock
    int requests(Request r) const;
    DataDir& cloud() { return *cloud_; }

    static constexpr const char* ACHIEVEMENTS_FILE = "achievements.json";

private:
    Scripted take(Request r);
    void later(double delay_s, std::function<void()> fn);
    std::optional<Snapshot> read_snapshot(const std::string& name);
    std::vector<SnapshotMeta> read_listing();
    // The stored file of a snapshot as it stands; "" when there is none.
    std::string stored_version(const std::string& name);

    Services& services_;
    std::unique_ptr<DataDir> cloud_;
    std::string device_name_;
    std::map<Request, std::deque<Scripted>> scripts_;
    std::map<Request, int> counts_;
    // Per snapshot, the stored file as this device last read or wrote it ("" for none).
    std::map<std::string, std::string> seen_;
    Lifetime lifetime_;
};

}  // namespace velk
