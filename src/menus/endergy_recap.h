#pragma once
// The endergy screen's summary: what every endergy purchase gives, stat kind by stat kind, over
// the whole screen until its Return button frees it. Built once when it opens.
#include <map>
#include <string>
#include <vector>

#include "engine/signal.h"
#include "engine/ui/control.h"

namespace velk {

class Services;
class EndergyEconomy;
class Tr;
class Button;

namespace endergy_screen {

// The totals by stat kind: page rows and infinite upgrades, levels bought times value per level
// (without a cap at a row's max).
std::map<std::string, double> recap_totals(const EndergyEconomy& economy);

struct RecapLine {
    std::string kind, label, value;
};
// The lines in display order, kinds without a total left out; empty when nothing was bought.
std::vector<RecapLine> recap_lines(const std::map<std::string, double>& totals, const Tr& tr);

struct RecapKind {
    const char* kind;
    const char* label_key;
    const char* format;  // "+%d", "+%d%%" or "%d"
};
// The 44 stat kinds of the summary, in display order.
const std::vector<RecapKind>& recap_kinds();

}  // namespace endergy_screen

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
