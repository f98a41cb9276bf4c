// The run's pad and key routing over the real HUD: the two tables row by row (what each press
// does and whether it is consumed), the back chain, the trigger that fires once per frame, the
// set cycling and the keys that act on their press alone.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/ui/line_edit.h"
#include "hud/attack_choice_screen.h"
#include "hud/end_screen.h"
#include "hud/hud_input_helpers.h"
#include "hud/hud_popups.h"
#include "hud/run_overlays.h"
#include "hud/stand_in_screens.h"
#include "hud/tier_bonus_screen.h"
#include "rules/meta_rules.h"
#include "run/player.h"
#include "ui/key_input.h"
#include "ui/pad_input.h"

using namespace velk;
using velk::test::HudEnv;

namespace {

// What the routing asked of the screens that other parts of the HUD build.
struct Calls {
    // Raised by the callback handed to the EquipPrompt popup, so a row can tell that the prompt
    // was really removed and not merely covered.
    int prompt_removed = 0;
    // Numbered from zero: the run starts on set 0, so the key 2 or a first Y records a 1. An empty
    // list means that no press changed the set.
    std::vector<int> sets;  // the sets switched to, in order
};

// An opened run with menus, an invincible player and a connected pad, ready for a single press.
// The table tests build a new one for every row, so no open screen, pause or unlocked feature
// carries over from one row to the next. The signal handler below captures `this`, so the object
// must stay where it was built.
struct RouteRun : HudEnv {
    Calls calls;
    RouteRun() {
        // The save is filled in before `open()`, so the run starts with these unlocks already in
        // place. The shop sits between the other two menus, which gives both shoulder buttons a
        // neighbour to switch to: RB from the shop reaches the character screen and LB reaches
        // endergy.
        save().endergy_upgrades_unlocked = true;  // three menus: endergy, shop, character
        save().max_sets = 3;
        save().sets_unlocked = true;
        open();
        with_test_menus();
        gm().player_invincible = true;
        // These frames pass before the recorder below is connected, so nothing the opening does to
        // the stats ends up in `calls.sets`.
        step(2);
        // A switch of the set bar re-derives the stats.
        gm().stats_changed.connect([this, last = save().active_set]() mutable {
            // The signal can also fire when the set is unchanged, so only a different `active_set`
            // is recorded. From set 0, a switch to 1 pushes a 1, and a second signal while the set
            // is still 1 pushes nothing. The lambda is `mutable` because it keeps `last` between
            // calls.
            if (save().active_set == last) return;
            last = save().active_set;
            calls.sets.push_back(int(last));
        });
        test::connect_pad(*this);
    }
    Control* screen(const char* name) { return hud().add<Control>(name); }
};

using Arrange = std::function<void(RouteRun&)>;
using Check = std::function<void(RouteRun&)>;

// An ability bought before the run: unlocked, with its one use.
void buy(RouteRun& r, const char* id) {
    // Both halves are written: the purchase in the save and the number of uses in the running
    // game. Any id other than `end_hold` gets the freeze's use, so a third ability would need a
    // branch of its own.
    r.save().endergy_purchases[id] = 1;
    // Wrapping the id in a string compares the text; comparing the two `const char*` directly
    // would compare addresses.
    if (std::string(id) == "end_hold")
        r.gm().hold_max_uses = 1;
    else
        r.gm().freeze_max_uses = 1;
}
// The shop with a category unfolded: Back folds it first.
void open_shop(RouteRun& r) {
    // The shop has to be open before its overlay can be looked up on the next line. One inner
    // level means that a single Back is spent inside the shop and the menu stays open after it.
    r.hud()._nav_toggle_velk();
    if (auto* m = dynamic_cast<test::TestMenu*>(r.hud().shop_overlay().get())) m->inner_levels = 1;
}
// Counts the Backs that the shop used up on its own inner levels. It also gives 0 when no shop is
// open, so the rows read it together with the active menu.
int inner_backs(RouteRun& r) {
    auto* m = dynamic_cast<test::TestMenu*>(r.hud().shop_overlay().get());
    return m ? m->inner_backs : 0;
}
void popup(RouteRun& r) {
    r.hud().open_kept_popup("Popup", 0, nullptr);
}
// Whether a button has a use on this screen depends on its callback being set, not on what the
// callback does. The empty lambdas are therefore enough to make B or X count as consumed, and
// leaving one out makes that press go on.
void tier_screen(RouteRun& r, bool ban, bool reroll) {
    auto* s = test::push_tier_screen(r.hud());
    if (ban) s->toggle_ban = [] {};
    if (reroll) s->reroll = [] {};
}
// As with the tier-bonus screen, an empty `reroll` is enough to make X available, and an unset one
// lets X through.
void attack_screen(RouteRun& r, bool reroll) {
    auto* s = test::push_attack_screen(r.hud());
    if (reroll) s->reroll = [] {};
}

// A run whose starting attack is still on offer, on its choice screen.
void open_at_the_attack_choice(HudEnv& env) {
    env.stand_in_picks = false;
    env.open();
    env.gm().player_invincible = true;
    if (!env.hud().attack_choice_overlay().valid()) env.step();
}

// A stat bonus of the common rarity, as the rules offer it.
TierBonusOffer common_bonus(const char* id) {
    // The name and description keys are the same whatever the id, so two offers built here differ
    // by `id` alone. That is enough for the tests, which tell the cards apart by the stat that
    // changes.
    TierBonusOffer o;
    o.id = id;
    o.name_key = "BONUS_DAMAGE";
    o.desc_key = "DETAIL_DAMAGE";
    o.rarity = 0;
    return o;
}

}  // namespace

// Each row arranges a fresh run, sends one button press, compares the answer with `consumed` and
// then looks at the state left behind. Both halves matter: a press can be consumed and change
// nothing, as X does without the skills' information, or go on and leave everything as it was, as
// B does with nothing open.
TEST(HudRouting, GamepadTableRowByRow) {
    struct Case {
        const char* what;
        Arrange arrange;
        PadButton button;
        // True when the routing keeps the press, even if it has no visible effect; false when the
        // press is left for whatever comes after the HUD, such as the figure.
        bool consumed;
        Check check;
    };
    const Case cases[] = {
        {"start opens the character screen", [](RouteRun&) {}, PadButton::Start, true,
         [](RouteRun& r) { EXPECT_EQ(r.hud()._get_active_menu(), MENU_ENTITY); }},
        {"start closes the character screen", [](RouteRun& r) { r.hud()._nav_toggle_entity(); },
         PadButton::Start, true,
         [](RouteRun& r) {
             // Closing the menu must also lift the pause that came with it, or the run would stand
             // still with no menu on the screen.
             EXPECT_EQ(r.hud()._get_active_menu(), MENU_NONE);
             EXPECT_FALSE(r.tree.is_paused());
         }},
        {"start closes the shop whole, open category and all", open_shop, PadButton::Start, true,
         [](RouteRun& r) {
             // Start skips the shop's inner level: the menu is gone after one press, where B would
             // only have folded the category.
             EXPECT_EQ(r.hud()._get_active_menu(), MENU_NONE);
             EXPECT_EQ(inner_backs(r), 0);
         }},
        {"back first folds the shop's category", open_shop, PadButton::B, true,
         [](RouteRun& r) {
             EXPECT_EQ(r.hud()._get_active_menu(), MENU_SHOP);
             EXPECT_EQ(inner_backs(r), 1);
         }},
        {"back removes the equip prompt over the shop",
         [](RouteRun& r) {
             open_shop(r);
             // The prompt is opened after the shop, so it is the newest screen and gets the press
             // first. Its callback counts the removal in the run's own `calls`, which the check
             // reads afterwards.
             r.hud().open_kept_popup("EquipPrompt", 0, [&r] { ++r.calls.prompt_removed; });
         },
         PadButton::B, true,
         [](RouteRun& r) {
             EXPECT_EQ(r.calls.prompt_removed, 1);
             // A zero here shows that the one press was not spent twice: the prompt took it, and
             // the unfolded category under the prompt never saw it.
             EXPECT_EQ(inner_backs(r), 0);
             EXPECT_EQ(r.hud()._get_active_menu(), MENU_SHOP);
         }},
        {"back with nothing open goes on", [](RouteRun&) {}, PadButton::B, false,
         [](RouteRun& r) { EXPECT_EQ(r.hud()._get_active_menu(), MENU_NONE); }},
        {"back closes the damage meter", [](RouteRun& r) { r.hud()._nav_toggle_dps(); },
         PadButton::B, true, [](RouteRun& r) { EXPECT_FALSE(r.hud().dps_overlay().valid()); }},
        {"back closes the simulation-exit question before the menu",
         [](RouteRun& r) {
             r.hud()._nav_toggle_entity();
             // Opened on top of the character screen, so one B has two things it could close. Only
             // the question may go; the menu needs a press of its own.
             SimExitConfirm::open(r.hud());
         },
         PadButton::B, true,
         [](RouteRun& r) {
             EXPECT_FALSE(r.hud().sim_exit_overlay().valid());
             EXPECT_EQ(r.hud()._get_active_menu(), MENU_ENTITY);
         }},
        {"B bans on the tier-bonus screen and keeps it",
         [](RouteRun& r) { tier_screen(r, true, false); }, PadButton::B, true,
         [](RouteRun& r) { EXPECT_TRUE(r.hud().tier_bonus_overlay().valid()); }},
        {"B without a ban on the tier-bonus screen goes on",
         [](RouteRun& r) { tier_screen(r, false, true); }, PadButton::B, false,
         [](RouteRun& r) { EXPECT_TRUE(r.hud().tier_bonus_overlay().valid()); }},
        {"X rerolls on the tier-bonus screen", [](RouteRun& r) { tier_screen(r, false, true); },
         PadButton::X, true, [](RouteRun&) {}},
        {"X without a reroll on the tier-bonus screen goes on",
         [](RouteRun& r) { tier_screen(r, true, false); }, PadButton::X, false, [](RouteRun&) {}},
        {"start on the tier-bonus screen opens no menu",
         [](RouteRun& r) { tier_screen(r, true, true); }, PadButton::Start, false,
         [](RouteRun& r) { EXPECT_EQ(r.hud()._get_active_menu(), MENU_NONE); }},
        {"X rerolls on the attack choice", [](RouteRun& r) { attack_screen(r, true); },
         PadButton::X, true, [](RouteRun& r) { EXPECT_EQ(int(r.hud().fusion_overlay().valid()), 0); }},
        {"X without a reroll on the attack choice goes on",
         [](RouteRun& r) { attack_screen(r, false); }, PadButton::X, false,
         [](RouteRun& r) { EXPECT_EQ(int(r.hud().fusion_overlay().valid()), 0); }},
        {"A tells the story's next line",
         [](RouteRun& r) { test::push_story(r.hud()); }, PadButton::A, true,
         [](RouteRun& r) { EXPECT_TRUE(r.hud().story_overlay().valid()); }},
        {"B on the story goes on", [](RouteRun& r) { test::push_story(r.hud()); },
         PadButton::B, false, [](RouteRun& r) { EXPECT_TRUE(r.hud().story_overlay().valid()); }},
        {"back closes the newest unlock popup", popup, PadButton::B, true,
         [](RouteRun& r) { EXPECT_FALSE(r.hud()._close_top_popup()); }},
        {"start closes the newest unlock popup too", popup, PadButton::Start, true,
         [](RouteRun& r) {
             // The call doubles as a probe: it closes the newest popup and says whether there was
             // one. False means that the button press had already closed it.
             EXPECT_FALSE(r.hud()._close_top_popup());
             // With nothing open Start would bring up the character screen, so this makes sure
             // that the press which closed the popup did not also open a menu.
             EXPECT_EQ(r.hud()._get_active_menu(), MENU_NONE);
         }},
        {"Y over an unlock popup is swallowed", popup, PadButton::Y, true,
         [](RouteRun& r) {
             EXPECT_TRUE(r.calls.sets.empty());
             // True means that the popup was still standing after Y, so the press was swallowed
             // without closing it.
             EXPECT_TRUE(r.hud()._close_top_popup());
         }},
        {"back closes both side panels",
         [](RouteRun& r) {
             // Two panels are pushed and one B is sent, so the check fails if Back stops after the
             // newer of the two.
             test::push_side_panel<QuestPanel>(r.hud());
             test::push_side_panel<FusionPanel>(r.hud());
         },
         PadButton::B, true,
         [](RouteRun& r) {
             EXPECT_FALSE(r.hud().quest_overlay().valid());
             EXPECT_FALSE(r.hud().fusion_overlay().valid());
         }},
        {"start over a side panel goes on",
         [](RouteRun& r) { test::push_side_panel<QuestPanel>(r.hud()); }, PadButton::Start, false,
         [](RouteRun& r) { EXPECT_EQ(r.hud()._get_active_menu(), MENU_NONE); }},
        {"LB with no menu goes on to the figure", [](RouteRun&) {}, PadButton::LeftShoulder, false,
         [](RouteRun&) {}},
        {"RB with no menu goes on to the figure", [](RouteRun&) {}, PadButton::RightShoulder, false,
         [](RouteRun&) {}},
        {"RB switches to the next menu", open_shop, PadButton::RightShoulder, true,
         [](RouteRun& r) { EXPECT_EQ(r.hud()._get_active_menu(), MENU_ENTITY); }},
        {"LB switches to the previous menu", open_shop, PadButton::LeftShoulder, true,
         [](RouteRun& r) { EXPECT_EQ(r.hud()._get_active_menu(), MENU_ENDERGY); }},
        {"the Back button opens the quests once unlocked",
         [](RouteRun& r) { r.save().quests_unlocked = true; }, PadButton::Back, true,
         [](RouteRun& r) { EXPECT_EQ(int(r.hud().quest_overlay().valid()), 1); }},
        {"the Back button does nothing before", [](RouteRun&) {}, PadButton::Back, true,
         [](RouteRun& r) { EXPECT_EQ(int(r.hud().quest_overlay().valid()), 0); }},
        {"the Back button does nothing over a menu",
         [](RouteRun& r) {
             // The quests are unlocked here so that the open menu is the only thing that can keep
             // the panel shut. Without this line the row would pass for the reason the previous
             // row already covers.
             r.save().quests_unlocked = true;
             r.hud()._nav_toggle_entity();
         },
         PadButton::Back, true, [](RouteRun& r) { EXPECT_EQ(int(r.hud().quest_overlay().valid()), 0); }},
        {"X opens the fusion panel with the skills' information",
         [](RouteRun& r) { r.gm().has_info_skills = true; }, PadButton::X, true,
         [](RouteRun& r) { EXPECT_EQ(int(r.hud().fusion_overlay().valid()), 1); }},
        {"X does nothing without it", [](RouteRun&) {}, PadButton::X, true,
         [](RouteRun& r) { EXPECT_EQ(int(r.hud().fusion_overlay().valid()), 0); }},
        {"Y takes the next set", [](RouteRun&) {}, PadButton::Y, true,
         [](RouteRun& r) { EXPECT_EQ(r.calls.sets, std::vector<int>{1}); }},
        {"Y takes the next set over a menu too", [](RouteRun& r) { r.hud()._nav_toggle_entity(); },
         PadButton::Y, true, [](RouteRun& r) { EXPECT_EQ(r.calls.sets, std::vector<int>{1}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RouteRun r;
        c.arrange(r);
        // An EXPECT and not an ASSERT, so a wrong answer still lets the row's check and the
        // remaining rows run. The trace above puts the row's description into the failure message.
        EXPECT_EQ(test::pad_press(r, c.button), c.consumed);
        c.check(r);
    }
}

// Back has one way, the stack's: by Escape, the pad's back and pause, or without an event
// (`_pad_close_menu`), the newest screen's `back` answers first and a screen with one way out
// keeps it from everything under it (a menu left open when the hour ran out stays open); the
// codex over the tier-bonus screen closes alone.
TEST(HudRouting, BackGoesToTheNewestScreenAndNoFurtherThanOneThatKeepsIt) {
    // The first three go through the simulated devices; `NoEvent` calls the HUD's closing method
    // directly. All four are expected to report that Back was answered, even where the screen on
    // top refuses to close.
    enum class Press { Escape, PadB, PadStart, NoEvent };
    struct Case {
        const char* what;
        Arrange arrange;
        Check check;
    };
    const Case cases[] = {
        {"the time-up overlay keeps the menu under it",
         [](RouteRun& r) {
             r.hud()._nav_toggle_entity();
             TimeUpScreen::open(r.hud(), [] {});
         },
         [](RouteRun& r) {
             EXPECT_EQ(r.hud()._get_active_menu(), MENU_ENTITY);
             EXPECT_TRUE(r.hud().time_up_overlay().valid());
         }},
        {"the controls choice keeps the menu under it",
         [](RouteRun& r) {
             r.hud()._nav_toggle_entity();
             ControlsChoice::open(r.hud(), [](bool) {});
         },
         [](RouteRun& r) {
             EXPECT_EQ(r.hud()._get_active_menu(), MENU_ENTITY);
             EXPECT_TRUE(r.hud().controls_choice().valid());
         }},
        {"the codex closes and the tier-bonus screen stays",
         [](RouteRun& r) {
             TierBonusScreen* s = test::push_tier_screen(r.hud());
             s->toggle_ban = [] {};
             // With a ban on offer, B has a use on the tier-bonus screen itself. The codex has to
             // take the press first, or B would go to the ban and leave the codex open.
             s->open_codex(*r.services);
         },
         [](RouteRun& r) {
             // An ASSERT, since the next line reads through the overlay. The pause is checked as
             // well: closing the codex must not resume the run while the choice under it is still
             // waiting.
             ASSERT_TRUE(r.hud().tier_bonus_overlay().valid());
             EXPECT_FALSE(r.hud().tier_bonus_overlay()->codex.valid());
             EXPECT_TRUE(r.tree.is_paused());
         }},
    };
    for (const Case& c : cases) {
        // Every case is run with every kind of press, each time in a new run: three cases by four
        // presses make twelve runs.
        for (Press press : {Press::Escape, Press::PadB, Press::PadStart, Press::NoEvent}) {
            SCOPED_TRACE(testing::Message() << c.what << ", press " << int(press));
            RouteRun r;
            c.arrange(r);
            // One frame passes between opening the screens and the press, and another between the
            // press and the check, so work put off to the next frame is done by the time the state
            // is read.
            r.step();
            switch (press) {
                case Press::Escape: EXPECT_TRUE(test::key_tap(r, keys::ESCAPE)); break;
                case Press::PadB: EXPECT_TRUE(test::pad_press(r, PadButton::B)); break;
                case Press::PadStart: EXPECT_TRUE(test::pad_press(r, PadButton::Start)); break;
                case Press::NoEvent: EXPECT_TRUE(r.hud()._pad_close_menu(true)); break;
            }
            r.step();
            c.check(r);
        }
    }
}

TEST(HudRouting, YCyclesTheSetsAndStopsWhereNoSetMayChange) {
    RouteRun r;
    // Starting on set 0 with three sets, four presses give 1, 2, then 0 as the cycle wraps, then
    // 1. The fourth press shows that the cycle goes on after wrapping.
    for (int i = 0; i < 4; ++i) test::pad_press(r, PadButton::Y);
    EXPECT_EQ(r.calls.sets, (std::vector<int>{1, 2, 0, 1}));
    r.calls.sets.clear();
    // From here each obstacle is set up alone and taken away before the next: a single set, a dead
    // player, then the story on screen. With two at once, a broken guard could hide behind the
    // other.
    r.save().max_sets = 1;
    test::pad_press(r, PadButton::Y);
    r.save().max_sets = 3;
    r.gm().is_dead = true;
    test::pad_press(r, PadButton::Y);
    r.gm().is_dead = false;
    test::push_story(r.hud());
    test::pad_press(r, PadButton::Y);
    // One check covers the three presses above, as the list was emptied before the first of them.
    EXPECT_TRUE(r.calls.sets.empty());
    // No set bar: nothing to choose.
    r.hud().story_overlay()->close();
    // The story has to be gone before the bar is removed, or it would still be the reason why Y
    // changes nothing.
    r.step();
    // `queue_free` only marks the bar for removal, so the step after it is needed before Y is
    // pressed. The press is still consumed without a bar; it just changes no set.
    if (Control* bar = r.hud()._ingame_set_bar.get()) bar->queue_free();
    r.step();
    EXPECT_TRUE(test::pad_press(r, PadButton::Y));
    EXPECT_TRUE(r.calls.sets.empty());
}

TEST(HudRouting, ATriggerPullActsOnceEvenWithSeveralAxisEventsInAFrame) {
    RouteRun r;
    r.gm().has_dps_meter = true;
    int opened = 0;
    // Replaces the builder of the damage meter with one that counts, so the test can tell a meter
    // that stayed open from one that was closed and built again.
    r.hud().dps_factory = [&opened] {
        ++opened;
        return std::make_unique<test::TestMenu>(-1);
    };
    // One pull: three events in the frame, and the trigger still held in the next one.
    EXPECT_TRUE(test::pad_axis(r, PadAxis::TriggerRight, 0.6));
    // These are further rises of the same pull, so they are not consumed and must not toggle the
    // meter again.
    EXPECT_FALSE(test::pad_axis(r, PadAxis::TriggerRight, 0.8));
    EXPECT_FALSE(test::pad_axis(r, PadAxis::TriggerRight, 1.0));
    // The count is needed beside the overlay check. If all three events acted, the meter would
    // open, close and open again: it would be standing as expected, but `opened` would be 2.
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(r.hud().dps_overlay().valid());
    // Moves the input on to the next frame with the trigger still down. A second toggle here would
    // close the meter, which the line after the axis event would catch.
    r.input().end_frame();
    test::pad_axis(r, PadAxis::TriggerRight, 1.0);
    EXPECT_TRUE(r.hud().dps_overlay().valid());
    // Let go, then the next pull closes it.
    test::pad_axis(r, PadAxis::TriggerRight, 0.0);
    // The release has to be followed by the end of the frame before 0.9 counts as a new pull.
    r.input().end_frame();
    test::pad_axis(r, PadAxis::TriggerRight, 0.9);
    EXPECT_FALSE(r.hud().dps_overlay().valid());
    // Still 1, so the second pull closed the standing meter and built no other.
    EXPECT_EQ(opened, 1);
    // Without the meter the pull is still the shortcut's, and opens nothing.
    r.gm().has_dps_meter = false;
    // Released again first: without this, 0.9 would belong to the pull before it and would not be
    // consumed, whatever the meter's state.
    test::pad_axis(r, PadAxis::TriggerRight, 0.0);
    r.input().end_frame();
    EXPECT_TRUE(test::pad_axis(r, PadAxis::TriggerRight, 0.9));
    EXPECT_FALSE(r.hud().dps_overlay().valid());
}

TEST(HudRouting, OverAnUnlockPopupAcceptAndDirectionsAreLeftToItsOkButton) {
    RouteRun r;
    // The popup and its button are tried on a paused tree, so they have to answer while the run
    // itself stands still.
    r.tree.set_paused(true);
    KeptPopup* pop = r.hud().open_kept_popup("Popup", 150, nullptr);
    pop->add<ColorRect>(Color{0, 0, 0, 0.7}, "Dim")
        ->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    auto* ok = pop->add<Button>("OK", "Ok");
    // The button needs a focus mode that allows focus and has to be registered with `PadInput`
    // below, as this popup is put together by hand in the test.
    ok->focus_mode = FocusMode::All;
    ok->custom_minimum_size = {120, 40};
    int pressed = 0;
    ok->pressed.connect([&pressed] { ++pressed; });
    r.services->get<PadInput>().register_control(ok, true);
    r.step(30);
    // The popup's own handler is asked directly, without the devices. `Stop` means that the event
    // gets no further down the stack, while the popup does not act on it; that leaves it to the
    // focused button.
    for (PadButton b : {PadButton::A, PadButton::DpadDown, PadButton::DpadLeft})
        EXPECT_EQ(pop->input(InputEvent::pad_button_event(0, b, true)), InputAnswer::Stop) << int(b);
    // Through the devices: Y is swallowed, the d-pad brings the focus to OK and A presses it.
    test::pad_press(r, PadButton::Y);
    r.step(30);
    test::pad_press(r, PadButton::DpadDown);
    r.step(2);
    // An ASSERT, because A proves nothing about the OK button unless that button has the focus.
    ASSERT_EQ(r.gui().focus_owner(), ok);
    test::pad_press(r, PadButton::A);
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(r.calls.sets.empty());
    // Start closes it, as back does.
    test::pad_press(r, PadButton::Start);
    // Still one press of OK, so Start closed the popup by itself and not by way of the button.
    EXPECT_EQ(pressed, 1);
    EXPECT_FALSE(r.hud()._close_top_popup());
}

TEST(HudRouting, ThePadsFocusNeverLeavesAChoiceOrEndScreenForTheMenuBarAbove) {
    struct Case {
        const char* name;
        // Opens the screen and returns it, so that the loop can ask whether the focused control
        // lies inside it.
        std::function<Control*(RouteRun&)> open;
    };
    const Case cases[] = {
        {"tier bonus",
         [&](RouteRun& r) {
             // Two cards, so that left and right have somewhere to move and up is tried from more
             // than one place.
             show_tier_bonus_choice(r.hud(), {common_bonus("damage"), common_bonus("crit_chance")});
             return r.hud().tier_bonus_overlay().get();
         }},
        {"end screen",
         [](RouteRun& r) {
             r.hud().show_game_over();
             r.tree.set_paused(true);
             return r.hud().game_over_overlay().get();
         }},
    };
    for (const Case& c : cases) {
        RouteRun r;
        // Automatic picking is switched off so that the offer is still standing while the pad
        // walks over it.
        r.hud().auto_pick = false;
        Control* screen = c.open(r);
        ASSERT_NE(screen, nullptr) << c.name;
        test::pad_press(r, PadButton::DpadDown);  // the pad is in use
        r.run_for(1.0);
        // Up is the direction that could leave for the bar, so it is pressed twice in a row, after
        // moves to the right, and once more at the end. The focus is checked after each press, as
        // a focus that left and came back would pass a single check at the end.
        for (PadButton b : {PadButton::DpadUp, PadButton::DpadUp, PadButton::DpadRight,
                            PadButton::DpadUp, PadButton::DpadRight, PadButton::DpadLeft,
                            PadButton::DpadDown, PadButton::DpadRight, PadButton::DpadUp}) {
            test::pad_press(r, b);
            r.step(2);
            Control* f = r.gui().focus_owner();
            ASSERT_NE(f, nullptr) << c.name;
            EXPECT_TRUE(screen->is_ancestor_of(f)) << c.name << ": " << f->name();
        }
        // A click still reaches the bar above the screen.
        ASSERT_TRUE(r.hud()._nav_entity_btn.valid());
        // Presses the button directly, as a click would. Only the pad's focus is kept inside the
        // screen; the bar itself must go on working.
        r.hud()._nav_entity_btn.get()->press();
        EXPECT_EQ(r.hud()._get_active_menu(), MENU_ENTITY) << c.name;
    }
}

TEST(HudRouting, WithThePadOptionOffNoPadEventIsRouted) {
    RouteRun r;
    // Switched off after the run has connected its pad, so the option alone is what stops the
    // events. With it on, both Start and Y are consumed in this situation, which gives the two
    // false answers their meaning.
    r.services->get<PadInput>().set_enabled(false);
    EXPECT_FALSE(test::pad_press(r, PadButton::Start));
    EXPECT_FALSE(test::pad_press(r, PadButton::Y));
    EXPECT_EQ(r.hud()._get_active_menu(), MENU_NONE);
    EXPECT_TRUE(r.calls.sets.empty());
}

TEST(HudRouting, BOnTheRealTierBonusScreenBansOnceAndNeverClosesIt) {
    RouteRun r;
    r.hud().auto_pick = false;
    // Bans and rerolls are both given before the offer is shown, so B and X each have something to
    // act on.
    r.gm().bans_remaining = 2;
    r.gm().rerolls_remaining = 2;
    show_tier_bonus_choice(r.hud(), {common_bonus("damage"), common_bonus("crit_chance")});
    auto* screen = dynamic_cast<TierBonusScreen*>(r.hud().tier_bonus_overlay().get());
    ASSERT_NE(screen, nullptr);
    // Without a ban callback B would simply go on, and the checks below would fail for a reason
    // that has nothing to do with the routing.
    ASSERT_TRUE(screen->toggle_ban);
    r.run_for(0.3);
    EXPECT_TRUE(test::pad_press(r, PadButton::B));
    EXPECT_TRUE(screen->ban_mode);  // ban mode on once, not on and off again
    EXPECT_TRUE(r.hud().tier_bonus_overlay().valid());
    // Read after the B press, so only what X spends is measured: with 2 left, X must bring it to
    // 1. It also shows that a reroll still works while ban mode is on.
    const int64_t rerolls = r.gm().rerolls_remaining;
    EXPECT_TRUE(test::pad_press(r, PadButton::X));
    EXPECT_EQ(r.gm().rerolls_remaining, rerolls - 1);
}

// The same scheme as the gamepad table: a new run for each row, one tap, then the answer and the
// state. Most features are locked in a fresh run, so a row that needs one grants it in its arrange
// step.
TEST(HudRouting, KeyboardTableRowByRow) {
    struct Case {
        const char* what;
        Arrange arrange;
        // Letters and digits are given as lower-case character literals, the other keys as
        // constants from `keys`.
        KeyCode key;
        bool consumed;
        Check check;
    };
    const Case cases[] = {
        {"escape opens the character screen", [](RouteRun&) {}, keys::ESCAPE, true,
         [](RouteRun& r) { EXPECT_EQ(r.hud()._get_active_menu(), MENU_ENTITY); }},
        {"escape folds the shop's category first", open_shop, keys::ESCAPE, true,
         [](RouteRun& r) {
             EXPECT_EQ(inner_backs(r), 1);
             EXPECT_EQ(r.hud()._get_active_menu(), MENU_SHOP);
         }},
        {"escape closes a popup and opens nothing", popup, keys::ESCAPE, true,
         [](RouteRun& r) { EXPECT_EQ(r.hud()._get_active_menu(), MENU_NONE); }},
        {"escape over the story goes on and does nothing",
         [](RouteRun& r) { test::push_story(r.hud()); }, keys::ESCAPE, false,
         [](RouteRun& r) {
             // With nothing open Escape brings up the character screen, so both halves are
             // checked: no menu has opened behind the story, and the story is still there.
             EXPECT_EQ(r.hud()._get_active_menu(), MENU_NONE);
             EXPECT_TRUE(r.hud().story_overlay().valid());
         }},
        {"space tells the story's next line",
         [](RouteRun& r) { test::push_story(r.hud()); }, keys::SPACE, true,
         [](RouteRun& r) { EXPECT_TRUE(r.hud().story_overlay().valid()); }},
        {"enter tells the story's next line",
         [](RouteRun& r) { test::push_story(r.hud()); }, keys::RETURN, true,
         [](RouteRun& r) { EXPECT_TRUE(r.hud().story_overlay().valid()); }},
        {"tab opens the damage meter", [](RouteRun& r) { r.gm().has_dps_meter = true; }, keys::TAB,
         true, [](RouteRun& r) { EXPECT_TRUE(r.hud().dps_overlay().valid()); }},
        {"tab over a menu opens no meter",
         [](RouteRun& r) {
             // The meter is granted so that the menu is the only thing that can stop Tab. The key
             // is consumed all the same.
             r.gm().has_dps_meter = true;
             r.hud()._nav_toggle_entity();
         },
         keys::TAB, true, [](RouteRun& r) { EXPECT_FALSE(r.hud().dps_overlay().valid()); }},
        {"F over the quest panel does nothing",
         [](RouteRun& r) { test::push_side_panel<QuestPanel>(r.hud()); }, 'f', false,
         [](RouteRun& r) { EXPECT_TRUE(r.hud().quest_overlay().valid()); }},
        {"J closes the quest panel",
         [](RouteRun& r) { test::push_side_panel<QuestPanel>(r.hud()); }, 'j', true,
         [](RouteRun& r) { EXPECT_FALSE(r.hud().quest_overlay().valid()); }},
        {"F over the fusion panel closes both",
         [](RouteRun& r) {
             // The fusion panel is pushed first and the quest panel stands on top of it. F still
             // closes both, while over a quest panel alone it does nothing, so what counts is that
             // a fusion panel is open and not which panel is newest.
             test::push_side_panel<FusionPanel>(r.hud());
             test::push_side_panel<QuestPanel>(r.hud());
         },
         'f', true,
         [](RouteRun& r) {
             EXPECT_FALSE(r.hud().fusion_overlay().valid());
             EXPECT_FALSE(r.hud().quest_overlay().valid());
         }},
        {"V over a menu goes on", [](RouteRun& r) { r.hud()._nav_toggle_entity(); }, 'v', false,
         [](RouteRun&) {}},
        {"space over a menu presses nothing", [](RouteRun& r) { r.hud()._nav_toggle_entity(); },
         keys::SPACE, true, [](RouteRun&) {}},
        {"enter over a menu goes to its focused button",
         [](RouteRun& r) { r.hud()._nav_toggle_entity(); }, keys::RETURN, false, [](RouteRun&) {}},
        {"F opens the fusion panel with the skills' information",
         [](RouteRun& r) { r.gm().has_info_skills = true; }, 'f', true,
         [](RouteRun& r) { EXPECT_EQ(int(r.hud().fusion_overlay().valid()), 1); }},
        {"J opens the quests once unlocked", [](RouteRun& r) { r.save().quests_unlocked = true; },
         'j', true, [](RouteRun& r) { EXPECT_EQ(int(r.hud().quest_overlay().valid()), 1); }},
        {"J does nothing before", [](RouteRun&) {}, 'j', true,
         [](RouteRun& r) { EXPECT_EQ(int(r.hud().quest_overlay().valid()), 0); }},
        {"2 takes the second set", [](RouteRun&) {}, '2', true,
         [](RouteRun& r) { EXPECT_EQ(r.calls.sets, std::vector<int>{1}); }},
        {"1 is the set already worn", [](RouteRun&) {}, '1', true,
         [](RouteRun& r) { EXPECT_TRUE(r.calls.sets.empty()); }},
        {"3 with two sets does nothing", [](RouteRun& r) { r.save().max_sets = 2; }, '3', true,
         [](RouteRun& r) { EXPECT_TRUE(r.calls.sets.empty()); }},
        {"the set keys do nothing over a menu", [](RouteRun& r) { r.hud()._nav_toggle_entity(); },
         '2', false, [](RouteRun& r) { EXPECT_TRUE(r.calls.sets.empty()); }},
        {"E runs Hold once bought", [](RouteRun& r) { buy(r, "end_hold"); }, 'e', true,
         [](RouteRun& r) { EXPECT_TRUE(r.gm().hold_active); }},
        {"E does nothing before", [](RouteRun&) {}, 'e', true,
         [](RouteRun& r) { EXPECT_FALSE(r.gm().hold_active); }},
        {"Q runs Freeze on a QWERTY layout",
         [](RouteRun& r) {
             // The layout decides which letter runs Freeze. Q on a QWERTY keyboard and A on an
             // AZERTY one are the same physical key, so the ability keeps its place under the
             // hand.
             r.save().kb_layout = KeyInput::QWERTY;
             buy(r, "end_freeze");
         },
         'q', true, [](RouteRun& r) { EXPECT_TRUE(r.gm().freeze_active); }},
        {"A runs Freeze on an AZERTY layout",
         [](RouteRun& r) {
             r.save().kb_layout = KeyInput::AZERTY;
             buy(r, "end_freeze");
         },
         'a', true, [](RouteRun& r) { EXPECT_TRUE(r.gm().freeze_active); }},
        {"a first Z picks the AZERTY layout", [](RouteRun& r) { r.save().kb_layout = ""; }, 'z',
         true, [](RouteRun& r) { EXPECT_EQ(r.save().kb_layout, KeyInput::AZERTY); }},
        {"space dashes", [](RouteRun& r) { r.save().dash_unlocked = true; }, keys::SPACE, true,
         [](RouteRun& r) {
             Player* p = r.scene().player();
             ASSERT_NE(p, nullptr);
             // No frame is stepped between the tap and this check, so the dash has to begin with
             // the key press itself.
             EXPECT_TRUE(p->dashing);
         }},
        {"a key the run does not use goes on", [](RouteRun&) {}, 'k', false, [](RouteRun&) {}},
        {"E while paused does nothing and goes on",
         [](RouteRun& r) {
             // Hold is bought first, so the pause is the only thing that can keep it from running.
             buy(r, "end_hold");
             r.tree.set_paused(true);
         },
         'e', false, [](RouteRun& r) { EXPECT_FALSE(r.gm().hold_active); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RouteRun r;
        c.arrange(r);
        EXPECT_EQ(test::key_tap(r, c.key), c.consumed);
        c.check(r);
    }
}

TEST(HudRouting, AHeldKeyActsOnceAndItsRepeatsAreSwallowed) {
    RouteRun r;
    // The test builds the bar itself and asserts below that its event button stands before V is
    // pressed.
    r.hud()._build_nav_bar();
    r.gm().has_event_toggle = true;
    r.hud()._set_dps_btn_visible(true);
    ASSERT_TRUE(r.hud()._nav_event_btn.valid());
    const bool before = r.save().events_disabled;
    EXPECT_TRUE(test::key_event(r, 'v', true));
    // The last argument marks the event as a repeat of a held key. If each event flipped the
    // setting, one press and five repeats would make six flips and end where they began, so the
    // comparison with `before` would fail.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(test::key_event(r, 'v', true, true));
    EXPECT_TRUE(test::key_event(r, 'v', false));
    EXPECT_NE(r.save().events_disabled, before);
    // Escape held: the character screen opens once and stays open.
    EXPECT_TRUE(test::key_event(r, keys::ESCAPE, true));
    // One press and three repeats are four events. If each of them toggled, the character screen
    // would open and close twice and end up closed.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(test::key_event(r, keys::ESCAPE, true, true));
    EXPECT_EQ(r.hud()._get_active_menu(), MENU_ENTITY);
    // Letting go of the key is consumed like the press, and must not close what the press opened.
    EXPECT_TRUE(test::key_event(r, keys::ESCAPE, false));
    EXPECT_EQ(r.hud()._get_active_menu(), MENU_ENTITY);
}

TEST(HudRouting, EnterOverAMenuPressesItsFocusedButtonAndSpaceNever) {
    RouteRun r;
    r.hud()._nav_toggle_entity();
    OverlayMenu* menu = r.hud().character_screen().get();
    ASSERT_NE(menu, nullptr);
    auto* b = menu->add<Button>("OK", "Ok");
    b->focus_mode = FocusMode::All;
    int pressed = 0;
    b->pressed.connect([&pressed] { ++pressed; });
    // The layout is run at once so that the new button has its place before it takes the focus.
    r.gui().layout();
    b->grab_focus();
    EXPECT_TRUE(test::key_tap(r, keys::SPACE));
    EXPECT_EQ(pressed, 0);  // Space is the dash's, even over a menu
    test::key_tap(r, keys::RETURN);
    EXPECT_EQ(pressed, 1);  // a keyboard alone must reach the menus' buttons
    // A focused text field needs Enter for itself. The HUD's own handler is asked below, so the
    // answer is the HUD's alone and does not include what the field does with the key.
    auto* field = menu->add<LineEdit>("Name");
    field->focus_mode = FocusMode::All;
    field->grab_focus();
    // The HUD lets it through to the field.
    EXPECT_FALSE(r.hud()._key_input(InputEvent::key_event(keys::RETURN, true)));
}

TEST(HudRouting, TheKeyboardAnswersAnOfferByTheDigitOfACard) {
    // A plain `HudEnv` is used because the starting attack must still be on offer.
    HudEnv env;
    open_at_the_attack_choice(env);
    auto* screen = dynamic_cast<AttackChoiceScreen*>(env.hud().attack_choice_overlay().get());
    ASSERT_NE(screen, nullptr);
    // Both digits pressed below need a card of their own, or the second one would be ignored for
    // want of a card and not because the pick is made.
    ASSERT_GE(screen->offered.size(), 2u);
    // Copied before any key is pressed, so the expected attack does not depend on what the screen
    // does with its offer once a card is picked.
    const std::string second = screen->offered[1];
    env.run_for(0.25);
    EXPECT_TRUE(test::key_tap(env, '2'));
    EXPECT_TRUE(test::key_tap(env, '1'));  // the pick is made: the next digit does nothing
    ASSERT_FALSE(env.gm().unlocked_attacks.empty());
    EXPECT_EQ(env.gm().unlocked_attacks.back(), second);
    // The 1 was consumed but must not have added the first card's attack to the one already
    // picked.
    EXPECT_EQ(std::count(env.gm().unlocked_attacks.begin(), env.gm().unlocked_attacks.end(),
                         screen->offered[0]),
              0);
}

TEST(HudRouting, TheKeyboardAnswersATierBonusOfferByTheDigitOfACard) {
    RouteRun r;
    r.hud().auto_pick = false;
    // Both stats are noted before the offer, so the test can show that the picked card raised its
    // own stat and that the other card was not applied.
    const double crit = r.gm().crit_chance;
    const double damage = r.gm().damage_percent;
    show_tier_bonus_choice(r.hud(), {common_bonus("damage"), common_bonus("crit_chance")});
    NodeRef<TierBonusScreen> screen = r.hud().tier_bonus_overlay();
    ASSERT_TRUE(screen.valid());
    r.run_for(0.3);
    // A digit with no card is still consumed, so it cannot fall through to another use of the key,
    // such as changing the set.
    EXPECT_TRUE(test::key_tap(r, '3'));  // no third card: nothing
    EXPECT_FALSE(screen->choice_made);
    EXPECT_TRUE(test::key_tap(r, '2'));
    ASSERT_TRUE(screen.valid());  // fading out
    // The choice is made at the key press, while the screen itself remains for its fade. The digit
    // is the card's position counted from one, so 2 takes the second offer, `crit_chance`.
    EXPECT_TRUE(screen->choice_made);
    EXPECT_GT(r.gm().crit_chance, crit);
    EXPECT_DOUBLE_EQ(r.gm().damage_percent, damage);
}

// With both choice screens standing, a digit picks a card of the one on top, the one the player
// sees (it used to pick the starting attack's card under the tier-bonus screen).
TEST(HudRouting, ADigitPicksACardOfTheChoiceScreenOnTop) {
    HudEnv env;
    open_at_the_attack_choice(env);
    NodeRef<AttackChoiceScreen> attack = env.hud().attack_choice_overlay();
    ASSERT_TRUE(attack.valid());
    // The number of attacks before the digit is pressed. If the key reached the lower screen, its
    // first card would be added and this number would grow.
    const size_t attacks = env.gm().unlocked_attacks.size();
    // One card is enough: the digit 1 is then valid on both screens, so only their order in the
    // stack can decide which of them answers.
    show_tier_bonus_choice(env.hud(), {common_bonus("damage")});
    NodeRef<TierBonusScreen> tier = env.hud().tier_bonus_overlay();
    ASSERT_TRUE(tier.valid());
    env.run_for(0.3);
    EXPECT_TRUE(test::key_tap(env, '1'));
    EXPECT_TRUE(tier->choice_made);
    EXPECT_EQ(env.gm().unlocked_attacks.size(), attacks);
    // The lower screen has to be still there and still unpicked, so the player can make that
    // choice afterwards.
    ASSERT_TRUE(attack.valid());
    EXPECT_FALSE(attack->picked);
}

// The stack's order decides: a popup standing over the tier-bonus screen takes the keys and the
// pad first, so a digit or the pad's reroll reaches no card under it (the old tables let a digit
// pick a card under a modal popup); once the popup is closed the screen answers again.
TEST(HudRouting, APopupOverAChoiceScreenKeepsItsKeysFromTheCardsUnderIt) {
    RouteRun r;
    r.hud().auto_pick = false;
    // Rerolls are given so that the popup is the only thing that can stop X further down.
    r.gm().rerolls_remaining = 2;
    show_tier_bonus_choice(r.hud(), {common_bonus("damage")});
    NodeRef<TierBonusScreen> screen = r.hud().tier_bonus_overlay();
    ASSERT_TRUE(screen.valid());
    r.run_for(0.3);
    // Noted before the popup opens and used twice: equal while the popup blocks the digit, greater
    // once the card is picked.
    const double damage = r.gm().damage_percent;
    r.hud().open_kept_popup("Popup", 150, nullptr);
    EXPECT_FALSE(test::key_tap(r, '1'));  // stopped at the popup: nothing takes it
    EXPECT_FALSE(screen->choice_made);
    EXPECT_DOUBLE_EQ(r.gm().damage_percent, damage);
    const int64_t rerolls = r.gm().rerolls_remaining;
    test::pad_press(r, PadButton::X);
    // Only the count is compared here, as the test is about the press not reaching the reroll
    // under the popup.
    EXPECT_EQ(r.gm().rerolls_remaining, rerolls);
    EXPECT_TRUE(screen.valid());
    // Escape closes the popup, not the offer; then the digit picks.
    EXPECT_TRUE(test::key_tap(r, keys::ESCAPE));
    // The list of kept popups must be empty before the digit is tried again, so the second attempt
    // differs from the first only by the missing popup.
    EXPECT_TRUE(r.hud().kept_popups().empty());
    // The same key that was stopped above is now consumed and picks the card, which shows that the
    // offer itself had been ready all along.
    EXPECT_TRUE(test::key_tap(r, '1'));
    EXPECT_TRUE(screen->choice_made);
    EXPECT_GT(r.gm().damage_percent, damage);
}
