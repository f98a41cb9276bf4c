#pragma once
// The endergy upgrade screen: one section per unlocked page of the endergy table (finished pages
// fold), the progress bar toward the next page, then, once the last page is half bought, the
// ascension row and the three infinite upgrades. The purchase rules check the balance only, so
// the screen offers a row only when it is below its max, on a shown page and affordable.
//
// What a row shows is worked out first (`endergy_row_look`, `endergy_page_bar`), so that the
// rules of the rows are tested without drawing; the screen applies the looks to its widgets at
// every build and after every purchase, in place when the shown pages stay the same.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "menus/endergy_look.h"
#include "ui/overlay_menu.h"

namespace velk {

class Services;
class GameManager;
class SaveManager;
class EndergyEconomy;
class Tr;
class TouchScroll;
class ColorRect;
class PanelContainer;
struct EndergyUpgrade;

namespace endergy_screen {

enum class RowKind { Stat, Unique, Ascension, Infinite };

// What one row shows for a level bought, a price and a balance.
struct RowLook {
    bool maxed = false;       // at its max (owned for a unique row or the ascension)
    bool affordable = false;  // can be bought now: not maxed and balance >= price
    std::string price;        // "MAX" or "%s End."
    Color price_color;
    Color name_color;
    std::string ratio;  // "%d/%d" (empty for infinite rows)
    Color ratio_color;
    int lit_squares = 0;
    bool tinted = false;   // the faint yellow background
    Color border;          // the left border
    bool show_all = false; // infinite rows: the ALL pill
    std::string total;     // infinite rows: "Total: +%d%%", empty before the first level
};

// `level` bought of `max`; `value` per level (infinite rows' total line).
RowLook endergy_row_look(RowKind kind, int64_t level, int64_t max, int64_t price, double balance,
                         const Tr& tr, double value = 0.0);

// The progress bar under the last shown page (index `page`).
struct PageBar {
    double fill = 0.0;
    std::string label;
    bool dark_label = false;  // black on the fill above 0.4
    std::string hint;         // empty when the next page is unlocked
};
PageBar endergy_page_bar(const EndergyEconomy& economy, int page, const Tr& tr);

}  // namespace endergy_screen

class EndegyMenu : public OverlayMenu {
public:
    using RowKind = endergy_screen::RowKind;
    static constexpr double HEADER_LINE_HUB = 50.0;
    static constexpr double HEADER_LINE_RUN = 85.0;
    static constexpr double SIDE_MARGIN = 16.0;
    static constexpr double BOTTOM_BAND = 55.0;
    static constexpr double FLOAT_SHOW_DISTANCE = 200.0;
    static constexpr double SCROLL_TIME = 0.4;

    explicit EndegyMenu(Services& services);
    ~EndegyMenu() override;

    static constexpr int OPEN_SCROLL_WAIT = 2;
    static constexpr int MAX_WAIT_FRAMES = 6;

    void open() override;
    void rebuild() override;
    // Closes the information panel or the summary standing on the screen; false when none.
    bool pad_back() override;

    // ---- What a build made, for the refresh, taps, the pad and tests
    struct Row {
        RowKind kind = RowKind::Stat;
        std::string id;  // "ascension" for the ascension row
        int64_t max = 1, cost = 0;
        double value = 0.0;
        NodeRef<PanelContainer> panel;
        NodeRef<Label> name, ratio, price, total;
        std::vector<NodeRef<ColorRect>> squares;
        NodeRef<Control> all_pill;
    };
    enum class ActionFlag { Page, Ascension, Infinite, BuyAll };
    struct Action {
        NodeRef<Control> control;
        std::string id;
        int64_t price = 0;
        ActionFlag flag = ActionFlag::Page;
    };
    struct PageEntry {
        int page = 0;
        NodeRef<Control> header;
    };
    std::vector<Row> _row_registry;
    std::vector<Action> _row_actions;
    std::vector<PageEntry> _header_actions;
    std::vector<PageEntry> _section_positions;
    std::set<int> _expanded_pages;
    int _built_page_count = 0;
    bool _built_has_infinite = false;
    int builds = 0;  // whole builds made (the in-place refresh is not one)

    NodeRef<TouchScroll> list;
    NodeRef<Control> bar_fill;
    NodeRef<Label> bar_label;
    int bar_page = -1;
    NodeRef<Label> sticky_header;
    NodeRef<Button> float_button, return_button, quit_button, info_button, recap_button,
        buy_button;
    NodeRef<Control> recap_overlay, info_panel;

    bool _purchase_locked = false;
    int _refocus_page = -1;
    std::string _refocus_id;
    int _remembered_scroll = -1;
    double _scroll_target = -1, _scroll_speed = 0;

    // A tap of the list at a screen position; true when it did something.
    bool _on_tapped(Vec2 pos);
    // The pad's accept on a registered control.
    void _activate(Control* c);
    // Buys one action; false when the rule refused it.
    bool _run_row_action(const Action& action);
    void _toggle_page(int page);
    void _refresh_after_purchase();
    void _pad_refocus();
    void _start_scroll_to_end();
    void _open_recap();
    void _close_recap();
    void _open_info();
    double scroll_end() const;

protected:
    void _process(double dt) override;

private:
    void build();
    void build_page(Control* content, int page);
    // A row's frame (panel, column, first line) entered in the registry.
    Row& add_row(Control* content, RowKind kind, const std::string& id, int64_t max, int64_t cost,
                 double value = 0.0);
    void add_squares(Row& row, int64_t count);
    static Control* row_line(const Row& row);
    static Control* row_column(const Row& row);
    void build_stat_row(Control* content, const EndergyUpgrade& up);
    void build_unique_row(Control* content, const EndergyUpgrade& up);
    void build_ascension_row(Control* content);
    void build_infinite_section(Control* content);
    void build_progress_bar(Control* content, int page);
    void build_buttons();
    void register_pad_targets();
    void apply_row(Row& row);
    void refresh_bar();
    void burst_on(Rect screen_rect);
    int64_t level_of(const Row& row) const;
    int64_t price_of(const Row& row) const;
    std::string t(const std::string& key) const;
    double header_line() const;

    Services& services_;
    GameManager& gm_;
    SaveManager& save_;
    EndergyEconomy& economy_;
    const Tr& tr_;
    uint64_t generation_ = 0;
    int open_scroll_frames_ = -1;  // frames waited for the first scroll to the end; -1 none
    int restore_frames_ = -1;      // frames waited for the scroll restore; -1 none
    Lifetime life_;
};

}  // namespace velk
