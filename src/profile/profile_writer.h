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
//
// A write that fails (a full or read-only folder) is not lost: the job keeps its place and is
// tried again after a pause that doubles from `RetryTimes::first` up to `RetryTimes::most`, and
// at every flush. Its file's newer versions replace it as usual. A failed profile holds back
// everything handed after it (a checkpoint must not run ahead of it); another failed file holds
// back nothing.
#include <atomic>
#include <chrono>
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

// Seconds between the attempts of a failed write: the first pause, doubled at each failed
// round up to the longest.
struct WriteRetryTimes {
    double first = 0.25;
    double most = 5.0;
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

    using RetryTimes = WriteRetryTimes;
    ProfileWriter(WriteFn write, RemoveFn remove, AppendFn append = {}, RetryTimes retry = {});
    // Writes every job handed first that has not failed; one that waits after a failed write is
    // given up (flush first for a last try): the files on the disk stay as they were.
    ~ProfileWriter();
    ProfileWriter(const ProfileWriter&) = delete;
    ProfileWriter& operator=(const ProfileWriter&) = delete;

    void submit(Job job);
    // Tries every job handed so far now, failed ones included, and waits until each is done or
    // has failed once more (a job held back by a failed profile waits with it); false when one
    // still waits after a failed write. It never waits for a folder that refuses writes.
    bool flush();
    // No job waits after a failed write. Lock-free: the frame may ask it every frame.
    bool healthy() const { return !failing_.load(std::memory_order_acquire); }
    // The newest version of `path` handed and not yet done (queued, being written, or waiting
    // for its retry).
    std::optional<Job> pending(const std::string& path) const;
    // Whether that newest version removes the file; nothing when none waits. Copies nothing.
    std::optional<bool> pending_removal(std::string_view path) const;

    struct Stats {
        int64_t handed = 0;      // jobs submitted
        int64_t done = 0;        // jobs carried out (a replaced job never is)
        int64_t replaced = 0;    // jobs that a newer version of their file replaced
        int64_t failed = 0;       // attempts that failed (a job tried again counts again)
        double busy_seconds = 0;  // wall time spent serialising and writing
    };
    Stats stats() const;

private:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        Job job;
        bool in_flight = false;
        bool failed = false;  // its last attempt failed; a newer version of its file inherits it
        uint64_t tried = 0;   // the round of its last attempt
    };
    void run();
    // The entry to try next, or -1: a failed one once per round, nothing behind a failed
    // profile that has had its try this round.
    int next_due() const;
    // Every entry has landed or had its try in `round` or later.
    bool settled(uint64_t round) const;
    // Takes the in-flight entry's result; `finished` receives the job to free off the lock.
    void finish(bool ok, std::optional<Job>& finished);

    WriteFn write_;
    RemoveFn remove_;
    AppendFn append_;
    const RetryTimes retry_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<Entry> queue_;  // keeps its room: handing a job over allocates nothing
    // Each round tries each failed entry once: one begins when the pause after a failure ends
    // and at every flush.
    uint64_t round_ = 1;
    double pause_ = 0;                           // seconds of the pause now running
    std::optional<Clock::time_point> retry_at_;  // when the next round begins, after a failure
    std::atomic<bool> failing_ = false;
    bool stop_ = false;
    Stats stats_;
    std::thread thread_;  // last: started once everything above exists
};

}  // namespace velk
