#pragma once
// The profile store's writer: a thread of its own that serialises and writes the files handed
// to it, one at a time, so that a frame never waits for the disk. Each file waits at most once:
// a file handed again replaces its waiting version, so the newest content wins and a burst of
// requests, of several files in turn too, makes one write per file.
//
// The order files land in keeps what a crash may find consistent. A file handed again goes to
// the back, behind everything handed before it (a checkpoint after the profile it goes with),
// unless it `leads`: the profile, whose newest version takes the place of its waiting one, so
// that it is never behind what was handed after its older version. A checkpoint may so lag its
// profile, never run ahead of it.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/json.h"

namespace velk {

// What a file's text is made from, handed over by the frame and read on the writer's thread.
// The frame may fill it again once the writer holds no job of it (its `use_count` is 1).
struct TextSource {
    virtual ~TextSource() = default;
    virtual std::string text() const = 0;
    // What the file will hold, for reads before it lands (a job without `content`); nothing
    // for a text that is not JSON. Read on the frame thread while the writer may read it too.
    virtual std::optional<Json> value() const { return std::nullopt; }
};

class ProfileWriter {
public:
    struct Job {
        std::string path;
        bool remove = false;  // deletes the file and its twins instead of writing it
        bool append = false;  // adds the text at the file's end; never replaced by a later job
        bool owner_only = false;
        bool leads = false;   // a newer version takes the place of the waiting one (above)
        std::function<std::string()> text;    // the file's text, built on the writer's thread
        std::shared_ptr<const TextSource> source;  // or made from this, when set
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
        int64_t replaced = 0;    // jobs that a newer version of their file replaced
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
    std::vector<Job> queue_;  // keeps its room: handing a job over allocates nothing
    std::optional<Job> in_flight_;
    bool stop_ = false;
    bool failed_ = false;
    Stats stats_;
    std::thread thread_;  // last: started once everything above exists
};

}  // namespace velk
