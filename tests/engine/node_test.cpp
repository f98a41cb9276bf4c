#include "engine/node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene_tree.h"

using namespace velk;

namespace {

struct Recorder : Node {
    Recorder(std::string n, std::vector<std::string>& log) : Node(std::move(n)), log_(log) {}
    void _enter_tree() override { log_.push_back("enter " + name()); }
    void _ready() override { log_.push_back("ready " + name()); }
    void _exit_tree() override { log_.push_back("exit " + name()); }
    void _process(double) override { log_.push_back("step " + name()); }
    std::vector<std::string>& log_;
};

}  // namespace

// Exit runs children first, the last child first.
TEST(Node, LifecycleOrderEnterTopDownReadyBottomUpExitBottomUp) {
    std::vector<std::string> log;  // outlives the tree, whose end runs the exit callbacks
    SceneTree tree;
    auto a = std::make_unique<Recorder>("A", log);
    auto* b = a->add<Recorder>("B", log);
    b->add<Recorder>("C", log);
    a->add<Recorder>("D", log);
    Node* an = tree.root()->add_child(std::move(a));
    EXPECT_EQ(log, (std::vector<std::string>{"enter A", "enter B", "enter C", "enter D", "ready C",
                                             "ready B", "ready D", "ready A"}));
    log.clear();
    tree.step(0.016);
    EXPECT_EQ(log, (std::vector<std::string>{"step A", "step B", "step C", "step D"}));
    log.clear();
    auto owned = tree.root()->remove_child(an);
    EXPECT_EQ(log, (std::vector<std::string>{"exit D", "exit C", "exit B", "exit A"}));
    log.clear();
    // Ready runs once: entering again does not repeat it.
    tree.root()->add_child(std::move(owned));
    EXPECT_EQ(log, (std::vector<std::string>{"enter A", "enter B", "enter C", "enter D"}));
}

TEST(Node, PathLookupAndUniqueSiblingNames) {
    SceneTree tree;
    Node* scene = tree.root()->add<Node>("Main");
    scene->add<Node>("Player");
    Node* enemies = scene->add<Node>("Enemies");
    Node* e1 = enemies->add<Node>("Mob");
    Node* e2 = enemies->add<Node>("Mob");
    EXPECT_EQ(e1->name(), "Mob");
    EXPECT_EQ(e2->name(), "Mob2");
    EXPECT_EQ(scene->get_node("Enemies/Mob2"), e2);
    EXPECT_EQ(e1->get_node("../../Player"), scene->get_node("Player"));
    EXPECT_EQ(e1->get_node("/Main/Enemies"), enemies);
    EXPECT_EQ(scene->get_node("Nope/Mob"), nullptr);
    EXPECT_EQ(e2->path(), "/root/Main/Enemies/Mob2");
    EXPECT_EQ(scene->find_child("Mob2"), e2);
}

TEST(Node, QueueFreeDuringTheWalkIsAppliedAtTheEndOfTheFrame) {
    std::vector<std::string> log;  // outlives the tree, whose end runs the exit callbacks
    SceneTree tree;
    struct Killer : Node {
        Killer(NodeRef<Node> victim, std::vector<std::string>& log)
            : Node("Killer"), victim_(victim), log_(log) {}
        void _process(double) override {
            log_.push_back("killer");
            if (victim_) victim_->queue_free();
            queue_free();
        }
        NodeRef<Node> victim_;
        std::vector<std::string>& log_;
    };
    auto* later = tree.root()->add<Recorder>("Later", log);
    NodeRef<Node> later_ref = later;
    // The killer steps before its victim; the victim must not step once queued.
    tree.root()->move_child(tree.root()->add<Killer>(later_ref, log), 0);
    later->add<Recorder>("Child", log);
    log.clear();
    tree.step(0.016);
    EXPECT_EQ(log, (std::vector<std::string>{"killer", "exit Child", "exit Later"}));
    EXPECT_FALSE(later_ref.valid());
    EXPECT_EQ(tree.root()->child_count(), 0u);
}

TEST(Node, WeakHandleOutlivesTheNode) {
    NodeRef<Node> ref;
    {
        auto n = std::make_unique<Node>("X");
        ref = n.get();
        EXPECT_TRUE(ref.valid());
    }
    EXPECT_FALSE(ref.valid());
    EXPECT_EQ(ref.get(), nullptr);
}

TEST(Node, ProcessModesUnderPause) {
    std::vector<std::string> log;  // outlives the tree, whose end runs the exit callbacks
    SceneTree tree;
    auto* pausable = tree.root()->add<Recorder>("P", log);
    auto* child = pausable->add<Recorder>("Inherit", log);
    auto* always = tree.root()->add<Recorder>("A", log);
    always->set_process_mode(ProcessMode::Always);
    auto* when_paused = tree.root()->add<Recorder>("W", log);
    when_paused->set_process_mode(ProcessMode::WhenPaused);
    auto* disabled = tree.root()->add<Recorder>("D", log);
    disabled->set_process_mode(ProcessMode::Disabled);
    (void)child;
    log.clear();
    tree.step(0.01);
    EXPECT_EQ(log, (std::vector<std::string>{"step P", "step Inherit", "step A"}));
    log.clear();
    tree.set_paused(true);
    tree.step(0.01);
    EXPECT_EQ(log, (std::vector<std::string>{"step A", "step W"}));
}

TEST(Node, MetadataDictionary) {
    Node n("Button");
    n.set_meta("pad_key", "play");
    n.set_meta("pad_wide", true);
    EXPECT_EQ(n.get_meta("pad_key").get<std::string>(), "play");
    EXPECT_TRUE(n.has_meta("pad_wide"));
    EXPECT_EQ(n.get_meta("missing", 3).get<int>(), 3);
    n.remove_meta("pad_wide");
    EXPECT_FALSE(n.has_meta("pad_wide"));
}
