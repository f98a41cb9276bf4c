// Headless pictures of the HUD over a run at three tiers and during a boss fight with both
// bestiary sidebars, kept in docs/.
#include <gtest/gtest.h>

#include "hud/hud_fixture.h"
#include "support/color_near.h"
#include "ui/ui_utils.h"

using namespace velk;
using velk::test::HudEnv;

namespace {
// Compares channel by channel with a strict limit and ignores alpha, so a colour off by exactly
// tol in one channel already fails.
bool near_rgb(Color a, Color b, double tol) {
    return std::abs(a.r - b.r) < tol && std::abs(a.g - b.g) < tol && std::abs(a.b - b.b) < tol;
}
}  // namespace

TEST(HudScreenshots, ARunAtThreeTiersAndABossFight) {
    struct Case {
        int64_t tier;
        Path path;
        bool boss;
        const char* file;
    };
    // The rows straddle the two thresholds used in the setup below, 12 and 26. Tier 19 gets what
    // tier 12 unlocks but not the fusion slot, and it alone runs with a boss.
    const Case cases[] = {{1, Path::NONE, false, "hud-tier1.png"},
                          {12, Path::MER, false, "hud-tier12.png"},
                          {26, Path::NONE, false, "hud-tier26.png"},
                          {19, Path::NONE, true, "hud-bestiary.png"}};
    for (const Case& c : cases) {
        // A new environment for each case keeps unlocks and run state from one picture out of the
        // next.
        HudEnv env;
        SaveManager& save = env.save();
        // Save fields are filled before the run is opened, while the run's own state is set on the
        // game manager afterwards.
        save.endergy_ever_collected = true;
        save.endergy = 123456.0;
        save.endergy_upgrades_unlocked = c.tier >= 12;
        save.last_stand_ever_played = c.tier >= 26;
        save.show_clock = true;
        save.hud_advanced_stats = c.tier == 26;
        RunScene& scene = env.open();
        Hud& hud = env.hud();
        // A fixed time of day keeps the clock in the picture the same on every run.
        hud.local_time = [] { return std::pair<int, int>{21, 47}; };
        GameManager& gm = env.gm();
        gm.player_invincible = true;
        gm.chosen_path = c.path;
        gm.current_max_tier = c.tier;
        gm.has_dps_meter = c.tier >= 12;
        gm.has_event_toggle = c.tier >= 12;
        gm.has_fusion_slot = c.tier >= 26;
        gm.max_attacks = c.tier >= 12 ? 3 : 1;
        scene._on_tier_advanced(c.tier);
        // At 60 % the fill covers the sample near the left end and stops short of the one 20
        // pixels from the right end.
        gm.tier_kill_progress = double(gm.get_kills_to_advance()) * 0.6;
        // Grows with the square of the tier, so the label is drawn at different lengths: 1234 at
        // tier 1, 177696 at tier 12, 834184 at tier 26.
        gm.gold = 1234.0 * double(c.tier * c.tier);
        gm.player_level = 3 * c.tier;
        gm.player_current_hp = gm.player_max_hp * 0.7;
        if (c.boss) {
            gm.boss_active = true;
            gm.boss_max_hp = 1000;
            gm.boss_current_hp = 640;
        }
        // The fields above were written directly, so the signals are emitted by hand and the HUD
        // refreshed in full before the frames are stepped.
        gm.tier_advanced.emit(c.tier);
        gm.attack_chosen.emit();
        hud._update_all();
        scene.pending_spawns = 60;
        env.step(90);
        const std::string path = std::string(VELK_SOURCE_DIR) + "/docs/" + c.file;
        PixelImage img = env.shot(path);
        // Fatal, because the pixel checks below read from the image.
        ASSERT_FALSE(img.empty());
        // The tier bar's fill: yellow near its left end, dark past the filled share.
        EXPECT_TRUE(near_rgb(img.at(20, 19), UIUtils::YELLOW, 0.15)) << c.file;
        EXPECT_LT(img.at(img.width - 20, 19).r, 0.4) << c.file;
        // The hit-point bar: red at its left, dark past 70 %.
        const Color hp = img.at(20, 75);
        EXPECT_GT(hp.r, 0.6) << c.file;
        EXPECT_LT(hp.g, 0.35) << c.file;
        // With the player at 70 %, x = 190 has to lie in the empty part of the bar. A change to
        // the bar's width or left edge means choosing new sample points.
        EXPECT_LT(img.at(190, 75).r, 0.4) << c.file;
        EXPECT_EQ(hud.tier_label->text, c.boss ? "BOSS: Jupiter" : "Tier " + std::to_string(c.tier)) << c.file;
    }
}

TEST(HudScreenshots, AWideDesktopWindow) {
    HudEnv env;
    env.save().endergy_ever_collected = true;
    env.save().endergy = 98765.0;
    // Resized before the run is opened, so the HUD is built for the wide window from the start.
    env.services->get<Display>().resize(1600, 900);
    RunScene& scene = env.open();
    Hud& hud = env.hud();
    GameManager& gm = env.gm();
    gm.player_invincible = true;
    gm.current_max_tier = 8;
    scene._on_tier_advanced(8);
    gm.tier_kill_progress = double(gm.get_kills_to_advance()) * 0.4;
    gm.gold = 50000;
    gm.player_current_hp = gm.player_max_hp * 0.5;
    gm.tier_advanced.emit(8);
    hud._update_all();
    scene.pending_spawns = 60;
    env.step(60);
    const Vec2 vis = env.services->get<Display>().visible_size();
    // Guards the layout checks below: on a narrower visible area they would not be testing the
    // wide arrangement.
    ASSERT_GE(vis.x, 1100.0);
    // Matter and endergy share one row, halves of the screen; the sidebars sit at the quarters.
    EXPECT_DOUBLE_EQ(hud.gold_label->offset_top, hud.endergy_label->offset_top);
    EXPECT_DOUBLE_EQ(hud.endergy_label->anchor_left, 0.5);
    EXPECT_DOUBLE_EQ(hud.bestiary_panel->anchor_right, 0.25);
    EXPECT_DOUBLE_EQ(hud.bestiary_panel_prev->anchor_left, 0.75);
    PixelImage img = env.shot(std::string(VELK_SOURCE_DIR) + "/docs/hud-wide.png");
    ASSERT_FALSE(img.empty());
    // Sample points are given in layout units and scaled to image pixels. An image twice as wide
    // as the visible area would give sx = 2, and x = 20 would read pixel 40.
    const double sx = img.width / vis.x, sy = img.height / vis.y;
    EXPECT_TRUE(near_rgb(img.at(int(20 * sx), int(19 * sy)), UIUtils::YELLOW, 0.15));
    EXPECT_GT(img.at(int(20 * sx), int(75 * sy)).r, 0.6);
    // Hit points are at half here, so x = 190 again falls past the filled share.
    EXPECT_LT(img.at(int(190 * sx), int(75 * sy)).r, 0.4);
}
