#include "engine/media/canvas_item.h"

#include <algorithm>

namespace velk {

namespace {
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
    return std::clamp(z, Z_MIN, Z_MAX);
}

Transform2D CanvasItem::global_transform() const {
    Transform2D t = local_transform();
    for (const CanvasItem* p = parent_item(this); p; p = parent_item(p))
        t = p->local_transform() * t;
    if (const CanvasLayer* l = layer_of(this)) t = Transform2D::translation(l->offset) * t;
    return t;
}

Color CanvasItem::inherited_modulate() const {
    Color c = modulate;
    for (const CanvasItem* p = parent_item(this); p; p = parent_item(p)) c = c * p->modulate;
    return c;
}

int CanvasItem::canvas_layer() const {
    const CanvasLayer* l = layer_of(this);
    return l ? l->layer : 0;
}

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
    double k = shake_duration_ > 0 ? shake_time_ / shake_duration_ : 0.0;
    double a = shake_amplitude_ * k;
    shake_offset_ = {random_.randf_range(-a, a), random_.randf_range(-a, a)};
}

Transform2D Camera2D::view_transform(Vec2 visible_size) const {
    Vec2 centre = global_position() + offset + shake_offset_;
    return Transform2D::translation(visible_size * 0.5) * Transform2D::scaling(zoom) *
           Transform2D::translation(-centre);
}

Camera2D* find_current_camera(Node* root) {
    if (!root) return nullptr;
    if (auto* c = dynamic_cast<Camera2D*>(root); c && c->current) return c;
    for (auto& ch : root->children())
        if (auto* c = find_current_camera(ch.get())) return c;
    return nullptr;
}

namespace {

struct DrawEntry {
    int layer;
    int z;
    size_t order;
    CanvasItem* item;
    Transform2D xform;
    Color modulate;
    bool follow_camera;
    std::optional<Rect> clip;  // in output pixels
};

std::optional<Rect> intersect(std::optional<Rect> a, std::optional<Rect> b) {
    if (!a) return b;
    if (!b) return a;
    Vec2 p{std::max(a->position.x, b->position.x), std::max(a->position.y, b->position.y)};
    Vec2 e{std::min(a->end().x, b->end().x), std::min(a->end().y, b->end().y)};
    return Rect{p, {std::max(0.0, e.x - p.x), std::max(0.0, e.y - p.y)}};
}

struct Walker {
    const Viewport& viewport;
    Transform2D camera;
    std::vector<DrawEntry> out;

    Transform2D view_for(bool follow) const {
        Rect c = viewport.content_pixels();
        Transform2D base = Transform2D::translation(c.position) *
                           Transform2D::scaling({viewport.scale(), viewport.scale()});
        return follow ? base * camera : base;
    }

    void walk(Node* n, int layer, bool follow, Vec2 layer_offset, Transform2D parent_xf,
              Color parent_mod, int parent_z, std::optional<Rect> clip) {
        if (auto* l = dynamic_cast<CanvasLayer*>(n)) {
            if (!l->visible) return;
            for (auto& ch : n->children())
                walk(ch.get(), l->layer, l->follow_camera, l->offset,
                     Transform2D::translation(l->offset), {1, 1, 1, 1}, 0, std::nullopt);
            return;
        }
        if (auto* ci = dynamic_cast<CanvasItem*>(n)) {
            if (!ci->is_visible()) return;
            Transform2D xf = parent_xf * ci->local_transform();
            Color mod = parent_mod * ci->modulate;
            int z = std::clamp(ci->z_as_relative() ? parent_z + ci->z_index() : ci->z_index(),
                               Z_MIN, Z_MAX);
            out.push_back({layer, z, out.size(), ci, xf, mod * ci->self_modulate,
                           follow || layer == 0, clip});
            if (ci->clip_children()) {
                Rect r = ci->clip_rect();
                Transform2D full = view_for(follow || layer == 0) * xf;
                Vec2 a = full.xform(r.position), b = full.xform(r.end());
                Rect px{{std::min(a.x, b.x), std::min(a.y, b.y)},
                        {std::abs(b.x - a.x), std::abs(b.y - a.y)}};
                clip = intersect(clip, px);
            }
            for (auto& ch : n->children())
                walk(ch.get(), layer, follow, layer_offset, xf, mod, z, clip);
            return;
        }
        for (auto& ch : n->children())
            walk(ch.get(), layer, follow, layer_offset, parent_xf, parent_mod, parent_z, clip);
    }
};

}  // namespace

void draw_scene(Node* root, Canvas& canvas, const Viewport& viewport) {
    if (!root) return;
    Walker w{viewport, {}, {}};
    if (Camera2D* cam = find_current_camera(root))
        w.camera = cam->view_transform(viewport.visible_size());
    w.walk(root, 0, false, {}, {}, {1, 1, 1, 1}, 0, std::nullopt);
    std::stable_sort(w.out.begin(), w.out.end(), [](const DrawEntry& a, const DrawEntry& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        return a.z < b.z;
    });
    Rect content = viewport.content_pixels();
    for (auto& e : w.out) {
        canvas.set_view(w.view_for(e.follow_camera));
        canvas.set_transform(e.xform);
        canvas.set_modulate(e.modulate);
        canvas.set_clip_pixels(intersect(content, e.clip));
        e.item->_draw(canvas);
    }
    canvas.set_clip_pixels(std::nullopt);
    canvas.set_transform({});
    canvas.set_modulate({1, 1, 1, 1});
}

}  // namespace velk
