// The controls' hit order is taken once per frame and reused by the frame's pointer events;
// these pin what that must not change: nothing freed is reached, and what the player sees is
// what the pointer meets.
#include <gtest/gtest.h>

#include "ui_fixture.h"

using namespace velk;
using namespace velk::testing;

namespace {
Button* placed(Node* parent, Rect r, const char* name = "Go") {
    auto* b = parent->add<Button>(name);
    b->offset_left = r.position.x;
    b->offset_top = r.position.y;
    b->offset_right = r.end().x;
    b->offset_bottom = r.end().y;
    return b;
}
void move_to(UiScreen& s, Vec2 p) { s.input.dispatch(InputEvent::mouse_motion(p, {1, 0})); }
}  // namespace

// A popup freed between two events of the same frame (by a listener of the first phase, say):
// the next event reaches the control beneath it, and AddressSanitizer would report any touch of
// the freed one.
TEST(UiHitOrder, AControlFreedMidFrameIsNeverReached) {
    UiScreen s;
    Button* below = placed(s.tree.root(), {100, 100, 200, 100}, "Below");
    Button* popup = placed(s.tree.root(), {100, 100, 200, 100}, "Popup");
    s.layout();
    move_to(s, {150, 150});
    EXPECT_EQ(s.gui.hovered(), popup);
    ScopedConnection closer = s.input.input_event.connect([&](const InputEvent& e) {
        if (e.type == InputEvent::Type::Key && popup) {
            s.tree.root()->remove_child(popup).reset();
            popup = nullptr;
        }
    });
    s.key(keys::ESCAPE);
    EXPECT_EQ(s.gui.hovered(), nullptr) << "the hovered popup is forgotten when it goes";
    move_to(s, {160, 150});
    EXPECT_EQ(s.gui.hovered(), below);
    int presses = 0;
    below->pressed.connect([&] { ++presses; });
    s.input.dispatch(InputEvent::mouse_button({160, 150}, true));
    s.input.dispatch(InputEvent::mouse_button({160, 150}, false));
    EXPECT_EQ(presses, 1);
}

// A control added by an event is reachable by the next event of the same frame; one hidden by an
// event no longer takes the pointer.
TEST(UiHitOrder, ControlsAddedOrHiddenMidFrameAreSeenAtOnce) {
    UiScreen s;
    Button* base = placed(s.tree.root(), {0, 0, 540, 960}, "Base");
    s.layout();
    move_to(s, {50, 50});
    EXPECT_EQ(s.gui.hovered(), base);
    Button* added = placed(s.tree.root(), {0, 0, 100, 100}, "Added");
    added->set_rect({0, 0, 100, 100});  // placed by hand, before any layout
    move_to(s, {50, 50});
    EXPECT_EQ(s.gui.hovered(), added);
    added->set_visible(false);
    move_to(s, {60, 50});
    EXPECT_EQ(s.gui.hovered(), base);
    added->mouse_filter = MouseFilter::Stop;
    added->set_visible(true);
    base->set_process_mode(ProcessMode::Disabled);
    added->set_process_mode(ProcessMode::Disabled);
    move_to(s, {70, 50});
    EXPECT_EQ(s.gui.hovered(), nullptr) << "controls that cannot process take no pointer";
}

// Within a frame the pointer meets controls where they were laid out and drawn, even if a
// handler moves one before the next layout; the next frame's layout brings the new place.
TEST(UiHitOrder, ThePointerMeetsControlsWhereTheyWereDrawn) {
    UiScreen s;
    Button* b = placed(s.tree.root(), {100, 100, 100, 100});
    s.layout();
    move_to(s, {150, 150});
    EXPECT_EQ(s.gui.hovered(), b);
    b->offset_left = 300;
    b->offset_right = 400;
    move_to(s, {155, 150});
    EXPECT_EQ(s.gui.hovered(), b) << "drawn at its old place until the next frame";
    s.layout();
    move_to(s, {150, 150});
    EXPECT_EQ(s.gui.hovered(), nullptr);
    move_to(s, {350, 150});
    EXPECT_EQ(s.gui.hovered(), b);
}

// The hit order follows the drawing order: a later sibling, or a higher z index, is on top.
TEST(UiHitOrder, TheTopmostDrawnControlTakesThePointer) {
    UiScreen s;
    Button* first = placed(s.tree.root(), {0, 0, 200, 200}, "First");
    Button* second = placed(s.tree.root(), {0, 0, 200, 200}, "Second");
    s.layout();
    EXPECT_EQ(s.gui.control_at({10, 10}), second);
    first->set_z_index(1);
    s.layout();
    EXPECT_EQ(s.gui.control_at({10, 10}), first);
}
