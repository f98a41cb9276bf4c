#pragma once
// The rules of the endergy screen's summary: what every endergy purchase gives, totalled by stat
// kind, and the lines the summary shows in their order.
#include <map>
#include <string>
#include <vector>

namespace velk {

class EndergyEconomy;
class Tr;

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

}  // namespace velk
