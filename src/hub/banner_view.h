#pragma once
// The banner strip at the top of the hub's home view: the banner feed's current banner (a
// picture or a colour fill under a short text in two halves), a tap that opens its link and a
// close button that hides the banners until the next launch. Two slides cross-fade when the
// feed moves on; the strip slides in, and while shown it pushes the navigation row and the title
// down by what reaches below the top inset. The view owns no banner data: it asks the feed each
// time, and drives the feed's rotation clock only while it is fully shown.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "engine/math.h"
#include "engine/node.h"
#include "engine/signal.h"
#include "engine/ui/button.h"
#include "engine/ui/control.h"
#include "engine/ui/label.h"
#include "engine/ui/widgets.h"

namespace velk {

class HubPort;
class PromoBanner;
class Fonts;

class BannerView : public Control {
public:
    static constexpr double PROMO_RATIO = 8.0;
    static constexpr double PROMO_MIN_H = 48.0, PROMO_MAX_H = 80.0;
    static constexpr double PROMO_COLUMN_W = 540.0;
    static constexpr double PROMO_TITLE_GAP = 6.0;
    static constexpr double PROMO_CLOSE_SIZE = 44.0, PROMO_CLOSE_DOT = 26.0, PROMO_CLOSE_RIGHT = 6.0;
    static constexpr double PROMO_TEXT_PAD = 12.0, PROMO_TEXT_CLOSE_GAP = 4.0, PROMO_TEXT_VPAD = 4.0;
    static constexpr double PROMO_TEXT_GAP_RATIO = 0.09;
    static constexpr int PROMO_FONT_MAX = 18, PROMO_FONT_MIN = 12;
    static constexpr double PROMO_FADE_SEC = 0.3, PROMO_SLIDE_SEC = 0.3, PROMO_CLOSE_SEC = 0.2;
    static constexpr Color PROMO_TEXT_SHADOW{0, 0, 0, 0.7};
    static constexpr double PROMO_CAP_RATIO = 0.74;

    // Builds the strip on the hub as its newest child (null without the banner feed, the
    // navigation row and title then stay where they are).
    // `previous`: the strip a rebuild replaces (it hands over the title's place).
    static BannerView* build(HubPort& hub, BannerView* previous = nullptr);
    BannerView(HubPort& hub, PromoBanner& service);

    // ---- Pure rules
    static Vec2 _promo_size_for(double width, bool wide);
    static std::pair<std::string, std::string> _promo_split_text(const std::string& text);
    // What the navigation row moves down by: what the shown strip reaches below the inset.
    static double shift_for(double shown_height, double safe_area);

    // ---- Per frame and events
    void _sync_promo_banner(double dt);
    void _on_promo_banner_changed();
    void _on_promo_banner_pressed();
    void _on_promo_banner_close();
    bool _promo_home_visible() const;

    // ---- State (read by tests)
    struct PromoSlide {
        Control* root = nullptr;
        ColorRect* bg = nullptr;
        TextureRect* image = nullptr;
        Label* label = nullptr;
        Label* label2 = nullptr;
        Label* shadow = nullptr;
        Label* shadow2 = nullptr;
        Vec2 dims;
        std::string image_id;  // the banner whose picture the slide holds
    };
    std::array<PromoSlide, 2> _promo_slides;
    int _promo_front = 0;
    double _promo_reveal = 0.0;
    bool _promo_slide_in = false;
    bool _promo_closing = false;
    bool fading() const { return fade_.active; }
    bool revealing() const { return reveal_.active; }
    double shift() const { return shift_; }
    Button* tap_area() const { return tap_; }
    Button* close_button() const { return close_; }

protected:
    void _exit_tree() override;

private:
    struct Anim {
        bool active = false;
        double from = 0, to = 0, duration = 0, elapsed = 0;
    };
    void _promo_make_slide(int i);
    void _promo_fill_slide(PromoSlide& s);
    void _promo_show_current(bool animated);
    void _promo_kill_fade();
    void _promo_layout();
    void _promo_fit_slide(PromoSlide& s, double w, double h);
    int _promo_fit_font(const std::string& text, double width, double height);
    int _promo_line_count(const std::string& text, double width, int size);
    void _promo_apply_shift(double s);
    double _promo_title_overlap(double s);
    void _promo_animate_reveal(double target, double duration);
    void place_label(PromoSlide& s, bool second, double left, double right, double h, int size,
                     HAlign align);
    void apply_slide_alpha(int i, double a);

    HubPort& hub_;  // the strip is the hub's child: the hub outlives it
    PromoBanner& service_;
    Button* tap_ = nullptr;
    Button* close_ = nullptr;
    Anim reveal_, fade_;
    double shift_ = -1.0;
    std::optional<std::pair<double, double>> _promo_title_base;
    Lifetime life_;
};

}  // namespace velk
