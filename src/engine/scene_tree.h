#pragma once
// The scene tree: the root, the pause flag, the frame step, scene switching by path, deferred
// calls, one-shot timers and tweens. One frame runs, in this order: the nodes' steps in tree
// order, timers, tweens, deferred calls, frees, then a pending scene switch. Nothing that a step
// frees or switches takes effect before the end of the frame.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/call_queue.h"
#include "engine/node.h"
#include "engine/signal.h"
#include "engine/tween.h"

namespace velk {

class SceneTreeTimer {
public:
    Signal<> timeout;
    double time_left() const { return time_left_; }
    void set_time_left(double t) { time_left_ = t; }
    bool done() const { return done_; }
    void cancel() { done_ = true; }

private:
    friend class SceneTree;
    double time_left_ = 0.0;
    bool process_always = true;
    bool ignore_time_scale = false;
    bool done_ = false;
};

class SceneTree {
public:
    using SceneFactory = std::function<std::unique_ptr<Node>()>;

    SceneTree();
    ~SceneTree();
    SceneTree(const SceneTree&) = delete;
    SceneTree& operator=(const SceneTree&) = delete;

    Node* root() const { return root_.get(); }

    void set_paused(bool paused) { paused_ = paused; }
    bool is_paused() const { return paused_; }
    void set_time_scale(double s) { time_scale_ = s; }
    double time_scale() const { return time_scale_; }

    // One frame of `dt` seconds of real time.
    void step(double dt);
    uint64_t frame_count() const { return frames_; }

    // Scenes by path ("scenes/main"). The switch happens at the end of the frame; false when the
    // path is not registered. The pause stays as it is until the switch, so a paused scene that
    // asks for it runs no frame more, and the switch clears it: every scene starts unpaused.
    void register_scene(const std::string& path, SceneFactory factory);
    bool has_scene(const std::string& path) const { return scenes_.count(path) != 0; }
    bool change_scene(const std::string& path);
    // Replaces the current scene at once (start-up and tests).
    bool change_scene_now(const std::string& path);
    Node* current_scene() const { return current_ref_.get(); }
    const std::string& current_scene_path() const { return current_path_; }

    void call_deferred(std::function<void()> fn) { deferred_.push(std::move(fn)); }
    CallQueue& deferred_queue() { return deferred_; }

    // Fires once after `seconds`. `process_always` keeps it counting while paused.
    std::shared_ptr<SceneTreeTimer> create_timer(double seconds, bool process_always = true,
                                                 bool ignore_time_scale = false);
    // A tween bound to `node` dies with it and follows its process mode; an unbound one runs
    // until it finishes or is killed.
    std::shared_ptr<Tween> create_tween(Node* bound = nullptr);
    // Runs a tween made by `create_tween` again from its first step, with the tweeners it has
    // (killed, finished or still running), as a tween created now would run: it takes its turn
    // after the others, from this frame (or the next one when asked from the tweens' own pass).
    // Nothing is allocated once the tree has held as many tweens at a time.
    void restart_tween(const std::shared_ptr<Tween>& tween, Node* bound = nullptr);

    void quit(int code = 0) {
        quit_requested_ = true;
        exit_code_ = code;
    }
    bool quit_requested() const { return quit_requested_; }
    int exit_code() const { return exit_code_; }

    Signal<Node*> node_added;
    Signal<Node*> node_removed;
    Signal<> process_frame;  // after the nodes' steps, before timers
    Signal<const std::string&> scene_changed;

private:
    friend class Node;
    void queue_delete(Node* n) { to_free_.emplace_back(n); }
    void process_nodes(double dt);
    void collect(Node* n);
    // A node leaving the tree during the walk is struck from it, so it is never reached freed.
    void forget_walked(Node* n) {
        if (n->walk_slot_ < walk_.size() && walk_[n->walk_slot_] == n) walk_[n->walk_slot_] = nullptr;
    }
    void flush_frees();
    void apply_scene_switch();

    std::unique_ptr<Node> root_;
    NodeRef<Node> current_ref_;  // the current scene is a child of the root
    std::string current_path_;
    std::string pending_path_;
    bool pending_switch_ = false;
    std::map<std::string, SceneFactory> scenes_;
    CallQueue deferred_;
    std::vector<NodeRef<Node>> to_free_;
    std::vector<Node*> walk_;  // the frame's snapshot of the tree, in tree order
    std::vector<std::shared_ptr<SceneTreeTimer>> timers_;
    std::vector<std::shared_ptr<Tween>> tweens_;
    bool paused_ = false;
    double time_scale_ = 1.0;
    uint64_t frames_ = 0;
    bool quit_requested_ = false;
    int exit_code_ = 0;
};

}  // namespace velk
