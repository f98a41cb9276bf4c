#pragma once
// One endergy gain of the permanent-progress rules: logged with its reason and capped.
#include <string_view>

namespace velk {

class SaveManager;

// Adds `amount` to the balance up to the cap, with `hint` as the log reason; returns what
// actually reached the balance (less than `amount` near the cap, 0 at it).
double credit_endergy(SaveManager& save, double amount, std::string_view hint);

}  // namespace velk
