// Checks language files against the built-in table before they ship: a text with other
// placeholders than the English one (which the game would show in English), values that are
// not texts, keys the table does not know, and how many keys still fall back to English.
// With --complete, a file must also hold every key of the table, and no text may be the
// English one where French differs, unless the list given by --same-as-english allows it
// (a word the language shares with English, a name).
// Usage: check_translations [--complete] [--same-as-english LIST] resources/translations/de.json ...
// Exit code 1 on any fault, 2 on bad arguments.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "engine/json.h"
#include "engine/resources.h"
#include "text/tr.h"

using namespace velk;

namespace {

// "<language> <key>" per line; '#' starts a comment. Keys may hold blanks ("MOB_0 Absolu").
using Allowed = std::set<std::pair<std::string, std::string>>;

bool read_allowed(const char* path, Allowed& allowed) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
        const auto blank = line.find(' ');
        if (blank == std::string::npos) continue;
        allowed.emplace(line.substr(0, blank), line.substr(blank + 1));
    }
    return true;
}

bool check_file(const Tr& table, const char* path, bool complete, const Allowed& allowed) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::printf("%s: cannot be read\n", path);
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = parse_json(text.str());
    if (!parsed || !parsed.value->is_object()) {
        std::printf("%s: not one JSON object (%s)\n", path,
                    parsed ? "another kind of value" : parsed.error.c_str());
        return false;
    }
    const std::string lang = std::filesystem::path(path).stem().string();
    bool ok = true;
    size_t known = 0;
    for (const auto& [key, value] : parsed.value->items()) {
        auto it = table.entries().find(key);
        if (!value.is_string()) {
            std::printf("%s: %s: not a text\n", path, key.c_str());
            ok = false;
        } else if (it == table.entries().end()) {
            std::printf("%s: %s: not a key of the built-in table\n", path, key.c_str());
        } else if (!Tr::fits_placeholders(it->second.en, value.get<std::string>())) {
            std::printf("%s: %s: placeholders differ from the English \"%s\"\n", path, key.c_str(),
                        it->second.en.c_str());
            ok = false;
        } else if (complete && it->second.fr != it->second.en &&
                   value.get<std::string>() == it->second.en &&
                   allowed.count({lang, key}) == 0) {
            std::printf("%s: %s: still the English \"%s\"\n", path, key.c_str(),
                        it->second.en.c_str());
            ok = false;
        }
        if (it != table.entries().end()) ++known;
    }
    if (complete) {
        for (const auto& [key, entry] : table.entries()) {
            if (!parsed.value->contains(key)) {
                std::printf("%s: %s: missing, shown in English\n", path, key.c_str());
                ok = false;
            }
        }
    }
    std::printf("%s: %zu of %zu keys translated\n", path, known, table.size());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    bool complete = false;
    Allowed allowed;
    int first = 1;
    for (; first < argc && std::strncmp(argv[first], "--", 2) == 0; ++first) {
        if (std::strcmp(argv[first], "--complete") == 0) {
            complete = true;
        } else if (std::strcmp(argv[first], "--same-as-english") == 0 && first + 1 < argc) {
            if (!read_allowed(argv[++first], allowed)) {
                std::printf("%s: cannot be read\n", argv[first]);
                return 2;
            }
        } else {
            std::printf("unknown option %s\n", argv[first]);
            return 2;
        }
    }
    if (first >= argc) {
        std::printf("usage: %s [--complete] [--same-as-english LIST] LANGUAGE_FILE.json...\n",
                    argv[0]);
        return 2;
    }
    MemoryResources none;
    const Tr table(none, "en");
    bool ok = true;
    for (int i = first; i < argc; ++i) ok = check_file(table, argv[i], complete, allowed) && ok;
    return ok ? 0 : 1;
}
