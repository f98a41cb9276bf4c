/*
 * Sends made-up mouse, touch, key and text events through a UiScreen and checks which control
 * answers, along with scrolling, drawn pixels and picture placement. An event goes to the
 * input_event listeners first, then to the controls, and to unhandled_input only if nothing has
 * taken it. Each test builds its own screen and counts signals in local variables captured by
 * reference, so nothing carries over from one test to another. Offsets become rectangles at
 * layout, so the tests that read global_rect lay the screen out first.
 */
#include <gtest/gtest.h>

#include "ui_fixture.h"

using namespace velk;
using namespace velk::testing;

namespace {
// The rectangle is a position and a size, while offsets are edges: {100, 100, 200, 60} gives right
// 300 and bottom 160. A null parent puts the button under the tree's root, in the order of the
// calls, which decides who lies on top among siblings of equal z index.
Button* placed_button(UiScreen& s, Rect r, Node* parent = nullptr) {
    auto* b = (parent ? parent : s.tree.root())->add<Button>("Go");
    b->offset_left = r.position.x;
    b->offset_top = r.position.y;
    b->offset_right = r.end().x;
    b->offset_bottom = r.end().y;
    return b;
}
}  // namespace

TEST(UiInput, ButtonsPressByMouseTapAndUiAcceptOnFocus) {
    UiScreen s;
    Button* b = placed_button(s, {100, 100, 200, 60});
    int presses = 0;
    b->pressed.connect([&] { ++presses; });
    s.click({150, 120});
    EXPECT_EQ(presses, 1) << "a click";
    s.tap({150, 120});
    EXPECT_EQ(presses, 2) << "a tap of the first finger";
    EXPECT_TRUE(b->has_focus()) << "a press gives a focusable button the focus";
    s.key(keys::RETURN);
    EXPECT_EQ(presses, 3) << "ui_accept on the focused button";
    s.input.dispatch(InputEvent::key_event(keys::RETURN, true, 0, true));
    EXPECT_EQ(presses, 3) << "a key repeat does not press again";

    // Pressed here, let go elsewhere: no press.
    s.input.dispatch(InputEvent::mouse_button({150, 120}, true));
    EXPECT_TRUE(b->is_held());
    // The release falls outside the button, whose right edge is 300 and bottom edge 160, yet the
    // button must still learn of it, or it would stay held.
    s.input.dispatch(InputEvent::mouse_button({400, 400}, false));
    EXPECT_FALSE(b->is_held());
    EXPECT_EQ(presses, 3);

    // The button took the focus with the earlier presses, so both ways in are tried again here,
    // the pointer and the key.
    b->disabled = true;
    s.click({150, 120});
    s.key(keys::RETURN);
    EXPECT_EQ(presses, 3) << "a disabled button never presses";
}

TEST(UiInput, SecondFingerArrivesAsARawTouchAndNeverAsTheMouse) {
    UiScreen s;
    Button* b = placed_button(s, {100, 100, 200, 60});
    int presses = 0;
    std::vector<int> fingers;
    b->pressed.connect([&] { ++presses; });
    // Only touches going down are recorded, so a tap adds one entry and its release adds none.
    b->gui_input.connect([&](const InputEvent& e) {
        if (e.type == InputEvent::Type::Touch && e.pressed) fingers.push_back(e.finger);
    });
    // Finger 0 goes down outside the button and is never lifted, so the tap that follows is made
    // by a second finger while the first is still on the screen.
    s.input.dispatch(InputEvent::touch(0, {10, 900}, true));  // the first finger steers elsewhere
    s.tap({150, 120}, 1);
    EXPECT_EQ(fingers, std::vector<int>{1});
    EXPECT_EQ(presses, 0) << "only the first finger acts as the pointer";
    // A screen that wants second-finger presses takes them itself and consumes them.
    b->gui_input.connect([&](const InputEvent& e) {
        // Finger 0 is left out because it already presses the button as the pointer and would
        // count twice. The check on pressed keeps the tap's release from making a second press.
        if (e.type == InputEvent::Type::Touch && e.pressed && e.finger != 0) {
            b->press();
            e.set_handled();
        }
    });
    s.tap({150, 120}, 1);
    EXPECT_EQ(presses, 1);
}

TEST(UiInput, PhasesAndPointerFilters) {
    UiScreen s;
    std::vector<std::string> order;
    s.input.input_event.connect([&](const InputEvent& e) {
        if (e.type == InputEvent::Type::Touch && e.pressed) order.push_back("first");
    });
    s.input.unhandled_input.connect([&](const InputEvent& e) {
        if (e.type == InputEvent::Type::Touch && e.pressed) order.push_back("unhandled");
    });
    Button* b = placed_button(s, {0, 0, 100, 100});
    b->pressed.connect([&] { order.push_back("button"); });
    s.tap({50, 50});
    // The list holds both who saw the touch and in what order, so a listener that ran too early
    // would fail here as surely as one that ran when it should not.
    EXPECT_EQ(order, (std::vector<std::string>{"first", "button"}))
        << "a touch a button took never reaches the unhandled listeners";
    order.clear();
    s.tap({300, 300});
    EXPECT_EQ(order, (std::vector<std::string>{"first", "unhandled"}));

    // Ignore lets the pointer through to what lies below; Pass hands it to the parent.
    auto* cover = s.add<ColorRect>(Color{0, 0, 0, 0.5});
    // The cover is added after the button and fills the screen, so it lies on top of it; from here
    // on only its mouse filter decides whether the tap gets through.
    cover->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    cover->mouse_filter = MouseFilter::Ignore;
    order.clear();
    s.tap({50, 50});
    EXPECT_EQ(order, (std::vector<std::string>{"first", "button"}));
    cover->mouse_filter = MouseFilter::Stop;
    order.clear();
    s.tap({50, 50});
    EXPECT_EQ(order, (std::vector<std::string>{"first"})) << "a stopping cover swallows the tap";
    cover->queue_free();
    // A step of zero time lets the queued free take place without moving time on.
    s.tree.step(0);

    auto* parent = s.add<Control>();
    parent->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    auto* inner = parent->add<Control>();
    // The inner control spans 540 by 540, so the click at (400, 400) meets it before its parent,
    // which sees the event only because the filter is Pass.
    inner->offset_right = inner->offset_bottom = 540;
    inner->mouse_filter = MouseFilter::Pass;
    int parent_saw = 0;
    parent->gui_input.connect([&](const InputEvent& e) {
        if (e.type == InputEvent::Type::MouseButton) ++parent_saw;
    });
    s.click({400, 400});
    // One click is two MouseButton events, the press and the release, and the parent gets each of
    // them once.
    EXPECT_EQ(parent_saw, 2);

    // A higher layer takes the tap before anything below.
    auto* layer = s.add<CanvasLayer>(5);
    auto* popup = placed_button(s, {0, 0, 540, 960}, layer);
    int popup_presses = 0;
    popup->pressed.connect([&] { ++popup_presses; });
    order.clear();
    s.tap({50, 50});
    EXPECT_EQ(popup_presses, 1);
    EXPECT_EQ(order, (std::vector<std::string>{"first"}));
    // The listeners that see everything may take an event first.
    s.input.input_event.connect([](const InputEvent& e) { e.set_handled(); });
    // The event is marked handled before the controls are asked, so the popup's count stays at 1
    // although it still covers the point.
    s.tap({50, 50});
    EXPECT_EQ(popup_presses, 1);
}

TEST(UiInput, ToggleButtonsAndZOrderOfSiblings) {
    UiScreen s;
    auto* check = s.add<CheckBox>("Son");
    auto* sw = s.add<Switch>("Musique");
    sw->offset_top = 100;
    std::vector<bool> states;
    check->toggled.connect([&](bool on) { states.push_back(on); });
    // The click points below are read from global_rect, which needs a layout first; the switch was
    // moved down to 100 to keep it clear of the check box.
    s.layout();
    s.click(check->global_rect().center());
    s.click(check->global_rect().center());
    s.click(sw->global_rect().center());
    // Two clicks turn the check box on and off again. The switch has no listener here, so its
    // click adds nothing to the list and is checked through button_pressed.
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
    EXPECT_TRUE(sw->button_pressed);

    Button* under = placed_button(s, {300, 300, 100, 100});
    Button* over = placed_button(s, {300, 300, 100, 100});
    int u = 0, o = 0;
    under->pressed.connect([&] { ++u; });
    over->pressed.connect([&] { ++o; });
    // Without this the later sibling, over, would take the click, since both buttons share the
    // same rectangle.
    under->set_z_index(1);  // drawn last, so on top
    s.click({350, 350});
    EXPECT_EQ(u, 1);
    EXPECT_EQ(o, 0);
}

TEST(UiInput, FocusHasOneOwnerAndANotice) {
    UiScreen s;
    Button* a = placed_button(s, {0, 0, 10, 10});
    Button* b = placed_button(s, {20, 0, 10, 10});
    auto* plain = s.add<Control>();
    std::vector<Control*> notices;
    s.gui.focus_changed.connect([&](Control* c) { notices.push_back(c); });
    a->grab_focus();
    b->grab_focus();
    EXPECT_FALSE(a->has_focus());
    EXPECT_TRUE(b->has_focus());
    plain->grab_focus();
    EXPECT_EQ(s.gui.focus_owner(), b) << "a control without a focus mode can't take focus";
    b->release_focus();
    EXPECT_EQ(s.gui.focus_owner(), nullptr);
    a->grab_focus();
    a->queue_free();
    s.tree.step(0);
    EXPECT_EQ(s.gui.focus_owner(), nullptr) << "a freed owner gives the focus up";
    // Moving the focus from a to b gives one notice, with no null between them, and the refused
    // grab by the plain control gives none. The freed button is compared by address only; it must
    // not be dereferenced here.
    EXPECT_EQ(notices, (std::vector<Control*>{a, b, nullptr, a, nullptr}));
}

TEST(UiInput, ScrollAreaClampsWheelsAndBringsAControlIntoView) {
    UiScreen s;
    auto* scroll = s.add<ScrollContainer>();
    scroll->offset_left = 20;
    scroll->offset_top = 100;
    scroll->offset_right = 320;
    scroll->offset_bottom = 400;
    auto* list = scroll->add<VBoxContainer>();
    list->separation = 10;
    std::vector<Button*> rows;
    for (int i = 0; i < 20; ++i) {
        rows.push_back(list->add<Button>("Ligne " + std::to_string(i)));
        rows.back()->custom_minimum_size = {0, 50};
    }
    s.layout();
    EXPECT_EQ(rows[0]->size().x, 300 - scroll->scroll_bar_width - 2)
        << "rows leave the bar's gutter";
    // Twenty rows of 50 and nineteen gaps of 10 make 1190, less the 300 the area shows: 890 is the
    // furthest scroll.
    EXPECT_EQ(scroll->max_scroll(), 20 * 50 + 19 * 10 - 300);
    // Rows start every 60 from y 100, so y 200 falls on row 1, which spans 160 to 210. The button
    // must let the wheel through to the area around it.
    s.input.dispatch(InputEvent::mouse_button({100, 200}, true, MouseButton::WheelDown));
    EXPECT_EQ(scroll->scroll_vertical(), 40) << "the wheel over a row scrolls the area";
    scroll->set_scroll_vertical(5000);
    EXPECT_EQ(scroll->scroll_vertical(), scroll->max_scroll());
    scroll->set_scroll_vertical(-3);
    EXPECT_EQ(scroll->scroll_vertical(), 0);

    // Row 15 spans 900 to 950 in the list, so bringing its end to the bottom of a 300 high area
    // takes a scroll of 650.
    scroll->ensure_control_visible(rows[15]);
    s.layout();
    Rect r = rows[15]->global_rect();
    EXPECT_GE(r.position.y, 100);
    EXPECT_LE(r.end().y, 400);
    EXPECT_EQ(r.end().y, 400) << "scrolled the least";
    // Row 2 starts at 120 in the list and now lies above the view, so this time the least scroll
    // lines up its top with the area's top.
    scroll->ensure_control_visible(rows[2]);
    s.layout();
    EXPECT_EQ(rows[2]->global_rect().position.y, 100);

    // A row scrolled out of the area can't be pressed where it would lie.
    int pressed_first = 0;
    rows[0]->pressed.connect([&] { ++pressed_first; });
    scroll->set_scroll_vertical(200);
    s.layout();
    // At a scroll of 200 row 0 spans -100 to -50, wholly above the area, and its centre is still a
    // point that can be clicked.
    ASSERT_LT(rows[0]->global_rect().end().y, 100);
    s.click({100, 20 + 0});
    s.click({100, rows[0]->global_rect().center().y});
    EXPECT_EQ(pressed_first, 0);
}

TEST(UiInput, TextFieldTakesTextKeepsFocusAndSubmits) {
    UiScreen s;
    auto* field = s.add<LineEdit>();
    field->offset_right = 300;
    field->placeholder_text = "Pseudo";
    field->max_length = 8;
    std::vector<std::string> changes, submits;
    field->text_changed.connect([&](const std::string& t) { changes.push_back(t); });
    field->text_submitted.connect([&](const std::string& t) { submits.push_back(t); });
    s.input.dispatch(InputEvent::text_event("x"));
    EXPECT_EQ(field->text(), "") << "no text without focus";
    s.click({50, 10});
    ASSERT_TRUE(field->has_focus());
    s.input.dispatch(InputEvent::text_event("Élan"));
    s.input.dispatch(InputEvent::text_event(" 漢字"));
    EXPECT_EQ(field->text(), "Élan 漢字");
    // Seven characters are in already, so only the "a" fits under the limit of eight. The limit
    // counts characters, not bytes: the seven take twelve bytes in UTF-8.
    s.input.dispatch(InputEvent::text_event("abcdef"));
    EXPECT_EQ(field->text(), "Élan 漢字a") << "held to eight characters";
    s.key(keys::BACKSPACE);
    s.key(keys::LEFT);
    s.key(keys::LEFT);
    // Backspace removed the "a" and two steps left put the caret before the first ideograph. The
    // line break must be dropped, as the field holds one line, while the dash goes in at the
    // caret.
    s.input.dispatch(InputEvent::text_event("\n"));
    s.input.dispatch(InputEvent::text_event("-"));
    EXPECT_EQ(field->text(), "Élan -漢字");
    bool game_key = false;
    s.input.unhandled_input.connect(
        [&](const InputEvent& e) { game_key |= e.type == InputEvent::Type::Key; });
    s.key('w');
    EXPECT_FALSE(game_key) << "typing does not reach the game's keys";
    s.click({500, 500});
    EXPECT_TRUE(field->has_focus()) << "a click on nothing leaves the focus where it is";
    s.key(keys::RETURN);
    EXPECT_EQ(submits, std::vector<std::string>{"Élan -漢字"});
    // The five are the two first texts, the "a", the backspace and the dash. The text sent without
    // focus and the dropped line break give no notice.
    EXPECT_EQ(changes.size(), 5u);
    field->set_text("a very long name indeed");
    EXPECT_EQ(field->text(), "a very l");
}

TEST(UiWidgets, ProgressBarAndPictureFitting) {
    UiScreen s;
    auto* bar = s.add<ProgressBar>();
    bar->offset_right = 200;
    bar->offset_bottom = 10;
    bar->style_background.bg_color = {0, 0, 0, 1};
    bar->style_background.set_corner_radius_all(0);
    bar->style_fill.bg_color = {1, 0, 0, 1};
    bar->style_fill.set_corner_radius_all(0);
    bar->value = 25;
    PixelImage img = s.render();
    // A quarter of the 200 width is 50, so the samples at 40 and 60 fall on either side of the
    // fill's end.
    EXPECT_EQ(img.at(40, 5), (Color{1, 0, 0, 1}));
    EXPECT_EQ(img.at(60, 5), (Color{0, 0, 0, 1}));
    bar->max_value = bar->min_value;
    EXPECT_EQ(bar->ratio(), 0.0) << "an empty range shows nothing, without dividing by zero";

    MemoryResources res;
    Images images(s.display.canvas(), res, s.log);
    PixelImage px;
    px.width = 20;
    px.height = 10;
    px.rgba.assign(20 * 10 * 4, 255);
    auto* pic = s.add<TextureRect>(images.from_pixels(px));
    pic->expand = true;
    pic->offset_right = pic->offset_bottom = 100;
    s.layout();
    struct Case {
        StretchMode mode;
        Rect dst;
    } cases[] = {{StretchMode::KeepAspectCentered, {0, 25, 100, 50}},
                 {StretchMode::KeepAspect, {0, 0, 100, 50}},
                 {StretchMode::Scale, {0, 0, 100, 100}},
                 {StretchMode::KeepCentered, {40, 45, 20, 10}}};
    // The picture is 20 by 10 in a 100 by 100 box. Keeping its aspect scales it by 5 to 100 by 50,
    // centred at y (100 - 50) / 2 = 25; unscaled, it is centred at (40, 45). No layout runs
    // between cases, so placement must follow the mode at once.
    for (auto& c : cases) {
        pic->stretch_mode = c.mode;
        EXPECT_EQ(pic->placement().first, c.dst) << int(c.mode);
    }
    pic->stretch_mode = StretchMode::KeepAspectCovered;
    // Covering the box takes a scale of 10, at which only 10 of the 20 source columns fit,
    // starting at (20 - 10) / 2 = 5. The second rectangle is that part of the source.
    EXPECT_EQ(pic->placement().second, (Rect{5, 0, 10, 10})) << "the covering picture's middle";
}

TEST(UiInput, ControlsInTheWorldAreHitWhereTheCameraShowsThem) {
    UiScreen s;
    auto* cam = s.add<Camera2D>();
    cam->position = {1000, 1000};
    cam->zoom = {2, 2};
    Button* b = placed_button(s, {1000, 1000, 50, 30});
    int presses = 0;
    b->pressed.connect([&] { ++presses; });
    s.click({30, 20});
    EXPECT_EQ(presses, 0) << "not where it would be without the camera";
    // At zoom 2 the button covers 270 to 370 across and 480 to 540 down on the screen, so (360,
    // 530) is inside, near its far corner; a hit test that ignored the zoom would miss it.
    s.click({270 + 90, 480 + 50});  // the camera's centre plus twice (45, 25)
    EXPECT_EQ(presses, 1);
}
