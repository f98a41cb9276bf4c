// Headless pictures of the run HUD's popups, kept in docs/: two loot popups over a run with the
// set bar, and the exchange popup over the shop with the menu bar beneath it.
#include <gtest/gtest.h>

#include "hud/hud_fixture.h"
#include "hud/hud_popups.h"
#include "menus/menu_host.h"
#include "ui/ui_utils.h"

using namespace velk;
using velk::test::HudEnv;

namespace {
bool near_rgb(Color a, Color b, double tol) {
    return std::abs(a.r - b.r) < tol && std::abs(a.g - b.g) < tol && std::abs(a.b - b.b) < tol;
}
// How many pixels of the rectangle are within `tol` of `c`.
int count_near(const PixelImage& img, Rect r, Color c, double tol) {
    int n = 0;
    for (int y = int(r.position.y); y < int(r.position.y + r.size.y); ++y)
        for (int x = int(r.position.x); x < int(r.position.x + r.size.x); ++x)
            if (near_rgb(img.at(x, y), c, tol)) ++n;
    return n;
}

// What the exchange popup's own screen draws, for the picture: a panel consuming the taps
// around it, with a title, a line and a close button.
class ExchangeStandIn : public OverlayMenu {
public:
    ExchangeStandIn() : OverlayMenu("ExchangeStandIn") {
        mouse_filter = MouseFilter::Stop;
        auto* dim = add<ColorRect>(Color{0, 0, 0, 0.6}, "Dim");
        dim->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
        auto* panel = add<PanelContainer>("Panel");
        panel->style.bg_color = {0.12, 0.12, 0.12, 0.97};
        panel->style.set_corner_radius_all(10);
        panel->style.set_border_width_all(2);
        panel->style.border_color = UIUtils::YELLOW;
        panel->style.set_content_margin_all(18);
        panel->anchor_left = panel->anchor_right = 0.5;
        panel->anchor_top = panel->anchor_bottom = 0.5;
        panel->offset_left = -150;
        panel->offset_right = 150;
        panel->offset_top = -72;
        panel->offset_bottom = 72;
        auto* col = panel->add<VBoxContainer>("Column");
        col->separation = 12;
        auto* title = col->add<Label>("Matter -> Endergy", "Title");
        title->font_size = 20;
        title->font_color = UIUtils::YELLOW;
        title->horizontal_alignment = HAlign::Center;
        auto* line = col->add<Label>("10T Matter for 5% of the base", "Line");
        line->font_size = 14;
        line->font_color = UIUtils::LIGHT_TEXT;
        line->horizontal_alignment = HAlign::Center;
        auto* close = col->add<Button>("OK", "Close");
        close->custom_minimum_size = {120, 40};
        close->size_flags_horizontal = SIZE_SHRINK_CENTER;
        UIUtils::apply_button_style(close);
    }
};

// The shop underneath: a full-screen dark page with its heading.
class ShopStandIn : public OverlayMenu {
public:
    ShopStandIn() : OverlayMenu("ShopStandIn") {
        auto* bg = add<ColorRect>(Color{0.06, 0.07, 0.1, 0.97}, "Bg");
        bg->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
        auto* head = add<Label>("UPGRADE SHOP", "Heading");
        head->font_size = 26;
        head->font_color = UIUtils::YELLOW;
        head->horizontal_alignment = HAlign::Center;
        head->anchor_right = 1;
        head->offset_top = 130;
        head->offset_bottom = 170;
    }
};
}  // namespace

TEST(HudPopupScreenshots, TwoLootPopupsOverTheRunWithTheSetBar) {
    HudEnv env;
    SaveManager& save = env.save();
    save.sets_unlocked = true;
    save.max_sets = 3;
    save._init_sets();
    save.simulations_completed = 2;
    RunScene& scene = env.open();
    Hud& hud = env.hud();
    GameManager& gm = env.gm();
    gm.player_invincible = true;
    scene.pending_spawns = 30;
    env.step(60);
    EquipmentRef coeur;
    for (const auto& [id, item] : gm._all_equipment)
        if (item && item->slot_type == SlotType::COEUR && !item->is_eternal) {
            coeur = item;
            break;
        }
    ASSERT_TRUE(coeur);
    gm.collect_equipment(coeur);
    env.step(30);
    gm.equipment_duplicate_matter.emit(coeur, {4820.0, 1350.0});
    hud.show_enrage_warning();
    hud.show_pickup_bonus("+5% DMG");
    env.step(20);
    PixelImage img = env.shot(std::string(VELK_SOURCE_DIR) + "/docs/hud-loot-popup.png");
    ASSERT_FALSE(img.empty());
    ASSERT_EQ(hud.loot_popups.size(), 2u);
    // Each popup: a dark panel 280 wide, centred, with its yellow name line.
    // The older one, of four description lines, grows upward from its place and the newer one
    // starts above it: no overlap.
    const Rect older = hud.loot_popups[0]->global_rect(), newer = hud.loot_popups[1]->global_rect();
    EXPECT_NEAR(older.position.y + older.size.y, 960 - 260, 0.5);
    EXPECT_LE(newer.position.y + newer.size.y, older.position.y);
    for (const Rect& r : {older, newer}) {
        EXPECT_NEAR(r.position.x, 130, 0.5);
        EXPECT_NEAR(r.size.x, 280, 0.5);
        const Rect lower_left{r.position.x + 3, r.position.y + r.size.y - 10, 6, 6};
        EXPECT_GT(count_near(img, lower_left, {0.08, 0.08, 0.08, 1}, 0.08), 20);
        const Rect name_line{r.position.x + 60, r.position.y + 6, 150, 18};
        EXPECT_GT(count_near(img, name_line, UIUtils::YELLOW, 0.15), 10);
    }
    // The set bar: the active set's yellow border, the others grey.
    Button* first = nullptr;
    for (Control* c : child_controls(hud._ingame_set_bar.get()))
        if (auto* b = dynamic_cast<Button*>(c); b && !first) first = b;
    ASSERT_NE(first, nullptr);
    const Rect r = first->global_rect();
    EXPECT_TRUE(near_rgb(img.at(int(r.position.x), int(r.position.y + 13)), UIUtils::YELLOW, 0.15));
    const Color other = img.at(int(r.position.x + 78 + 4), int(r.position.y + 4));
    EXPECT_NEAR(other.r, 0.45, 0.08);
    EXPECT_NEAR(other.g, other.b, 0.03);
    // The toast in yellow above the centre, the warning in near-black with its grey rim.
    EXPECT_GT(count_near(img, {170, 280, 200, 40}, UIUtils::YELLOW, 0.12), 40);
    EXPECT_GT(count_near(img, {170, 360, 200, 30}, {0.5, 0.5, 0.5, 1}, 0.08), 20);
}

TEST(HudPopupScreenshots, TheAbilityAndRatingPopups) {
    struct Case {
        const char* file;
        bool rate;
    };
    for (const Case& c : {Case{"hud-ability-popup.png", false}, Case{"hud-rate-popup.png", true}}) {
        SCOPED_TRACE(c.file);
        HudEnv env;
        RunScene& scene = env.open();
        Hud& hud = env.hud();
        hud.auto_pick = false;
        env.gm().player_invincible = true;
        scene.pending_spawns = 30;
        env.step(30);
        if (c.rate)
            env.gm().rate_popup_requested.emit();
        else
            env.gm().boss_ability_unlocked.emit(
                "DASH", "Double tap anywhere to dash through the creatures.");
        env.run_for(1.7);
        ASSERT_TRUE(env.tree.is_paused());
        PixelImage img = env.shot(std::string(VELK_SOURCE_DIR) + "/docs/" + c.file);
        ASSERT_FALSE(img.empty());
        Control* popup = c.rate ? hud.rate_popup().get() : hud.kept_popups().back();
        ASSERT_NE(popup, nullptr);
        const auto* card = dynamic_cast<const Control*>(popup->find_child("Card", true));
        ASSERT_NE(card, nullptr);
        const Rect r = card->global_rect();
        EXPECT_GE(r.size.x, c.rate ? 290 : 280);
        // The yellow rim, the dark card, the dimmed field around it.
        EXPECT_TRUE(near_rgb(img.at(int(r.position.x + r.size.x / 2), int(r.position.y)),
                             UIUtils::YELLOW, 0.15));
        EXPECT_TRUE(near_rgb(img.at(int(r.position.x + 6), int(r.position.y + r.size.y / 2)),
                             {0.12, 0.12, 0.12, 1}, 0.04));
        // The tier bar's yellow fill, seen through the 70 % black.
        const Color bar = img.at(20, 19);
        EXPECT_LT(bar.r, 0.4);
        EXPECT_GT(bar.r, 0.2);
        // The title in yellow inside the card's upper half.
        EXPECT_GT(count_near(img, {r.position.x + 20, r.position.y, r.size.x - 40, r.size.y / 2},
                             UIUtils::YELLOW, 0.12),
                  40);
    }
}

TEST(HudPopupScreenshots, TheExchangePopupOverTheShopAboveTheMenuBar) {
    HudEnv env;
    env.save().endergy_upgrades_unlocked = true;
    env.save().gold = 1.2e13;
    env.save().endergy = 98765;
    env.open();
    Hud& hud = env.hud();
    env.gm().player_invincible = true;
    hud.set_menu_factory(MENU_SHOP, [] { return std::make_unique<ShopStandIn>(); });
    hud.endergy_purchase_factory = [] { return std::make_unique<ExchangeStandIn>(); };
    hud._build_nav_bar();
    hud._nav_toggle_velk();
    env.step(5);
    PixelImage before = env.shot(std::string(VELK_BINARY_DIR) + "/exchange-before.png");
    hud.shop_overlay()->endergy_purchase_requested.emit();
    env.step(5);
    PixelImage img = env.shot(std::string(VELK_SOURCE_DIR) + "/docs/hud-exchange-popup.png");
    ASSERT_FALSE(img.empty());
    ASSERT_TRUE((hud.menus().exchange_popup() != nullptr));
    // The popup's panel in the middle with its yellow rim; the menu bar under its dimmer.
    EXPECT_TRUE(near_rgb(img.at(270, 480 - 71), UIUtils::YELLOW, 0.15));
    EXPECT_TRUE(near_rgb(img.at(200, 480), {0.12, 0.12, 0.12, 1}, 0.05));
    const Rect nav = hud._nav_velk_btn->global_rect();
    const Color lit = before.at(int(nav.position.x + 4), int(nav.position.y + nav.size.y / 2));
    const Color dimmed = img.at(int(nav.position.x + 4), int(nav.position.y + nav.size.y / 2));
    EXPECT_LT(dimmed.r, lit.r * 0.6) << "the menu bar (100) lies under the popup (120)";
}
