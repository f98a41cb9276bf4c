/*
 * Serves resources by relative path, either from a folder on the disk or from a map in memory. On
 * the disk side, reads, existence checks and listings all go through disk_path first, so a name
 * that DataDir::is_safe_name rejects looks to the caller just like a missing file. The memory side
 * stores no folders and derives them from the prefixes of its keys.
 */
#include "engine/resources.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/data_dir.h"

namespace velk {

// Trailing slashes go because disk_path adds its own: "data//" becomes "data", while a lone "/" is
// kept.
DirResources::DirResources(std::string root) : root_(std::move(root)) {
    while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

std::optional<std::string> DirResources::disk_path(std::string_view path) {
    if (!DataDir::is_safe_name(path)) return std::nullopt;
    return root_ + "/" + std::string(path);
}

std::optional<std::string> DirResources::read(std::string_view path) {
    auto p = disk_path(path);
    if (!p) return std::nullopt;
    std::ifstream in(*p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool DirResources::exists(std::string_view path) {
    auto p = disk_path(path);
    struct stat st {};
    return p && ::stat(p->c_str(), &st) == 0;
}

namespace {
std::vector<std::string> list_entries(const std::string& dir, bool want_dirs) {
    std::vector<std::string> out;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return out;
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n.empty() || n[0] == '.') continue;
        struct stat st {};
        // stat follows symbolic links, so a link to a folder counts as a folder; an entry it can't
        // examine, such as a broken link, is left out.
        if (::stat((dir + "/" + n).c_str(), &st) != 0) continue;
        if (want_dirs ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)) out.push_back(n);
    }
    ::closedir(d);
    // readdir promises no order, while callers are promised sorted names.
    std::sort(out.begin(), out.end());
    return out;
}
}  // namespace

std::vector<std::string> DirResources::list(std::string_view dir) {
    auto p = disk_path(dir);
    return p ? list_entries(*p, false) : std::vector<std::string>{};
}

std::vector<std::string> DirResources::list_dirs(std::string_view dir) {
    auto p = disk_path(dir);
    return p ? list_entries(*p, true) : std::vector<std::string>{};
}

std::string DirResources::find_root(const char* argv0) {
    if (const char* env = std::getenv("VELK_RESOURCE_DIR"); env && *env) return env;
    auto has_resources = [](const std::string& dir) {
        struct stat st {};
        return ::stat((dir + "/resources").c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    };
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    // readlink writes no terminating zero, so the length comes from its result; when it fails,
    // argv0 stands in.
    std::string exe = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string(argv0 ? argv0 : "");
    // Climbs one folder at a time: "/a/bin/game" tries "/a/bin", then "/a", and stops before "/"
    // itself.
    for (std::string dir = exe; !dir.empty();) {
        size_t slash = dir.rfind('/');
        if (slash == std::string::npos || slash == 0) break;
        dir = dir.substr(0, slash);
        if (has_resources(dir)) return dir;
    }
    return VELK_SOURCE_DIR;
}

std::optional<std::string> MemoryResources::read(std::string_view path) {
    auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    return it->second;
}

std::vector<std::string> MemoryResources::list(std::string_view dir) {
    std::vector<std::string> out;
    // The closing slash keeps "mobs" from matching "mobs2/x.json".
    std::string prefix = std::string(dir) + "/";
    for (auto& [p, _] : files) {
        if (p.compare(0, prefix.size(), prefix) != 0) continue;
        std::string rest = p.substr(prefix.size());
        if (rest.find('/') == std::string::npos) out.push_back(rest);
    }
    // Already sorted, since the map orders its keys and these share one prefix.
    return out;
}

std::vector<std::string> MemoryResources::list_dirs(std::string_view dir) {
    // A set, because several files can share a sub-folder: "a/b/x" and "a/b/y" give "b" once for
    // "a".
    std::set<std::string> out;
    std::string prefix = std::string(dir) + "/";
    for (auto& [p, _] : files) {
        if (p.compare(0, prefix.size(), prefix) != 0) continue;
        std::string rest = p.substr(prefix.size());
        size_t slash = rest.find('/');
        if (slash != std::string::npos) out.insert(rest.substr(0, slash));
    }
    return {out.begin(), out.end()};
}

}  // namespace velk
