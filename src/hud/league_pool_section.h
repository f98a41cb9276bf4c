#pragma once
// The league pool section of the end screen: the reward sections of a pool, their headers'
// texts and the eternal item that promotion out of a league brings.
#include <cstdint>
#include <string>

namespace velk {

struct PoolSectionLook {
    std::string label_key;   // "" for an unknown section
    int64_t share = 0;       // percent of an endergy page
    bool promotion = false;  // the lighter background of the promoted ranks
};
PoolSectionLook pool_section_look(const std::string& section);
// The translation key of a player's section text by its reward tier.
std::string pool_section_text_key(int64_t reward_tier);
// The eternal equipment that promotion out of `pvp_tier` brings; "" for tiers without one.
std::string eternal_preview_id(int64_t pvp_tier);

}  // namespace velk
