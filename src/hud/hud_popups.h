#pragma once
// What the run HUD's popups read from outside the HUD itself.
#include <string>

#include "engine/json.h"

namespace velk {

class Services;

// The store page that the rating popup opens, from the site settings: the App Store page on
// iOS, the Google Play page on Android, the game's own page on a desktop. Only https links
// are handed to the system; anything else gives "".
std::string rate_store_url(const std::string& platform_name, const Json& site_settings);
// `site_settings.json` of the data folder, else of the game's resources; an empty object when
// neither reads.
Json read_site_settings(Services& services);

}  // namespace velk
