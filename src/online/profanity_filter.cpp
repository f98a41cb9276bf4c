#include "online/profanity_filter.h"

#include <algorithm>
#include <utility>

namespace velk {

namespace {

// Matching is by substring, so an entry that a common word or one of the random names
// (adjective + animal) holds would refuse innocent names: "con" (Falcon), "cul" (Hercules) and
// "tg" (SmartGecko) are left out for that reason, and a test checks all 1,024 random names.
const std::vector<std::string> BANNED = {
    // French
    "connard", "connasse", "salope", "salaud", "pute", "putain", "encule", "enculé", "batard",
    "bâtard", "merde", "bite", "couille", "chatte", "niquer", "nique ta mere", "ta mere",
    "ta mère", "fils de pute", "fdp", "ntm", "ta gueule", "pd", "pede", "pédé", "tapette",
    "tarlouze", "gouine", "negre", "nègre", "bougnoule", "youpin", "bicot", "raton", "chintok",
    "enfoire", "enfoiré", "trou du cul", "trou-du-cul", "branleur", "petasse", "suceur",
    "salopard", "grognasse",
    // English
    "fuck", "shit", "bitch", "cunt", "dick", "cock", "pussy", "asshole", "bastard", "whore",
    "slut", "fag", "faggot", "nigger", "nigga", "retard", "wanker", "twat", "penis", "kkk", "rape",
    "motherfucker",
    // Look-alike spellings
    "fuk", "phuck", "fck", "biatch", "n1gger", "azzhole", "kunt",
    // Nazi symbolism
    "nazi", "hitler", "sieg heil", "1488", "swastika", "hakenkreuz"};

// UTF-8 sequences of the accented letters that fold to a plain one.
const std::pair<std::string_view, char> ACCENT_FOLDS[] = {
    {"é", 'e'}, {"è", 'e'}, {"ê", 'e'}, {"ë", 'e'}, {"à", 'a'}, {"â", 'a'}, {"ä", 'a'},
    {"ù", 'u'}, {"û", 'u'}, {"ü", 'u'}, {"î", 'i'}, {"ï", 'i'}, {"ô", 'o'}, {"ö", 'o'},
    {"ç", 'c'}, {"É", 'e'}, {"È", 'e'}, {"Ê", 'e'}, {"À", 'a'}, {"Ç", 'c'}};

char look_alike(char c) {
    switch (c) {
        case '@': return 'a';
        case '0': return 'o';
        case '1': return 'i';
        case '3': return 'e';
        case '4': return 'a';
        case '5': return 's';
        case '7': return 't';
        default: return c;
    }
}

size_t count_chars(std::string_view s) {
    // Every byte that does not continue a UTF-8 sequence starts a character.
    return size_t(std::count_if(s.begin(), s.end(),
                                [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

}  // namespace

const std::vector<std::string>& ProfanityFilter::banned_words() { return BANNED; }

std::string ProfanityFilter::trim(std::string_view name) {
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    size_t b = 0, e = name.size();
    while (b < e && blank(name[b])) ++b;
    while (e > b && blank(name[e - 1])) --e;
    return std::string(name.substr(b, e - b));
}

std::string ProfanityFilter::normalize(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        bool folded = false;
        for (const auto& [from, to] : ACCENT_FOLDS)
            if (text.substr(i, from.size()) == from) {
                out += to;
                i += from.size();
                folded = true;
                break;
            }
        if (folded) continue;
        out += look_alike(ascii_lower(text[i]));
        ++i;
    }
    return out;
}

std::string ProfanityFilter::validate_name(std::string_view raw) {
    const std::string name = trim(raw);
    const size_t n = count_chars(name);
    if (n < size_t(MIN_LENGTH)) return TOO_SHORT;
    if (n > size_t(MAX_LENGTH)) return TOO_LONG;
    // Only ASCII can pass, so ASCII lower-casing decides the same as a full one, and a letter
    // that lower-cases into ASCII from elsewhere (the Kelvin sign) is refused, not let through.
    std::string lower;
    for (char c : name) {
        if (ALLOWED_CHARS.find(ascii_lower(c)) == std::string_view::npos) return INVALID_CHARS;
        lower += ascii_lower(c);
    }
    const std::string plain = normalize(lower);
    for (const std::string& word : BANNED)
        if (plain.find(normalize(word)) != std::string::npos) return PROFANITY;
    return "";
}

}  // namespace velk
