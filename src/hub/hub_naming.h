#pragma once
// The hub's naming services: random names of an adjective and an animal, the endergy price of a
// new name, and the message key for each answer of the name filter.
#include <array>
#include <cstdint>
#include <string>

namespace velk {

class Random;
class EndergyEconomy;

namespace hub {

extern const std::array<const char*, 32> RANDOM_NAME_ADJECTIVES;
extern const std::array<const char*, 32> RANDOM_NAME_ANIMALS;

// One adjective and one animal, each drawn uniformly, joined without a blank ("BraveOtter").
std::string random_pseudo(Random& random);

constexpr int64_t RENAME_COST_FLOOR = 300;
// The whole part of 5 % of a page's total price, never below the floor.
int64_t rename_cost_for_page_total(int64_t page_total_cost);
// The price of a new name: from the highest unlocked endergy page (the first when none is).
int64_t rename_cost(const EndergyEconomy& economy);

// The text key the naming popups show for a filter answer; "" for a valid name.
std::string name_error_key(const std::string& code);

// "" and the placeholder the backend writes both mean that no name was chosen yet.
bool has_chosen_name(const std::string& player_name);

}  // namespace hub
}  // namespace velk
