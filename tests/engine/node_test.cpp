#include "engine/node.h"

#include <gtest/gtest.h>

#include <memory>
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

// A field of namesakes (shots, creatures): each gets its own name, found again by path, and the
// children stay in the order they were added, which is the order they step and draw.
TEST(Node, ThousandsOfNamesakesStayUniqueFindableAndInOrder) {
    SceneTree tree;
    Node* shots = tree.root()->add<Node>("Projectiles");
    std::vector<Node*> added;
    for (int i = 0; i < 3000; ++i) added.push_back(shots->add<Node>("Shot"));
    ASSERT_EQ(shots->child_count(), 3000u);
    EXPECT_EQ(added[0]->name(), "Shot");
    EXPECT_EQ(added[1]->name(), "Shot2");
    EXPECT_EQ(added[2999]->name(), "Shot3000");
    EXPECT_EQ(tree.root()->get_node("Projectiles/Shot1500"), added[1499]);
    EXPECT_EQ(shots->find_child("Shot3000", false), added[2999]);
    for (size_t i = 0; i < added.size(); ++i) ASSERT_EQ(shots->child(i), added[i]);
}

// Removing leaves the others in their order, whichever are taken out, and their places by index
// follow; children added afterwards come last.
TEST(Node, RemovingChildrenKeepsTheOrderOfTheRest) {
    for (int count : {5, 40}) {  // below and above the size where names are kept in a table
        SCOPED_TRACE(count);
        Node parent("P");
        std::vector<Node*> kept;
        std::vector<std::unique_ptr<Node>> removed;
        for (int i = 0; i < count; ++i) {
            Node* c = parent.add<Node>("C");
            if (i % 3 == 0 || i == count - 1) {
                removed.push_back(parent.remove_child(c));
                ASSERT_EQ(removed.back().get(), c);
                ASSERT_EQ(c->parent(), nullptr);
            } else {
                kept.push_back(c);
            }
        }
        Node* late = parent.add<Node>("Late");
        kept.push_back(late);
        ASSERT_EQ(parent.child_count(), kept.size());
        for (size_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(parent.child(i), kept[i]);
            EXPECT_EQ(kept[i]->index_in_parent(), i);
            EXPECT_EQ(parent.get_node(kept[i]->name()), kept[i]);
        }
        for (auto& r : removed) EXPECT_NE(parent.get_node(r->name()), r.get());
        // Moving after removals uses the places of the children that are left.
        std::unique_ptr<Node> gone = parent.remove_child(kept[1]);
        parent.move_child(late, 0);
        EXPECT_EQ(parent.child(0), late);
        EXPECT_EQ(parent.child(1), kept[0]);
        EXPECT_EQ(parent.child(2), kept.size() > 3 ? kept[2] : nullptr);
        EXPECT_EQ(parent.remove_child(gone.get()), nullptr) << "no longer a child";
    }
}

// A freed number is not handed out again while namesakes remain, so adding never probes the
// numbers already given; an empty parent starts afresh.
TEST(Node, NamesakeNumbersCountOnAndRestartWhenThePartyIsEmpty) {
    Node parent("P");
    Node* a = parent.add<Node>("Mob");
    Node* b = parent.add<Node>("Mob");
    parent.add<Node>("Mob3");  // taken by hand: the counter steps over it
    parent.remove_child(b).reset();
    EXPECT_EQ(parent.add<Node>("Mob")->name(), "Mob4");
    parent.remove_child(a).reset();
    EXPECT_EQ(parent.add<Node>("Mob")->name(), "Mob") << "the plain name is free again";
    while (parent.child_count() > 0) parent.remove_child(parent.child(0)).reset();
    parent.add<Node>("Mob");
    EXPECT_EQ(parent.add<Node>("Mob")->name(), "Mob2");
}

// A pool swept away whole and brought back (a crowd of creatures): the name table kept across the
// empty parent still finds every child, holds no stale name and restarts the numbering.
TEST(Node, ACrowdSweptAwayAndBroughtBackIsFoundByName) {
    Node parent("P");
    std::vector<std::unique_ptr<Node>> pool;
    for (int i = 0; i < 40; ++i) pool.push_back(std::make_unique<Node>("E" + std::to_string(i)));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::vector<Node*> in;
        for (int i = round; i < 40; ++i) in.push_back(parent.add_child(std::move(pool[size_t(i)])));
        Node* a = parent.add<Node>("Mob");
        Node* b = parent.add<Node>("Mob");
        EXPECT_EQ(a->name(), "Mob");
        EXPECT_EQ(b->name(), "Mob2") << "numbering restarts once the parent was empty";
        for (Node* n : in) ASSERT_EQ(parent.get_node(n->name()), n);
        for (int i = 0; i < round; ++i) EXPECT_EQ(parent.get_node("E" + std::to_string(i)), nullptr);
        while (parent.child_count() > 0) {
            Node* c = parent.child(parent.child_count() - 1);
            std::unique_ptr<Node> out = parent.remove_child(c);
            if (out->name().rfind("E", 0) == 0) pool[size_t(std::stoi(out->name().substr(1)))] = std::move(out);
        }
        EXPECT_EQ(parent.get_node("E39"), nullptr);
    }
}

TEST(Node, RenamingAmongManySiblingsKeepsPathsRight) {
    Node parent("P");
    std::vector<Node*> kids;
    for (int i = 0; i < 30; ++i) kids.push_back(parent.add<Node>("Item"));
    kids[4]->set_name("Boss");
    EXPECT_EQ(parent.get_node("Boss"), kids[4]);
    EXPECT_EQ(parent.get_node("Item5"), nullptr) << "the old name is free";
    kids[5]->set_name("Boss");
    EXPECT_EQ(kids[5]->name(), "Boss2");
    kids[4]->set_name("Boss");  // its own name: unchanged
    EXPECT_EQ(kids[4]->name(), "Boss");
    Node* again = parent.add<Node>("Item5");
    EXPECT_EQ(again->name(), "Item5");
    EXPECT_EQ(parent.get_node("Item5"), again);
}

// The tree's walk holds no weak handles: a node that an earlier step takes out and destroys is
// never reached, nor is one taken out and put back (it steps from the next frame, as any node
// added during the walk).
TEST(Node, ANodeDestroyedOrReaddedDuringTheWalkIsNotStepped) {
    std::vector<std::string> log;
    SceneTree tree;
    struct Remover : Node {
        Remover(Node* victim, Node* moved, std::vector<std::string>& log)
            : Node("Remover"), victim_(victim), moved_(moved), log_(log) {}
        void _process(double) override {
            log_.push_back("remover");
            if (victim_) victim_->parent()->remove_child(victim_).reset();
            victim_ = nullptr;
            if (moved_) {
                Node* p = moved_->parent();
                p->add_child(p->remove_child(moved_));
                moved_ = nullptr;
            }
        }
        Node* victim_;
        Node* moved_;
        std::vector<std::string>& log_;
    };
    auto* holder = tree.root()->add<Node>("Holder");
    auto* victim = holder->add<Recorder>("Victim", log);
    victim->add<Recorder>("VictimChild", log);
    auto* moved = holder->add<Recorder>("Moved", log);
    tree.root()->move_child(tree.root()->add<Remover>(victim, moved, log), 0);
    tree.root()->add<Recorder>("After", log);
    log.clear();
    tree.step(0.016);
    EXPECT_EQ(log, (std::vector<std::string>{"remover", "exit VictimChild", "exit Victim",
                                             "exit Moved", "enter Moved", "step After"}));
    log.clear();
    tree.step(0.016);
    EXPECT_EQ(log, (std::vector<std::string>{"remover", "step Moved", "step After"}));
}

TEST(Node, MetadataAndHandlesAreMadeOnFirstUse) {
    Node n("Plain");
    EXPECT_TRUE(n.meta().is_object());
    EXPECT_TRUE(n.meta().empty());
    EXPECT_FALSE(n.has_meta("x"));
    n.remove_meta("x");  // nothing to remove: no harm
    EXPECT_EQ(n.get_meta("x", 5).get<int>(), 5);
    n.set_meta("x", 1);
    EXPECT_EQ(n.meta().size(), 1u);
    // A handle and a connection made late still end with the node.
    Signal<> ping;
    int calls = 0;
    NodeRef<Node> ref;
    {
        auto late = std::make_unique<Node>("Late");
        ref = late->ref();
        ping.connect(late->lifetime(), [&] { ++calls; });
        ping.emit();
    }
    ping.emit();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(ref.valid());
}

// A parent given room ahead names and finds its children as one that grew, below and past the
// size where it starts its table of names, and after being emptied.
TEST(Node, RoomMadeAheadNamesAndFindsChildrenAsGrowingDoes) {
    for (size_t room : {size_t{4}, size_t{256}}) {
        SCOPED_TRACE(room);
        Node grown("Grown"), ahead("Ahead");
        ahead.reserve_children(room);
        for (int round = 0; round < 2; ++round) {
            std::vector<Node*> a, b;
            for (int i = 0; i < 300; ++i) {
                // Unique names, then namesakes.
                const std::string name = i < 150 ? "E" + std::to_string(i) : "Twin";
                a.push_back(grown.add_child(std::make_unique<Node>(name)));
                b.push_back(ahead.add_child(std::make_unique<Node>(name)));
                ASSERT_EQ(b.back()->name(), a.back()->name()) << i;
            }
            for (size_t i = 0; i < a.size(); i += 7) {
                EXPECT_EQ(ahead.find_child(b[i]->name(), false), b[i]);
                EXPECT_EQ(grown.find_child(a[i]->name(), false), a[i]);
            }
            for (size_t i = a.size(); i-- > 0;) {
                grown.remove_child(a[i]);
                ahead.remove_child(b[i]);
            }
            EXPECT_EQ(ahead.child_count(), 0u);
            EXPECT_EQ(ahead.find_child("E3", false), nullptr);
        }
    }
}
