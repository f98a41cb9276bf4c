#pragma once
// The shots bosses and last-stand creatures launch at the figure: homing triangle groups,
// bouncing shots and fast shots. They live in one pool node at the run scene root (so they
// outlive their launcher); a finished slot is reused, so a warm pool fires without allocating.
// Each shot hurts the figure once on contact and vanishes; none hurts creatures.
#include <cstdint>
#include <vector>

#include "engine/media/canvas_item.h"
#include "engine/node.h"

namespace velk {

class RunScene;

enum class BossShotKind : uint8_t { Nef, Rebond, Vif };

// How a hit on the figure ended.
enum class FigureHit : uint8_t {
    Ignored,   // the invincibility would ignore it: nothing happens, no shield is spent
    Shielded,  // the barrier took it: one shield spent, nothing else
    Damaged,   // passed to the rules' damage
};
// One boss hit of `amount` on the figure `target`: the invincibility first, then the barrier
// (while owned), then the rules' damage. A target that is not the scene's figure takes nothing.
FigureHit hurt_figure(RunScene& scene, const CanvasItem* target, double amount);

struct BossShot {
    static constexpr double NEF_LIFETIME = 8.0, REBOND_LIFETIME = 4.0, VIF_LIFETIME = 3.0;
    static constexpr double NEF_HIT_RADIUS = 20, REBOND_HIT_RADIUS = 22, VIF_HIT_RADIUS = 18;
    static constexpr double REBOND_BASE_RADIUS = 10, VIF_BASE_RADIUS = 6;
    static constexpr double TRI_SIZE = 10, TRI_SPACING = 14;
    static constexpr double VIF_MAX_DISTANCE = 800;

    BossShotKind kind = BossShotKind::Vif;
    Vec2 pos;
    Vec2 direction;
    double speed = 300;
    double damage = 0;
    double lifetime = VIF_LIFETIME;
    NodeRef<CanvasItem> player;
    // Filled by the pool:
    bool active = false;
    uint32_t id = 0;

    double hit_radius() const;
};

class BossShotPool : public CanvasItem {
public:
    static constexpr const char* NODE_NAME = "BossShots";
    explicit BossShotPool(RunScene& scene);

    // The pool of `scene`, made at the scene root on first use.
    static BossShotPool& of(RunScene& scene);

    // A shot of `kind` at `pos` with its default speed and lifetime; the launcher fills in
    // the rest.
    BossShot& spawn(BossShotKind kind, Vec2 pos);
    // The live shot of `id`, or null once it has ended (its slot may serve another by now).
    BossShot* find(uint32_t id);
    void remove(uint32_t id);
    int live() const { return live_; }
    size_t capacity() const { return shots_.size(); }
    template <class Fn>
    void for_each_live(Fn&& fn) const {
        for (const BossShot& s : shots_)
            if (s.active) fn(s);
    }
    // One frame of every shot (`_process` runs it).
    void step(double dt);

protected:
    void _process(double dt) override { step(dt); }
    void _draw(Canvas& canvas) override;

private:
    bool step_shot(BossShot& s, double dt);
    bool touches(BossShot& s, Vec2 figure);
    void end(BossShot& s);

    RunScene& scene_;
    std::vector<BossShot> shots_;
    std::vector<uint32_t> free_;
    int live_ = 0;
    std::vector<Vec2> tri_;  // reused by the drawing
};

}  // namespace velk
