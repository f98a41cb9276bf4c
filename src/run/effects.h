#pragma once
// Short-lived effects of a run: the floating texts (damage numbers), the death puffs, the pickup
// bursts, the boss death flash and bursts, and the run camera's shake and screen flash. The
// texts and puffs are fixed pools drawn by one node each, so mass kills allocate nothing.
#include <array>
#include <cstdint>
#include <string>

#include "engine/media/canvas_item.h"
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

// A white disc growing to 120 with a yellow core, over 0.5 s.
class BossDeathFlash : public CanvasItem {
public:
    explicit BossDeathFlash(Vec2 pos) : CanvasItem("BossDeathFlash") { position = pos; }

protected:
    void _process(double dt) override;
    void _draw(Canvas& canvas) override;

private:
    double elapsed_ = 0;
};

// The elite and boss death burst: three particle bursts and the flash under `root`; the bursts
// are removed 2.5 s later.
void spawn_death_burst(Node& root, Vec2 pos, uint64_t seed);

// The short trail of a dash (the player's and a boss's): twelve sparks thrown back against
// `dash_dir` (or to the left without one) under `root`, removed after a second.
void spawn_dash_trail(Node& root, Vec2 pos, Vec2 dash_dir, uint64_t seed, int z_index = 0);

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
