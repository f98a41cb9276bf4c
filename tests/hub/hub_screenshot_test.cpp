// Headless pictures of the hub, kept in docs/: a fresh entity tab, the run-mode popup with the
// level picker, the rename popup with an error and the first-name popup.
#include <gtest/gtest.h>

#include <cmath>

#include "hub/hub_fixture.h"
#include "hub/name_popup.h"
#include "hub/run_mode_popup.h"
#include "ui/ui_utils.h"

using namespace velk;
using velk::test::HubEnv;

namespace {
bool near_rgb(Color a, Color b, double tol) {
    return std::abs(a.r - b.r) < tol && std::abs(a.g - b.g) < tol && std::abs(a.b - b.b) < tol;
}
int count_near(const PixelImage& img, Rect r, Color c, double tol) {
    int n = 0;
    for (int y = int(r.position.y); y < int(r.position.y + r.size.y); ++y)
        for (int x = int(r.position.x); x < int(r.position.x + r.size.x); ++x)
            if (near_rgb(img.at(x, y), c, tol)) ++n;
    return n;
}
std::string doc(const char* name) { return std::string(VELK_SOURCE_DIR) + "/docs/" + name; }
}  // namespace

TEST(HubScreenshots, AFreshEntityTab) {
    HubEnv env;
    env.save().player_name = "";
    HubScreen& hub = env.open();
    env.step(3);
    PixelImage img = env.shot(doc("hub-entity.png"));
    ASSERT_FALSE(img.empty());
    // The figure's body in yellow in the middle, its glow fainter around it.
    const Vec2 c = hub._player_center;
    EXPECT_TRUE(near_rgb(img.at(int(c.x), int(c.y)), UIUtils::YELLOW, 0.05));
    const Color glow = img.at(int(c.x + 42), int(c.y));
    EXPECT_GT(glow.r, glow.b + 0.1);
    EXPECT_LT(glow.r, 0.8);
    // The Play button and the tab bar with the entity tab's yellow border.
    const Rect play = static_cast<Control*>(hub.find_child("PlayBtn"))->global_rect();
    EXPECT_GT(count_near(img, play, UIUtils::LIGHT_TEXT, 0.1), 30) << "PLAY is written";
    const Rect tab = hub._tab_buttons[0]->global_rect();
    EXPECT_TRUE(near_rgb(img.at(int(tab.position.x + 1), int(tab.position.y + tab.size.y / 2)),
                         UIUtils::YELLOW, 0.1));
    // The title's yellow letters above the figure.
    EXPECT_GT(count_near(img, {150, 110, 240, 80}, UIUtils::YELLOW, 0.12), 500);
}

TEST(HubScreenshots, TheRunModePopupWithTheLevelPicker) {
    HubEnv env;
    env.save().simulations_completed = 6;
    env.save().hell_max_unlocked = 13;
    env.save().hell_level = 4;
    HubScreen& hub = env.open();
    hub._show_sim_mode_popup();
    env.step(2);
    PixelImage img = env.shot(doc("hub-run-mode.png"));
    ASSERT_FALSE(img.empty());
    auto* popup = dynamic_cast<RunModePopup*>(hub.popup()->find_child("RunModePopup"));
    ASSERT_NE(popup, nullptr);
    // The current choice, Hell IV, wears the selected look: its yellow border.
    Button* marked = popup->button_for({hub::ModePickKind::HellGrid, 4});
    ASSERT_EQ(popup->highlighted(), marked);
    const Rect r = marked->global_rect();
    EXPECT_TRUE(near_rgb(img.at(int(r.position.x + r.size.x / 2), int(r.position.y)), UIUtils::YELLOW, 0.1));
    const Rect other = popup->button_for({hub::ModePickKind::HellGrid, 3})->global_rect();
    EXPECT_FALSE(near_rgb(img.at(int(other.position.x + other.size.x / 2), int(other.position.y)),
                          UIUtils::YELLOW, 0.2));
    // Every grid button stays inside the screen and the picker shows its level.
    for (int64_t level = 1; level <= 12; ++level) {
        const Rect b = popup->button_for({hub::ModePickKind::HellGrid, level})->global_rect();
        EXPECT_GE(b.position.x, 0);
        EXPECT_LE(b.position.x + b.size.x, 540);
    }
    EXPECT_EQ(popup->picker_label()->text, "Hell 13");
}

TEST(HubScreenshots, TheRenamePopupWithAnError) {
    HubEnv env;
    env.save().player_name = "Bob";
    env.save().endergy = 5000;
    HubScreen& hub = env.open();
    hub._show_rename_popup();
    env.step();
    hub._name_popup->field()->set_text("N4zi");
    hub._name_popup->submit();
    env.step(2);
    PixelImage img = env.shot(doc("hub-rename.png"));
    ASSERT_FALSE(img.empty());
    Label* error = hub._name_popup->error_label();
    EXPECT_EQ(error->text, "Name not allowed");
    const Rect er = error->global_rect();
    EXPECT_GT(count_near(img, er, error->font_color, 0.15), 20) << "the error is drawn";
    // The field's yellow bottom line.
    const Rect f = hub._name_popup->field()->global_rect();
    EXPECT_TRUE(near_rgb(img.at(int(f.position.x + f.size.x / 2), int(f.position.y + f.size.y - 1)),
                         UIUtils::YELLOW, 0.1));
}

TEST(HubScreenshots, TheFirstNamePopup) {
    HubEnv env;
    env.save().player_name = "";
    HubScreen& hub = env.open();
    hub._on_play();
    env.step(2);
    PixelImage img = env.shot(doc("hub-first-name.png"));
    ASSERT_FALSE(img.empty());
    ASSERT_TRUE(hub._name_popup);
    // The dark layer over the hub: the figure's yellow is dimmed to near black.
    const Vec2 c = hub._player_center;
    const Color under = img.at(int(c.x), int(c.y) + 200);
    EXPECT_LT(under.r, 0.3);
    const Rect ok = hub._name_popup->confirm_button()->global_rect();
    EXPECT_GT(count_near(img, ok, UIUtils::LIGHT_TEXT, 0.1), 20) << "Confirm is written";
}
