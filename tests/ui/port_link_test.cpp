#include "ui/port_link.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/scene_tree.h"

using namespace velk;

namespace {

struct Port {
    int calls = 0;
};

}  // namespace

// A screen freed after its scene finds no port, also while the scene's node is only queued.
TEST(PortLink, GivesThePortOnlyWhileTheNodeThatProvesItLives) {
    Port port;
    EXPECT_FALSE(PortLink<Port>{});

    SceneTree tree;
    Node* scene = tree.root()->add_child(std::make_unique<Node>("Scene"));
    const PortLink<Port> link(port, *scene);
    const PortLink<Port> copy = link;
    ASSERT_EQ(link.get(), &port);
    link->calls++;
    EXPECT_EQ(port.calls, 1);

    scene->queue_free();
    EXPECT_TRUE(link);  // freed at the frame's end, not in the middle of it
    tree.step(0.016);
    EXPECT_FALSE(link);
    EXPECT_EQ(copy.get(), nullptr);
}
