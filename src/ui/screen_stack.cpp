#include "ui/screen_stack.h"

#include <algorithm>

#include "engine/scene_tree.h"

namespace velk {

void Screen::close() {
    closing.emit(this);
    queue_free();
}

bool ScreenStack::standing(const NodeRef<Screen>& s) {
    const Screen* c = s.get();
    return c && !c->has_queued_ancestor();
}

void ScreenStack::push(Screen* screen) {
    if (!screen) return;
    if (walking_ > 0) {
        pending_.push_back({true, true, NodeRef<Screen>(screen)});
        return;
    }
    apply(true, screen);
}

void ScreenStack::pop(Screen* screen, bool release) {
    if (!screen) return;
    if (walking_ > 0) {
        pending_.push_back({false, release, NodeRef<Screen>(screen)});
        return;
    }
    apply(false, screen, release);
}

void ScreenStack::apply(bool push, Screen* screen, bool release) {
    // On the stack even when queued for freeing since: a pop asked for during a walk by a
    // screen that closed itself still lets the game go on.
    const bool was_on = std::any_of(entries_.begin(), entries_.end(),
                                    [screen](const NodeRef<Screen>& e) { return e.get() == screen; });
    std::erase_if(entries_, [screen](const NodeRef<Screen>& e) {
        return !e.valid() || e.get() == screen;
    });
    if (push) {
        entries_.emplace_back(screen);
        if (!was_on)
            screen->closing.connect(life_, [this](Screen* s) { pop(s); }, CONNECT_ONE_SHOT);
        if (pausing_ && screen->keeps_paused())
            if (SceneTree* t = tree_ ? tree_() : nullptr) t->set_paused(true);
        return;
    }
    if (was_on && release) release_pause();
}

Screen* ScreenStack::top() const {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        if (standing(*it)) return it->get();
    return nullptr;
}

bool ScreenStack::contains(const Screen* screen) const {
    return screen && std::any_of(entries_.begin(), entries_.end(), [screen](const auto& e) {
               return standing(e) && e.get() == screen;
           });
}

std::vector<Screen*> ScreenStack::screens() const {
    std::vector<Screen*> out;
    for (const auto& e : entries_)
        if (standing(e)) out.push_back(e.get());
    return out;
}

bool ScreenStack::keeps_paused() const {
    for (const auto& e : entries_)
        if (standing(e) && e->keeps_paused()) return true;
    return false;
}

void ScreenStack::release_pause() {
    if (!pausing_ || keeps_paused()) return;
    if (SceneTree* t = tree_ ? tree_() : nullptr) t->set_paused(false);
}

void ScreenStack::settle() {
    if (walking_ > 0) return;  // the walk's end applies what it held back; the next frame settles
    const size_t before = entries_.size();
    std::erase_if(entries_, [](const NodeRef<Screen>& e) { return !standing(e); });
    if (entries_.size() != before) release_pause();
}

InputAnswer ScreenStack::walk(const InputEvent& ev, std::optional<BackKind> back) {
    // Pushes and pops wait for the walk's end, so the entries stay as they are while it goes
    // down them; an entry freed meanwhile is skipped.
    ++walking_;
    InputAnswer answer = InputAnswer::Pass;
    for (size_t i = entries_.size(); i-- > 0;) {
        if (!standing(entries_[i])) continue;
        answer = entries_[i].get()->input(ev);
        // A screen's input answers its own keys first (B is the tier-bonus screen's ban); Back
        // that it lets by is its `back`'s.
        if (answer == InputAnswer::Pass && back && standing(entries_[i]) &&
            entries_[i].get()->back(*back))
            answer = InputAnswer::Take;
        if (answer == InputAnswer::Pass) continue;
        if (answer == InputAnswer::Take) ev.set_handled();
        break;
    }
    end_walk();
    return answer;
}

bool ScreenStack::back(BackKind kind) {
    ++walking_;
    bool taken = false;
    for (size_t i = entries_.size(); i-- > 0 && !taken;)
        taken = standing(entries_[i]) && entries_[i].get()->back(kind);
    end_walk();
    return taken;
}

void ScreenStack::end_walk() {
    if (--walking_ > 0) return;
    std::vector<Pending> todo;
    todo.swap(pending_);
    for (const Pending& p : todo)
        if (Screen* s = p.screen.get()) apply(p.push, s, p.release);
}

}  // namespace velk
