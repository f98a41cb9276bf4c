#pragma once
// Hands a link to the system's browser or store application.
#include <string>

namespace velk {

// False when the system could not take it.
bool open_url(const std::string& url);

}  // namespace velk
