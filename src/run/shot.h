#pragma once
// The shot: a small object flying straight that hurts the creatures it passes within reach of,
// with its pierce window, bounce and fractal split. Shots live in one pool node in the shot
// container `Projectiles`; a slot is reused once its shot has ended, so a warm pool of any size
// fires without allocating.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/media/canvas_item.h"
#include "rules/game_manager.h"
#include "run/enemy.h"

namespace velk {

class RunScene;
class GameManager;

enum class ShotLook : uint8_t { Plain, Vif, Rebond, Impact, Stars, EtoileFilante, Fractal };

struct Shot {
    static constexpr double BASE_RADIUS = 5.0;
    static constexpr double PIERCE_DURATION = 0.25;
    static constexpr double HIT_REACH = 20.0;

    Enemy::Id target = 0;
    bool has_target = false;
    Vec2 pos;
    Vec2 direction;  // zero: aims at `target` as it starts
    double damage = 0;
    bool is_crit = false, is_supercrit = false;
    double speed = 300;
    double size_scale = 1.0;
    double lifetime = 3.0;
    double pierce_timer = 0;
    bool no_pierce = false;
    double knockback = 0;
    const std::string* attack_id = nullptr;  // one of the frame's constant ids
    ShotLook look = ShotLook::Plain;
    int fractal_generation = 0;
    int bounces_left = 0;
    double bounce_search_radius = 300;
    bool top_layer = false;  // the fractal shots draw over the other objects
    // Filled by the pool:
    bool active = false;
    bool started = false;
    DrawLook display;
    std::vector<Enemy::Id> hit_enemies;

    double radius() const { return BASE_RADIUS * size_scale; }
    double hit_radius() const { return radius() + HIT_REACH; }
};

// The star shots' looks as pictures, kept per size: one quad instead of two rimmed star
// polygons (60 triangles), so hundreds of star shots cost what as many discs do. Each picture
// holds three cells side by side: the white rim of the stars, the black rim of the shooting
// stars and the yellow star over them, each shaded as the polygon's one-pixel rim is.
class StarPictures {
public:
    enum Cell { STARS_RIM = 0, FILANTE_RIM = 1, FILL = 2 };
    StarPictures() { kept_.reserve(KEPT); }
    // The picture for a star of `radius` layout units with `pixel` units a pixel, or nullptr
    // when it is not kept and no more may be made in this frame (the polygons are drawn then).
    const Texture* get(Canvas& canvas, double radius, double pixel);
    // Draws the rim and the star of `look` (Stars or EtoileFilante) at `at`; false when no
    // picture could be had.
    bool draw(Canvas& canvas, Vec2 at, ShotLook look, double radius, double opacity);
    // A new frame: a few pictures may be made again.
    void start_frame() { made_this_frame_ = 0; }
    static constexpr size_t KEPT = 6;
    static constexpr int MADE_PER_FRAME = 2;

private:
    struct Entry {
        double radius = 0, pixel = 0;
        int side = 0;  // one cell's side in pixels
        uint64_t used = 0;
        Texture tex;
    };
    std::vector<Entry> kept_;
    // Kept from picture to picture: a new size paints into the room of the last.
    PixelImage img_;
    std::vector<Vec2> pts_;
    uint64_t uses_ = 0;
    int made_this_frame_ = 0;
};

class ShotPool : public CanvasItem {
public:
    static constexpr double FRACTAL_SPLIT_ANGLE = 0.55;
    static constexpr double FRACTAL_CHILD_SCALE = 0.65;
    static constexpr int FRACTAL_MAX_GENERATION = 2;
    static constexpr double FRACTAL_GEN_PCT[3] = {3.5, 3.5, 3.5};

    ShotPool(RunScene& scene, GameManager& gm);

    // A blank shot at `pos` to fill in; it enters the flight at the next step of the pool.
    Shot& spawn(Vec2 pos);
    int live() const { return live_; }
    size_t capacity() const { return shots_.size(); }
    void reserve(size_t n);
    template <class Fn>
    void for_each_live(Fn&& fn) const {
        for (const Shot& s : shots_)
            if (s.active) fn(s);
    }
    void clear();
    // One frame of every shot (the node's `_process` calls it).
    void step(double dt);
    StarPictures& star_pictures() { return stars_; }

protected:
    void _process(double dt) override { step(dt); }
    void _draw(Canvas& canvas) override;

private:
    bool start(Shot& s);
    void fly(size_t index, double dt);
    void split(Shot& s, Enemy& hit);
    bool bounce(Shot& s, Enemy& hit);
    void end(Shot& s);
    void draw_shot(Canvas& canvas, const Shot& s) const;

    RunScene& scene_;
    GameManager& gm_;
    std::vector<Shot> shots_;
    std::vector<uint32_t> free_;
    std::vector<uint32_t> grid_ids_;
    std::vector<Vec2> poly_;
    StarPictures stars_;
    std::vector<uint32_t> star_shots_;  // the frame's star shots left for their pictures
    int live_ = 0;
};

// A second pool node at the top drawing layer, which only draws the pool's top-layer shots.
class ShotTopLayer : public CanvasItem {
public:
    explicit ShotTopLayer(ShotPool& pool) : CanvasItem("FractalShots"), pool_(pool) {}

protected:
    void _draw(Canvas& canvas) override;

private:
    ShotPool& pool_;
    std::vector<Vec2> poly_;  // kept from frame to frame: drawing allocates nothing once warm
};

// Draws one shot's look (for the pool and for tests). With `stars`, a star shot draws only its
// crit halo here and returns true: its star is left for `StarPictures::draw`, in a pass of its
// own so that the pictures share one batch.
bool draw_shot_look(Canvas& canvas, Vec2 at, const Shot& s, std::vector<Vec2>& scratch,
                    StarPictures* stars = nullptr);
// Whether a shot drawn at `at` may show inside `visible` (the canvas's visible rectangle).
bool shot_may_show(const Rect& visible, Vec2 at, const Shot& s);

}  // namespace velk
