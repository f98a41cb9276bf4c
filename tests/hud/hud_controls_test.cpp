// The top row's reality label, the safe-area shift, the speedrun clock and its time-up overlay,
// the controls choice of a touch device's first run, and the ability bars and buttons, over the
// real HUD and run.
#include <gtest/gtest.h>

#include <cmath>

#include "hud/attack_choice_screen.h"
#include "hud/end_screen.h"
#include "hud/hud_input_helpers.h"
#include "hud/tier_bonus_screen.h"
#include "hud/run_overlays.h"
#include "online/speedrun.h"
#include "rules/meta_rules.h"
#include "run/player.h"
#include "ui/pad_glyph.h"
#include "ui/pad_input.h"
#include "ui/ui_utils.h"

using namespace velk;
using velk::test::HudEnv;

namespace {
// Alpha is not compared and the limit itself fails: with tol 0.01 a channel may differ by less
// than 0.01. Label colours use that tight limit, while pixels read from a screenshot get 0.2 or
// more.
bool near_rgb(Color a, Color b, double tol) {
    return std::abs(a.r - b.r) < tol && std::abs(a.g - b.g) < tol && std::abs(a.b - b.b) < tol;
}

// Layout runs first so that the rectangle is current even for a button made or moved since the
// last frame; without it a tap could land on an old place. The control must not be null.
Vec2 centre_of(HudEnv& env, const Control* c) {
    env.gui().layout();
    const Rect r = c->global_rect();
    return r.position + r.size * 0.5;
}

// Press and release go out at the same point with no frame between them, so game time stands still
// during a tap and the caller can check the result at once.
void tap(HudEnv& env, Vec2 p, int finger = 0) {
    env.input().dispatch(InputEvent::touch(finger, p, true));
    env.input().dispatch(InputEvent::touch(finger, p, false));
}

// Looks at direct children only and leaves out nodes queued for deletion, which stay in the list
// for a while after they are closed. A count of 1 therefore means one live overlay.
int children_named(const Node& n, const std::string& name) {
    int k = 0;
    for (const auto& c : n.children())
        if (c->name() == name && !c->is_queued_for_deletion()) ++k;
    return k;
}

// A speedrun whose hour ends `left` seconds from now.
void speedrun_ends_in(HudEnv& env, double left) {
    Speedrun& sr = env.services->get<Speedrun>();
    // The whole record is replaced, so a later call in the same test moves the end and nothing of
    // the earlier one remains.
    sr.meta = Json::object();
    sr.meta["week"] = sr.current_week();
    // A negative value puts the end in the past: -5 makes an hour that ran out five seconds ago.
    sr.meta["ends_at"] = sr.now() + left;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Reality label and safe area

TEST(HudRealityLabel, FirstTextByTheWorldTheRunPlaysIn) {
    // The label has a fixed order of precedence: a hell level wins over simulation mode, and only
    // without both does the number of completed simulations choose the text.
    struct Case {
        int64_t hell;
        bool simulation;
        int64_t sims;
        const char* text;  // "" : hidden
    };
    // The first row sets all three values and still reads "Hell II". Among plain runs, 1 gives
    // "Reality" without a number, 2 and 3 carry theirs, 4 and above share "World", and 0 leaves
    // the label empty and hidden.
    const Case cases[] = {
        {2, true, 5, "Hell II"},    {1, false, 0, "Hell"},    {0, true, 5, "Simulation"},
        {0, false, 4, "World"},     {0, false, 7, "World"},   {0, false, 3, "Reality 3"},
        {0, false, 2, "Reality 2"}, {0, false, 1, "Reality"}, {0, false, 0, ""}};
    for (const Case& c : cases) {
        // Each row gets its own environment, with the save filled in before open(), because the
        // text is checked right after opening without a step.
        HudEnv env;
        env.save().hell_level = c.hell;
        env.save().simulation_mode = c.simulation;
        env.save().simulations_completed = c.sims;
        env.open();
        Label* l = env.hud()._reality_label;
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->text, c.text) << c.hell << " " << c.sims;
        // The std::string makes this a comparison of contents; two plain char pointers would be
        // compared by address.
        EXPECT_EQ(l->is_visible(), std::string(c.text) != "") << c.text;
        EXPECT_TRUE(near_rgb(l->font_color, UIUtils::YELLOW, 0.01));
    }
}

TEST(HudRealityLabel, ASpecialEventGlitchesOnlyTheFirstThreeRealities) {
    struct Case {
        int64_t hell;
        bool simulation;
        int64_t sims;
        const char* after;
    };
    // A count of 1 to 3 is not enough by itself: the rows with simulation mode and hell level 3
    // both have a count of 2 and still keep their ordinary text.
    const Case cases[] = {{0, false, 1, "\"Reality\"\u2122 by Circle"},
                          {0, false, 2, "\"Reality\"\u2122 by StudIA"},
                          {0, false, 3, "\"Reality\"\u2122 by Kessan"},
                          {0, false, 4, "World"},
                          {0, true, 2, "Simulation"},
                          {3, false, 2, "Hell III"},
                          {0, false, 0, ""}};
    for (const Case& c : cases) {
        HudEnv env;
        env.save().hell_level = c.hell;
        env.save().simulation_mode = c.simulation;
        env.save().simulations_completed = c.sims;
        env.open();
        // No frame runs between the signal and the checks, so the handler has to change the label
        // within the emit itself.
        env.gm().special_event_started.emit();
        Label* l = env.hud()._reality_label;
        EXPECT_EQ(l->text, c.after) << c.sims;
        EXPECT_EQ(l->is_visible(), std::string(c.after) != "") << c.sims;
    }
}

TEST(HudSafeArea, TheTopRowMovesDownAndTheSidebarsStartLower) {
    // The zero offset gives the base layout and 30 proves the shift: the tier bar goes from 8..30
    // to 38..60 and the bestiary panels from 150 to 180, with every height kept.
    for (double offset : {0.0, 30.0}) {
        HudEnv env;
        env.save().safe_area_offset = offset;
        env.save().simulations_completed = 1;
        env.open();
        Hud& h = env.hud();
        SCOPED_TRACE(offset);
        EXPECT_DOUBLE_EQ(h.tier_bar->offset_top, 8 + offset);
        EXPECT_DOUBLE_EQ(h.tier_bar->offset_bottom, 30 + offset);
        EXPECT_DOUBLE_EQ(h.tier_label->offset_top, 8 + offset);
        EXPECT_DOUBLE_EQ(h._reality_label->offset_top, 8 + offset);
        EXPECT_DOUBLE_EQ(h._reality_label->offset_bottom, 30 + offset);
        EXPECT_DOUBLE_EQ(h.level_label->offset_top, 40 + offset);
        EXPECT_DOUBLE_EQ(h.bestiary_panel->offset_top, 150 + offset);
        EXPECT_DOUBLE_EQ(h.bestiary_panel_prev->offset_top, 150 + offset);
        // Mirror of the tier text: 400 wide, 45 in from the right edge.
        EXPECT_DOUBLE_EQ(h._reality_label->offset_right, -45);
        // With the right edge at -45 and a width of 400, the left edge sits at -445. The safe-area
        // offset must not touch these horizontal values.
        EXPECT_DOUBLE_EQ(h._reality_label->offset_right - h._reality_label->offset_left, 400);
    }
}

// ---------------------------------------------------------------------------------------------
// Speedrun clock

TEST(HudSpeedrunClock, BlinksInTheLastMinuteAndRoundsTheSecondsUp) {
    struct Case {
        double left;
        const char* clock;
        bool white;
    };
    // The clock rounds up, so 59.2 still reads "01:00" and 0.3 reads "00:01". White needs less
    // than a minute left and a fraction below one half: 30.3 is white, 30.7 is yellow, and 60.0 is
    // still too early. Minutes do not roll over into hours, hence "60:00".
    const Case cases[] = {{3600, "60:00", false}, {75.0, "01:15", false}, {60.0, "01:00", false},
                          {59.7, "01:00", false}, {59.4, "01:00", true},  {59.2, "01:00", true},
                          {30.3, "00:31", true},  {30.7, "00:31", false}, {0.3, "00:01", true}};
    HudEnv env;
    env.save().speedrun_active = true;
    speedrun_ends_in(env, 3600);
    env.open();
    Hud& h = env.hud();
    const std::string title = env.services->get<Speedrun>().title();
    // An empty title would let the text comparisons below pass without showing that the title is
    // in the label.
    ASSERT_FALSE(title.empty());
    for (const Case& c : cases) {
        speedrun_ends_in(env, c.left);
        // The update is called directly instead of through a frame, so the time left is the row's
        // value and not one frame less.
        h._update_speedrun_hud();
        EXPECT_EQ(h._reality_label->text, title + " " + c.clock) << c.left;
        EXPECT_EQ(h._speedrun_warning, c.white) << c.left;
        EXPECT_TRUE(near_rgb(h._reality_label->font_color,
                             c.white ? Color{1, 1, 1, 1} : UIUtils::YELLOW, 0.01))
            << c.left;
        EXPECT_TRUE(h._reality_label->is_visible());
    }
    // The last row left 0.3 seconds on the clock, so until here the hour has never been over, even
    // though the label already showed its final second.
    EXPECT_FALSE(h.time_up_overlay().valid());
    // At zero it is yellow again, and the hour is over.
    speedrun_ends_in(env, 0);
    h._update_speedrun_hud();
    EXPECT_EQ(h._reality_label->text, title + " 00:00");
    // Zero has no fraction and would be white by the pattern of the rows above; the blink
    // therefore has to stop at zero and not one half-second later.
    EXPECT_TRUE(near_rgb(h._reality_label->font_color, UIUtils::YELLOW, 0.01));
    EXPECT_TRUE(h.time_up_overlay().valid());
}

TEST(HudSpeedrunClock, TheHourEndsUnderAMenuAndOneTimeUpOverlayOpensAboveIt) {
    HudEnv env;
    env.save().speedrun_active = true;
    speedrun_ends_in(env, 3600);
    env.open();
    env.with_test_menus();
    Hud& h = env.hud();
    // Opens a menu that pauses the tree, which is the state the rest of the test needs: both the
    // clock and the check for the end must keep working under it.
    h._nav_toggle_entity();
    ASSERT_TRUE(env.tree.is_paused());
    speedrun_ends_in(env, 1.5);
    env.step();
    const std::string before = h._reality_label->text;
    // After the first frame about 1.48 s are left, shown as 2 seconds; 0.6 s later it is about
    // 0.88, shown as 1. The text has to differ, and the hour is not over yet.
    env.run_for(0.6);
    EXPECT_NE(h._reality_label->text, before) << "the clock counts on while paused";
    EXPECT_FALSE(h.time_up_overlay().valid());
    // One more second takes the time left to about -0.12, just past the end.
    env.run_for(1.0);
    ASSERT_TRUE(h.time_up_overlay().valid());
    EXPECT_EQ(h.time_up_overlay()->z_index(), 300);
    // The signal as well as the frame test: still one overlay.
    env.services->get<Speedrun>().time_up.emit();
    // Third trigger after the frame check and the signal. Each path may open the overlay, so the
    // handler itself must notice that one is already there.
    h._on_speedrun_time_up();
    env.step();
    EXPECT_EQ(children_named(h, "SpeedrunTimeUp"), 1);
    // The menu had paused the tree before the overlay came, and the repeated triggers must not
    // release that pause.
    EXPECT_TRUE(env.tree.is_paused());
}

TEST(HudSpeedrunClock, AnHourThatRanOutBeforeTheRunShowsTheOverlayAtStartUp) {
    HudEnv env;
    env.save().speedrun_active = true;
    speedrun_ends_in(env, -5);
    env.open();
    EXPECT_TRUE(env.hud().time_up_overlay().valid());
    EXPECT_TRUE(env.tree.is_paused());
    // Outside a speedrun nothing of it.
    HudEnv plain;
    // Here speedrun_active is left unset, so the handler has to check for a speedrun itself and
    // open nothing even when it is called directly.
    plain.open();
    plain.hud()._on_speedrun_time_up();
    EXPECT_FALSE(plain.hud().time_up_overlay().valid());
}

// "Back to my save" on the time-up overlay (Enter presses it) and the end screen's MENU (the
// pause menu's quit takes the same way): the pause holds until the switch to the hub, which
// clears it, so no field clock moves between the press and the new scene.
TEST(HudLeaving, TheFieldRunsNoFrameBetweenThePressAndTheHub) {
    // Both ways out share the same checks; only the screen that holds the pause and the means of
    // pressing its button differ.
    for (bool time_up : {true, false}) {
        SCOPED_TRACE(time_up ? "time-up overlay" : "end screen");
        HudEnv env;
        if (time_up) {
            env.save().speedrun_active = true;
            speedrun_ends_in(env, -5);
        }
        env.open();
        env.gm().player_invincible = true;
        if (!time_up) env.hud().show_game_over();
        env.step(3);
        ASSERT_TRUE(env.tree.is_paused());
        // A plain pointer, because the callback below needs the scene in the frame that ends with
        // its replacement. It must not be followed after that switch.
        RunScene* scene = &env.scene();
        // Taken while the tree is paused, so these are the exact values that both clocks must
        // still have in the last frame of the field.
        const double run_time = env.gm().run_time, tier_timer = scene->tier_timer;
        // Read after the frame's walk and before its scene switch, while the field still stands.
        double walked_run_time = -1, walked_tier_timer = -1;
        // Makes the callback work once only. On a later frame the scene pointer would refer to a
        // field that has been replaced. Should the callback never run, the -1 start values make
        // the final comparisons fail.
        bool first = true;
        env.tree.process_frame.connect([&] {
            if (!first) return;
            first = false;
            walked_run_time = env.gm().run_time;
            walked_tier_timer = scene->tier_timer;
        });
        if (time_up) {
            test::key_tap(env, keys::RETURN);
        } else {
            ASSERT_NE(env.hud().end_screen(), nullptr);
            env.hud().end_screen()->_go_menu_btn->press();
        }
        // The press only asks for the scene change. If it dropped the pause here, the next step
        // would move the field once more before the hub arrives.
        EXPECT_TRUE(env.tree.is_paused()) << "held until the switch";
        // This one step does both: the old scene gets its last walk, where the callback reads the
        // clocks, and then the switch takes place.
        env.step();
        EXPECT_EQ(env.tree.current_scene_path(), "scenes/title_screen");
        EXPECT_FALSE(env.tree.is_paused()) << "the hub starts unpaused";
        EXPECT_DOUBLE_EQ(walked_run_time, run_time);
        EXPECT_DOUBLE_EQ(walked_tier_timer, tier_timer);
    }
}

// ---------------------------------------------------------------------------------------------
// Controls choice

TEST(HudControlsChoice, AskedOnceOnATouchDeviceOutsideASpeedrun) {
    struct Case {
        bool touch_device;
        bool asked;
        bool speedrun;
        bool shown;
    };
    // The first row is the one case that asks; each of the other three changes a single condition
    // of it, so each condition is shown to be enough to suppress the question.
    const Case cases[] = {{true, false, false, true},
                          {false, false, false, false},
                          {true, true, false, false},
                          {true, false, true, false}};
    for (const Case& c : cases) {
        HudEnv env;
        // The feature has to be in place before open(), since the HUD decides on the question
        // while the first run starts.
        if (c.touch_device) env.platform.os.features.insert("mobile");
        env.save().controls_asked = c.asked;
        env.save().speedrun_active = c.speedrun;
        if (c.speedrun) speedrun_ends_in(env, 3600);
        env.open(false);  // the profile's very first run
        env.step();
        SCOPED_TRACE(testing::Message() << c.touch_device << c.asked << c.speedrun);
        // In the first row this is still true with the choice already on screen, because
        // controls_asked is only set by picking a card. That is why a second call has to be
        // guarded separately.
        EXPECT_EQ(env.hud().should_ask_controls(), c.touch_device && !c.asked && !c.speedrun);
        EXPECT_EQ(env.hud().controls_choice().valid(), c.shown);
        if (c.shown) {
            EXPECT_TRUE(env.tree.is_paused());
            env.hud().show_controls_choice();  // a second call opens no second choice
            env.step();
            EXPECT_EQ(children_named(env.hud(), "ControlsChoice"), 1);
        }
    }
}

TEST(HudControlsChoice, CardsIgnorePressesForTheFirstMomentsThenTheFirstPressDecides) {
    struct Case {
        double wait;
        bool joystick_card;
        bool decided;
    };
    // The waits close in on the lock from both sides: a tap after 0.35 s is still ignored, one
    // after 0.45 s decides. Both cards are tried on either side of it.
    const Case cases[] = {
        {0.1, true, false}, {0.35, false, false}, {0.45, true, true}, {0.45, false, true}};
    for (const Case& c : cases) {
        HudEnv env;
        env.platform.os.features.insert("mobile");
        // The save starts with the opposite of the card to be pressed, so the later check cannot
        // pass on a value that was there from the beginning.
        env.save().use_joystick = !c.joystick_card;
        env.open(false);
        env.step();
        Hud& h = env.hud();
        ASSERT_TRUE(h.controls_choice().valid());
        env.run_for(c.wait);
        // Held across the tap as a node reference, which can be asked afterwards whether the
        // choice still exists; a raw pointer could not tell.
        NodeRef<ControlsChoice> choice = h.controls_choice();
        Button* card = (c.joystick_card ? choice->joystick_card : choice->touch_card).get();
        ASSERT_NE(card, nullptr);
        tap(env, centre_of(env, card));
        SCOPED_TRACE(testing::Message() << c.wait << " " << c.joystick_card);
        // An ignored tap must leave everything as it was: the choice open, the question unanswered
        // in the save and the run paused. A deciding tap turns all three together.
        EXPECT_EQ(h.controls_choice().valid(), !c.decided);
        EXPECT_EQ(env.save().controls_asked, c.decided);
        EXPECT_EQ(env.tree.is_paused(), !c.decided);
        if (c.decided) {
            EXPECT_EQ(env.save().use_joystick, c.joystick_card);
            // The running figure follows the choice at once.
            EXPECT_EQ(env.scene().player()->use_joystick, c.joystick_card);
        }
        // A press after the choice finds nothing open.
        if (ControlsChoice* left = choice.get()) left->choose(!c.joystick_card);
        // In a decided row the opposite card may just have been chosen on a leftover node, and the
        // first decision has to stand. Undecided rows are left out, as that call can be their
        // first valid choice.
        if (c.decided) {
            EXPECT_EQ(env.save().use_joystick, c.joystick_card);
        }
    }
}

TEST(HudControlsChoice, APadPicksTheJoystickCardAfterTheLock) {
    HudEnv env;
    env.platform.os.features.insert("mobile");
    env.open(false);
    env.step();
    Hud& h = env.hud();
    ASSERT_TRUE(h.controls_choice().valid());
    test::pad_press(env, PadButton::DpadLeft);  // pad mode on
    // Longer than the 0.45 s after which taps are accepted, so the A press is judged by where it
    // lands and not by the lock.
    env.run_for(0.6);
    test::pad_press(env, PadButton::A);
    EXPECT_FALSE(h.controls_choice().valid());
    EXPECT_TRUE(env.save().use_joystick);
    EXPECT_FALSE(env.tree.is_paused());
}

TEST(HudControlsChoiceScreenshot, TwoCardsOverTheDimmedField) {
    HudEnv env;
    env.platform.os.features.insert("mobile");
    env.open(false);
    env.step();
    Hud& h = env.hud();
    ASSERT_TRUE(h.controls_choice().valid());
    env.run_for(0.5);
    // The picture is written into the source tree's docs folder, so every run of this test
    // replaces that file.
    PixelImage img = env.shot(std::string(VELK_SOURCE_DIR) + "/docs/hud-controls-choice.png");
    ASSERT_FALSE(img.empty());
    const Rect joy = h.controls_choice()->joystick_card->global_rect();
    const Rect touch = h.controls_choice()->touch_card->global_rect();
    EXPECT_NEAR(joy.size.x, 205, 0.5);
    EXPECT_NEAR(joy.size.y, 250, 0.5);
    // The gap is measured from the joystick card's right edge to the touch card's left edge, which
    // also fixes their order: joystick on the left.
    EXPECT_NEAR(touch.position.x - (joy.position.x + joy.size.x), 96, 0.5);
    // Layout positions are in a 540 by 960 space while the picture may have another size. In a
    // picture 1080 wide, sx is 2 and layout x 100 is read at pixel 200.
    const double sx = img.width / 540.0, sy = img.height / 960.0;
    auto px = [&](double x, double y) { return img.at(int(x * sx), int(y * sy)); };
    // Each card's yellow border, its near-black inside, and the dimmed field between them.
    EXPECT_TRUE(near_rgb(px(joy.position.x + 1.5, joy.position.y + joy.size.y * 0.5),
                         UIUtils::YELLOW, 0.2));
    // Measured from the right edge this time, 1.5 units inside, so the outer border of each card
    // is sampled once.
    EXPECT_TRUE(
        near_rgb(px(touch.position.x + touch.size.x - 1.5, touch.position.y + touch.size.y * 0.5),
                 UIUtils::YELLOW, 0.2));
    EXPECT_LT(px(joy.position.x + 20, joy.position.y + joy.size.y - 20).r, 0.15);
    // The joystick's knob: white, right of and above the ring's centre.
    const double art_cx = joy.position.x + joy.size.x * 0.5;
    // The centre of the ring lies 62 below the card's top edge. These offsets follow the card's
    // drawing and must change with it.
    const double art_cy = joy.position.y + 14 + 48;
    EXPECT_GT(px(art_cx + 16, art_cy - 10).r, 0.85);
}

// ---------------------------------------------------------------------------------------------
// Ability bars and buttons

namespace {
// A run with the dash unlocked and, by default, Hold and Freeze bought, with one use of each.
// Tests that need the state before a purchase pass false for both.
struct AbilityRun : HudEnv {
    explicit AbilityRun(bool hold = true, bool freeze = true) {
        // The save is filled before open() so that the HUD finds the purchases when it is built; a
        // later purchase needs run_counters_changed to be noticed.
        save().dash_unlocked = true;
        if (hold) save().endergy_purchases["end_hold"] = 1;
        if (freeze) save().endergy_purchases["end_freeze"] = 1;
        open();
        gm().player_invincible = true;
        gm().hold_max_uses = 1;
        gm().freeze_max_uses = 1;
        step(2);
    }
    // Follows the scene's player without a null check, so it may only be used while the run scene
    // and its player exist.
    Player& player() { return *scene().player(); }
};
}  // namespace

TEST(HudAbilities, TheDashBarFillsWhileTheDashRecharges) {
    struct Case {
        bool unlocked;
        double cooldown;
        bool shown;
        double value;
    };
    // The value is the recharged share of 1.5 s: a cooldown of 0.75 gives 1 - 0.75 / 1.5 = 0.5,
    // and 0.15 gives 0.9. With no cooldown, or with the dash still locked, the bar is hidden and
    // its value is not checked.
    const Case cases[] = {{false, 1.0, false, 0},
                          {true, 0.0, false, 0},
                          {true, 1.5, true, 0.0},
                          {true, 0.75, true, 0.5},
                          {true, 0.15, true, 0.9}};
    for (const Case& c : cases) {
        AbilityRun env;
        env.save().dash_unlocked = c.unlocked;
        env.player().dash_cooldown = c.cooldown;
        // Called directly, since a step would first take a frame off the cooldown and the exact
        // values would no longer match.
        env.hud()._update_dash_cd_bar();
        EXPECT_EQ(env.hud().dash_cd_container->is_visible(), c.shown) << c.cooldown;
        if (c.shown) {
            EXPECT_NEAR(env.hud().dash_cd_bar->value, c.value, 1e-9) << c.cooldown;
        }
    }
    // A real dash: nearly empty right after, hidden in the frame the dash is ready again.
    AbilityRun env;
    env.hud().tree()->set_paused(false);
    env.player().start_dash_keyboard();
    env.step();
    ASSERT_TRUE(env.hud().dash_cd_container->is_visible());
    // After one frame the bar should stand near (1 / 60) / 1.5, about 0.011.
    EXPECT_LT(env.hud().dash_cd_bar->value, 0.1);
    // Starts at 1 for the step already taken above.
    int frames = 1;
    // The cap of 200 frames ends the loop if the cooldown never runs out; the checks after it then
    // fail instead of the test hanging.
    while (env.player().dash_cooldown > 0 && frames < 200) {
        EXPECT_TRUE(env.hud().dash_cd_container->is_visible());
        env.step();
        ++frames;
    }
    EXPECT_FALSE(env.hud().dash_cd_container->is_visible());
    // 1.5 s are 90 frames at 60 a second, and the tolerance of 0.05 s allows about three frames
    // either way.
    EXPECT_NEAR(frames / 60.0, 1.5, 0.05);
}

TEST(HudAbilities, HoldAndFreezeBarsDrainAndStackFreezeOverHold) {
    AbilityRun env;
    Hud& h = env.hud();
    GameManager& gm = env.gm();
    gm.hold_active = true;
    gm.hold_timer = 10;
    gm.freeze_active = true;
    gm.freeze_timer = 1;
    env.step();
    EXPECT_TRUE(h.hold_cd_container->is_visible());
    EXPECT_TRUE(h.freeze_cd_container->is_visible());
    // One frame of the run's own countdown has passed.
    EXPECT_NEAR(h.hold_cd_bar->value, 0.5, 0.01);
    // The two bars have different full lengths: 10 s of Hold are half of 20, and 1 s of Freeze is
    // a fifth of 5. One frame later they stand at about 0.499 and 0.197, inside the tolerance.
    EXPECT_NEAR(h.freeze_cd_bar->value, 0.2, 0.01);
    EXPECT_DOUBLE_EQ(h.hold_cd_container->offset_top, -35);
    // Freeze sits 14 above Hold. A bar is 12 high, from -35 to -23, which leaves a gap of 2
    // between them.
    EXPECT_DOUBLE_EQ(h.freeze_cd_container->offset_top, -49);
    // Hold ends first: Freeze drops into its place in the same frame.
    gm.hold_active = false;
    env.step();
    EXPECT_FALSE(h.hold_cd_container->is_visible());
    EXPECT_DOUBLE_EQ(h.freeze_cd_container->offset_top, -35);
    EXPECT_DOUBLE_EQ(h.freeze_cd_container->offset_bottom, -23);
    gm.freeze_active = false;
    env.step();
    EXPECT_FALSE(h.freeze_cd_container->is_visible());
    // The dash bar lies below the figure, 100 wide.
    EXPECT_DOUBLE_EQ(h.dash_cd_container->offset_top, 60);
    EXPECT_DOUBLE_EQ(h.dash_cd_container->offset_right - h.dash_cd_container->offset_left, 100);
    EXPECT_EQ(h.dash_cd_label->text, h.t("DASH"));
}

TEST(HudAbilities, ButtonsAppearWhenBoughtAndGoWithTheirLastUse) {
    AbilityRun env(false, false);
    Hud& h = env.hud();
    // Without the purchase the buttons do not exist at all, which is different from the hidden
    // state that a used-up button has further down.
    EXPECT_FALSE(h.hold_btn.valid());
    EXPECT_FALSE(h.freeze_btn.valid());
    // Bought from the endergy menu in the middle of the run.
    env.save().endergy_purchases["end_hold"] = 1;
    // The signal alone has to create the button; no frame runs before the checks.
    env.gm().run_counters_changed.emit();
    ASSERT_TRUE(h.hold_btn.valid());
    EXPECT_TRUE(h.hold_btn->is_visible());
    EXPECT_FALSE(h.freeze_btn.valid());
    EXPECT_DOUBLE_EQ(h.hold_btn->anchor_left, 1.0);
    EXPECT_DOUBLE_EQ(h.hold_btn->offset_right, -14);
    EXPECT_DOUBLE_EQ(h.hold_btn->offset_top, -170);
    // The last use: gone, until a purchase raises the uses.
    tap(env, centre_of(env, h.hold_circle.get()));
    EXPECT_TRUE(env.gm().hold_active);
    env.step();
    EXPECT_FALSE(h.hold_btn->is_visible());
    // Hold is ended by hand to show that the button stays away because its only use is spent, and
    // not just because the ability is running.
    env.gm().hold_active = false;
    env.step(3);
    EXPECT_FALSE(h.hold_btn->is_visible());
    // One use is spent, so a maximum of 2 leaves one, and the existing button is shown again.
    env.gm().hold_max_uses = 2;
    env.gm().run_counters_changed.emit();
    EXPECT_TRUE(h.hold_btn->is_visible());
    // Badges: the pad's RB and the key E, centred above the button.
    Control* pad_badge = static_cast<Control*>(h.hold_btn->get_node("PadBadge"));
    Control* key_badge = static_cast<Control*>(h.hold_btn->get_node("KeyBadge"));
    ASSERT_NE(pad_badge, nullptr);
    ASSERT_NE(key_badge, nullptr);
    EXPECT_DOUBLE_EQ(pad_badge->offset_bottom, -4);
    // Equal distances to the left and right of the anchor keep the badge centred whatever its
    // width.
    EXPECT_DOUBLE_EQ(pad_badge->offset_left, -pad_badge->offset_right);
    EXPECT_EQ(static_cast<PadGlyph*>(pad_badge)->button, int(PadButton::RightShoulder));
    EXPECT_EQ(static_cast<PadGlyph*>(key_badge)->key_role, "hold");
}

TEST(HudAbilities, WhenAPressActsDuringABossOrAGlitch) {
    struct Case {
        const char* what;
        bool boss, glitch;
        bool hold_disabled, freeze_disabled;
        bool hold_runs, freeze_runs;
    };
    // A boss blocks Hold and shows it by disabling the button. A glitch phase blocks Freeze at the
    // press only: the button is not drawn disabled, but the tap starts nothing. In a plain run
    // both abilities can run at once.
    const Case cases[] = {{"a plain run", false, false, false, false, true, true},
                          {"a boss fight", true, false, true, false, false, true},
                          {"a glitch phase", false, true, false, false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AbilityRun env;
        Hud& h = env.hud();
        env.gm().boss_active = c.boss;
        env.gm().in_glitch_phase = c.glitch;
        // The buttons take over the boss and glitch flags in a frame, so this step must come
        // before their state is read.
        env.step();
        EXPECT_EQ(h.hold_circle->is_disabled, c.hold_disabled);
        EXPECT_EQ(h.freeze_circle->is_disabled, c.freeze_disabled);
        tap(env, centre_of(env, h.hold_circle.get()));
        tap(env, centre_of(env, h.freeze_circle.get()));
        EXPECT_EQ(env.gm().hold_active, c.hold_runs);
        EXPECT_EQ(env.gm().freeze_active, c.freeze_runs);
        env.step();
        // A running ability draws its button disabled.
        EXPECT_EQ(h.freeze_circle->is_disabled, c.freeze_runs);
    }
}

TEST(HudAbilities, ASecondFingerFiresHoldWithoutMovingTheSteeringPoint) {
    AbilityRun env;
    Player& p = env.player();
    // Direct touch steering is needed here, as the test follows the point that the first finger
    // holds.
    p.use_joystick = false;
    env.input().dispatch(InputEvent::touch(0, {270, 300}, true));
    ASSERT_TRUE(p.is_touching);
    // A copy, taken before the second finger comes down, to compare with afterwards.
    const Vec2 steer = p.touch_position;
    const Vec2 at = centre_of(env, env.hud().hold_circle.get());
    // Kept in a variable because dispatch marks the event itself as handled, and that mark is read
    // below. It shows that the button took the touch.
    InputEvent second = InputEvent::touch(1, at, true);
    env.input().dispatch(second);
    EXPECT_TRUE(second.handled);
    EXPECT_TRUE(env.gm().hold_active);
    // Finger 0 must remain the steering finger; if the second one took over, the figure would run
    // towards the button.
    EXPECT_EQ(p._move_finger, 0);
    EXPECT_EQ(p.touch_position, steer);
    env.input().dispatch(InputEvent::touch(1, at, false));
    env.input().dispatch(InputEvent::touch(0, {270, 300}, false));
}

TEST(HudAbilitiesScreenshot, BarsAndButtonsInANormalHud) {
    AbilityRun env;
    Hud& h = env.hud();
    GameManager& gm = env.gm();
    gm.hold_active = true;
    gm.hold_timer = 12;
    gm.hold_max_uses = 2;
    env.player().dash_cooldown = 0.6;
    env.scene().pending_spawns = 20;
    env.step(30);
    // The 30 frames have taken half a second off both timers, so they are set again: Hold at 12 of
    // 20 s and the dash at 0.6 of 1.5 s both give a bar value of 0.6.
    gm.hold_timer = 12;
    env.player().dash_cooldown = 0.6;
    // The four updates carry the restored timers into the HUD without another step, which would
    // count them down again.
    h._update_hold_cd_bar();
    h._update_freeze_cd_bar();
    h._update_dash_cd_bar();
    h._update_hold_freeze_buttons();
    PixelImage img = env.shot(std::string(VELK_SOURCE_DIR) + "/docs/hud-abilities.png");
    ASSERT_FALSE(img.empty());
    const double sx = img.width / 540.0, sy = img.height / 960.0;
    auto px = [&](double x, double y) { return img.at(int(x * sx), int(y * sy)); };
    // The Hold button at the lower right, running: drawn disabled, a darker disc; Freeze at the
    // lower left, ready: the lighter disc.
    const Rect hold = h.hold_btn->global_rect();
    const Rect freeze = h.freeze_btn->global_rect();
    const Color hold_disc = px(hold.position.x + 30, hold.position.y + 14);
    EXPECT_NEAR(hold_disc.r, 0.3, 0.08);
    EXPECT_NEAR(hold_disc.g, 0.3, 0.08);
    const Color freeze_disc = px(freeze.position.x + 30, freeze.position.y + 14);
    EXPECT_NEAR(freeze_disc.r, 0.42, 0.08);
    // Compares the two discs with each other as well, so a general shift in brightness cannot hide
    // a missing difference between ready and disabled.
    EXPECT_GT(freeze_disc.r, hold_disc.r + 0.08);
    // The Hold bar half full: yellow at its left end, grey past the middle.
    const Rect bar = h.hold_cd_bar->global_rect();
    EXPECT_TRUE(
        near_rgb(px(bar.position.x + 5, bar.position.y + bar.size.y * 0.5), UIUtils::YELLOW, 0.25));
    EXPECT_LT(px(bar.position.x + bar.size.x - 5, bar.position.y + 2).b, 0.5);
}

TEST(HudSpeedrunClock, TheTimeUpOverlayKeepsEveryShortcutOutAndItsButtonLeaves) {
    HudEnv env;
    env.save().speedrun_active = true;
    speedrun_ends_in(env, -5);
    env.open();
    env.with_test_menus();
    Hud& h = env.hud();
    ASSERT_TRUE(h.time_up_overlay().valid());
    // Escape, Start, Tab and B open or close nothing; the run stays paused.
    env.gm().has_dps_meter = true;
    test::key_tap(env, keys::ESCAPE);
    test::key_tap(env, keys::TAB);
    test::pad_press(env, PadButton::Start);
    test::pad_press(env, PadButton::B);
    env.step();
    EXPECT_EQ(h._get_active_menu(), MENU_NONE);
    // The meter was granted before the keys were pressed, so Tab had something to open and this
    // check means that the overlay held it back.
    EXPECT_FALSE(h.dps_overlay().valid());
    EXPECT_TRUE(env.tree.is_paused());
    EXPECT_TRUE(h.time_up_overlay().valid());
    // Enter presses its one button: the speedrun is left and the run scene goes.
    int left = 0;
    env.services->get<Speedrun>().state_changed.connect([&left] { ++left; });
    // Only the key going down is sent, so the button has to act on the press and not wait for the
    // release.
    test::key_event(env, keys::RETURN, true);
    // Exactly one change: leaving twice on a single press would count 2.
    EXPECT_EQ(left, 1);
    EXPECT_FALSE(env.save().speedrun_active);
    EXPECT_TRUE(env.tree.is_paused()) << "until the switch, which clears it";
    env.step();
    EXPECT_FALSE(env.tree.is_paused());
}

// The tier-bonus pick lets the run go on 0.12 s after it, as its screen fades out; an hour that
// ends in between leaves the time-up overlay standing, and the field must stay still under it.
TEST(HudSpeedrunClock, AnHourEndingJustAfterATierBonusPickKeepsTheFieldStill) {
    // The three ends fall at the pick itself, in the middle of the 0.12 s delay and shortly before
    // it runs out.
    for (double ends_in : {0.0, 0.05, 0.1}) {  // after the pick, before its screen goes
        SCOPED_TRACE(ends_in);
        HudEnv env;
        // The real pick screens are wanted here, so the choices that open at the start have to be
        // made by the test before it can set up its own.
        env.stand_in_picks = false;
        env.save().speedrun_active = true;
        speedrun_ends_in(env, 3600);
        env.open();
        env.gm().player_invincible = true;
        Hud& h = env.hud();
        // The attack choice may need one more frame to appear. If there is none even then, the
        // next line simply skips it.
        if (!h.attack_choice_overlay().valid()) env.step();
        if (auto* s = h.attack_choice_overlay().get()) on_attack_chosen(h, s->offered.front());
        env.run_for(0.3);
        // A failed assertion in here leaves only the lambda and not the test; the checks that
        // follow have to catch the rest.
        auto pick = [&] {
            TierBonusScreen* s = h.tier_bonus_overlay().get();
            ASSERT_NE(s, nullptr);
            h._on_tier_bonus_clicked(s->card_ids.begin()->first);
        };
        // Clears the bonus screens that are already waiting, one pick at a time. The 0.3 s let
        // each screen go, and the limit of 5 keeps an endless series from hanging the test.
        for (int i = 0; i < 5 && h.tier_bonus_overlay().valid(); ++i) {
            pick();
            env.run_for(0.3);
        }
        env.gm()._trigger_tier_bonus(true);
        env.step();
        env.run_for(0.25);
        ASSERT_TRUE(h.tier_bonus_overlay().valid());
        ASSERT_TRUE(env.tree.is_paused());
        // Set directly before the pick with no frame between, so ends_in really counts from the
        // pick.
        speedrun_ends_in(env, ends_in);
        pick();
        // 0.17 s lie past both the 0.12 s delay and the latest end at 0.1 s, so by now the delayed
        // resume has had its chance to release the pause.
        env.run_for(0.12 + 0.05);
        ASSERT_TRUE(h.time_up_overlay().valid());
        const double clock = env.scene().tier_timer;
        env.run_for(1.0);
        EXPECT_TRUE(env.tree.is_paused());
        // Compared exactly after a full second: even one unpaused frame would have moved the
        // timer.
        EXPECT_DOUBLE_EQ(env.scene().tier_timer, clock) << "the field moved behind the overlay";
    }
}

TEST(HudBadges, TheShortcutButtonsCarryTheirTriggerAndKeyBesideThem) {
    struct Case {
        bool dps;
        int side;
        int button;
        const char* role;
    };
    // A side of -1 puts the badges to the left of the button and 1 to the right, so that the DPS
    // and event buttons are both covered by the same checks.
    const Case cases[] = {{true, -1, PadInput::GLYPH_RT, "dps"},
                          {false, 1, PadInput::GLYPH_LT, "event"}};
    for (const Case& c : cases) {
        HudEnv env;
        env.open();
        env.gm().has_dps_meter = true;
        env.gm().has_event_toggle = true;
        env.hud()._set_dps_btn_visible(true);
        Button* b = (c.dps ? env.hud()._nav_dps_btn : env.hud()._nav_event_btn).get();
        ASSERT_NE(b, nullptr);
        // The dynamic cast gives null for a node of another class as well as for a missing one, so
        // the assertions below cover both.
        auto* pad = dynamic_cast<PadGlyph*>(b->get_node("PadBadge"));
        auto* key = dynamic_cast<PadGlyph*>(b->get_node("KeyBadge"));
        ASSERT_NE(pad, nullptr);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(pad->button, c.button);
        EXPECT_EQ(key->key_role, c.role);
        // Centred on the button's height, 6 away from its side.
        for (Control* g : {static_cast<Control*>(pad), static_cast<Control*>(key)}) {
            EXPECT_DOUBLE_EQ(g->anchor_top, 0.5);
            EXPECT_DOUBLE_EQ(g->offset_top, -g->offset_bottom);
            if (c.side < 0) {
                EXPECT_DOUBLE_EQ(g->anchor_left, 0.0);
                // The badge's right edge ends 6 before the button's left edge; on the other side
                // its left edge starts 6 after the button's right edge.
                EXPECT_DOUBLE_EQ(g->offset_right, -6);
            } else {
                EXPECT_DOUBLE_EQ(g->anchor_left, 1.0);
                EXPECT_DOUBLE_EQ(g->offset_left, 6);
            }
        }
    }
}
