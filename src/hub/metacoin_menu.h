#pragma once
// The hub's face of the metacoin shop: the counter on the entity tab that shows the balance and
// opens the "CODE ALTERATION" menu, the menu's rows (the eight stat upgrades, the named upgrades
// and, once unlocked, the code alterations), the balance alteration's information popup, and
// the text helpers. Prices, levels and effects are the rules'; the rows only format them.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/node.h"
#include "engine/signal.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "hub/hub_port.h"

namespace velk {

class Services;
class SaveManager;
class MetacoinShop;
class GameManager;
class ScrollContainer;

class MetacoinMenu {
public:
    static constexpr double COUNTER_CENTER_X = 38.0;  // a 10 px margin and half a 56 px slot
    static constexpr double COUNTER_MIN_W = 56.0;
    static constexpr double COUNTER_MARGIN = 4.0;
    static constexpr double COUNTER_H = 34.0;
    static constexpr double COUNTER_BOTTOM = 104.0;
    static constexpr double COUNTER_FONT = 20.0;
    static constexpr int STAT_LEVELS = 21;

    // The base percentage of each stat upgrade: one pick of normal rarity of its tier bonus.
    struct StatBase {
        std::string_view id;
        double base_pct;
    };
    static constexpr StatBase METACOIN_BASES[] = {
        {"attack_speed", 10}, {"size", 10},      {"damage", 10},     {"crit_chance", 5},
        {"crit_damage", 20},  {"resilience", 5}, {"hp_percent", 10}, {"xp_bonus", 5}};

    // What one row shows and does, worked out from the rules at each build.
    struct RowPlan {
        std::string id;
        std::string title;
        std::string level_line;  // "" for none (the loot link row)
        std::string desc;        // "" for none (the stat rows)
        std::string lock_line;   // the balance alteration's lock, "" when open
        int64_t cost = -1;       // below 0 once the last level is owned
        bool title_yellow = false;
        bool locked = false;
        bool alteration = false;
        bool info_button = false;
        std::function<bool()> buy;
    };

    // The entity tab's area the counter goes in (null while none is built), and the encounters
    // list that the menu's button opens.
    struct Hooks {
        std::function<Control*()> entity_area;
        std::function<void()> show_encounters;
    };
    MetacoinMenu(HubPort& hub, Hooks hooks);
    ~MetacoinMenu();

    // ---- Counter
    void _build_metacoin_counter();
    void _center_metacoin_panel(double center_x);
    void _refresh_metacoin_counter();
    NodeRef<Button> _metacoin_btn;
    NodeRef<Control> _metacoin_panel;

    // ---- Menu
    void _show_metacoin_menu();
    void _restore_metacoin_scroll(ScrollContainer* scroll, int position);
    NodeRef<ScrollContainer> _metacoin_scroll;
    int _metacoin_scroll_saved = 0;
    NodeRef<Label> _balance_label;
    // The rows in menu order: stats, named upgrades, then the alterations when unlocked.
    std::vector<RowPlan> row_plans() const;
    RowPlan stat_row(std::string_view bonus_id) const;
    RowPlan named_row(std::string_view id) const;
    // The rows' buttons by id, in the open menu.
    Button* buy_button(const std::string& id) const;
    // After an alteration is bought, before the menu is rebuilt (the reactor changes the passive
    // endergy rate, so the entity tab's collector follows it).
    std::function<void()> on_alteration_bought;

    // ---- The balance alteration's information popup
    void _show_metacoin_balance_menu();
    // The normal fusions and the weak ones, as the popup groups them.
    static std::vector<std::string> balance_normal_fusions();
    static std::vector<std::string> balance_weak_fusions();

    // ---- Text helpers
    static std::string _metacoin_fmt_value(double v);
    static std::string _metacoin_mults_txt(std::span<const double> mults);
    static std::string _metacoin_pcts_txt(std::span<const double> chances);
    static std::string coins(int64_t amount);  // "125 ◈"

private:
    std::string t(const std::string& key) const;
    std::string level_line(int64_t level, int64_t levels, const std::string& next) const;
    std::unique_ptr<Control> make_row(const RowPlan& plan);
    void on_bought(const RowPlan& plan);
    void _make_balance_fusion_group(VBoxContainer* column, const std::string& name,
                                    const std::string& mult,
                                    const std::vector<std::string>& ids);

    HubLink hub_;
    Hooks hooks_;
    Services& services_;
    SaveManager& save_;
    GameManager& gm_;
    MetacoinShop* shop_ = nullptr;
    bool counter_connected_ = false;
    Lifetime life_;
};

}  // namespace velk
