// The banner strip of the hub: its size by screen width, the shift of the navigation row by
// what reaches below the top inset, the split of a text into two halves, and the strip's states
// over the test banners (slide-in, rotation only while fully shown, hidden off the home view,
// close).
#include <gtest/gtest.h>

#include "hub/banner_view.h"
#include "hub/hub_fixture.h"
#include "platform/promo_banner.h"

using namespace velk;
using velk::test::HubEnv;

TEST(BannerView, TheStripSizeFollowsTheScreenWidth) {
    struct Case {
        double width;
        bool wide;
        Vec2 size;
    };
    const Case cases[] = {{360, false, {360, 48}},   {540, false, {540, 67.5}},
                          {720, false, {720, 80}},   {1200, true, {540, 67.5}},
                          {300, false, {300, 48}},   {1100, false, {1100, 80}}};
    for (const Case& c : cases) {
        const Vec2 s = BannerView::_promo_size_for(c.width, c.wide);
        EXPECT_DOUBLE_EQ(s.x, c.size.x) << c.width;
        EXPECT_DOUBLE_EQ(s.y, c.size.y) << c.width;
    }
    struct Shift {
        double shown, inset, expected;
    };
    const Shift shifts[] = {{67.5, 40, 27.5}, {48, 60, 0}, {0, 40, 0}, {80, 0, 80}};
    for (const Shift& s : shifts)
        EXPECT_DOUBLE_EQ(BannerView::shift_for(s.shown, s.inset), s.expected) << s.shown;
}

TEST(BannerView, TheTextSplitsWhereTheHalvesReadBest) {
    struct Case {
        const char* text;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"Big update, new levels!", "Big update,", "new levels!"},
        {"New event this weekend", "New event", "this weekend"},
        {"Test banner: a long text on two lines to check how the layout renders",
         "Test banner: a long text on two", "lines to check how the layout renders"},
        {"Play now: the new tier", "Play now:", "the new tier"},
        {"Seven!!", "Seven!!", ""},
        {"  Tiny  ", "Tiny", ""},
        {"abcdefghij", "abcde", "fghij"},
        {"Wait for it !", "Wait", "for it !"},
        {"\u65b0\u3057\u3044\u30a4\u30d9\u30f3\u30c8\u3001\u4eca\u9031\u672b\u958b\u50ac",
         "\u65b0\u3057\u3044\u30a4\u30d9\u30f3\u30c8\u3001", "\u4eca\u9031\u672b\u958b\u50ac"},
    };
    for (const Case& c : cases) {
        const auto [a, b] = BannerView::_promo_split_text(c.text);
        EXPECT_EQ(a, c.first) << c.text;
        EXPECT_EQ(b, c.second) << c.text;
    }
}

TEST(BannerView, TheStripSlidesInRotatesOnlyWhenShownAndCloses) {
    HubEnv env;
    env.save().simulations_completed = 1;
    env.save().safe_area_offset = 40;
    HubScreen& hub = env.open();
    BannerView* view = hub.banner_view();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->is_visible()) << "no banner yet";
    const double nav_top = hub._nav_container->offset_top;
    PromoBanner& feed = env.services->get<PromoBanner>();
    feed.set_local_test_banner();  // the first banner arrives while the home view shows
    env.step(1);
    ASSERT_TRUE(view->is_visible());
    EXPECT_TRUE(view->revealing());
    const double clock_before = feed.clock_;
    env.run_for(0.15);
    EXPECT_EQ(feed.clock_, clock_before) << "the rotation waits while the strip slides in";
    env.run_for(0.3);
    EXPECT_DOUBLE_EQ(view->_promo_reveal, 1.0);
    EXPECT_NEAR(hub._nav_container->offset_top - nav_top, 67.5 - 40, 1e-6);
    EXPECT_EQ(view->_promo_slides[size_t(view->_promo_front)].label->text, "Test banner: a long text on two");
    env.run_for(1.0);
    EXPECT_GT(feed.clock_, 0.5);

    // Another tab hides it at once and stops the clock; back home it shows at full height.
    hub._on_tab_pressed(HubScreen::Tab::OPTIONS);
    env.step(1);
    EXPECT_FALSE(view->is_visible());
    const double stopped = feed.clock_;
    env.run_for(0.5);
    EXPECT_EQ(feed.clock_, stopped);
    hub._on_tab_pressed(HubScreen::Tab::ENTITY);
    env.step(1);
    EXPECT_TRUE(view->is_visible());
    EXPECT_DOUBLE_EQ(view->_promo_reveal, 1.0);

    // The next banner cross-fades; the clock waits for the fade.
    const int front = view->_promo_front;
    for (int i = 0; i < 600 && view->_promo_front == front; ++i) env.step(1);
    ASSERT_NE(view->_promo_front, front);
    env.step(1);
    EXPECT_TRUE(view->fading());
    EXPECT_EQ(feed.clock_, 0.0);
    env.run_for(0.4);
    EXPECT_FALSE(view->fading());

    // Close: the feed is dismissed, the strip slides up in 0.2 s and a tap opens nothing.
    std::vector<std::string> opened;
    feed.link_opener = [&](const std::string& u) {
        opened.push_back(u);
        return true;
    };
    view->close_button()->press();
    EXPECT_FALSE(feed.is_available());
    EXPECT_TRUE(view->is_visible());
    view->tap_area()->press();
    EXPECT_TRUE(opened.empty());
    env.run_for(0.3);
    EXPECT_FALSE(view->is_visible());
    EXPECT_DOUBLE_EQ(hub._nav_container->offset_top, nav_top);
}

TEST(BannerView, ARebuildOfTheHubKeepsTheTitleWhereOneStripPutsIt) {
    HubEnv env;
    env.save().simulations_completed = 1;
    env.save().safe_area_offset = 40;
    HubScreen& hub = env.open();
    Control* title = hub.title_area();
    const double base = title->offset_top;
    env.services->get<PromoBanner>().set_local_test_banner();
    env.run_for(0.6);
    const double shifted = title->offset_top;
    ASSERT_GT(shifted, base);
    for (int i = 0; i < 2; ++i) {
        hub._rebuild();
        env.step(3);
        ASSERT_NE(hub.banner_view(), nullptr);
        EXPECT_TRUE(hub.banner_view()->is_visible()) << "banners loaded: shown at once";
        EXPECT_DOUBLE_EQ(title->offset_top, shifted) << "rebuild " << i;
    }
}
