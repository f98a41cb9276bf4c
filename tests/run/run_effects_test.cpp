// The kept effects of a run: the elite and boss death bursts and the dash trails show what a
// burst made at that moment shows, frame by frame, and the scene takes the same nodes again.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/media/particles.h"
#include "run/effects.h"
#include "run/run_fixture.h"

using namespace velk;

namespace {
constexpr double FRAME = 1.0 / 60.0;

struct Field : test::RunEnv {
    RunScene* s = nullptr;
    Field() {
        s = &open();
        gm().player_invincible = true;
        s->player()->shooting_enabled = false;
    }
    std::vector<CpuParticles*> particles(const char* name) {
        std::vector<CpuParticles*> out;
        for (auto& c : s->children())
            if (auto* p = dynamic_cast<CpuParticles*>(c.get()); p && c->name().rfind(name, 0) == 0)
                out.push_back(p);
        std::sort(out.begin(), out.end());
        return out;
    }
};

// Starts a burst from its own step, first in the scene's walk, as a creature's death does
// from the player's attacks: the kept nodes come later in that walk.
class BurstTrigger : public Node {
public:
    BurstTrigger(RunScene& s, int at_frame) : Node("Trigger"), scene_(s), at_(at_frame) {}
    CpuParticles* reference = nullptr;

protected:
    void _process(double) override {
        if (++frame_ != at_) return;
        scene_.effects().death_burst({40, -30}, 99);
        // What the run did before its bursts were kept: a new node, its first burst's look.
        auto* p = scene_.add<CpuParticles>("Reference");
        p->position = {40, -30};
        p->set_z_index(60);
        p->amount = 80;
        p->explosiveness = 1.0;
        p->lifetime = 1.2;
        p->spread_degrees = 180;
        p->velocity_min = 120;
        p->velocity_max = 350;
        p->damping_min = 80;
        p->damping_max = 120;
        p->radius = 1.0;
        p->scale_min = 3;
        p->scale_max = 7;
        p->color = {0.996, 0.82, 0.196, 1};
        p->set_seed(99);
        p->restart();
        reference = p;
    }

private:
    RunScene& scene_;
    int at_, frame_ = 0;
};
}  // namespace

TEST(RunEffects, AKeptBurstStartedInAFrameShowsWhatANewOneShows) {
    Field f;
    auto* trigger = f.s->add<BurstTrigger>(*f.s, 3);
    f.s->move_child(trigger, 0);
    f.step(FRAME, 3);
    ASSERT_NE(trigger->reference, nullptr);
    CpuParticles* kept = nullptr;
    for (CpuParticles* p : f.particles("DeathBurst"))
        if (p->is_emitting() && p->amount == 80) kept = p;
    ASSERT_NE(kept, nullptr);
    for (int frame = 0; frame < 90; ++frame) {
        SCOPED_TRACE(frame);
        const auto& a = kept->particles();
        const auto& b = trigger->reference->particles();
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            ASSERT_EQ(a[i].alive, b[i].alive) << i;
            ASSERT_EQ(a[i].pos, b[i].pos) << i;
            ASSERT_EQ(a[i].age, b[i].age) << i;
        }
        EXPECT_EQ(kept->global_position(), trigger->reference->global_position());
        f.step();
    }
    EXPECT_FALSE(kept->is_emitting());
}

TEST(RunEffects, ElitesDeathsAndDashesTakeTheKeptNodesAgain) {
    Field f;
    const std::vector<CpuParticles*> bursts = f.particles("DeathBurst");
    ASSERT_EQ(bursts.size(), size_t(RunEffects::KEPT_BURSTS) * 3);
    // One elite death a second, and a dash: each burst is over before the next is needed.
    for (int i = 0; i < 10; ++i) {
        MobData m;
        m.mob_name = "Probe";
        m.tier = 1;
        m.is_elite = true;
        Enemy* e = f.s->spawn_enemy_at(m, f.s->player()->position + Vec2{200, 0});
        f.s->test_kill(*e);
        f.s->effects().dash_trail(f.s->player()->position, {1, 0}, uint64_t(i), 11);
        // What is taken goes last among the scene's children, where a new one would go.
        EXPECT_EQ(f.s->child(f.s->child_count() - 1)->name().rfind("DashParticles", 0), 0u);
        size_t flash = 0, last_idle = 0;
        for (size_t c = 0; c < f.s->child_count(); ++c) {
            Node* n = f.s->child(c);
            if (auto* fl = dynamic_cast<BossDeathFlash*>(n); fl && fl->running()) flash = c;
            if (auto* p = dynamic_cast<CpuParticles*>(n);
                p && n->name().rfind("DeathBurst", 0) == 0 && !p->is_emitting())
                last_idle = c;
        }
        EXPECT_GT(flash, last_idle);
        EXPECT_TRUE(dynamic_cast<CpuParticles*>(f.s->child(flash - 1))->is_emitting());
        f.step(FRAME, 150);
    }
    EXPECT_EQ(f.particles("DeathBurst"), bursts) << "the same nodes, none made or freed";
    EXPECT_EQ(f.s->effects().bursts_kept(), size_t(RunEffects::KEPT_BURSTS));
    EXPECT_EQ(f.s->effects().trails_kept(), size_t(RunEffects::KEPT_TRAILS));
    // More at once than are kept: one more is made and kept for the next time.
    for (int i = 0; i < RunEffects::KEPT_BURSTS + 1; ++i) f.s->effects().death_burst({}, uint64_t(i));
    EXPECT_EQ(f.s->effects().bursts_kept(), size_t(RunEffects::KEPT_BURSTS) + 1);
    f.step(FRAME, 150);
    for (int i = 0; i < RunEffects::KEPT_BURSTS + 1; ++i) f.s->effects().death_burst({}, uint64_t(i));
    EXPECT_EQ(f.s->effects().bursts_kept(), size_t(RunEffects::KEPT_BURSTS) + 1);
}
