// The player's figure on the real run scene: movement by priority, taps and the four ways to
// dash, the boss slow, creature contact with its texts, the lifesteal drain.
#include <gtest/gtest.h>

#include <cmath>

#include "run/attacks_fixture.h"

using namespace velk;
using velk::test::AttackField;
using velk::test::FRAME;

namespace {

// Nothing in these tests sends the matching release, so a key pressed here stays down as long as
// that field's Input lives. A case must therefore build its own field.
void key(Input& in, KeyCode k, bool down) {
    in.dispatch(InputEvent::key_event(k, down));
}
// The axes go out as two separate events for pad 0, the index under which the tests connect their
// pad.
void stick(Input& in, double x, double y) {
    in.dispatch(InputEvent::pad_axis_event(0, PadAxis::LeftX, x));
    in.dispatch(InputEvent::pad_axis_event(0, PadAxis::LeftY, y));
}
bool near(Vec2 a, Vec2 b, double eps = 1e-6) {
    return a.distance_to(b) < eps;
}

}  // namespace

// One frame of movement with several sources giving directions at once.
struct MoveCase {
    const char* name;
    Vec2 pad;            // zero: the stick rests
    KeyCode key;         // 0: none held
    bool joystick_mode;
    // Need not be unit length: {0, -2} is expected to walk {0, -1} at the ordinary speed.
    Vec2 joystick;       // the on-screen stick
    bool touching;
    Vec2 touch_offset;   // from the screen centre (the figure)
    // Unit length when not zero, because it is compared with the normalized move. Y grows
    // downward, so UP is {0, -1}. A zero also selects the branch that expects no move at all.
    Vec2 expect;         // the direction walked, zero for none
};

TEST(PlayerMovement, TheFirstSourceGivingADirectionMovesTheFigure) {
    const MoveCase cases[] = {
        {"pad beats keys", {0, 1}, keys::RIGHT, false, {}, false, {}, {0, 1}},
        {"a small stick deflection is full speed", {0.3, 0}, 0, false, {}, false, {}, {1, 0}},
        {"a stick in its dead zone leaves it to the keys", {0.2, 0}, keys::LEFT, false, {}, false, {}, {-1, 0}},
        {"keys beat the joystick", {}, keys::UP, true, {1, 0}, false, {}, {0, -1}},
        {"keys beat touch-follow", {}, keys::DOWN, false, {}, true, {100, 0}, {0, 1}},
        {"joystick mode follows the stick", {}, 0, true, {0, -2}, false, {}, {0, -1}},
        {"joystick mode ignores touch-follow", {}, 0, true, {}, true, {100, 0}, {}},
        {"touch-follow ignores the joystick", {}, 0, false, {1, 0}, false, {}, {}},
        {"touch-follow walks toward the finger", {}, 0, false, {}, true, {0, 100}, {0, 1}},
        {"a finger 10 px away holds the figure still", {}, 0, false, {}, true, {10, 0}, {}},
        {"nothing given", {}, 0, false, {}, false, {}, {}},
    };
    // A new field per case keeps held keys, stick values and the last direction from leaking into
    // the next row.
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        AttackField f;
        Input& in = f.input();
        in.pad_connected({0, "pad", "pad", 0});
        // The key first: the pad's button pressed last makes the pad the active input.
        if (c.key) key(in, c.key, true);
        // Only a deflection beyond 0.25 makes the pad active: 0.3 gives 0.09 against 0.0625 and
        // presses Y, while 0.2 gives 0.04 and leaves the keyboard as the active input.
        if (c.pad.length_squared() > 0.25 * 0.25) {
            in.dispatch(InputEvent::pad_button_event(0, PadButton::Y, true));
            in.dispatch(InputEvent::pad_button_event(0, PadButton::Y, false));
        }
        stick(in, c.pad.x, c.pad.y);
        f.p->use_joystick = c.joystick_mode;
        f.p->set_joystick_direction(c.joystick);
        if (c.touching) {
            f.p->is_touching = true;
            // Touch positions are in screen pixels, so the offset is added to the middle of the
            // visible area and not to the figure's world position.
            f.p->touch_position = f.s->visible_size() * 0.5 + c.touch_offset;
        }
        const Vec2 before = f.p->position;
        const Vec2 dir_before = f.p->move_direction();
        f.frames(1);
        const Vec2 moved = f.p->position - before;
        if (c.expect.length_squared() == 0) {
            EXPECT_TRUE(near(moved, {})) << moved.x << "," << moved.y;
            EXPECT_TRUE(near(f.p->move_direction(), dir_before)) << "the last direction is kept";
        } else {
            // 200 units per second over one frame is about 3.33 units. The length is checked apart
            // from the direction, so a deflection of 0.3 that walked at 30% speed would fail here.
            EXPECT_NEAR(moved.length(), 200.0 * FRAME, 1e-6) << "full speed";
            EXPECT_TRUE(near(moved.normalized(), c.expect));
            EXPECT_TRUE(near(f.p->move_direction(), c.expect));
        }
    }
}

TEST(PlayerMovement, ABossSlowHalvesTheSpeedAndARenewedSlowRestartsHalfASecond) {
    AttackField f;
    // Gives a steady walk to the right without any input, so the x distance of one frame measures
    // the speed directly.
    f.p->scripted_direction = Vec2{1, 0};
    f.p->apply_boss_slow();
    Vec2 before = f.p->position;
    f.frames(1);
    EXPECT_NEAR(f.p->position.x - before.x, 100.0 * FRAME, 1e-6);
    f.frames(17);  // 0.3 s after the first
    f.p->apply_boss_slow();
    // 29 frames after the renewal are 47 after the first slow, about 0.78 s. The first slow's half
    // second is long over, so a timer still above zero proves the restart.
    f.frames(29);
    EXPECT_GT(f.p->boss_slow_timer, 0);
    f.frames(1);
    // The tolerance allows for the rounding left after taking 30 frame times from 0.5.
    EXPECT_LE(f.p->boss_slow_timer, 1e-9) << "0.5 s after the second";
    before = f.p->position;
    f.frames(1);
    EXPECT_NEAR(f.p->position.x - before.x, 200.0 * FRAME, 1e-6);
}

// ---- Dash

struct DashCase {
    const char* name;
    bool unlocked, double_tap;
    int way;  // 0 key, 1 pad button, 2 joystick double tap, 3 touch double tap
    bool dashes;
};

// The locked rows turn double tap on, so only the missing unlock can explain why they do not dash.
TEST(PlayerDash, EachWayStartsOnlyWithItsSettings) {
    const DashCase cases[] = {
        {"key", true, false, 0, true},          {"key, locked", false, true, 0, false},
        {"pad", true, false, 1, true},          {"pad, locked", false, true, 1, false},
        {"joystick", true, true, 2, true},      {"joystick without double tap", true, false, 2, false},
        {"touch", true, true, 3, true},         {"touch without double tap", true, false, 3, false},
        {"touch, locked", false, true, 3, false},
    };
    for (const DashCase& c : cases) {
        SCOPED_TRACE(c.name);
        AttackField f;
        f.save().dash_unlocked = c.unlocked;
        f.save().dash_double_tap = c.double_tap;
        Input& in = f.input();
        const Vec2 centre = f.s->visible_size() * 0.5;
        switch (c.way) {
            case 0:
                key(in, keys::SPACE, true);
                break;
            case 1:
                in.pad_connected({0, "pad", "pad", 0});
                in.dispatch(InputEvent::pad_button_event(0, PadButton::A, true));
                break;
            case 2:
                f.p->use_joystick = true;
                // Calls the dash entry directly with a direction, so this row checks the settings
                // and not the recognition of two stick taps.
                f.p->_start_dash_joystick({0, 1});
                break;
            case 3:
                // Each tap is held 0.05 s and the releases lie 0.15 s apart, well within the 0.35
                // s window.
                for (int tap = 0; tap < 2; ++tap) {
                    in.dispatch(InputEvent::mouse_button(centre + Vec2{0, 80}, true));
                    f.clock().advance(0.05);
                    in.dispatch(InputEvent::mouse_button(centre + Vec2{0, 80}, false));
                    f.clock().advance(0.1);
                }
                break;
        }
        // No frame is run between the input and this check: the dash has to start while the event
        // is handled, which is also why the cooldown still has its exact full value.
        EXPECT_EQ(f.p->dashing, c.dashes);
        if (c.dashes) {
            EXPECT_DOUBLE_EQ(f.p->dash_cooldown, Player::DASH_COOLDOWN);
        }
    }
}

TEST(PlayerDash, GoesAlongTheLastDirectionForTwoTenthsAndEndsExactly120Away) {
    AttackField f;
    // Cleared first, so that the true seen after the start can only come from the dash.
    f.gm().player_invincible = false;
    f.save().dash_unlocked = true;
    const Vec2 start = f.p->position;
    f.p->start_dash_keyboard();
    ASSERT_TRUE(f.p->dashing);
    EXPECT_TRUE(f.gm().player_invincible);
    EXPECT_TRUE(near(f.p->dash_dir, {1, 0})) << "to the right before any movement";
    // Six frames are 0.1 s, the middle of the dash; the next six complete its 0.2 s.
    f.frames(6);
    EXPECT_GT(f.p->scale.y, 1.0) << "stretched at mid-dash";
    EXPECT_NEAR(f.p->modulate.a, 0.5, 1e-9);
    f.frames(6);
    EXPECT_FALSE(f.p->dashing);
    EXPECT_FALSE(f.gm().player_invincible);
    // 120 units in 0.2 s. The near-exact tolerance means the last step may neither overshoot nor
    // fall short.
    EXPECT_NEAR(f.p->position.distance_to(start), 120.0, 1e-6);
    EXPECT_DOUBLE_EQ(f.p->scale.y, 1.0);
}

TEST(PlayerDash, TheCooldownCountsFromTheStart) {
    struct Case {
        double wait;
        bool again;
    };
    for (Case c : {Case{1.0, false}, Case{1.45, false}, Case{1.52, true}}) {
        AttackField f;
        f.save().dash_unlocked = true;
        f.p->start_dash_keyboard();
        // Rounding avoids losing a frame to a product just below a whole number. 1.45 s gives 87
        // frames and 1.52 s gives 91, about 1.517 s. A 1.5 s cooldown counted from the end of the
        // 0.2 s dash would still refuse the last case.
        f.frames(static_cast<int>(std::lround(c.wait * 60)));
        f.p->start_dash_keyboard();
        // The first dash ended after 0.2 s, so dashing here can only mean that a second one
        // started.
        EXPECT_EQ(f.p->dashing, c.again) << c.wait;
    }
}

TEST(PlayerDash, TapsJudgeLengthAndWindowAndAThirdTapDoesNotChain) {
    AttackField f;
    f.save().dash_unlocked = true;
    Input& in = f.input();
    // To the right of the centre, which is why the dash is later expected along {1, 0}.
    const Vec2 at = f.s->visible_size() * 0.5 + Vec2{50, 0};
    auto tap = [&](double hold, double after) {
        in.dispatch(InputEvent::mouse_button(at, true));
        f.clock().advance(hold);
        in.dispatch(InputEvent::mouse_button(at, false));
        f.clock().advance(after);
    };
    tap(0.3, 0.05);  // too long: no tap
    // Had the long press counted, this tap would follow it closely enough to complete a pair.
    tap(0.05, 0.0);
    EXPECT_FALSE(f.p->dashing) << "the long press was not a tap";
    f.clock().advance(0.4);
    tap(0.05, 0.0);
    EXPECT_FALSE(f.p->dashing) << "0.35 s or more apart: two single taps";
    // Pairs with the tap just before it, only 0.05 s earlier, so the late tap was kept as the
    // first of a new pair.
    tap(0.05, 0.0);
    EXPECT_TRUE(f.p->dashing);
    EXPECT_TRUE(near(f.p->dash_dir, {1, 0}));
    // Cleared by the dash, so a third quick tap begins a new pair instead of completing one with
    // the second.
    EXPECT_EQ(f.p->last_tap_time, 0);
}

// ---- Contact

TEST(PlayerContact, TheTextShowsWhatThePlayerLosesAndTheCooldownHoldsHalfASecond) {
    AttackField f;
    f.gm().player_invincible = false;
    f.gm().player_max_hp = f.gm().player_current_hp = 1000;
    f.gm().def_stat = 50;
    f.gm().resilience_percent = 20;
    Enemy* a = f.place({10, 0});
    Enemy* b = f.place({-10, 0});
    a->damage = 200;
    b->damage = 900;
    f.frames(1);
    // Only the first in the container hurts: resilience first, then the defence: 110.
    EXPECT_NEAR(f.gm().player_current_hp, 890, 1e-6);
    bool shown = false;
    for (int i = 0; i < FloatingTexts::MAX_ACTIVE; ++i)
        if (f.s->floating_texts().slot(i).active && f.s->floating_texts().slot(i).text == "110") shown = true;
    EXPECT_TRUE(shown);
    f.frames(29);
    EXPECT_NEAR(f.gm().player_current_hp, 890, 1e-6);
    // Reaches 31 frames after the first hit, one more than half a second, so rounding in the
    // cooldown cannot decide the result.
    f.frames(2);
    EXPECT_LT(f.gm().player_current_hp, 890) << "0.5 s later the next contact hurts";
}

TEST(PlayerContact, NoHarmNorTextDuringADashOrTheSecondChanceWindow) {
    for (int mode = 0; mode < 2; ++mode) {
        AttackField f;
        // With the general flag off, the protection must come from the dash in mode 0 and from the
        // rescue flag in mode 1.
        f.gm().player_invincible = false;
        f.save().dash_unlocked = true;
        if (mode == 0)
            f.p->start_dash_keyboard();
        else
            f.gm()._rescue_invincible = true;
        const int texts = f.s->floating_texts().active_count();
        Enemy* e = f.place({0, 0});
        e->damage = 50;
        e->position = f.p->position;
        f.frames(1);
        e->position = f.p->position;
        EXPECT_DOUBLE_EQ(f.gm().player_current_hp, f.gm().player_max_hp);
        EXPECT_EQ(f.s->floating_texts().active_count(), texts);
        // The contact has to be skipped, not handled with zero damage: handling it would start the
        // cooldown.
        EXPECT_LE(f.p->damage_cooldown, 0) << "no contact was handled";
    }
}

TEST(PlayerLifesteal, DrainsAtHalfTheMaximumPerSecondAndLosesTheExcess) {
    AttackField f;
    f.gm().player_max_hp = 100;
    f.gm().player_current_hp = 60;
    f.gm()._pending_lifesteal = 100;
    f.frames(1);
    // Half of the maximum 100 is 50 per second, about 0.83 in one frame.
    EXPECT_NEAR(f.gm().player_current_hp, 60 + 50.0 * FRAME, 1e-9);
    // 48 frames in all are 0.8 s and drain 40: health goes from 60 to exactly 100 and 60 of the
    // pool remains.
    f.frames(47);
    EXPECT_NEAR(f.gm().player_current_hp, 100, 1e-9);
    EXPECT_NEAR(f.gm()._pending_lifesteal, 60, 0.01);
    // Another second takes 50 more from the pool although health is already full, leaving 10. The
    // drain does not wait for missing health.
    f.frames(60);
    EXPECT_NEAR(f.gm()._pending_lifesteal, 10, 0.01);
    EXPECT_NEAR(f.gm().player_current_hp, 100, 1e-9);
}
