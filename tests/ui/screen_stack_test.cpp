// The screen stack over a real tree: pushes and pops, the pause it holds and the walk of an
// event down the stack; the popup kit's one slot and its back rule.
#include "ui/screen_stack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene_tree.h"
#include "engine/ui/button.h"
#include "ui/popup_kit.h"
#include "ui/ui_utils.h"

namespace velk {
namespace {

// A screen that writes what reached it and answers as told.
class Probe : public Screen {
public:
    Probe(std::string id, std::vector<std::string>* log, bool keeps = true, bool answers_back = true,
          InputAnswer answer = InputAnswer::Pass)
        : Screen(id), id_(std::move(id)), log_(log), keeps_(keeps), answers_back_(answers_back),
          answer_(answer) {}
    bool keeps_paused() const override { return keeps_; }
    bool back(BackKind kind) override {
        log_->push_back(std::string(kind == BackKind::Whole ? "whole " : "back ") + id_);
        if (on_back) on_back();
        return answers_back_;
    }
    InputAnswer input(const InputEvent&) override {
        log_->push_back("input " + id_);
        if (on_input) on_input();
        return answer_;
    }
    std::function<void()> on_back, on_input;

private:
    std::string id_;
    std::vector<std::string>* log_;
    bool keeps_, answers_back_;
    InputAnswer answer_;
};

struct StackEnv {
    SceneTree tree;
    Control* host = tree.root()->add<Control>("Host");
    ScreenStack stack{true, [this] { return &tree; }};
    std::vector<std::string> log;

    Probe* add(const std::string& id, bool keeps = true, bool answers = true,
               InputAnswer a = InputAnswer::Pass) {
        auto* p = host->add<Probe>(id, &log, keeps, answers, a);
        stack.push(p);
        return p;
    }
    void frame() { tree.step(1.0 / 60.0); }
};

InputEvent key_press() {
    InputEvent ev;
    ev.type = InputEvent::Type::Key;
    ev.pressed = true;
    return ev;
}

TEST(ScreenStack, PushPopAndThePauseTheyHold) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, bool>> pushes;  // id, keeps the pause
        std::vector<std::string> pops;
        bool paused_after;
        const char* top;  // "" for none
    };
    const Case cases[] = {
        {"one keeper pauses", {{"a", true}}, {}, true, "a"},
        {"a notice does not", {{"n", false}}, {}, false, "n"},
        {"the last keeper's pop lets it go on", {{"a", true}}, {"a"}, false, ""},
        {"a keeper below holds it", {{"a", true}, {"b", true}}, {"b"}, true, "a"},
        {"popping the lower one keeps the top", {{"a", true}, {"b", false}}, {"a"}, false, "b"},
        {"a screen pushed again moves to the top", {{"a", true}, {"b", true}, {"a", true}}, {},
         true, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StackEnv env;
        std::map<std::string, Probe*> made;
        for (const auto& [id, keeps] : c.pushes) {
            if (made.count(id)) env.stack.push(made[id]);
            else made[id] = env.add(id, keeps);
        }
        for (const std::string& id : c.pops) env.stack.pop(made[id]);
        EXPECT_EQ(env.tree.is_paused(), c.paused_after);
        Screen* top = env.stack.top();
        EXPECT_EQ(top ? top->name() : std::string(), c.top);
    }
}

TEST(ScreenStack, CloseAndPopsThatKeepThePause) {
    StackEnv env;
    Probe* a = env.add("a");
    a->close();  // off the stack at once, freed at the end of the frame
    EXPECT_TRUE(env.stack.empty());
    EXPECT_FALSE(env.tree.is_paused());

    // A pop that keeps the pause (a choice screen fading out after its pick): the game stays
    // paused until the owner releases it.
    Probe* fading = env.add("fading");
    env.stack.pop(fading, false);
    EXPECT_TRUE(env.stack.empty());
    EXPECT_TRUE(env.tree.is_paused());
    env.stack.release_pause();
    EXPECT_FALSE(env.tree.is_paused());

    // A screen freed without a pop: the next settle lets the game go on.
    Probe* b = env.add("b");
    EXPECT_TRUE(env.tree.is_paused());
    b->queue_free();
    EXPECT_TRUE(env.stack.empty()) << "a screen queued for freeing no longer stands";
    env.frame();
    env.stack.settle();
    EXPECT_FALSE(env.tree.is_paused());

    // The hub's stack never pauses.
    ScreenStack hub{false, [&] { return &env.tree; }};
    hub.push(env.host->add<Probe>("h", &env.log));
    EXPECT_FALSE(env.tree.is_paused());
}

TEST(ScreenStack, ChangesDuringAWalkApplyWhenItEnds) {
    StackEnv env;
    Probe* below = env.add("below");
    Probe* top = env.add("top", true, true, InputAnswer::Take);
    // The top closes itself and opens a new screen from its own answer to a key.
    top->on_input = [&] {
        top->close();
        env.stack.push(env.host->add<Probe>("opened", &env.log));
        EXPECT_EQ(env.stack.top(), below) << "the new screen comes on when the walk ends";
    };
    EXPECT_TRUE(env.stack.dispatch(key_press()));
    ASSERT_NE(env.stack.top(), nullptr);
    EXPECT_EQ(env.stack.top()->name(), "opened");
    EXPECT_EQ(env.stack.screens().size(), 2u);
    EXPECT_TRUE(env.stack.contains(below));
    EXPECT_TRUE(env.tree.is_paused());
}

TEST(ScreenStack, AnEventWalksDownUntilTakenOrStopped) {
    using A = InputAnswer;
    struct Case {
        const char* name;
        std::vector<A> answers;  // oldest first
        A walked;  // what `walk` answers: Pass only when every screen let it by
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"all pass", {A::Pass, A::Pass}, A::Pass, {"input s1", "input s0"}},
        {"the top takes it", {A::Pass, A::Take}, A::Take, {"input s1"}},
        {"the one below takes it", {A::Take, A::Pass}, A::Take, {"input s1", "input s0"}},
        {"a modal stops it", {A::Take, A::Stop}, A::Stop, {"input s1"}},
        {"an empty stack", {}, A::Pass, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool by_walk : {false, true}) {
            StackEnv env;
            for (size_t i = 0; i < c.answers.size(); ++i)
                env.add("s" + std::to_string(i), true, true, c.answers[i]);
            const InputEvent ev = key_press();
            if (by_walk) EXPECT_EQ(env.stack.walk(ev), c.walked);
            else EXPECT_EQ(env.stack.dispatch(ev), c.walked == A::Take);
            EXPECT_EQ(ev.handled, c.walked == A::Take);
            EXPECT_EQ(env.log, c.log);
        }
    }
    // A screen of a class made elsewhere answers by the rule its opener gave it.
    StackEnv env;
    auto* plain = env.host->add<Screen>("plain");
    env.stack.push(plain);
    const InputEvent ev = key_press();
    EXPECT_EQ(env.stack.walk(ev), A::Pass);
    plain->input_rule = [](const InputEvent&) { return A::Stop; };
    EXPECT_EQ(env.stack.walk(ev), A::Stop);
}

// Back walks the same way: each screen's input first (it may use the key for its own thing), and
// a screen that lets the event by is asked its `back`; one that takes Back ends the walk, one that
// lets it through leaves it to the screen below, and what every screen lets through is the
// scene's.
TEST(ScreenStack, BackGoesToTheTopScreenAndThroughThoseThatLetItBy) {
    using A = InputAnswer;
    struct Layer {
        A input;
        bool takes_back;
    };
    struct Case {
        const char* name;
        std::vector<Layer> layers;  // oldest first
        A walked;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"the top takes Back", {{A::Pass, true}, {A::Pass, true}}, A::Take,
         {"input s1", "back s1"}},
        {"the top lets it through to the one below", {{A::Pass, true}, {A::Pass, false}}, A::Take,
         {"input s1", "back s1", "input s0", "back s0"}},
        {"no screen takes it: the scene's", {{A::Pass, false}, {A::Pass, false}}, A::Pass,
         {"input s1", "back s1", "input s0", "back s0"}},
        {"the top's input uses the key itself", {{A::Pass, true}, {A::Take, true}}, A::Take,
         {"input s1"}},
        {"a modal stops it before any back", {{A::Pass, true}, {A::Stop, true}}, A::Stop,
         {"input s1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StackEnv env;
        for (size_t i = 0; i < c.layers.size(); ++i)
            env.add("s" + std::to_string(i), true, c.layers[i].takes_back, c.layers[i].input);
        const InputEvent ev = key_press();
        EXPECT_EQ(env.stack.walk(ev, BackKind::Step), c.walked);
        EXPECT_EQ(ev.handled, c.walked == A::Take);
        EXPECT_EQ(env.log, c.log);
    }
    // Without an event: each screen's back, newest first, with the kind asked for.
    StackEnv env;
    Probe* below = env.add("below", true, true);
    Probe* top = env.add("top", true, false);
    below->on_back = [&] { below->close(); };
    EXPECT_TRUE(env.stack.back(BackKind::Whole));
    EXPECT_EQ(env.log, (std::vector<std::string>{"whole top", "whole below"}));
    EXPECT_EQ(env.stack.top(), top);
    EXPECT_FALSE(env.stack.back(BackKind::Step)) << "the top lets it through to nothing";
    // The last keeper that Back closes lets the game go on at the walk's end, not a frame later.
    StackEnv one;
    Probe* only = one.add("only");
    only->on_back = [&] { only->close(); };
    ASSERT_TRUE(one.tree.is_paused());
    EXPECT_EQ(one.stack.walk(key_press(), BackKind::Step), InputAnswer::Take);
    EXPECT_FALSE(one.tree.is_paused());
}

// ---------------------------------------------------------------------------------------------
// The popup kit

struct KitEnv2 : StackEnv {
    UIUtils ui{[] { return 540.0; }, nullptr, [](const std::string& k) { return "tr:" + k; }};
    PopupKit kit{*host, stack, ui, [](const std::string& k) { return "tr:" + k; }};
};

Button* add_button(Control* parent, const std::string& text, int* presses) {
    auto* b = parent->add<Button>(text);
    b->pressed.connect([presses] { ++*presses; });
    return b;
}

TEST(PopupKit, OnePopupAtATimeOnTheStack) {
    KitEnv2 env;
    VBoxContainer* first = env.kit.make_popup("First");
    Popup* p1 = env.kit.popup();
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1->title()->text, "First");
    EXPECT_EQ(p1->column(), first);
    EXPECT_EQ(p1->z_index(), PopupKit::POPUP_Z);
    EXPECT_EQ(p1->column()->child(0), p1->title()) << "the title comes first";
    env.kit.make_popup("Second");
    Popup* p2 = env.kit.popup();
    EXPECT_NE(p1, p2);
    EXPECT_EQ(env.stack.screens(), std::vector<Screen*>{p2});
    env.frame();
    int popups = 0;
    for (const auto& c : env.host->children()) popups += dynamic_cast<Popup*>(c.get()) != nullptr;
    EXPECT_EQ(popups, 1) << "after the frame only the new popup is there";
    env.kit.close_popup();
    EXPECT_FALSE(env.kit.is_open());
    env.kit.close_popup();  // an empty slot: nothing
    EXPECT_TRUE(env.stack.empty());
}

TEST(PopupKit, BackPressesTheLastVisibleCancelButton) {
    struct Case {
        const char* name;
        bool hide_return;
        bool with_return;
        int no_presses, return_presses;
    };
    const Case cases[] = {
        {"NO in a row and RETURN below: RETURN", false, true, 0, 1},
        {"a hidden RETURN is passed over: NO", true, true, 1, 0},
        {"only NO", false, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KitEnv2 env;
        VBoxContainer* col = env.kit.make_popup("Question");
        int no = 0, ret = 0, other = 0;
        auto* row = col->add<HBoxContainer>("Row");
        add_button(row, "tr:YES", &other);
        add_button(row, "tr:NO", &no);
        if (c.with_return) add_button(col, "tr:RETURN", &ret)->set_visible(!c.hide_return);
        EXPECT_TRUE(env.kit.popup()->back(BackKind::Step));
        EXPECT_EQ(no, c.no_presses);
        EXPECT_EQ(ret, c.return_presses);
        EXPECT_EQ(other, 0);
    }
    // A popup without a cancel button swallows Back and stays.
    KitEnv2 env;
    VBoxContainer* col = env.kit.make_popup("Conflict");
    int keep = 0;
    add_button(col, "tr:KEEP_LOCAL", &keep);
    auto* hidden = col->add<Control>("Hidden");
    hidden->set_visible(false);
    add_button(hidden, "tr:RETURN", &keep);  // inside a hidden control: not visible
    EXPECT_TRUE(env.kit.popup()->back(BackKind::Step));
    EXPECT_EQ(keep, 0);
    EXPECT_TRUE(env.kit.is_open());
}

TEST(PopupKit, TheCloseButtonAndTheLayer) {
    KitEnv2 env;
    VBoxContainer* col = env.kit.make_popup("List");
    Button* ret = env.kit.add_popup_close(col);
    EXPECT_EQ(ret->text, "tr:RETURN");
    EXPECT_GE(ret->custom_minimum_size.x, 160);
    EXPECT_TRUE(env.kit.popup()->back(BackKind::Step)) << "Back presses the kit's own Return";
    EXPECT_FALSE(env.kit.is_open());

    // The layer takes every touch, unless it is a notice that lets them through.
    env.kit.make_popup("Question");
    EXPECT_EQ(env.kit.popup()->mouse_filter, MouseFilter::Stop);
    env.kit.make_popup("Notice", true);
    EXPECT_TRUE(env.kit.popup()->passes_touches());
    EXPECT_EQ(env.kit.popup()->mouse_filter, MouseFilter::Ignore);
    // The column stays in the middle 540 units on any width.
    Control* c = env.kit.popup()->column();
    EXPECT_DOUBLE_EQ(c->anchor_left, 0.5);
    EXPECT_DOUBLE_EQ(c->offset_left, -270);
    EXPECT_DOUBLE_EQ(c->offset_right, 270);
}

}  // namespace
}  // namespace velk
