#include "engine/scene_tree.h"

#include <algorithm>

namespace velk {

SceneTree::SceneTree() : root_(std::make_unique<Node>("root")) {
    root_->propagate_enter(this);
    root_->propagate_ready();
}

SceneTree::~SceneTree() {
    if (root_->is_inside_tree()) root_->propagate_exit();
    root_.reset();
}

void SceneTree::collect(Node* n) {
    n->walk_slot_ = walk_.size();
    walk_.push_back(n);
    for (auto& c : n->children_)
        if (c) collect(c.get());
}

void SceneTree::process_nodes(double dt) {
    // A snapshot, so that nodes added, moved or freed by a step don't disturb the walk; nodes
    // added this frame step from the next one. Raw pointers, struck out as nodes leave the tree
    // (a node is freed only once out of it), so the walk asks no node for a weak handle.
    walk_.clear();
    collect(root_.get());
    for (size_t i = 0; i < walk_.size(); ++i) {
        Node* n = walk_[i];
        if (!n || !n->is_inside_tree() || n->queued_free_ || !n->process_enabled_) continue;
        if (!n->can_process() || n->has_queued_ancestor()) continue;
        n->_process(dt);
    }
    walk_.clear();
}

void SceneTree::step(double dt) {
    ++frames_;
    const double scaled = dt * time_scale_;
    process_nodes(scaled);
    process_frame.emit();

    // Timers: a timer created by a timeout starts counting next frame.
    {
        size_t n = timers_.size();
        for (size_t i = 0; i < n; ++i) {
            auto t = timers_[i];
            if (t->done_) continue;
            if (paused_ && !t->process_always) continue;
            t->time_left_ -= t->ignore_time_scale ? dt : scaled;
            if (t->time_left_ <= 0.0) {
                t->done_ = true;
                t->timeout.emit();
            }
        }
        timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](auto& t) { return t->done_; }),
                      timers_.end());
    }

    // Tweens
    {
        size_t n = tweens_.size();
        for (size_t i = 0; i < n; ++i) {
            auto tw = tweens_[i];
            if (!tw || !tw->is_valid()) continue;
            if (tw->bound_) {
                if (!tw->bound_can_process()) continue;
            } else if (paused_ && !tw->process_always_) {
                continue;
            }
            tw->advance(tw->ignore_time_scale_ ? dt : scaled);
        }
        tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(),
                                     [](auto& t) { return !t || !t->is_valid(); }),
                      tweens_.end());
    }

    deferred_.flush();
    flush_frees();
    apply_scene_switch();
}

void SceneTree::flush_frees() {
    // Frees may queue more frees (exit callbacks); loop until none is left.
    while (!to_free_.empty()) {
        std::vector<NodeRef<Node>> batch;
        batch.swap(to_free_);
        for (auto& ref : batch) {
            Node* n = ref.get();
            if (!n) continue;  // already gone with a freed ancestor
            if (n == root_.get()) continue;
            if (Node* p = n->parent()) {
                std::unique_ptr<Node> owned = p->remove_child(n);
                owned.reset();
            }
        }
    }
}

void SceneTree::register_scene(const std::string& path, SceneFactory factory) {
    scenes_[path] = std::move(factory);
}

bool SceneTree::change_scene(const std::string& path) {
    if (!has_scene(path)) return false;
    pending_path_ = path;
    pending_switch_ = true;
    return true;
}

bool SceneTree::change_scene_now(const std::string& path) {
    if (!change_scene(path)) return false;
    apply_scene_switch();
    return true;
}

void SceneTree::apply_scene_switch() {
    if (!pending_switch_) return;
    pending_switch_ = false;
    std::string path = pending_path_;
    if (Node* old = current_ref_.get()) {
        std::unique_ptr<Node> owned = root_->remove_child(old);
        owned.reset();
    }
    // The pause was the old scene's (its screens held it); the new one starts without it.
    paused_ = false;
    std::unique_ptr<Node> scene = scenes_[path]();
    current_path_ = path;
    if (scene) current_ref_ = root_->add_child(std::move(scene));
    else current_ref_.reset();
    scene_changed.emit(current_path_);
}

std::shared_ptr<SceneTreeTimer> SceneTree::create_timer(double seconds, bool process_always,
                                                        bool ignore_time_scale) {
    auto t = std::make_shared<SceneTreeTimer>();
    t->time_left_ = seconds;
    t->process_always = process_always;
    t->ignore_time_scale = ignore_time_scale;
    timers_.push_back(t);
    return t;
}

std::shared_ptr<Tween> SceneTree::create_tween(Node* bound) {
    auto t = std::make_shared<Tween>();
    t->bind(bound);
    tweens_.push_back(t);
    return t;
}

void SceneTree::restart_tween(const std::shared_ptr<Tween>& tween, Node* bound) {
    if (!tween) return;
    // Its old place is emptied (the pass skips it, its end drops it), so that it runs last, as
    // a new tween would, and never twice in a frame.
    for (auto& t : tweens_)
        if (t == tween) t.reset();
    tween->rewind();
    tween->bind(bound);
    tweens_.push_back(tween);
}

}  // namespace velk
