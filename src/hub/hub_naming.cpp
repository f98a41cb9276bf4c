/*
 * Draws random names, prices a rename and translates name checks into text keys for the naming
 * popups. The functions keep no state: the random source and the economy are passed in, and
 * showing, charging and saving are left to the caller. A rename's price runs from the unlocked
 * page count to a page total and then to a twentieth of it, with a floor.
 */
#include "hub/hub_naming.h"

#include <algorithm>

#include "engine/random.h"
#include "online/firebase.h"
#include "online/profanity_filter.h"
#include "rules/endergy_economy.h"

namespace velk::hub {

// With 32 words in each list there are 1024 names, from 6 letters ("ZenFox") to 14
// ("StellarPanther"). Longer words must still fit the name filter's limit, as drawn names are
// expected to pass it.
const std::array<const char*, 32> RANDOM_NAME_ADJECTIVES = {
    "Brave", "Swift",  "Mighty", "Bright", "Bold",  "Calm",    "Clever", "Cosmic",
    "Epic",  "Fierce", "Golden", "Grand",  "Happy", "Heroic",  "Lucky",  "Noble",
    "Prime", "Proud",  "Rapid",  "Royal",  "Shiny", "Smart",   "Solar",  "Stellar",
    "Strong", "Super", "Turbo",  "Vivid",  "Wild",  "Wise",    "Zen",    "Alpha"};

const std::array<const char*, 32> RANDOM_NAME_ANIMALS = {
    "Fox",   "Wolf",   "Lion",    "Tiger",   "Panda",   "Eagle",  "Hawk",   "Owl",
    "Bear",  "Lynx",   "Otter",   "Raven",   "Shark",   "Whale",  "Falcon", "Jaguar",
    "Cobra", "Dragon", "Phoenix", "Panther", "Cheetah", "Rabbit", "Badger", "Bison",
    "Moose", "Koala",  "Gecko",   "Mantis",  "Orca",    "Puma",   "Viper",  "Dolphin"};

std::string random_pseudo(Random& random) {
    const auto a = random.randi_range(0, int64_t(RANDOM_NAME_ADJECTIVES.size()) - 1);
    const auto b = random.randi_range(0, int64_t(RANDOM_NAME_ANIMALS.size()) - 1);
    return std::string(RANDOM_NAME_ADJECTIVES[size_t(a)]) + RANDOM_NAME_ANIMALS[size_t(b)];
}

// A page total of 10000 gives 500; 5999 gives 299 after the cut, which the floor lifts to 300.
int64_t rename_cost_for_page_total(int64_t page_total_cost) {
    // Whole numbers: 5 % is a twentieth, cut toward zero.
    return std::max(RENAME_COST_FLOOR, page_total_cost / 20);
}

int64_t rename_cost(const EndergyEconomy& economy) {
    // Turns a count into an index from 0: three unlocked pages give page 2, and none gives page 0
    // instead of -1.
    const int page = std::max(0, economy.get_endergy_pages_unlocked_count() - 1);
    return rename_cost_for_page_total(economy.get_endergy_page_total_cost(page));
}

// Any code not matched above the last line gets the characters message, so a new filter code needs
// its own case here.
std::string name_error_key(const std::string& code) {
    if (code.empty()) return "";
    if (code == ProfanityFilter::TOO_SHORT) return "PSEUDO_ERR_SHORT";
    if (code == ProfanityFilter::TOO_LONG) return "PSEUDO_ERR_LONG";
    if (code == ProfanityFilter::PROFANITY) return "PSEUDO_ERR_PROFANITY";
    return "PSEUDO_ERR_CHARS";
}

bool has_chosen_name(const std::string& player_name) {
    return !player_name.empty() && player_name != Firebase::NO_NAME;
}

}  // namespace velk::hub
