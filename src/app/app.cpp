#include "app/app.h"

#include <chrono>
#include <thread>

namespace velk {

std::unique_ptr<Platform> make_desktop_platform(const AppOptions& opts, const char* argv0,
                                                std::string& error) {
    auto p = std::make_unique<Platform>();
    p->log = std::make_unique<Logger>();
    p->clock = opts.now_unix ? std::make_unique<SystemClock>(*opts.now_unix)
                             : std::make_unique<SystemClock>();
    p->random = std::make_unique<Random>();
    if (opts.seed) p->random->set_seed(*opts.seed);
    else p->random->randomize();
    std::string dir = resolve_data_dir(opts);
    if (!make_dirs(dir, 0700)) {
        error = "cannot create the data folder \"" + dir + "\"";
        return nullptr;
    }
    p->data = std::make_unique<FsDataDir>(dir, *p->log);
    p->resources = std::make_unique<DirResources>(DirResources::find_root(argv0));
    p->os = OsInfo::detect(opts.headless);
    return p;
}

App::App(AppOptions opts, std::unique_ptr<Platform> platform)
    : opts_(std::move(opts)), platform_(std::move(platform)) {
    services_ = std::make_unique<Services>(*platform_, &tree_);
    create_services(*services_);
    register_scenes(tree_, *services_);
}

App::~App() {
    // Scenes go before the services they use.
    while (tree_.root()->child_count() > 0) tree_.root()->remove_child(tree_.root()->child(0));
    services_.reset();
}

int App::run() {
    if (tree_.has_scene(FIRST_SCENE)) tree_.change_scene_now(FIRST_SCENE);
    const double dt = opts_.fixed_dt.value_or(1.0 / 60.0);
    auto* manual = dynamic_cast<ManualClock*>(platform_->clock.get());
    int64_t frames = 0;
    while (!tree_.quit_requested()) {
        if (opts_.frames && frames >= *opts_.frames) break;
        tree_.step(dt);
        if (manual) manual->advance(dt);
        ++frames;
        // Without --fixed-dt a frame takes its real time.
        if (!opts_.fixed_dt && !opts_.headless)
            std::this_thread::sleep_for(std::chrono::duration<double>(dt));
    }
    return tree_.exit_code();
}

}  // namespace velk
