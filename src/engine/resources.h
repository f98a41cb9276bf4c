#pragma once
// Game resources read by path ("resources/mobs/slime.json"), relative to the resource root.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

class Resources {
public:
    virtual ~Resources() = default;
    virtual std::optional<std::string> read(std::string_view path) = 0;
    virtual bool exists(std::string_view path) = 0;
    // File names directly inside `dir`, sorted.
    virtual std::vector<std::string> list(std::string_view dir) = 0;
    // Sub-folder names directly inside `dir`, sorted.
    virtual std::vector<std::string> list_dirs(std::string_view dir) = 0;
    // A path on the disk for libraries that open files themselves (fonts, images), if any.
    virtual std::optional<std::string> disk_path(std::string_view path) = 0;
};

// Resources in a folder on the disk: the one that holds `resources/`.
class DirResources : public Resources {
public:
    explicit DirResources(std::string root);
    const std::string& root() const { return root_; }
    std::optional<std::string> read(std::string_view path) override;
    bool exists(std::string_view path) override;
    std::vector<std::string> list(std::string_view dir) override;
    std::vector<std::string> list_dirs(std::string_view dir) override;
    std::optional<std::string> disk_path(std::string_view path) override;

    // The resource root: VELK_RESOURCE_DIR when set, else the folder of the executable or of
    // the source tree that holds `resources/`.
    static std::string find_root(const char* argv0);

private:
    std::string root_;
};

// Resources held in memory (tests and small fixtures).
class MemoryResources : public Resources {
public:
    std::map<std::string, std::string, std::less<>> files;
    std::optional<std::string> read(std::string_view path) override;
    bool exists(std::string_view path) override { return files.count(path) != 0; }
    std::vector<std::string> list(std::string_view dir) override;
    std::vector<std::string> list_dirs(std::string_view dir) override;
    std::optional<std::string> disk_path(std::string_view) override { return std::nullopt; }
};

}  // namespace velk
