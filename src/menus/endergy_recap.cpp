#include "menus/endergy_recap.h"

#include <cmath>

#include "engine/services.h"
#include "engine/ui/containers.h"
#include "engine/ui/widgets.h"
#include "menus/endergy_menu.h"
#include "menus/menu_parts.h"
#include "profile/save_manager.h"
#include "rules/endergy_economy.h"
#include "text/text_fill.h"
#include "text/tr.h"
#include "ui/pad_input.h"
#include "ui/touch_scroll.h"
#include "ui/ui_utils.h"

namespace velk {

namespace endergy_screen {

const std::vector<RecapKind>& recap_kinds() {
    static const std::vector<RecapKind> kinds = {
        {"flat_atk", "END_R_ATK", "+%d"},
        {"flat_hp", "END_R_HP", "+%d"},
        {"flat_def", "END_R_DEF", "+%d"},
        {"flat_luck", "END_R_LCK", "+%d"},
        {"pct_atk", "END_R_PCT_ATK", "+%d%%"},
        {"pct_hp", "END_R_PCT_HP", "+%d%%"},
        {"pct_def", "END_R_PCT_DEF", "+%d%%"},
        {"pct_luck", "END_R_PCT_LCK", "+%d%%"},
        {"pct_damage", "END_R_DMG", "+%d%%"},
        {"pct_atk_speed", "END_R_ASPD", "+%d%%"},
        {"pct_crit", "END_R_CRIT", "+%d%%"},
        {"pct_crit_damage", "END_R_CDMG", "+%d%%"},
        {"extra_proj", "END_R_PROJ", "+%d"},
        {"pct_move_speed", "END_R_MSPD", "+%d%%"},
        {"pct_size", "END_R_SIZE", "+%d%%"},
        {"pct_xp", "END_R_XP", "+%d%%"},
        {"pct_matter", "END_R_MATTER", "+%d%%"},
        {"pct_endergy", "END_R_ENDERGY", "+%d%%"},
        {"pct_lifesteal", "END_R_LIFESTEAL", "+%d%%"},
        {"pct_resilience", "END_R_RES", "+%d%%"},
        {"pct_final_hp", "END_R_FINAL_HP", "+%d%%"},
        {"pct_event", "END_R_EVENT", "+%d%%"},
        {"pct_loot", "END_R_LOOT", "+%d%%"},
        {"reroll", "END_R_REROLL", "+%d"},
        {"ban", "END_R_BAN", "+%d"},
        {"extra_choice", "END_R_ATK_CHOICE", "+%d"},
        {"tier_choices", "END_R_TIER_CHOICE", "+%d"},
        {"second_chance", "END_R_2ND_CHANCE", "%d"},
        {"hold", "END_R_HOLD", "%d"},
        {"freeze", "END_R_FREEZE", "%d"},
        {"freeze_boss", "END_R_FREEZE_BOSS", "%d"},
        {"radar", "END_R_RADAR", "%d"},
        {"radar_distance", "END_R_RADAR_DIST", "%d"},
        {"free_tier_bonus", "END_R_FREE_TIER", "+%d"},
        {"extra_phase_pickup", "END_R_EXPLORE", "+%d"},
        {"near_phase_pickup", "END_R_NEAR_EXPLORE", "%d"},
        {"start_near_pickups", "END_R_START_NEAR", "%d"},
        {"near_mer_terre_pickups", "END_R_NEAR_MT", "%d"},
        {"near_espace_pickups", "END_R_NEAR_SPACE", "%d"},
        {"extra_set", "END_R_EXTRA_SET", "+%d"},
        {"passive_endergy_mult", "END_R_PASSIVE_END", "%d"},
        {"quest_endergy_mult", "END_R_QUEST_MULT", "%d"},
        {"info_skills", "END_R_INFO_ATK", "%d"},
        {"info_bestiary", "END_R_BESTIARY", "%d"},
    };
    return kinds;
}

std::map<std::string, double> recap_totals(const EndergyEconomy& economy) {
    std::map<std::string, double> totals;
    for (const EndergyUpgrade& up : economy.endergy_pages().records())
        if (const int64_t n = economy.get_endergy_purchase_count(up.id); n > 0)
            totals[up.stat] += up.value * double(n);
    for (const InfiniteEndergyUpgrade& up : INFINITE_ENDERGY_UPGRADES)
        if (const int64_t n = economy.get_endergy_purchase_count(std::string(up.id)); n > 0)
            totals[std::string(up.stat)] += up.value * double(n);
    return totals;
}

std::vector<RecapLine> recap_lines(const std::map<std::string, double>& totals, const Tr& tr) {
    std::vector<RecapLine> out;
    for (const RecapKind& k : recap_kinds()) {
        auto it = totals.find(k.kind);
        if (it == totals.end()) continue;
        // Event rows give 0.01 per level: shown as whole percents.
        const double shown = std::string_view(k.kind) == "pct_event" ? it->second * 100.0 : it->second;
        const auto whole = static_cast<int64_t>(std::llround(shown));
        out.push_back({k.kind, tr.t(k.label_key), fill(k.format, {whole})});
    }
    return out;
}

}  // namespace endergy_screen

EndergyRecapOverlay::EndergyRecapOverlay(Services& services) : Control("EndergyRecap") {
    using namespace menu_parts;
    set_process_mode(ProcessMode::Always);
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    mouse_filter = MouseFilter::Ignore;
    const Tr& tr = services.get<Tr>();
    const double safe = std::floor(services.get<SaveManager>().safe_area_offset);
    ColorRect* bg = background(this, {0.08, 0.08, 0.08, 1});

    const double title_top = 50 + safe;
    Label* title = label(this, tr.t("END_RECAP_TITLE"), 20, UIUtils::YELLOW, "Title");
    title->horizontal_alignment = HAlign::Center;
    place_control(title, 0, 0, 1, 0, 16, title_top, -16, title_top + 30);

    TouchScroll* scroll = nullptr;
    VBoxContainer* col = list(services, this, &scroll, 0);
    place_control(scroll, 0, 0, 1, 1, 16, title_top + 40, -16, -55);
    lines = endergy_screen::recap_lines(endergy_screen::recap_totals(services.get<EndergyEconomy>()), tr);
    if (lines.empty()) {
        gap(col, 40);
        Label* none = label(col, "\u2014", 16, endergy_screen::DIM, "None");
        none->horizontal_alignment = HAlign::Center;
    }
    for (const endergy_screen::RecapLine& l : lines) {
        auto* row = col->add<HBoxContainer>("Line_" + l.kind);
        row->custom_minimum_size = {0, 32};
        row->mouse_filter = MouseFilter::Ignore;
        Label* name = label(row, l.label, 15, {1, 1, 1, 1}, "Name");
        name->size_flags_horizontal = SIZE_EXPAND_FILL;
        Label* value = label(row, l.value, 15, UIUtils::YELLOW, "Value");
        value->horizontal_alignment = HAlign::Right;
        divider(col, {1, 1, 1, 0.12});
    }

    Button* back = button(services, this, tr.t("RETURN"), {130, 44});
    back->set_name("ReturnButton");
    place_control(back, 1, 1, 1, 1, -146, -50, -16, -6);
    back->pressed.connect(life_, [this] { closed.emit(); });
    return_button = back;
    if (auto* pad = services.find<PadInput>()) pad->register_control(back, true);
    if (auto* ui = services.find<UIUtils>()) ui->pin_children_to_column(this, {bg});
}

}  // namespace velk
