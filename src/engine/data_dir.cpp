/*
 * Two stores keep named files behind one interface, `FsDataDir` on the disk and `MemoryDataDir` in
 * a map, and both judge names with `is_safe_name`. On the disk a name goes through `resolve` to a
 * full path, is opened without following a link at its end, and is checked on the open descriptor
 * before data moves. Writes first make the parent folder, remembered in `dirs_made_` under a
 * mutex, and leave the file with mode 0600. Constructing the disk store also takes group and other
 * rights off files already there. The memory store holds one mutex for each call and uses public
 * switches to imitate a read-only folder, a full one or failing renames.
 */
#include "engine/data_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace velk {

// Splits the name at each "/" and tests every segment, so "saves/a.json" passes while "a//b",
// "a/../b" and "./a" fail. It works on the text alone and never asks the file system.
bool DataDir::is_safe_name(std::string_view name) {
    if (name.empty() || name.size() > 512) return false;
    if (name.front() == '/') return false;
    size_t start = 0;
    // The bound is `<=` so that a trailing slash is caught: for "a/" the second round starts at 2,
    // the size of the name, finds an empty segment and refuses it.
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        std::string_view seg =
            name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (seg.empty() || seg == "." || seg == "..") return false;
        // The cast matters where `char` is signed: the bytes of a UTF-8 letter such as "é" would
        // be negative, count as below 0x20 and get the name refused.
        for (char c : seg)
            if (c == '\0' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

// An empty file still counts as read, since the optional holds an empty string. A file over the
// default read limit gives false and is left as it was.
bool DataDir::make_owner_only(std::string_view name) {
    auto text = read(name);
    return text && write(name, *text, {.owner_only = true, .durable = true});
}

// Makes one level per round: "/a/b" tries "/a", then "/a/b". The search starts one past the last
// slash, so the leading "/" is never taken as an empty folder name.
bool make_dirs(const std::string& path, unsigned mode) {
    if (path.empty()) return false;
    std::string cur;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        cur = path.substr(0, pos);
        if (cur.empty()) continue;
        // An existing entry is no failure here, whether it was there before or another thread has
        // just made it.
        if (::mkdir(cur.c_str(), mode) != 0 && errno != EEXIST) return false;
    }
    // EEXIST is also the answer when a plain file has the name, so only this last check tells that
    // the whole path is a folder.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ---- FsDataDir

namespace {
// Takes the group's and others' rights off every plain file under the open folder `dir`, and
// under its plain sub-folders down to `depth` more levels; links are never followed. Answers
// how many files it changed.
int tighten_files(int dir, int depth) {
    // From here the stream owns `dir`, and `closedir` closes it; when `fdopendir` fails the
    // descriptor is still ours to close. Either way the caller must not use `dir` again.
    DIR* d = ::fdopendir(dir);
    if (!d) {
        ::close(dir);
        return 0;
    }
    int changed = 0;
    while (dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        struct stat st {};
        if (::fstatat(::dirfd(d), n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            // With the constructor's depth of 3, files in "a/b/c" are reached, while those in
            // "a/b/c/d" are left alone.
            if (depth <= 0) continue;
            int sub = ::openat(::dirfd(d), n.c_str(),
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) changed += tighten_files(sub, depth - 1);
            continue;
        }
        if (!S_ISREG(st.st_mode) || (st.st_mode & 077) == 0) continue;
        // Opened without following a link and checked again: the name may have changed since.
        int fd = ::openat(::dirfd(d), n.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat now {};
        // The mask only removes rights: 0644 becomes 0600 and 0755 becomes 0700, while an owner's
        // missing write right stays missing. Both the check and the change use the descriptor, so
        // they concern the same file.
        if (::fstat(fd, &now) == 0 && S_ISREG(now.st_mode) && (now.st_mode & 077) != 0 &&
            ::fchmod(fd, now.st_mode & 0700) == 0)
            ++changed;
        ::close(fd);
    }
    ::closedir(d);
    return changed;
}
}  // namespace

// Trailing slashes are trimmed because `resolve` adds its own: "/data//" becomes "/data", while a
// lone "/" is kept.
FsDataDir::FsDataDir(std::string root, Logger& log) : root_(std::move(root)), log_(log) {
    while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
    // Files written are owner-only, but one left readable by others (an older version, a copy
    // put there by hand) would stay so for as long as nothing rewrites it.
    int dir = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that does not exist yet is no error: the first write makes it through
    // `ensure_parent`.
    if (dir < 0) return;
    if (int n = tighten_files(dir, 3); n > 0)
        log_.info("Files", "made " + std::to_string(n) + " file(s) of the data folder owner-only");
}

std::optional<std::string> FsDataDir::resolve(std::string_view name) {
    if (!is_safe_name(name)) {
        // Only the first 80 bytes of the name are logged, so an overlong one does not fill the
        // log.
        log_.error("Files", "refused a file name outside the data folder: \"" +
                                std::string(name.substr(0, 80)) + "\"");
        return std::nullopt;
    }
    return root_ + "/" + std::string(name);
}

std::optional<std::string> FsDataDir::read(std::string_view name, size_t max_bytes) {
    auto path = resolve(name);
    if (!path) return std::nullopt;
    // Never blocks on a pipe and never follows a link at the end, as the writes do.
    int fd = ::open(path->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP || errno == ENXIO)
            log_.error("Files", "refused to read through a link or a special file: " + *path);
        return std::nullopt;
    }
    struct stat st {};
    // Opening a folder or a pipe for reading can succeed, so the kind of file is checked on the
    // descriptor before the first byte is read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        log_.error("Files", "refused to read through a link or a special file: " + *path);
        ::close(fd);
        return std::nullopt;
    }
    auto too_large = [&] {
        log_.error("Files", "refused a file larger than " + std::to_string(max_bytes) +
                                " bytes: " + *path);
        ::close(fd);
        return std::nullopt;
    };
    // Checked before `reserve`, so the memory set aside for the file stays within `max_bytes` too.
    if (static_cast<uint64_t>(st.st_size) > max_bytes) return too_large();
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::string out;
    out.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            // A signal that interrupts the read before any data arrives is not a failure; the read
            // is tried again.
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        // A file that grows while it is read is held to the same bound.
        if (out.size() + static_cast<size_t>(n) > max_bytes) return too_large();
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

namespace {
// One `write` may take only part of the data, so the rest is sent in further rounds. Empty data
// succeeds without a call.
bool write_all(int fd, std::string_view data) {
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

std::string parent_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// A rename changes the folder's entries, not the file's data, so the folder itself has to be
// flushed for it to last.
bool fsync_dir(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Opens `path` for writing without following a link at its end; a name that is not a plain
// file (a link, a pipe, a device, a folder) is refused, so a write never lands elsewhere.
int open_regular_for_write(const std::string& path, int flags, mode_t mode, Logger& log) {
    // `flags` adds to the fixed set: `append` passes O_APPEND, `write` passes 0. Truncation is
    // left to the caller, after the check below. O_NONBLOCK makes a pipe with no reader fail at
    // once with ENXIO instead of hanging the caller. `mode` applies only to a file created here.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | flags,
                    mode);
    if (fd < 0) {
        if (errno == ELOOP || errno == ENXIO || errno == EISDIR)
            log.error("Files", "refused to write through a link or a special file: " + path);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        log.error("Files", "refused to write through a link or a special file: " + path);
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The caller owns the descriptor, which is back in blocking mode, so `write_all` need not deal
    // with EAGAIN.
    return fd;
}
}  // namespace

// `again` skips the remembered answer and asks the file system anew.
void FsDataDir::ensure_parent(const std::string& path, bool again) {
    const std::string dir = parent_of(path);
    std::lock_guard lock(dirs_mutex_);
    if (!again && dirs_made_.count(dir)) return;
    // Only success is remembered, so a folder that could not be made is tried again at the next
    // write.
    if (make_dirs(dir)) dirs_made_.insert(dir);
}

// Replaces the content in place. If a step after the truncation fails, the file may be left empty
// or short though the answer is false; a caller that needs the old content must keep it under
// another name until the write succeeds.
bool FsDataDir::write(std::string_view name, std::string_view data, WriteOptions opts) {
    auto path = resolve(name);
    if (!path) return false;
    ensure_parent(*path);
    // Every file of the folder is the player's alone, secret or not: one rule, no file forgotten.
    // Emptied only once it is known to be a plain file.
    int fd = open_regular_for_write(*path, 0, 0600, log_);
    // O_CREAT makes the file but not its folders, so ENOENT here points to a missing parent even
    // though `dirs_made_` may still list it.
    if (fd < 0 && errno == ENOENT) {
        // The folder went away since it was made: made again, once.
        ensure_parent(*path, true);
        fd = open_regular_for_write(*path, 0, 0600, log_);
    }
    if (fd < 0) return false;
    // A file that existed before keeps its mode through O_CREAT; tighten it.
    if (::fchmod(fd, 0600) != 0) {
        ::close(fd);
        return false;
    }
    bool ok = ::ftruncate(fd, 0) == 0 && write_all(fd, data);
    if (ok && opts.durable) ok = ::fsync(fd) == 0;
    // Some file systems report a failed write only at close, so its result counts as well.
    if (::close(fd) != 0) ok = false;
    return ok;
}

bool FsDataDir::append(std::string_view name, std::string_view data) {
    auto path = resolve(name);
    if (!path) return false;
    int fd = open_regular_for_write(*path, O_APPEND, 0600, log_);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, 0600) == 0 && write_all(fd, data);
    if (::close(fd) != 0) ok = false;
    return ok;
}

// Both names are resolved before either is judged, so two bad names are both logged.
bool FsDataDir::rename(std::string_view from, std::string_view to) {
    auto a = resolve(from), b = resolve(to);
    if (!a || !b) return false;
    return ::rename(a->c_str(), b->c_str()) == 0;
}

bool FsDataDir::remove(std::string_view name) {
    auto path = resolve(name);
    if (!path) return false;
    return ::unlink(path->c_str()) == 0;
}

// A refused name is simply absent here, without a log line. A folder answers true as well.
bool FsDataDir::exists(std::string_view name) {
    if (!is_safe_name(name)) return false;
    struct stat st {};
    return ::stat((root_ + "/" + std::string(name)).c_str(), &st) == 0;
}

std::vector<std::string> FsDataDir::list(std::string_view dir) {
    std::string path = root_;
    if (!dir.empty()) {
        auto p = resolve(dir);
        if (!p) return {};
        path = *p;
    }
    std::vector<std::string> out;
    DIR* d = ::opendir(path.c_str());
    if (!d) return out;
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        // Only what a read would take: plain files, not links to them.
        struct stat st {};
        if (::lstat((path + "/" + n).c_str(), &st) == 0 && S_ISREG(st.st_mode)) out.push_back(n);
    }
    ::closedir(d);
    // `readdir` gives no fixed order; sorting makes the result repeatable and matches the order of
    // the memory store's map.
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<int64_t> FsDataDir::modified_time(std::string_view name) {
    if (!is_safe_name(name)) return std::nullopt;
    struct stat st {};
    if (::stat((root_ + "/" + std::string(name)).c_str(), &st) != 0) return std::nullopt;
    return static_cast<int64_t>(st.st_mtime);
}

std::optional<int64_t> FsDataDir::size(std::string_view name) {
    if (!is_safe_name(name)) return std::nullopt;
    struct stat st {};
    if (::stat((root_ + "/" + std::string(name)).c_str(), &st) != 0) return std::nullopt;
    return static_cast<int64_t>(st.st_size);
}

bool FsDataDir::make_dir(std::string_view dir) {
    auto path = resolve(dir);
    return path && make_dirs(*path);
}

bool FsDataDir::sync() { return fsync_dir(root_); }

bool FsDataDir::make_owner_only(std::string_view name) {
    auto path = resolve(name);
    if (!path) return false;
    int fd = ::open(path->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return ok;
}

// ---- MemoryDataDir

bool MemoryDataDir::check(std::string_view name) {
    if (is_safe_name(name)) return true;
    if (log_)
        log_->error("Files", "refused a file name outside the data folder: \"" +
                                 std::string(name.substr(0, 80)) + "\"");
    return false;
}

std::optional<std::string> MemoryDataDir::read(std::string_view name, size_t max_bytes) {
    std::lock_guard lock(mutex_);
    // `check` logs a refused name, but only if a logger was given; `log_` may be null.
    if (!check(name)) return std::nullopt;
    auto it = files.find(name);
    if (it == files.end()) return std::nullopt;
    if (it->second.data.size() > max_bytes) {
        if (log_)
            log_->error("Files", "refused a file larger than " + std::to_string(max_bytes) +
                                     " bytes: " + std::string(name));
        return std::nullopt;
    }
    return it->second.data;
}

bool MemoryDataDir::write(std::string_view name, std::string_view data, WriteOptions opts) {
    std::lock_guard lock(mutex_);
    if (!check(name) || fail_writes) return false;
    // The entry is made before `full` is looked at, so a failed write on a full folder leaves an
    // empty file behind, even where there was content.
    auto& f = files[std::string(name)];
    if (full) {
        f.data.clear();
        f.mtime = now;
        return false;
    }
    f.data = std::string(data);
    f.mtime = now;
    // The mark sticks: a file once written as a secret stays `owner_only` when a later write
    // leaves the option off.
    f.owner_only = f.owner_only || opts.owner_only;
    ++writes;
    return true;
}

bool MemoryDataDir::make_owner_only(std::string_view name) {
    std::lock_guard lock(mutex_);
    if (!check(name)) return false;
    auto it = files.find(name);
    if (it == files.end()) return false;
    it->second.owner_only = true;
    return true;
}

bool MemoryDataDir::append(std::string_view name, std::string_view data) {
    std::lock_guard lock(mutex_);
    if (!check(name) || fail_writes || full) return false;
    auto& f = files[std::string(name)];
    f.data += data;
    f.mtime = now;
    return true;
}

bool MemoryDataDir::rename(std::string_view from, std::string_view to) {
    std::lock_guard lock(mutex_);
    if (!check(from) || !check(to) || fail_writes || fail_renames) return false;
    auto it = files.find(from);
    if (it == files.end()) return false;
    // Taken out and erased before the target is set: with equal names the opposite order would
    // delete the file. Its time and `owner_only` mark move along with it.
    File f = std::move(it->second);
    files.erase(it);
    files[std::string(to)] = std::move(f);
    return true;
}

bool MemoryDataDir::remove(std::string_view name) {
    std::lock_guard lock(mutex_);
    if (!check(name)) return false;
    auto it = files.find(name);
    if (it == files.end()) return false;
    files.erase(it);
    return true;
}

bool MemoryDataDir::exists(std::string_view name) {
    std::lock_guard lock(mutex_);
    return is_safe_name(name) && files.count(name);
}

std::vector<std::string> MemoryDataDir::list(std::string_view dir) {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    // For "a" the prefix is "a/": "a/b" gives "b", while "a/b/c" leaves "b/c", which still has a
    // slash and is skipped.
    std::string prefix = dir.empty() ? "" : std::string(dir) + "/";
    for (auto& [n, f] : files) {
        if (n.compare(0, prefix.size(), prefix) != 0) continue;
        std::string rest = n.substr(prefix.size());
        if (rest.find('/') == std::string::npos) out.push_back(rest);
    }
    return out;
}

std::optional<int64_t> MemoryDataDir::modified_time(std::string_view name) {
    std::lock_guard lock(mutex_);
    // No name check is needed here: a name that is not in the map gives nullopt without a log
    // line.
    auto it = files.find(name);
    if (it == files.end()) return std::nullopt;
    return it->second.mtime;
}

std::optional<int64_t> MemoryDataDir::size(std::string_view name) {
    std::lock_guard lock(mutex_);
    auto it = files.find(name);
    if (it == files.end()) return std::nullopt;
    return static_cast<int64_t>(it->second.data.size());
}

}  // namespace velk
