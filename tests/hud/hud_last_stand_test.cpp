// The HUD of a last stand over the real run: the stand's name, the absolute label, the hidden
// counters, and the intro of a fresh stand, dismissed once by a touch, a mouse, a pad or a key.
#include <gtest/gtest.h>

#include <cmath>

#include "hud/hud_input_helpers.h"
#include "hud/run_overlays.h"
#include "ui/pad_input.h"
#include "ui/ui_utils.h"

using namespace velk;
using velk::test::HudEnv;

namespace {
// Opens the real run scene in last-stand mode and checks the HUD there: the stand's name, hidden
// counters, running total, intro and end screen. StandRun writes the mode and tier into the save
// and connects its counter to the intro signal before the scene opens; the tests then drive time,
// input and signals and read the HUD's nodes. The count in intro_done tells a dismissed intro from
// one that merely disappeared. Tests build their own StandRun, so no run state passes between
// them.
struct StandRun : HudEnv {
    int intro_done = 0;
    explicit StandRun(int64_t stand_tier = 1, bool resume = false) {
        save().last_stand_mode = true;
        save().stand_tier = stand_tier;
        gm().last_stand_intro_done.connect([this] { ++intro_done; });
        if (resume) {
            save().has_played = true;
            gm().resuming_run = true;
            tree.change_scene_now(RUN_SCENE_PATH);
            hud().auto_pick = true;
            step();
        } else {
            open();
        }
        gm().player_invincible = true;
    }
    Label* line(const char* name) {
        // Null once the intro is gone, so a caller must know the overlay is still up before using
        // the result. The cast to Label is unchecked: the name has to be that of a label under
        // Lines.
        Control* o = hud().last_stand_intro().get();
        return o ? static_cast<Label*>(o->get_node(std::string("Lines/") + name)) : nullptr;
    }
};

using Send = std::function<void(StandRun&)>;
void send_key(StandRun& r, KeyCode k) {
    test::key_tap(r, k);
}
}  // namespace

TEST(HudLastStand, TheStandsNameAndTheCountersItDrops) {
    struct Case {
        int64_t tier;
        const char* name;
        const char* caption;
    };
    const Case cases[] = {{1, "End of the Universe", "Last Stand 1"},
                          {2, "End of Time", "Final Stand 1"},
                          {3, "End of Everything", "Ultimate Stand 1"},
                          {7, "End of the Universe", ""}};
    for (const Case& c : cases) {
        StandRun r(c.tier);
        Hud& h = r.hud();
        SCOPED_TRACE(c.tier);
        EXPECT_EQ(h._reality_label->text, c.name);
        EXPECT_TRUE(h._reality_label->is_visible());
        EXPECT_NEAR(h._reality_label->font_color.g, UIUtils::YELLOW.g, 0.01);
        // Wrapped in std::string so that the contents are compared; comparing the two char
        // pointers would test addresses.
        if (std::string(c.caption) != "") {
            EXPECT_EQ(h.tier_label->text, c.caption);
        }
        EXPECT_FALSE(h.gold_label->is_visible());
        EXPECT_FALSE(h.endergy_label->is_visible());
        EXPECT_FALSE(h.bestiary_panel_prev->is_visible());
        // The matter counter stays hidden and unchanged.
        const std::string gold = h.gold_label->text;
        // The field is changed and the signal sent by hand, so a counter that still followed the
        // matter would rewrite its text. Comparing with the text saved before catches that even
        // while the label is hidden.
        r.gm().gold += 500;
        r.gm().gold_changed.emit();
        EXPECT_FALSE(h.gold_label->is_visible());
        EXPECT_EQ(h.gold_label->text, gold);
    }
}

TEST(HudLastStand, TheAbsoluteLabelShowsTheWholeRunningTotal) {
    StandRun r;
    Hud& h = r.hud();
    ASSERT_NE(h._absolute_label, nullptr);
    EXPECT_EQ(h._absolute_label->text, "Absolute : 0");
    EXPECT_DOUBLE_EQ(h._absolute_label->offset_top, -86);
    EXPECT_DOUBLE_EQ(h._absolute_label->offset_bottom, -58);
    // The label drops the fraction, so 12.9 reads 12. The 5.0 carried by the signal only prompts
    // the refresh: a label that added it up would read 5 or 17.
    r.gm().last_stand_absolute_gained = 12.9;
    r.gm().last_stand_absolute_awarded.emit(5.0);  // the award itself is not shown
    EXPECT_EQ(h._absolute_label->text, "Absolute : 12");
    // No such label outside a stand.
    HudEnv plain;
    plain.open();
    EXPECT_EQ(plain.hud()._absolute_label, nullptr);
    EXPECT_FALSE(plain.hud().last_stand_intro().valid());
}

TEST(HudLastStand, AResumedStandHasNoIntroAndStartsFromItsRestoredTotal) {
    {
        StandRun first;
        first.gm().last_stand_absolute_gained = 340.0;
        first.gm().save_run_state();
        first.save().flush();
        ASSERT_TRUE(first.save().has_run_save());
        // The same profile, resumed.
        first.gm().resuming_run = true;
        first.tree.change_scene_now(RUN_SCENE_PATH);
        first.step();
        // Fetched after the scene change, because that builds a new HUD; a reference taken from
        // the first scene would point at the old one.
        Hud& h = first.hud();
        EXPECT_FALSE(h.last_stand_intro().valid());
        EXPECT_EQ(h._absolute_label->text, "Absolute : 340");
        first.run_for(0.5);
        // Only the fresh stand's intro was ever dismissed here: none.
        EXPECT_EQ(first.intro_done, 0);
    }
}

TEST(HudLastStand, TheIntroFadesInItsTwoLinesOverADarkScreenWithoutPausing) {
    StandRun r;
    Hud& h = r.hud();
    ASSERT_TRUE(h.last_stand_intro().valid());
    EXPECT_FALSE(r.tree.is_paused());
    EXPECT_EQ(h.last_stand_intro()->z_index(), 200);
    EXPECT_EQ(r.line("First")->text, "You are now the only thing that exists.");
    EXPECT_EQ(r.line("Second")->text,
              "At the end of the universe,\nthere is something knocking on the door.");
    struct Moment {
        double at;
        double first, second;
    };
    // Times count from the opening, and the loop runs just the difference to the previous row:
    // 0.4, 0.6, 0.5, then 0.7 s. The second line is still unseen at 1.0, when the first is full,
    // so the fades follow one another.
    const Moment moments[] = {{0.4, 0.5, 0.0}, {1.0, 1.0, 0.0}, {1.5, 1.0, 0.5}, {2.2, 1.0, 1.0}};
    double now = 0;
    for (const Moment& m : moments) {
        r.run_for(m.at - now);
        now = m.at;
        EXPECT_NEAR(r.line("First")->modulate.a, m.first, 0.05) << m.at;
        EXPECT_NEAR(r.line("Second")->modulate.a, m.second, 0.05) << m.at;
    }
    // The stand waits: no enrage clock before the intro is done.
    EXPECT_DOUBLE_EQ(r.scene().tier_timer, 0.0);
    // Both fades are over by now, yet nothing was sent: the intro does not end with its fades but
    // waits for an input.
    EXPECT_EQ(r.intro_done, 0);
}

TEST(HudLastStand, EachDeviceDismissesTheIntroOnceAndAtAnyMoment) {
    struct Case {
        const char* device;
        Send send;
        bool dismisses;
    };
    // Twelve inputs, each tried at two moments in a fresh run. The last four must leave the intro
    // up: B, a letter key, a key repeat, and A while the pad is switched off.
    const Case cases[] = {
        {"a touch",
         [](StandRun& r) {
             r.touch({100, 700}, {100, 700});
         },
         true},
        {"a mouse button",
         [](StandRun& r) {
             r.input().dispatch(InputEvent::mouse_button({300, 200}, true));
             r.input().dispatch(InputEvent::mouse_button({300, 200}, false));
         },
         true},
        {"the pad's A", [](StandRun& r) { test::pad_press(r, PadButton::A); }, true},
        {"the pad's Start", [](StandRun& r) { test::pad_press(r, PadButton::Start); }, true},
        {"Space", [](StandRun& r) { send_key(r, keys::SPACE); }, true},
        {"Enter", [](StandRun& r) { send_key(r, keys::RETURN); }, true},
        {"keypad Enter", [](StandRun& r) { send_key(r, keys::KP_ENTER); }, true},
        {"Escape", [](StandRun& r) { send_key(r, keys::ESCAPE); }, true},
        {"the pad's B", [](StandRun& r) { test::pad_press(r, PadButton::B); }, false},
        {"the key E", [](StandRun& r) { send_key(r, 'e'); }, false},
        {"a held Space's repeat", [](StandRun& r) { test::key_event(r, keys::SPACE, true, true); },
         false},
        {"the pad's A with the pad option off",
         [](StandRun& r) {
             r.services->get<PadInput>().set_enabled(false);
             test::pad_press(r, PadButton::A);
         },
         false},
    };
    for (const Case& c : cases) {
        for (double at : {0.2, 2.5}) {  // during the first fade, and once both lines show
            SCOPED_TRACE(testing::Message() << c.device << " at " << at);
            StandRun r;
            r.run_for(at);
            ASSERT_TRUE(r.hud().last_stand_intro().valid());
            // Both are taken before the input, since the HUD's own reference is empty after a
            // dismissal. The copied reference then tells whether the node itself is gone, and the
            // shared pointer keeps the fade readable after its overlay.
            NodeRef<LastStandIntro> overlay = r.hud().last_stand_intro();
            const std::shared_ptr<Tween> fade = overlay->fade();
            c.send(r);
            EXPECT_EQ(r.intro_done, c.dismisses ? 1 : 0);
            EXPECT_EQ(r.hud().last_stand_intro().valid(), !c.dismisses);
            if (!c.dismisses) continue;
            // Later presses find no intro; the character screen does not open under Escape.
            c.send(r);
            r.touch({100, 700}, {100, 700});
            r.step(3);
            EXPECT_EQ(r.intro_done, 1);
            EXPECT_FALSE(overlay.valid());
            EXPECT_FALSE(r.scene()._ls_intro_active);
            if (at < 1.0) {
                // Dismissed during the first fade: the second line never showed.
                EXPECT_FALSE(fade->is_running());
            }
        }
    }
}

TEST(HudLastStandScreenshot, TheIntroOverTheDarkField) {
    StandRun r;
    r.run_for(2.5);
    ASSERT_TRUE(r.hud().last_stand_intro().valid());
    PixelImage img = r.shot(std::string(VELK_SOURCE_DIR) + "/docs/hud-last-stand-intro.png");
    ASSERT_FALSE(img.empty());
    // Positions below are written for a 540 by 960 screen and scaled to the picture: in one 1080
    // wide, x 20 becomes pixel 40.
    const double sx = img.width / 540.0, sy = img.height / 960.0;
    // Dark all over, with white text in the middle band and none near the top and bottom.
    EXPECT_LT(img.at(int(20 * sx), int(300 * sy)).r, 0.1);
    // Counts the pixel rows between two heights that hold at least one near-white pixel. All three
    // channels must pass 0.8, so strongly coloured text is not taken for white, and the break
    // counts a row once however many pixels match.
    auto bright_rows = [&](double y0, double y1) {
        int rows = 0;
        for (int y = int(y0 * sy); y < int(y1 * sy); ++y)
            for (int x = 0; x < img.width; ++x)
                if (img.at(x, y).r > 0.8 && img.at(x, y).g > 0.8 && img.at(x, y).b > 0.8) {
                    ++rows;
                    break;
                }
        return rows;
    };
    EXPECT_GT(bright_rows(380, 580), 20);
    EXPECT_EQ(bright_rows(120, 300), 0);
    EXPECT_EQ(bright_rows(650, 780), 0);
}

TEST(HudLastStand, AStandThatEndsUnderItsIntroShowsItsEndScreenAlone) {
    StandRun r;
    Hud& h = r.hud();
    ASSERT_TRUE(h.last_stand_intro().valid());
    // The run ends while the intro is up. One frame later the intro must be gone with its signal
    // unsent, and the Escape that follows, a key that dismisses a live intro, must find nothing to
    // dismiss.
    h._quit_run();
    r.step();
    EXPECT_FALSE(h.last_stand_intro().valid());
    EXPECT_TRUE(h.game_over_overlay().valid());
    EXPECT_EQ(r.intro_done, 0);  // the stand never started: nothing is sent
    test::key_tap(r, keys::ESCAPE);
    EXPECT_EQ(r.intro_done, 0);
}
