#pragma once
// Small display controls: a progress bar, a flat colour rectangle and a picture.
#include "engine/media/texture.h"
#include "engine/ui/control.h"

namespace velk {

class ProgressBar : public Control {
public:
    explicit ProgressBar(std::string name = "ProgressBar");
    double min_value = 0.0, max_value = 100.0;
    double value = 0.0;
    StyleBoxFlat style_background, style_fill;
    // The filled share, 0 to 1 (0 when the range is empty).
    double ratio() const;

protected:
    void _draw_control(Canvas& canvas) override;
};

class ColorRect : public Control {
public:
    explicit ColorRect(Color c = {1, 1, 1, 1}, std::string name = "ColorRect");
    Color color;

protected:
    void _draw_control(Canvas& canvas) override;
};

enum class StretchMode {
    Scale,
    Keep,
    KeepCentered,
    KeepAspect,
    KeepAspectCentered,
    KeepAspectCovered
};

class TextureRect : public Control {
public:
    explicit TextureRect(Texture tex = {}, std::string name = "TextureRect");
    Texture texture;
    StretchMode stretch_mode = StretchMode::KeepAspectCentered;
    // When false the picture's own size is the minimum size.
    bool expand = false;
    Color tint{1, 1, 1, 1};
    OutlineLook look;  // drawn through the gui's pictures (none without one)

    Vec2 _get_minimum_size() const override;
    // Where the picture lands inside the control, and which part of it shows.
    std::pair<Rect, Rect> placement() const;

protected:
    void _draw_control(Canvas& canvas) override;
};

}  // namespace velk
