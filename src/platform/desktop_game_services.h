#pragma once
// The desktop stand-in of the phone's game services. Its cloud is a folder of the player's
// choosing: two game folders pointed at one cloud folder behave like two devices on one
// account. Answers come after a latency of scene-tree time; tests script them per request kind
// (late, refused, never, an empty load followed by a conflict, a conflict instead). As the
// phone's services do, a save over a copy that another device wrote since this one last read
// or wrote it is answered by a conflict instead of replacing that copy.
// As on the phone, the cloud folder is read, parsed and written off the frame: a worker thread
// of its own does each request's file work in the order asked, and the answer is handed over on
// the main thread when its latency is up, at the first frame the work is done by then, and at
// most ANSWER_WAIT_MAX later (then the frame waits for it). Answers keep their order.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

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
    // Lets the file work asked for finish (a save asked is a save written), then joins.
    ~DesktopGameServices() override;
    DesktopGameServices(const DesktopGameServices&) = delete;
    DesktopGameServices& operator=(const DesktopGameServices&) = delete;

    // How long past its latency an answer waits for its file work before the frame waits.
    static constexpr double ANSWER_WAIT_MAX = 0.25;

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
    // The cloud folder, once the file work asked for so far is done (what a test writes there
    // lands after the requests it made before).
    DataDir& cloud();

    static constexpr const char* ACHIEVEMENTS_FILE = "achievements.json";

private:
    // What this device knows of a stored file without reading it again: its size and hash.
    struct Version {
        size_t size = 0;
        uint64_t hash = 0;
        bool operator==(const Version&) const = default;
    };
    struct Answer {
        std::shared_future<void> work;  // the request's file work
        std::function<void()> emit;
        uint64_t due_ms = 0;
    };

    Scripted take(Request r);
    // Queues `work` on the worker; the future is ready once it ran.
    std::shared_future<void> on_worker(std::function<void()> work);
    // `emit` on the main thread `delay_s` from now (below 0: `latency_s`), once `work` is done.
    void later(double delay_s, std::shared_future<void> work, std::function<void()> emit);
    void later(double delay_s, std::function<void()> emit) { later(delay_s, {}, std::move(emit)); }
    void deliver_due();
    void worker_loop();

    // ---- Worker only: the cloud folder and what this device knows of it
    // `version`, when given: the stored file's (none when there is no file), parsed or not.
    std::optional<Snapshot> read_snapshot(const std::string& name,
                                          std::optional<Version>* version = nullptr);
    std::vector<SnapshotMeta> read_listing();

    Services& services_;
    std::unique_ptr<DataDir> cloud_;
    std::string device_name_;
    std::map<Request, std::deque<Scripted>> scripts_;
    std::map<Request, int> counts_;
    // Per snapshot, the stored file as this device last read or wrote it (none: no file).
    std::map<std::string, std::optional<Version>> seen_;

    // ---- Main thread: answers whose latency is up, in order
    std::deque<Answer> due_;
    Connection due_poll_;  // on the tree's frame while an answer waits for its work
    Lifetime lifetime_;

    std::mutex jobs_mutex_;
    std::condition_variable jobs_cv_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    bool idle_ = true;
    std::condition_variable idle_cv_;
    std::thread worker_;
};

}  // namespace velk
