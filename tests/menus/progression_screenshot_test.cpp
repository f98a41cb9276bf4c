// Headless pictures of the endergy screen (fresh and with its summary), the exchange popup over
// it, and the absolute tree (empty and grown), kept in docs/, each with a few pixels checked.
#include <gtest/gtest.h>

#include "menus/endergy_recap.h"
#include "menus/progression_fixture.h"

using namespace velk;
using velk::test::MenuEnv;

namespace {

std::string doc(const char* name) { return std::string(VELK_SOURCE_DIR) + "/docs/" + name; }

// How many pixels of the rectangle are within `tol` of `c`.
int count_near(const PixelImage& img, Rect r, Color c, double tol = 0.12) {
    // The bounds are truncated to whole pixels and the right and bottom edges are left out: a
    // rectangle at x 10.5 of width 4 covers x 10 to 13, and one of no size counts 0. Both alphas
    // are set to 1, so only the colour decides.
    int n = 0;
    for (int y = int(r.position.y); y < int(r.position.y + r.size.y); ++y)
        for (int x = int(r.position.x); x < int(r.position.x + r.size.x); ++x)
            if (velk::testing::near(img.at(x, y).with_alpha(1), c.with_alpha(1), tol)) ++n;
    return n;
}

}  // namespace

TEST(ProgressionScreenshots, TheFreshEndergyScreen) {
    MenuEnv m;
    // 35 lies between the two prices looked at below, 10 on row 0 and 50 on row 4, so one picture
    // shows both the payable and the dim state.
    m.save().endergy = 35;
    EndegyMenu& s = m.endergy(6);
    PixelImage img = m.env.shot(doc("menu-endergy.png"));
    ASSERT_FALSE(img.empty());
    // The background, a yellow price of an affordable row, a dim one of a unique row, the bar.
    EXPECT_TRUE(velk::testing::near(img.at(4, 400), endergy_screen::BACKGROUND, 0.02));
    const Rect atk = s._row_registry[0].price->global_rect();
    EXPECT_GT(count_near(img, atk, UIUtils::YELLOW), 15) << "10 End. is affordable";
    const Rect reroll = s._row_registry[4].price->global_rect();
    // Zero yellow would also hold for a price that was never drawn, so the next count asks for the
    // dim grey too.
    EXPECT_EQ(count_near(img, reroll, UIUtils::YELLOW), 0) << "50 End. is not";
    EXPECT_GT(count_near(img, reroll, {0.35, 0.35, 0.35, 1}, 0.1), 10);
    const Rect bar = s.bar_fill->parent_control()->global_rect();
    EXPECT_TRUE(velk::testing::near(img.at(int(bar.position.x + 4), int(bar.position.y + 4)), {0.2, 0.2, 0.2, 1}, 0.03))
        << "the empty bar's track";
    // The sticky header over the list.
    EXPECT_GT(count_near(img, s.sticky_header->global_rect(), UIUtils::YELLOW), 20);
}

TEST(ProgressionScreenshots, TheEndergySummary) {
    MenuEnv m;
    // Pages 0 to 5 are maxed and page 6 gets levels until at least 400 is spent, so the summary
    // has enough different bonuses for the eight lines required below.
    m.finish_pages(6);
    m.spend_on_page(6, 400);
    m.save().endergy = 5000;
    EndegyMenu& s = m.endergy(6);
    s._open_recap();
    m.env.step(3);
    auto* overlay = dynamic_cast<EndergyRecapOverlay*>(s.recap_overlay.get());
    ASSERT_NE(overlay, nullptr);
    ASSERT_GE(overlay->lines.size(), 8u);
    PixelImage img = m.env.shot(doc("menu-endergy-recap.png"));
    ASSERT_FALSE(img.empty());
    // A missing title gives an empty rectangle, in which no pixel is counted, so the check below
    // fails instead of reading through null.
    const Rect title = overlay->find_child("Title", true) ? static_cast<Control*>(overlay->find_child("Title", true))->global_rect() : Rect{};
    EXPECT_GT(count_near(img, title, UIUtils::YELLOW), 40);
    // The first line: a white label at the left, a yellow value at the right.
    const auto* first = static_cast<Control*>(overlay->find_child("Line_" + overlay->lines[0].kind, true));
    ASSERT_NE(first, nullptr);
    const Rect r = first->global_rect();
    // The label and the value are counted in separate slices, 120 pixels at the left and 80 at the
    // right, so text on one side cannot stand in for the other.
    EXPECT_GT(count_near(img, {r.position.x, r.position.y, 120, r.size.y}, {1, 1, 1, 1}, 0.1), 10);
    EXPECT_GT(count_near(img, {r.position.x + r.size.x - 80, r.position.y, 80, r.size.y}, UIUtils::YELLOW), 10);
    EXPECT_TRUE(velk::testing::near(img.at(4, 600), {0.08, 0.08, 0.08, 1}, 0.02)) << "the screen beneath is covered";
}

TEST(ProgressionScreenshots, TheExchangePopupOverTheEndergyScreen) {
    MenuEnv m;
    m.finish_pages(2);
    m.save().simulations_completed = 3;
    m.save().endergy = 1234;
    // The balance has to cover the single exchange as well as the one for all, since both buttons
    // are expected in yellow below.
    m.gm().gold = 2.5e13;
    m.endergy(6);
    EndergyPurchasePopup& p = m.popup();
    PixelImage img = m.env.shot(doc("menu-exchange.png"));
    ASSERT_FALSE(img.empty());
    const Rect r = p.panel->global_rect();
    EXPECT_GE(r.size.x, 300);
    EXPECT_TRUE(velk::testing::near(img.at(int(r.position.x + r.size.x / 2), int(r.position.y + 1)), UIUtils::YELLOW, 0.15))
        << "the yellow rim";
    // Both rows enabled: yellow button texts; the screen beneath dimmed to 15 %.
    EXPECT_GT(count_near(img, p.single_button->global_rect(), UIUtils::YELLOW), 15);
    EXPECT_GT(count_near(img, p.all_button->global_rect(), UIUtils::YELLOW), 15);
    const Color outside = img.at(4, 4);
    EXPECT_LT(outside.r, 0.04);
}

TEST(ProgressionScreenshots, TheEmptyAbsoluteTree) {
    MenuEnv m;
    m.save().absolute_nodes.clear();
    m.save().absolute = 12;
    AbsoluteMenu& s = m.absolute(6);
    PixelImage img = m.env.shot(doc("menu-absolute-empty.png"));
    ASSERT_FALSE(img.empty());
    ASSERT_EQ(s.offer_buttons.size(), 3u);
    EXPECT_GT(count_near(img, s.offer_price->global_rect(), UIUtils::YELLOW), 15) << "10 is affordable with 12";
    const Rect b = s.offer_buttons[0]->global_rect();
    // The strip is two pixels high, so more than 40 matches need at least 21 yellow columns: a
    // drawn line, not the edge of a letter.
    EXPECT_GT(count_near(img, {b.position.x, b.position.y + b.size.y - 2, b.size.x, 2}, UIUtils::YELLOW), 40)
        << "the yellow underline of an affordable choice";
    EXPECT_FALSE(s.reset_button.valid());
}

TEST(ProgressionScreenshots, AGrownAbsoluteTree) {
    MenuEnv m;
    m.save().attack_slots_unlocked = 3;
    m.save().element_slots_unlocked = 2;
    // The nodes are two full rounds of overall, equip, attack. The seventh offer is therefore an
    // overall one again, and with dmg and vie taken only res is left.
    m.save().absolute_nodes = {{"overall", "dmg", 10},  {"equip", "noyau", 10}, {"attack", "0", 8},
                               {"overall", "vie", 7},   {"equip", "element_1", 5}, {"attack", "1", 6}};
    m.save().absolute = 150;
    AbsoluteMenu& s = m.absolute(8);
    PixelImage img = m.env.shot(doc("menu-absolute.png"));
    ASSERT_FALSE(img.empty());
    ASSERT_EQ(s.node_rows.size(), 6u);
    // The first node stands at level 10 and has no level button; the last stands at 6 and must
    // still have one.
    EXPECT_FALSE(s.node_rows[0].level_button.valid()) << "maxed";
    ASSERT_TRUE(s.node_rows[5].level_button.valid());
    EXPECT_EQ(s.offer_choices, std::vector<std::string>{"res"}) << "the cycle's last overall choice";
    // The last node's squares: six yellow, four dark.
    const auto* squares = static_cast<Control*>(s.node_rows[5].row->find_child("Squares", true));
    const Rect q = squares->global_rect();
    // Ten squares share the width. With a width of 100 the samples fall at x 4, in the first
    // square, and x 74, in the eighth; at level 6 the first is yellow and the eighth dark.
    const double step = q.size.x / 10;
    EXPECT_TRUE(velk::testing::near(img.at(int(q.position.x + step * 0.4), int(q.position.y + 6)), UIUtils::YELLOW, 0.05));
    EXPECT_FALSE(velk::testing::near(img.at(int(q.position.x + step * 7.4), int(q.position.y + 6)), UIUtils::YELLOW, 0.3));
    EXPECT_TRUE(s.reset_button.valid());
}
