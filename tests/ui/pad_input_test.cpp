/*
 * Checks the pad layer beneath navigation: the registered actions, the switch between pad mode and
 * other input, the controller family, and the movement vector. The fixture sends most events
 * through feed(), which updates the input state and then lets PadInput decide whether to route the
 * event and whether to change mode. Mode changes are collected in a list, so a test can check the
 * order of the signals as well as the final state. The tests build on state left by earlier
 * events, so the order of the steps matters.
 */
#include "ui/pad_input.h"

#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/line_edit.h"
#include "kit_fixture.h"
#include "ui/key_input.h"

using namespace velk;
using namespace velk::testing;

namespace {
// The members are destroyed in reverse order, so PadInput goes before the KeyInput it was given by
// reference, and both go before the environment.
struct Pad : ::testing::Test {
    KitEnv env;
    std::unique_ptr<KeyInput> keys;
    std::unique_ptr<PadInput> pad;
    std::vector<bool> modes;

    Pad() {
        // Both pads are plugged in before PadInput exists, so they belong to the list logged at
        // launch. Pad 1 has no vendor id and has to be recognised by its names.
        env.input.pad_connected({0, "Xbox Wireless Controller", "Xbox Wireless Controller", 0x045E});
        env.input.pad_connected({1, "DualSense Wireless Controller", "Sony\x01\xff pad", 0});
        keys = std::make_unique<KeyInput>(*env.save, env.input, env.services.log(), true, "");
        pad = std::make_unique<PadInput>(*env.save, env.input, *keys, env.services.log(), &env.gui,
                                         &env.tree);
        // Stores each signal, so a repeated or missing one shows up in the list.
        pad->mode_changed.connect([this](bool on) { modes.push_back(on); });
    }
    // An event as the game delivers it: device state first, then the mode switch.
    bool feed(const InputEvent& ev) {
        env.input.dispatch(ev);
        return pad->observe(ev);
    }
};
}  // namespace

// Movement uses a smaller dead zone (0.25) than an action such as pad_event (0.5). button_for()
// gives a PadButton value, a glyph code for a trigger, or -1 when the action has no pad button.
TEST_F(Pad, TheEighteenActionsAreRegisteredOnceWithTheirInputsAndDeadZones) {
    auto& in = env.input;
    const char* all[] = {"pad_dash",     "pad_back",      "pad_ban",        "pad_reroll",
                         "pad_fusion",   "pad_set_next",  "pad_freeze",     "pad_hold",
                         "pad_tab_prev", "pad_tab_next",  "pad_pause",      "pad_quest",
                         "pad_event",    "pad_dps",       "pad_move_left",  "pad_move_right",
                         "pad_move_up",  "pad_move_down"};
    for (const char* a : all) EXPECT_TRUE(in.has_action(a)) << a;
    EXPECT_EQ(in.action_deadzone("pad_move_left"), 0.25);
    EXPECT_EQ(in.action_deadzone("pad_event"), 0.5);
    EXPECT_EQ(in.action_bindings("pad_move_up").size(), 2u) << "d-pad and stick";
    // A second start adds nothing twice.
    PadInput again(*env.save, in, *keys, env.services.log());
    EXPECT_EQ(in.action_bindings("pad_move_up").size(), 2u);
    EXPECT_EQ(in.action_bindings("pad_dash").size(), 1u);
    struct Case {
        const char* action;
        int want;
    } cases[] = {{"pad_dash", int(PadButton::A)},        {"pad_back", int(PadButton::B)},
                 {"pad_freeze", int(PadButton::LeftShoulder)}, {"pad_pause", int(PadButton::Start)},
                 {"pad_quest", int(PadButton::Back)},     {"pad_event", PadInput::GLYPH_LT},
                 {"pad_dps", PadInput::GLYPH_RT},          {"ui_accept", int(PadButton::A)},
                 {"no_such_action", -1},                   {"ui_cancel", -1}};
    for (auto& c : cases) EXPECT_EQ(pad->button_for(c.action), c.want) << c.action;
}

// Each row starts from the mode the previous one left. The same 0.3 on the stick is ignored
// outside pad mode but routed inside it: entering takes a clear push, staying does not. Mouse
// motion, an unknown key and a key repeat leave the mode alone, while a touch, the wheel or a
// fresh game key ends it.
TEST_F(Pad, PadModeSwitchesOnByAPushAndOffByTouchMouseOrAGameKey) {
    struct Step {
        InputEvent ev;
        bool routed;
        bool active;
    } steps[] = {
        {InputEvent::pad_axis_event(0, PadAxis::LeftX, 0.3), false, false},  // a resting stick
        {InputEvent::pad_button_event(0, PadButton::A, true), true, true},
        {InputEvent::pad_button_event(0, PadButton::A, false), true, true},  // routed release
        {InputEvent::pad_axis_event(0, PadAxis::LeftX, 0.3), true, true},    // small motion
        {InputEvent::mouse_motion({10, 10}), false, true},
        {InputEvent::touch(0, {10, 10}, true), false, false},
        {InputEvent::touch(0, {10, 10}, false), false, false},
        {InputEvent::pad_axis_event(0, PadAxis::LeftY, -0.8), true, true},
        {InputEvent::mouse_button({5, 5}, true, MouseButton::WheelDown), false, false},
        {InputEvent::pad_button_event(0, PadButton::B, true), true, true},
        {InputEvent::key_event('x', true), false, true},  // not a game key
        {InputEvent::key_event('z', true, scancodes::W, true), false, true},  // a repeat
        {InputEvent::key_event('z', true, scancodes::W), false, false},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        EXPECT_EQ(feed(steps[i].ev), steps[i].routed) << "step " << i;
        EXPECT_EQ(pad->active, steps[i].active) << "step " << i;
    }
    // Thirteen steps give six entries: the signal is sent on a change and not for each event.
    EXPECT_EQ(modes, (std::vector<bool>{true, false, true, false, true, false}));
}

// With the option off, a push neither routes nor switches the mode, and two pushes leave a single
// line in the log. Turning the option off during pad mode ends the mode at once and signals it.
TEST_F(Pad, WithTheOptionOffPushesAreNotRoutedButTheFirstIsLoggedOnce) {
    pad->set_enabled(false);
    EXPECT_FALSE(env.save->pad_enabled);
    EXPECT_FALSE(feed(InputEvent::pad_button_event(0, PadButton::A, true)));
    EXPECT_FALSE(feed(InputEvent::pad_button_event(0, PadButton::A, true)));
    EXPECT_FALSE(pad->active);
    EXPECT_EQ(pad->move_vector(), (Vec2{0, 0}));
    EXPECT_EQ(env.count_lines("[Pad] Premier appui manette de la session"), 1);
    EXPECT_EQ(env.count_lines("option Manette coupée"), 1);
    pad->set_enabled(true);
    EXPECT_FALSE(pad->active) << "on again only at the next push";
    feed(InputEvent::pad_button_event(0, PadButton::A, true));
    EXPECT_TRUE(pad->active);
    pad->set_enabled(false);
    EXPECT_FALSE(pad->active);
    EXPECT_EQ(modes.back(), false);
}

TEST_F(Pad, TypingInATextFieldNeverSwitchesMode) {
    auto* field = env.tree.root()->add<LineEdit>();
    auto* button = env.tree.root()->add<Button>("OK");
    button->focus_mode = FocusMode::All;
    env.layout();
    // Built anew with false so that likely() can be seen going from false to true. PadInput is
    // rebuilt as well because it refers to this object.
    keys = std::make_unique<KeyInput>(*env.save, env.input, env.services.log(), false, "");
    pad = std::make_unique<PadInput>(*env.save, env.input, *keys, env.services.log(), &env.gui,
                                     &env.tree);
    field->grab_focus();
    feed(InputEvent::pad_button_event(0, PadButton::A, true));
    EXPECT_TRUE(pad->active);
    EXPECT_EQ(env.gui.focus_owner(), field) << "the text field keeps the focus";
    // Sent to observe() directly, without dispatch, so just the mode decision is tested. The same
    // key has no effect while a text field has the focus and ends pad mode once a button has it.
    pad->observe(InputEvent::key_event('z', true, scancodes::W));
    EXPECT_TRUE(pad->active);
    EXPECT_FALSE(keys->likely()) << "typing does not mark a keyboard";
    env.gui.grab_focus(button);
    pad->observe(InputEvent::key_event('z', true, scancodes::W));
    EXPECT_FALSE(pad->active);
    EXPECT_TRUE(keys->likely());
    // B: a press that focus navigation leaves alone (A would place the default focus).
    feed(InputEvent::pad_button_event(0, PadButton::B, true));
    EXPECT_EQ(env.gui.focus_owner(), nullptr) << "entering pad mode drops a button's focus";
}

// The vendor id decides when it is known, otherwise the two names are searched without regard to
// case. "Sony" wins over "Switch" when both appear, and a pad that matches nothing counts as Xbox.
TEST_F(Pad, ControllerFamilyByVendorIdAndName) {
    struct Case {
        int vendor;
        std::string name, raw;
        int want;
    } cases[] = {
        {1356, "Generic Gamepad", "", PadInput::FAMILY_PS},
        {0, "Wireless PRO Controller", "", PadInput::FAMILY_NINTENDO},
        {0, "Sony Switch-alike", "", PadInput::FAMILY_PS},
        {1406, "", "", PadInput::FAMILY_NINTENDO},
        {0, "", "Joy-Con (L)", PadInput::FAMILY_NINTENDO},
        {0x045E, "Xbox Series", "", PadInput::FAMILY_XBOX},
        {0, "\xff\xfe\x01 PS5\x80", "", PadInput::FAMILY_PS},  // odd bytes around a known word
        {0, std::string("\0\x7f", 2), "", PadInput::FAMILY_XBOX},
    };
    for (auto& c : cases)
        EXPECT_EQ(PadInput::family_of(c.vendor, c.name, c.raw), c.want) << c.name << c.raw;
}

// The signal is also sent when the family changes while the mode stays on, so labels can be
// redrawn; that explains three true entries in a row.
TEST_F(Pad, TheFamilyFollowsThePadThatPushedLast) {
    feed(InputEvent::pad_button_event(0, PadButton::A, true));
    EXPECT_EQ(pad->family, PadInput::FAMILY_XBOX);
    feed(InputEvent::pad_button_event(1, PadButton::A, true));
    EXPECT_EQ(pad->family, PadInput::FAMILY_PS) << "raw name \"Sony...\" with odd bytes";
    feed(InputEvent::pad_button_event(0, PadButton::X, true));
    EXPECT_EQ(pad->family, PadInput::FAMILY_XBOX);
    EXPECT_EQ(modes, (std::vector<bool>{true, true, true}));
    // A pad that is gone keeps the family as it was.
    env.input.pad_disconnected(1);
    // A late event from the unplugged pad: its names can no longer be looked up, so the family
    // must not change.
    feed(InputEvent::pad_button_event(1, PadButton::A, true));
    EXPECT_EQ(pad->family, PadInput::FAMILY_XBOX);
    // The unplugged pad is named as it was when it came.
    EXPECT_EQ(env.count_lines("[Pad] Manette débranchée : #1 « DualSense Wireless Controller »"), 1);
    // The name has to be kept from the time of connection, or the unplug line would show the
    // placeholder.
    EXPECT_EQ(env.count_lines("« ? »"), 0);
    EXPECT_GE(env.count_lines("[Pad] Manettes connectées au lancement : 2 [#0 « Xbox"), 1);
    EXPECT_GE(env.count_lines("« DualSense Wireless Controller »"), 1);
}

// The length is rescaled from the edge of the dead zone and capped at 1: 0.625 gives (0.625 -
// 0.25) / 0.75 = 0.5, and (0.9, 0.9), about 1.27 long, gives 1. The zone applies to the length and
// not to each axis, so (-0.4, 0.3) with length 0.5 gives one third.
TEST_F(Pad, MoveVectorRescalesPastTheDeadZone) {
    // Enters pad mode first, since the vector is zero outside it.
    feed(InputEvent::pad_button_event(0, PadButton::Start, true));
    struct Case {
        double x, y;
        double want_len;
    } cases[] = {{0.2, 0, 0}, {0.25, 0, 0}, {0.625, 0, 0.5}, {0, -1, 1}, {0.9, 0.9, 1},
                 {-0.4, 0.3, (0.5 - 0.25) / 0.75}};
    for (auto& c : cases) {
        feed(InputEvent::pad_axis_event(0, PadAxis::LeftX, c.x));
        feed(InputEvent::pad_axis_event(0, PadAxis::LeftY, c.y));
        Vec2 v = pad->move_vector();
        EXPECT_NEAR(v.length(), c.want_len, 1e-9) << c.x << "," << c.y;
        if (c.want_len > 0) {
            // Compares the two directions by cross-multiplying, which avoids a division.
            EXPECT_NEAR(v.x * std::hypot(c.x, c.y), c.x * v.length(), 1e-9) << "keeps direction";
        }
    }
    // The stick is centred so that the d-pad alone makes the vector. Up and left together would be
    // about 1.41 long and must come out as 1.
    feed(InputEvent::pad_axis_event(0, PadAxis::LeftX, 0));
    feed(InputEvent::pad_axis_event(0, PadAxis::LeftY, 0));
    feed(InputEvent::pad_button_event(0, PadButton::DpadUp, true));
    feed(InputEvent::pad_button_event(0, PadButton::DpadLeft, true));
    EXPECT_NEAR(pad->move_vector().length(), 1.0, 1e-9) << "the d-pad diagonal";
    feed(InputEvent::touch(0, {1, 1}, true));
    // The d-pad buttons were not released, so the zero comes from the mode and not from the input.
    EXPECT_EQ(pad->move_vector(), (Vec2{0, 0})) << "zero outside pad mode";
}

TEST_F(Pad, LivePlayIsTheRegisteredSceneInTheTreeAndNotPaused) {
    EXPECT_FALSE(pad->_in_gameplay());
    auto* hud = env.tree.root()->add<Node>("Hud");
    pad->set_gameplay_scene(hud);
    EXPECT_TRUE(pad->_in_gameplay());
    env.tree.set_paused(true);
    EXPECT_FALSE(pad->_in_gameplay());
    // Unpaused again, so the last false can come only from the scene leaving the tree.
    env.tree.set_paused(false);
    env.tree.root()->remove_child(hud);  // freed with the run scene
    EXPECT_FALSE(pad->_in_gameplay());
}
