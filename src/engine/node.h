#pragma once
// The object tree: named nodes owning their children, with a lifecycle (enter, ready, exit),
// a per-frame step, a process mode under the tree's pause, deferred freeing and weak handles.
#include <cstdint>
#include <memory>
#include <optional>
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
    // Sibling names stay unique, as path lookup needs: a taken name gets a number appended, the
    // next of a counter kept per parent and name (numbers of removed siblings are not reused,
    // so that adding among thousands of namesakes costs the same as adding the first).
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
    // Room for `n` children and their names, made ahead (a pool's parent, outside the frame).
    void reserve_children(size_t n);
    size_t child_count() const { return children_.size() - holes_; }
    Node* child(size_t i) const;
    // The children in tree order (drawing and step order), none missing.
    const std::vector<std::unique_ptr<Node>>& children() const;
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

    // Free-form metadata (gamepad tags and the like), made on the first `set_meta`.
    void set_meta(const std::string& key, Json value);
    Json get_meta(const std::string& key, Json fallback = nullptr) const;
    bool has_meta(const std::string& key) const { return meta_ && meta_->contains(key); }
    void remove_meta(const std::string& key) {
        if (meta_) meta_->erase(key);
    }
    const Json& meta() const;

    // Made on first use: most nodes (shots, particles) are never listened to nor referred to.
    const Lifetime& lifetime() const {
        if (!lifetime_) lifetime_.emplace();
        return *lifetime_;
    }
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
    struct ChildNames;
    Node* find_direct_child(std::string_view name) const;
    std::string unique_child_name(std::string wanted, const Node* except);
    void index_name(Node* c);
    void unindex_name(Node* c);
    void compact_children() const;

    std::string name_;
    Node* parent_ = nullptr;
    SceneTree* tree_ = nullptr;
    // A removed child leaves an empty slot, so that removing is constant time; the slots close
    // up, in order, at the next read by position.
    mutable std::vector<std::unique_ptr<Node>> children_;
    mutable size_t holes_ = 0;
    mutable size_t slot_ = 0;          // this node's place in its parent's children_
    size_t walk_slot_ = SIZE_MAX;      // this node's place in the tree's walk of the frame
    std::unique_ptr<ChildNames> names_;  // only for parents with many children or namesakes
    ProcessMode process_mode_ = ProcessMode::Inherit;
    bool process_enabled_ = true;
    bool queued_free_ = false;
    bool ready_done_ = false;
    std::unique_ptr<Json> meta_;
    mutable std::optional<Lifetime> lifetime_;
};

template <class T>
NodeRef<T>::NodeRef(T* node) : ptr_(node) {
    if (node) token_ = static_cast<const Node*>(node)->lifetime().weak();
}

}  // namespace velk
