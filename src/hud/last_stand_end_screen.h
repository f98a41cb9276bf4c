#pragma once
// The last-stand end screen: what it reads of a stand's end and the texts it derives.
#include <cstdint>
#include <functional>
#include <string>

namespace velk {

class GameManager;
class SaveManager;
class Services;

struct StandSummary {
    int64_t stand_tier = 1;
    int64_t wave = 0;
    int64_t best_wave = 0;
    double absolute_gained = 0.0;
    double stand_abs_mult = 1.0;
    bool ascension = false;
    double metacoin_abs_mult = 1.0;  // 2 to the power of the metacoin absolute-gain level
    double absolute_balance = 0.0;
};
StandSummary read_stand_summary(const GameManager& gm, const SaveManager& save, Services& services);

struct StandBlocks {
    bool record = false;
    std::string name_key;   // the stand's name
    std::string wave_text;  // the large value
    std::string best_line;
    std::string score_line;  // "" for the first stand
    std::string abs_note;    // "" when no multiplier applies
    std::string abs_total;
};
StandBlocks decide_stand_blocks(const StandSummary& s,
                                const std::function<std::string(const std::string&)>& t);
// The weight of a stand's wave in its ranking score: 1, 5 from the Final Stand, 25 above.
int64_t stand_score_mult(int64_t stand_tier);

}  // namespace velk
