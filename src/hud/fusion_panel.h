#pragma once
// The run's fusion side panel: the fusions still to be made, grouped by how many of their major
// stats the run has collected, with their recipes once the player has made them in some run.
#include <functional>
#include <string>
#include <vector>

#include "hud/side_panel.h"
#include "rules/attack_catalogue.h"
#include "ui/key_input.h"

namespace velk {

class SaveManager;

// True when the profile can obtain the attack: through its unlock flag, or, for a fusion's
// result, when that fusion is displayable; every other attack is always available.
bool fusion_attack_available(const SaveManager& save, const std::string& attack_id);
// True when every attack the recipe requires is available to the profile.
bool fusion_displayable(const SaveManager& save, const FusionRecipe& recipe);
// The recipe's major stats without repeats, in order.
std::vector<std::string> fusion_required_stats(const FusionRecipe& recipe);

enum class FusionGroup { Ready, Partial, Empty };
struct FusionListing {
    std::vector<const FusionRecipe*> ready, partial, empty;
};
// The recipes the panel lists, in table order per group: those whose result the run does not own
// and that the profile can make.
FusionListing fusion_listing(const SaveManager& save,
                             const std::vector<std::string>& unlocked_attacks,
                             const std::vector<std::string>& collected_major_stats);

class FusionPanel : public SidePanel {
public:
    FusionPanel() : SidePanel("FusionPanel") {}
    // Opens the panel in `host` or over the HUD (see `side_panel::begin`); its Return button
    // calls `toggle`.
    static FusionPanel* open(HudPort& hud, Control* host, std::function<void()> toggle);
    KeyCode own_key() const override { return KeyInput::FUSION_KEY; }
    struct Row {
        std::string result;
        FusionGroup group = FusionGroup::Empty;
        bool discovered = false;
        NodeRef<Control> row;
        NodeRef<Label> name;
        std::vector<NodeRef<PanelContainer>> badges;
    };
    std::vector<Row> listed;  // in display order
    std::vector<NodeRef<Label>> headers;
};

}  // namespace velk
