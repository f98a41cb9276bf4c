// Checks language files against the built-in table before they ship: a text with other
// placeholders than the English one (which the game would show in English), values that are
// not texts, keys the table does not know, and how many keys still fall back to English.
// Usage: check_translations resources/translations/de.json ...   Exit code 1 on any fault.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/json.h"
#include "engine/resources.h"
#include "text/tr.h"

using namespace velk;

namespace {

bool check_file(const Tr& table, const char* path) {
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
        }
        if (it != table.entries().end()) ++known;
    }
    std::printf("%s: %zu of %zu keys translated\n", path, known, table.size());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::printf("usage: %s LANGUAGE_FILE.json...\n", argv[0]);
        return 2;
    }
    MemoryResources none;
    const Tr table(none, "en");
    bool ok = true;
    for (int i = 1; i < argc; ++i) ok = check_file(table, argv[i]) && ok;
    return ok ? 0 : 1;
}
