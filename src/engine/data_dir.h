#pragma once
// The per-user data folder. Every name is relative to the folder; a name that would leave it
// (absolute, "..", a NUL, a backslash) is refused and logged, whoever built it.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log.h"

namespace velk {

struct WriteOptions {
    // The file holds a secret. The disk folder makes every file owner-only whatever this says;
    // the in-memory one records it, so tests see which files hold secrets.
    bool owner_only = false;
    bool durable = false;  // flushed to the disk before the call returns
};

// The most a read takes in, by kind of file: a larger file reads as unreadable, so a huge or
// endless one (a device behind a link) cannot run the game out of memory.
struct ReadLimit {
    static constexpr size_t SETTINGS = size_t{1} << 20;  // settings files and small records
    static constexpr size_t IMAGE = size_t{16} << 20;    // cached pictures
    static constexpr size_t PROFILE = size_t{64} << 20;  // saves, checkpoints, logs, copies
};

class DataDir {
public:
    virtual ~DataDir() = default;

    // The content of a plain file of at most `max_bytes`; nullopt when it is missing, larger, or
    // not a plain file (a link, a pipe, a device, a folder), which is refused and logged.
    virtual std::optional<std::string> read(std::string_view name,
                                            size_t max_bytes = ReadLimit::PROFILE) = 0;
    // Replaces the file's content; false on any failure (nothing partial is reported as done).
    virtual bool write(std::string_view name, std::string_view data, WriteOptions opts = {}) = 0;
    virtual bool append(std::string_view name, std::string_view data) = 0;
    // Replaces `to` if it exists.
    virtual bool rename(std::string_view from, std::string_view to) = 0;
    virtual bool remove(std::string_view name) = 0;
    virtual bool exists(std::string_view name) = 0;
    // File names directly inside the sub-folder `dir` ("" for the folder itself).
    virtual std::vector<std::string> list(std::string_view dir = "") = 0;
    // Seconds since 1970 UTC.
    virtual std::optional<int64_t> modified_time(std::string_view name) = 0;
    virtual std::optional<int64_t> size(std::string_view name) = 0;
    virtual bool make_dir(std::string_view dir) = 0;
    // Makes earlier renames in the folder durable.
    virtual bool sync() = 0;
    // Makes an existing file readable and writable by its owner only (a renamed copy keeps the
    // mode it had). This default rewrites the file; folders with modes do it in place.
    virtual bool make_owner_only(std::string_view name);

    // Relative, non-empty, made of plain segments separated by "/".
    static bool is_safe_name(std::string_view name);
};

// A real folder on the disk.
class FsDataDir : public DataDir {
public:
    FsDataDir(std::string root, Logger& log);
    const std::string& root() const { return root_; }

    std::optional<std::string> read(std::string_view name,
                                    size_t max_bytes = ReadLimit::PROFILE) override;
    bool write(std::string_view name, std::string_view data, WriteOptions opts = {}) override;
    bool append(std::string_view name, std::string_view data) override;
    bool rename(std::string_view from, std::string_view to) override;
    bool remove(std::string_view name) override;
    bool exists(std::string_view name) override;
    std::vector<std::string> list(std::string_view dir = "") override;
    std::optional<int64_t> modified_time(std::string_view name) override;
    std::optional<int64_t> size(std::string_view name) override;
    bool make_dir(std::string_view dir) override;
    bool sync() override;
    bool make_owner_only(std::string_view name) override;

    // A full path for `name`, or nullopt (logged) when the name is refused.
    std::optional<std::string> resolve(std::string_view name);

private:
    // Makes the folder that holds `path` unless this object already made or found it: a write
    // asks the file system for its folders once, not at every save.
    void ensure_parent(const std::string& path, bool again = false);

    std::string root_;
    Logger& log_;
    std::mutex dirs_mutex_;  // the writer thread and the frame both write
    std::set<std::string> dirs_made_;
};

// An in-memory folder for tests, with injectable failures.
class MemoryDataDir : public DataDir {
public:
    explicit MemoryDataDir(Logger* log = nullptr) : log_(log) {}

    std::optional<std::string> read(std::string_view name,
                                    size_t max_bytes = ReadLimit::PROFILE) override;
    bool write(std::string_view name, std::string_view data, WriteOptions opts = {}) override;
    bool append(std::string_view name, std::string_view data) override;
    bool rename(std::string_view from, std::string_view to) override;
    bool remove(std::string_view name) override;
    bool exists(std::string_view name) override;
    std::vector<std::string> list(std::string_view dir = "") override;
    std::optional<int64_t> modified_time(std::string_view name) override;
    std::optional<int64_t> size(std::string_view name) override;
    bool make_dir(std::string_view) override { return true; }
    bool sync() override { return true; }
    bool make_owner_only(std::string_view name) override;

    struct File {
        std::string data;
        int64_t mtime = 0;
        bool owner_only = false;
    };
    std::map<std::string, File, std::less<>> files;
    int64_t now = 0;            // the modification time given to writes
    bool fail_writes = false;   // every write, append and rename fails (a read-only folder)
    // As a full folder: a write makes or empties its file, then fails; appends fail.
    bool full = false;
    bool fail_renames = false;  // renames fail
    int writes = 0;             // successful writes, for tests that count disk traffic

private:
    bool check(std::string_view name);
    Logger* log_;
    std::mutex mutex_;  // a read off the frame may meet the frame's writes
};

// Creates `path` and its parents with the given mode; true when it exists afterwards.
bool make_dirs(const std::string& path, unsigned mode = 0700);

}  // namespace velk
