/*
 * Ranks the run's damage tallies by attack, shows them as rows with bars, and turns the same
 * figures into a fenced text report for the clipboard. `open` calls `_build`, which empties the
 * panel, copies the tallies and run time into `entries`, `grand_total` and `window`, and makes the
 * controls from them. The shares divide by `grand_total`, so the sum has to be complete before the
 * first row is built. The export button reads the same three members, so the damage in the report
 * agrees with the rows, while stats and equipment are read from the game at the press. `_process`
 * serves only to give the button its focus late.
 */
#include "menus/dps_meter.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/log.h"
#include "engine/media/clipboard.h"
#include "engine/media/input.h"
#include "engine/media/texture.h"
#include "engine/media/viewport.h"
#include "engine/services.h"
#include "engine/ui/containers.h"
#include "engine/ui/gui.h"
#include "engine/ui/widgets.h"
#include "profile/save_manager.h"
#include "rules/attack_catalogue.h"
#include "rules/game_manager.h"
#include "text/text_fill.h"
#include "text/tr.h"
#include "ui/pad_input.h"
#include "ui/touch_scroll.h"
#include "ui/ui_utils.h"

namespace velk {

namespace {
constexpr double TOP_BAND = 85.0;
constexpr double HEADER_H = 24.0;
// Besides sizing the button, this and BOTTOM_MARGIN set the room kept under the list (38 + 2 * 10
// = 58), so changing either also changes the height of the rows. The export notice is placed with
// fixed offsets that do not follow them.
constexpr double EXPORT_H = 38.0;
constexpr double BOTTOM_MARGIN = 10.0;
constexpr double ROW_GAP = 4.0;
constexpr double NOTICE_HOLD = 1.5;
constexpr double NOTICE_FADE = 0.5;
constexpr Color DIM_TEXT{0.6, 0.6, 0.6, 1.0};

// The defaults shared by the panel's labels. They ignore the mouse so that text lying on a row
// does not take the input meant for the list behind it.
Label* add_label(Control* parent, const std::string& name, const std::string& text, double size,
                 Color color) {
    auto* l = parent->add<Label>(text, name);
    l->font_size = size;
    l->font_color = color;
    l->mouse_filter = MouseFilter::Ignore;
    l->vertical_alignment = VAlign::Center;
    return l;
}

// Code points of a UTF-8 text.
size_t char_count(const std::string& s) {
    size_t n = 0;
    // Continuation bytes have the form 10xxxxxx; counting the others counts one byte per
    // character. "é" is two bytes, of which only the first is counted.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// The byte length of the first `chars` code points.
size_t byte_len_of(const std::string& s, size_t chars) {
    size_t seen = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            // Stops at the lead byte of the character after the last one kept, so a cut here never
            // splits a multi-byte character. For "aéb" and 2 the answer is 3, the index of "b".
            if (seen == chars) return i;
            ++seen;
        }
    }
    // The text has no more than `chars` characters, so all of it is kept.
    return s.size();
}

std::string repeat(std::string_view unit, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += unit;
    return out;
}

// The row's bar: the fill to the share in yellow, the absolute part at its right end, the event
// part just left of it, over a grey track.
class DpsBar : public Control {
public:
    // `share` covers the attack's whole total, with the absolute and event parts inside it; all
    // three are fractions of the run's grand total. This differs from `_make_bar`, whose first
    // ratio is the base damage alone.
    DpsBar(double share, double abs_ratio, double op_ratio)
        : Control("Bar"), share_(std::clamp(share, 0.0, 1.0)), abs_(abs_ratio), op_(op_ratio) {
        custom_minimum_size = {0, 10};
        size_flags_horizontal = SIZE_EXPAND_FILL;
        mouse_filter = MouseFilter::Ignore;
    }
    // Widths as fractions of the bar: fill, absolute, event.
    std::array<double, 3> parts() const {
        // The parts are limited to the fill, the absolute one first. With share 0.5, absolute 0.2
        // and event 0.4, the event part gets only the 0.3 that is left. The constructor holds
        // `share_` at 0 or more, which keeps the upper bound of both clamps from falling below the
        // lower one.
        const double a = std::clamp(abs_, 0.0, share_);
        const double o = std::clamp(op_, 0.0, share_ - a);
        return {share_, a, o};
    }

protected:
    void _draw_control(Canvas& canvas) override {
        const Vec2 s = size();
        canvas.draw_rect({{0, 0}, s}, {0.2, 0.2, 0.2, 1});
        const auto [fill, a, o] = parts();
        const double fw = s.x * fill, aw = s.x * a, ow = s.x * o;
        // The order matters: the fill is painted first over its full width, then the two parts
        // cover its right end. On a bar 200 wide with parts 0.5, 0.2 and 0.1, the fill spans 0 to
        // 100, the absolute part 60 to 100 and the event part 40 to 60, leaving yellow from 0 to
        // 40.
        if (fw > 0) canvas.draw_rect({{0, 0}, {fw, s.y}}, UIUtils::YELLOW);
        if (aw > 0) canvas.draw_rect({{fw - aw, 0}, {aw, s.y}}, DpsPanel::BAR_ABS);
        if (ow > 0) canvas.draw_rect({{fw - aw - ow, 0}, {ow, s.y}}, DpsPanel::BAR_OP);
    }

private:
    double share_, abs_, op_;
};

// The notice after an export: held, faded, removed; runs while the game is paused.
class ExportNotice : public Label {
public:
    explicit ExportNotice(std::string text) : Label(std::move(text), "ExportNotice") {
        set_process_mode(ProcessMode::Always);
    }

protected:
    void _process(double dt) override {
        t_ += dt;
        if (t_ >= NOTICE_HOLD + NOTICE_FADE) {
            queue_free();
            return;
        }
        // Full opacity up to 1.5 seconds, then a straight fall over the next 0.5: at 1.75 seconds
        // alpha is 0.5. The removal above comes first, so alpha never goes below zero.
        modulate.a = t_ <= NOTICE_HOLD ? 1.0 : 1.0 - (t_ - NOTICE_HOLD) / NOTICE_FADE;
    }

private:
    double t_ = 0;
};
}  // namespace

std::vector<DpsEntry> dps_entries(const GameManager& gm) {
    std::vector<DpsEntry> out;
    for (const auto& [id, total] : gm.damage_tracked) {
        DpsEntry e;
        e.id = id;
        e.total = total;
        auto b = gm.damage_tracked_base.find(id);
        // An attack without a base tally counts wholly as base, which leaves it no absolute part.
        e.base = b != gm.damage_tracked_base.end() ? b->second : total;
        auto o = gm.damage_tracked_op.find(id);
        e.op = o != gm.damage_tracked_op.end() ? o->second : 0.0;
        // The absolute part is not tallied but is what remains: total 1000, base 600 and event 150
        // give 250. The floor at zero absorbs rounding and tallies whose parts add up to more than
        // the total.
        e.abs = std::max(e.total - e.base - e.op, 0.0);
        out.push_back(std::move(e));
    }
    // Stable, so attacks with equal totals keep the order in which the tally map gave them.
    std::stable_sort(out.begin(), out.end(),
                     [](const DpsEntry& a, const DpsEntry& b) { return a.total > b.total; });
    return out;
}

std::string cut_export_text(const std::string& text) {
    if (char_count(text) <= DpsPanel::EXPORT_MAX_CHARS) return text;
    // The kept 1984 characters plus the four added make 1988, within the limit of 1990. A text
    // that gets here has at least 1991 characters, so its own closing fence starts past the cut
    // and is dropped whole; the one added here is the only one.
    return text.substr(0, byte_len_of(text, DpsPanel::EXPORT_KEEP_CHARS)) + "\n```";
}

DpsPanel::DpsPanel(Services& services)
    : OverlayMenu("DpsPanel"),
      services_(services),
      gm_(services.get<GameManager>()),
      save_(services.get<SaveManager>()) {
    // A replaceable function, so the export can be checked without touching the system clipboard.
    // It returns whether the text was copied, and `_on_export_pressed` shows its notice only on
    // true.
    copy_text = [](const std::string& text) { return set_clipboard_text(text); };
}

void DpsPanel::open() {
    // The run is paused while the meter is open; without this mode `_process` would not run and
    // the export button would not get its focus.
    set_process_mode(ProcessMode::Always);
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    mouse_filter = MouseFilter::Pass;
    _build();
}

std::string DpsPanel::_atk_name(const std::string& attack_id) const {
    const AttackRecord* rec = find_attack(attack_id);
    // An attack missing from the catalogue, or listed without a name key, shows its raw id, so its
    // damage still appears under some name.
    if (!rec || rec->name_key.empty()) return attack_id;
    return gm_.t(rec->name_key);
}

std::string DpsPanel::_make_bar(double base_ratio, double abs_ratio, double op_ratio) {
    // Each part is rounded by itself, so the sum can exceed the width: 0.53, 0.28 and 0.19 of 20
    // cells round to 11, 6 and 4, which is 21.
    int b = static_cast<int>(std::round(base_ratio * BAR_WIDTH));
    int a = static_cast<int>(std::round(abs_ratio * BAR_WIDTH));
    int o = static_cast<int>(std::round(op_ratio * BAR_WIDTH));
    b = std::clamp(b, 0, BAR_WIDTH);
    a = std::max(a, 0);
    o = std::max(o, 0);
    // The event part gives way first, here from 4 to 3, and the absolute part only if base and
    // absolute alone are too wide. After both steps the parts fit, so `empty` is never negative
    // and the bar is exactly BAR_WIDTH characters long.
    if (b + a + o > BAR_WIDTH) o = std::max(BAR_WIDTH - b - a, 0);
    if (b + a > BAR_WIDTH) a = BAR_WIDTH - b;
    const int empty = BAR_WIDTH - b - a - o;
    return repeat("\u2593", b) + repeat("\u2592", o) + repeat("\u2591", a) +
           repeat("\u00b7", empty);
}

std::string DpsPanel::_equip_line(const std::string& label, const EquipmentItem& item,
                                  const std::string& slot_key) const {
    std::string line = fill("%s: %s", {label, item.get_display_name(gm_)});
    std::string summary = item.get_stat_summary(gm_);
    // Puts a summary of several lines on one line of the report. The loop ends because the
    // replacement holds no line break.
    for (size_t p; (p = summary.find('\n')) != std::string::npos;) summary.replace(p, 1, ", ");
    if (!summary.empty() && summary != gm_.t("NO_BONUS")) line += fill(" (%s)", {summary});
    // An empty `slot_key` means the slot has no absolute bonus to look up; the element slots after
    // the second are passed that way.
    if (!slot_key.empty()) {
        const double bonus = gm_.abs_equip_bonus(slot_key);
        if (bonus > 0) line += fill(" [abs +%.0f%%]", {bonus});
    }
    return line;
}

std::string DpsPanel::_build_export_text(const std::vector<DpsEntry>& list, double grand,
                                         double run_time) const {
    const GameManager& g = gm_;
    std::vector<std::string> lines;
    // The placeholder name counts as no name, and the report then gets the general title.
    const bool named = !save_.player_name.empty() && save_.player_name != "Z_No_Name";
    lines.push_back(
        named ? fill("\u2550\u2550\u2550 %s \u2014 DPS \u2550\u2550\u2550", {save_.player_name})
              : std::string("\u2550\u2550\u2550 VELK! DPS \u2550\u2550\u2550"));
    std::string mode;
    if (g.in_last_stand) {
        mode = g.stand_tier == 2   ? "Final Stand"
               : g.stand_tier == 3 ? "Ultimate Stand"
                                   : "Last Stand";
        mode += fill(" W%d", {g.last_stand_wave});
    } else {
        mode = save_.simulation_mode ? "Sim" : "Normal";
    }
    if (save_.ascension_active) mode += " [Ascension]";
    // In simulation mode the label is fixed and the number of completed simulations is left out.
    const std::string reality = save_.simulation_mode ? std::string("Sim(RL3)")
                                                      : fill("RL%d", {save_.simulations_completed});
    lines.push_back(
        fill("%s | T%d | Hell %d | %s", {mode, g.current_max_tier, save_.hell_level, reality}));
    if (!save_.absolute_nodes.empty()) {
        std::vector<std::string> parts;
        const std::pair<const char*, const char*> kinds[] = {
            {"dmg", "DMG+%.0f%%"}, {"res", "RES+%.0f%%"}, {"vie", "VIE+%.0f%%"}};
        for (const auto& [stat, form] : kinds) {
            const double v = g.abs_overall_bonus(stat);
            if (v > 0) parts.push_back(fill(form, {v}));
        }
        // The line is left out when nodes are owned but none of the three bonuses is above zero.
        if (!parts.empty()) {
            std::string joined;
            for (size_t i = 0; i < parts.size(); ++i) joined += (i ? " " : "") + parts[i];
            lines.push_back("Abs: " + joined);
        }
    }
    lines.push_back(
        fill("ATK:%s DEF:%d LCK:%d HP:%s", {fmt(g.atk), g.base_def, g.luck, fmt(g.player_max_hp)}));
    lines.push_back(fill("DMG:%.0f%% CRIT:%.1f%% CDMG:%.0f%% ASPD:%.0f%%",
                         {g.damage_percent, g.crit_chance, g.crit_damage, g.attack_speed_percent}));
    // The projectile size is held as a factor and becomes a percentage here, 1.25 giving 125%; the
    // other values go in as they are.
    lines.push_back(
        fill("PROJ:%d SIZE:%.0f%% RES:%.0f%% XP:%.0f%%",
             {g.projectile_count, g.projectile_size * 100.0, g.resilience_percent, g.xp_bonus}));
    lines.push_back("\u2500\u2500 EQUIP \u2500\u2500");
    if (g.equipped_matrix)
        lines.push_back(fill("Matrix: %s", {g.equipped_matrix->get_display_name(g)}));
    if (g.equipped_noyau) lines.push_back(_equip_line("Noyau", *g.equipped_noyau, "noyau"));
    if (g.equipped_coeur) lines.push_back(_equip_line("Coeur", *g.equipped_coeur, "coeur"));
    // The count reported by the game is limited to the size of the array, which keeps the index
    // below inside it.
    const int64_t slots = std::min<int64_t>(g.get_element_slots(), GameManager::ELEMENT_SLOT_COUNT);
    for (int64_t i = 0; i < slots; ++i) {
        const EquipmentRef& item = g.equipped_elements[static_cast<size_t>(i)];
        // Empty slots are skipped but still numbered: with only the second one filled, the report
        // shows E2 and no E1.
        if (!item) continue;
        const std::string key = i == 0 ? "element_1" : i == 1 ? "element_2" : "";
        lines.push_back(_equip_line(fill("E%d", {i + 1}), *item, key));
    }
    lines.push_back(fill("\u2500\u2500 DPS (T%d) \u2500\u2500", {g.current_max_tier}));
    // Keeps the divisions below finite when no run time has passed; the duration is then printed
    // as "?".
    const double per = std::max(run_time, 0.01);
    lines.push_back(fill("Total: %s | %s | %s/s",
                         {fmt(grand), run_time > 0 ? fill("%.0fs", {run_time}) : std::string("?"),
                          fmt(grand / per)}));
    // The bar measures the parts against the whole run, the suffix against the attack's own total.
    // With 250 absolute out of 1000 and a grand total of 4000, the bar gets 0.0625 for that part
    // while the suffix reads abs:25%.
    auto attack_line = [&](const std::string& tag, const DpsEntry& e) {
        const bool some = grand > 0;
        const std::string bar =
            _make_bar(some ? e.base / grand : 0, some ? e.abs / grand : 0, some ? e.op / grand : 0);
        std::string suffix;
        if (e.abs > 0) suffix += fill(" abs:%.0f%%", {e.total > 0 ? e.abs / e.total * 100.0 : 0.0});
        if (e.op > 0) suffix += fill(" evt:%.0f%%", {e.total > 0 ? e.op / e.total * 100.0 : 0.0});
        return fill("|%s| %s %s (%s/s)%s", {bar, tag, fmt(e.total), fmt(e.total / per), suffix});
    };
    auto find_entry = [&](const std::string& id) {
        for (const DpsEntry& e : list)
            if (e.id == id) return e;
        // An unlocked attack that dealt no damage has no entry; a zero one stands in, so it still
        // gets its line.
        DpsEntry none;
        none.id = id;
        return none;
    };
    // These lines follow the order of the unlocked attacks, not the ranking, and the number is the
    // place in that list counted from 1. A star marks a place with an absolute attack bonus.
    for (size_t i = 0; i < g.unlocked_attacks.size(); ++i) {
        const std::string& id = g.unlocked_attacks[i];
        std::string tag = fill("%d:%s", {static_cast<int64_t>(i + 1), _atk_name(id)});
        if (g.abs_attack_bonus(static_cast<int64_t>(i)) > 0) tag += "*";
        lines.push_back(attack_line(tag, find_entry(id)));
    }
    // Damage from sources that are not among the unlocked attacks follows without a number, in
    // ranking order, so that no entry is missing from the report.
    for (const DpsEntry& e : list)
        if (std::find(g.unlocked_attacks.begin(), g.unlocked_attacks.end(), e.id) ==
            g.unlocked_attacks.end())
            lines.push_back(attack_line(_atk_name(e.id), e));
    lines.push_back(repeat("\u2550", 19));
    std::string text = "```\n";
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    text += "\n```";
    return cut_export_text(text);
}

void DpsPanel::_on_export_pressed(const std::vector<DpsEntry>& list, double grand,
                                  double run_time) {
    // Stored before the copy is tried, so the text stays readable here even when the clipboard
    // refuses it.
    last_export = _build_export_text(list, grand, run_time);
    if (!copy_text || !copy_text(last_export)) {
        // Nothing reached the clipboard: no notice that says it did.
        services_.log().warn("DPS", "the clipboard is not available; nothing was copied");
        return;
    }
    // A second press within two seconds replaces the notice instead of laying another over it.
    if (Label* old = notice.get()) old->queue_free();
    auto* n = static_cast<Label*>(add_child(std::make_unique<ExportNotice>(gm_.t("DPS_EXPORTED"))));
    n->font_size = 14;
    n->font_color = UIUtils::YELLOW;
    n->outline_size = 3;
    n->horizontal_alignment = HAlign::Center;
    n->vertical_alignment = VAlign::Center;
    n->mouse_filter = MouseFilter::Ignore;
    // A strip 25 high across the width, 65 above the bottom edge; the button's top is at 48, so
    // the two do not overlap.
    place_control(n, 0, 1, 1, 1, 0, -90, 0, -65);
    if (auto* ui = services_.find<UIUtils>()) ui->pin_to_column(n);
    notice = n;
}

void DpsPanel::_process(double) {
    // Enter and Space export once the layout has placed the button.
    if (Button* b = pending_focus_.get(); b && b->gui()) {
        b->grab_focus();
        // Cleared after the first success, so the focus is taken once and not pulled back to the
        // button when the player moves it.
        pending_focus_.reset();
    }
}

void DpsPanel::_build_attack_row(Control* list, const DpsEntry& e, double grand, double run_time,
                                 double row_h) {
    // A percentage for the label, divided by 100 again for the bar: 1000 of 4000 shows 25.0% and
    // fills a quarter.
    const double share = grand > 0 ? e.total / grand * 100.0 : 0.0;
    auto* row = list->add<PanelContainer>("Row_" + e.id);
    row->style.bg_color = {0.13, 0.13, 0.13, 1};
    row->style.set_corner_radius_all(4);
    row->style.content_margin = {8, 6, 8, 4};
    row->custom_minimum_size = {0, row_h};
    row->mouse_filter = MouseFilter::Pass;
    auto* col = row->add<VBoxContainer>("Lines");
    col->separation = 3;
    col->alignment = BoxAlignment::Center;  // a tall row keeps its lines in its middle
    col->mouse_filter = MouseFilter::Ignore;

    auto* first = col->add<HBoxContainer>("Head");
    first->separation = 6;
    first->mouse_filter = MouseFilter::Ignore;
    const AttackRecord* rec = find_attack(e.id);
    const std::string icon_path =
        rec && !rec->icon.empty() ? "resources/" + rec->icon + ".png" : "";
    // A missing picture or image service only leaves the icon out; the rest of the row is built
    // the same.
    if (!icon_path.empty() && services_.resources().exists(icon_path))
        if (auto* images = services_.find<Images>()) {
            auto* icon = first->add<TextureRect>(images->load(icon_path), "Icon");
            icon->custom_minimum_size = {28, 28};
            icon->expand = true;
            icon->mouse_filter = MouseFilter::Ignore;
        }
    auto* name = add_label(first, "Name", _atk_name(e.id), 16, UIUtils::YELLOW);
    // The name takes the free width and is clipped when too long, which keeps the share and the
    // total at the right edge.
    name->size_flags_horizontal = SIZE_EXPAND_FILL;
    name->clip_text = true;
    add_label(first, "Share", fill("%.1f%%", {share}), 14, UIUtils::LIGHT_TEXT);
    auto* total = add_label(first, "Total", fmt(e.total), 14, UIUtils::LIGHT_TEXT);
    total->horizontal_alignment = HAlign::Right;
    total->custom_minimum_size = {55, 0};

    col->add_child(std::make_unique<DpsBar>(share / 100.0, grand > 0 ? e.abs / grand : 0,
                                            grand > 0 ? e.op / grand : 0));

    auto* third = col->add<HBoxContainer>("Detail");
    third->separation = 8;
    third->mouse_filter = MouseFilter::Ignore;
    add_label(third, "Base", fill("%s %s", {gm_.t("DPS_BASE"), fmt(e.base)}), 12, DIM_TEXT);
    if (e.abs > 0) add_label(third, "Abs", fill("+%s abs", {fmt(e.abs)}), 12, BAR_ABS);
    if (e.op > 0) add_label(third, "Evt", fill("+%s evt", {fmt(e.op)}), 12, OP_TEXT);
    if (run_time > 0)
        add_label(third, "Rate", fill("%s/s", {fmt(e.total / run_time)}), 12, DIM_TEXT);
    rows.emplace_back(row);
}

void DpsPanel::_build() {
    while (child_count() > 0) remove_child(child(0));
    // Emptied before the early return below, so that a build without data leaves no rows, entries
    // or button from an earlier one.
    rows.clear();
    export_button.reset();
    entries.clear();
    grand_total = 0;
    window = gm_.run_time;

    auto* bg = add<ColorRect>(Color{0.08, 0.08, 0.08, 1}, "Background");
    bg->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    bg->mouse_filter = MouseFilter::Stop;
    const double top = TOP_BAND + std::floor(save_.safe_area_offset);

    if (gm_.damage_tracked.empty()) {
        auto* l = add_label(this, "NoData", gm_.t("DPS_NO_DATA"), 16, DIM_TEXT);
        l->horizontal_alignment = HAlign::Center;
        place_control(l, 0, 0, 1, 1, 0, top, 0, 0);
        no_data_label = l;
        if (auto* ui = services_.find<UIUtils>()) ui->pin_children_to_column(this, {bg});
        // Nothing to export here, so no button is made and no focus is requested.
        return;
    }
    entries = dps_entries(gm_);
    for (const DpsEntry& e : entries) grand_total += e.total;
    const double run_time = window;

    auto* header = add<HBoxContainer>("Header");
    header->alignment = BoxAlignment::Center;
    header->separation = 12;
    header->mouse_filter = MouseFilter::Ignore;
    place_control(header, 0, 0, 1, 0, SIDE_MARGIN, top, -SIDE_MARGIN, top + HEADER_H);
    title_label = add_label(header, "Title", gm_.t("DPS_TITLE"), 14, UIUtils::YELLOW);
    total_label =
        add_label(header, "Total", fill("%s: %s", {gm_.t("DPS_TOTAL_DMG"), fmt(grand_total)}), 12,
                  UIUtils::LIGHT_TEXT);
    if (run_time > 0)
        rate_label = add_label(header, "Rate", fill("%s/s", {fmt(grand_total / run_time)}), 12,
                               UIUtils::YELLOW);

    const double list_top = top + HEADER_H + 4;
    const double list_bottom_gap = EXPORT_H + 2 * BOTTOM_MARGIN;
    const Gui* gui = services_.find<Gui>();
    // The height is worked out from the screen because the scroll area has just been created and
    // has not been laid out yet.
    const double screen_h = gui ? gui->visible_size().y : DESIGN_HEIGHT;
    const double list_h = screen_h - list_bottom_gap - list_top;
    // Six rows and their five gaps fill the list. With a height of 800 and no safe area offset,
    // the list starts at 113 and is 629 high, so a row gets floor((629 - 20) / 6) = 101. Rounding
    // down keeps the sixth row from being cut off.
    const double row_h = std::floor((list_h - ROW_GAP * (VISIBLE_ROWS - 1)) / VISIBLE_ROWS);
    auto* scroll = add<TouchScroll>(services_.get<Input>(), "List");
    place_control(scroll, 0, 0, 1, 1, SIDE_MARGIN, list_top, -SIDE_MARGIN, -list_bottom_gap);
    scroll->show_scroll_bar = false;
    scroll->mouse_filter = MouseFilter::Pass;
    auto* list = scroll->add<VBoxContainer>("Rows");
    list->separation = ROW_GAP;
    list->size_flags_horizontal = SIZE_EXPAND_FILL;
    list->mouse_filter = MouseFilter::Pass;
    for (const DpsEntry& e : entries) _build_attack_row(list, e, grand_total, run_time, row_h);

    auto* b = add<Button>("EXPORT", "ExportButton");
    b->font_size = 13;
    b->font_color = UIUtils::YELLOW;
    b->font_hover_color = UIUtils::YELLOW;
    b->font_pressed_color = {1, 1, 1, 1};
    StyleBoxFlat box;
    box.bg_color = {0.18, 0.18, 0.18, 1};
    box.set_border_width_all(2);
    box.border_color = UIUtils::YELLOW;
    box.set_corner_radius_all(6);
    b->style_normal = box;
    b->style_hover = box;
    b->style_pressed = box;
    b->focus_style = box;
    b->focus_style.draw_center = false;  // the frame alone: the caption stays readable
    b->focus_style.border_color = {1, 1, 1, 1};
    b->focus_mode = FocusMode::All;
    b->custom_minimum_size = {110, EXPORT_H};
    b->set_meta("pad_key", "dps_export");
    place_control(b, 0, 1, 0, 1, SIDE_MARGIN, -BOTTOM_MARGIN - EXPORT_H, SIDE_MARGIN + 110, -BOTTOM_MARGIN);
    // The members are read at the press, not copied here, so the report uses what the last build
    // stored.
    b->pressed.connect(life_, [this] { _on_export_pressed(entries, grand_total, window); });
    export_button = b;
    // Only noted here: the button is not laid out yet, and `_process` gives it the focus once it
    // can take it.
    pending_focus_ = b;
    if (auto* ui = services_.find<UIUtils>()) ui->pin_children_to_column(this, {bg});
    if (auto* pad = services_.find<PadInput>()) pad->register_control(b, true);
}

}  // namespace velk
