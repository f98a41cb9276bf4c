#pragma once
// The rows of every ranking list (league pools, the daily and last-stand leaderboards, the
// speedrun board) and the separators that name a pool's reward sections, in one look for the
// run's end screens and the hub.
//
//   list->add_child(ranking_rows::make_level_row(entry, entry.user_id == me, t));
//   ranking_rows::add_sectioned(list, rows, separator);   // a header before each new section
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/containers.h"
#include "engine/ui/control.h"
#include "profile/ranking_entry.h"

namespace velk::ranking_rows {

using TextOf = std::function<std::string(const std::string&)>;

// "#%d", or "+%d" of its absolute value for the player's own entry delivered beyond the listed
// top (a negative rank): "+50", "+100".
std::string rank_text(int64_t rank);

// An ascension profile's name comes as "★ " and the name: the star is drawn apart, in yellow.
struct ShownName {
    bool star = false;
    std::string name;
};
ShownName split_star(const std::string& player_name);

// One row: the rank (44 px), the star, the name (the rest of the width, clipped) and the value
// (`value_name` names its label). The player's own row is yellow on a faint yellow band. The
// row carries the metadata `rank_text` and `mine`.
std::unique_ptr<Control> make_row(int64_t rank, const std::string& player_name,
                                  const std::string& value_name, const std::string& value,
                                  bool is_me);
// The row of a league, daily or speedrun entry: "Lv.%s" of the score ("Level").
std::unique_ptr<Control> make_level_row(const RankingEntry& r, bool is_me, const TextOf& t);
// The row of a last-stand entry: "Wave %d" ("Wave").
std::unique_ptr<Control> make_wave_row(const RankingEntry& r, bool is_me, const TextOf& t);
// A horizontal row holding `c` stretched to its full width.
std::unique_ptr<HBoxContainer> wrap_in_hbox(std::unique_ptr<Control> c);

// A reward section of a pool ("TOP5", "TOP25", "TOP50", "REST"): its label key, the percent of
// an endergy page it pays, and whether it is the promoted band. Unknown keys give {"", 0}.
struct SectionLook {
    std::string label_key;
    int64_t share = 0;
    bool promotion = false;
};
SectionLook section_look(const std::string& section);
// The full-width header of a section: its label on the left (in the box at "Row/Left", where a
// caller may add lines of its own) and "25% Endergy page" on the right. Metadata `section` and
// `is_first` (the section's first row has rank 1).
std::unique_ptr<Control> make_section_separator(const std::string& section, bool is_first,
                                                const TextOf& t);
// The "···" line between the listed rows and the player's own entry beyond them.
Control* add_more_marker(Control* list);

// A row of a sectioned list, in the order received.
struct SectionedRow {
    std::string section;  // the list's own rule gives it
    int64_t rank = 0;
    std::unique_ptr<Control> row;
};
using SeparatorOf = std::function<std::unique_ptr<Control>(const std::string& section, bool is_first)>;
// Adds the rows to `list`, each change of section (the first row included) preceded by the
// separator made for it; returns the rows added, in order.
std::vector<Control*> add_sectioned(Control* list, std::vector<SectionedRow> rows,
                                    const SeparatorOf& separator);

}  // namespace velk::ranking_rows
