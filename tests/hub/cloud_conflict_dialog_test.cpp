// The cloud conflict dialog: which column it recommends, which values it marks, its dates and
// play times, the two choices and Back.
#include <gtest/gtest.h>

#include "hub/cloud_conflict_dialog.h"
#include "hub/hub_fixture.h"
#include "text/tr.h"
#include "ui/ui_utils.h"

using namespace velk;
using velk::test::HubEnv;
using Column = CloudConflictDialog::Column;

namespace {

// The defaults describe two sides that differ in nothing, so a case spells out just the values it
// is about. An empty ascension object stands for a side without a second profile.
Json summary(int64_t weight, int64_t saved_at, int64_t sims = 0, int64_t pages = 1,
             Json ascension = Json::object(), int64_t play = 3600) {
    return Json{{"weight", weight},
                {"saved_at", saved_at},
                {"play_seconds", play},
                {"absolute_total", 1500.0},
                {"normal",
                 {{"hell_max", 0}, {"sims", sims}, {"pages", pages}, {"inf_dmg", 0}, {"inf_cdmg", 0},
                  {"inf_vie", 0}}},
                {"ascension", ascension}};
}

// Compares red, green and blue with a small tolerance and leaves alpha out, so two colours that
// differ only in opacity count as the same.
bool same(Color a, Color b) {
    return std::abs(a.r - b.r) < 1e-6 && std::abs(a.g - b.g) < 1e-6 && std::abs(a.b - b.b) < 1e-6;
}

}  // namespace

TEST(CloudConflictDialog, TheRecommendationFollowsWeightThenDate) {
    struct Case {
        const char* what;
        Json cloud, local;
        bool icloud;
        Column expected;
    };
    // Weight is tried first: 121 beats 120 even though the other side was saved later. Equal
    // weights fall back to the date, and equal dates to the cloud. The iOS cases also compare
    // progress: 3 simulations against 2 but 1 page against 4 gives no recommendation, while a side
    // behind in progress loses despite its later date.
    const Case cases[] = {
        {"equal weights, the cloud later", summary(120, 1000), summary(120, 900), false, Column::Cloud},
        {"the device heavier, whatever the dates", summary(120, 5000), summary(121, 900), false,
         Column::Device},
        {"a full tie goes to the cloud", summary(120, 1000), summary(120, 1000), false, Column::Cloud},
        {"equal weights, the device later", summary(120, 900), summary(120, 1000), false,
         Column::Device},
        {"iOS: ahead in simulations, behind in pages", summary(120, 1000, 3, 1),
         summary(120, 900, 2, 4), true, Column::None},
        {"iOS: ahead in everything", summary(300, 1000, 3, 4, Json::object(), 7200),
         summary(120, 900, 2, 1), true, Column::Cloud},
        {"iOS: behind in everything", summary(100, 1000, 1, 1, Json::object(), 60),
         summary(120, 900, 2, 1), true, Column::Device},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CloudConflictDialog::recommend(c.cloud, c.local, c.icloud), c.expected) << c.what;
}

TEST(CloudConflictDialog, TheLargerValueIsYellowAndTiesStayLight) {
    struct Case {
        double a, b;
        bool comparable;
        Color ca, cb;
    };
    const Color Y = UIUtils::YELLOW, L = CloudConflictDialog::VALUE_LIGHT;
    const Case cases[] = {
        {5, 3, true, Y, L}, {3, 5, true, L, Y}, {4, 4, true, L, L}, {5, 3, false, L, L}};
    for (const Case& c : cases) {
        const auto [x, y] = CloudConflictDialog::pair_colors(c.a, c.b, c.comparable);
        EXPECT_TRUE(same(x, c.ca) && same(y, c.cb)) << c.a << " " << c.b << " " << c.comparable;
    }
    // Seconds are dropped rather than rounded, and minutes are padded to two digits. Zero is a
    // real play time and gets a text; a negative one gives no value, as does a date of 0.
    EXPECT_EQ(CloudConflictDialog::_conflict_playtime_text(9 * 3600 + 5 * 60 + 59), "9 h 05");
    EXPECT_EQ(CloudConflictDialog::_conflict_playtime_text(0), "0 h 00");
    EXPECT_FALSE(CloudConflictDialog::_conflict_playtime_text(-1));
    EXPECT_FALSE(CloudConflictDialog::_conflict_date_text(0, 60));
    // 2026-12-31 23:30 UTC seen from UTC+1.
    EXPECT_EQ(CloudConflictDialog::_conflict_date_text(1798759800, 60), "2027-01-01 00:30");
}

TEST(CloudConflictDialog, ASecondProfileOnOneSideShowsDashesOnTheOther) {
    HubEnv env;
    HubScreen& hub = env.open();
    Tr& tr = env.services->get<Tr>();
    const Json asc = {{"hell_max", 3}, {"sims", 2}, {"pages", 1}, {"inf_dmg", 0}, {"inf_cdmg", 0},
                      {"inf_vie", 0}};
    bool cloud_chosen = false, device_chosen = false;
    // The cloud side has no date (0) and the device side no play time (-1), so each of those rows
    // has one unknown value. The two flags are captured by reference and have to live until a
    // choice is pressed.
    CloudConflictDialog* d = CloudConflictDialog::open(
        hub, summary(100, 0), summary(300, 1000, 0, 1, asc, -1), "Pixel 7",
        [&] { cloud_chosen = true; }, [&] { device_chosen = true; });
    env.step(1);
    EXPECT_EQ(d->recommended(), Column::Device);
    // The argument 2 selects the second profile's row: its device cell shows the 2 simulations
    // from asc, whereas the normal profile holds 0 on both sides.
    auto [sims_c, sims_d] = d->row_cells("CLOUD_ROW_SIMS", 2);
    ASSERT_NE(sims_c, nullptr);
    EXPECT_EQ(sims_c->text, "\u2014");
    EXPECT_EQ(sims_d->text, "2");
    EXPECT_TRUE(same(sims_d->font_color, UIUtils::YELLOW)) << "compared as 0 on the dashed side";
    // An unknown date and an unknown play time leave their rows uncoloured.
    auto [date_c, date_d] = d->row_cells("CLOUD_ROW_LAST_SAVE");
    EXPECT_EQ(date_c->text, tr.t("CLOUD_UNKNOWN"));
    // The known date stays light although it is the larger number, because an unknown side makes
    // the pair not comparable. That differs from the dash above, which still takes part as 0.
    EXPECT_TRUE(same(date_d->font_color, CloudConflictDialog::VALUE_LIGHT));
    auto [play_c, play_d] = d->row_cells("CLOUD_ROW_PLAYTIME");
    EXPECT_EQ(play_d->text, tr.t("CLOUD_UNKNOWN"));
    EXPECT_TRUE(same(play_c->font_color, CloudConflictDialog::VALUE_LIGHT));
    // The recommended side's button keeps its colour, the other's is grey.
    EXPECT_TRUE(same(d->keep_cloud_button()->font_color, CloudConflictDialog::BUTTON_GREY));
    EXPECT_FALSE(same(d->keep_device_button()->font_color, CloudConflictDialog::BUTTON_GREY));
    EXPECT_NE(velk::test::find_label(hub.popup(), "Pixel 7"), nullptr);
    // Back does nothing; a choice closes the dialog before its callable runs.
    EXPECT_TRUE(hub.popup()->back(BackKind::Step));
    env.step(1);
    ASSERT_TRUE(hub.has_popup());
    d->keep_device_button()->press();
    EXPECT_TRUE(device_chosen);
    EXPECT_FALSE(cloud_chosen);
    EXPECT_FALSE(hub.has_popup());
}
