#pragma once
// Empty screens of the HUD's kinds, added to the HUD and pushed on its stack as their openers
// do, for tests that need one standing without building its content.
#include <string>

#include "hud/attack_choice_screen.h"
#include "hud/fusion_panel.h"
#include "hud/hud.h"
#include "hud/quest_panel.h"
#include "hud/story_overlay.h"
#include "hud/tier_bonus_screen.h"

namespace velk::test {

template <class T>
T* push_screen(Hud& hud, T* screen) {
    hud.screens().push(screen);
    return screen;
}
inline TierBonusScreen* push_tier_screen(Hud& hud) {
    return push_screen(hud, hud.add<TierBonusScreen>(hud));
}
inline AttackChoiceScreen* push_attack_screen(Hud& hud) {
    return push_screen(hud, hud.add<AttackChoiceScreen>(hud));
}
template <class Panel>
Panel* push_side_panel(Hud& hud) {
    auto* p = hud.add<Panel>();
    p->attach(hud);
    return push_screen(hud, p);
}
inline StoryOverlay* push_story(Hud& hud) {
    auto* s = hud.add<StoryOverlay>(hud.story());
    s->services = &hud.services();
    return push_screen(hud, s);
}
// The standing screen of a kind by its name ("tier_bonus", "attack_choice", "quest", "fusion",
// "story"), or null for another name.
inline Screen* push_screen_of(Hud& hud, const std::string& kind) {
    if (kind == "tier_bonus") return push_tier_screen(hud);
    if (kind == "attack_choice") return push_attack_screen(hud);
    if (kind == "quest") return push_side_panel<QuestPanel>(hud);
    if (kind == "fusion") return push_side_panel<FusionPanel>(hud);
    if (kind == "story") return push_story(hud);
    return nullptr;
}

}  // namespace velk::test
