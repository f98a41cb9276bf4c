// The menu host over a real tree: the open and close table (keep, re-open fresh, refused, not
// built), the carousel's order and wrap, the swipe's thresholds and flash, the navigation
// highlight, and the pause on the run's stack against none on the hub's.
#include "menus/menu_host.h"

#include <gtest/gtest.h>

#include "engine/scene_tree.h"
#include "engine/ui/widgets.h"

namespace velk {
namespace {

// These values index the host's menus and the made counters, and appear as digits in menu names
// and log entries: "close 2" is ENTITY closing.
enum { ENDERGY = 0, SHOP = 1, ENTITY = 2, ABSOLUTE = 3 };

// Declaration order matters: the host takes host_node and the stack by reference, and host_node
// lives in the tree, so each must be built first and outlive the host.
struct HostEnv {
    SceneTree tree;
    Control* host_node = tree.root()->add<Control>("Host");
    ScreenStack stack;
    MenuHost host{*host_node, stack};
    // Raised only when a factory runs, so a menu that is kept open does not count again.
    int made[4] = {0, 0, 0, 0};
    bool speedrun = false;
    std::vector<int> order{ABSOLUTE, ENDERGY, SHOP, ENTITY};
    std::vector<std::string> log;

    explicit HostEnv(bool pausing = true) : stack(pausing, [this] { return &tree; }) {
        for (int i : {ENDERGY, SHOP, ENTITY, ABSOLUTE}) {
            MenuHost::MenuKind k;
            k.make = [this, i] {
                ++made[i];
                return std::make_unique<OverlayMenu>("Menu" + std::to_string(i));
            };
            // Only the shop survives being opened again; the other kinds are made anew.
            k.keep_open = i == SHOP;
            // Reads the flag when the host asks, so a test may flip speedrun after construction.
            if (i == ABSOLUTE) k.refused = [this] { return speedrun; };
            host.set_menu(i, k);
        }
        // Also read at call time: assigning env.order after construction is enough to change the
        // carousel.
        host.order_rule = [this] { return order; };
        host.menu_opened.connect([this](int i) { log.push_back("open " + std::to_string(i)); });
        host.menu_closed.connect([this](int i) { log.push_back("close " + std::to_string(i)); });
    }
    int flashes() const {
        int n = 0;
        // Matches by prefix because siblings of one name get a number appended. A flash already
        // queued for freeing is still a child, so it has to be skipped.
        for (const auto& c : host_node->children())
            n += c->name().rfind("SwipeFlash", 0) == 0 && !c->is_queued_for_deletion();
        return n;
    }
};

InputEvent pointer(bool touch, bool pressed, Vec2 at) {
    InputEvent ev;
    ev.type = touch ? InputEvent::Type::Touch : InputEvent::Type::MouseButton;
    ev.button = MouseButton::Left;
    ev.pressed = pressed;
    ev.position = at;
    return ev;
}

TEST(MenuHost, OpenAndCloseTable) {
    struct Case {
        const char* name;
        std::vector<int> opens;
        int active;
        bool same_menu;  // the last opening kept the menu that was open
        std::vector<int> made;
    };
    const Case cases[] = {
        {"one menu", {ENDERGY}, ENDERGY, false, {1, 0, 0, 0}},
        {"another closes the first", {ENDERGY, SHOP}, SHOP, false, {1, 1, 0, 0}},
        {"the open shop stays", {SHOP, SHOP}, SHOP, true, {0, 1, 0, 0}},
        {"the character screen opens fresh", {ENTITY, ENTITY}, ENTITY, false, {0, 0, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostEnv env;
        OverlayMenu* before = nullptr;
        OverlayMenu* last = nullptr;
        for (int i : c.opens) {
            // Must be read before open(), which may replace the menu. It is null when that menu
            // was not open, so a first opening never counts as kept.
            before = env.host.menu(i);
            last = env.host.open(i);
        }
        EXPECT_EQ(env.host.active(), c.active);
        EXPECT_EQ(before == last, c.same_menu);
        // Compares all four counters, so a factory that ran for a menu nobody asked for fails the
        // case too.
        EXPECT_EQ(std::vector<int>(env.made, env.made + 4), c.made);
        EXPECT_EQ(env.stack.screens(), std::vector<Screen*>{last}) << "one menu on the stack";
        EXPECT_TRUE(env.tree.is_paused());
    }
}

TEST(MenuHost, RefusedNotBuiltAndClosing) {
    HostEnv env;
    env.host.open(SHOP);
    env.speedrun = true;
    EXPECT_EQ(env.host.open(ABSOLUTE), nullptr) << "refused in the speedrun profile";
    EXPECT_EQ(env.host.active(), -1) << "the shop closed all the same";
    EXPECT_FALSE(env.tree.is_paused()) << "nothing left keeps the run paused";

    env.host.set_menu(ENDERGY, {});  // not built yet
    EXPECT_FALSE(env.host.has_menu(ENDERGY));
    env.host.open(ENTITY);
    // Both refused and unbuilt menus return null, but a refusal comes after the open menu has
    // closed, while an unbuilt one leaves it alone.
    EXPECT_EQ(env.host.open(ENDERGY), nullptr);
    EXPECT_EQ(env.host.active(), ENTITY) << "an unbuilt menu closes nothing";

    // The menu's own Return: freed, forgotten, the pause released.
    env.log.clear();
    // No tree step follows, so the host has to forget the menu, log the close and release the
    // pause within the emit itself.
    env.host.menu(ENTITY)->closed.emit();
    EXPECT_EQ(env.host.active(), -1);
    EXPECT_EQ(env.log, std::vector<std::string>{"close 2"});
    EXPECT_FALSE(env.tree.is_paused());
    EXPECT_TRUE(env.stack.empty());

    env.host.toggle(SHOP);
    EXPECT_EQ(env.host.active(), SHOP);
    env.host.toggle(SHOP);
    EXPECT_EQ(env.host.active(), -1);

    // The hub's host pauses nothing.
    HostEnv hub(false);
    hub.host.open(SHOP);
    EXPECT_FALSE(hub.tree.is_paused());
}

TEST(MenuHost, Carousel) {
    struct Case {
        const char* name;
        std::vector<int> order;
        int from, direction, to;
        bool flash;
    };
    // The step wraps at both ends: with {SHOP, ENTITY}, going back from SHOP at position 0 lands
    // on ENTITY at position 1. A menu missing from the order has no neighbour, so nothing moves.
    const Case cases[] = {
        {"shop and character, forward", {SHOP, ENTITY}, SHOP, 1, ENTITY, true},
        {"shop and character, back wraps", {SHOP, ENTITY}, SHOP, -1, ENTITY, true},
        {"endergy to the right is the shop", {ABSOLUTE, ENDERGY, SHOP, ENTITY}, ENDERGY, 1, SHOP, true},
        {"endergy to the left is the tree", {ABSOLUTE, ENDERGY, SHOP, ENTITY}, ENDERGY, -1, ABSOLUTE, true},
        {"without the tree it wraps to the character screen", {ENDERGY, SHOP, ENTITY}, ENDERGY, -1,
         ENTITY, true},
        {"a menu outside the order stays", {SHOP, ENTITY}, ENDERGY, 1, ENDERGY, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostEnv env;
        env.order = c.order;
        env.host.open(c.from);
        env.host.navigate(c.direction);
        EXPECT_EQ(env.host.active(), c.to);
        EXPECT_EQ(env.flashes(), c.flash ? 1 : 0);
    }
    // Toward the tree in the speedrun profile: closed, nothing opens, no flash.
    HostEnv env;
    env.speedrun = true;
    env.host.open(ENDERGY);
    // In the default order ABSOLUTE stands just before ENDERGY, so this step asks for the refused
    // menu.
    env.host.navigate(-1);
    EXPECT_EQ(env.host.active(), -1);
    EXPECT_EQ(env.flashes(), 0);
    EXPECT_EQ(env.host.switches, 1) << "the step was taken (its sound plays)";
}

TEST(MenuHost, SwipeThresholds) {
    struct Case {
        const char* name;
        Vec2 move;
        bool touch;
        int to;
    };
    // The first three cases bracket the limits: a move of 80 across counts with 53 down but not
    // with 54, and 79 across is too short even when level. A positive move goes forward in the
    // order, a negative one back.
    const Case cases[] = {
        {"80 across, 53 down", {80, 53}, true, ENTITY},
        {"80 across, 54 down", {80, 54}, true, SHOP},
        {"79 across", {79, 0}, true, SHOP},
        {"-80 across goes back", {-80, 0}, false, ENDERGY},
        {"a mouse drag too", {120, 10}, false, ENTITY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostEnv env;
        // SHOP sits in the middle, so forward, back and no swipe each end on a different menu
        // without wrapping.
        env.order = {ENDERGY, SHOP, ENTITY};
        env.host.open(SHOP);
        const Vec2 start{200, 400};
        const InputEvent down = pointer(c.touch, true, start);
        env.host.track_swipe(down);
        const InputEvent up = pointer(c.touch, false, start + c.move);
        // The swipe is judged from the press and release positions alone; no motion event is sent
        // between them.
        env.host.track_swipe(up);
        EXPECT_EQ(env.host.active(), c.to);
        EXPECT_FALSE(up.handled) << "the menu under the finger sees the release too";
    }
    // A finger's emulated click does not swipe a second time.
    HostEnv env;
    env.order = {ENDERGY, SHOP, ENTITY};
    env.host.open(SHOP);
    env.host.track_swipe(pointer(true, true, {100, 100}));
    // The emulated events are interleaved with the finger's own, press after press and release
    // after release. Were both releases counted, the 200 across would step from SHOP to ENTITY and
    // then wrap to ENDERGY, with two switches.
    InputEvent emu = pointer(false, true, {100, 100});
    emu.synthetic = true;
    env.host.track_swipe(emu);
    env.host.track_swipe(pointer(true, false, {300, 100}));
    emu.pressed = false;
    emu.position = {300, 100};
    env.host.track_swipe(emu);
    EXPECT_EQ(env.host.active(), ENTITY);
    EXPECT_EQ(env.host.switches, 1);
}

TEST(MenuHost, NavigationRowFollowsTheOpenMenu) {
    HostEnv env;
    // Added before any menu, so a menu opened later would come after it among the children and
    // cover it unless the host moves the row to the end.
    auto* layer = env.host_node->add<Control>("Nav");
    Button* shop = layer->add<Button>("VELK");
    Button* entity = layer->add<Button>("ENTITY");
    env.host.set_nav_layer(layer);
    env.host.set_nav_button(SHOP, shop);
    env.host.set_nav_button(ENTITY, entity);
    // The owner's own buttons beside the row follow each highlight.
    std::vector<int> seen;
    env.host.after_nav_highlight = [&](int open) { seen.push_back(open); };
    env.host.open(SHOP);
    EXPECT_EQ(shop->style_normal.border_width[0], 2) << "the open menu's button is marked";
    EXPECT_EQ(entity->style_normal.border_width[0], 0);
    EXPECT_EQ(env.host_node->child(env.host_node->child_count() - 1), layer)
        << "the row stands in front of the menu just opened";
    // Stops the test here if the hook never ran, since back() on an empty vector is undefined.
    ASSERT_FALSE(seen.empty());
    // Looks at the last call only, so the host may refresh the highlight more than once per
    // opening.
    EXPECT_EQ(seen.back(), SHOP);
    env.host.close_all();
    EXPECT_EQ(shop->style_normal.border_width[0], 0) << "no button stays marked";
    // With no menu open the hook receives -1, the same value active() gives.
    EXPECT_EQ(seen.back(), -1);
}

}  // namespace
}  // namespace velk
