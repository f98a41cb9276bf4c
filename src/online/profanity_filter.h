#pragma once
// The rules a public player name must meet (league pools, leaderboards, the speedrun board):
// one pure function that answers a code; the hub turns the code into a message.
#include <string>
#include <string_view>
#include <vector>

namespace velk {

class ProfanityFilter {
public:
    static constexpr int MIN_LENGTH = 3;
    static constexpr int MAX_LENGTH = 16;
    static constexpr std::string_view ALLOWED_CHARS = "abcdefghijklmnopqrstuvwxyz0123456789_-. ";

    // The result codes; "" is a valid name.
    static constexpr const char* TOO_SHORT = "TOO_SHORT";
    static constexpr const char* TOO_LONG = "TOO_LONG";
    static constexpr const char* INVALID_CHARS = "INVALID_CHARS";
    static constexpr const char* PROFANITY = "PROFANITY";

    // Trims, then tests the length (in characters), the characters and the banned entries, in
    // that order; the first failing test decides.
    static std::string validate_name(std::string_view name);

    // Blanks and control characters off both ends: the form a name is stored in.
    static std::string trim(std::string_view name);
    // Lower case, accents folded and look-alike digits and signs read as letters; banned entries
    // and names are compared in this form.
    static std::string normalize(std::string_view text);
    static const std::vector<std::string>& banned_words();
};

}  // namespace velk
