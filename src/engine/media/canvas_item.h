#pragma once
// Nodes that draw. A CanvasItem draws itself in `_draw` through its global transform and
// inherited modulate; the frame's draw pass orders the items by layer number, then z index, then
// tree order. A CanvasLayer puts its subtree on a numbered layer; a Camera2D moves, zooms and
// shakes layer 0 (and any layer that follows the camera).
#include <optional>
#include <vector>

#include "engine/math.h"
#include "engine/media/canvas.h"
#include "engine/media/transform.h"
#include "engine/media/viewport.h"
#include "engine/node.h"
#include "engine/random.h"

namespace velk {

struct DrawEntry;

constexpr int Z_MIN = -4096;
constexpr int Z_MAX = 4096;

class CanvasItem : public Node {
public:
    explicit CanvasItem(std::string name = "CanvasItem") : Node(std::move(name)) {}

    Vec2 position;
    double rotation = 0.0;
    Vec2 scale{1, 1};
    Color modulate{1, 1, 1, 1};       // this item and its children
    Color self_modulate{1, 1, 1, 1};  // this item's own drawing only

    bool is_visible() const { return visible_; }
    void set_visible(bool v) { visible_ = v; }
    void show() { set_visible(true); }
    void hide() { set_visible(false); }
    bool is_visible_in_tree() const;
    // Left out of the drawing (and so of the pointer's hits) with its subtree, without being
    // hidden: a scroll list sets it on the rows outside its view.
    void set_culled(bool c) { culled_ = c; }
    bool is_culled() const { return culled_; }

    void set_z_index(int z) { z_index_ = std::clamp(z, Z_MIN, Z_MAX); }
    int z_index() const { return z_index_; }
    // Relative z adds the parent's effective z index; absolute z stands alone.
    void set_z_as_relative(bool r) { z_relative_ = r; }
    bool z_as_relative() const { return z_relative_; }
    int effective_z_index() const;

    // The subtree's drawing is cut to `clip_rect()` (local units).
    void set_clip_children(bool c) { clip_children_ = c; }
    bool clip_children() const { return clip_children_; }
    virtual Rect clip_rect() const { return {}; }

    virtual Transform2D local_transform() const {
        return Transform2D::make(position, rotation, scale);
    }
    // Up to the nearest CanvasLayer.
    Transform2D global_transform() const;
    Vec2 global_position() const { return global_transform().origin(); }
    // On layer 0 or on a layer that follows the camera: the camera moves what this item draws.
    bool follows_camera() const;

protected:
    friend void draw_scene(Node* root, Canvas& canvas, const Viewport& viewport,
                           std::vector<DrawEntry>& order);
    virtual void _draw(Canvas& /*canvas*/) {}

private:
    bool visible_ = true;
    bool culled_ = false;
    int z_index_ = 0;
    bool z_relative_ = true;
    bool clip_children_ = false;
};

class CanvasLayer : public Node {
public:
    explicit CanvasLayer(int layer = 1, std::string name = "CanvasLayer")
        : Node(std::move(name)), layer(layer) {}
    int layer;
    bool visible = true;
    bool follow_camera = false;
    Vec2 offset;
};

class Camera2D : public CanvasItem {
public:
    explicit Camera2D(std::string name = "Camera2D") : CanvasItem(std::move(name)) {}
    bool current = true;
    Vec2 offset;
    Vec2 zoom{1, 1};

    // Shakes by up to `amplitude` units, fading out over `duration` seconds.
    void shake(double amplitude, double duration);
    Vec2 shake_offset() const { return shake_offset_; }
    // Layout units of the visible area to what it shows of the world.
    Transform2D view_transform(Vec2 visible_size) const;

protected:
    void _process(double dt) override;

private:
    Random random_;
    double shake_amplitude_ = 0.0;
    double shake_time_ = 0.0;
    double shake_duration_ = 0.0;
    Vec2 shake_offset_;
};

// One visible item in drawing order: its transform from its own units to layout units (camera
// included) and the clip its ancestors put on it, in layout units.
struct DrawEntry {
    int layer;
    int z;
    int seq;  // tree order, for a sort that needs no buffer
    CanvasItem* item;
    Transform2D xform;
    Color modulate;
    std::optional<Rect> clip;
};
// Every visible CanvasItem under `root`, ordered by layer, z index, then tree order.
std::vector<DrawEntry> draw_order(Node* root, Vec2 visible_size);
// The same into `out`, whose room is kept from frame to frame.
void draw_order(Node* root, Vec2 visible_size, std::vector<DrawEntry>& out);

// Draws every visible CanvasItem under `root` in order; `order` is the caller's scratch.
void draw_scene(Node* root, Canvas& canvas, const Viewport& viewport,
                std::vector<DrawEntry>& order);

// The first current camera under `root`, if any.
Camera2D* find_current_camera(Node* root);

}  // namespace velk
