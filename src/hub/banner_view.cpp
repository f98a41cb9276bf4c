/*
 * Shows promotions from the service in a strip that slides down from the top of the hub. `build`
 * fills the first slide; after that `_sync_promo_banner` steps the animations, decides whether the
 * strip is visible and ends in `_promo_layout`, which fits the text, places the strip and pushes
 * the hub's nav row and title down. Two slides take turns as front, so a change can cross-fade.
 * `_promo_reveal`, from 0 to 1, drives shown height, opacity and shift together, and
 * `_promo_closing` keeps the strip up after a dismissal until it has slid away.
 */
#include "hub/banner_view.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <vector>

#include "engine/media/display.h"
#include "engine/media/fonts.h"
#include "engine/media/text_layout.h"
#include "engine/media/texture.h"
#include "engine/services.h"
#include "hub/hub_port.h"
#include "platform/promo_banner.h"
#include "profile/save_manager.h"
#include "ui/ui_utils.h"

namespace velk {

namespace {

double ease_out_cubic(double t) {
    // Halfway through the time the value is already 1 - 0.125 = 0.875; input outside 0 to 1 is
    // held at the ends.
    const double u = 1.0 - std::clamp(t, 0.0, 1.0);
    return 1.0 - u * u * u;
}

void full(Control* c) {
    c->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    c->mouse_filter = MouseFilter::Ignore;
}

bool is_one_of(const std::u32string& word, std::u32string_view marks) {
    return word.size() == 1 && marks.find(word[0]) != std::u32string_view::npos;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pure rules

Vec2 BannerView::_promo_size_for(double width, bool wide) {
    const double w = wide ? std::min(width, PROMO_COLUMN_W) : width;
    return {w, std::clamp(w / PROMO_RATIO, PROMO_MIN_H, PROMO_MAX_H)};
}

double BannerView::shift_for(double shown_height, double safe_area) {
    // A strip showing 90 with a safe area of 40 pushes the hub down 50; one no taller than the
    // safe area pushes nothing.
    return std::max(0.0, shown_height - safe_area);
}

// Splits a text into halves for the left and right of the strip, near the middle and by preference
// after a punctuation mark. Lengths are counted in characters, not bytes, and the second half is
// empty when the text is too short to split.
std::pair<std::string, std::string> BannerView::_promo_split_text(const std::string& raw) {
    std::u32string text = utf8_decode(raw);
    auto space = [](char32_t c) { return c == U' ' || c == U'\n' || c == U'\r' || c == U'\t'; };
    while (!text.empty() && space(text.front())) text.erase(text.begin());
    while (!text.empty() && space(text.back())) text.pop_back();
    if (text.size() < 8) return {utf8_encode(text), ""};
    std::vector<std::u32string> words;
    {
        std::u32string cur;
        for (char32_t c : text) {
            if (c == U' ') {
                if (!cur.empty()) words.push_back(cur);
                cur.clear();
            } else {
                cur += c;
            }
        }
        if (!cur.empty()) words.push_back(cur);
    }
    auto join = [&](size_t from, size_t to) {
        std::u32string out;
        for (size_t i = from; i < to; ++i) {
            if (i > from) out += U' ';
            out += words[i];
        }
        return out;
    };
    if (words.size() >= 2) {
        const int64_t total = static_cast<int64_t>(text.size());
        int64_t best_score = 0;
        size_t best = 0;
        // The score is the difference in length, less a quarter of the total after a mark. For
        // "Play now, win a free skin" (25), breaking after "now," gives 9 against 15, so 6 - 6 =
        // 0, and beats the more even 13 against 11, which scores 2. Equal scores keep the earlier
        // break.
        for (size_t k = 1; k < words.size(); ++k) {
            // A mark standing alone, as after a space in French, should not open the second half.
            if (is_one_of(words[k], U",;:!?\u2026")) continue;
            int64_t score = std::llabs(static_cast<int64_t>(join(0, k).size()) -
                                       static_cast<int64_t>(join(k, words.size()).size()));
            const std::u32string& before = words[k - 1];
            if (std::u32string_view(U",;:!?.\u2026").find(before.back()) != std::u32string_view::npos)
                score -= total / 4;
            if (best == 0 || score < best_score) {
                best = k;
                best_score = score;
            }
        }
        // With every break ruled out, the first word is split off anyway, so neither half is
        // empty.
        if (best == 0) best = 1;
        return {utf8_encode(join(0, best)), utf8_encode(join(best, words.size()))};
    }
    // One word (no spaces, as in Japanese or Chinese): after a mark near the middle, else there.
    const int64_t n = static_cast<int64_t>(text.size());
    // For 12 characters the middle is 6 and a break may fall from 3 to 9. The search steps
    // outwards from the middle, right before left, and the mark stays with the first half.
    // Full-width marks are tried over that whole range before the ASCII ones.
    const int64_t mid = n / 2, lo = n / 4, hi = (3 * n) / 4;
    for (std::u32string_view marks : {std::u32string_view(U"\u3001\u3002\uff0c\uff01\uff1f"),
                                      std::u32string_view(U",;:!?")}) {
        for (int64_t d = 0; d <= n; ++d) {
            for (int64_t pos : {mid + d, mid - d}) {
                if (d == 0 && pos != mid) continue;
                if (pos < lo || pos > hi || pos <= 0 || pos >= n) continue;
                if (marks.find(text[size_t(pos - 1)]) != std::u32string_view::npos)
                    return {utf8_encode(text.substr(0, size_t(pos))),
                            utf8_encode(text.substr(size_t(pos)))};
            }
            if (mid - d < lo && mid + d > hi) break;
        }
    }
    return {utf8_encode(text.substr(0, size_t(mid))), utf8_encode(text.substr(size_t(mid)))};
}

// ---------------------------------------------------------------------------------------------
// Building

BannerView* BannerView::build(HubPort& hub, BannerView* previous) {
    PromoBanner* service = hub.services().find<PromoBanner>();
    if (!service) return nullptr;
    auto* view = hub.root().add<BannerView>(hub, *service);
    // The title outlives the strips: the new one takes the place the title had before any
    // shift, and the old one, freed at the end of the frame, leaves the title alone.
    if (previous) view->_promo_title_base = std::exchange(previous->_promo_title_base, std::nullopt);
    view->_promo_show_current(false);
    if (service->is_available()) view->_promo_reveal = 1.0;
    view->_sync_promo_banner(0.0);
    return view;
}

BannerView::BannerView(HubPort& hub, PromoBanner& service)
    : Control("PromoBannerView"), hub_(hub), service_(service) {
    set_clip_contents(true);
    mouse_filter = MouseFilter::Ignore;
    set_visible(false);
    // The slides come first and the buttons after them, so the buttons lie on top;
    // `_promo_show_current` keeps the slides at places 0 and 1, which preserves this.
    _promo_make_slide(0);
    _promo_make_slide(1);
    apply_slide_alpha(1, 0.0);

    tap_ = add<Button>("", "PromoTap");
    tap_->flat = true;
    tap_->style_normal = tap_->style_hover = tap_->style_pressed = StyleBoxFlat::make_empty();
    tap_->focus_mode = FocusMode::None;
    tap_->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    tap_->pressed.connect(life_, [this] { _on_promo_banner_pressed(); });

    close_ = add<Button>("\u00d7", "PromoClose");
    close_->font_size = 16;
    close_->font_color = close_->font_hover_color = {1, 1, 1, 1};
    close_->font_pressed_color = {0, 0, 0, 1};
    close_->focus_mode = FocusMode::None;
    auto disc = [](Color c) {
        StyleBoxFlat s;
        s.bg_color = c;
        s.set_corner_radius_all(PROMO_CLOSE_DOT / 2);
        // A transparent ring around the disc keeps the whole square pressable.
        s.expand_margin = {-9, -9, -9, -9};
        return s;
    };
    close_->style_normal = disc({0, 0, 0, 0.45});
    close_->style_hover = disc({0, 0, 0, 0.65});
    close_->style_pressed = disc(UIUtils::YELLOW);
    close_->anchor_left = close_->anchor_right = 1.0;
    close_->anchor_top = close_->anchor_bottom = 0.5;
    close_->offset_right = -PROMO_CLOSE_RIGHT;
    close_->offset_left = -PROMO_CLOSE_RIGHT - PROMO_CLOSE_SIZE;
    close_->offset_top = -PROMO_CLOSE_SIZE / 2;
    close_->offset_bottom = PROMO_CLOSE_SIZE / 2;
    close_->pressed.connect(life_, [this] { _on_promo_banner_close(); });

    // A signal raised during this call is not heard, being connected after it; `build` reads the
    // service's state itself once the view exists.
    service_.request_banner();
    service_.banner_changed.connect(life_, [this] { _on_promo_banner_changed(); });
}

void BannerView::_exit_tree() {
    // Goes first, so that no signal connected through `life_` reaches the view while it is being
    // taken down.
    life_.reset();
    // A strip that still holds the title's place gives it back.
    if (_promo_title_base) {
        if (Control* title = hub_.title_area()) {
            title->offset_top = _promo_title_base->first;
            title->offset_bottom = _promo_title_base->second;
        }
    }
    Control::_exit_tree();
}

void BannerView::_promo_make_slide(int i) {
    PromoSlide& s = _promo_slides[size_t(i)];
    s.root = add<Control>("Slide" + std::to_string(i));
    full(s.root);
    s.bg = s.root->add<ColorRect>(Color{0, 0, 0, 0.85}, "Fill");
    full(s.bg);
    s.image = s.root->add<TextureRect>(Texture{}, "Picture");
    full(s.image);
    s.image->expand = true;
    s.image->stretch_mode = StretchMode::KeepAspectCovered;
    auto label = [&](const std::string& name) {
        Label* l = UIUtils::add_label(s.root, name, "", PROMO_FONT_MAX, {1, 1, 1, 1});
        l->autowrap = Autowrap::Smart;
        l->clip_text = true;
        l->vertical_alignment = VAlign::Center;
        l->horizontal_alignment = HAlign::Center;
        l->anchor_top = 0;
        l->anchor_bottom = 1;
        return l;
    };
    // The shadows lie under their text, one unit right and down.
    s.shadow = label("Shadow");
    s.shadow2 = label("Shadow2");
    s.label = label("Text");
    s.label2 = label("Text2");
}

// ---------------------------------------------------------------------------------------------
// Filling and showing

void BannerView::_promo_fill_slide(PromoSlide& s) {
    if (!service_.is_available()) return;
    const BannerImage* pic = service_.get_texture();
    const std::string id = service_.current().id;
    if (pic && !pic->image.empty()) {
        // The texture is made again only when the banner id changes, so a refill with the same
        // banner reuses it.
        if (s.image_id != id) {
            Images* images = hub_.services().find<Images>();
            s.image->texture = images ? images->from_pixels(pic->image, "banner/" + id) : Texture{};
            s.image_id = id;
        }
        s.image->set_visible(true);
        s.bg->set_visible(false);
    } else {
        s.image->set_visible(false);
        s.bg->set_visible(true);
    }
    s.bg->color = service_.get_bg_color();
    const auto [first, second] = _promo_split_text(service_.get_text());
    s.label->text = s.shadow->text = first;
    s.label2->text = s.shadow2->text = second;
    const bool two = !second.empty();
    s.label2->set_visible(two);
    const int outline = service_.get_text_outline_size();
    for (Label* l : {s.label, s.label2}) {
        l->font_color = service_.get_text_color();
        l->outline_size = std::max(0, outline);
        l->outline_color = service_.get_text_outline_color();
    }
    // Without an outline the text gets its shadow.
    s.shadow->set_visible(outline <= 0);
    s.shadow2->set_visible(outline <= 0 && two);
    for (Label* l : {s.shadow, s.shadow2}) l->font_color = PROMO_TEXT_SHADOW;
    // Cleared sizes make the next `_promo_layout` fit this slide again, since new text may need
    // another font size.
    s.dims = {};
}

void BannerView::apply_slide_alpha(int i, double a) {
    if (Control* r = _promo_slides[size_t(i)].root) r->modulate.a = a;
}

void BannerView::_promo_kill_fade() {
    fade_.active = false;
    apply_slide_alpha(_promo_front, 1.0);
    apply_slide_alpha(1 - _promo_front, 0.0);
}

void BannerView::_promo_show_current(bool animated) {
    if (!service_.is_available()) return;
    tap_->set_visible(!service_.get_link().empty());
    // A fade still running is finished first, so the slide about to go out starts opaque.
    _promo_kill_fade();
    if (!animated) {
        _promo_fill_slide(_promo_slides[size_t(_promo_front)]);
        _promo_layout();
        return;
    }
    // The hidden slide is filled and brought to the front, while the outgoing one keeps its old
    // content to fade from.
    const int outgoing = _promo_front;
    _promo_front = 1 - _promo_front;
    PromoSlide& incoming = _promo_slides[size_t(_promo_front)];
    _promo_fill_slide(incoming);
    move_child(_promo_slides[size_t(outgoing)].root, 0);
    move_child(incoming.root, 1);
    _promo_layout();
    apply_slide_alpha(_promo_front, 0.0);
    apply_slide_alpha(outgoing, 1.0);
    fade_ = {true, 0.0, 1.0, PROMO_FADE_SEC, 0.0};
}

// ---------------------------------------------------------------------------------------------
// Per frame

bool BannerView::_promo_home_visible() const { return hub_.home_idle(); }

void BannerView::_sync_promo_banner(double dt) {
    // The animations step first, so a frame's shown height is the one drawn.
    if (reveal_.active) {
        reveal_.elapsed += dt;
        const double k = reveal_.duration > 0 ? reveal_.elapsed / reveal_.duration : 1.0;
        // Closing from 1 to 0, half the time leaves 1 - 0.875 = 0.125 of the strip.
        _promo_reveal = reveal_.from + (reveal_.to - reveal_.from) * ease_out_cubic(k);
        if (k >= 1.0) {
            reveal_.active = false;
            // Set exactly, as the test before `advance_time` below needs a full 1.0 and the blend
            // could round just under it.
            _promo_reveal = reveal_.to;
            // Once the closing flag drops, `wanted` below can turn false in this same call and
            // hide the strip.
            if (_promo_closing) _promo_closing = false;
        }
    }
    if (fade_.active) {
        fade_.elapsed += dt;
        const double k = std::min(1.0, fade_.elapsed / fade_.duration);
        apply_slide_alpha(_promo_front, k);
        apply_slide_alpha(1 - _promo_front, 1.0 - k);
        if (k >= 1.0) fade_.active = false;
    }
    // A closing strip stays wanted even if the service has nothing left, so its slide up is seen;
    // leaving the idle home screen ends it at once.
    const bool wanted =
        (service_.is_available() || _promo_closing) && _promo_home_visible();
    if (wanted && !is_visible()) {
        set_visible(true);
        // A banner that arrived while the strip was hidden on the home screen slides in;
        // otherwise, as on a return to that screen, the strip appears in full at once.
        if (_promo_slide_in) {
            _promo_reveal = 0.0;
            _promo_animate_reveal(1.0, PROMO_SLIDE_SEC);
        } else {
            reveal_.active = false;
            _promo_reveal = 1.0;
        }
        _promo_slide_in = false;
    } else if (!wanted && is_visible()) {
        set_visible(false);
        reveal_.active = false;
        _promo_kill_fade();
        _promo_closing = false;
        _promo_reveal = 0.0;
    }
    // The service's time stands still while the strip is hidden, sliding or fading, so a banner's
    // time counts when it is fully shown.
    if (is_visible() && !_promo_closing && _promo_reveal >= 1.0 && !reveal_.active && !fade_.active)
        service_.advance_time(dt);
    // Runs for a hidden strip too, as that is what moves the nav row and title back.
    _promo_layout();
}

void BannerView::_promo_animate_reveal(double target, double duration) {
    reveal_ = {true, _promo_reveal, target, duration, 0.0};
}

void BannerView::_on_promo_banner_changed() {
    if (service_.is_available()) {
        // A cross-fade needs something on screen to fade from; a hidden or closing strip is
        // refilled in place.
        _promo_show_current(is_visible() && !_promo_closing);
        if (!is_visible() && _promo_home_visible()) _promo_slide_in = true;
    }
    _sync_promo_banner(0.0);
}

void BannerView::_on_promo_banner_pressed() {
    if (_promo_closing) return;
    service_.open_link();
}

void BannerView::_on_promo_banner_close() {
    if (_promo_closing) return;
    // Set before `dismiss`: a `banner_changed` raised from inside it runs a sync that could
    // otherwise hide the strip with no slide.
    _promo_closing = true;
    service_.dismiss();
    _promo_animate_reveal(0.0, PROMO_CLOSE_SEC);
}

// ---------------------------------------------------------------------------------------------
// Layout

void BannerView::_promo_layout() {
    Display* display = hub_.services().find<Display>();
    // Falls back to the display and then to a fixed column width while the root has no size yet.
    const double screen_w = hub_.root().size().x > 0 ? hub_.root().size().x
                            : display         ? display->visible_size().x
                                              : UIUtils::PHONE_COLUMN_W;
    const UIUtils& ui = hub_.services().get<UIUtils>();
    const Vec2 sz = _promo_size_for(screen_w, ui.is_wide_layout());
    // Fitting tries font sizes one by one, so it runs only for a slide whose size changed or was
    // cleared by a fill.
    for (PromoSlide& s : _promo_slides)
        if (s.dims != sz) _promo_fit_slide(s, sz.x, sz.y);
    double shown = 0.0;
    if (is_visible()) {
        // At a height of 80 and a reveal of 0.25, 20 units show and the top lies at -60.
        shown = sz.y * _promo_reveal;
        const double left = (screen_w - sz.x) / 2.0;
        const double top = shown - sz.y;
        if (offset_left != left || offset_right != left + sz.x || offset_top != top ||
            offset_bottom != top + sz.y) {
            anchor_left = anchor_right = anchor_top = anchor_bottom = 0;
            offset_left = left;
            offset_right = left + sz.x;
            offset_top = top;
            offset_bottom = top + sz.y;
        }
        if (modulate.a != _promo_reveal) modulate.a = _promo_reveal;
    }
    _promo_apply_shift(shift_for(shown, hub_.services().get<SaveManager>().safe_area_offset));
}

void BannerView::place_label(PromoSlide& s, bool second, double left, double right, double h,
                             int size, HAlign align) {
    Label* text = second ? s.label2 : s.label;
    Label* shadow = second ? s.shadow2 : s.shadow;
    const double vpad = PROMO_TEXT_VPAD / 2.0;
    // Text and shadow get the same width, font size and alignment, so their lines break alike; the
    // shadow is offset by 1.
    for (Label* l : {shadow, text}) {
        const double d = l == shadow ? 1.0 : 0.0;
        l->offset_left = left + d;
        l->offset_right = std::max(left + 1.0, right) + d;
        l->offset_top = vpad + d;
        l->offset_bottom = -vpad + d;
        l->font_size = size;
        l->horizontal_alignment = align;
    }
    // At most two lines: the rest is cut with an ellipsis on the second.
    if (Fonts* f = fonts()) {
        const double w = std::max(1.0, right - left);
        auto measure = f->measure_at(size);
        const std::vector<std::string> lines = wrap_text(text->text, w, measure);
        if (lines.size() > 2) {
            std::string rest;
            for (size_t i = 1; i < lines.size(); ++i) rest += (i > 1 ? " " : "") + lines[i];
            text->text = shadow->text = lines[0] + "\n" + ellipsize(rest, w, measure);
        }
    }
    (void)h;
}

void BannerView::_promo_fit_slide(PromoSlide& s, double w, double h) {
    s.dims = {w, h};
    const double text_right = w - PROMO_CLOSE_RIGHT - PROMO_CLOSE_SIZE - PROMO_TEXT_CLOSE_GAP;
    const double text_h = h - PROMO_TEXT_VPAD;
    if (!s.label2->is_visible()) {
        const int size = _promo_fit_font(s.label->text, std::max(1.0, text_right - PROMO_TEXT_PAD), text_h);
        place_label(s, false, PROMO_TEXT_PAD, text_right, h, size, HAlign::Center);
        return;
    }
    const double gap = w * PROMO_TEXT_GAP_RATIO;
    const double mid = w / 2.0;
    const double l_right = std::max(PROMO_TEXT_PAD + 1.0, mid - gap / 2.0);
    const double r_left = mid + gap / 2.0;
    const double r_right = std::max(r_left + 1.0, text_right);
    // Both halves take the smaller of the two sizes, so they match; the left one is aligned right
    // and the right one left, so they meet at the gap.
    const int size = std::min(_promo_fit_font(s.label->text, l_right - PROMO_TEXT_PAD, text_h),
                              _promo_fit_font(s.label2->text, r_right - r_left, text_h));
    place_label(s, false, PROMO_TEXT_PAD, l_right, h, size, HAlign::Right);
    place_label(s, true, r_left, r_right, h, size, HAlign::Left);
}

int BannerView::_promo_line_count(const std::string& text, double width, int size) {
    Fonts* f = fonts();
    if (!f) return 1;
    return static_cast<int>(wrap_text(text, width, f->measure_at(size)).size());
}

// Tries sizes from the largest down and takes the first that gives at most two lines within the
// height: two lines of 22 do not fit 40, two of 20 do. If none fits, the smallest is returned and
// `place_label` cuts the text to two lines.
int BannerView::_promo_fit_font(const std::string& text, double width, double height) {
    Fonts* f = fonts();
    if (!f) return PROMO_FONT_MIN;
    for (int size = PROMO_FONT_MAX; size >= PROMO_FONT_MIN; --size) {
        const int lines = _promo_line_count(text, width, size);
        if (lines <= 2 && lines * f->line_height(size) <= height) return size;
    }
    return PROMO_FONT_MIN;
}

void BannerView::_promo_apply_shift(double s) {
    if (s == shift_) return;
    shift_ = s;
    if (Control* nav = hub_.nav_row()) {
        // Assigned, not added to, so successive shifts do not pile up.
        nav->offset_top = s;
        nav->offset_bottom = s;
    }
    Control* title = hub_.title_area();
    if (!title) return;
    // Recorded once, before the first move; later positions are worked out from it, so the title
    // returns exactly to its place when the shift is 0.
    if (!_promo_title_base) _promo_title_base = std::pair{title->offset_top, title->offset_bottom};
    const double move = s > 0 ? _promo_title_overlap(s) : 0.0;
    title->offset_top = _promo_title_base->first + move;
    title->offset_bottom = _promo_title_base->second + move;
}

double BannerView::_promo_title_overlap(double s) {
    Control* nav = hub_.nav_row();
    if (!nav || !_promo_title_base) return 0.0;
    double nav_bottom = 0.0;
    for (auto& c : nav->children()) {
        auto* ctl = dynamic_cast<Control*>(c.get());
        if (!ctl || !ctl->is_visible()) continue;
        // The minimum size counts as well, since a control's offsets may span less than it needs.
        const double h = std::max(ctl->offset_bottom - ctl->offset_top,
                                  ctl->get_combined_minimum_size().y);
        nav_bottom = std::max(nav_bottom, ctl->offset_top + h);
    }
    // The title is a picture from its top edge: its visible top is where it starts.
    const double title_top = _promo_title_base->first;
    // With a shift of 50, the row's lowest edge at 60 and the title at 90, the title moves 20 plus
    // the gap; a title already clear of the row stays.
    return std::max(0.0, s + nav_bottom + PROMO_TITLE_GAP - title_top);
}

}  // namespace velk
