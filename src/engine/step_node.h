#pragma once
// A node that hands every frame's step to a callable, also while the tree is paused: the
// per-frame work of a service that lives outside every scene.
#include <functional>
#include <string>
#include <utility>

#include "engine/node.h"

namespace velk {

class StepNode : public Node {
public:
    StepNode(std::string name, std::function<void(double)> step)
        : Node(std::move(name)), step_(std::move(step)) {
        set_process_mode(ProcessMode::Always);
    }
    void _process(double dt) override { step_(dt); }

private:
    std::function<void(double)> step_;
};

}  // namespace velk
