#pragma once
// The built-in text table: every key with its French and English text. Most entries are
// data, grouped by screen family; the endergy stat labels and the shop equipment names follow
// rules and are built by code.
#include <span>
#include <string_view>

namespace velk {

struct TextEntry {
    std::string_view key;
    std::string_view fr;
    std::string_view en;
};

// An entry whose text is the same in both languages (names, abbreviations, symbols).
constexpr TextEntry same(std::string_view key, std::string_view text) {
    return {key, text, text};
}

std::span<const TextEntry> story_texts();
std::span<const TextEntry> online_texts();
std::span<const TextEntry> progress_texts();
std::span<const TextEntry> name_texts();
std::span<const TextEntry> screen_texts();

}  // namespace velk
