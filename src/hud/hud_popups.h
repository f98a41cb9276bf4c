#pragma once
// What the run HUD's popups read from outside the HUD itself.
#include <functional>
#include <string>

#include "engine/json.h"
#include "hud/hud_link.h"
#include "ui/screen_stack.h"

namespace velk {

class Services;

// A popup of the run that keeps the game paused while it stands (an ability notice, the rating
// request, the equip prompt's layer): a full-screen layer at `z` that takes every press. Back
// takes its own way out, or closes it when it has none.
class KeptPopup : public Screen {
public:
    KeptPopup(std::string name, int z, std::function<void()> way_out);
    bool back(BackKind kind) override;
    void set_way_out(std::function<void()> way_out) { way_out_ = std::move(way_out); }

private:
    std::function<void()> way_out_;
};

// The rating request: a kept popup of its own with a close cross (and "don't ask again"), the
// Rate button that opens the store page and thanks the player, and the thanks' OK. Each way out,
// Back's included, closes it; the run goes on by the pause rule, so a run that ended behind it
// stays stopped behind its end screen.
class RatePopup : public KeptPopup {
public:
    static constexpr int Z = 100;
    // `open_url` hands the store page to the system (false when it could not).
    RatePopup(HudPort& hud, std::function<bool(const std::string&)> open_url);
    // Builds the card; called once the popup stands under the HUD's layer.
    void build();

private:
    void thank();

    HudLink hud_;
    std::function<bool(const std::string&)> open_url_;
};

// The store page that the rating popup opens, from the site settings: the App Store page on
// iOS, the Google Play page on Android, the game's own page on a desktop. Only https links
// are handed to the system; anything else gives "".
std::string rate_store_url(const std::string& platform_name, const Json& site_settings);
// `site_settings.json` of the data folder, else of the game's resources; an empty object when
// neither reads.
Json read_site_settings(Services& services);

}  // namespace velk
