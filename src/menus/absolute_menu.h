#pragma once
// The absolute tree screen: the nodes bought so far with their level gauges and the button that
// buys a node's next level, then the offer of the next new node; a summary of the bonuses per
// stat and slot, and a reset that takes every node back for 90 % of what it cost. Every rule is
// the absolute tree's; the screen shows what it gives and calls it. After a purchase it builds
// again what the purchase changed: the rows whose node, price or affordability changed and the
// offer, in place, so a long tree shows a purchase at once; a reset builds it all again.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "ui/overlay_menu.h"

namespace velk {

class Services;
class SaveManager;
class AbsoluteTree;
class Tr;
class TouchScroll;

namespace absolute_screen {

// The type's label key ("ABS_OVERALL"...); other types show in capitals.
std::string type_label(const std::string& type, const Tr& tr);
// The choice's label: a slot name, "Atk Slot %d" for an attack slot, or the bare choice.
std::string choice_label(const std::string& type, const std::string& choice, const Tr& tr);
// 5 -> "5", 7.5 -> "7.5".
std::string percent(double v);
// The reset's three amounts, each cut to its whole part: invested, refunded, lost.
struct ResetNumbers {
    std::string spent, refund, loss;
};
ResetNumbers reset_numbers(double spent);

}  // namespace absolute_screen

class AbsoluteMenu : public OverlayMenu {
public:
    static constexpr double SIDE_MARGIN = 16.0;
    static constexpr int SCROLL_MAX_FRAMES = 5;
    static constexpr double SCROLL_TO_BOTTOM = -2.0;

    explicit AbsoluteMenu(Services& services);
    void open() override;
    // Closes the summary or the reset layer standing on the screen; false when none.
    bool pad_back() override;

    // What the last build made.
    struct NodeRow {
        NodeRef<Control> row;
        NodeRef<Button> level_button;  // none when the node takes no further level
    };
    std::vector<NodeRow> node_rows;
    std::vector<NodeRef<Button>> offer_buttons;
    std::vector<std::string> offer_choices;
    std::string offer_type;
    NodeRef<Label> offer_price;
    NodeRef<TouchScroll> list;
    NodeRef<Button> summary_button, reset_button, return_button;
    NodeRef<Control> summary_layer, reset_layer;
    NodeRef<Label> reset_text;
    NodeRef<Button> reset_confirm;
    uint64_t build_generation = 0;
    double pending_restore = -1;
    int bursts = 0;

    bool _buy_level(int64_t index);
    bool _buy_choice(const std::string& type, const std::string& choice);
    void _open_reset();
    bool _confirm_reset();
    void _open_summary();

protected:
    void _process(double dt) override;

private:
    void build();
    // After a purchase: the rows and the offer whose look changed, built again in their places;
    // the whole screen when the list itself changed (or was never built).
    void refresh();
    void build_node(Control* content, int64_t index, uint64_t token);
    void build_offer(Control* content, uint64_t token);
    // What a row or the offer shows, as one text: equal texts look the same.
    std::string row_key(int64_t index) const;
    std::string offer_key() const;
    // The content's children from `from` on, moved to stand before `before` (or kept at the end).
    static std::vector<NodeRef<Node>> take_new(Control* content, size_t from, Node* before);
    void apply_target(double target);
    void burst_on(const Control* c);
    Control* layer(const std::string& name, double alpha);
    std::string t(const std::string& key) const;

    Services& services_;
    SaveManager& save_;
    AbsoluteTree& tree_;
    const Tr& tr_;
    struct ScrollWait {
        double target = 0;
        uint64_t generation = 0;
        int frames = 0;
    };
    std::optional<ScrollWait> wait_;
    // What each row and the offer were built from, their widgets in the list, and a token that
    // their buttons hold: a press on a button whose row was built again since is ignored.
    struct Built {
        std::string key;
        std::vector<NodeRef<Node>> nodes;
        uint64_t token = 0;
    };
    std::vector<Built> rows_built_;
    Built offer_built_;
    NodeRef<Control> content_, tail_gap_;
    uint64_t next_token_ = 0;
    Lifetime life_;
};

}  // namespace velk
