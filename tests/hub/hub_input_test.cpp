// The hub's input routing over the game's services, a real menu host with the real shop and
// character screen, the popup kit and a small stand-in for the rest of the hub: the back
// priority, home, the tab cycle, the swipe's thresholds, the skin tap and the keys it claims.
#include "hub/hub_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/line_edit.h"
#include "hud/hud_fixture.h"
#include "hub/league_result_screen.h"
#include "hub/story_replays.h"
#include "hud/hud_input_helpers.h"
#include "menus/character_screen.h"
#include "menus/menu_helpers.h"
#include "menus/menu_host.h"
#include "menus/progression_menus.h"
#include "menus/shop_menu.h"
#include "text/tr.h"
#include "ui/pad_input.h"
#include "ui/popup_kit.h"
#include "ui/ui_utils.h"

using namespace velk;
using velk::test::HudEnv;

namespace {

// Tests set the plain fields to decide what the routing is told through the overrides, and read
// the counters to learn what it asked for. Members are initialised in the order they are declared:
// the stack must exist before the host and the kit that hold it, and all three need `root`.
// Whatever stands below `routing` is not yet initialised while its constructor runs, so that
// constructor must not query the host.
struct Hub : HudEnv, HubInputHost {
    Control* root = tree.root()->add<Control>("Hub");
    ScreenStack stack{false, [this] { return &tree; }};
    MenuHost host{*root, stack};
    PopupKit kit{*root, stack, services->get<UIUtils>(), [this](const std::string& k) {
                     return services->get<Tr>().t(k);
                 }};
    HubInput routing{*services, *this};
    Button* play = root->add<Button>("Play");
    std::vector<Button*> tabs;
    bool connection = false, reward = false, replay = false;
    // `acks` is a weighted sum: a Continue adds 1 and a request for the board adds 10, so one
    // number tells which of the two was chosen and how often.
    int tab = ENTITY, acks = 0, skins = 0, dev_taps = 0;
    std::vector<int> tab_presses;

    Hub() {
        root->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
        root->mouse_filter = MouseFilter::Ignore;
        // A button's place in `tabs` is its tab number, which `tab_button` relies on: it indexes
        // without a range check, so there must be TAB_COUNT of them.
        for (int i = 0; i < TAB_COUNT; ++i) tabs.push_back(root->add<Button>("Tab"));
        // The host receives functions that build a menu, not built menus. They capture `this` and
        // read `services` when called, so a test can still change the save between building a Hub
        // and opening a menu.
        host.host_progression_menus(
            *services, {[this] { return std::make_unique<ShopMenu>(*services); },
                        [this] { return std::make_unique<CharacterScreen>(*services); },
                        [this] { return make_endergy_menu(*services); },
                        [this] { return make_absolute_menu(*services); },
                        [] { return std::make_unique<test::StandInMenu>(); }});
        // From here on, dispatched events reach the routing by themselves. Tests that call
        // `_pad_back` or `key_step` skip this path and see the bare answer of that one step.
        input().input_event.connect([this](const InputEvent& ev) { routing.handle(ev); });
        step();
    }
    ScreenStack& screens() override { return stack; }
    MenuHost& menus() override { return host; }
    bool connection_overlay_up() const override { return connection; }
    bool reward_screen_shown() const override { return reward; }
    Popup* hub_popup() const override { return kit.popup(); }
    bool story_replay_open() const override { return replay; }
    int current_tab() const override { return tab; }
    // Stores the tab as well as logging the press, so the routing's next `current_tab` question
    // gets the new value. The log also tells a press on the current tab from no press at all,
    // which `tab` alone could not.
    void on_tab_pressed(int t) override {
        tab = t;
        tab_presses.push_back(t);
    }
    Control* tab_button(int t) const override { return tabs[size_t(t)]; }
    Control* play_button() const override { return play; }
    // The tap test measures from this fixed point, so moving it changes which of its taps count as
    // being on the figure.
    Vec2 player_center() const override { return {270, 400}; }
    void show_skin_popup() override { ++skins; }
    void count_dev_tap(Vec2) override { ++dev_taps; }

    // The claim is read before the frame is stepped, and the step lets the result settle, so a
    // caller may check the state or press again at once.
    bool escape() {
        const bool taken = test::key_tap(*this, keys::ESCAPE);
        step();
        return taken;
    }
    bool pad(PadButton b) {
        const bool taken = test::pad_press(*this, b);
        step();
        return taken;
    }
    // Without `add_popup_close` the popup has no Return button for Back to press, which is the
    // case of a popup that has to stay.
    void popup(bool with_return) {
        VBoxContainer* col = kit.make_popup("Title");
        if (with_return) kit.add_popup_close(col);
    }
    // Sends a press at one point and a release at the other, with no motion events and no frame
    // between them. A swipe therefore has to be judged from its two end points.
    void drag(Vec2 from, Vec2 to, bool mouse = false) {
        for (bool down : {true, false}) {
            InputEvent ev;
            ev.type = mouse ? InputEvent::Type::MouseButton : InputEvent::Type::Touch;
            ev.button = MouseButton::Left;
            ev.pressed = down;
            ev.position = down ? from : to;
            input().dispatch(ev);
        }
        step();
    }
    // Null unless the menu the host gives for this slot is a ShopMenu, so the tests also use it to
    // ask whether the shop is still open. `character` works the same way.
    ShopMenu* shop() { return dynamic_cast<ShopMenu*>(host.menu(MenuHost::SHOP_MENU)); }
    CharacterScreen* character() {
        return dynamic_cast<CharacterScreen*>(host.menu(MenuHost::CHARACTER_MENU));
    }
};

}  // namespace

// One Back must undo exactly one layer. Most rows therefore stack two things and check both that
// the upper one went and that the lower one is still there.
TEST(HubInput, BackClosesTheTopmostThingFirst) {
    struct Case {
        const char* name;
        std::function<void(Hub&)> arrange;
        bool claimed;
        std::function<void(Hub&)> check;
    };
    const Case cases[] = {
        {"a screen that keeps Back keeps everything under it (a story replay)",
         [](Hub& h) {
             // The popup goes in first and the replay is pushed over it. Back is consumed by the
             // replay, so the popup is still open even though its Return button could have closed
             // it.
             h.popup(true);
             h.stack.push(h.root->add<StoryReplay>(*h.services, std::vector<StorytellerEntry>{}));
         },
         true, [](Hub& h) { EXPECT_TRUE(h.kit.is_open()); }},
        {"the newest screen goes first: a popup over a reward screen",
         [](Hub& h) {
             // The opposite order to the row above: here the popup is the newer entry, so it
             // closes and the reward screen stays on the stack for the next Back.
             h.stack.push(h.root->add<LeagueResultScreen>(*h.services, LeagueResultScreen::Result{}));
             h.popup(true);
         },
         true,
         [](Hub& h) {
             EXPECT_FALSE(h.kit.is_open());
             EXPECT_NE(h.stack.find<RewardScreen>(), nullptr) << "the reward screen is next";
         }},
        {"the exchange popup closes alone",
         [](Hub& h) {
             h.host.open(MenuHost::SHOP_MENU);
             h.host.open_exchange_popup();
         },
         true,
         [](Hub& h) {
             EXPECT_FALSE(h.host.exchange_popup());
             EXPECT_TRUE(h.shop());
         }},
        {"a reward screen is acknowledged",
         [](Hub& h) {
             auto* s = h.root->add<LeagueResultScreen>(*h.services, LeagueResultScreen::Result{});
             // Connected before the push, so no acknowledgement can be missed. Expecting exactly 1
             // rules out the board (10) and a second Continue (2).
             s->acknowledged.connect([&h](bool board) { h.acks += board ? 10 : 1; });
             h.stack.push(s);
         },
         true, [](Hub& h) { EXPECT_EQ(h.acks, 1) << "Continue, not the ranking board"; }},
        {"a popup's Return is pressed", [](Hub& h) { h.popup(true); }, true,
         [](Hub& h) { EXPECT_FALSE(h.kit.is_open()); }},
        {"a popup without a way out stays", [](Hub& h) { h.popup(false); }, true,
         [](Hub& h) { EXPECT_TRUE(h.kit.is_open()); }},
        {"the equip prompt goes before the shop",
         [](Hub& h) {
             h.host.open(MenuHost::SHOP_MENU);
             h.host.show_equip_prompt(h.gm().get_equipment_by_id("shop_shard_fury"));
         },
         true,
         [](Hub& h) {
             EXPECT_FALSE(h.host.equip_prompt());
             EXPECT_TRUE(h.shop());
         }},
        {"an unfolded category folds, the shop stays",
         [](Hub& h) {
             h.host.open(MenuHost::SHOP_MENU);
             h.shop()->toggle_category(0);
         },
         true,
         [](Hub& h) {
             ASSERT_TRUE(h.shop());
             EXPECT_FALSE(h.shop()->_shop_open_cats[0]);
         }},
        {"the slot picker closes, the character screen stays",
         [](Hub& h) {
             h.host.open(MenuHost::CHARACTER_MENU);
             h.character()->_open_slot_picker("noyau", -1);
         },
         true,
         [](Hub& h) {
             ASSERT_TRUE(h.character());
             EXPECT_FALSE(h.character()->_slot_picker.valid());
         }},
        {"the endergy screen's summary closes, the screen stays",
         [](Hub& h) {
             h.host.open(MenuHost::ENDERGY_MENU);
             dynamic_cast<EndegyMenu*>(h.host.menu(MenuHost::ENDERGY_MENU))->_open_recap();
         },
         true,
         [](Hub& h) {
             auto* m = dynamic_cast<EndegyMenu*>(h.host.menu(MenuHost::ENDERGY_MENU));
             ASSERT_TRUE(m);
             EXPECT_FALSE(m->recap_overlay.valid());
         }},
        {"the absolute tree's reset layer closes, the tree stays",
         [](Hub& h) {
             h.save().absolute_nodes = {AbsoluteNode{"overall", "vie", 3}};
             h.host.open(MenuHost::ABSOLUTE_MENU);
             dynamic_cast<AbsoluteMenu*>(h.host.menu(MenuHost::ABSOLUTE_MENU))->_open_reset();
         },
         true,
         [](Hub& h) {
             auto* m = dynamic_cast<AbsoluteMenu*>(h.host.menu(MenuHost::ABSOLUTE_MENU));
             ASSERT_TRUE(m);
             EXPECT_FALSE(m->reset_layer.get());
         }},
        {"a menu closes", [](Hub& h) { h.host.open(MenuHost::SHOP_MENU); }, true,
         [](Hub& h) { EXPECT_EQ(h.host.active(), -1); }},
        {"another tab goes back to the entity tab", [](Hub& h) { h.tab = Hub::OPTIONS; }, true,
         [](Hub& h) { EXPECT_EQ(h.tab, int(Hub::ENTITY)); }},
        {"nothing to go back to", [](Hub&) {}, true, [](Hub& h) { EXPECT_TRUE(h.tab_presses.empty()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Hub h;
        c.arrange(h);
        h.step();
        // The expected answer is picked by the row's name: false for the row with nothing to go
        // back to, true for the others. The text here and in the table must stay identical, or
        // that row would be expected to act.
        EXPECT_EQ(h.routing._pad_back(), std::string(c.name) != "nothing to go back to");
        h.step();
        c.check(h);
    }
    // Escape is claimed on press and release, whatever Back did; the pad's back only when it acted.
    Hub h;
    EXPECT_TRUE(h.escape());
    EXPECT_FALSE(h.pad(PadButton::B));
    h.tab = Hub::OPTIONS;
    EXPECT_TRUE(h.pad(PadButton::B));
    EXPECT_EQ(h.tab, int(Hub::ENTITY));
}

// Every event walks the hub's stack first: a screen that takes it or stops it keeps it from the
// hub's own rules; what every screen lets by gets them.
TEST(HubInput, TheStackAnswersBeforeTheHubsRules) {
    struct Case {
        InputAnswer answer;
        bool claimed;
        int tab_after;
    };
    // Take and Stop both keep the hub on OPTIONS and differ only in the claim. Pass lets the hub's
    // own rule run, which claims Escape and returns to ENTITY.
    const Case cases[] = {{InputAnswer::Take, true, Hub::OPTIONS},
                          {InputAnswer::Stop, false, Hub::OPTIONS},
                          {InputAnswer::Pass, true, Hub::ENTITY}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.answer));
        Hub h;
        h.tab = Hub::OPTIONS;
        int reached = 0;
        auto* screen = h.root->add<Screen>("Probe");
        screen->input_rule = [&reached, &c](const InputEvent&) {
            ++reached;
            return c.answer;
        };
        h.stack.push(screen);
        EXPECT_EQ(h.escape(), c.claimed);
        EXPECT_EQ(h.tab, c.tab_after);
        // In the Pass row the Escape before this has already brought the hub to ENTITY, so B finds
        // nothing to go back to and is unclaimed. With Stop it is unclaimed because the screen
        // ended it there. That leaves Take as the one row that claims B.
        EXPECT_EQ(h.pad(PadButton::B), c.answer == InputAnswer::Take);
        EXPECT_EQ(reached, 4) << "Escape's press and release, B's press and release";
    }
}

TEST(HubInput, EscapeOverTheExchangePopupThenClosesTheShop) {
    Hub h;
    h.host.open(MenuHost::SHOP_MENU);
    h.host.open_exchange_popup();
    h.step();
    h.escape();
    EXPECT_FALSE(h.host.exchange_popup());
    ASSERT_TRUE(h.shop());
    h.escape();
    EXPECT_EQ(h.host.active(), -1);
}

TEST(HubInput, ATextFieldTakesEveryKeyAndTheAcceptKeyPressesNothing) {
    Hub h;
    h.popup(true);
    VBoxContainer* col = h.kit.popup()->column();
    auto* field = col->add<LineEdit>("Name");
    h.step();
    h.gui().grab_focus(field);
    // Called directly to see the routing decline the key while the field has the focus. The full
    // dispatch that follows then shows that the popup stays open too.
    EXPECT_FALSE(h.routing.key_step(InputEvent::key_event(keys::ESCAPE, true, 0, false)));
    test::key_tap(h, keys::ESCAPE);
    h.step();
    EXPECT_TRUE(h.kit.is_open());  // the field had the key: the popup's Return was not pressed
    // The field has to give up the focus first, or it would go on receiving the keys and the
    // second half would prove nothing about the Play button.
    h.gui().grab_focus(nullptr);
    int presses = 0;
    h.play->pressed.connect([&] { ++presses; });
    h.gui().grab_focus(h.play);
    // Both halves matter: each accept key is claimed, yet the focused button's `pressed` signal
    // never fires, so the count stays at 0.
    for (KeyCode k : {keys::RETURN, keys::SPACE, keys::KP_ENTER}) EXPECT_TRUE(test::key_tap(h, k));
    EXPECT_EQ(presses, 0);
}

TEST(HubInput, TheShoulderButtonsCycleTheUnlockedTabsOrTheMenus) {
    struct Case {
        bool quests;
        int64_t sims;
        int from, dir, to;
    };
    // Going right from BESTIARY shows what is unlocked: with nothing it skips to OPTIONS, one
    // completed simulation brings in MULTI, and the quests flag brings in QUESTS. The ENTITY row
    // going left and the OPTIONS row going right show the wrap at both ends.
    const Case cases[] = {
        {false, 0, Hub::BESTIARY, 1, Hub::OPTIONS}, {false, 1, Hub::BESTIARY, 1, Hub::MULTI},
        {true, 0, Hub::BESTIARY, 1, Hub::QUESTS},   {true, 1, Hub::ENTITY, -1, Hub::OPTIONS},
        {false, 0, Hub::OPTIONS, 1, Hub::ENTITY},   {false, 0, Hub::ENTITY, 1, Hub::BESTIARY},
    };
    for (const Case& c : cases) {
        Hub h;
        h.save().quests_unlocked = c.quests;
        h.save().simulations_completed = c.sims;
        h.tab = c.from;
        EXPECT_TRUE(h.pad(c.dir > 0 ? PadButton::RightShoulder : PadButton::LeftShoulder));
        EXPECT_EQ(h.tab, c.to) << c.from << " " << c.dir;
        // The focus has to follow the tab, so that a pad player goes on from the newly chosen
        // button.
        EXPECT_TRUE(h.tabs[size_t(c.to)]->has_focus());
    }
    // A popup blocks them; an open menu moves along the carousel instead.
    Hub h;
    h.popup(true);
    // Claimed although nothing moves: a blocked shoulder press is swallowed, not passed on. The
    // empty press log is what shows that it was blocked.
    EXPECT_TRUE(h.pad(PadButton::RightShoulder));
    EXPECT_TRUE(h.tab_presses.empty());
    h.kit.close_popup();
    h.host.open(MenuHost::SHOP_MENU);
    EXPECT_TRUE(h.pad(PadButton::RightShoulder));
    EXPECT_TRUE(h.character());
    EXPECT_TRUE(h.tab_presses.empty());
}

TEST(HubInput, StartGoesHomeToThePlayButton) {
    Hub h;
    h.tab = Hub::QUESTS;
    h.host.open(MenuHost::CHARACTER_MENU);
    EXPECT_TRUE(h.pad(PadButton::Start));
    EXPECT_EQ(h.host.active(), -1);
    EXPECT_EQ(h.tab, int(Hub::ENTITY));
    EXPECT_TRUE(h.play->has_focus());
    // Not while an overlay blocks it.
    h.tab = Hub::QUESTS;
    // The flag alone answers `reward_screen_shown`, with no real screen on the stack, so this
    // exercises the routing's own check. Start is still claimed, but the tab stays on QUESTS.
    h.reward = true;
    EXPECT_TRUE(h.pad(PadButton::Start));
    EXPECT_EQ(h.tab, int(Hub::QUESTS));
}

TEST(HubInput, ASwipeOverAnOpenMenuMovesAlongTheCarousel) {
    struct Case {
        Vec2 d;
        bool moves;
    };
    // The rows sit on both sides of the limits. With 80 across, 53 down still swipes and 54 is too
    // steep; 79 across is too short even when perfectly level. The negative rows show that the
    // sign of the horizontal part does not matter.
    const Case cases[] = {{{80, 53}, true}, {{80, 54}, false}, {{79, 0}, false},
                          {{-80, 53}, true}, {{-200, 10}, true}, {{30, 200}, false}};
    for (const Case& c : cases) {
        Hub h;
        h.host.open(MenuHost::SHOP_MENU);
        h.step();
        const Vec2 from{270, 500};
        h.drag(from, from + c.d);
        // With only the shop and the character screen, either direction leads to the other.
        EXPECT_EQ(h.character() != nullptr, c.moves) << c.d.x << "," << c.d.y;
        EXPECT_EQ(h.shop() != nullptr, !c.moves);
    }
    // A finger that also arrives as a click swipes once; with no menu open nothing moves.
    Hub h;
    // A third menu makes the count visible. With two menus, two moves would end back on the shop,
    // just as no move would; with three, two moves to the right end on endergy.
    h.save().endergy_upgrades_unlocked = true;  // endergy, shop, character
    h.host.open(MenuHost::SHOP_MENU);
    h.step();
    h.drag({100, 500}, {300, 500});
    h.drag({100, 500}, {300, 500}, true);
    EXPECT_EQ(h.host.switches, 2);
    EXPECT_EQ(h.host.active(), MenuHost::ENDERGY_MENU);  // shop → character → endergy
    h.host.close_all();
    h.drag({100, 500}, {300, 500});
    EXPECT_EQ(h.host.active(), -1);
}

TEST(HubInput, ASwipeTowardTheRefusedAbsoluteTreeOpensNothingAndFlashesNothing) {
    Hub h;
    h.save().ascension_active = true;  // absolute, shop, character
    h.save().speedrun_active = true;
    h.host.open(MenuHost::SHOP_MENU);
    h.step();
    h.drag({300, 500}, {100, 500});  // to the left of the shop: the absolute tree
    // The swipe does leave the shop, and one switch is counted, but the refused tree does not
    // open, so no menu is active at the end.
    EXPECT_EQ(h.host.active(), -1);
    EXPECT_EQ(h.host.switches, 1);
    EXPECT_TRUE(test::named(h.root, "SwipeFlash").empty());
}

TEST(HubInput, ATapOnTheFigureOpensTheSkinsOnlyInAscension) {
    for (const bool ascension : {false, true}) {
        Hub h;
        h.save().ascension_active = ascension;
        // This tap is 30 across and 50 down from the figure's centre, about 58 away; the next is
        // 160 below it. In ascension the near tap goes to the skins and the far one to the dev
        // count, 1 and 1. Outside ascension both go to the dev count, which gives 2.
        h.tap({300, 450});  // within 80 of the figure
        h.tap({270, 560});  // too far
        EXPECT_EQ(h.skins, ascension ? 1 : 0);
        EXPECT_EQ(h.dev_taps, ascension ? 1 : 2);
    }
    Hub h;
    h.save().ascension_active = true;
    h.host.open(MenuHost::SHOP_MENU);
    // Exactly on the figure's centre and in ascension, so the open menu is the one thing left that
    // can hold the skins back.
    h.tap({270, 400});
    EXPECT_EQ(h.skins, 0);  // not over a menu
}
