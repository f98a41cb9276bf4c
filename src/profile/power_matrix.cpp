/*
 * Scales, names and describes a power matrix, and reads one from JSON. The summary takes its
 * numbers from gain_factor, which combines the reality and hell levels supplied by the
 * ItemContext, while names and labels go through the context's translations. The definition itself
 * is not changed by these methods, so the same matrix gives other texts under another context.
 */
#include "profile/power_matrix.h"

#include "profile/definition_reader.h"

namespace velk {

// At reality level 4 and hell level 3, a matrix scaled by both gets 2.0 * 1.2 = 2.4. An override
// of 0 also replaces the stored level, which shows the gains without reality scaling; the hell
// factor still applies.
double PowerMatrix::gain_factor(const ItemContext& ctx, int64_t override_rl) const {
    double f = 1.0;
    int64_t rl = override_rl >= 0 ? override_rl : ctx.reality_level(matrix_id);
    if (scales_with_reality() && rl > 0) f = 1.0 + 0.25 * static_cast<double>(rl);
    if (ctx.is_hell_scaled_matrix(matrix_id)) f *= ctx.sin_stat_mult(matrix_id);
    return f;
}

std::string PowerMatrix::get_display_name(const ItemContext& ctx) const {
    std::string key = "MATRIX_" + matrix_id;
    std::string name = ctx.t(key);
    // A missing translation comes back as the key itself, so the stored name is used then, or the
    // id when that is empty.
    if (name == key) name = matrix_name.empty() ? matrix_id : matrix_name;
    if (ctx.is_hell_scaled_matrix(matrix_id)) {
        int64_t level = ctx.sin_hell_level(matrix_id);
        // Level 1 is the base state and gets no suffix.
        if (level > 1) name += concat({" ", hell_level_suffix(level)});
    }
    // The mark goes on last, so it stands before the whole name, suffix included.
    if (is_eternal) name = concat({ETERNAL_PREFIX, name});
    return name;
}

std::string PowerMatrix::get_summary(const ItemContext& ctx, int64_t override_rl) const {
    const double f = gain_factor(ctx, override_rl);
    const std::pair<int64_t, const char*> gains[] = {{atk_per_level, "ATK"},
                                                     {hp_per_level, "HP"},
                                                     {def_per_level, "DEF"},
                                                     {luck_per_level, "LCK"}};
    std::string out;
    for (const auto& [gain, name] : gains) {
        // Gains of zero or less are left out, and the separator is written only between shown
        // ones: 5 ATK at factor 1.5 reads "+7.5 ATK".
        if (gain <= 0) continue;
        if (!out.empty()) out += " / ";
        out += concat({"+", stat_number_text(static_cast<double>(gain) * f), " ", name});
    }
    const std::string per_lv = ctx.t("PER_LV");
    out += " " + per_lv;
    // These amounts repeat the rules of ItemContext::cycle_synergy and must change with them. They
    // are not multiplied by the factor above: a demon matrix at hell level 3 adds a line with "+3
    // ATK".
    if (matrix_id == "matrix_eternel_cycle") {
        auto line = [&](const std::string& amount, const char* stats, const char* source) {
            out += concat({"\n+", amount, " ", stats, " ", per_lv, " (",
                           ctx.t(concat({"MATRIX_", source})), ")"});
        };
        if (ctx.has_matrix("matrix_eternel_demon"))
            line(std::to_string(ctx.sin_hell_level("matrix_eternel_demon")), "ATK",
                 "matrix_eternel_demon");
        if (ctx.has_matrix("matrix_eternel_paix"))
            line(std::to_string(ctx.sin_hell_level("matrix_eternel_paix")), "HP/DEF/LCK",
                 "matrix_eternel_paix");
        if (ctx.has_matrix("matrix_pvp_infini")) line("10", "ATK/HP/DEF/LCK", "matrix_pvp_infini");
    }
    return out;
}

std::string PowerMatrix::get_display_description(const ItemContext& ctx) const {
    // A result of 0 means the matrix has no passive, and its description stays as it is.
    int64_t points = pvp_points_per_level(matrix_id);
    if (points == 0) return description;
    // The points go into the passive's text first, and that text then fills the line's own
    // placeholder.
    std::string passive = fill_placeholder(ctx.t("PVP_PASSIVE_MATRIX"), std::to_string(points));
    return description + "\n" + fill_placeholder(ctx.t("PVP_PASSIVE_LINE"), passive);
}

// Sums the stored gains, with no reality or hell factor.
int64_t PowerMatrix::get_total_points() const {
    return atk_per_level + hp_per_level + def_per_level + luck_per_level;
}

int64_t PowerMatrix::pvp_points_per_level(std::string_view id) {
    for (const auto& e : PVP_PASSIVE_PER_LEVEL)
        if (id == e.matrix_id) return e.points;
    return 0;
}

std::optional<PowerMatrix> PowerMatrix::from_json(const Json& obj, const std::string& source,
                                                  std::string& error) {
    PowerMatrix m;
    DefinitionReader r(obj, source);
    r.text("matrix_id", m.matrix_id);
    // An empty id is refused because the reality level, hell level and translation are all looked
    // up by it.
    if (m.matrix_id.empty()) r.problem("\"matrix_id\" is missing");
    r.text("matrix_name", m.matrix_name);
    r.text("description", m.description);
    r.whole("atk_per_level", m.atk_per_level);
    r.whole("hp_per_level", m.hp_per_level);
    r.whole("def_per_level", m.def_per_level);
    r.whole("luck_per_level", m.luck_per_level);
    r.text("icon", m.icon);
    r.text("mob_texture", m.mob_texture);
    r.whole("tier", m.tier, 0);
    r.flag("shop_item", m.shop_item);
    r.whole("shop_price", m.shop_price, 0);
    r.flag("is_eternal", m.is_eternal);
    r.flag("scales_with_rl", m.scales_with_rl);
    // The outcome is decided only after the last field, so one pass can report several problems.
    if (!r.finish(error)) return std::nullopt;
    return m;
}

}  // namespace velk
