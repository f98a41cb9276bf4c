#pragma once
// The league pool section of the end screen: the player's section text and the eternal item that
// promotion out of a league brings (the sections' look is `ranking_rows`).
#include <cstdint>
#include <string>

namespace velk {

// The translation key of a player's section text by its reward tier.
std::string pool_section_text_key(int64_t reward_tier);
// The eternal equipment that promotion out of `pvp_tier` brings; "" for tiers without one.
std::string eternal_preview_id(int64_t pvp_tier);

}  // namespace velk
