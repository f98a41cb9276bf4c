/*
 * Turns a node tree into a sorted list of items and draws them on a canvas. draw_scene gets the
 * list from draw_order, which finds the camera, lets Walker carry transform, colour, z and clip
 * down from parent to child, and sorts what comes out. The queries on CanvasItem climb from one
 * item towards the root instead, so a change to how these values combine has to be made in both
 * directions. Entries hold raw item pointers, so the nodes must outlive the drawing of the list.
 */
#include "engine/media/canvas_item.h"

#include <algorithm>

namespace velk {

namespace {
// Plain nodes in between are skipped, so an item below one still inherits from the item above it.
// A CanvasLayer ends the search because it starts its subtree afresh.
const CanvasItem* parent_item(const Node* n) {
    for (Node* p = n->parent(); p; p = p->parent()) {
        if (dynamic_cast<CanvasLayer*>(p)) return nullptr;
        if (auto* ci = dynamic_cast<CanvasItem*>(p)) return ci;
    }
    return nullptr;
}
const CanvasLayer* layer_of(const Node* n) {
    for (Node* p = n->parent(); p; p = p->parent())
        if (auto* l = dynamic_cast<CanvasLayer*>(p)) return l;
    return nullptr;
}
}  // namespace

bool CanvasItem::is_visible_in_tree() const {
    for (const CanvasItem* c = this; c; c = parent_item(c))
        if (!c->visible_) return false;
    const CanvasLayer* l = layer_of(this);
    return !l || l->visible;
}

int CanvasItem::effective_z_index() const {
    int z = z_index_;
    if (z_relative_)
        if (const CanvasItem* p = parent_item(this)) z += p->effective_z_index();
    // Clamped at each level, as in Walker: a parent at 4000 with a relative child at 200 gives
    // 4096, not 4200.
    return std::clamp(z, Z_MIN, Z_MAX);
}

bool CanvasItem::follows_camera() const {
    const CanvasLayer* l = layer_of(this);
    return !l || l->follow_camera;
}

Transform2D CanvasItem::global_transform() const {
    Transform2D t = local_transform();
    // Ancestors multiply on the left, so the item's own transform acts on a point first. The
    // camera is not included.
    for (const CanvasItem* p = parent_item(this); p; p = parent_item(p))
        t = p->local_transform() * t;
    if (const CanvasLayer* l = layer_of(this)) t = Transform2D::translation(l->offset) * t;
    return t;
}

// Replaces a running shake. A duration of zero or less ends it, and the next _process clears the
// offset.
void Camera2D::shake(double amplitude, double duration) {
    shake_amplitude_ = std::max(0.0, amplitude);
    shake_duration_ = std::max(0.0, duration);
    shake_time_ = shake_duration_;
}

void Camera2D::_process(double dt) {
    if (shake_time_ <= 0.0) {
        shake_offset_ = {};
        return;
    }
    shake_time_ = std::max(0.0, shake_time_ - dt);
    // Linear fade: amplitude 10 over 0.5 s, after one step of 0.1 s, leaves 0.4 s, so k is 0.8 and
    // each axis gets a value within 8 units.
    double k = shake_duration_ > 0 ? shake_time_ / shake_duration_ : 0.0;
    double a = shake_amplitude_ * k;
    shake_offset_ = {random_.randf_range(-a, a), random_.randf_range(-a, a)};
}

Transform2D Camera2D::view_transform(Vec2 visible_size) const {
    Vec2 centre = global_position() + offset + shake_offset_;
    // Read from right to left: with a visible size of 400x800, zoom 2 and centre (100, 50), the
    // world point (110, 50) becomes (10, 0), then (20, 0), then (220, 400).
    return Transform2D::translation(visible_size * 0.5) * Transform2D::scaling(zoom) *
           Transform2D::translation(-centre);
}

Camera2D* find_current_camera(Node* root) {
    if (!root) return nullptr;
    // Parents are tested before children, so of several current cameras the first in tree order
    // wins.
    if (auto* c = dynamic_cast<Camera2D*>(root); c && c->current) return c;
    for (auto& ch : root->children())
        if (auto* c = find_current_camera(ch.get())) return c;
    return nullptr;
}

namespace {

// All four corners are needed: under rotation any of them can be the extreme one, and the result
// is the upright box around them.
Rect bounds_of(const Transform2D& t, const Rect& r) {
    Vec2 pts[4] = {t.xform(r.position), t.xform({r.end().x, r.position.y}), t.xform(r.end()),
                   t.xform({r.position.x, r.end().y})};
    Vec2 lo = pts[0], hi = pts[0];
    for (auto& p : pts) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return {lo, hi - lo};
}

// An empty optional means no limit, while disjoint rectangles give a zero-sized one, which still
// clips.
std::optional<Rect> intersect(std::optional<Rect> a, std::optional<Rect> b) {
    if (!a) return b;
    if (!b) return a;
    Vec2 p{std::max(a->position.x, b->position.x), std::max(a->position.y, b->position.y)};
    Vec2 e{std::min(a->end().x, b->end().x), std::min(a->end().y, b->end().y)};
    return Rect{p, {std::max(0.0, e.x - p.x), std::max(0.0, e.y - p.y)}};
}

struct Walker {
    Transform2D camera;
    std::vector<DrawEntry>& out;

    void walk(Node* n, int layer, Transform2D parent_xf, Color parent_mod, int parent_z,
              std::optional<Rect> clip) {
        if (auto* l = dynamic_cast<CanvasLayer*>(n)) {
            if (!l->visible) return;
            Transform2D base = Transform2D::translation(l->offset);
            // The layer's offset applies first and the camera then moves the result.
            if (l->follow_camera) base = camera * base;
            for (auto& ch : n->children())
                walk(ch.get(), l->layer, base, {1, 1, 1, 1}, 0, std::nullopt);
            return;
        }
        if (auto* ci = dynamic_cast<CanvasItem*>(n)) {
            if (!ci->is_visible() || ci->is_culled()) return;
            Transform2D xf = parent_xf * ci->local_transform();
            Color mod = parent_mod * ci->modulate;
            int z = std::clamp(ci->z_as_relative() ? parent_z + ci->z_index() : ci->z_index(),
                               Z_MIN, Z_MAX);
            // The item is recorded before its children, so at equal z it lies beneath them.
            // self_modulate goes into this entry only, and the item's own clip_rect is applied
            // afterwards, to its children.
            out.push_back(
                {layer, z, int(out.size()), ci, xf, mod * ci->self_modulate, clip});
            if (ci->clip_children()) clip = intersect(clip, bounds_of(xf, ci->clip_rect()));
            for (auto& ch : n->children()) walk(ch.get(), layer, xf, mod, z, clip);
            return;
        }
        for (auto& ch : n->children()) walk(ch.get(), layer, parent_xf, parent_mod, parent_z, clip);
    }
};

}  // namespace

void draw_order(Node* root, Vec2 visible_size, std::vector<DrawEntry>& out) {
    out.clear();
    // The list is already cleared, so a null root leaves no entries from the last frame.
    if (!root) return;
    Walker w{{}, out};
    if (Camera2D* cam = find_current_camera(root)) w.camera = cam->view_transform(visible_size);
    // Layer 0 is the world: the camera moves it.
    w.walk(root, 0, w.camera, {1, 1, 1, 1}, 0, std::nullopt);
    std::sort(out.begin(), out.end(), [](const DrawEntry& a, const DrawEntry& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.z != b.z) return a.z < b.z;
        return a.seq < b.seq;
    });
}

std::vector<DrawEntry> draw_order(Node* root, Vec2 visible_size) {
    std::vector<DrawEntry> out;
    draw_order(root, visible_size, out);
    return out;
}

void draw_scene(Node* root, Canvas& canvas, const Viewport& viewport,
                std::vector<DrawEntry>& order) {
    Rect content = viewport.content_pixels();
    Transform2D base = Transform2D::translation(content.position) *
                       Transform2D::scaling({viewport.scale(), viewport.scale()});
    canvas.set_view(base);
    draw_order(root, viewport.visible_size(), order);
    for (auto& e : order) {
        canvas.set_transform(e.xform);
        canvas.set_modulate(e.modulate);
        // Set for every item, so one item's clip never carries over to the next. Entry clips are
        // in layout units and go through base to become pixels.
        canvas.set_clip_pixels(intersect(
            content, e.clip ? std::optional<Rect>(bounds_of(base, *e.clip)) : std::nullopt));
        e.item->_draw(canvas);
    }
    canvas.set_clip_pixels(std::nullopt);
    canvas.flush();
    canvas.set_transform({});
    canvas.set_modulate({1, 1, 1, 1});
}

}  // namespace velk
