#pragma once
// The matter-to-endergy exchange: a small modal panel over every menu that turns 10T matter
// into 5 % of the endergy reward base, once or as many times as the matter pays. Pointer events
// outside its panel are swallowed; a tap there does not close it.
#include <cstdint>

#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "ui/overlay_menu.h"

namespace velk {

class Services;
class GameManager;
class SaveManager;
class EndergyEconomy;
class Tr;
class PanelContainer;

namespace endergy_exchange {

inline constexpr double MATTER_COST = 1e13;         // matter per exchange
inline constexpr double MATTER_ENDERGY_MAX = 5e10;  // the most one exchange gives

// Endergy per exchange for a reward base: 5 % of it, floored, at most MATTER_ENDERGY_MAX.
double amount_for_base(double base);

// What the two rows offer for a matter balance, an endergy balance and the amount.
struct Offer {
    bool single = false;   // the single exchange can be made
    int64_t count = 0;     // exchanges of the convert-all row
    double all_matter = 0, all_endergy = 0;
    bool at_cap = false;   // the balance stands at the endergy cap
};
// At the cap an exchange would give nothing, so neither row is offered; near it, convert-all
// makes only the exchanges that still add endergy.
Offer offer(double matter, double balance, double amount);

}  // namespace endergy_exchange

class EndergyPurchasePopup : public OverlayMenu {
public:
    explicit EndergyPurchasePopup(Services& services);
    void open() override;
    void rebuild() override;
    // Back closes it (`OverlayMenu::back`). Its other keys and pad buttons are its opener's
    // `input_rule` (the run keeps them off the field under it), else the scene's rules.

    // One exchange, or as many as the matter pays (capped as `offer` says); false when nothing
    // was exchanged.
    bool _buy_one();
    bool _buy_all();

    // What the last build shows.
    double base = 0, amount = 0;
    endergy_exchange::Offer shown;
    NodeRef<PanelContainer> panel;
    NodeRef<Label> matter_label, endergy_label, base_label, single_amount, all_amount;
    NodeRef<Button> single_button, all_button, return_button;
    bool _buying = false;
    int builds = 0;

private:
    void build();
    bool exchange(int64_t count);
    Services& services_;
    GameManager& gm_;
    SaveManager& save_;
    EndergyEconomy& economy_;
    const Tr& tr_;
    uint64_t generation_ = 0;
    Lifetime life_;
};

}  // namespace velk
