/*
 * Gathers the platform facts from uname, the locale variables and a build constant; a fact that
 * can't be read keeps its field's default.
 */
#include "engine/os_info.h"

#include <sys/utsname.h>

#include <cstdlib>

namespace velk {

OsInfo OsInfo::detect(bool headless) {
    OsInfo os;
    utsname u{};
    if (::uname(&u) == 0) os.architecture = u.machine;
    // The first usable value wins: with LC_ALL=C and LANG=fr_FR.UTF-8, "C" is passed over and the
    // result is "fr_FR".
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v && std::string(v) != "C" && std::string(v) != "POSIX") {
            std::string lang = v;
            lang = lang.substr(0, lang.find('.'));  // "fr_FR.UTF-8" -> "fr_FR"
            os.system_language = lang;
            break;
        }
    }
    os.features = {"pc", "linux"};
    os.dev_environment = VELK_DEV_ENVIRONMENT;
    if (os.dev_environment) os.features.insert("editor");
    os.headless = headless;
    if (headless) os.features.insert("headless");
    return os;
}

}  // namespace velk
