// Headless pictures of the edge tabs over the tier-bonus screen, the quest panel with one
// complete row and the fusion panel, each checked at the pixels that matter.
#include <gtest/gtest.h>

#include "hud/side_panels_fixture.h"
#include "rules/attack_catalogue.h"
#include "support/color_near.h"
#include "ui/ui_utils.h"

using namespace velk;
using velk::test::PanelRun;

namespace {

// Pictures go into the source tree's docs folder, not the build directory, so the path holds
// wherever the test is started from.
std::string doc(const std::string& name) {
    return std::string(VELK_SOURCE_DIR) + "/docs/" + name;
}

// Casting to int picks the pixel that contains `p`: x = 100.5 reads column 100. `p` must lie
// inside the picture.
Color at(const PixelImage& img, Vec2 p) {
    return img.at(int(p.x), int(p.y));
}

// How many pixels of `r` are near `c`.
int count_near(const PixelImage& img, const Rect& r, Color c, double tol) {
    int n = 0;
    // The right and bottom ends are left out, so rectangles side by side share no pixel and an
    // empty one counts 0.
    for (int y = int(r.position.y); y < int(r.end().y); ++y)
        for (int x = int(r.position.x); x < int(r.end().x); ++x)
            if (velk::testing::near(img.at(x, y), c, tol)) ++n;
    return n;
}

TierBonusOffer offer(const std::string& id, const std::string& name, const std::string& desc) {
    // `rarity` stays unset here; the callers give it to the stat cards only, since fusion and
    // absolute cards have none.
    TierBonusOffer o;
    o.id = id;
    o.name_key = name;
    o.desc_key = desc;
    return o;
}

// The tab's caption is yellow text on its dark body, with a yellow border.
void expect_tab(const PixelImage& img, EdgeTabButton* tab) {
    // A failed ASSERT leaves only this helper; the calling test goes on to its next check.
    ASSERT_NE(tab, nullptr);
    const Rect r = tab->global_rect();
    // Half a pixel in lands on the outermost column, and half the height keeps clear of the
    // corners.
    EXPECT_TRUE(velk::testing::near(at(img, {r.position.x + 0.5, r.position.y + r.size.y / 2}),
                                    UIUtils::YELLOW, 0.15));
    EXPECT_LT(at(img, {r.position.x + 5, r.position.y + 6}).r, 0.25);  // the body above the text
    // The inset keeps the yellow border out of the count: a 30 by 100 tab is searched over 24 by
    // 80.
    const Rect inner{{r.position.x + 3, r.position.y + 10}, {r.size.x - 6, r.size.y - 20}};
    EXPECT_GT(count_near(img, inner, UIUtils::YELLOW, 0.2), 30) << "caption";
}

}  // namespace

TEST(SidePanelsScreenshot, TierBonusScreenWithTheEdgeTabs) {
    PanelRun env;
    GameManager& gm = env.gm();
    gm.has_overpowered_attack = true;
    gm.rerolls_remaining = 2;
    gm.bans_remaining = 1;
    gm.collected_major_stats = {"damage", "crit_chance"};
    // The fusion depends on the day, so no check below relies on which one it is.
    const std::string today = gm.get_daily_overpowered_fusion();
    const AttackRecord* rec = find_attack(today);
    ASSERT_NE(rec, nullptr);
    TierBonusOffer fusion = offer("fusion:" + today, rec->name_key, rec->desc_key);
    fusion.dmg_pct = rec->dmg_pct;
    fusion.is_fusion = true;
    TierBonusOffer normal = offer("hp_percent", "BONUS_HP_PCT", "DETAIL_HP_PCT");
    normal.rarity = 0;
    TierBonusOffer epic = offer("damage", "BONUS_DAMAGE", "DETAIL_DAMAGE");
    epic.rarity = 3;
    TierBonusOffer absolute = offer("overall_dmg", "BONUS_OVERALL_DMG", "BONUS_OVERALL_DMG_DESC");
    absolute.is_overall = true;
    env.hud()._update_all();
    // The order matters: the border check below reads `cards[1]`, which is the epic offer.
    show_tier_bonus_choice(env.hud(), {normal, epic, fusion, absolute});
    env.run_for(0.7);
    // Nothing steps between the picture and the rectangles read below, so both describe the same
    // frame.
    PixelImage img = env.shot(doc("choice-tier-bonus-tabs.png"));
    ASSERT_FALSE(img.empty());
    TierBonusScreen* s = env.tier_screen();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(env.tabs_of(s).size(), size_t(2));
    expect_tab(img, env.tab_of(s, EdgeTab::Quest));
    expect_tab(img, env.tab_of(s, EdgeTab::Fusion));
    // The tabs leave the cards whole: the cards' right border is left of the tabs.
    const Rect card = s->cards[1]->global_rect();
    EXPECT_LT(card.end().x, env.tab_of(s, EdgeTab::Quest)->global_rect().position.x);
    // `end()` is one past the card, so its last column is at `end().x - 1`.
    EXPECT_TRUE(velk::testing::near(at(img, {card.end().x - 1, card.position.y + card.size.y / 2}),
                                    Color::hex("fed84c"), 0.15));
}

TEST(SidePanelsScreenshot, QuestPanelWithOneCompleteRow) {
    PanelRun env;
    // `set_daily` clears all daily progress, so it must come before the progress written below.
    // The order of the ids also fixes the row indexes used later.
    env.set_daily({"kill_enemies", "use_dash", "choose_crit", "kill_bosses", "launch_runs",
                   "pickup_exploration"});
    env.complete("kill_bosses");
    // This must stay below the quest's target, as row 0 is checked for an empty track near its
    // end.
    env.save().daily_quest_progress["kill_enemies"] = 320;
    env.save().daily_quest_progress["use_dash"] = 12;
    env.save().daily_quest_progress["launch_runs"] = 1;
    env.save().quest_sub_tab = 0;
    env.hud()._toggle_quest_overlay();
    env.run_for(0.3);
    QuestPanel* p = env.quest_panel();
    ASSERT_NE(p, nullptr);
    PixelImage img = env.shot(doc("hud-quest-panel.png"));
    ASSERT_FALSE(img.empty());
    // The dark background, the yellow title, the selected Daily tab.
    EXPECT_LT(at(img, {30, 860}).r, 0.1);
    const Rect title = p->title->global_rect();
    // Strokes fall differently with each font and their edges blend, so yellow pixels are counted
    // instead of one being sampled.
    EXPECT_GT(count_near(img, title, UIUtils::YELLOW, 0.15), 50);
    const Rect daily = p->daily_btn->global_rect();
    // Close to the corner the sample meets the button's fill and not its caption.
    EXPECT_TRUE(velk::testing::near(at(img, {daily.position.x + 6, daily.position.y + 4}),
                                    {0.3, 0.28, 0.12, 1}, 0.06));
    // The complete row: its bar filled yellow to the end, its collect button yellow.
    const auto& done = p->quest_rows[3];
    // Guards the index: if the rows came in another order, the checks below would read the wrong
    // quest.
    ASSERT_EQ(done.id, "kill_bosses");
    const Rect bar = done.bar->global_rect();
    // Four pixels before the end, only a bar filled almost completely is yellow.
    EXPECT_TRUE(
        velk::testing::near(at(img, {bar.end().x - 4, bar.position.y + 3}), UIUtils::YELLOW, 0.12));
    ASSERT_TRUE(done.collect.valid());
    const Rect btn = done.collect->global_rect();
    EXPECT_TRUE(velk::testing::near(at(img, {btn.position.x + 5, btn.position.y + btn.size.y / 2}),
                                    UIUtils::YELLOW, 0.12));
    // A row in progress: dark gold at its start, the empty track near its end.
    const Rect part = p->quest_rows[0].bar->global_rect();
    EXPECT_TRUE(velk::testing::near(at(img, {part.position.x + 4, part.position.y + 3}),
                                    {0.5, 0.45, 0.15, 1}, 0.08));
    // Both fills have a red of about 0.5 or more, so a value under 0.25 rules out either.
    EXPECT_LT(at(img, {part.end().x - 4, part.position.y + 3}).r, 0.25);
    // The tabs stay on the right edge.
    expect_tab(img, env.tab_of(p, EdgeTab::Quest));
}

TEST(SidePanelsScreenshot, FusionPanel) {
    PanelRun env;
    SaveManager& s = env.save();
    // The list holds pointers so that the loop sets the save's own flags; a list of bools would
    // only change copies.
    for (bool* f : {&s.tentacle_unlocked, &s.rebond_unlocked, &s.anneau_unlocked, &s.vif_unlocked,
                    &s.pulse_unlocked, &s.nef_unlocked, &s.ray_unlocked, &s.cosmic_unlocked,
                    &s.eclair_unlocked})
        *f = true;
    s.ever_fused_ids = {"citadelle", "bastion", "radiation"};
    // With this as the only major stat held, citadelle's first badge is expected grey and its
    // second yellow.
    env.gm().collected_major_stats = {"crit_chance"};
    env.hud()._toggle_fusion_overlay();
    env.run_for(0.3);
    FusionPanel* p = env.fusion_panel();
    ASSERT_NE(p, nullptr);
    // Show the partial group with citadelle's badges in the picture.
    const FusionPanel::Row* cit = nullptr;
    // `cit` points into `p->listed`, so nothing may rebuild that list before the last badge check.
    for (const auto& r : p->listed)
        if (r.result == "citadelle") cit = &r;
    ASSERT_NE(cit, nullptr);
    // Layout comes first because scrolling needs the row's current rectangle; the step afterwards
    // lets the new position reach the picture.
    env.gui().layout();
    p->list->ensure_control_visible(cit->row.get());
    env.step();
    PixelImage img = env.shot(doc("hud-fusion-panel.png"));
    ASSERT_FALSE(img.empty());
    const Rect title = p->title->global_rect();
    EXPECT_GT(count_near(img, title, UIUtils::YELLOW, 0.15), 50);
    ASSERT_EQ(cit->badges.size(), size_t(2));
    const Rect grey = cit->badges[0]->global_rect(), yellow = cit->badges[1]->global_rect();
    // Half a pixel below the top edge, at mid-width, the sample meets the badge's border and not
    // its content.
    EXPECT_TRUE(
        velk::testing::near(at(img, {grey.position.x + grey.size.x / 2, grey.position.y + 0.5}),
                            {0.45, 0.45, 0.45, 1}, 0.1));
    EXPECT_TRUE(velk::testing::near(
        at(img, {yellow.position.x + yellow.size.x / 2, yellow.position.y + 0.5}), UIUtils::YELLOW,
        0.15));
    expect_tab(img, env.tab_of(p, EdgeTab::Fusion));
}
