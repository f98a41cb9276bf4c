#pragma once
// The one stack of screens over a scene (the run's HUD, the hub): it answers who takes input,
// what Back closes, and whether the game stays paused. A screen, popup or panel is a `Screen` of
// its own that owns its state; whoever opens it adds it to the scene and pushes it here.
//
//   stack.push(hud.add<QuitConfirm>(...));   // on top: takes input first, pauses if it keeps it
//   screen->close();                           // leaves the stack, freed at the end of the frame
//
// Newest first, Back goes to the top screen that answers it; an event walks down from the top
// until a screen takes or stops it. Pushes and pops asked for during such a walk apply when the
// walk ends, so a screen may close itself or open another from its own handler.
#include <functional>
#include <string>
#include <vector>

#include "engine/media/input_event.h"
#include "engine/node.h"
#include "engine/signal.h"
#include "engine/ui/control.h"

namespace velk {

class SceneTree;

// What a screen does with an event that reaches it.
enum class InputAnswer {
    Pass,  // the screen below sees it next
    Take,  // consumed: marked handled, nothing else sees it
    Stop,  // no screen below sees it, the controls do (a modal's buttons, focus navigation)
};

class Screen : public Control {
public:
    explicit Screen(std::string name = "Screen") : Control(std::move(name)) {}

    // While it stands on a pausing stack, the game stays paused.
    virtual bool keeps_paused() const { return true; }
    // Back reached this screen; true when it acted (or swallowed Back), false to let the screen
    // below answer.
    virtual bool back() { return false; }
    // An event that reached this screen from the top of the stack: `input_rule`'s answer, else
    // Pass. A screen class answers by overriding it; the rule is for a screen whose class is
    // made elsewhere (a menu from a factory) that its opener gives an answer.
    virtual InputAnswer input(const InputEvent& ev) {
        return input_rule ? input_rule(ev) : InputAnswer::Pass;
    }
    std::function<InputAnswer(const InputEvent&)> input_rule;

    // Leaves every stack it stands on and is freed at the end of the frame.
    void close();
    // Said by `close`, before the screen is queued for freeing.
    Signal<Screen*> closing;
};

class ScreenStack {
public:
    // A pausing stack (the run's) pauses the tree when a screen that keeps the pause is pushed
    // and lets it go on when the last such screen leaves. The hub's stack pauses nothing.
    // `tree` gives the tree to pause (the owner's; null while it is outside one).
    ScreenStack(bool pausing, std::function<SceneTree*()> tree)
        : pausing_(pausing), tree_(std::move(tree)) {}
    ScreenStack(const ScreenStack&) = delete;
    ScreenStack& operator=(const ScreenStack&) = delete;

    // Puts the screen on top (a screen already on the stack moves to the top). Null is ignored.
    void push(Screen* screen);
    // Takes the screen off (wherever it stands) and, with `release`, lets the game go on when
    // nothing else keeps it paused (a switch from one menu to the next passes false). The screen
    // is not freed: `Screen::close` does both.
    void pop(Screen* screen, bool release = true);

    // The newest screen that still stands (not freed nor queued for freeing), or null.
    Screen* top() const;
    bool contains(const Screen* screen) const;
    bool empty() const { return top() == nullptr; }
    // The standing screens, oldest first.
    std::vector<Screen*> screens() const;
    // The newest standing screen of type T, or null.
    template <class T>
    T* find() const {
        std::vector<Screen*> all = screens();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (auto* s = dynamic_cast<T*>(*it)) return s;
        return nullptr;
    }

    // Whether a standing screen keeps the game paused.
    bool keeps_paused() const;

    // Back, newest first: the first screen whose `back` answers true ends it. False when none
    // answered (the owner's own Back rule may then act).
    bool back();
    // Walks the event from the top down; true when a screen took it (it is then marked handled).
    // Stop ends the walk with false, as does reaching the bottom.
    bool dispatch(const InputEvent& ev) { return walk(ev) == InputAnswer::Take; }
    // The same walk, telling a stop from the bottom: Take, Stop, or Pass when every screen let
    // it by (the owner's own keys may then act).
    InputAnswer walk(const InputEvent& ev);

    // Lets the game go on now unless a screen keeps it paused: the pops do it themselves; the
    // owner calls it after a pop that kept the pause (a choice screen fading out).
    void release_pause();
    // Drops screens that were freed without a pop and, when there were any, releases the pause
    // as their pop would have. The owner calls it once a frame.
    void settle();

    bool pausing() const { return pausing_; }

private:
    static bool standing(const NodeRef<Screen>& s);
    void apply(bool push, Screen* screen, bool release = true);
    void end_walk();

    bool pausing_;
    std::function<SceneTree*()> tree_;
    std::vector<NodeRef<Screen>> entries_;  // oldest first
    int walking_ = 0;
    struct Pending {
        bool push;
        bool release;
        NodeRef<Screen> screen;
    };
    std::vector<Pending> pending_;  // asked for during a walk
    Lifetime life_;
};

}  // namespace velk
