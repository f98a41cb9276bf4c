#pragma once
// What the item definitions read of the profile and the run rules to scale, name and describe
// themselves. The rules object implements it over the live profile; PreviewItemContext shows a
// definition on its own (content checks, editing previews): stored names, reality level 0 or
// the one asked for, and no hell level or synergy.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/strings.h"

namespace velk {

// Percent bonuses that two elite items take from their sin counterparts.
struct EliteSynergy {
    double pct_atk = 0.0, pct_hp = 0.0, pct_def = 0.0;
};
// Per-level extra gains of the cycle matrix.
struct CycleSynergy {
    double atk = 0.0, hp = 0.0, def = 0.0, luck = 0.0;
};

class ItemContext {
public:
    virtual ~ItemContext() = default;
    // The text of a translation key; the key itself when there is none.
    virtual std::string t(const std::string& key) const = 0;
    // The reality level an item or matrix is scaled at (0 when none is stored).
    virtual int64_t reality_level(const std::string& id) const = 0;
    // The hell level a sin or elite piece was last raised at (1 when none is stored).
    virtual int64_t sin_hell_level(const std::string& id) const = 0;
    virtual bool is_hell_scaled_item(const std::string& item_id) const = 0;
    virtual bool is_hell_scaled_matrix(const std::string& matrix_id) const = 0;
    // Owned means collected, equipped or not.
    virtual bool has_equipment(const std::string& item_id) const = 0;
    virtual bool has_matrix(const std::string& matrix_id) const = 0;
    virtual bool last_stand_active() const = 0;

    double sin_stat_mult(const std::string& id) const {
        return 1.0 + 0.1 * static_cast<double>(sin_hell_level(id) - 1);
    }
    EliteSynergy elite_item_synergy(const std::string& item_id) const;
    CycleSynergy cycle_synergy() const;
};

class PreviewItemContext : public ItemContext {
public:
    std::string t(const std::string& key) const override { return key; }
    int64_t reality_level(const std::string&) const override { return 0; }
    int64_t sin_hell_level(const std::string&) const override { return 1; }
    bool is_hell_scaled_item(const std::string&) const override { return false; }
    bool is_hell_scaled_matrix(const std::string&) const override { return false; }
    bool has_equipment(const std::string&) const override { return false; }
    bool has_matrix(const std::string&) const override { return false; }
    bool last_stand_active() const override { return false; }
};

// The mark in front of the name of an eternal item or matrix: a star and one space.
inline constexpr std::string_view ETERNAL_PREFIX = "\xE2\x98\x85 ";

// "I" to "XII" for hell levels 1 to 12, the decimal number otherwise.
std::string hell_level_suffix(int64_t level);

// A value within 0.05 of a whole number is written whole ("12"), any other rounded to one
// decimal ("12.5"); shared by every stat text of items and matrices.
std::string stat_number_text(double v);

// `format` with its first "%s" replaced by `value` (translated texts are never used as a
// printf format).
std::string fill_placeholder(const std::string& format, const std::string& value);

}  // namespace velk
