#pragma once
// The hub's bestiary tab: the bestiary and skills codex as the tab's whole content, both
// sub-tabs, without the codex's own close button (the tab bar leaves it).
#include "engine/ui/control.h"

namespace velk {

class Services;
class BestiaryPanel;

class BestiaryTab : public Control {
public:
    explicit BestiaryTab(Services& services);
    BestiaryPanel* codex() const { return codex_.get(); }

private:
    NodeRef<BestiaryPanel> codex_;
};

}  // namespace velk
