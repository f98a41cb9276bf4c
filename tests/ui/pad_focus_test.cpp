/*
 * Checks how focus moves between controls with a pad: the scoring of candidates in a direction,
 * the choice of a default focus, held repeats, scrolling, and the handover between menus and live
 * play. The tests mostly place controls at known rectangles, enter pad mode, run about a quarter
 * of a second so that the periodic focus check can pick a control, then send buttons or axes and
 * read the focus back. Time matters throughout, since locks, repeats and swallowed presses are
 * counted over the frames run. The pause state of the tree and the registered gameplay scene
 * decide whether navigation works at all.
 */
#include <gtest/gtest.h>

#include "engine/ui/line_edit.h"
#include "pad_nav_fixture.h"

using namespace velk;
using namespace velk::testing;
using Dir = PadInput::Dir;

// A score is the distance between centres along the direction, plus 3 times the gap between the
// edges across it, plus a quarter of the sideways offset between centres. For the target at {250,
// 210}: centres (150, 120) and (300, 230) give 110 down and 150 aside, and the gap from x = 200 to
// 250 is 50, so 110 + 150 + 37.5 = 297.5. With these equal sizes a target must be 12 px ahead
// vertically or 30 horizontally, and exactly 30 still counts.
TEST(PadFocusScore, DirectionScoresFollowDistanceGapAndOffset) {
    const Rect F{{100, 100}, {100, 40}};
    struct Case {
        Rect to;
        Dir d;
        double want;  // < 0: skipped
    } cases[] = {
        {{{100, 160}, {100, 40}}, Dir::Down, 60.0},  // same size, 60 straight below
        {{{250, 210}, {100, 40}}, Dir::Down, 110 + 3 * 50 + 0.25 * 150},  // lower and aside
        {{{100, 40}, {100, 40}}, Dir::Up, 60.0},
        {{{100, 160}, {100, 40}}, Dir::Up, -1},      // behind
        {{{100, 102}, {100, 40}}, Dir::Down, -1},    // less than 4 ahead
        {{{100, 110}, {100, 40}}, Dir::Down, -1},    // less than 0.3 × half (12)
        {{{100, 113}, {100, 40}}, Dir::Down, 13.0},  // just past 0.3 × half
        {{{230, 100}, {100, 40}}, Dir::Right, 130.0},
        {{{230, 160}, {100, 40}}, Dir::Right, 130 + 3 * 20 + 0.25 * 60},
        {{{-60, 100}, {100, 40}}, Dir::Left, 160.0},
        {{{130, 100}, {100, 40}}, Dir::Right, 30.0},  // overlapping, 30 ahead of 30
        {{{120, 100}, {100, 40}}, Dir::Right, -1},    // 20 < 0.3 × 100
    };
    for (auto& c : cases) {
        double s = PadInput::direction_score(F, c.to, c.d);
        // Any negative score means skipped, so the -1 in the table is a mark and not an expected
        // value.
        if (c.want < 0) {
            EXPECT_LT(s, 0) << c.to.position.x << "," << c.to.position.y;
        } else {
            EXPECT_DOUBLE_EQ(s, c.want) << c.to.position.x << "," << c.to.position.y;
        }
    }
    // The worked example as stated: 60 for the one below, 237.5 for the one lower and aside.
    EXPECT_DOUBLE_EQ(
        PadInput::direction_score({{0, 0}, {100, 40}}, {{0, 60}, {100, 40}}, Dir::Down), 60.0);
    // Centres (50, 20) and (200, 70), with a gap of 50 between the edges: 50 + 3 × 50 + 0.25 ×
    // 150.
    EXPECT_DOUBLE_EQ(
        PadInput::direction_score({{0, 0}, {100, 40}}, {{150, 50}, {100, 40}}, Dir::Down), 237.5);
}

// The same two taps with and without a scroll area: the first moves to the lower button, the
// second finds nothing below. The focus stays in both cases, but the scroll area then moves its
// content.
TEST(PadFocusNav, DpadMovesDownAColumnThenScrollsOrStops) {
    for (bool with_scroll : {false, true}) {
        NavEnv n;
        Button* top;
        Button* low;
        ScrollContainer* sc = nullptr;
        if (with_scroll) {
            sc = place<ScrollContainer>(n.root(), {{20, 100}, {300, 400}});
            auto* list = sc->add<VBoxContainer>();
            list->separation = 10;
            top = list->add<Button>("top");
            low = list->add<Button>("low");
            top->custom_minimum_size = low->custom_minimum_size = {200, 40};
            auto* filler = list->add<Control>();
            // A plain Control that takes no focus. It makes the content 1100 px high in a 400 px
            // area, so there are 700 px to scroll and the step of 160 is not clamped.
            filler->custom_minimum_size = {10, 1000};
        } else {
            top = place(n.root(), {{20, 100}, {200, 40}}, "top");
            low = place(n.root(), {{20, 200}, {200, 40}}, "low");
        }
        n.enter_pad_mode();
        n.frames(0.25);  // the focus check places the default focus
        ASSERT_EQ(n.focused(), top) << with_scroll;
        n.tap(PadButton::DpadDown);
        EXPECT_EQ(n.focused(), low);
        n.frame();
        n.tap(PadButton::DpadDown);
        EXPECT_EQ(n.focused(), low) << "no control below";
        if (sc) {
            // Both buttons fit in view from the start, so the first tap scrolls nothing and the
            // 160 comes from the second tap alone.
            EXPECT_EQ(sc->scroll_vertical(), 160);
        }
    }
}

TEST(PadFocusNav, BlockersHideWhatIsDrawnBelowThem) {
    struct Case {
        const char* what;
        bool blocks;
    } cases[] = {{"rect 0.8", true},   {"rect 0.4", false}, {"panel 75%", false},
                 {"panel full", true}, {"modal", true},     {"rect 0.45", true}};
    for (auto& c : cases) {
        NavEnv n;
        Button* hud = place(n.root(), {{20, 20}, {100, 40}}, "hud");
        std::string w = c.what;
        Control* cover;
        if (w.rfind("rect", 0) == 0) {
            auto* r = place<ColorRect>(n.root(), {{0, 0}, {540, 960}});
            // Skips the five characters of "rect " and reads the rest as the alpha.
            r->color = {0, 0, 0, std::stod(w.substr(5))};
            cover = r;
        } else if (w.rfind("panel", 0) == 0) {
            auto* p = place<Panel>(
                n.root(), w == "panel full" ? Rect{{0, 0}, {540, 960}} : Rect{{0, 0}, {540, 720}});
            p->style.bg_color = {0.1, 0.1, 0.1, 1};
            cover = p;
        } else {
            // A bare Control draws nothing, so the pad_modal mark alone must make it block.
            cover = place<Control>(n.root(), {{0, 0}, {540, 960}});
            cover->set_meta("pad_modal", true);
        }
        // A child of the cover, so it must remain a candidate whether or not the cover blocks.
        Button* popup = place(cover, {{200, 800}, {100, 40}}, "popup");
        // No frame runs in this test, so the rectangles are laid out by hand before the candidates
        // are read.
        n.env.layout();
        EXPECT_EQ(n.pad->_is_blocker(cover), c.blocks) << c.what;
        auto cands = n.pad->_candidates();
        EXPECT_EQ(std::count(cands.begin(), cands.end(), hud), c.blocks ? 0 : 1) << c.what;
        EXPECT_EQ(std::count(cands.begin(), cands.end(), popup), 1) << c.what;
    }
}

// Controls at nearly the same height count as one band, and the leftmost of the band wins. The
// centres at y = 30 and y = 40 share a band, so b at x = 50 is chosen although a at x = 100 sits
// 10 px higher.
TEST(PadFocusNav, DefaultFocusPrefersOnScreenThenTheTopBandLeftmost) {
    NavEnv n;
    Button* a = place(n.root(), {{80, 20}, {40, 20}});     // centre (100, 30)
    Button* b = place(n.root(), {{30, 30}, {40, 20}});     // centre (50, 40)
    Button* far = place(n.root(), {{0, 1200}, {40, 20}});  // off screen, not in a scroll area
    n.env.layout();
    auto cands = n.pad->_candidates();
    EXPECT_EQ(std::count(cands.begin(), cands.end(), far), 0) << "off screen, not scrollable";
    n.enter_pad_mode();
    n.frames(0.25);
    EXPECT_EQ(n.focused(), b);
    (void)a;
    // Inside a scroll area, content off screen is a candidate but loses to any on screen.
    NavEnv m;
    auto* sc = place<ScrollContainer>(m.root(), {{0, 0}, {540, 960}});
    auto* list = sc->add<VBoxContainer>();
    auto* gap = list->add<Control>();
    // Pushes the next button to about y = 1500, well below the 960 px screen but still reachable
    // by scrolling.
    gap->custom_minimum_size = {10, 1500};
    Button* below = list->add<Button>("below");
    below->custom_minimum_size = {100, 40};
    Button* fixed = place(m.root(), {{400, 900}, {100, 40}}, "fixed");
    m.enter_pad_mode();
    m.frames(0.25);
    EXPECT_EQ(m.focused(), fixed);
    (void)below;
}

TEST(PadFocusNav, HoldingDownRepeatsAfterTheDelayThenAtTheRate) {
    NavEnv n;
    std::vector<Button*> col;
    // The last button ends at 20 + 45 × 19 + 40 = 915, inside the screen, so no scrolling disturbs
    // the timing. Twenty are more than enough: one step on the press and seven repeats reach index
    // 8.
    for (int i = 0; i < 20; ++i) col.push_back(place(n.root(), {{20, 20.0 + 45 * i}, {200, 40}}));
    n.enter_pad_mode();
    n.frames(0.25);
    ASSERT_EQ(n.focused(), col[0]);
    auto index = [&] {
        for (size_t i = 0; i < col.size(); ++i)
            if (col[i] == n.focused()) return int(i);
        // Losing the focus would show up as a change of index, and so as a false step in the times
        // below.
        return -1;
    };
    n.button(PadButton::DpadDown, true);
    EXPECT_EQ(index(), 1) << "a step on the press";
    std::vector<double> step_times;
    int last = index();
    double t = 0;
    for (int f = 0; f < 60; ++f) {  // one second at 60 frames a second
        n.frame();
        t += 1.0 / 60.0;
        if (index() != last) {
            step_times.push_back(t);
            last = index();
        }
    }
    ASSERT_GE(step_times.size(), 3u);
    // The first repeat is due 0.35 + 0.09 = 0.44 s after the press. At 60 frames a second that
    // falls in the 27th frame, at 0.45 s.
    EXPECT_NEAR(step_times[0], 0.45, 0.02) << "the first repeat";
    EXPECT_NEAR(step_times[1] - step_times[0], 0.09, 0.02);
    EXPECT_NEAR(step_times[2] - step_times[1], 0.09, 0.02);
    // 0.35 s delay, then 0.65 s of repeats at 0.09 s: 7 more steps in the second.
    EXPECT_EQ(step_times.size(), 7u);
    n.button(PadButton::DpadDown, false);
}

TEST(PadFocusNav, HeldDirectionPastTheListScrollsSmoothly) {
    NavEnv n;
    auto* sc = place<ScrollContainer>(n.root(), {{20, 100}, {300, 400}});
    auto* list = sc->add<VBoxContainer>();
    Button* only = list->add<Button>("only");
    only->custom_minimum_size = {200, 40};
    auto* filler = list->add<Control>();
    filler->custom_minimum_size = {10, 3000};
    n.enter_pad_mode();
    n.frames(0.25);
    ASSERT_EQ(n.focused(), only);
    n.button(PadButton::DpadDown, true);  // nothing below: scrolls 160 and enters scroll mode
    EXPECT_EQ(sc->scroll_vertical(), 160);
    // Lets the repeat delay pass first, so the speed is measured once the smooth scrolling has
    // begun.
    n.frames(0.35);
    int before = sc->scroll_vertical();
    n.frames(1.0);
    // The tolerance of 20 px is a little more than one frame of scrolling, 900 / 60 = 15 px.
    EXPECT_NEAR(sc->scroll_vertical() - before, 900, 20) << "900 px/s";
}

TEST(PadFocusNav, RightStickScrollsByDeflectionAndLeavesTheFocus) {
    struct Case {
        double value;
        double per_second;
    } cases[] = {{1.0, 900}, {0.625, 450}, {0.2, 0}, {-1.0, -900}};
    for (auto& c : cases) {
        NavEnv n;
        auto* sc = place<ScrollContainer>(n.root(), {{20, 100}, {300, 400}});
        auto* list = sc->add<VBoxContainer>();
        Button* only = list->add<Button>("only");
        only->custom_minimum_size = {200, 40};
        auto* filler = list->add<Control>();
        filler->custom_minimum_size = {10, 5000};
        n.enter_pad_mode();
        n.frames(0.25);
        // Starts in the middle, so a full second in either direction stays clear of both ends. The
        // focused button is now far out of view and must keep the focus all the same.
        sc->set_scroll_vertical(2000);
        n.axis(PadAxis::RightY, c.value);
        n.frames(1.0);
        EXPECT_NEAR(sc->scroll_vertical() - 2000, c.per_second, 20) << c.value;
        EXPECT_EQ(n.focused(), only);
    }
}

// The vertical part is weighted by the bias before it is compared with the horizontal part. For
// (0.6, 0.4), 0.4 × 1.15 = 0.46 loses to 0.6 and gives Right, while 0.4 × 2.5 = 1.0 wins and gives
// Down. The bias alone does not make a step: at (0.55, 0.25) the weighted 0.625 wins over 0.55,
// yet the push is too weak and the result is None.
TEST(PadFocusNav, LeftStickStepsOnceAndFollowsTheVerticalBias) {
    struct Case {
        double x, y, bias;
        Dir want;
    } cases[] = {{0.6, 0.4, 1.15, Dir::Right}, {0.6, 0.4, 2.5, Dir::Down},
                 {0.4, 0.3, 1.15, Dir::None},  {-0.9, 0.1, 1.15, Dir::Left},
                 {0.1, -0.7, 1.15, Dir::Up},   {0.55, 0.25, 2.5, Dir::None}};
    for (auto& c : cases) {
        NavEnv n;
        auto* box = place<Control>(n.root(), {{0, 0}, {540, 960}});
        // The mark goes on the parent, not on the focused button, so the lookup has to reach the
        // container. Rows with 1.15 set nothing and so test the default.
        if (c.bias != 1.15) box->set_meta("pad_vertical_bias", c.bias);
        Button* b = place(box, {{200, 400}, {100, 40}});
        n.enter_pad_mode();
        n.frames(0.25);
        ASSERT_EQ(n.focused(), b);
        n.axis(PadAxis::LeftX, c.x);
        n.axis(PadAxis::LeftY, c.y);
        EXPECT_EQ(n.pad->_resolve_stick_dir(0), c.want) << c.x << "," << c.y << " bias " << c.bias;
    }
    // One step per push; holding then repeats through the hold rule.
    NavEnv n;
    Button* a = place(n.root(), {{20, 20}, {100, 40}});
    Button* b = place(n.root(), {{200, 20}, {100, 40}});
    n.enter_pad_mode();
    n.frames(0.25);
    ASSERT_EQ(n.focused(), a);
    n.axis(PadAxis::LeftX, 0.9);
    n.frame();
    EXPECT_EQ(n.focused(), b);
}

// A control registered as the default with a lock time holds back the focus for the whole screen
// until the lock ends. Both buttons are on one row and "no" is the leftmost, so it would win by
// position; the registration makes "yes" win, after 0.4 s.
TEST(PadFocusNav, DelayedDefaultControlWaitsItsLockTime) {
    NavEnv n;
    place(n.root(), {{20, 20}, {100, 40}}, "hud");
    auto* back = place<ColorRect>(n.root(), {{0, 0}, {540, 960}});
    // Opaque enough to block, so the button underneath cannot take the focus during the lock.
    back->color = {0, 0, 0, 0.8};
    Button* no = place(back, {{50, 400}, {100, 40}}, "no");
    Button* yes = place(back, {{300, 400}, {100, 40}}, "yes");
    int yes_presses = 0, no_presses = 0;
    yes->pressed.connect([&] { ++yes_presses; });
    no->pressed.connect([&] { ++no_presses; });
    n.enter_pad_mode();
    n.pad->register_control(yes, true, 0.4);
    n.frames(0.3);
    EXPECT_EQ(n.focused(), nullptr) << "nothing takes the focus during the lock";
    n.tap(PadButton::A);
    EXPECT_EQ(yes_presses + no_presses, 0);
    // 0.3 + 0.15 s have been run by now, past the lock of 0.4 s.
    n.frames(0.15);
    EXPECT_EQ(n.focused(), yes);
    n.tap(PadButton::A);
    EXPECT_EQ(yes_presses, 1);
}

// A stick held for steering when a menu opens must not move the focus, so navigation stays latched
// until the stick returns to rest. An accept pressed just after the switch is ignored as well,
// since it was probably meant for the game.
TEST(PadFocusNav, LeavingLivePlayLatchesTheHeldStickAndSwallowsAccept) {
    NavEnv n;
    Button* a = place(n.root(), {{20, 20}, {100, 40}});
    Button* b = place(n.root(), {{20, 120}, {100, 40}});
    // The controls of a choice screen work while the run is paused.
    a->set_process_mode(ProcessMode::Always);
    b->set_process_mode(ProcessMode::Always);
    int presses = 0;
    // Both buttons add to the same counter, so it does not matter which of them has the focus.
    a->pressed.connect([&] { ++presses; });
    b->pressed.connect([&] { ++presses; });
    Node* run = n.root()->add<Node>("Run");
    n.pad->set_gameplay_scene(run);
    n.enter_pad_mode();
    n.axis(PadAxis::LeftY, 0.9);  // steering down
    n.frames(0.3);
    EXPECT_EQ(n.focused(), nullptr) << "live play: navigation rests";
    n.env.tree.set_paused(true);  // a choice opens while the stick is held
    n.frames(0.3);
    Control* first = n.focused();
    EXPECT_TRUE(n.pad->nav_latched());
    n.frames(0.5);
    EXPECT_EQ(n.focused(), first) << "the held stick moves nothing";
    n.axis(PadAxis::LeftY, 0.0);
    n.frame();
    EXPECT_FALSE(n.pad->nav_latched());
    // Within 450 ms of the switch an accept is swallowed: re-enter and press at once.
    n.env.tree.set_paused(false);
    // One frame in each state, so that the return to live play and the new pause are both noticed
    // and the 450 ms start again.
    n.frame();
    n.env.tree.set_paused(true);
    n.frame();
    n.tap(PadButton::A);
    EXPECT_EQ(presses, 0) << "swallowed";
    // 0.5 s is past the 450 ms, so the same press now gets through.
    n.frames(0.5);
    n.tap(PadButton::A);
    EXPECT_EQ(presses, 1);
}

// Button A is both accept and dash. In live play a control that still has the focus must not take
// the press, so the focus is dropped and the button's signal stays silent.
TEST(PadFocusNav, AcceptDuringLivePlayFreesTheFocusForTheDash) {
    NavEnv n;
    Button* a = place(n.root(), {{20, 20}, {100, 40}});
    int presses = 0;
    a->pressed.connect([&] { ++presses; });
    Node* run = n.root()->add<Node>("Run");
    n.pad->set_gameplay_scene(run);
    n.enter_pad_mode();
    a->grab_focus();
    n.tap(PadButton::A);
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(n.focused(), nullptr);
}

namespace {
// A minimal control that holds a value: it uses left and right itself and marks those events
// handled, which keeps navigation from stepping away. Up and down are left alone, so they still
// move the focus.
struct TestSlider : Control {
    TestSlider() { focus_mode = FocusMode::All; }
    bool is_value_control() const override { return true; }
    int value = 0;
    void _on_gui_input(const InputEvent& ev) override {
        if (!gui()) return;
        // The comma keeps the change and the handled mark in the one body of the if.
        if (gui()->input().event_is_action_pressed(ev, "ui_right")) ++value, ev.set_handled();
        if (gui()->input().event_is_action_pressed(ev, "ui_left")) --value, ev.set_handled();
    }
};
}  // namespace

TEST(PadFocusNav, FocusedValueControlsAndTextFieldsKeepWhatIsTheirs) {
    NavEnv n;
    Button* above = place(n.root(), {{20, 20}, {200, 40}});
    auto* slider = place<TestSlider>(n.root(), {{20, 100}, {200, 40}});
    // A target directly to the right of the slider, so that without the slider's claim the step
    // would have somewhere to go.
    Button* right = place(n.root(), {{300, 100}, {100, 40}});
    n.enter_pad_mode();
    slider->grab_focus();
    n.tap(PadButton::DpadRight);
    EXPECT_EQ(n.focused(), slider);
    EXPECT_EQ(slider->value, 1);
    n.tap(PadButton::DpadUp);
    EXPECT_EQ(n.focused(), above);
    (void)right;
    auto* field = place<LineEdit>(n.root(), {{20, 300}, {200, 40}});
    field->grab_focus();
    n.frames(1.0);
    EXPECT_EQ(n.focused(), field) << "the focus check never takes over a text field";
}

// A screen that is rebuilt loses its controls, so the focus is carried over by the pad_key mark
// and not by pointer: read the key, rebuild, let the old controls go, then ask for the key again.
TEST(PadFocusNav, RegisteredTargetsActivateAndRebuiltScreensGetTheirFocusBack) {
    NavEnv n;
    auto* screen = n.root()->add<Control>("Screen");
    screen->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    int row_hits = 0;
    auto build = [&](bool with_quit) {
        // The children are only queued for removal, so the list is not changed while it is walked.
        // Until the next frame, old and new controls with the same key exist side by side.
        for (auto& c : screen->children()) c->queue_free();
        auto* row = place<Panel>(screen, {{20, 20}, {300, 40}});
        row->style.bg_color = {0.2, 0.2, 0.2, 1};
        row->mouse_filter = MouseFilter::Ignore;
        row->set_meta("pad_key", "cs:row");
        // A Panel is no button; the registration is what makes it a focus target with an action of
        // its own.
        n.pad->register_target(row, [&] { ++row_hits; });
        if (with_quit)
            place(screen, {{20, 200}, {100, 40}}, "quit")->set_meta("pad_key", "cs:quit");
        place(screen, {{360, 200}, {100, 40}}, "other")->set_meta("pad_key", "cs:other");
    };
    build(true);
    n.enter_pad_mode();
    n.frames(0.25);
    n.tap(PadButton::A);
    EXPECT_EQ(row_hits, 1) << "the row is the default focus and accept calls it";
    // From the row's centre (170, 40), "quit" scores 180 + 0.25 × 100 = 205, and "other" 180 + 3 ×
    // 40 + 0.25 × 240 = 360, so the lower score takes the focus.
    n.tap(PadButton::DpadDown);
    ASSERT_EQ(n.pad->focused_key(screen), "cs:quit");
    std::string kept = n.pad->focused_key(screen);
    build(true);
    n.frame();  // the old controls leave at the end of the frame
    EXPECT_TRUE(n.pad->focus_key(screen, kept));
    EXPECT_EQ(n.pad->focused_key(screen), "cs:quit");
    EXPECT_NE(n.focused(), nullptr);
    build(false);
    n.frame();
    // The key is gone from the new build; the call reports it with false, so the caller can fall
    // back on another key.
    EXPECT_FALSE(n.pad->focus_key(screen, kept));
    EXPECT_TRUE(n.pad->focus_key(screen, "cs:other"));
    EXPECT_EQ(n.pad->focused_key(screen), "cs:other");
    // The key is reported only for a focus inside the given node, otherwise it is empty.
    EXPECT_EQ(n.pad->focused_key(n.root()->add<Node>("Elsewhere")), "");
}

// Pad mode draws its own cursor, so a registered control's focus frame is blanked while the mode
// lasts. Registering notes in pad_focus_orig that the control had a frame, and leaving the mode
// brings it back with its colour.
TEST(PadFocusNav, FocusFramesHideInPadModeAndComeBackOutsideIt) {
    NavEnv n;
    Button* b = place(n.root(), {{20, 20}, {100, 40}});
    b->focus_style.empty = false;
    b->focus_style.bg_color = {1, 0, 0, 1};
    n.pad->register_control(b);
    EXPECT_FALSE(b->focus_style.empty);
    EXPECT_EQ(b->get_meta("pad_focus_orig"), Json(true));
    n.enter_pad_mode();
    EXPECT_TRUE(b->focus_style.empty);
    n.env.input.dispatch(InputEvent::touch(0, {500, 900}, true));
    EXPECT_FALSE(b->focus_style.empty);
    EXPECT_EQ(b->focus_style.bg_color, (Color{1, 0, 0, 1}));
}

TEST(PadFocusNav, APopupTakesTheFocusWithinAFocusCheckAndStepsScrollIntoView) {
    NavEnv n;
    auto* sc = place<ScrollContainer>(n.root(), {{20, 100}, {300, 200}});
    auto* list = sc->add<VBoxContainer>();
    list->separation = 10;
    std::vector<Button*> rows;
    // Rows are 50 px apart in an area 200 px high. Row 5 spans 250 to 290 in the content, so at
    // least 90 px of scrolling are needed to show it whole.
    for (int i = 0; i < 8; ++i) {
        rows.push_back(list->add<Button>("row"));
        rows.back()->custom_minimum_size = {200, 40};
    }
    n.enter_pad_mode();
    n.frames(0.25);
    ASSERT_EQ(n.focused(), rows[0]);
    for (int i = 0; i < 5; ++i) {
        n.tap(PadButton::DpadDown);
        // A frame after each step lets the scroll position and the layout settle before the next
        // one.
        n.frame();
    }
    ASSERT_EQ(n.focused(), rows[5]);
    Rect r = rows[5]->global_rect(), page = sc->global_rect();
    EXPECT_GT(sc->scroll_vertical(), 0);
    EXPECT_LE(r.position.y + r.size.y, page.position.y + page.size.y + 0.5) << "scrolled into view";
    EXPECT_GE(r.position.y, page.position.y - 0.5);
    // A popup over a backdrop: the next focus check hands it the focus, with no wiring.
    auto* back = place<ColorRect>(n.root(), {{0, 0}, {540, 960}});
    back->color = {0, 0, 0, 0.6};
    Button* ok = place(back, {{200, 500}, {140, 40}}, "ok");
    n.frames(0.1);
    n.frames(0.15);
    EXPECT_EQ(n.focused(), ok);
}

TEST(PadFocusNav, AnEventThatAScreenConsumedNeverMovesTheFocus) {
    NavEnv n;
    Button* a = place(n.root(), {{20, 20}, {100, 40}});
    // A control below to move to; without it, an unmoved focus would prove nothing.
    place(n.root(), {{20, 120}, {100, 40}});
    n.enter_pad_mode();
    n.frames(0.25);
    ASSERT_EQ(n.focused(), a);
    // A screen's own handler, connected after navigation started, still comes first.
    ScopedConnection screen = n.env.input.input_event.connect([](const InputEvent& ev) {
        if (ev.type == InputEvent::Type::PadButton) ev.set_handled();
    });
    n.tap(PadButton::DpadDown);
    EXPECT_EQ(n.focused(), a);
}
