#pragma once
// Particles computed on the processor: one-shot bursts of discs (or a picture) emitted from a
// rectangle, with ranges of speed, damping and scale, and an alpha ramp over each one's life.
#include <vector>

#include "engine/media/canvas_item.h"
#include "engine/random.h"
#include "engine/signal.h"

namespace velk {

class CpuParticles : public CanvasItem {
public:
    explicit CpuParticles(std::string name = "CpuParticles") : CanvasItem(std::move(name)) {}

    int amount = 16;
    double lifetime = 1.0;
    double explosiveness = 1.0;  // 1: all at once; 0: spread evenly over the lifetime
    Vec2 emission_rect_extents;  // half sizes; zero emits from a point
    Vec2 direction{1, 0};
    double spread_degrees = 45.0;
    double velocity_min = 0.0, velocity_max = 0.0;
    double damping_min = 0.0, damping_max = 0.0;  // units per second per second, against the motion
    Vec2 gravity;
    double scale_min = 1.0, scale_max = 1.0;
    double radius = 2.0;  // a disc's radius at scale 1 when there is no picture
    Color color{1, 1, 1, 1};
    double alpha_start = 1.0, alpha_end = 0.0;  // the ramp over a particle's life
    Texture texture;

    // Starts a burst now (again if one is running).
    void restart();
    bool is_emitting() const { return emitting_; }
    size_t alive_count() const;
    void set_seed(uint64_t seed) { random_.set_seed(seed); }

    Signal<> finished;

    struct Particle {
        Vec2 pos;
        Vec2 vel;
        double damping = 0;
        double scale = 1;
        double age = 0;
        double delay = 0;  // waits this long before it shows
        bool alive = false;
    };
    const std::vector<Particle>& particles() const { return parts_; }

protected:
    void _process(double dt) override;
    void _draw(Canvas& canvas) override;

private:
    Random random_;
    std::vector<Particle> parts_;
    bool emitting_ = false;
};

}  // namespace velk
