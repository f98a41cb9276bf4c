// The game executable: flags in, start-up, frame loop, exit code out.
#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "engine/stop_signal.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto parsed = velk::parse_app_options(args);
    if (auto* err = std::get_if<velk::OptionsError>(&parsed)) {
        std::fprintf(stderr, "velk: %s\n", err->message.c_str());
        return 2;
    }
    auto& opts = std::get<velk::AppOptions>(parsed);
    if (opts.show_help) {
        std::fputs(velk::app_usage().c_str(), stdout);
        return 0;
    }
    if (opts.show_version) {
        std::printf("velk %s\n", VELK_VERSION);
        return 0;
    }
    // Before the platform library starts, so Ctrl-C and SIGTERM reach the frame loop.
    velk::install_stop_signals();
    std::string error;
    auto platform = velk::make_desktop_platform(opts, argv[0], error);
    if (!platform) {
        std::fprintf(stderr, "velk: %s\n", error.c_str());
        return 1;
    }
    velk::App app(opts, std::move(platform));
    return app.run();
}
