#pragma once
// A node that its owner keeps aside (not freed) while it is out of the tree, and puts back when
// it is wanted again: kept rows and effects show such a part without making it anew, and the
// tree holds it only while it shows, as one made for the occasion would stand.
#include <cstddef>
#include <memory>
#include <utility>

#include "engine/node.h"

namespace velk {

template <class T>
class KeptPart {
public:
    KeptPart() = default;
    explicit KeptPart(std::unique_ptr<T> node) : node_(node.get()), spare_(std::move(node)) {}
    T* get() const { return node_; }
    T* operator->() const { return node_; }
    // Under its parent, shown.
    bool shown() const { return node_ && !spare_; }
    // Puts the part under `parent` at `index` (or takes it out), when it is not there already.
    void set_shown(Node& parent, bool on, size_t index) {
        if (!node_ || on == shown()) return;
        if (on) {
            parent.add_child(std::move(spare_));
            parent.move_child(node_, index);
        } else if (Node* p = node_->parent()) {
            std::unique_ptr<Node> back = p->remove_child(node_);
            spare_.reset(static_cast<T*>(back.release()));
        }
    }

private:
    T* node_ = nullptr;
    std::unique_ptr<T> spare_;
};

}  // namespace velk
