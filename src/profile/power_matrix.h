#pragma once
// The definition of one power matrix: the stat points the equipped matrix adds to the base stats
// at every level gained, the flags that decide how it scales, and its texts. Read from one JSON
// file under resources/matrices or resources/equipment (format: docs/content-format.md).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/json.h"
#include "profile/item_context.h"

namespace velk {

// Matrices whose owning (equipped or not) adds points to all four base stats per level gained.
struct PvpPerLevelEntry {
    const char* matrix_id;
    int64_t points;
};
inline constexpr PvpPerLevelEntry PVP_PASSIVE_PER_LEVEL[] = {{"matrix_pvp_planetaire", 5}};

struct PowerMatrix {
    std::string matrix_id;
    std::string matrix_name;
    std::string description;
    int64_t atk_per_level = 0;
    int64_t hp_per_level = 0;
    int64_t def_per_level = 0;
    int64_t luck_per_level = 0;
    std::string icon;
    std::string mob_texture;
    int64_t tier = 0;
    bool shop_item = false;
    int64_t shop_price = 0;
    bool is_eternal = false;
    bool scales_with_rl = false;

    bool scales_with_reality() const { return !shop_item && (!is_eternal || scales_with_rl); }
    // Reality factor times hell factor of every gain, at the profile's reality level or at
    // `override_rl` when it is 0 or more. Matrices have no stronger main factor.
    double gain_factor(const ItemContext& ctx, int64_t override_rl = -1) const;

    std::string get_display_name(const ItemContext& ctx) const;
    std::string get_summary(const ItemContext& ctx, int64_t override_rl = -1) const;
    std::string get_display_description(const ItemContext& ctx) const;
    int64_t get_total_points() const;

    static int64_t pvp_points_per_level(std::string_view matrix_id);

    static std::optional<PowerMatrix> from_json(const Json& obj, const std::string& source,
                                                std::string& error);
};

using MatrixRef = std::shared_ptr<const PowerMatrix>;

}  // namespace velk
