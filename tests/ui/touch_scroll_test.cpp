#include "ui/touch_scroll.h"

#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "kit_fixture.h"

using namespace velk;
using namespace velk::testing;

namespace {
// A list of 40 rows of 50 units in a 400-unit page at (20, 100).
struct List : ::testing::Test {
    KitEnv env;
    TouchScroll* scroll;
    std::vector<Button*> rows;
    std::vector<int> presses;

    List() {
        scroll = env.tree.root()->add<TouchScroll>(env.input);
        scroll->offset_left = 20;
        scroll->offset_top = 100;
        scroll->offset_right = 520;
        scroll->offset_bottom = 500;
        auto* col = scroll->add<VBoxContainer>();
        col->separation = 0;
        presses.assign(40, 0);
        for (int i = 0; i < 40; ++i) {
            auto* b = col->add<Button>("Row " + std::to_string(i));
            b->custom_minimum_size = {0, 50};
            b->pressed.connect([this, i] { ++presses[size_t(i)]; });
            rows.push_back(b);
        }
        env.layout();
    }
    void down(Vec2 p, int f = 0) { env.input.dispatch(InputEvent::touch(f, p, true)); }
    void up(Vec2 p, int f = 0) { env.input.dispatch(InputEvent::touch(f, p, false)); }
    void drag(Vec2 p, int f = 0) {
        env.input.dispatch(InputEvent::drag(f, p, {}));
        env.step();
        env.layout();
    }
    int total_presses() const {
        int n = 0;
        for (int p : presses) n += p;
        return n;
    }
};
}  // namespace

TEST_F(List, EighteenPixelsIsATapNineteenADrag) {
    struct Case {
        Vec2 travel;
        bool tap;
    } cases[] = {{{0, 0}, true},   {{0, 18}, true},  {{0, -18}, true},
                 {{0, 19}, false}, {{0, -19}, false}, {{200, 3}, true}};  // sideways never scrolls
    for (auto& c : cases) {
        scroll->set_scroll_vertical(100);
        env.layout();
        presses.assign(40, 0);
        Vec2 start{100, 300};  // row 6 at scroll 100
        down(start);
        EXPECT_EQ(total_presses(), 0) << "the press is taken from the row";
        drag(start + c.travel * 0.5);
        drag(start + c.travel);
        up(start + c.travel);
        EXPECT_EQ(total_presses(), c.tap ? 1 : 0) << c.travel.x << "," << c.travel.y;
        if (c.tap) {
            EXPECT_EQ(presses[6], 1) << "the row under the start point, once";
            EXPECT_EQ(scroll->scroll_vertical(), 100);
        } else {
            EXPECT_EQ(scroll->scroll_vertical(), 100 - int(c.travel.y))
                << "follows the finger from the start offset";
        }
        for (int i = 0; i < 200 && scroll->is_coasting(); ++i) env.step();
    }
}

TEST_F(List, AFlickReleasesAtTheFingersSpeedAndCoasts) {
    scroll->set_scroll_vertical(100);
    double y = 480;
    down({100, y});
    y -= 19;
    drag({100, y});
    for (int i = 0; i < 60; ++i) {
        y -= 20;  // 20 units a frame at 60 frames a second: 1,200 a second
        drag({100, y});
    }
    EXPECT_NEAR(scroll->velocity(), 1200, 1);
    up({100, y});
    EXPECT_TRUE(scroll->is_coasting());
    int from = scroll->scroll_vertical();
    env.step();
    EXPECT_NEAR(scroll->scroll_vertical() - from, 20, 1) << "coasting goes on at the same pace";
    down({100, 300});
    EXPECT_FALSE(scroll->is_coasting()) << "a finger down stops it at once";
    up({100, 300});
}

TEST_F(List, CoastingDistanceAndLengthAtSixtyFrames) {
    struct Case {
        double speed;
        int distance, moving_frames;
    } cases[] = {{2000, 479, 90}, {1000, 224, 80}, {-1000, -224, 80}};
    for (auto& c : cases) {
        scroll->set_scroll_vertical(c.speed > 0 ? 0 : 1000);
        env.layout();
        int from = scroll->scroll_vertical();
        scroll->coast(c.speed);
        int frames = 0;
        while (frames < 1000) {
            env.step();
            if (!scroll->is_coasting()) break;
            ++frames;
        }
        EXPECT_EQ(scroll->scroll_vertical() - from, c.distance) << c.speed;
        EXPECT_EQ(frames, c.moving_frames) << c.speed;
        EXPECT_EQ(scroll->velocity(), 0.0);
    }
}

TEST_F(List, SlowReleasesStopAtOnceAndTheEndsHold) {
    scroll->set_scroll_vertical(0);
    down({100, 300});
    drag({100, 330});  // drag toward the start: clamped at 0
    EXPECT_EQ(scroll->scroll_vertical(), 0);
    drag({100, 340});
    EXPECT_EQ(scroll->velocity(), 0.0) << "the velocity follows the clamped steps";
    up({100, 340});
    EXPECT_FALSE(scroll->is_coasting());
}

TEST_F(List, ATappedListenerGetsTheStartPointAndNoRowIsPressed) {
    std::vector<Vec2> taps;
    scroll->tapped.connect([&](Vec2 p) { taps.push_back(p); });
    down({120, 210});
    drag({125, 215});
    up({125, 215});
    EXPECT_EQ(taps, (std::vector<Vec2>{{120, 210}}));
    EXPECT_EQ(total_presses(), 0);
}

TEST_F(List, TouchesOutsideOrOnAHiddenListAreLeftAlone) {
    InputEvent outside = InputEvent::touch(0, {10, 50}, true);
    env.input.dispatch(outside);
    EXPECT_FALSE(outside.handled);
    EXPECT_EQ(scroll->tracked_finger(), -1);
    env.input.dispatch(InputEvent::touch(0, {10, 50}, false));
    scroll->hide();
    InputEvent inside = InputEvent::touch(0, {100, 300}, true);
    env.input.dispatch(inside);
    EXPECT_EQ(scroll->tracked_finger(), -1);
}

TEST_F(List, ASecondFingerTakesTheTrackingOver) {
    scroll->set_scroll_vertical(200);
    down({100, 300}, 0);
    down({100, 400}, 1);
    EXPECT_EQ(scroll->tracked_finger(), 1);
    drag({100, 250}, 0);  // the first finger no longer moves the list
    EXPECT_EQ(scroll->scroll_vertical(), 200);
    drag({100, 350}, 1);
    EXPECT_EQ(scroll->scroll_vertical(), 250);
    up({100, 250}, 0);
    EXPECT_EQ(scroll->tracked_finger(), 1);
    up({100, 350}, 1);
    EXPECT_EQ(scroll->tracked_finger(), -1);
}

TEST_F(List, ATouchOnAControlDrawnOverTheListIsLeftToIt) {
    // A popup panel over the middle of the list, and a button at its top edge.
    auto* panel = env.tree.root()->add<Button>("Popup button");
    panel->offset_left = 120;
    panel->offset_top = 250;
    panel->offset_right = 420;
    panel->offset_bottom = 330;
    int popup_presses = 0;
    panel->pressed.connect([&] { ++popup_presses; });
    scroll->set_scroll_vertical(0);
    env.layout();
    down({270, 290});
    drag({270, 200});
    up({270, 200});
    env.step();
    env.layout();
    EXPECT_EQ(scroll->scroll_vertical(), 0) << "the list did not take the finger";
    EXPECT_EQ(total_presses(), 0);
    // Beside the panel the list scrolls and taps as before.
    down({60, 400});
    up({60, 400});
    env.step();
    EXPECT_EQ(presses[6], 1);
    // A tap on the panel presses it once, as the primary pointer.
    down({270, 290});
    up({270, 290});
    env.step();
    EXPECT_EQ(popup_presses, 1);
    EXPECT_EQ(total_presses(), 1);
}

// The scene's router (the HUD's, the hub's) sees every event before the list, whichever was
// connected first: a list built before the router never takes a touch the router claimed.
TEST_F(List, ATouchTheSceneRouterClaimedNeverReachesAListBuiltBeforeIt) {
    bool claim = true;
    Lifetime life;
    env.input.input_event.connect(life, [&claim](const InputEvent& ev) {
        if (claim && ev.type == InputEvent::Type::Touch) ev.set_handled();
    });
    down({100, 300});
    EXPECT_EQ(scroll->tracked_finger(), -1);
    up({100, 300});
    claim = false;
    down({100, 300});
    EXPECT_EQ(scroll->tracked_finger(), 0) << "what the router lets by is the list's";
    up({100, 300});
}

// A tap's click says how long its finger was down through the list's own input, while the click
// is delivered and only then; another input (another game on the same process) knows nothing
// of it.
TEST_F(List, ATapsHoldIsTheInputsOwnWhileItsClickIsDelivered) {
    Input other;
    double seen = -1, seen_other = -1;
    bool injecting = false;
    rows[0]->pressed.connect([&] {
        seen = env.input.injected_hold_s();
        seen_other = other.injected_hold_s();
        injecting = env.input.injecting_click() && !other.injecting_click();
    });
    down({100, 120});
    for (int i = 0; i < 30; ++i) env.step();  // half a second at 60 frames
    up({100, 120});
    EXPECT_EQ(presses[0], 1);
    EXPECT_NEAR(seen, 0.5, 0.02);
    EXPECT_EQ(seen_other, 0.0);
    EXPECT_TRUE(injecting);
    EXPECT_FALSE(env.input.injecting_click());
    EXPECT_EQ(env.input.injected_hold_s(), 0.0) << "outside the click";
}
