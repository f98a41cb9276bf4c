/*
 * Keeps a tree in which a parent owns its children, sibling names stay unique, and joining or
 * leaving a scene tree runs callbacks through the subtree. Removing a child leaves a null hole in
 * children_, so a direct loop over that vector must skip nulls, while lookups by position close
 * the holes first. A node's slot_ is its place in that vector and has to follow every shift. Names
 * are found by a scan until a parent has enough children, then through a table whose keys point
 * into the nodes' own strings, so a name must leave the table before it changes.
 */
#include "engine/node.h"

#include <algorithm>
#include <unordered_map>

#include "engine/scene_tree.h"

namespace velk {

// Past this many children a parent keeps a table of its children's names; below it a scan is
// cheaper than the table.
constexpr size_t NAME_TABLE_AT = 8;

namespace {

// The children's names, as views of their own names: open addressing with linear probing, so
// that a pooled child going out and coming back (a creature per kill) allocates nothing; the
// table grows only with the most children held.
class NameTable {
public:
    Node* find(std::string_view name) const {
        if (slots_.empty()) return nullptr;
        const Slot& s = slots_[slot_of(name)];
        return s.node;
    }
    // Room for n names at half load: 8 names get 16 slots, and the eighth insert still fits
    // without a rehash.
    void reserve(size_t n) {
        if (n * 2 > slots_.size()) rehash(n * 2);
    }
    // A name already present keeps its node.
    void insert(std::string_view name, Node* node) {
        if ((used_ + 1) * 2 > slots_.size()) rehash(std::max<size_t>(16, slots_.size() * 2));
        Slot& s = slots_[slot_of(name)];
        if (s.node) return;
        s = Slot{name, node};
        ++used_;
    }
    void clear() {
        std::fill(slots_.begin(), slots_.end(), Slot{});
        used_ = 0;
    }
    // Only when the name is `node`'s.
    void erase(std::string_view name, const Node* node) {
        if (slots_.empty()) return;
        const size_t mask = slots_.size() - 1;
        size_t hole = slot_of(name);
        if (slots_[hole].node != node || !node) return;
        slots_[hole] = Slot{};
        --used_;
        // Shift back the entries after the hole that probed past it.
        for (size_t j = (hole + 1) & mask; slots_[j].node; j = (j + 1) & mask) {
            const size_t home = hash(slots_[j].name) & mask;
            // True when the entry's home lies after the hole, up to j, counting round the end: it
            // is still reachable and stays. With the hole at 3, an entry at 4 whose home is 3
            // moves back, but one at 5 with home 5 stays. The second form covers a wrapped run:
            // hole 15, j 0, home 15 moves.
            const bool between = hole <= j ? hole < home && home <= j : hole < home || home <= j;
            if (between) continue;
            slots_[hole] = slots_[j];
            slots_[j] = Slot{};
            hole = j;
        }
    }

private:
    struct Slot {
        std::string_view name;
        Node* node = nullptr;  // null: a free slot
    };
    static size_t hash(std::string_view name) { return std::hash<std::string_view>{}(name); }
    // Gives the slot holding the name, or the free slot that ends its probe run. The table must
    // not be empty, and the loop is sure to end only because half the slots are free.
    size_t slot_of(std::string_view name) const {
        const size_t mask = slots_.size() - 1;
        for (size_t i = hash(name) & mask;; i = (i + 1) & mask)
            if (!slots_[i].node || slots_[i].name == name) return i;
    }
    void rehash(size_t at_least) {
        size_t n = 16;
        while (n < at_least) n *= 2;
        std::vector<Slot> old(n);
        old.swap(slots_);
        for (const Slot& s : old)
            if (s.node) slots_[slot_of(s.name)] = s;
    }
    std::vector<Slot> slots_;  // a power of two in size, at most half full
    size_t used_ = 0;
};

}  // namespace

struct Node::ChildNames {
    // Whether by_name may be consulted. The struct can exist earlier, for suffixes or reserved
    // room alone, while the table is still unfilled.
    bool indexed = false;
    NameTable by_name;
    std::unordered_map<std::string, uint32_t> next_suffix;
};

Node::Node(std::string name) : name_(std::move(name)) {}

Node::~Node() {
    // Children go first, last to first, so that a child never outlives its parent's state.
    while (!children_.empty()) children_.pop_back();
}

void Node::set_name(std::string name) {
    if (!parent_) {
        name_ = std::move(name);
        return;
    }
    if (name == name_) return;
    Node* p = parent_;
    // The table's key is a view of name_, so the entry goes before the string is replaced and
    // returns afterwards.
    p->unindex_name(this);
    name_ = p->unique_child_name(std::move(name), this);
    p->index_name(this);
}

Node* Node::find_direct_child(std::string_view name) const {
    if (names_ && names_->indexed) return names_->by_name.find(name);
    for (auto& c : children_)
        if (c && c->name_ == name) return c.get();
    return nullptr;
}

// Returns the wanted name if free, else adds the first free number from 2: a second "Orc" becomes
// "Orc2", the next "Orc3". The counter kept per wanted name avoids retrying numbers already handed
// out. A name held by `except` counts as free, so a node being renamed doesn't collide with
// itself.
std::string Node::unique_child_name(std::string wanted, const Node* except) {
    auto taken = [&](std::string_view n) {
        Node* c = find_direct_child(n);
        return c && c != except;
    };
    if (!taken(wanted)) return wanted;
    if (!names_) names_ = std::make_unique<ChildNames>();
    uint32_t& next = names_->next_suffix[wanted];
    if (next < 2) next = 2;
    for (;; ++next) {
        std::string candidate = wanted + std::to_string(next);
        if (!taken(candidate)) {
            ++next;
            return candidate;
        }
    }
}

void Node::index_name(Node* c) {
    if (names_ && names_->indexed) names_->by_name.insert(c->name_, c);
}

void Node::unindex_name(Node* c) {
    if (!names_ || !names_->indexed) return;
    names_->by_name.erase(c->name_, c);
}

// Closes the holes in order and renumbers slot_: A, null, B becomes A, B, with B's slot going from
// 2 to 1. Positions taken before the call may no longer hold.
void Node::compact_children() const {
    if (holes_ == 0) return;
    size_t w = 0;
    for (size_t r = 0; r < children_.size(); ++r) {
        if (!children_[r]) continue;
        if (w != r) children_[w] = std::move(children_[r]);
        children_[w]->slot_ = w;
        ++w;
    }
    children_.resize(w);
    holes_ = 0;
}

const std::vector<std::unique_ptr<Node>>& Node::children() const {
    compact_children();
    return children_;
}

Node* Node::child(size_t i) const {
    compact_children();
    return i < children_.size() ? children_[i].get() : nullptr;
}

// Reserving room does not switch the index on; add_child fills the table once there are enough
// children.
void Node::reserve_children(size_t n) {
    children_.reserve(n);
    if (n < NAME_TABLE_AT) return;
    if (!names_) names_ = std::make_unique<ChildNames>();
    names_->by_name.reserve(n);
}

Node* Node::add_child(std::unique_ptr<Node> child) {
    if (!child || child->parent_) return nullptr;
    Node* c = child.get();
    // The name is settled before the child joins the vector, so the scan cannot find the child
    // itself.
    c->name_ = unique_child_name(std::move(c->name_), nullptr);
    c->parent_ = this;
    c->slot_ = children_.size();
    children_.push_back(std::move(child));
    if (names_ && names_->indexed) {
        index_name(c);
    } else if (child_count() >= NAME_TABLE_AT) {
        if (!names_) names_ = std::make_unique<ChildNames>();
        names_->indexed = true;
        names_->by_name.reserve(children_.size() * 2);
        for (auto& k : children_)
            if (k) names_->by_name.insert(k->name_, k.get());
    }
    if (tree_) {
        // The subtree enters before the first _ready, which can therefore rely on the tree being
        // set below it.
        c->propagate_enter(tree_);
        c->propagate_ready();
    }
    return c;
}

std::unique_ptr<Node> Node::remove_child(Node* child) {
    auto ours = [&] {
        return child && child->parent_ == this && child->slot_ < children_.size() &&
               children_[child->slot_].get() == child;
    };
    if (!ours()) return nullptr;
    // Exit runs while the child is still attached, so its callbacks can reach both parent and
    // tree.
    if (child->tree_) child->propagate_exit();
    // The exit callbacks may have moved the child, or taken it away already.
    if (!ours()) return nullptr;
    unindex_name(child);
    // Leaving a hole keeps the siblings' slots valid and spares shifting them on each removal.
    std::unique_ptr<Node> owned = std::move(children_[child->slot_]);
    ++holes_;
    while (!children_.empty() && !children_.back()) {
        children_.pop_back();
        --holes_;
    }
    if (children_.empty() && names_) {
        // Nothing left to be unique against; the table stays for the next children (a pool of
        // creatures swept away and brought back allocates nothing).
        names_->by_name.clear();
        names_->next_suffix.clear();
    }
    owned->parent_ = nullptr;
    return owned;
}

// The index counts places after the child is taken out, and is clamped to the end. Moving B to 2
// in A, B, C, D gives A, C, B, D; only slots 1 and 2 need renumbering. No enter or exit callbacks
// run.
void Node::move_child(Node* child, size_t index) {
    compact_children();
    if (!child || child->parent_ != this) return;
    const size_t from = child->slot_;
    std::unique_ptr<Node> owned = std::move(children_[from]);
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(from));
    index = std::min(index, children_.size());
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(owned));
    for (size_t i = std::min(from, index); i <= std::max(from, index); ++i)
        children_[i]->slot_ = i;
}

size_t Node::index_in_parent() const {
    if (!parent_) return 0;
    parent_->compact_children();
    return slot_;
}

// An empty path gives this node; a leading slash starts at the root and needs a tree. Empty parts
// and "." are skipped, so "a//b" equals "a/b". A missing child, or ".." above the topmost node,
// ends the walk with null.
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
        cur = cur->find_direct_child(part);
    }
    return const_cast<Node*>(cur);
}

// A direct child wins over a deeper match; after that the search goes depth first, in child order.
Node* Node::find_child(std::string_view name, bool recursive) const {
    if (Node* c = find_direct_child(name)) return c;
    if (recursive)
        for (auto& c : children())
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

// Outside a tree only the flag is kept, and propagate_enter queues the deletion on joining one.
void Node::queue_free() {
    if (queued_free_) return;
    queued_free_ = true;
    if (tree_) tree_->queue_delete(this);
}

// The nearest ancestor-or-self with a mode other than Inherit decides, so an Always node runs even
// under a Disabled parent. If all inherit, the node is Pausable.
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

void Node::set_meta(const std::string& key, Json value) {
    if (!meta_) meta_ = std::make_unique<Json>(Json::object());
    (*meta_)[key] = std::move(value);
}

Json Node::get_meta(const std::string& key, Json fallback) const {
    if (!meta_) return fallback;
    auto it = meta_->find(key);
    return it == meta_->end() ? fallback : *it;
}

const Json& Node::meta() const {
    static const Json empty = Json::object();
    return meta_ ? *meta_ : empty;
}

// Enter runs parent first, ready runs children first, exit runs children first.
void Node::propagate_enter(SceneTree* tree) {
    tree_ = tree;
    _enter_tree();
    tree_entered.emit();
    // A callback may already have taken the node out, which clears tree_, hence the repeated
    // checks.
    if (tree_) tree_->node_added.emit(this);
    if (queued_free_ && tree_) tree_->queue_delete(this);
    for (size_t i = 0; i < children_.size(); ++i)
        if (Node* c = children_[i].get()) c->propagate_enter(tree);
}

void Node::propagate_ready() {
    for (size_t i = 0; i < children_.size(); ++i)
        if (Node* c = children_[i].get()) c->propagate_ready();
    if (!ready_done_ && tree_) {
        // Set before the callback and not reset on exit, so _ready runs once even if the node
        // leaves and returns.
        ready_done_ = true;
        _ready();
        ready.emit();
    }
}

void Node::propagate_exit() {
    for (size_t i = children_.size(); i-- > 0;)
        if (i < children_.size())
            if (Node* c = children_[i].get()) c->propagate_exit();
    tree_exiting.emit();
    _exit_tree();
    if (tree_) {
        tree_->node_removed.emit(this);
        tree_->forget_walked(this);
    }
    // Cleared last: the exit callbacks above still see the tree.
    tree_ = nullptr;
}

}  // namespace velk
