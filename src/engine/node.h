#pragma once
// The object tree: named nodes owning their children, with a lifecycle (enter, ready, exit),
// a per-frame step, a process mode under the tree's pause, deferred freeing and weak handles.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/json.h"
#include "engine/signal.h"

namespace velk {

class SceneTree;
class Node;

enum class ProcessMode {
    Inherit,     // as the parent (the root counts as Pausable)
    Pausable,    // steps only while the tree is not paused
    WhenPaused,  // steps only while the tree is paused
    Always,      // steps whatever the pause
    Disabled,    // never steps
};

// A weak handle to a node: empty once the node is destroyed. Never hold raw pointers to nodes
// that may be freed (creatures, popups); hold one of these.
template <class T = Node>
class NodeRef {
public:
    NodeRef() = default;
    NodeRef(T* node);  // NOLINT: implicit, a handle is made from a pointer
    T* get() const { return token_.expired() ? nullptr : ptr_; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool valid() const { return get() != nullptr; }
    void reset() { ptr_ = nullptr; token_.reset(); }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<void> token_;
};

class Node {
public:
    explicit Node(std::string name = "Node");
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    const std::string& name() const { return name_; }
    // Sibling names stay unique, as path lookup needs: a taken name gets a number appended.
    void set_name(std::string name);

    Node* parent() const { return parent_; }
    SceneTree* tree() const { return tree_; }
    bool is_inside_tree() const { return tree_ != nullptr; }

    Node* add_child(std::unique_ptr<Node> child);
    template <class T, class... A>
    T* add(A&&... args) {
        return static_cast<T*>(add_child(std::make_unique<T>(std::forward<A>(args)...)));
    }
    // Detaches the child (running its exit callbacks) and hands ownership to the caller.
    std::unique_ptr<Node> remove_child(Node* child);
    void move_child(Node* child, size_t index);
    size_t child_count() const { return children_.size(); }
    Node* child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
    size_t index_in_parent() const;

    // "Player", "UI/Hud", "..", "../Enemies"; a leading "/" starts at the tree's root.
    Node* get_node(std::string_view path) const;
    template <class T>
    T* get_node_as(std::string_view path) const {
        return dynamic_cast<T*>(get_node(path));
    }
    Node* find_child(std::string_view name, bool recursive = true) const;
    std::string path() const;
    bool is_ancestor_of(const Node* other) const;

    // Freed at the end of the frame, after every step; a node outside any tree is freed by its
    // parent at once when it has one, else its owner decides.
    void queue_free();
    bool is_queued_for_deletion() const { return queued_free_; }
    // True when this node or one of its ancestors waits to be freed at the end of the frame.
    bool has_queued_ancestor() const {
        for (const Node* n = this; n; n = n->parent_)
            if (n->queued_free_) return true;
        return false;
    }

    void set_process_mode(ProcessMode m) { process_mode_ = m; }
    ProcessMode process_mode() const { return process_mode_; }
    // Whether this node steps now, from its own or its inherited mode and the tree's pause.
    bool can_process() const;
    void set_process(bool on) { process_enabled_ = on; }
    bool is_processing() const { return process_enabled_; }

    // Free-form metadata (gamepad tags and the like).
    void set_meta(const std::string& key, Json value) { meta_[key] = std::move(value); }
    Json get_meta(const std::string& key, Json fallback = nullptr) const;
    bool has_meta(const std::string& key) const { return meta_.contains(key); }
    void remove_meta(const std::string& key) { meta_.erase(key); }
    const Json& meta() const { return meta_; }

    const Lifetime& lifetime() const { return lifetime_; }
    template <class T = Node>
    NodeRef<T> ref() {
        return NodeRef<T>(static_cast<T*>(this));
    }

    Signal<> tree_entered;
    Signal<> ready;
    Signal<> tree_exiting;

protected:
    virtual void _enter_tree() {}
    virtual void _ready() {}
    virtual void _exit_tree() {}
    virtual void _process(double /*dt*/) {}

private:
    friend class SceneTree;
    void propagate_enter(SceneTree* tree);
    void propagate_ready();
    void propagate_exit();
    std::string unique_child_name(const std::string& wanted, const Node* except) const;

    std::string name_;
    Node* parent_ = nullptr;
    SceneTree* tree_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    ProcessMode process_mode_ = ProcessMode::Inherit;
    bool process_enabled_ = true;
    bool queued_free_ = false;
    bool ready_done_ = false;
    Json meta_ = Json::object();
    Lifetime lifetime_;
};

template <class T>
NodeRef<T>::NodeRef(T* node) : ptr_(node) {
    if (node) token_ = static_cast<const Node*>(node)->lifetime().weak();
}

}  // namespace velk
