#pragma once
// The one stack of screens over a scene (the run's HUD, the hub): it answers who takes input,
// what Back closes, and whether the game stays paused. A screen, popup or panel is a `Screen` of
// its own that owns its state; whoever opens it adds it to the scene and pushes it here.
//
//   stack.push(hud.add<QuitConfirm>(...));   // on top: takes input first, pauses if it keeps it
//   screen->close();                           // leaves the stack, freed at the end of the frame
//
// An event walks down from the top until a screen takes or stops it; what every screen lets by
// goes to the scene's own rules. Back is the stack's too: the router marks the event that means
// Back (Escape, the pad's back), and on its walk each screen whose `input` lets it by is asked
// its `back` before the screen below; only what every screen lets through reaches the scene's
// own Back steps, which close nothing that is a screen. Pushes and pops asked for during a walk
// apply when the walk ends, so a screen may close itself or open another from its own handler.
// Only the stack pauses the game: a pausing stack pauses when a screen that keeps the pause is
// pushed and lets the game go on when the last such screen leaves.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/media/input_event.h"
#include "engine/node.h"
#include "engine/signal.h"
#include "engine/ui/control.h"

namespace velk {

class SceneTree;

// What a Back asks: `Step` undoes a screen's inner level first (an information panel, an unfolded
// category), `Whole` closes it at once (the run's pause button).
enum class BackKind { Step, Whole };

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
    // Back reached this screen: it is the top, or every screen above let Back through. True when
    // it acted or keeps Back from the screens below; false lets it through.
    virtual bool back(BackKind /*kind*/) { return false; }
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
    // The standing screens, oldest first (a copy: for lists, not for checks made every frame).
    std::vector<Screen*> screens() const;
    // The newest standing screen for which `pred` holds, or null; copies nothing, so the checks
    // made every frame allocate nothing.
    template <class Pred>
    Screen* find_if(Pred pred) const {
        for (size_t i = entries_.size(); i-- > 0;)
            if (Screen* s = entries_[i].get(); s && standing(entries_[i]) && pred(s)) return s;
        return nullptr;
    }
    template <class Pred>
    bool any_of(Pred pred) const {
        return find_if(pred) != nullptr;
    }
    // The newest standing screen of type T, or null.
    template <class T>
    T* find() const {
        return static_cast<T*>(find_if([](Screen* s) { return dynamic_cast<T*>(s) != nullptr; }));
    }

    // Whether a standing screen keeps the game paused.
    bool keeps_paused() const;

    // Walks the event from the top down; true when a screen took it (it is then marked handled).
    // Stop ends the walk with false, as does reaching the bottom.
    bool dispatch(const InputEvent& ev, std::optional<BackKind> back = std::nullopt) {
        return walk(ev, back) == InputAnswer::Take;
    }
    // The same walk, telling a stop from the bottom: Take, Stop, or Pass when every screen let
    // it by (the owner's own keys may then act). With `back` the event is the scene's Back: a
    // screen whose `input` passes it is asked its `back`, and one that takes it ends the walk
    // with Take.
    InputAnswer walk(const InputEvent& ev, std::optional<BackKind> back = std::nullopt);
    // Back without an event (a press that means Back): each standing screen's `back`, newest
    // first, until one takes it; false when every screen let it through.
    bool back(BackKind kind = BackKind::Step);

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
