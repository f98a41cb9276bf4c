/*
 * Turns the argument list into a filled options struct or the message of the first bad argument,
 * and answers two questions the start-up asks of that struct: whether frames are paced and where
 * the data lives. Parsing touches neither the disk nor the environment; the environment is
 * consulted only when the data folder is resolved. velk-sim sends its shared flags through the
 * same parser, one flag at a time.
 */
#include "app/app_options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "engine/clock.h"

namespace velk {

namespace {
// The whole text must be the number: "12" parses, while "12x", " 12" and "+12" give nullopt, as
// does a value too large for T. With an unsigned T, "-1" is refused rather than wrapped.
template <class T>
std::optional<T> parse_number(const std::string& s) {
    T v{};
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}
}  // namespace

std::string app_usage() {
    return "Usage: velk [options]\n"
           "  --headless            no window and no audio device\n"
           "  --frames N            quit after N frames\n"
           "  --fixed-dt S          step every frame by S seconds (0 < S <= 1)\n"
           "  --seed N              seed of the random source\n"
           "  --data-dir DIR        per-user data folder (else VELK_DATA_DIR, else XDG)\n"
           "  --now ISO-8601        start the UTC clock there, e.g. 2026-12-31T12:00:00Z\n"
           "  --screenshot PATH     write the last frame as PNG\n"
           "  --input-script FILE   replay timed input events\n"
           "  --help                this text\n"
           "  --version             the game's version\n";
}

// Parsing goes on after --help, so a bad argument behind it still yields an error. A repeated flag
// keeps its last value.
std::variant<AppOptions, OptionsError> parse_app_options(const std::vector<std::string>& args) {
    AppOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string flag = a, value;
        bool has_inline = false;
        // Splits at the first '=' only, so "--data-dir=/tmp/a=b" gives the value "/tmp/a=b".
        if (auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            flag = a.substr(0, eq);
            value = a.substr(eq + 1);
            has_inline = true;
        }
        // Moving i here makes the loop skip the value it consumed, so call this at most once per
        // flag.
        auto take_value = [&]() -> std::optional<std::string> {
            if (has_inline) return value;
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        auto missing = [&] { return OptionsError{flag + " needs a value (see --help)"}; };
        if (flag == "--headless") {
            o.headless = true;
        } else if (flag == "--help" || flag == "-h") {
            o.show_help = true;
        } else if (flag == "--version") {
            o.show_version = true;
        } else if (flag == "--frames") {
            auto v = take_value();
            if (!v) return missing();
            auto n = parse_number<int64_t>(*v);
            if (!n || *n < 0) return OptionsError{"--frames takes a whole number >= 0, not \"" + *v + "\""};
            o.frames = *n;
        } else if (flag == "--fixed-dt") {
            auto v = take_value();
            if (!v) return missing();
            auto d = parse_number<double>(*v);
            // from_chars also accepts "nan", which would pass both range comparisons; isfinite
            // stops it.
            if (!d || !std::isfinite(*d) || *d <= 0.0 || *d > 1.0)
                return OptionsError{"--fixed-dt takes seconds between 0 and 1, not \"" + *v + "\""};
            o.fixed_dt = *d;
        } else if (flag == "--seed") {
            auto v = take_value();
            if (!v) return missing();
            auto n = parse_number<uint64_t>(*v);
            if (!n) return OptionsError{"--seed takes a whole number >= 0, not \"" + *v + "\""};
            o.seed = *n;
        } else if (flag == "--data-dir") {
            auto v = take_value();
            // "--data-dir=" carries an inline but empty value, and counts as missing.
            if (!v || v->empty()) return missing();
            o.data_dir = *v;
        } else if (flag == "--now") {
            auto v = take_value();
            if (!v) return missing();
            auto t = parse_iso8601_utc(*v);
            if (!t) return OptionsError{"--now takes a UTC date and time such as 2026-12-31T12:00:00Z, not \"" + *v + "\""};
            o.now_unix = *t;
        } else if (flag == "--screenshot") {
            auto v = take_value();
            if (!v || v->empty()) return missing();
            o.screenshot = *v;
        } else if (flag == "--input-script") {
            auto v = take_value();
            if (!v || v->empty()) return missing();
            o.input_script = *v;
        } else {
            return OptionsError{"unknown option \"" + a + "\" (see --help)"};
        }
    }
    return o;
}

// With the default step of 1/60 s, --frames 600 in a window takes at least about ten seconds;
// adding --headless removes the waits.
bool paces_frames(const AppOptions& opts) {
    return !opts.fixed_dt && !(opts.headless && opts.frames);
}

std::string resolve_data_dir(const AppOptions& opts) {
    if (opts.data_dir) return *opts.data_dir;
    if (const char* v = std::getenv("VELK_DATA_DIR"); v && *v) return v;
    // A relative XDG_DATA_HOME is ignored, as the XDG rules require, and the HOME fallback
    // applies.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x && x[0] == '/')
        return std::string(x) + "/velk";
    // Without HOME the result is "./.local/share/velk", which depends on the working directory.
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/velk";
}

}  // namespace velk
