// Headless pictures of the HUD over a run at three tiers and during a boss fight with both
// bestiary sidebars, kept in docs/.
#include <gtest/gtest.h>

#include "hud/hud_fixture.h"
#include "support/color_near.h"
#include "ui/ui_utils.h"

using namespace velk;
using velk::test::HudEnv;

namespace {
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
    const Case cases[] = {{1, Path::NONE, false, "hud-tier1.png"},
                          {12, Path::MER, false, "hud-tier12.png"},
                          {26, Path::NONE, false, "hud-tier26.png"},
                          {19, Path::NONE, true, "hud-bestiary.png"}};
    for (const Case& c : cases) {
        HudEnv env;
        SaveManager& save = env.save();
        save.endergy_ever_collected = true;
        save.endergy = 123456.0;
        save.endergy_upgrades_unlocked = c.tier >= 12;
        save.last_stand_ever_played = c.tier >= 26;
        save.show_clock = true;
        save.hud_advanced_stats = c.tier == 26;
        RunScene& scene = env.open();
        Hud& hud = env.hud();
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
        gm.tier_kill_progress = double(gm.get_kills_to_advance()) * 0.6;
        gm.gold = 1234.0 * double(c.tier * c.tier);
        gm.player_level = 3 * c.tier;
        gm.player_current_hp = gm.player_max_hp * 0.7;
        if (c.boss) {
            gm.boss_active = true;
            gm.boss_max_hp = 1000;
            gm.boss_current_hp = 640;
        }
        gm.tier_advanced.emit(c.tier);
        gm.attack_chosen.emit();
        hud._update_all();
        scene.pending_spawns = 60;
        env.step(90);
        const std::string path = std::string(VELK_SOURCE_DIR) + "/docs/" + c.file;
        PixelImage img = env.shot(path);
        ASSERT_FALSE(img.empty());
        // The tier bar's fill: yellow near its left end, dark past the filled share.
        EXPECT_TRUE(near_rgb(img.at(20, 19), UIUtils::YELLOW, 0.15)) << c.file;
        EXPECT_LT(img.at(img.width - 20, 19).r, 0.4) << c.file;
        // The hit-point bar: red at its left, dark past 70 %.
        const Color hp = img.at(20, 75);
        EXPECT_GT(hp.r, 0.6) << c.file;
        EXPECT_LT(hp.g, 0.35) << c.file;
        EXPECT_LT(img.at(190, 75).r, 0.4) << c.file;
        EXPECT_EQ(hud.tier_label->text, c.boss ? "BOSS: Jupiter" : "Tier " + std::to_string(c.tier)) << c.file;
    }
}
