#include "app/app.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/stop_signal.h"
#include "hub/options_tab.h"
#include "online/firebase.h"
#include "platform/achievements.h"
#include "platform/play_games_manager.h"
#include "profile/save_manager.h"
#include "run/backgrounds.h"
#include "ui/save_notice.h"

namespace velk {

std::unique_ptr<Platform> make_desktop_platform(const AppOptions& opts, const char* argv0,
                                                std::string& error) {
    auto p = std::make_unique<Platform>();
    p->log = std::make_unique<Logger>();
    p->clock = opts.now_unix ? std::make_unique<SystemClock>(*opts.now_unix)
                             : std::make_unique<SystemClock>();
    p->random = std::make_unique<Random>();
    if (opts.seed)
        p->random->set_seed(*opts.seed);
    else
        p->random->randomize();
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

namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// `renderer/rendering_method` of the `rendering` section of the key-value text; "" when absent.
std::string rendering_method(std::string_view text) {
    std::string_view section;
    while (!text.empty()) {
        const size_t eol = text.find('\n');
        std::string_view line = trimmed(text.substr(0, eol));
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            section = trimmed(line.substr(1, line.size() - 2));
            continue;
        }
        const size_t eq = line.find('=');
        if (section != "rendering" || eq == std::string_view::npos ||
            trimmed(line.substr(0, eq)) != "renderer/rendering_method")
            continue;
        std::string_view value = trimmed(line.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        return std::string(value);
    }
    return {};
}

}  // namespace

std::string renderer_from_override(DataDir& data, Logger& log) {
    const char* path = hub::RenderOverride::PATH;
    if (!data.exists(path)) return {};
    auto text = data.read(path, ReadLimit::SETTINGS);
    if (!text) {
        log.warn("Display", std::string(path) + " could not be read: the default renderer");
        return {};
    }
    const std::string method = rendering_method(*text);
    // The compatibility method is the OpenGL renderer; the library's own names are taken as
    // they stand.
    if (method == "gl_compatibility") return "opengl";
    if (method == "opengl" || method == "opengles2" || method == "software") return method;
    log.warn("Display", std::string(path) + " names no renderer known here (\"" +
                            method.substr(0, 40) + "\"): the default renderer");
    return {};
}

void create_media_services(Services& services, bool headless) {
    auto& input = services.emplace<Input>();
    DisplayOptions d;
    d.headless = headless;
    // Read before the window's renderer is made: the choice acts from the start it follows.
    const std::string renderer =
        headless ? std::string() : renderer_from_override(services.data(), services.log());
    auto& display = services.emplace<Display>(services.log(), input, d, renderer);
    Images* images = nullptr;
    if (display.ok())
        images = &services.emplace<Images>(display.canvas(), services.resources(), services.log());
    services.emplace<Audio>(services.resources(), services.log(), headless);
    if (SceneTree* tree = services.tree())
        services.emplace<Gui>(*tree, input, &display.fonts(), images);
}

App::App(AppOptions opts, std::unique_ptr<Platform> platform)
    : opts_(std::move(opts)), platform_(std::move(platform)) {
    services_ = std::make_unique<Services>(*platform_, &tree_);
    create_media_services(*services_, opts_.headless);
    // Until the first frame is drawn, the pictures asked for are decoded off the frame: what the
    // start builds and does not show yet (hidden tabs, the menus' icons) waits for no decode,
    // and what the first frame shows is decoded as it is drawn.
    images_ = services_->find<Images>();
    if (images_) images_->set_deferred(true);
    create_services(*services_, true, true);
    if (auto* cloud = services_->find<PlayGamesManager>())
        cloud->follow_app_events(services_->get<Display>().paused_changed,
                                 services_->get<Display>().focus_changed);
    // Coming back to the game asks the backend for a fresh token: the one held may have lapsed
    // while the game was in the background.
    services_->get<Display>().focus_changed.connect(life_, [this](bool focused) {
        if (!focused) return;
        if (auto* fb = services_->find<Firebase>()) fb->on_app_focus_in();
    });
    if (auto* achievements = services_->find<Achievements>())
        achievements->follow_app_events(services_->get<Display>().paused_changed);
    // Saves leave the frame; pause and focus loss put them on the disk at once.
    if (auto* save = services_->find<SaveManager>()) {
        save->start_background_writes();
        save->follow_app_events(services_->get<Display>().paused_changed,
                                services_->get<Display>().focus_changed);
    }
    // Above every scene: the notice that the profile cannot be written, while that lasts.
    SaveNotice::attach(*services_);
    register_scenes(tree_, *services_);
    // A run starts from the hub, which stands a while first: the pictures the run's first frame
    // shows are decoded meanwhile on the images' worker, and the switch finds them ready.
    tree_.scene_changed.connect(life_, [this](const std::string& path) {
        if (first_frame_drawn_ && path == FIRST_SCENE) prefetch_run_pictures(*services_);
    });
}

App::~App() {
    // Scenes go before the services they use.
    while (tree_.root()->child_count() > 0) tree_.root()->remove_child(tree_.root()->child(0));
    services_.reset();
}

bool App::load_input_script() {
    if (!opts_.input_script) return true;
    std::ifstream in(*opts_.input_script, std::ios::binary);
    if (!in) {
        services_->log().error("Input",
                               "cannot read the input script \"" + *opts_.input_script + "\"");
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    script_ = InputScript::parse(text.str(), error);
    if (!script_) {
        services_->log().error("Input", *opts_.input_script + ", " + error);
        return false;
    }
    auto& input = services_->get<Input>();
    if (script_->uses_pad() && !input.pad(0))
        input.pad_connected({0, "Scripted controller", "Scripted controller", 0});
    return true;
}

void App::layout_gui() {
    if (Gui* gui = services_->find<Gui>()) {
        gui->set_visible_size(services_->get<Display>().visible_size());
        gui->layout();
    }
}

void App::frame(double dt) {
    auto& input = services_->get<Input>();
    auto& display = services_->get<Display>();
    display.pump_events();
    if (display.close_requested()) tree_.quit();
    if (script_)
        for (auto& ev : script_->take_due(elapsed_)) input.dispatch(ev);
    tree_.step(dt);
    elapsed_ += dt;
    services_->get<Audio>().update(dt);
    input.end_frame();
    layout_gui();
    if (images_) images_->poll();
    display.begin_frame();
    display.draw(tree_.root());
    display.present();
    if (!first_frame_drawn_) {
        first_frame_drawn_ = true;
        // From now on a picture asked for is drawn soon after: decoded when asked for.
        if (images_) images_->set_deferred(false);
        // The start's saves go to the writer from the next frame's step on.
        if (auto* save = services_->find<SaveManager>()) save->hold_hand_overs(false);
        if (tree_.current_scene_path() == FIRST_SCENE) prefetch_run_pictures(*services_);
    }
}

int App::run() {
    if (!services_->get<Display>().ok()) {
        // Drawing nowhere would leave a game running that nobody can see or close.
        services_->log().error("App", "no window could be opened; try --headless");
        return 1;
    }
    if (!load_input_script()) return 2;
    if (tree_.has_scene(FIRST_SCENE)) tree_.change_scene_now(FIRST_SCENE);
    const double dt = opts_.fixed_dt.value_or(1.0 / 60.0);
    auto* manual = dynamic_cast<ManualClock*>(platform_->clock.get());
    int64_t frames = 0;
    auto next = std::chrono::steady_clock::now();
    const bool paced = paces_frames(opts_);
    bool frames_done = false;
    while (!tree_.quit_requested() && !stop_requested()) {
        if (opts_.frames && frames >= *opts_.frames) {
            frames_done = true;
            break;
        }
        frame(dt);
        if (manual) manual->advance(dt);
        ++frames;
        // A paced frame takes its real time; a late frame is not caught up.
        if (paced) {
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(dt));
            auto now = std::chrono::steady_clock::now();
            if (next > now)
                std::this_thread::sleep_until(next);
            else
                next = now;
        }
    }
    // A player's way out (the window, a quit, Ctrl-C or SIGTERM) keeps the profile as it stands;
    // a run bounded by --frames adds no save of its own. Either way, quitting waits for every
    // save asked for.
    if (auto* save = services_->find<SaveManager>()) {
        if (!frames_done) save->save_data();
        save->flush();
    }
    if (opts_.screenshot) {
        // The last frame's picture, drawn again after its step so that it shows the final state.
        auto& display = services_->get<Display>();
        layout_gui();
        display.begin_frame();
        display.draw(tree_.root());
        if (!display.save_png(*opts_.screenshot)) return tree_.exit_code() ? tree_.exit_code() : 1;
    }
    return tree_.exit_code();
}

}  // namespace velk
