#include "engine/node.h"

#include <algorithm>

#include "engine/scene_tree.h"

namespace velk {

Node::Node(std::string name) : name_(std::move(name)) {}

Node::~Node() {
    // Children go first, last to first, so that a child never outlives its parent's state.
    while (!children_.empty()) children_.pop_back();
}

void Node::set_name(std::string name) {
    if (parent_) name = parent_->unique_child_name(name, this);
    name_ = std::move(name);
}

std::string Node::unique_child_name(const std::string& wanted, const Node* except) const {
    auto taken = [&](const std::string& n) {
        return std::any_of(children_.begin(), children_.end(),
                           [&](auto& c) { return c.get() != except && c->name_ == n; });
    };
    if (!taken(wanted)) return wanted;
    for (int i = 2;; ++i) {
        std::string candidate = wanted + std::to_string(i);
        if (!taken(candidate)) return candidate;
    }
}

Node* Node::add_child(std::unique_ptr<Node> child) {
    if (!child || child->parent_) return nullptr;
    Node* c = child.get();
    c->name_ = unique_child_name(c->name_, nullptr);
    c->parent_ = this;
    children_.push_back(std::move(child));
    if (tree_) {
        c->propagate_enter(tree_);
        c->propagate_ready();
    }
    return c;
}

std::unique_ptr<Node> Node::remove_child(Node* child) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [&](auto& c) { return c.get() == child; });
    if (it == children_.end()) return nullptr;
    if (child->tree_) child->propagate_exit();
    // The exit callbacks may have reordered the children; find it again.
    it = std::find_if(children_.begin(), children_.end(), [&](auto& c) { return c.get() == child; });
    std::unique_ptr<Node> owned = std::move(*it);
    children_.erase(it);
    owned->parent_ = nullptr;
    return owned;
}

void Node::move_child(Node* child, size_t index) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [&](auto& c) { return c.get() == child; });
    if (it == children_.end()) return;
    std::unique_ptr<Node> owned = std::move(*it);
    children_.erase(it);
    index = std::min(index, children_.size());
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(owned));
}

size_t Node::index_in_parent() const {
    if (!parent_) return 0;
    for (size_t i = 0; i < parent_->children_.size(); ++i)
        if (parent_->children_[i].get() == this) return i;
    return 0;
}

Node* Node::get_node(std::string_view path) const {
    const Node* cur = this;
    if (!path.empty() && path.front() == '/') {
        if (!tree_) return nullptr;
        cur = tree_->root();
        path.remove_prefix(1);
    }
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            cur = cur->parent_;
            continue;
        }
        const Node* next = nullptr;
        for (auto& c : cur->children_)
            if (c->name_ == part) {
                next = c.get();
                break;
            }
        cur = next;
    }
    return const_cast<Node*>(cur);
}

Node* Node::find_child(std::string_view name, bool recursive) const {
    for (auto& c : children_)
        if (c->name_ == name) return c.get();
    if (recursive)
        for (auto& c : children_)
            if (Node* n = c->find_child(name, true)) return n;
    return nullptr;
}

std::string Node::path() const {
    if (!parent_) return "/" + name_;
    return parent_->path() + "/" + name_;
}

bool Node::is_ancestor_of(const Node* other) const {
    for (const Node* p = other ? other->parent_ : nullptr; p; p = p->parent_)
        if (p == this) return true;
    return false;
}

void Node::queue_free() {
    if (queued_free_) return;
    queued_free_ = true;
    if (tree_) tree_->queue_delete(this);
}

bool Node::can_process() const {
    if (!tree_) return false;
    const Node* n = this;
    while (n && n->process_mode_ == ProcessMode::Inherit) n = n->parent_;
    ProcessMode m = n ? n->process_mode_ : ProcessMode::Pausable;
    switch (m) {
        case ProcessMode::Always: return true;
        case ProcessMode::Disabled: return false;
        case ProcessMode::WhenPaused: return tree_->is_paused();
        default: return !tree_->is_paused();
    }
}

Json Node::get_meta(const std::string& key, Json fallback) const {
    auto it = meta_.find(key);
    return it == meta_.end() ? fallback : *it;
}

// Enter runs parent first, ready runs children first, exit runs children first.
void Node::propagate_enter(SceneTree* tree) {
    tree_ = tree;
    _enter_tree();
    tree_entered.emit();
    if (tree_) tree_->node_added.emit(this);
    if (queued_free_ && tree_) tree_->queue_delete(this);
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->propagate_enter(tree);
}

void Node::propagate_ready() {
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->propagate_ready();
    if (!ready_done_ && tree_) {
        ready_done_ = true;
        _ready();
        ready.emit();
    }
}

void Node::propagate_exit() {
    for (size_t i = children_.size(); i-- > 0;) children_[i]->propagate_exit();
    tree_exiting.emit();
    _exit_tree();
    if (tree_) tree_->node_removed.emit(this);
    tree_ = nullptr;
}

}  // namespace velk
