#pragma once
// The endergy screen's summary: what every endergy purchase gives, stat kind by stat kind, over
// the whole screen until its Return button frees it. Built once when it opens.
#include <map>
#include <string>
#include <vector>

#include "engine/signal.h"
#include "engine/ui/control.h"
#include "menus/endergy_recap_rules.h"

namespace velk {

class Services;
class Button;

class EndergyRecapOverlay : public Control {
public:
    explicit EndergyRecapOverlay(Services& services);
    std::vector<endergy_screen::RecapLine> lines;
    NodeRef<Button> return_button;
    // The Return button was pressed; the screen frees the overlay.
    Signal<> closed;

private:
    Lifetime life_;
};

}  // namespace velk
