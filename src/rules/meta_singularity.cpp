/*
 * Cleans the names in ranking rows, keeps them in a memory list mirrored to the profile, and draws
 * one of them at random. A ranking fetch rebuilds the list with fresh names first and tops it up
 * with old ones when too few remain. Loading from the profile happens only while the memory list
 * is empty, which lets a pick work before any fetch. Own names are filtered again at the pick, so
 * one that became the player's own after caching is not drawn.
 */
#include "rules/meta_singularity.h"

#include <algorithm>

#include "engine/random.h"
#include "profile/save_manager.h"

namespace velk {

namespace {

constexpr std::string_view STAR_PREFIX = "\u2605 ";

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

bool skipped_name(std::string_view name) {
    return name.empty() || name == "???" || name == "Z_No_Name";
}

bool contains(const std::vector<std::string>& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// Length of the UTF-8 sequence that starts at s[i] and its code point; 0 when invalid.
size_t utf8_char(std::string_view s, size_t i, char32_t& cp) {
    const auto b = static_cast<unsigned char>(s[i]);
    size_t len = b < 0x80           ? 1
                 : (b >> 5) == 0x6  ? 2
                 : (b >> 4) == 0xE  ? 3
                 : (b >> 3) == 0x1E ? 4
                                    : 0;
    if (len == 0 || i + len > s.size()) return 0;
    // The mask keeps the payload bits of the lead byte. U+2605 is E2 98 85: E2 gives 2, and the
    // two following bytes add six bits each, making 0x2605.
    cp = len == 1 ? b : b & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    static constexpr char32_t MIN_FOR_LEN[] = {0, 0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms (C0 80 decodes to 0, below the 0x80 that two bytes need), surrogates
    // and values past the Unicode range.
    if (cp < MIN_FOR_LEN[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

bool is_control(char32_t cp) {
    // Besides control codes this covers line separators and bidirectional marks, which could break
    // or reorder the text around a name.
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 ||
           (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

}  // namespace

std::string sanitize_top_name(std::string_view name) {
    std::string out;
    size_t chars = 0;
    // The limit counts kept characters, not bytes; dropped ones do not use it up.
    for (size_t i = 0; i < name.size() && chars < TOP_NAME_MAX_CHARS;) {
        char32_t cp = 0;
        const size_t len = utf8_char(name, i, cp);
        if (len == 0) {
            ++i;  // a broken byte is dropped
            continue;
        }
        if (!is_control(cp)) {
            out.append(name.substr(i, len));
            ++chars;
        }
        i += len;
    }
    // Trimmed after the cut, so a name of blanks alone ends up empty and is skipped by the
    // callers.
    return std::string(trim(out));
}

SingularityNames::SingularityNames(SaveManager& save, Random& random, MetaAccountHooks& account,
                                   std::vector<std::string>& names)
    : save_(save), random_(random), account_(account), names_(names) {}

bool SingularityNames::_is_own_ranking_entry(std::string_view name, std::string_view uid) const {
    const std::string account = account_.user_id();
    // A missing id on either side proves nothing, so the decision then falls to the names.
    if (!uid.empty() && !account.empty() && (uid == account || uid == account + "_asc"))
        return true;
    if (name.starts_with(STAR_PREFIX)) name.remove_prefix(STAR_PREFIX.size());
    name = trim(name);
    for (const std::string& own : {save_.player_name, account_.player_name()})
        if (!own.empty() && own != "Z_No_Name" && name == own) return true;
    return false;
}

void SingularityNames::load_cached_top_names() {
    if (!names_.empty()) return;
    for (const std::string& saved : save_.cached_top_names) {
        const std::string name = sanitize_top_name(saved);
        if (!skipped_name(name) && !is_own_name(name) && !contains(names_, name))
            names_.push_back(name);
    }
}

void SingularityNames::cache_global_top_names(const std::vector<RankingEntry>& rankings) {
    std::vector<std::string> fresh;
    // Limits the rows read, not the names kept: 100 rows with 10 skipped give 90.
    const size_t rows = std::min(rankings.size(), TOP_NAMES_MAX);
    for (size_t i = 0; i < rows; ++i) {
        const std::string name = sanitize_top_name(rankings[i].player_name);
        if (skipped_name(name) || _is_own_ranking_entry(name, rankings[i].user_id)) continue;
        if (!contains(fresh, name)) fresh.push_back(name);
    }
    if (fresh.size() < TOP_NAMES_REFILL_BELOW) {
        // Memory may still be empty after a start, so the saved names are loaded before topping
        // up. With 5 fresh and 60 other old names the list becomes 65; an empty fetch keeps the
        // old ones.
        load_cached_top_names();
        for (const std::string& old : names_) {
            if (fresh.size() >= TOP_NAMES_MAX) break;
            if (!contains(fresh, old) && !is_own_name(old)) fresh.push_back(old);
        }
    }
    // Copied before the move below empties fresh.
    names_ = fresh;
    save_.cached_top_names = std::move(fresh);
    save_.save_data();
}

std::string SingularityNames::_pick_singularity_name() {
    load_cached_top_names();
    std::vector<const std::string*> pool;
    for (const std::string& name : names_)
        if (!is_own_name(name)) pool.push_back(&name);
    // Without this return the upper bound of the draw would be -1.
    if (pool.empty()) return "";
    return *pool[static_cast<size_t>(
        random_.randi_range(0, static_cast<int64_t>(pool.size()) - 1))];
}

}  // namespace velk
