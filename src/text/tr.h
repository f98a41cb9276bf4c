#pragma once
// The translation service: every text the game shows is looked up here by key. French and
// English are built in; the seven other languages read a language file among the resources.
#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace velk {

class Logger;
class Resources;

class Tr {
public:
    // The nine language codes, in the order of the language buttons.
    static constexpr std::array<std::string_view, 9> LANGUAGES{"fr", "en", "es", "de", "it",
                                                               "ja", "zh", "ko", "ru"};
    // Each language's own name, for its button.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> LANG_LABELS{{
        {"fr", "Français"},
        {"en", "English"},
        {"es", "Español"},
        {"de", "Deutsch"},
        {"it", "Italiano"},
        {"ja", "日本語"},
        {"zh", "中文"},
        {"ko", "한국어"},
        {"ru", "Русский"},
    }};
    static constexpr std::string_view TRANSLATIONS_DIR = "resources/translations/";

    // Called with the new code when the player picks a language; stores it in the profile and
    // saves (the profile owner provides it).
    using StoreLanguage = std::function<void(const std::string& code)>;

    // `language` is the profile's language. The built-in table is registered here.
    Tr(Resources& resources, std::string language, StoreLanguage store_language = {},
       Logger* log = nullptr);

    // The text of `key` in the current language: the language file, then the built-in text of
    // the language, then English, then the key itself (so `t(k) != k` tells that a text exists).
    std::string t(std::string_view key) const;
    // The same text as a view, valid until the language or the table changes: for texts made
    // in the frame, which must not copy.
    std::string_view text(std::string_view key) const;
    // The display name of a creature by its definition name; the name itself when untranslated.
    std::string mob(std::string_view mob_name) const;
    // The same as a view (of the table or of `mob_name`), valid as `text`'s.
    std::string_view mob_text(std::string_view mob_name) const;
    // Makes `code` the current language, stores it in the profile and reloads the language file.
    void set_language(std::string_view code);
    // The current language code; always one of LANGUAGES.
    const std::string& lang() const { return lang_; }

    static bool is_language(std::string_view code);
    // Whether a language file's `text` may stand for a built-in text whose English is `english`:
    // a format must keep the English placeholders in the same order; a plain text is free.
    static bool fits_placeholders(std::string_view english, std::string_view text);
    // The label of `code`, "" for a code outside LANGUAGES.
    static std::string_view lang_label(std::string_view code);

    // Registers one key with its two texts; a later registration of a key replaces the earlier.
    void _s(std::string_view key, std::string_view fr, std::string_view en);
    // Number of registered keys (the table checks read it).
    size_t size() const { return strings_.size(); }
    // Every registered key with its texts, in key order.
    struct Entry {
        std::string fr;
        std::string en;
    };
    const std::map<std::string, Entry, std::less<>>& entries() const { return strings_; }

private:
    void _register_all();  // the built-in table; defined with it
    void load_language_file();

    Resources& resources_;
    Logger* log_;
    StoreLanguage store_language_;
    std::string lang_ = "fr";
    std::map<std::string, Entry, std::less<>> strings_;
    std::map<std::string, std::string, std::less<>> json_strings_;
};

// `tr->text(key)`, or the key itself without the service.
inline std::string_view tr_text(const Tr* tr, std::string_view key) {
    return tr ? tr->text(key) : key;
}

}  // namespace velk
