// Headless pictures of the hub's panels, kept in docs/: the code alteration menu, a story
// replay, the cloud save panel, the conflict dialog and the banner strip.
#include <gtest/gtest.h>

#include <cmath>

#include "hub/banner_view.h"
#include "hub/cloud_conflict_dialog.h"
#include "hub/cloud_panel.h"
#include "hub/hub_fixture.h"
#include "hub/metacoin_menu.h"
#include "hub/options_tab.h"
#include "hub/story_replays.h"
#include "platform/promo_banner.h"
#include "text/tr.h"
#include "ui/ui_utils.h"

using namespace velk;
using velk::test::HubEnv;
using velk::test::find_button;

namespace {
// Each channel must lie strictly within the tolerance, and alpha is left out. Against white with
// 0.1, a channel of 0.95 passes and one of 0.85 fails.
bool near_rgb(Color a, Color b, double tol) {
    return std::abs(a.r - b.r) < tol && std::abs(a.g - b.g) < tol && std::abs(a.b - b.b) < tol;
}
// Counts the pixels of the rectangle that pass near_rgb. The right and bottom edges are exclusive,
// so {12, 10, 460, 50} covers x 12 to 471 and y 10 to 59.
int count_near(const PixelImage& img, Rect r, Color c, double tol) {
    int n = 0;
    // Clamping to the picture keeps img.at in range when a control reaches past the screen; a
    // rectangle wholly outside gives 0.
    for (int y = std::max(0, int(r.position.y)); y < std::min(img.height, int(r.end().y)); ++y)
        for (int x = std::max(0, int(r.position.x)); x < std::min(img.width, int(r.end().x)); ++x)
            if (near_rgb(img.at(x, y), c, tol)) ++n;
    return n;
}
std::string doc(const char* name) { return std::string(VELK_SOURCE_DIR) + "/docs/" + name; }
// The cast is unchecked, so the node must exist and be a Control.
Rect rect_of(Node* n) { return static_cast<Control*>(n)->global_rect(); }
}  // namespace

TEST(HubPanelScreenshots, TheCodeAlterationMenu) {
    HubEnv env;
    env.save().dev_hells_met = {6, 12, 15};
    env.save().metacoins = 1850;
    // The damage level of 21 is the one whose button has to read as maxed below.
    env.save().metacoin_upgrades = {{"attack_speed", 4}, {"damage", 21}, {"hell_drop", 1}};
    HubScreen& hub = env.open();
    hub.metacoins()._show_metacoin_menu();
    env.step(3);
    PixelImage img = env.shot(doc("hub-code-alteration.png"));
    // This has to be an ASSERT: the pixel reads below are not clipped, and an empty picture has no
    // pixel to give.
    ASSERT_FALSE(img.empty());
    Popup* p = hub.popup();
    ASSERT_NE(p, nullptr);
    // The test asks for a minimum of yellowish pixels instead of comparing whole pictures, because
    // glyph edges blend with the background.
    EXPECT_GT(count_near(img, rect_of(p->title()), UIUtils::YELLOW, 0.12), 100) << "the title";
    // The first row's yellow border and its priced button.
    Node* row = p->find_child("Row_attack_speed");
    ASSERT_NE(row, nullptr);
    const Rect r = rect_of(row);
    // The sample is the middle of the row's top edge, where the border runs rather than the row's
    // fill.
    EXPECT_TRUE(near_rgb(img.at(int(r.position.x + r.size.x / 2), int(r.position.y)), UIUtils::YELLOW, 0.2));
    Button* buy = hub.metacoins().buy_button("damage");
    EXPECT_EQ(buy->text, env.services->get<Tr>().t("METACOIN_MAX"));
    // The counter on the entity tab under the dim layer, still yellow-ish.
    ASSERT_TRUE(hub.metacoins()._metacoin_btn.valid());
}

TEST(HubPanelScreenshots, AStoryReplay) {
    HubEnv env;
    env.save().dev_hells_met = {6, 12};
    HubScreen& hub = env.open();
    hub.story_replays()._show_encounters_menu();
    hub.story_replays()._replay_storyteller(12);
    StoryReplay* r = hub.story_replays()._replay_overlay.get();
    ASSERT_NE(r, nullptr);
    // The count starts at 1 because the first entry shows as soon as the replay opens: four
    // entries need three advances to reach the last.
    for (size_t i = 1; i < r->_story_entries.size(); ++i) {
        env.run_for(0.55);
        hub.story_replays()._replay_advance();
    }
    env.step(2);
    PixelImage img = env.shot(doc("hub-story-replay.png"));
    ASSERT_FALSE(img.empty());
    ASSERT_TRUE(r->_story_extra.valid());
    // The border is sampled one pixel below the panel's top. With a top at 100.6, int() gives row
    // 100, only partly covered, and the added 1 gives row 101.
    const Rect panel = rect_of(r->_story_extra.get());
    // The gift panel's yellow border over the dark layer, the white line above it.
    EXPECT_TRUE(near_rgb(img.at(int(panel.position.x + panel.size.x / 2), int(panel.position.y) + 1),
                         UIUtils::YELLOW, 0.2));
    EXPECT_GT(count_near(img, rect_of(r->_story_line_lbl.get()), {1, 1, 1, 1}, 0.1), 200);
}

TEST(HubPanelScreenshots, TheCloudSaveSection) {
    HubEnv env;
    env.save().simulations_completed = 2;
    HubScreen& hub = env.open();
    hub._on_tab_pressed(HubScreen::Tab::OPTIONS);
    env.step(2);
    // The sections above folded: the save section with its status line, then the account's.
    OptionsTab* tab = hub._options_tab.get();
    ASSERT_NE(tab, nullptr);
    // One press on each header folds that section, which brings the save section up into the
    // picture.
    for (const char* key : {"OPT_SEC_INTERFACE", "OPT_SEC_CONTROLS", "OPT_SEC_GRAPHICS",
                            "OPT_SEC_AUDIO", "OPT_SEC_LANGUAGE"})
        tab->sections[key].header->press();
    env.step(2);
    PixelImage img = env.shot(doc("hub-cloud.png"));
    ASSERT_FALSE(img.empty());
    // The tab is read again after the frames, so the search uses the one the hub holds now and not
    // the pointer taken before the presses.
    tab = hub._options_tab.get();
    Tr& tr = env.services->get<Tr>();
    Button* save = find_button(tab, tr.t("CLOUD_SAVE"));
    ASSERT_NE(save, nullptr);
    EXPECT_GT(count_near(img, save->global_rect(), UIUtils::LIGHT_TEXT, 0.1), 30) << "the button's caption";
    Label* status = hub._cloud_status_label.get();
    ASSERT_NE(status, nullptr);
    EXPECT_GT(count_near(img, status->global_rect(), CloudSync::STATUS_ORANGE, 0.15), 20);
}

TEST(HubPanelScreenshots, TheCloudConflictDialog) {
    HubEnv env;
    HubScreen& hub = env.open();
    const Json asc = {{"hell_max", 4}, {"sims", 1}, {"pages", 2}, {"inf_dmg", 3}, {"inf_cdmg", 0},
                      {"inf_vie", 1}};
    // Both summaries share the three inf_ counters of the normal part; the arguments supply what
    // may differ between the two sides.
    auto summary = [](int64_t weight, int64_t at, int64_t play, double abs, int64_t hell,
                      int64_t sims, int64_t pages, Json ascension) {
        return Json{{"weight", weight},
                    {"saved_at", at},
                    {"play_seconds", play},
                    {"absolute_total", abs},
                    {"normal",
                     {{"hell_max", hell}, {"sims", sims}, {"pages", pages}, {"inf_dmg", 12},
                      {"inf_cdmg", 4}, {"inf_vie", 7}}},
                    {"ascension", ascension}};
    };
    // The cloud's summary comes first, the device's second. The cloud leads in weight, date, play
    // time, total, hell and pages, so the recommendation does not show which of them decides. The
    // device has an empty ascension part, and the two callbacks do nothing because no button is
    // pressed.
    CloudConflictDialog* d = CloudConflictDialog::open(
        hub, summary(950, 1798700000, 40000, 125000, 9, 4, 6, asc),
        summary(720, 1798650000, 31000, 98000, 7, 4, 5, Json::object()), "Pixel 7", [] {}, [] {});
    env.step(2);
    PixelImage img = env.shot(doc("hub-cloud-conflict.png"));
    ASSERT_FALSE(img.empty());
    EXPECT_EQ(d->recommended(), CloudConflictDialog::Column::Cloud);
    auto [hell_c, hell_d] = d->row_cells("CLOUD_ROW_HELL", 1);
    ASSERT_NE(hell_c, nullptr);
    EXPECT_GT(count_near(img, hell_c->global_rect(), UIUtils::YELLOW, 0.15), 10) << "9 beats 7";
    // The losing cell must not hold a single yellow pixel, so the highlight cannot be on both
    // sides.
    EXPECT_EQ(count_near(img, hell_d->global_rect(), UIUtils::YELLOW, 0.15), 0);
    const Rect keep = d->keep_cloud_button()->global_rect();
    EXPECT_GT(count_near(img, keep, UIUtils::LIGHT_TEXT, 0.1), 30);
}

TEST(HubPanelScreenshots, TheBannerStrip) {
    HubEnv env;
    env.save().simulations_completed = 1;
    env.save().metacoins = 1850;  // the counter shows on the same home view
    env.save().safe_area_offset = 40;
    HubScreen& hub = env.open();
    // The banner is set after the hub has opened, so the hub has to make room for it while
    // running.
    env.services->get<PromoBanner>().set_local_test_banner();
    env.run_for(0.6);
    BannerView* view = hub.banner_view();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->is_visible());
    PixelImage img = env.shot(doc("hub-banner.png"));
    ASSERT_FALSE(img.empty());
    const Rect strip = view->global_rect();
    EXPECT_NEAR(strip.size.y, 67.5, 0.01);
    // The strip starts at the very top even though the save holds a safe area offset of 40.
    EXPECT_NEAR(strip.position.y, 0, 0.01);
    // The test picture's yellow bands at the top and the bottom of the strip, the white text.
    EXPECT_GT(count_near(img, {0, 0, 540, 3}, UIUtils::YELLOW, 0.25), 200);
    EXPECT_GT(count_near(img, {12, 10, 460, 50}, {1, 1, 1, 1}, 0.1), 100);
    // The navigation row moved below the strip.
    Control* nav_btn = static_cast<Control*>(hub._nav_container->find_child("Nav1"));
    // A static_cast keeps a null pointer null, so a missing child is still caught here after the
    // cast.
    ASSERT_NE(nav_btn, nullptr);
    EXPECT_GE(nav_btn->global_rect().position.y, strip.end().y);
    // The metacoin counter's yellow digits with their black outline.
    const Rect counter = hub.metacoins()._metacoin_panel->global_rect();
    EXPECT_GT(count_near(img, counter, UIUtils::YELLOW, 0.12), 40);
    // The tolerance is tighter than for the yellow, so a merely dark background does not pass for
    // the outline: 0.04 counts, 0.06 does not.
    EXPECT_GT(count_near(img, counter, {0, 0, 0, 1}, 0.05), 40);
}
