// The menu-bar caption rule on the game's fonts: capitals at the row's size when they fit inside
// the button (to its last pixel), else smaller capitals down to the floor, else the word's own
// case at the largest size that fits, and a word too long even so cut with an ellipsis at the
// floor.
#include "ui/nav_caption.h"

#include <gtest/gtest.h>

#include "engine/log.h"
#include "engine/media/fonts.h"
#include "engine/media/text_layout.h"

using namespace velk;

TEST(NavCaption, CapitalsFirstThenSmallerThenTheOwnCaseThenTheFloor) {
    Logger log;
    Fonts fonts(log, Fonts::system_chain());
    ASSERT_TRUE(fonts.available());
    const double width = 78, room = width;
    enum class Kind { CapitalsAtSize, SmallerCapitals, OwnCase, CutAtTheFloor };
    struct Case {
        const char* text;
        double size;
        Kind kind;
    } cases[] = {
        {"Entity", 16, Kind::CapitalsAtSize},
        {"実体", 16, Kind::CapitalsAtSize},
        // The English row: 77 and 76 px of a 78 px button, kept at the row's sizes.
        {"Endergy", 16, Kind::CapitalsAtSize},
        {"Absolute", 14, Kind::CapitalsAtSize},
        {"Endergie", 16, Kind::SmallerCapitals},
        {"Эндергия", 16, Kind::SmallerCapitals},
        {"Verwaltung", 16, Kind::OwnCase},
        {"Donaudampfschifffahrt", 16, Kind::CutAtTheFloor},
        {"Absolute", 9, Kind::CapitalsAtSize},  // a row font under the floor is kept
    };
    for (const Case& c : cases) {
        const NavCaption got = fit_nav_caption(&fonts, c.text, c.size, width);
        const std::string caps = upper_case(c.text);
        const double floor = std::min(c.size, NAV_CAPTION_FLOOR);
        switch (c.kind) {
            case Kind::CapitalsAtSize:
                EXPECT_EQ(got.text, caps) << c.text;
                EXPECT_EQ(got.font_size, c.size) << c.text;
                break;
            case Kind::SmallerCapitals:
                EXPECT_EQ(got.text, caps) << c.text;
                EXPECT_LT(got.font_size, c.size) << c.text;
                EXPECT_GE(got.font_size, floor) << c.text;
                EXPECT_GT(fonts.width(caps, got.font_size + 1), room) << c.text << ": the largest size that fits";
                break;
            case Kind::OwnCase:
                ASSERT_GT(fonts.width(caps, floor), room) << c.text << ": capitals too wide even at the floor";
                EXPECT_EQ(got.text, c.text);
                EXPECT_GE(got.font_size, floor) << c.text;
                if (got.font_size < c.size) {
                    EXPECT_GT(fonts.width(c.text, got.font_size + 1), room) << c.text;
                }
                break;
            case Kind::CutAtTheFloor:
                EXPECT_EQ(got.font_size, floor) << c.text;
                EXPECT_EQ(got.text, ellipsize(c.text, room, fonts.measure_at(floor)));
                EXPECT_NE(got.text, c.text);
                break;
        }
        EXPECT_LE(fonts.width(got.text, got.font_size), room) << c.text;
    }
    // Without fonts (a screen not on display yet): the capitals at the row's size.
    const NavCaption blind = fit_nav_caption(nullptr, "Endergy", 16, width);
    EXPECT_EQ(blind.text, "ENDERGY");
    EXPECT_EQ(blind.font_size, 16);
}
