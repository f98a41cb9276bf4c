/*
 * Steps a scene tree by hand, frame by frame, and checks what scene switches, deferred calls,
 * timers and tweens have done by the end of each frame. A test that needs a tree builds its own,
 * so no state passes between tests. Time moves by the dt given to step(), so the expected values
 * follow from adding those up. change_scene and call_deferred leave their work for step() to do,
 * while change_scene_now acts before it returns. Callbacks write to locals captured by reference,
 * which must live as long as a step can run them.
 */
#include "engine/scene_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/timer_node.h"

using namespace velk;

TEST(SceneTree, SceneSwitchIsAppliedAtTheEndOfTheFrame) {
    std::vector<std::string> log;  // outlives the tree, whose end runs the exit callbacks
    SceneTree tree;
    struct Switcher : Node {
        Switcher(SceneTree& t, std::vector<std::string>& l) : Node("Title"), t_(t), l_(l) {}
        void _process(double) override {
            l_.push_back("title step");
            EXPECT_TRUE(t_.change_scene("scenes/main"));
            // Still the old scene until the frame ends.
            EXPECT_EQ(t_.current_scene(), this);
        }
        void _exit_tree() override { l_.push_back("title exit"); }
        SceneTree& t_;
        std::vector<std::string>& l_;
    };
    tree.register_scene("scenes/title_screen", [&] { return std::make_unique<Switcher>(tree, log); });
    tree.register_scene("scenes/main", [] { return std::make_unique<Node>("Main"); });
    EXPECT_FALSE(tree.change_scene("scenes/nowhere"));
    ASSERT_TRUE(tree.change_scene_now("scenes/title_screen"));
    tree.step(0.016);
    EXPECT_EQ(log, (std::vector<std::string>{"title step", "title exit"}));
    ASSERT_NE(tree.current_scene(), nullptr);
    EXPECT_EQ(tree.current_scene()->name(), "Main");
    EXPECT_EQ(tree.current_scene_path(), "scenes/main");
    // One child means the title scene has left the root, not merely stopped being the current one.
    EXPECT_EQ(tree.root()->child_count(), 1u);
}

// A paused scene that asks for a switch stays paused for the rest of the frame (its nodes that
// obey the pause run no step more), and the switch clears the pause for the new scene.
TEST(SceneTree, TheSwitchClearsThePauseAndNothingBefore) {
    SceneTree tree;
    struct Field : Node {
        Field() : Node("Field") {}
        void _process(double dt) override { clock += dt; }
        double clock = 0;
    };
    tree.register_scene("scenes/run", [] { return std::make_unique<Field>(); });
    tree.register_scene("scenes/hub", [] { return std::make_unique<Node>("Hub"); });
    ASSERT_TRUE(tree.change_scene_now("scenes/run"));
    auto* field = static_cast<Field*>(tree.current_scene());
    tree.step(0.1);
    tree.set_paused(true);
    const double before = field->clock;
    // The clock starts at 0 and only grows, so -1 cannot equal before: the check below fails if
    // the handler never ran while the old scene was current.
    double walked = -1;
    tree.process_frame.connect([&] {
        // The path is tested first because field points to the old scene, which the switch
        // replaces. It must not be read after that, hence the reading here and not after step().
        if (tree.current_scene_path() == "scenes/run") walked = field->clock;
    });
    ASSERT_TRUE(tree.change_scene("scenes/hub"));
    EXPECT_TRUE(tree.is_paused()) << "until the switch";
    tree.step(0.1);
    EXPECT_DOUBLE_EQ(walked, before) << "the paused field ran no step more";
    EXPECT_EQ(tree.current_scene_path(), "scenes/hub");
    EXPECT_FALSE(tree.is_paused());
    // At once, too.
    tree.set_paused(true);
    ASSERT_TRUE(tree.change_scene_now("scenes/run"));
    EXPECT_FALSE(tree.is_paused());
}

TEST(SceneTree, DeferredCallsRunAfterTheStepsInOrder) {
    SceneTree tree;
    std::vector<int> order;
    tree.call_deferred([&] {
        order.push_back(1);
        tree.call_deferred([&] { order.push_back(3); });  // queued while flushing: same frame
    });
    tree.call_deferred([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty());
    tree.step(0.016);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(SceneTree, TimersWhilePausedAndTimeScale) {
    SceneTree tree;
    int always = 0, pausable = 0, unscaled = 0;
    tree.create_timer(0.5, true)->timeout.connect([&] { ++always; });
    tree.create_timer(0.5, false)->timeout.connect([&] { ++pausable; });
    tree.set_paused(true);
    // Six steps add up to 0.6, past the 0.5 wait with a step to spare for rounding.
    for (int i = 0; i < 6; ++i) tree.step(0.1);
    EXPECT_EQ(always, 1);
    EXPECT_EQ(pausable, 0);
    tree.set_paused(false);
    for (int i = 0; i < 6; ++i) tree.step(0.1);
    EXPECT_EQ(pausable, 1);
    EXPECT_EQ(always, 1);  // one-shot

    tree.set_time_scale(0.5);
    int scaled = 0;
    tree.create_timer(1.0)->timeout.connect([&] { ++scaled; });
    tree.create_timer(1.0, true, true)->timeout.connect([&] { ++unscaled; });
    // Eleven steps give 1.1 of unscaled time but 0.55 at scale 0.5; the ten after them bring the
    // scaled timer to 1.05, past its 1.0.
    for (int i = 0; i < 11; ++i) tree.step(0.1);
    EXPECT_EQ(unscaled, 1);
    EXPECT_EQ(scaled, 0);
    for (int i = 0; i < 10; ++i) tree.step(0.1);
    EXPECT_EQ(scaled, 1);
}

TEST(SceneTree, TimerNodeRepeatsAndDropsTheOvershoot) {
    SceneTree tree;
    auto* t = tree.root()->add<TimerNode>();
    int fired = 0;
    t->timeout.connect([&] { ++fired; });
    t->wait_time = 0.25;
    t->start();
    tree.step(1.0);  // a long stall fires once, not four times
    EXPECT_EQ(fired, 1);
    // The wait starts over at the firing: 0.2 is short of 0.25, and the next 0.05 completes it.
    // Had the 0.75 left from the stall been carried over, the timer would fire here already.
    tree.step(0.2);
    EXPECT_EQ(fired, 1);
    tree.step(0.05);
    EXPECT_EQ(fired, 2);
    t->one_shot = true;
    t->start();
    // Ten steps of 0.1 would let a repeating timer fire three times, at every third step, yet
    // fired grows by one.
    for (int i = 0; i < 10; ++i) tree.step(0.1);
    EXPECT_EQ(fired, 3);
    EXPECT_TRUE(t->is_stopped());
}

TEST(Tween, EasingEndPoints) {
    for (Trans tr : {Trans::Linear, Trans::Sine, Trans::Quad, Trans::Cubic, Trans::Quart, Trans::Expo,
                     Trans::Back, Trans::Elastic, Trans::Bounce}) {
        for (Ease e : {Ease::In, Ease::Out, Ease::InOut, Ease::OutIn}) {
            // The ends must be met to within a few units in the last place, so coming near is not
            // enough: a bare 2^(10(t - 1)) gives about 0.001 at t = 0 and would fail.
            EXPECT_DOUBLE_EQ(ease_value(tr, e, 0.0), 0.0);
            EXPECT_DOUBLE_EQ(ease_value(tr, e, 1.0), 1.0);
        }
    }
    struct Case {
        Trans t;
        Ease e;
        double at, want;
    };
    // Out mirrors In as 1 - f(1 - t): at 0.5 Quad gives 1 - 0.25 = 0.75 and Cubic 1 - 0.125 =
    // 0.875.
    for (auto c : {Case{Trans::Linear, Ease::In, 0.25, 0.25}, Case{Trans::Quad, Ease::Out, 0.5, 0.75},
                   Case{Trans::Cubic, Ease::Out, 0.5, 0.875}, Case{Trans::Sine, Ease::InOut, 0.5, 0.5},
                   Case{Trans::Quad, Ease::In, 0.5, 0.25}}) {
        EXPECT_NEAR(ease_value(c.t, c.e, c.at), c.want, 1e-12);
    }
    // Back out overshoots past the target before it settles.
    EXPECT_GT(ease_value(Trans::Back, Ease::Out, 0.6), 1.0);
}

TEST(Tween, SequenceThenParallelSteps) {
    SceneTree tree;
    double a = 0, b = 0;
    std::vector<std::string> log;
    auto tw = tree.create_tween();
    // The tweeners form three steps: a from 0 to 1.0 s, b from 1.0 to 1.5 s with the first
    // callback beside it, then the last callback at 1.5 s.
    tw->tween_property<double>([&] { return a; }, [&](double v) { a = v; }, 10.0, 1.0);
    tw->tween_property<double>([&] { return b; }, [&](double v) { b = v; }, 4.0, 0.5);
    tw->parallel().tween_callback([&] { log.push_back("with b"); });
    tw->tween_callback([&] { log.push_back("end"); });
    bool finished = false;
    tw->finished.connect([&] { finished = true; });
    tree.step(0.5);
    EXPECT_DOUBLE_EQ(a, 5.0);
    EXPECT_DOUBLE_EQ(b, 0.0);
    tree.step(0.5);
    EXPECT_DOUBLE_EQ(a, 10.0);
    EXPECT_EQ(log, std::vector<std::string>{"with b"});  // the parallel callback ran with b's start
    tree.step(0.25);
    EXPECT_DOUBLE_EQ(b, 2.0);
    tree.step(0.25);
    EXPECT_DOUBLE_EQ(b, 4.0);
    EXPECT_EQ(log, (std::vector<std::string>{"with b", "end"}));
    EXPECT_TRUE(finished);
    EXPECT_FALSE(tw->is_valid());
}

TEST(Tween, VectorsColoursIntervalsAndSetParallel) {
    SceneTree tree;
    Vec2 pos;
    Color col(1, 1, 1, 1);
    auto tw = tree.create_tween();
    tw->set_parallel();
    tw->tween_property<Vec2>([&] { return pos; }, [&](Vec2 v) { pos = v; }, Vec2{100, 50}, 1.0);
    tw->tween_property<Color>([&] { return col; }, [&](Color c) { col = c; }, Color(1, 1, 1, 0), 0.5);
    // A step lasts as long as its longest tweener, so the interval begins at 1.0 s, when pos
    // arrives, and not at 0.5 s with the colour. It ends at 1.5 s, which is when done changes.
    tw->chain().tween_interval(0.5);
    int done = 0;
    tw->chain().tween_callback([&] { ++done; });  // under set_parallel it would join the interval
    tree.step(0.5);
    EXPECT_EQ(pos, (Vec2{50, 25}));
    EXPECT_DOUBLE_EQ(col.a, 0.0);
    tree.step(0.5);
    EXPECT_EQ(pos, (Vec2{100, 50}));
    EXPECT_EQ(done, 0);
    tree.step(0.5);
    EXPECT_EQ(done, 1);
}

TEST(Tween, KilledWithItsBoundNodeAndByKill) {
    SceneTree tree;
    Node* n = tree.root()->add<Node>("Fader");
    double alpha = 1.0;
    auto tw = tree.create_tween(n);
    tw->tween_property<double>([&] { return alpha; }, [&](double v) { alpha = v; }, 0.0, 1.0);
    tree.step(0.5);
    EXPECT_DOUBLE_EQ(alpha, 0.5);
    n->queue_free();
    tree.step(0.1);  // the node goes at the end of this frame
    // Read after the step, as the tween may still move alpha in the frame that frees its node.
    double after_free = alpha;
    tree.step(0.2);
    EXPECT_DOUBLE_EQ(alpha, after_free);
    EXPECT_FALSE(tw->is_valid());

    double x = 0;
    auto t2 = tree.create_tween();
    t2->tween_property<double>([&] { return x; }, [&](double v) { x = v; }, 1.0, 1.0);
    tree.step(0.25);
    t2->kill();
    tree.step(0.25);
    EXPECT_DOUBLE_EQ(x, 0.25);
}

TEST(Tween, BoundTweenFollowsItsNodesPauseMode) {
    SceneTree tree;
    Node* n = tree.root()->add<Node>("Menu");
    double v = 0;
    auto tw = tree.create_tween(n);
    tw->tween_property<double>([&] { return v; }, [&](double x) { v = x; }, 1.0, 1.0);
    tree.set_paused(true);
    tree.step(0.5);
    EXPECT_DOUBLE_EQ(v, 0.0);
    // The tree stays paused; the node's mode alone sets its tween going. v reaches 0.5 and not
    // 1.0, so the paused half second is not made up.
    n->set_process_mode(ProcessMode::Always);
    tree.step(0.5);
    EXPECT_DOUBLE_EQ(v, 0.5);
}

TEST(Tween, InfiniteLoopOfInstantStepsDoesNotHang) {
    SceneTree tree;
    int calls = 0;
    auto tw = tree.create_tween();
    // Zero loops means no end, and a pass takes no time here, so a frame has to stop after one
    // pass or it would go round for ever. Two steps give two calls.
    tw->set_loops(0).tween_callback([&] { ++calls; });
    tree.step(0.1);
    tree.step(0.1);
    EXPECT_EQ(calls, 2);
    tw->kill();
}

// A kept tween restarted runs as a tween made at that moment would: from the value found at
// its first step to its new end, after the tweens made before it, and from the next frame when
// restarted from the tweens' own pass.
TEST(Tween, ARestartedTweenRunsAsANewOneWould) {
    enum class When { WhileRunning, AfterItFinished, FromAnEarlierTweensCallback };
    constexpr double FRAME = 1.0 / 60.0;
    for (When when : {When::WhileRunning, When::AfterItFinished, When::FromAnEarlierTweensCallback}) {
        SCOPED_TRACE(static_cast<int>(when));
        SceneTree tree;
        Node* owner = tree.root()->add<Node>("Owner");
        double kept_v = 0, new_v = 0;
        std::shared_ptr<Tween> fresh;
        std::shared_ptr<Tween> earlier;
        PropertyTweener<double>* tweener = nullptr;
        std::shared_ptr<Tween> kept;
        // Restarts kept and builds fresh after it as the yardstick, with the same owner, length,
        // end and starting value. kept and tweener are captured by reference because they are set
        // further down; this must not run before then.
        auto restart = [&] {
            tweener->set_final_value(-1.0);
            tree.restart_tween(kept, owner);
            new_v = kept_v;
            fresh = tree.create_tween(owner);
            fresh->tween_property<double>([&] { return new_v; }, [&](double v) { new_v = v; }, -1.0,
                                          1.0);
        };
        // Made before kept, so its callback comes ahead of kept in the tweens' pass of the same
        // frame.
        if (when == When::FromAnEarlierTweensCallback) {
            earlier = tree.create_tween();
            earlier->tween_interval(0.5);
            earlier->tween_callback(restart);
        }
        kept = tree.create_tween(owner);
        tweener = &kept->tween_property<double>([&] { return kept_v; },
                                                [&](double v) { kept_v = v; }, 1.0, 1.0);
        // At 60 frames a second, 70 frames pass the 1.0 s end, 30 stop halfway with kept_v near
        // 0.5, and 35 go beyond the 0.5 s interval, so the callback has restarted kept by then.
        const int before = when == When::AfterItFinished ? 70 : when == When::WhileRunning ? 30 : 35;
        for (int f = 0; f < before; ++f) tree.step(FRAME);
        if (when != When::FromAnEarlierTweensCallback) {
            restart();
        } else {
            ASSERT_TRUE(fresh) << "the callback restarted it";
        }
        EXPECT_TRUE(kept->is_running());
        // 80 frames are about 1.33 s, enough for the whole second of the new run. Comparing in
        // each frame also catches a start that is one frame early or late.
        for (int f = 0; f < 80; ++f) {
            tree.step(FRAME);
            ASSERT_DOUBLE_EQ(kept_v, new_v) << f;
        }
        EXPECT_DOUBLE_EQ(kept_v, -1.0);
        EXPECT_FALSE(kept->is_running());
    }
}
