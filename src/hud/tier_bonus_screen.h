#pragma once
// The tier-bonus choice screen: one card per offer in the frame of the attack choice, reroll
// and ban, the Information button, the run's attack slots, stats line and major stats.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/overlay_menu.h"

#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "hud/hud_link.h"
#include "rules/game_manager.h"
#include "ui/screen_stack.h"

namespace velk {

// How a card of an offer looks, decided from the offer alone (and today's fusion).
struct TierCardLook {
    Color border_color{0, 0, 0, 0};
    double border_width = 0;  // 0: none
    Color name_color{1, 1, 1, 1};
    std::string name;        // the text shown, with its star or rarity word
    std::string desc;        // the description line, damage share included
    double multiplier = 1.0;
    bool event_badge = false;  // today's overpowered fusion: badge and icon ring
};

// The description of a stat bonus at a rarity's multiplier; "" for any other id.
std::string bonus_desc_with_rarity(const GameManager& gm, const std::string& bonus_id, double mult,
                                   const std::function<std::string(const std::string&)>& tr);
TierCardLook tier_card_look(const GameManager& gm, const TierBonusOffer& offer, bool todays_fusion,
                            const std::function<std::string(const std::string&)>& tr);
// The abbreviation of a major stat on its badge.
std::string major_stat_abbrev(const std::string& stat_id);
// Today's overpowered fusion, while the run has it; its slots and cards wear a yellow ring.
bool is_op_daily_attack(const GameManager& gm, const std::string& attack_id);
// The ring around an attack slot of `slot_size` when the attack is today's fusion.
std::unique_ptr<Panel> make_op_daily_ring(double slot_size);
void add_op_daily_ring(const GameManager& gm, Control* slot, const std::string& attack_id,
                       double slot_size);

// The open tier-bonus screen (the HUD's `tier_bonus_overlay()`), on the HUD's stack until its
// pick. The pad's reroll and ban and the digit keys are its input.
class TierBonusScreen : public Screen {
public:
    explicit TierBonusScreen(HudPort& hud);
    std::vector<TierBonusOffer> offers;  // the offers shown; a ban removes one
    std::vector<NodeRef<Panel>> cards;
    // Card of each offer's id.
    std::map<std::string, NodeRef<Control>> card_ids;
    Control* card_of(const std::string& id) const;
    // The card at `index` in order, while the screen takes a pick; else null.
    Control* card_at(int index) const;
    bool choice_made = false;  // a card was picked: the others no longer answer
    bool ban_mode = false;     // a card's press bans it
    std::vector<StyleBoxFlat> own_styles;
    NodeRef<Label> subtitle, stats_copy;
    NodeRef<Button> reroll_button, ban_button, info_button;
    std::function<void()> reroll, toggle_ban;  // empty without the button
    NodeRef<OverlayMenu> codex;                // the skills codex while it stands on the screen
    // Opens the skills-only codex over the screen, on the HUD's stack above it (Back closes it
    // there); freed when it says `closed`.
    void open_codex(Services& services);
    InputAnswer input(const InputEvent& ev) override;
    Lifetime life;

private:
    HudLink hud_;
};

// Opens the screen, replacing an open one; nothing while the player is dead.
void show_tier_bonus_choice(HudPort& hud, const std::vector<TierBonusOffer>& offers);
// A card's press: nothing after a pick; bans in ban mode; else the HUD's pick.
void tier_bonus_card_pressed(HudPort& hud, const std::string& bonus_id, int64_t rarity);
// Ban mode on or off, with the screen redrawn for it.
void toggle_tier_ban_mode(HudPort& hud);
void reroll_tier_bonus_screen(HudPort& hud);

}  // namespace velk
