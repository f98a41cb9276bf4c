/*
 * Parses short scripts from strings and checks the timed events they become, or the error text
 * when a line is bad. One test reads the whole list through events(), another plays a script by
 * calling take_due with a rising time, and the last expects parse to fail and fill the string
 * passed to it.
 */
#include "engine/media/input_script.h"

#include <gtest/gtest.h>

using namespace velk;
using T = InputEvent::Type;

TEST(InputScript, ReadsEveryCommand) {
    std::string error;
    auto s = InputScript::parse(R"(# a flow
0.5 tap 270 480
0.6 click 10 20   # mouse
1.0 key Return
1.1 key Space down
1.2 text Élan 漢字
1.3 pad start
1.4 axis left_x -0.8
1.5 touch 1 down 400 900
)",
                                error);
    ASSERT_TRUE(s) << error;
    // One command can make several events: tap, click, pad and a bare key each give a press and a
    // release at the same time, while "key Space down" gives the press alone. Eight commands thus
    // become twelve events.
    struct Want {
        double t;
        T type;
        bool pressed;
    } want[] = {{0.5, T::Touch, true},        {0.5, T::Touch, false},   {0.6, T::MouseButton, true},
                {0.6, T::MouseButton, false}, {1.0, T::Key, true},      {1.0, T::Key, false},
                {1.1, T::Key, true},          {1.2, T::Text, false},    {1.3, T::PadButton, true},
                {1.3, T::PadButton, false},   {1.4, T::PadAxis, false}, {1.5, T::Touch, true}};
    // Stops the test on a mismatch, since the fixed indexes below would read past the end of a
    // shorter list.
    ASSERT_EQ(s->events().size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        EXPECT_DOUBLE_EQ(s->events()[i].time, want[i].t) << i;
        EXPECT_EQ(s->events()[i].event.type, want[i].type) << i;
        EXPECT_EQ(s->events()[i].event.pressed, want[i].pressed) << i;
        EXPECT_TRUE(s->events()[i].event.synthetic);
    }
    EXPECT_EQ(s->events()[4].event.key, keys::RETURN);
    EXPECT_EQ(s->events()[7].event.text, "Élan 漢字");
    EXPECT_DOUBLE_EQ(s->events()[10].event.axis_value, -0.8);
    EXPECT_EQ(s->events()[11].event.finger, 1);
    EXPECT_TRUE(s->uses_pad());
}

TEST(InputScript, DragMovesFrameByFrameAndEventsComeDueOnce) {
    std::string error;
    auto s = InputScript::parse("1.0 drag 100 800 100 300 0.5\n", error);
    ASSERT_TRUE(s) << error;
    EXPECT_TRUE(s->take_due(0.99).empty());
    auto first = s->take_due(1.0);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first[0].type, T::Touch);
    EXPECT_TRUE(first[0].pressed);
    EXPECT_TRUE(s->take_due(1.0).empty()) << "each event once";
    // By 2.0 the half-second drag is over, so this holds the remaining moves and the release. The
    // last move must land exactly on the end point before the finger lifts.
    auto rest = s->take_due(2.0);
    ASSERT_GE(rest.size(), 10u);
    EXPECT_EQ(rest[rest.size() - 2].type, T::TouchDrag);
    EXPECT_EQ(rest[rest.size() - 2].position, (Vec2{100, 300}));
    EXPECT_EQ(rest.back().type, T::Touch);
    EXPECT_FALSE(rest.back().pressed);
    EXPECT_TRUE(s->done());
}

TEST(InputScript, BadLinesAreNamedByNumber) {
    struct Case {
        const char* text;
        const char* says;
    } cases[] = {
        {"soon tap 1 2", "line 1: a time"},
        {"0.1 tap 1 2\n0.2 jump", "line 2: unknown command \"jump\""},
        {"0.1 tap 1", "tap takes X Y"},
        {"0.1 key NoSuchKey", "unknown key"},
        {"0.1 pad z", "pad takes a button"},
        {"0.1 axis left_x far", "axis takes"},
        {"0.1 drag 1 2 3 4", "drag takes"},
        {"-1 tap 1 2", "a time"},
        {"0.1", "a command"},
    };
    for (auto& c : cases) {
        // Fresh for each case, so text left by an earlier failure can't satisfy the search.
        std::string error;
        EXPECT_FALSE(InputScript::parse(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << " -> " << error;
    }
}
