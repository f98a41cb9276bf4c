#pragma once
// Short-lived effects of a run: the floating texts (damage numbers), the death puffs, the pickup
// bursts, the boss death flash and bursts, and the run camera's shake and screen flash. The
// texts and puffs are fixed pools drawn by one node each, so mass kills allocate nothing.
#include <array>
#include <cstdint>
#include <string>

#include <vector>

#include "engine/media/canvas_item.h"
#include "engine/media/particles.h"
#include "engine/random.h"

namespace velk {

// A handle to one floating text of the pool: stale once the text has ended.
struct FloatingTextRef {
    int slot = -1;
    uint32_t generation = 0;
};

class FloatingTexts : public CanvasItem {
public:
    static constexpr int MAX_ACTIVE = 30;
    struct Text {
        std::string text;
        Color color{1, 1, 1, 1};
        Color outline_color{0, 0, 0, 1};
        int font_size = 14;
        double duration = 0.3;
        Vec2 position;
        Vec2 velocity{0, -40};
        double elapsed = 0;
        bool active = false;
        uint32_t generation = 0;
        TextRun run;  // the glyphs, laid out while the text stays
    };

    explicit FloatingTexts(Random& rng);
    int active_count() const { return active_; }
    // A new text at `pos`, drifting sideways by up to `spread`; an empty ref when the pool is
    // full.
    FloatingTextRef add(std::string_view text, Vec2 pos, Color color, Color outline, int size,
                        double duration = 0.3, double spread = 15.0);
    Text* get(FloatingTextRef r);
    const Text& slot(int i) const { return texts_[static_cast<size_t>(i)]; }

protected:
    void _process(double dt) override;
    void _draw(Canvas& canvas) override;

private:
    Random& rng_;
    std::array<Text, MAX_ACTIVE> texts_;
    int active_ = 0;
};

class DeathPuffs : public CanvasItem {
public:
    static constexpr int MAX = 20;
    static constexpr double LIFETIME = 0.3;
    explicit DeathPuffs(Random& rng) : CanvasItem("DeathPuffs"), rng_(rng) {}
    // False (and nothing shown) while 20 puffs are alive.
    bool add(Vec2 pos);
    int alive() const { return alive_; }

protected:
    void _process(double dt) override;
    void _draw(Canvas& canvas) override;

private:
    struct Dot {
        Vec2 pos, vel;
        double radius;
        bool light;
    };
    struct Puff {
        std::array<Dot, 5> dots;
        double elapsed = 0;
        bool active = false;
    };
    Random& rng_;
    std::array<Puff, MAX> puffs_;
    int alive_ = 0;
};

// Twelve yellow sparks where a pickup was taken; frees itself after 0.6 s.
class PickupBurst : public CanvasItem {
public:
    PickupBurst(Random& rng, Vec2 pos);

protected:
    void _process(double dt) override;
    void _draw(Canvas& canvas) override;

private:
    struct Spark {
        Vec2 pos, vel;
        double size;
    };
    std::array<Spark, 12> sparks_;
    double elapsed_ = 0;
};

// A white disc growing to 120 with a yellow core, over 0.5 s; kept by `RunEffects`, it shows
// again on `restart`.
class BossDeathFlash : public CanvasItem {
public:
    static constexpr double DURATION = 0.5;
    BossDeathFlash() : CanvasItem("BossDeathFlash") {}
    void restart(Vec2 pos);
    bool running() const { return running_; }

protected:
    void _process(double dt) override;
    void _draw(Canvas& canvas) override;

private:
    double elapsed_ = 0;
    bool running_ = false;
    uint64_t started_frame_ = 0;
};

// Particles kept for another burst: a burst started during a frame's steps moves from the
// next frame on, as a node added then would.
class KeptParticles : public CpuParticles {
public:
    explicit KeptParticles(std::string name) : CpuParticles(std::move(name)) {}
    // Plays a burst of `amount` once through, unseen, so that its list has its room.
    void make_room();
    void start();

protected:
    void _process(double dt) override;

private:
    uint64_t started_frame_ = 0;
};

// The elite and boss death bursts (three particle bursts and the flash) and the dash trails
// (the player's and a boss's) of a run: made under the scene at its start and each taken again
// once what it showed is over, so that a death or a dash allocates nothing; one more is made
// only when more play at once than ever before. Each one taken goes last among the scene's
// children, where a new one would be added.
class RunEffects {
public:
    static constexpr int KEPT_BURSTS = 4, KEPT_TRAILS = 4;
    void attach(Node& root);
    // Three particle bursts and the flash at `pos`.
    void death_burst(Vec2 pos, uint64_t seed);
    // Twelve sparks thrown back against `dash_dir` (or to the left without one).
    void dash_trail(Vec2 pos, Vec2 dash_dir, uint64_t seed, int z_index = 0);
    size_t bursts_kept() const { return bursts_.size(); }
    size_t trails_kept() const { return trails_.size(); }

private:
    struct Burst {
        std::array<NodeRef<KeptParticles>, 3> parts;
        NodeRef<BossDeathFlash> flash;
        bool busy() const;
    };
    Burst& free_burst();
    KeptParticles& free_trail();
    Burst make_burst();
    KeptParticles& make_trail();
    void to_end(Node& n);

    NodeRef<Node> root_;
    std::vector<Burst> bursts_;
    std::vector<NodeRef<KeptParticles>> trails_;
};

// The run camera: it follows the player's figure, shakes and flashes.
class RunCamera : public Camera2D {
public:
    explicit RunCamera(Random& rng) : Camera2D("Camera"), rng_(rng) {}
    Vec2 visible_size{540, 960};  // layout units, set by the scene each frame

    void shake(double intensity, double duration = 0.15);
    void flash_damage() { start_flash(0.12), shake(3, 0.18); }
    void flash_dash() { start_flash(0.15); }
    void set_move_shake(bool moving) { move_shake_ = moving ? 0.4 : 0.0; }
    void shake_enemy_death() { shake(1.2, 0.08); }
    void flash_death() { start_flash(0.6), shake(12, 0.8); }
    void flash_second_chance() { start_flash(0.4), shake(8, 0.5); }

    double shake_intensity() const { return shake_intensity_; }
    double shake_timer() const { return shake_timer_; }
    double flash_timer() const { return flash_timer_; }
    Color flash_color{0.996, 0.82, 0.196, 1.0};

protected:
    void _process(double dt) override;
    void _draw(Canvas& canvas) override;

private:
    void start_flash(double t) { flash_timer_ = t; }
    Random& rng_;
    double shake_intensity_ = 0, shake_timer_ = 0, flash_timer_ = 0, move_shake_ = 0;
};

}  // namespace velk
