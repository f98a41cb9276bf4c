#pragma once
// What the rules benchmarks share: a folder of their own under the system's temporary folder
// (unique, so two runs never write into each other) and a profile store with the run rules over
// it, in memory or on that folder.
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/scene_tree.h"
#include "engine/services.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"

namespace velk::bench {

// A fresh folder, removed with everything in it when the benchmark is done.
struct BenchFolder {
    std::string path;
    BenchFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "velk-bench-XXXXXX").string();
        if (::mkdtemp(tmpl.data())) path = tmpl;
    }
    ~BenchFolder() {
        if (!path.empty()) std::filesystem::remove_all(path);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
};

struct BenchGame {
    Platform platform = Platform::for_tests();
    std::unique_ptr<BenchFolder> folder;  // only on the disk
    SceneTree tree;
    Services services{platform, &tree};
    std::unique_ptr<SaveManager> save;
    std::unique_ptr<GameManager> gm;

    explicit BenchGame(bool on_disk) {
        if (on_disk) folder = std::make_unique<BenchFolder>();
        open(folder ? folder->path : std::string());
    }
    // On `dir`, a folder the benchmark keeps: what it writes there stays after `close`.
    explicit BenchGame(const std::string& dir) { open(dir); }
    // The rules go, then the store writes everything it holds to the folder.
    void close() {
        gm.reset();
        save->flush();
    }
    void open(const std::string& dir) {
        platform.log->set_quiet(true);
        if (!dir.empty()) platform.data = std::make_unique<FsDataDir>(dir, *platform.log);
        save = std::make_unique<SaveManager>(services);
        services.add_ref<SaveManager>(*save);
        gm = std::make_unique<GameManager>(services);
    }
    ~BenchGame() {
        // The rules write through the store, so they go first, and both before their folder.
        gm.reset();
        save.reset();
    }
};

}  // namespace velk::bench
