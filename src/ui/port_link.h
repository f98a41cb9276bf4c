#pragma once
// A screen's hold on the scene it stands on: the scene's port while a node that proves the scene
// alive lives, null once it is gone. Screens are children of that scene, which may be freed
// under them.
#include "engine/node.h"

namespace velk {

template <class Port>
class PortLink {
public:
    PortLink() = default;
    PortLink(Port& port, Node& alive) : port_(&port), alive_(&alive) {}
    Port* get() const { return alive_.valid() ? port_ : nullptr; }
    Port* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    Port* port_ = nullptr;
    NodeRef<Node> alive_;
};

}  // namespace velk
