/*
 * Drives Input with hand-made events and checks what it then reports: action state and strength,
 * held keys and buttons, handler order, finger indexes and the list of pads. Most tests call
 * dispatch on a bare Input and query it afterwards; the finger test goes through a headless
 * Display, which passes its touches on to the Input it was built with. State carries over from one
 * event to the next, so the order of steps within a test matters.
 */
#include "engine/media/input.h"

#include <gtest/gtest.h>

#include "media_fixture.h"

using namespace velk;
using namespace velk::testing;

TEST(Input, ActionsFollowTheDeadZoneAndJustPressedLastsOneFrame) {
    Input in;
    in.add_action("pad_move_right", 0.25);
    in.action_add_binding("pad_move_right", InputBinding::of_axis(PadAxis::LeftX, +1));
    in.action_add_binding("pad_move_right", InputBinding::of_pad(PadButton::DpadRight));
    in.pad_connected({3, "Pad", "Raw pad", 0x045e});

    // Each step builds on the ones before it. With a dead zone of 0.25, an axis at 0.2 shows only
    // in the raw strength, and -0.9 counts as 0 because the binding wants the positive side. At
    // 0.6 the strength is 0.6 itself, not rescaled from the dead zone's edge. The button then
    // lifts it to 1.0, the stronger of the two bindings, without a new press, and letting go falls
    // back to the axis, still at 0.6.
    struct Step {
        InputEvent ev;
        bool pressed, just;
        double strength, raw;
    } steps[] = {
        {InputEvent::pad_axis_event(3, PadAxis::LeftX, 0.2), false, false, 0.0, 0.2},
        {InputEvent::pad_axis_event(3, PadAxis::LeftX, -0.9), false, false, 0.0, 0.0},
        {InputEvent::pad_axis_event(3, PadAxis::LeftX, 0.6), true, true, 0.6, 0.6},
        {InputEvent::pad_button_event(3, PadButton::DpadRight, true), true, false, 1.0, 1.0},
        {InputEvent::pad_button_event(3, PadButton::DpadRight, false), true, false, 0.6, 0.6},
        {InputEvent::pad_axis_event(3, PadAxis::LeftX, 0.0), false, false, 0.0, 0.0},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        auto& s = steps[i];
        in.dispatch(s.ev);
        EXPECT_EQ(in.is_action_pressed("pad_move_right"), s.pressed) << "step " << i;
        EXPECT_EQ(in.is_action_just_pressed("pad_move_right"), s.just) << "step " << i;
        EXPECT_DOUBLE_EQ(in.get_action_strength("pad_move_right"), s.strength) << "step " << i;
        EXPECT_DOUBLE_EQ(in.get_action_raw_strength("pad_move_right"), s.raw) << "step " << i;
        // Closes the frame after the checks; without it the press from the 0.6 step would still
        // count as just pressed in the next one.
        in.end_frame();
    }
    // Judges the event by itself, not the held state: the axis was left at 0.0 above, and device 0
    // was never connected.
    EXPECT_TRUE(in.event_is_action_pressed(InputEvent::pad_axis_event(0, PadAxis::LeftX, 0.3),
                                           "pad_move_right"))
        << "bindings take every device";
    EXPECT_FALSE(in.event_is_action_pressed(InputEvent::pad_axis_event(0, PadAxis::LeftX, 0.1),
                                            "pad_move_right"));
    EXPECT_FALSE(in.is_action_pressed("no_such_action"));
    EXPECT_EQ(in.action_bindings("pad_move_right").size(), 2u);
}

TEST(Input, KeyRepeatsAreFlaggedAndPressNothingNew) {
    Input in;
    in.add_action("jump");
    in.action_add_binding("jump", InputBinding::of_key(keys::SPACE));
    in.dispatch(InputEvent::key_event(keys::SPACE, true));
    EXPECT_TRUE(in.is_action_just_pressed("jump"));
    in.end_frame();
    // The last argument marks the event as a repeat, which sets echo.
    InputEvent repeat = InputEvent::key_event(keys::SPACE, true, 0, true);
    in.dispatch(repeat);
    EXPECT_TRUE(repeat.echo);
    EXPECT_FALSE(in.is_action_just_pressed("jump")) << "a repeat is not a new press";
    // Matching an event against an action skips repeats unless the third argument lets them in.
    EXPECT_FALSE(in.event_is_action_pressed(repeat, "jump"));
    EXPECT_TRUE(in.event_is_action_pressed(repeat, "jump", true));
    EXPECT_TRUE(in.is_key_pressed(keys::SPACE));
    // The events named only the key, so its physical position must have been filled in from it.
    EXPECT_TRUE(in.is_physical_key_pressed(scancodes::SPACE));
    in.dispatch(InputEvent::key_event(keys::SPACE, false));
    EXPECT_FALSE(in.is_key_pressed(keys::SPACE));
    // Still the same frame as the release, as end_frame has not run since.
    EXPECT_TRUE(in.is_action_just_released("jump"));
}

TEST(Input, KeyNamesAndPhysicalPositions) {
    EXPECT_EQ(Input::key_name(keys::SPACE), "Space");
    EXPECT_EQ(Input::key_name(keys::ESCAPE), "Escape");
    EXPECT_EQ(Input::key_for_physical(scancodes::W), 'w') << "the default layout types w at W";
    EXPECT_EQ(Input::physical_for_key('a'), scancodes::A);
    // A new Input already has this action, with no add_action call.
    EXPECT_TRUE(Input().has_action("ui_accept"));
}

TEST(Input, PhasesRunInOrderAndStopAtTheFirstThatHandles) {
    Input in;
    std::vector<std::string> seen;
    // The handlers capture these by reference, so one set of handlers serves all three cases.
    bool first_takes = false, gui_takes = false;
    in.input_event.connect([&](const InputEvent& e) {
        seen.push_back("first");
        if (first_takes) e.set_handled();
    });
    in.gui_input = [&](const InputEvent& e) {
        seen.push_back("gui");
        if (gui_takes) e.set_handled();
    };
    in.unhandled_input.connect([&](const InputEvent&) { seen.push_back("unhandled"); });
    struct Case {
        bool first, gui;
        std::vector<std::string> want;
    } cases[] = {
        {false, false, {"first", "gui", "unhandled"}},
        {false, true, {"first", "gui"}},
        {true, false, {"first"}},
    };
    for (auto& c : cases) {
        // Empties the record of the case before, as the handlers only ever append to it.
        seen.clear();
        first_takes = c.first;
        gui_takes = c.gui;
        in.dispatch(InputEvent::touch(0, {1, 1}, true));
        EXPECT_EQ(seen, c.want);
    }
}

TEST(Input, SyntheticClickArrivesOnceAsPressThenRelease) {
    Input in;
    std::vector<std::pair<bool, bool>> got;  // pressed, synthetic
    in.gui_input = [&](const InputEvent& e) {
        if (e.type == InputEvent::Type::MouseButton) got.push_back({e.pressed, e.synthetic});
        // Outside the type check on purpose of scope: every event that reaches this handler during
        // the click must carry the click's position.
        EXPECT_EQ(e.position, (Vec2{120, 340}));
    };
    in.inject_click({120, 340});
    EXPECT_EQ(got, (std::vector<std::pair<bool, bool>>{{true, true}, {false, true}}));
    EXPECT_FALSE(in.is_mouse_button_pressed(MouseButton::Left));
}

TEST(Input, FingersTakeTheLowestFreeIndexAndKeepIt) {
    HeadlessScreen s;
    std::vector<std::pair<int, bool>> got;  // finger, pressed
    std::vector<Vec2> at;
    s.input.gui_input = [&](const InputEvent& e) {
        if (e.type == InputEvent::Type::Touch) {
            got.push_back({e.finger, e.pressed});
            at.push_back(e.position);
        }
    };
    using P = Display::FingerPhase;
    // Device ids map to small indexes: 901 takes 0 and 555 takes 1. Lifting 901 frees 0, which 777
    // then takes, while 555 keeps 1 until its own release.
    s.display.device_touch(901, P::Down, {10, 20});
    s.display.device_touch(555, P::Down, {30, 40});
    s.display.device_touch(901, P::Up, {10, 20});
    s.display.device_touch(777, P::Down, {50, 60});  // reuses index 0
    s.display.device_touch(555, P::Up, {30, 40});
    s.display.device_touch(12345, P::Up, {0, 0});  // never touched down: ignored
    EXPECT_EQ(got, (std::vector<std::pair<int, bool>>{
                       {0, true}, {1, true}, {0, false}, {0, true}, {1, false}}));
    EXPECT_EQ(at[1], (Vec2{30, 40})) << "a 540 x 960 window maps one to one";
    // Only 777 is still down.
    EXPECT_EQ(s.input.touches().size(), 1u);
}

TEST(Input, ConnectedPadsFollowPlugsInDeviceOrderFromKeptStorage) {
    Input in;
    // Taken before the first pad is plugged in, so the address check in the loop proves the list
    // stays in place as it grows, shrinks and empties.
    const std::vector<int>& pads = in.connected_pads();
    struct Step {
        int device;
        bool plug;
        std::vector<int> expected;
    } steps[] = {
        {9, true, {9}},       {2, true, {2, 9}},   {5, true, {2, 5, 9}},
        {5, true, {2, 5, 9}},  // a second report of one pad lists it once
        {2, false, {5, 9}},   {4, false, {5, 9}},  // an unknown device changes nothing
        {9, false, {5}},      {5, false, {}},
    };
    for (const Step& s : steps) {
        if (s.plug)
            in.pad_connected({s.device, "Pad", "Raw pad", 0x045e});
        else
            in.pad_disconnected(s.device);
        EXPECT_EQ(in.connected_pads(), s.expected) << "device " << s.device;
        EXPECT_EQ(&in.connected_pads(), &pads) << "one kept list, not a copy per call";
    }
}

TEST(Input, PadHotPlugAndFocusLossReleaseWhatWasHeld) {
    Input in;
    std::vector<std::pair<int, bool>> notices;
    in.pad_connection_changed.connect([&](int d, bool c) { notices.push_back({d, c}); });
    in.pad_connected({7, "Xbox Controller", "Microsoft X-Box 360 pad", 0x045e});
    // Stops here on null, as the next line reads through the pointer.
    ASSERT_NE(in.pad(7), nullptr);
    EXPECT_EQ(in.pad(7)->vendor_id, 0x045e);
    in.add_action("pad_dash");
    in.action_add_binding("pad_dash", InputBinding::of_pad(PadButton::A));
    in.dispatch(InputEvent::pad_button_event(7, PadButton::A, true));
    EXPECT_TRUE(in.is_pad_button_pressed(7, PadButton::A));
    EXPECT_TRUE(in.is_action_pressed("pad_dash"));
    // No button-up event is sent: the disconnect alone must let go of A, and with it the action
    // bound to it.
    in.pad_disconnected(7);
    EXPECT_FALSE(in.is_action_pressed("pad_dash")) << "an unplugged pad holds nothing";
    EXPECT_TRUE(in.connected_pads().empty());
    EXPECT_EQ(notices, (std::vector<std::pair<int, bool>>{{7, true}, {7, false}}));

    in.dispatch(InputEvent::key_event('w', true));
    // Drops the held key without a key-up event, so nothing stays stuck when the real release
    // never arrives.
    in.release_all();
    EXPECT_FALSE(in.is_key_pressed('w'));
}
