#include "text/tr.h"

#include <algorithm>

#include "engine/json.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "text/text_fill.h"

namespace velk {

namespace {

// The saved language comes from a file a player or a cloud copy can edit: only a listed code
// may become part of a path, and anything else reads as English.
std::string checked_language(std::string_view code) {
    return Tr::is_language(code) ? std::string(code) : std::string("en");
}

}  // namespace

Tr::Tr(Resources& resources, std::string language, StoreLanguage store_language, Logger* log)
    : resources_(resources), log_(log), store_language_(std::move(store_language)) {
    lang_ = checked_language(language);
    _register_all();
    load_language_file();
}

bool Tr::is_language(std::string_view code) {
    return std::find(LANGUAGES.begin(), LANGUAGES.end(), code) != LANGUAGES.end();
}

bool Tr::fits_placeholders(std::string_view english, std::string_view text) {
    const std::string wanted = placeholder_signature(english);
    return wanted.empty() || placeholder_signature(text) == wanted;
}

std::string_view Tr::lang_label(std::string_view code) {
    for (const auto& [c, label] : LANG_LABELS)
        if (c == code) return label;
    return {};
}

void Tr::_s(std::string_view key, std::string_view fr, std::string_view en) {
    strings_.insert_or_assign(std::string(key), Entry{std::string(fr), std::string(en)});
}

std::string Tr::t(std::string_view key) const { return std::string(text(key)); }

std::string_view Tr::text(std::string_view key) const {
    if (auto it = json_strings_.find(key); it != json_strings_.end()) return it->second;
    if (auto it = strings_.find(key); it != strings_.end())
        return lang_ == "fr" ? it->second.fr : it->second.en;
    return key;
}

std::string Tr::mob(std::string_view mob_name) const { return std::string(mob_text(mob_name)); }

std::string_view Tr::mob_text(std::string_view mob_name) const {
    // The key is put together on the stack: a boss's bar names it on every hit.
    static constexpr std::string_view PREFIX = "MOB_";
    char buf[128];
    std::string made;
    std::string_view key;
    if (PREFIX.size() + mob_name.size() <= sizeof buf) {
        PREFIX.copy(buf, PREFIX.size());
        mob_name.copy(buf + PREFIX.size(), mob_name.size());
        key = std::string_view(buf, PREFIX.size() + mob_name.size());
    } else {
        made = concat({PREFIX, mob_name});
        key = made;
    }
    if (json_strings_.find(key) != json_strings_.end() || strings_.find(key) != strings_.end())
        return text(key);
    return mob_name;
}

void Tr::set_language(std::string_view code) {
    lang_ = checked_language(code);
    if (store_language_) store_language_(lang_);
    load_language_file();
}

void Tr::load_language_file() {
    json_strings_.clear();
    if (lang_ == "fr" || lang_ == "en") return;
    const std::string path = concat({TRANSLATIONS_DIR, lang_, ".json"});
    if (!resources_.exists(path)) return;
    auto text = resources_.read(path);
    if (!text) return;
    auto parsed = parse_json(*text);
    if (!parsed || !parsed.value->is_object()) return;
    int refused = 0;
    for (const auto& [key, value] : parsed.value->items()) {
        if (!value.is_string()) continue;  // files hold texts only; anything else falls back
        std::string file_text = value.get<std::string>();
        // A format must carry the English placeholders in the same order, or the caller's
        // values would land in the wrong places; such a text falls back to English.
        if (auto it = strings_.find(key);
            it != strings_.end() && !fits_placeholders(it->second.en, file_text)) {
            ++refused;
            continue;
        }
        json_strings_.insert_or_assign(key, std::move(file_text));
    }
    if (refused > 0 && log_)
        log_->warn("Tr", concat({lang_, ".json: ", std::to_string(refused),
                                      " texts with wrong placeholders, shown in English"}));
}

}  // namespace velk
