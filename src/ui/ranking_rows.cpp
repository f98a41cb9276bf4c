/*
 * Builds the rows and section headers of a ranking list as node trees the caller places in a list.
 * A row starts from plain values: the level and wave makers turn an entry into text and hand it to
 * one shared row builder, which formats the rank and splits a leading star off the name. Sectioned
 * lists take rows already built and put a header in front wherever the section key changes, so
 * rows must come grouped by section. Nothing here keeps state between calls; ownership passes
 * through unique pointers until a list adopts the node.
 */
#include "ui/ranking_rows.h"

#include "engine/media/text_layout.h"
#include "engine/strings.h"
#include "engine/ui/label.h"
#include "rules/game_manager.h"
#include "text/text_fill.h"
#include "ui/ui_utils.h"

namespace velk::ranking_rows {

namespace {
constexpr const char* STAR = "\u2605";
const Color GREY{0.6, 0.6, 0.6, 1};
// Rank and value of the other players' rows; the player's own row uses yellow for both, the value
// at 0.7 alpha.
const Color DIM{0.9, 0.9, 0.9, 0.4};
const Color PROMOTION_BG{0.36, 0.29, 0.12, 0.95};
const Color SECTION_BG{0.16, 0.14, 0.12, 0.95};
}  // namespace

std::string rank_text(int64_t rank) {
    // Zero counts as a listed rank and gives "#0"; -50 is negated first, so the text reads "+50"
    // and not "+-50".
    return rank < 0 ? "+" + std::to_string(-rank) : "#" + std::to_string(rank);
}

ShownName split_star(const std::string& player_name) {
    const std::string star = STAR;
    // rfind with position 0 can match only at the start, so a star further inside a name stays
    // part of it.
    if (player_name.rfind(star, 0) != 0) return {false, player_name};
    // size() counts the star's bytes, not characters, so the cut falls right behind the whole
    // star. "★ Ann" leaves " Ann" here and "Ann" after the blank goes; a lone "★" leaves an empty
    // name.
    std::string rest = player_name.substr(star.size());
    // Only the blank that the ascension profile puts behind the star goes: a name typed with a
    // star keeps its first letter.
    if (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
    return {true, rest};
}

std::unique_ptr<Control> make_row(int64_t rank, const std::string& player_name,
                                  const std::string& value_name, const std::string& value,
                                  bool is_me) {
    auto row = std::make_unique<PanelContainer>("PlayerRow");
    // Keeps the rank as shown, sign included, so code holding the row can read it without
    // searching for the label.
    row->set_meta("rank_text", rank_text(rank));
    row->set_meta("mine", is_me);
    row->mouse_filter = MouseFilter::Ignore;
    row->style.bg_color = is_me ? UIUtils::YELLOW.with_alpha(0.10) : Color{0, 0, 0, 0};
    row->style.border_width = {0, 1, 0, 0};
    row->style.border_color = {1, 1, 1, 0.04};
    row->style.content_margin = {10, 5, 10, 5};
    auto* h = row->add<HBoxContainer>("Row");
    h->separation = 8;
    h->mouse_filter = MouseFilter::Ignore;
    auto* r = UIUtils::add_label(h, "Rank", rank_text(rank), 15, is_me ? UIUtils::YELLOW : DIM);
    r->custom_minimum_size = {44, 0};
    const ShownName shown = split_star(player_name);
    if (shown.star) UIUtils::add_label(h, "Star", STAR, 15, UIUtils::YELLOW);
    auto* n = UIUtils::add_label(h, "Name", shown.name, 15, is_me ? UIUtils::YELLOW : Color{1, 1, 1, 1});
    // Clipping together with the small minimum width below lets a long name give way, so it does
    // not push the value out of the row.
    n->clip_text = true;
    n->size_flags_horizontal = SIZE_EXPAND_FILL;
    n->custom_minimum_size = {10, 0};
    UIUtils::add_label(h, value_name, value, 14, is_me ? UIUtils::YELLOW.with_alpha(0.7) : DIM);
    return row;
}

std::unique_ptr<Control> make_level_row(const RankingEntry& r, bool is_me, const TextOf& t) {
    // An entry without a name shows "?", so the row keeps a visible name. The level goes through
    // fmt_score before it fills the text, while a wave number is filled in as it is.
    return make_row(r.rank, r.player_name.empty() ? "?" : r.player_name, "Level",
                    fill(t("PVP_LVL_FMT"), {GameManager::fmt_score(r.max_level)}), is_me);
}

std::unique_ptr<Control> make_wave_row(const RankingEntry& r, bool is_me, const TextOf& t) {
    return make_row(r.rank, r.player_name.empty() ? "?" : r.player_name, "Wave",
                    fill(t("LS_POOL_WAVE_FMT"), {r.max_wave}), is_me);
}

std::unique_ptr<HBoxContainer> wrap_in_hbox(std::unique_ptr<Control> c) {
    auto box = std::make_unique<HBoxContainer>("RowBox");
    box->mouse_filter = MouseFilter::Ignore;
    // Set before the move, because `c` is null afterwards. The caller must pass a real control, as
    // it is dereferenced without a check.
    c->size_flags_horizontal = SIZE_EXPAND_FILL;
    box->add_child(std::move(c));
    return box;
}

SectionLook section_look(const std::string& section) {
    if (section == "TOP5") return {"PVP_TOP10", 25, true};
    if (section == "TOP25") return {"PVP_TOP25", 20, false};
    if (section == "TOP50") return {"PVP_TOP50", 10, false};
    if (section == "REST") return {"PVP_REST", 5, false};
    // The empty label key is what make_section_separator tests to choose its wording for a section
    // it does not know.
    return {};
}

std::unique_ptr<Control> make_section_separator(const std::string& section, bool is_first,
                                                const TextOf& t) {
    const SectionLook look = section_look(section);
    auto header = std::make_unique<PanelContainer>("SectionHeader");
    header->set_meta("section", section);
    header->set_meta("is_first", is_first);
    header->mouse_filter = MouseFilter::Ignore;
    header->style.bg_color = look.promotion ? PROMOTION_BG : SECTION_BG;
    header->style.border_width = {0, 1, 0, 1};
    header->style.border_color = UIUtils::YELLOW.with_alpha(0.22);
    header->style.content_margin = {10, 4, 10, 4};
    auto* row = header->add<HBoxContainer>("Row");
    row->mouse_filter = MouseFilter::Ignore;
    auto* left = row->add<VBoxContainer>("Left");
    left->separation = 0;
    left->mouse_filter = MouseFilter::Ignore;
    left->size_flags_horizontal = SIZE_EXPAND_FILL;
    // An empty key is not looked up, but the label is still added, so "Row/Left" has the same
    // first child for every section.
    UIUtils::add_label(left, "Label", look.label_key.empty() ? "" : upper_case(t(look.label_key)), 14,
              UIUtils::YELLOW);
    // A known section fills its percent into the text, 20 for "TOP25"; an unknown one gets the
    // page text without a number.
    const std::string share = look.label_key.empty() ? t("PVP_PAGE_ENDERGY")
                                                     : fill(t("PVP_PAGE_SHARE_FMT"), {look.share});
    auto* s = UIUtils::add_label(row, "Share", share, 13, UIUtils::YELLOW);
    s->size_flags_vertical = SIZE_SHRINK_CENTER;
    return header;
}

Control* add_more_marker(Control* list) {
    auto* sep = UIUtils::add_label(list, "Separator", "\u00b7\u00b7\u00b7", 16, GREY);
    sep->horizontal_alignment = HAlign::Center;
    return sep;
}

std::vector<Control*> add_sectioned(Control* list, std::vector<SectionedRow> rows,
                                    const SeparatorOf& separator) {
    std::vector<Control*> added;
    added.reserve(rows.size());
    bool first = true;
    std::string last;
    for (SectionedRow& r : rows) {
        // `first` is needed because `last` starts empty: a first section whose key is "" would
        // otherwise get no header. Only neighbours are compared, so sections A, A, B, A give three
        // headers, the last a second one for A.
        if (first || r.section != last) {
            // The flag looks at the rank, not the position: a list that starts at rank 11 passes
            // false for its first header. With an empty `separator` the rows are added without
            // headers.
            if (separator) list->add_child(separator(r.section, r.rank == 1));
            last = r.section;
            first = false;
        }
        // The list owns the row from here on; the returned pointers only refer to it, and headers
        // are not among them.
        added.push_back(static_cast<Control*>(list->add_child(std::move(r.row))));
    }
    return added;
}

}  // namespace velk::ranking_rows
