/*
 * Checks the frame drawn around the focused control in pad mode, and the button and key labels
 * shown to the player. Each test builds its own NavEnv; the cursor tests place controls at known
 * pixel rectangles, enter pad mode and run frames so that a default focus exists before
 * cursor_rect() is compared with the control's rectangle plus a margin. Several glyph tests change
 * the pad, the keyboard layout or the mode after the labels are made, because existing labels must
 * follow such a change without being rebuilt.
 */
#include <gtest/gtest.h>

#include "pad_nav_fixture.h"
#include "ui/pad_glyph.h"

using namespace velk;
using namespace velk::testing;

// The margin is 4 px a side, so a control at y = 20 is framed from 16 and one at y = 300 from 296.
// The glide is 280 px long, which is where the bounds below come from.
TEST(PadCursor, AppearsWithoutGlidingThenEasesToTheNewControl) {
    NavEnv n;
    Button* a = place(n.root(), {{20, 20}, {100, 40}});
    Button* b = place(n.root(), {{20, 300}, {100, 40}});
    n.frame();
    EXPECT_FALSE(n.pad->cursor_shown()) << "outside pad mode";
    n.enter_pad_mode();
    n.frames(0.25);
    ASSERT_EQ(n.focused(), a);
    EXPECT_TRUE(n.pad->cursor_shown());
    EXPECT_EQ(n.pad->cursor_rect(), (Rect{{16, 16}, {108, 48}})) << "at once, with the margin";
    n.tap(PadButton::DpadDown);
    ASSERT_EQ(n.focused(), b);
    double y1 = n.pad->cursor_rect().position.y;
    EXPECT_GT(y1, 16);
    EXPECT_LT(y1, 296) << "gliding";
    n.frames(5.0 / 60.0);
    EXPECT_GT(n.pad->cursor_rect().position.y, 16 + 0.88 * 280) << "nine tenths in five frames";
    n.frame(0.5);  // a slow frame: k is capped at 1
    // Exact equality shows that the long frame lands on the target and does not overshoot it.
    EXPECT_EQ(n.pad->cursor_rect(), (Rect{{16, 296}, {108, 48}}));
}

TEST(PadCursor, ClippedByItsScrollAreaOrHiddenInLivePlay) {
    NavEnv n;
    auto* sc = place<ScrollContainer>(n.root(), {{0, 100}, {300, 200}});
    auto* list = sc->add<VBoxContainer>();
    // With no separation and the row first in the list, the scroll offset equals the pixels of the
    // row hidden above the area's top edge at y = 100.
    list->separation = 0;
    Button* b = list->add<Button>("row");
    b->custom_minimum_size = {200, 40};
    auto* filler = list->add<Control>();
    // Makes the content 1040 px high in a 200 px area, so offsets 20 and 39 are not clamped.
    filler->custom_minimum_size = {10, 1000};
    n.enter_pad_mode();
    n.frames(0.25);
    ASSERT_EQ(n.focused(), b);
    sc->set_scroll_vertical(20);  // half out
    // One long frame ends the easing, so the clipped rectangle can be compared exactly.
    n.frame(1.0);
    // 20 of the row's 40 px stay visible, y 100 to 120. With the margin that gives 96 to 124,
    // hence the height of 28.
    EXPECT_EQ(n.pad->cursor_rect(), (Rect{{-4, 96}, {300, 28}})) << "framed on its visible part";
    sc->set_scroll_vertical(39);  // 1 px left
    n.frame();
    EXPECT_FALSE(n.pad->cursor_shown());
    sc->set_scroll_vertical(0);
    n.frame();
    EXPECT_TRUE(n.pad->cursor_shown());
    EXPECT_EQ(n.pad->cursor_rect(), (Rect{{-4, 96}, {300, 48}})) << "back without gliding";
    Node* run = n.root()->add<Node>("Run");
    n.pad->set_gameplay_scene(run);
    n.frame();
    EXPECT_FALSE(n.pad->cursor_shown()) << "live play";
}

TEST(PadCursor, WideRegistrationFramesTheWholeCard) {
    NavEnv n;
    auto* card = place<Panel>(n.root(), {{100, 100}, {200, 300}});
    Button* pick = place(card, {{20, 240}, {160, 40}});
    n.enter_pad_mode();
    // The last argument asks for the wide frame: the card's rectangle plus 4 px a side, instead of
    // the button's own at {120, 340}. The focus itself still goes to the button.
    n.pad->register_control(pick, true, 0.0, true);
    n.frames(0.1);
    ASSERT_EQ(n.focused(), pick);
    EXPECT_EQ(n.pad->cursor_rect(), (Rect{{96, 96}, {208, 308}}));
}

// The button field is an int because the triggers have their own GLYPH codes beside the PadButton
// values. A button with no label, such as DpadUp here, gives "?".
TEST(PadGlyphs, LabelsFollowTheFamilyOfThePad) {
    struct Case {
        const char* pad;
        int vendor;
        int button;
        const char* want;
    } cases[] = {
        {"Xbox Wireless Controller", 0x045E, int(PadButton::A), "A"},
        {"Xbox Wireless Controller", 0x045E, int(PadButton::Start), "MENU"},
        {"Xbox Wireless Controller", 0x045E, PadInput::GLYPH_LT, "LT"},
        {"Xbox Wireless Controller", 0x045E, int(PadButton::Back), "VIEW"},
        {"Pro Controller", 1406, int(PadButton::A), "B"},
        {"Pro Controller", 1406, int(PadButton::Y), "X"},
        {"Pro Controller", 1406, int(PadButton::Start), "+"},
        {"Pro Controller", 1406, PadInput::GLYPH_RT, "ZR"},
        {"DualSense Wireless Controller", 1356, int(PadButton::LeftShoulder), "L1"},
        {"DualSense Wireless Controller", 1356, int(PadButton::RightStick), "R3"},
        {"DualSense Wireless Controller", 1356, int(PadButton::Back), "CREATE"},
        {"Xbox Wireless Controller", 0x045E, int(PadButton::DpadUp), "?"},
    };
    for (auto& c : cases) {
        // A fresh environment for each row, so the family comes from that row's pad name and
        // vendor alone.
        NavEnv n(c.pad, c.vendor);
        n.enter_pad_mode();
        auto g = n.pad->make_glyph(c.button);
        EXPECT_EQ(g->_label(), c.want) << c.pad << " " << c.button;
    }
}

TEST(PadGlyphs, SizesFontsAndARelabelOnAFamilyChange) {
    NavEnv n;
    n.env.input.pad_connected({1, "DualSense Wireless Controller", "", 1356});
    n.enter_pad_mode();
    auto face = n.pad->make_glyph(int(PadButton::A), 22);
    EXPECT_EQ(face->font_size(), 12);
    EXPECT_EQ(face->size(), (Vec2{22, 22}));
    auto start = n.pad->make_glyph(int(PadButton::Start), 22);
    EXPECT_EQ(start->font_size(), 9);
    double menu_w = start->size().x;
    EXPECT_GE(menu_w, 1.4 * 22);
    // A push from pad 1 changes the family, and the label made earlier must change its text and
    // its width in place.
    n.env.input.dispatch(InputEvent::pad_button_event(1, PadButton::B, true));
    EXPECT_EQ(start->_label(), "OPTIONS");
    EXPECT_GT(start->size().x, menu_w) << "resized at the family change";
    struct Fs {
        double h;
        int face, other;
    } sizes[] = {{20, 11, 9}, {22, 12, 9}, {24, 13, 10}};
    for (auto& s : sizes) {
        EXPECT_EQ(n.pad->make_glyph(int(PadButton::X), s.h)->font_size(), s.face);
        EXPECT_EQ(n.pad->make_glyph(int(PadButton::LeftShoulder), s.h)->font_size(), s.other);
    }
}

TEST(PadGlyphs, KeyGlyphsFollowTheLayoutAndHideInPadMode) {
    NavEnv n;
    auto g = n.pad->make_key_glyph("freeze");
    n.keys->set_layout("azerty");
    EXPECT_EQ(g->_label(), "A");
    n.keys->set_layout("qwerty");
    EXPECT_EQ(g->_label(), "Q");
    EXPECT_TRUE(g->is_visible());
    n.enter_pad_mode();
    EXPECT_FALSE(g->is_visible());
}

TEST(PadGlyphs, HintRowsSkipActionsWithoutAButtonAndFollowPadMode) {
    NavEnv n;
    auto row = n.pad->make_hint_row(
        {{"ui_accept", "Pick"}, {"pad_reroll", "Reroll"}, {"ui_cancel", "Back"}, {"no_such", "?"}});
    // One child for each action that has a button: ui_cancel and no_such are dropped, which leaves
    // two.
    EXPECT_EQ(row->child_count(), 2u);
    EXPECT_FALSE(row->is_visible());
    auto empty = n.pad->make_hint_row({{"ui_cancel", "Back"}});
    EXPECT_EQ(empty->child_count(), 0u);
    n.enter_pad_mode();
    EXPECT_TRUE(row->is_visible());
    // A row left without children still follows the mode.
    EXPECT_TRUE(empty->is_visible());
    n.env.input.dispatch(InputEvent::touch(0, {5, 5}, true));
    EXPECT_FALSE(row->is_visible());
}
