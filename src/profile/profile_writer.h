#pragma once
// The profile store's writer: a thread of its own that serialises and writes the files handed
// to it, one at a time, so that a frame never waits for the disk. Files land in the order they
// were handed; a file handed again while it is the last one waiting replaces that version, so
// the newest content wins and a burst of requests makes one write.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/json.h"

namespace velk {

class ProfileWriter {
public:
    struct Job {
        std::string path;
        bool remove = false;  // deletes the file and its twins instead of writing it
        bool append = false;  // adds the text at the file's end; never replaced by a later job
        bool owner_only = false;
        std::function<std::string()> text;    // the file's text, built on the writer's thread
        std::shared_ptr<const Json> content;  // what the file will hold, for reads before then
    };
    // Each runs on the writer's thread; `write` answers whether the text became the file.
    using WriteFn = std::function<bool(const std::string& path, const std::string& text,
                                       bool owner_only)>;
    using RemoveFn = std::function<void(const std::string& path)>;
    using AppendFn = std::function<bool(const std::string& path, const std::string& text)>;

    ProfileWriter(WriteFn write, RemoveFn remove, AppendFn append = {});
    ~ProfileWriter();  // finishes every job handed first
    ProfileWriter(const ProfileWriter&) = delete;
    ProfileWriter& operator=(const ProfileWriter&) = delete;

    void submit(Job job);
    // Waits until every job handed so far is done; false when one failed since the last flush.
    bool flush();
    // No failure since the last flush.
    bool healthy() const;
    // The newest version of `path` handed and not yet done (queued or being written).
    std::optional<Job> pending(const std::string& path) const;
    // Whether that newest version removes the file; nothing when none waits. Copies nothing.
    std::optional<bool> pending_removal(std::string_view path) const;

    struct Stats {
        int64_t handed = 0;      // jobs submitted
        int64_t done = 0;        // jobs carried out (a replaced job never is)
        int64_t failed = 0;
        double busy_seconds = 0;  // wall time spent serialising and writing
    };
    Stats stats() const;

private:
    void run();

    WriteFn write_;
    RemoveFn remove_;
    AppendFn append_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<Job> queue_;
    std::optional<Job> in_flight_;
    bool stop_ = false;
    bool failed_ = false;
    Stats stats_;
    std::thread thread_;  // last: started once everything above exists
};

}  // namespace velk
