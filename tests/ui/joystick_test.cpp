/*
 * Feeds touch, drag and mouse events through the input dispatcher to a VirtualJoystick and checks
 * the knob, the visibility and what the steered figure is told. The first finger fixes the origin
 * and steers from there; a second finger can only ask for a dash, by tapping twice in time.
 * Steering goes through the input, while the gap between taps is read from the clock, which the
 * tests move by hand. The stick and the figure are siblings in one tree, joined only by
 * set_player.
 */
#include "ui/joystick.h"

#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "kit_fixture.h"

using namespace velk;
using namespace velk::testing;

namespace {
// Records each call in order, so a test can tell "told to stop", a zero vector, from "not told
// anything", an empty list.
class FakeFigure : public Node, public JoystickSteerable {
public:
    std::vector<Vec2> directions;
    std::vector<Vec2> dashes;
    void set_joystick_direction(Vec2 d) override { directions.push_back(d); }
    void _start_dash_joystick(Vec2 d) override { dashes.push_back(d); }
};

struct Stick : ::testing::Test {
    KitEnv env;
    // Both are owned by the tree inside env; these pointers are only for looking.
    VirtualJoystick* stick;
    FakeFigure* figure;
    Stick() {
        env.save->use_joystick = true;
        stick = env.tree.root()->add<VirtualJoystick>(env.input, *env.save, env.clk());
        figure = env.tree.root()->add<FakeFigure>();
        stick->set_player(figure);
        // Controls need their rectangles before the first touch is matched against them.
        env.layout();
    }
    void touch(int f, Vec2 p, bool down) { env.input.dispatch(InputEvent::touch(f, p, down)); }
    void move(int f, Vec2 p) { env.input.dispatch(InputEvent::drag(f, p, {})); }
    void wait(double s) { env.clk().advance(s); }
};
}  // namespace

TEST_F(Stick, TheKnobFollowsTheFingerWithinTheRingAndTheDeadZoneGivesZero) {
    touch(0, {200, 600}, true);
    EXPECT_TRUE(stick->is_visible());
    EXPECT_EQ(stick->touch_index, 0);
    // The position is the top-left corner: 200 - 50 and 600 - 50, half the size of the 100-unit
    // stick.
    EXPECT_EQ(stick->position, (Vec2{150, 550})) << "centred under the finger";
    EXPECT_TRUE(figure->directions.empty()) << "nothing until the first move";
    // The knob is the finger minus the origin (200, 600), cut to length 50, and the direction is
    // that offset at unit length. A finger at (230, 640) gives (30, 40), length 50, and so (0.6,
    // 0.8). The rows run in order within a single touch.
    struct Case {
        Vec2 finger;
        Vec2 knob, dir;
    } cases[] = {
        {{205, 604}, {5, 4}, {0, 0}},    // inside 8 units: shown but standing
        {{208, 600}, {8, 0}, {0, 0}},    // exactly 8: still the dead zone
        {{400, 600}, {50, 0}, {1, 0}},   // 200 right: the knob on the ring
        {{200, 570}, {0, -30}, {0, -1}},
        {{230, 640}, {30, 40}, {0.6, 0.8}},
        {{260, 680}, {30, 40}, {0.6, 0.8}},  // length 100 clamped to 50
    };
    for (auto& c : cases) {
        move(0, c.finger);
        EXPECT_NEAR(stick->stick_offset.x, c.knob.x, 1e-9);
        EXPECT_NEAR(stick->stick_offset.y, c.knob.y, 1e-9);
        ASSERT_FALSE(figure->directions.empty());
        EXPECT_NEAR(figure->directions.back().x, c.dir.x, 1e-9);
        EXPECT_NEAR(figure->directions.back().y, c.dir.y, 1e-9);
    }
    EXPECT_EQ(stick->origin(), (Vec2{200, 600})) << "the origin never follows";
    move(1, {0, 0});  // other fingers' moves are ignored
    EXPECT_NEAR(stick->stick_offset.x, 30, 1e-9);
    touch(0, {260, 680}, false);
    EXPECT_FALSE(stick->is_visible());
    EXPECT_EQ(stick->touch_index, -1);
    EXPECT_EQ(figure->directions.back(), (Vec2{0, 0})) << "release stops the figure";
}

TEST_F(Stick, SecondFingerDoubleTapsDash) {
    // Two taps pair up at 0.39 s but not at 0.5 s. With gaps 1.0, 0.3, 0.2, 0.1 the second tap
    // dashes and uses up the pair, the third opens a new one and the fourth dashes again.
    struct Case {
        std::vector<double> gaps;  // seconds before each second-finger tap
        int dashes;
    } cases[] = {
        {{1.0, 0.3}, 1},
        {{1.0, 0.5}, 0},
        {{1.0, 0.3, 0.2}, 1},       // a third tap starts a new pair
        {{1.0, 0.3, 0.2, 0.1}, 2},
        {{1.0, 0.39}, 1},
    };
    for (auto& c : cases) {
        figure->dashes.clear();
        touch(0, {200, 600}, true);
        // The dash takes the stick's direction, here (1, 0), and not the place of the tap.
        move(0, {260, 600});  // steering right
        for (double g : c.gaps) {
            wait(g);
            touch(1, {400, 300}, true);
            touch(1, {400, 300}, false);  // lifting it changes nothing
        }
        EXPECT_EQ(int(figure->dashes.size()), c.dashes);
        for (auto& d : figure->dashes) EXPECT_EQ(d, (Vec2{1, 0}));
        EXPECT_TRUE(stick->is_visible());
        touch(0, {260, 600}, false);
        // Keeps the last tap of this case from pairing with the first tap of the next.
        wait(2.0);
    }
}

TEST_F(Stick, ASecondFingerInsideTheDeadZoneIsNotATap) {
    touch(0, {200, 600}, true);
    move(0, {203, 600});
    wait(1.0);
    touch(1, {400, 300}, true);  // ignored, not remembered
    move(0, {260, 600});
    // The steering finger has left the dead zone, and 0.2 s is within the double-tap time, so a
    // remembered first tap would make the next one a dash.
    wait(0.2);
    touch(2, {400, 300}, true);
    EXPECT_TRUE(figure->dashes.empty());
}

TEST_F(Stick, OnlyFreeScreenStartsItAndOnlyWhenChosen) {
    auto* button = env.tree.root()->add<Button>("Menu");
    button->offset_left = 0;
    button->offset_top = 0;
    button->offset_right = 100;
    button->offset_bottom = 100;
    env.layout();
    touch(0, {50, 50}, true);
    EXPECT_FALSE(stick->is_visible()) << "a touch on a HUD button";
    touch(0, {50, 50}, false);
    // The setting is looked at when a touch begins, so the existing stick obeys it without being
    // rebuilt.
    env.save->use_joystick = false;
    touch(0, {300, 600}, true);
    EXPECT_FALSE(stick->is_visible());
    touch(0, {300, 600}, false);
    env.save->use_joystick = true;
    // The mouse stands in for one finger.
    env.input.dispatch(InputEvent::mouse_button({300, 600}, true));
    EXPECT_TRUE(stick->is_visible());
    env.input.dispatch(InputEvent::mouse_motion({300, 500}));
    EXPECT_EQ(figure->directions.back(), (Vec2{0, -1}));
    env.input.dispatch(InputEvent::mouse_button({300, 500}, false));
    EXPECT_FALSE(stick->is_visible());
}

TEST_F(Stick, AFreedFigureIsNoFigure) {
    // The stick still has this figure set; the move and the release below would both report to it.
    env.tree.root()->remove_child(figure);
    touch(0, {200, 600}, true);
    move(0, {260, 600});
    touch(0, {260, 600}, false);
    EXPECT_FALSE(stick->is_visible());
}
