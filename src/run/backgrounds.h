#pragma once
// The two endless backgrounds behind the field: fog layers tiled 3 x 3 around the player with
// mirrored edges, parallax and wind, and the manager that dresses them for the run: the far
// picture by phase of tiers, the zoom step by tier, the event fade, the within tint and the plain
// backdrop option.
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/media/canvas_item.h"
#include "engine/media/texture.h"
#include "engine/signal.h"

namespace velk {

class Services;
class GameManager;
class SaveManager;
class Logger;
class Images;
class Display;
class Tween;
template <class T>
class PropertyTweener;

inline constexpr double CROSSFADE_DURATION = 3.0;  // 1.5 s out, 1.5 s in
inline constexpr double DEZOOM_DURATION = 3.0;
inline constexpr double SCALE_START = 4.0;
inline constexpr double SCALE_END = 1.0;
inline constexpr double EVENT_FADE_DURATION = 0.5;
inline constexpr double WITHIN_TINT_DURATION = 1.0;
inline constexpr int FOG_MAX_SHIFTS = 10;

struct TierPhase {
    int64_t first, last;
};
inline constexpr std::array<TierPhase, 7> BG_PHASES = {
    {{1, 8}, {9, 14}, {15, 20}, {21, 24}, {25, 28}, {29, 33}, {34, 34}}};

inline constexpr const char* BG_MER = "BackGround/mer_v3";
inline constexpr const char* BG_TERRE = "BackGround/terre_v3";
inline constexpr const char* BG_ESPACE = "BackGround/espace_v3";
inline constexpr const char* BG_POST_SUN = "BackGround/bg space post sun";
inline constexpr const char* BG_FIRST = "BackGround/micro_v3";
inline constexpr const char* BG_FOG_NEAR = "BackGround/fog_near";
// The sizes the pictures are drawn at when no picture can be loaded (headless rules runs).
inline constexpr Vec2 FAR_PICTURE_SIZE{1080, 1920};
inline constexpr Vec2 FOG_PICTURE_SIZE{1024, 1024};

inline constexpr Color WITHIN_CLEAR{1.0, 0xEB / 255.0, 0xAB / 255.0, 1.0};  // ffebab
inline constexpr Color WITHIN_TINT{0.996, 0.82, 0.196, 0.15};               // fed132 at 0.15
inline constexpr Color PLAIN_BACKDROP{0.82, 0.82, 0.82, 1.0};
inline constexpr Color LAST_STAND_CLEAR{0.02, 0.01, 0.05, 1.0};

// The zoom factor of both layers at a tier: 4.0 at the first tier of its phase down to 1.0 at
// the last one; a tier outside every phase takes the last phase.
double dezoom_factor(int64_t tier);
// The far picture a tier shows ("" below tier 9: the scene's own picture stays). `path` is the
// run's path (1 sea, 2 land), `sims` the simulations completed.
std::string far_picture_for(int64_t tier, int64_t path, int64_t sims);

class FogLayer;
// Loads a picture by resource path (without ".png") and gives it to every tile of `layer`; without
// the picture service (headless rules runs) the tiles keep `fallback_size` and draw nothing.
void show_picture(Services& services, FogLayer& layer, const std::string& picture,
                  Vec2 fallback_size);
// Asks the pictures for the backgrounds a run started now shows at once (its two layers, and
// the far picture of the saved run's tier when there is one to resume), so that they are
// decoded before the switch to the run.
void prefetch_run_pictures(Services& services);

// One tile of a fog layer: the picture drawn centred on its position, mirrored by the sign of
// its scale.
class FogSprite : public CanvasItem {
public:
    explicit FogSprite(std::string name = "Sprite") : CanvasItem(std::move(name)) {}
    Texture texture;
    std::string picture;  // resource path without ".png"
    Vec2 size;            // the picture's size in pixels; zero for none
    bool mirror_x = false, mirror_y = false;
    double abs_scale_x() const { return std::abs(scale.x); }
    double abs_scale_y() const { return std::abs(scale.y); }
    void apply_mirror() {
        scale = {mirror_x ? -abs_scale_x() : abs_scale_x(),
                 mirror_y ? -abs_scale_y() : abs_scale_y()};
    }

protected:
    void _draw(Canvas& canvas) override;
};

// A layer repeated without seams around a target: its first child, a FogSprite with a picture,
// is the centre tile; the other eight are copies made when the layer enters the tree.
class FogLayer : public CanvasItem {
public:
    FogLayer(std::string name, Logger& log) : CanvasItem(std::move(name)), log_(log) {}

    bool enable_vertical_loop = true;
    Vec2 wind_speed{0.2, 0};
    double parallax_factor = 1.0;
    bool enable_dezoom = true;
    // The world size the camera shows, set by the scene each frame: the tiles draw only the part
    // of their picture inside it. Zero draws whole tiles.
    Vec2 view_size;

    // The world area the tiles draw into this frame; empty when not culling.
    const Rect& visible_world() const { return visible_; }

    // Follows `p_target`, jumping to its position now.
    void setup(CanvasItem* p_target);
    // Drift, follow and recentre; `_process` runs it.
    void step(double dt);
    // The world area to draw, from the target's place and `view_size`, as a step leaves it: set
    // before the first step too, so that the scene's first frame draws what the next ones do.
    void aim_view();

    // Every tile shows this picture.
    void set_picture(const Texture& tex, const std::string& picture, Vec2 size);
    const std::string& picture() const;
    // Rows 0 (below the centre) to 2 (above), columns 0 (left) to 2; null for a row not in use.
    FogSprite* tile(int row, int col) const { return tiles_[size_t(row)][size_t(col)]; }
    int tile_count() const;
    double tile_width() const { return tile_width_; }
    double tile_height() const { return tile_height_; }
    // The layer found no picture to tile and stands still for good.
    bool is_broken() const { return broken_; }
    // The target in the layer's own frame.
    Vec2 target_in_layer() const;

protected:
    void _ready() override;
    void _process(double dt) override { step(dt); }

private:
    void shift_columns(int dir);
    void shift_rows(int dir);

    Logger& log_;
    NodeRef<CanvasItem> target_;
    Vec2 _last_target_pos;
    Rect visible_;
    std::array<std::array<FogSprite*, 3>, 3> tiles_{};  // owned as children
    double tile_width_ = 0, tile_height_ = 0;
    bool built_ = false, broken_ = false;
};

// Dresses the two layers for the run; lives under the run scene.
class BackgroundManager : public Node {
public:
    explicit BackgroundManager(Services& services);
    ~BackgroundManager() override;

    void setup(FogLayer* layer_proche, FogLayer* layer_lointain);
    void enter_special_event();
    void exit_special_event();
    void enter_within_phase();

    bool black_background = false;
    NodeRef<FogLayer> fog_layer_proche, fog_layer_lointain;
    Vec2 _base_scale_proche{1, 1}, _base_scale_lointain{1, 1};
    int64_t _current_tier = 1;
    // The screen's clear colour the manager asked for (also given to the display when there is
    // one).
    Color clear_color{0, 0, 0, 1};
    bool clear_color_set = false;

    // The zoom the layers are heading for: 1.0 in a last stand, else the current tier's.
    double target_factor() const;
    bool zoom_running() const;
    bool fade_running() const;
    void set_clear(Color c);

protected:
    void _exit_tree() override;

private:
    void _on_tier_advanced(int64_t new_tier);
    void zoom_step();
    void fade_to(const std::string& picture);
    void set_dezoom_scale(double factor);

    Services& services_;
    GameManager& gm_;
    SaveManager& save_;
    Logger& log_;
    bool set_up_ = false;
    std::shared_ptr<Tween> _dezoom_tween, _fade_tween, _tint_tween;
    // The kept zoom tween's tweener of each layer (owned by it); null for a layer it leaves.
    PropertyTweener<Vec2>* _zoom_near = nullptr;
    PropertyTweener<Vec2>* _zoom_far = nullptr;
    Color saved_proche_{1, 1, 1, 1}, saved_lointain_{1, 1, 1, 1};
    std::optional<Color> display_clear_before_;
    Lifetime life_;
};

}  // namespace velk
