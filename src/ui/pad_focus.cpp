// Gamepad focus navigation: which controls the pad can reach on whatever screen is shown, the
// step to the best control in a direction, hold repeat, the sticks, scrolling, the periodic
// focus check, and the focus cursor drawn on its own layer above every screen.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/clock.h"
#include "engine/media/canvas_item.h"
#include "engine/step_node.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/gui.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/widgets.h"
#include "ui/pad_input.h"
#include "ui/ui_utils.h"

namespace velk {

namespace {

Vec2 dir_vec(PadInput::Dir d) {
    switch (d) {
        case PadInput::Dir::Left:
            return {-1, 0};
        case PadInput::Dir::Right:
            return {1, 0};
        case PadInput::Dir::Up:
            return {0, -1};
        case PadInput::Dir::Down:
            return {0, 1};
        default:
            return {0, 0};
    }
}
bool vertical(PadInput::Dir d) {
    return d == PadInput::Dir::Up || d == PadInput::Dir::Down;
}

// Rectangles that are apart or merely touch give 0; without the sign test two negative extents
// would multiply to a positive area.
double area_of_overlap(const Rect& a, const Rect& b) {
    double w = std::min(a.position.x + a.size.x, b.position.x + b.size.x) -
               std::max(a.position.x, b.position.x);
    double h = std::min(a.position.y + a.size.y, b.position.y + b.size.y) -
               std::max(a.position.y, b.position.y);
    return w > 0 && h > 0 ? w * h : 0.0;
}
std::optional<Rect> overlap(const Rect& a, const Rect& b) {
    double l = std::max(a.position.x, b.position.x), t = std::max(a.position.y, b.position.y);
    double r = std::min(a.position.x + a.size.x, b.position.x + b.size.x);
    double btm = std::min(a.position.y + a.size.y, b.position.y + b.size.y);
    // Touching edges still give a rectangle, of zero width or height; `_cursor_target_rect` drops
    // such slivers itself.
    if (r < l || btm < t) return std::nullopt;
    return Rect{{l, t}, {r - l, btm - t}};
}
Vec2 centre(const Rect& r) {
    return r.position + r.size * 0.5;
}
Rect grown(const Rect& r, double m) {
    return {r.position - Vec2{m, m}, r.size + Vec2{2 * m, 2 * m}};
}

bool inside_scroll_area(const Control* c) {
    for (Node* n = c->parent(); n; n = n->parent())
        if (dynamic_cast<ScrollContainer*>(n)) return true;
    return false;
}
bool ancestors_visible(const Control* c) {
    // Starts at the control itself. Layers are tested apart from canvas items because each type
    // carries its own visibility.
    for (const Node* n = c; n; n = n->parent()) {
        if (auto* ci = dynamic_cast<const CanvasItem*>(n); ci && !ci->is_visible()) return false;
        if (auto* l = dynamic_cast<const CanvasLayer*>(n); l && !l->visible) return false;
    }
    return true;
}
// A control waiting to be freed, itself or through an ancestor, already counts as gone, so the
// focus is not handed to a screen that is closing.
bool alive(const Control* c) {
    return c && c->is_inside_tree() && !c->has_queued_ancestor();
}

// The three rings of the cursor: a border inside the rectangle it is drawn at.
StyleBoxFlat make_ring(Color c, double border, double radius) {
    StyleBoxFlat s;
    s.draw_center = false;
    s.border_color = c;
    s.set_border_width_all(border);
    s.set_corner_radius_all(radius);
    return s;
}

// Draws the focus cursor of its owner; spans the screen and takes no input.
class FocusCursor : public Control {
public:
    // Keeps a plain reference to the pad input, which must outlive this node; the destructor below
    // removes the layer for that reason.
    explicit FocusCursor(const PadInput& pad) : Control("PadFocusCursor"), pad_(pad) {
        mouse_filter = MouseFilter::Ignore;
    }

protected:
    void _draw_control(Canvas& canvas) override { pad_._draw_cursor(canvas); }

private:
    const PadInput& pad_;
};

}  // namespace

PadInput::~PadInput() {
    // The layer's step and drawing call back into this object: it leaves with it.
    if (CanvasLayer* l = cursor_layer_.get(); l && l->parent()) l->parent()->remove_child(l);
}

uint64_t PadInput::now_ms() const {
    // Without a clock, time is what `update` has added up, so it stands still between updates.
    return clock_ ? clock_->ticks_msec() : uint64_t(own_time_ * 1000.0);
}

Rect PadInput::visible_rect() const {
    return {{0, 0}, gui_ ? gui_->visible_size() : Vec2{540, 960}};
}

const PadInput::Target* PadInput::target_of(const Control* c) const {
    // The pointer leads into `targets_` and is valid only until that list changes.
    for (auto& t : targets_)
        if (t.control.get() == c) return &t;
    return nullptr;
}

// --- the top layer, blockers and candidates ----------------------------------------------

const std::vector<Control*>& PadInput::_top_layer() const {
    // The returned list is a shared buffer that the next call fills anew. Copy it before doing
    // anything that may ask for the top layer again and still need the old content.
    top_.clear();
    if (!tree_ || !tree_->root()) return top_;
    // Drawing order: layer, then effective z, then tree order; a later entry is drawn above.
    draw_order(tree_->root(), visible_rect().size, order_);
    // Walks from the lowest item to the highest. A blocker throws away what lies beneath it and is
    // not kept itself: button A, a dimming sheet, button B leaves B alone.
    for (auto& e : order_) {
        auto* c = dynamic_cast<Control*>(e.item);
        if (!c || c->has_queued_ancestor()) continue;
        if (_is_blocker(c))
            top_.clear();
        else
            top_.push_back(c);
    }
    return top_;
}

bool PadInput::_is_blocker(const Control* c) const {
    // The `pad_modal` mark replaces the opacity test only; the control must still cover enough of
    // the screen to block.
    bool opaque = c->has_meta("pad_modal");
    if (!opaque) {
        if (auto* cr = dynamic_cast<const ColorRect*>(c)) {
            opaque = cr->color.a >= BLOCKER_MIN_ALPHA;
        } else {
            const StyleBoxFlat* st = nullptr;
            if (auto* p = dynamic_cast<const PanelContainer*>(c)) st = &p->style;
            if (auto* p = dynamic_cast<const Panel*>(c)) st = &p->style;
            opaque = st && !st->empty && st->draw_center && st->bg_color.a >= BLOCKER_MIN_ALPHA;
        }
    }
    if (!opaque) return false;
    Rect screen = visible_rect();
    double screen_area = screen.size.x * screen.size.y;
    // An empty screen blocks nothing. The cover is compared as an area: on the fallback screen of
    // 540 by 960 it is a share of 518400.
    return screen_area > 0 &&
           area_of_overlap(c->global_rect(), screen) >= BLOCKER_MIN_COVER * screen_area;
}

bool PadInput::_is_focusable(const Control* c) const {
    if (!alive(c) || c->focus_mode == FocusMode::None) return false;
    // Controls that ignore the mouse are mostly decoration, but a registered target stays
    // reachable through its `pad_activate` mark.
    if (c->mouse_filter == MouseFilter::Ignore && !c->has_meta("pad_activate")) return false;
    Rect r = c->global_rect();
    if (r.size.x < 4 || r.size.y < 4) return false;
    if (!ancestors_visible(c)) return false;
    // A control scrolled out of view still counts, because `_move_focus` scrolls it into view;
    // outside a scroll area nothing could bring it on screen.
    return r.intersects(visible_rect()) || inside_scroll_area(c);
}

const std::vector<Control*>& PadInput::_candidates() const {
    // Fills its own shared buffer, so a reference held by a caller shows the new content after
    // `_focus_valid`, which calls this again.
    candidates_.clear();
    for (Control* c : _top_layer())
        if ((dynamic_cast<Button*>(c) || c->has_meta("pad_activate")) && _is_focusable(c))
            candidates_.push_back(c);
    return candidates_;
}

bool PadInput::_focus_valid() const {
    Control* f = gui_ ? gui_->focus_owner() : nullptr;
    if (!alive(f)) return false;
    // Value controls and text fields hold a valid focus without being candidates; otherwise the
    // periodic check would pull the focus out of a field in use.
    if ((f->is_value_control() || dynamic_cast<LineEdit*>(f)) && ancestors_visible(f)) return true;
    const auto& cands = _candidates();
    return std::find(cands.begin(), cands.end(), f) != cands.end();
}

// --- choosing where the focus goes ----------------------------------------------------------

double PadInput::direction_score(const Rect& F, const Rect& R, Dir d) {
    // Lower is better and -1 means not in that direction. From a 100 by 40 box at (0, 0) going
    // down, an equal box at (0, 60) scores 60: centres 60 apart, no gap. One at (120, 60) has a
    // sideways gap of 20 and centres 120 apart sideways, so it scores 60 + 3 * 20 + 0.25 * 120 =
    // 150 and loses.
    Vec2 D = dir_vec(d);
    Vec2 delta = centre(R) - centre(F);
    double along = delta.x * D.x + delta.y * D.y;
    double half = vertical(d) ? (F.size.y + R.size.y) / 2 : (F.size.x + R.size.x) / 2;
    // The centre must lie clearly ahead, by 4 units and by 0.3 of the mean extent in that
    // direction. Two boxes 40 high need 12 units, so neighbours in a slightly uneven row do not
    // count as above or below.
    if (along < 4 || along < 0.3 * half) return -1.0;
    double fl = F.position.x, fr = F.position.x + F.size.x, ft = F.position.y,
           fb = F.position.y + F.size.y;
    double rl = R.position.x, rr = R.position.x + R.size.x, rt = R.position.y,
           rb = R.position.y + R.size.y;
    // The gap is measured across the direction of travel and is 0 as soon as the two boxes share a
    // column, or a row for sideways steps.
    double gap =
        vertical(d) ? std::max({0.0, rl - fr, fl - rr}) : std::max({0.0, rt - fb, ft - rb});
    double perp = vertical(d) ? std::abs(delta.x) : std::abs(delta.y);
    return along + 3 * gap + 0.25 * perp;
}

Control* PadInput::_best_in_direction(const Control* from, Dir d,
                                      const std::vector<Control*>& candidates) const {
    if (!from || d == Dir::None) return nullptr;
    Rect F = from->global_rect();
    Control* best = nullptr;
    double best_score = std::numeric_limits<double>::infinity();
    for (Control* c : candidates) {
        if (c == from) continue;
        double s = direction_score(F, c->global_rect(), d);
        // The strict comparison keeps the earlier candidate in drawing order when two scores are
        // equal.
        if (s >= 0 && s < best_score) {
            best_score = s;
            best = c;
        }
    }
    return best;
}

void PadInput::_move_focus(Control* c) {
    if (!c || !gui_ || c->focus_mode == FocusMode::None) return;
    c->grab_focus();
    // Goes on past the first scroll area, since with nested ones the inner area itself may be out
    // of view in the outer.
    for (Node* n = c->parent(); n; n = n->parent())
        if (auto* sc = dynamic_cast<ScrollContainer*>(n)) sc->ensure_control_visible(c);
}

void PadInput::_focus_default() {
    const auto& cands = _candidates();
    if (Control* first = focus_first_.get();
        first && std::find(cands.begin(), cands.end(), first) != cands.end()) {
        // While the named control waits for its delay, nothing else takes the focus in its place.
        if (now_ms() >= first_ready_ms_) _move_focus(first);
        return;
    }
    Rect screen = visible_rect();
    Control* best = nullptr;
    double best_key = std::numeric_limits<double>::infinity();
    for (Control* c : cands) {
        Vec2 m = centre(c->global_rect());
        // Packs a ranking into one number: on screen first, then inside a scroll area, then by
        // rows 24 units high, then from the left. Centres (300, 50) and (40, 70) both fall in row
        // 2 and give 20300 and 20040, so the left one wins although it sits lower. This holds
        // while x stays below 10000.
        double key = (screen.has_point(m) ? 0.0 : 1e9) + (inside_scroll_area(c) ? 0.0 : 1e8) +
                     std::floor(m.y / 24.0) * 10000.0 + m.x;
        if (key < best_key) {
            best_key = key;
            best = c;
        }
    }
    if (best) _move_focus(best);
}

void PadInput::_check_focus() {
    const auto& cands = _candidates();
    // Only repairs a lost focus; one that is still valid is left alone, even when a default
    // control is named.
    if (cands.empty() || _focus_valid()) return;
    _focus_default();
}

void PadInput::_nav_step(Dir d) {
    const auto& cands = _candidates();
    // With the focus lost, the first press only brings it back and does not move on from there.
    if (!cands.empty() && !_focus_valid()) {
        _focus_default();
        return;
    }
    Control* f = gui_ ? gui_->focus_owner() : nullptr;
    if (f && !cands.empty()) {
        if (Control* to = _best_in_direction(f, d, cands)) {
            _move_focus(to);
            scroll_mode_ = false;
            return;
        }
    }
    // Nothing lies that way, so a vertical press scrolls instead. The cached area is dropped first
    // because the focus may have moved to another one since. `scroll_mode_` then makes a held
    // direction scroll smoothly in `_update_hold`.
    if (vertical(d)) {
        scroll_cache_.reset();
        scroll_mode_ = _scroll_by(d == Dir::Up ? -SCROLL_STEP : SCROLL_STEP);
    }
}

// --- scrolling -------------------------------------------------------------------------------

ScrollContainer* PadInput::_scroll_target() {
    // Reuses the last answer for 250 ms so that smooth scrolling does not search the tree on each
    // frame. A freed or hidden area ends the reuse early.
    uint64_t now = now_ms();
    if (ScrollContainer* s = scroll_cache_.get();
        s && s->is_visible_in_tree() && now - scroll_cache_ms_ < 250)
        return s;
    scroll_cache_.reset();
    scroll_cache_ms_ = now;
    ScrollContainer* found = nullptr;
    if (Control* f = gui_ ? gui_->focus_owner() : nullptr) {
        // The nearest scrollable ancestor of the focus wins; without one, the area showing most on
        // screen in the top layer is taken.
        for (Node* n = f->parent(); n && !found; n = n->parent())
            if (auto* sc = dynamic_cast<ScrollContainer*>(n); sc && sc->can_scroll_vertically())
                found = sc;
    }
    if (!found) {
        double best = 0.0;
        for (Control* c : _top_layer()) {
            auto* sc = dynamic_cast<ScrollContainer*>(c);
            if (!sc || !sc->can_scroll_vertically()) continue;
            double a = area_of_overlap(sc->global_rect(), visible_rect());
            if (!found || a > best) {
                found = sc;
                best = a;
            }
        }
    }
    if (found) scroll_cache_ = NodeRef<ScrollContainer>(found);
    return found;
}

bool PadInput::_scroll_by(double amount) {
    ScrollContainer* sc = _scroll_target();
    if (!sc) return false;
    // Collects fractions, as the scroll position is whole: three calls of 0.4 move by 0, 0 and 1
    // and leave 0.2. Truncating toward zero treats both directions alike. True means that an area
    // was found, not that it moved.
    scroll_frac_ += amount;
    double whole = std::trunc(scroll_frac_);
    scroll_frac_ -= whole;
    if (whole != 0.0) sc->set_scroll_vertical(sc->scroll_vertical() + int(whole));
    return true;
}

// --- sticks and holding ---------------------------------------------------------------------

double PadInput::_vertical_bias() const {
    // The focused control or its nearest ancestor with a numeric mark sets the bias; a mark that
    // is not a number is passed over and the search goes on upwards.
    for (Node* n = gui_ ? gui_->focus_owner() : nullptr; n; n = n->parent()) {
        static const std::string key = "pad_vertical_bias";  // made once: longer than a short text
        if (!n->has_meta(key)) continue;
        Json v = n->get_meta(key);
        if (v.is_number()) return v.get<double>();
    }
    return VERTICAL_BIAS_DEFAULT;
}

PadInput::Dir PadInput::_resolve_stick_dir(int device) const {
    double x = input_.pad_axis(device, PadAxis::LeftX), y = input_.pad_axis(device, PadAxis::LeftY);
    double ax = std::abs(x), ay = std::abs(y);
    if (std::max(ax, ay) < STICK_NAV_THRESHOLD) return Dir::None;
    // Sideways has to beat the vertical part times the bias. With a bias of 2, x = 0.9 and y = 0.5
    // is not sideways, since 0.9 < 1.0. The vertical part may then be weaker than the threshold,
    // down to 0.6 of it, so that a slanted push is not lost.
    if (ax > ay * _vertical_bias()) return x < 0 ? Dir::Left : Dir::Right;
    if (ay >= 0.6 * STICK_NAV_THRESHOLD) return y < 0 ? Dir::Up : Dir::Down;
    return Dir::None;
}

PadInput::Dir PadInput::_held_dir() const {
    // The stick takes precedence over the cross; with several cross buttons down, the order of the
    // table decides.
    if (stick_dir_ != Dir::None) return stick_dir_;
    static const std::pair<PadButton, Dir> order[] = {{PadButton::DpadUp, Dir::Up},
                                                      {PadButton::DpadDown, Dir::Down},
                                                      {PadButton::DpadLeft, Dir::Left},
                                                      {PadButton::DpadRight, Dir::Right}};
    for (auto& [b, d] : order)
        for (int dev : input_.connected_pads())
            if (input_.is_pad_button_pressed(dev, b)) return d;
    return Dir::None;
}

bool PadInput::any_direction_held() const {
    // Reads the movement actions by raw strength and the menu actions as pressed or not, because
    // the latch in `_sync_context` must see a direction however it is held.
    auto s = [&](const char* a) { return input_.get_action_raw_strength(a); };
    Vec2 v{s("pad_move_right") - s("pad_move_left"), s("pad_move_down") - s("pad_move_up")};
    if (v.length() > 0.2) return true;
    for (const char* a : {"ui_left", "ui_right", "ui_up", "ui_down"})
        if (input_.has_action(a) && input_.is_action_pressed(a)) return true;
    return false;
}

void PadInput::_update_hold(double dt) {
    if (nav_latch_) {
        hold_dir_ = Dir::None;
        return;
    }
    Dir d = _held_dir();
    // A new direction only restarts the timers. Its first step was already made by `handle_event`
    // or `_update_stick`, so stepping here would move twice.
    if (d != hold_dir_) {
        hold_dir_ = d;
        hold_time_ = repeat_acc_ = 0.0;
        return;
    }
    if (d == Dir::None) return;
    hold_time_ += dt;
    if (hold_time_ < REPEAT_DELAY) return;
    if (scroll_mode_ && vertical(d)) {
        // Scales with the frame time for an even speed; the part below one unit is kept by
        // `_scroll_by`.
        _scroll_by((d == Dir::Up ? -1 : 1) * SCROLL_SPEED * dt);
        return;
    }
    repeat_acc_ += dt;
    // A long frame makes up its missed steps: at a rate of 0.1 s, 0.25 s gives two steps and
    // carries 0.05 over.
    while (repeat_acc_ >= REPEAT_RATE) {
        repeat_acc_ -= REPEAT_RATE;
        _nav_step(d);
    }
}

void PadInput::_update_stick() {
    // Stick events only mark the stick as changed. Resolving it once a frame judges both axes
    // together, though each arrives as its own event.
    if (!stick_dirty_) return;
    stick_dirty_ = false;
    Dir d = _resolve_stick_dir(stick_device_);
    if (d == stick_dir_) return;
    stick_dir_ = d;
    if (d == Dir::None) return;
    // The direction is recorded but makes no step while a push from the run is still held.
    if (nav_latch_ && any_direction_held()) return;
    nav_latch_ = false;
    _nav_step(d);
}

void PadInput::_update_right_stick(double dt) {
    double best = 0.0;
    for (int dev : input_.connected_pads()) {
        double v = input_.pad_axis(dev, PadAxis::RightY);
        if (std::abs(v) > std::abs(best)) best = v;
    }
    // The strongest right stick of the connected pads counts. Subtracting the dead zone and
    // rescaling makes the speed start at zero at its edge: with a dead zone of 0.2, a push of 0.6
    // gives (0.6 - 0.2) / 0.8 = half speed.
    double m = std::abs(best);
    if (m < RIGHT_STICK_DEADZONE) return;
    _scroll_by((best < 0 ? -1 : 1) * (m - RIGHT_STICK_DEADZONE) / (1 - RIGHT_STICK_DEADZONE) *
               SCROLL_SPEED * dt);
}

// --- context, events and frames -------------------------------------------------------------

bool PadInput::_sync_context() {
    // True while the run has the controls. The first call after it loses them does the handover,
    // and both events and frames call this, so whichever comes first finds the menu guarded.
    if (_in_gameplay()) {
        was_gameplay_ = true;
        return true;
    }
    if (was_gameplay_) {
        was_gameplay_ = false;
        // A direction still held from steering must not move the focus in the menu that just
        // opened; the latch lasts until it is let go. The accept block does the same for a dash
        // pressed at that moment.
        if (any_direction_held()) nav_latch_ = true;
        hold_dir_ = Dir::None;
        accept_block_ms_ = now_ms() + ACCEPT_GRACE_MS;
    }
    return false;
}

void PadInput::handle_event(const InputEvent& ev) {
    if (!observe(ev)) return;
    const bool accept = input_.event_is_action_pressed(ev, "ui_accept");
    if (_sync_context()) {
        // The press goes on to the figure, which dashes; no button may take it.
        if (accept && gui_ && gui_->focus_owner()) gui_->release_focus();
        return;
    }
    // Raw left-stick events stop here, so a menu action bound to the same axis cannot make a
    // second step beside `_update_stick`.
    if (ev.type == InputEvent::Type::PadAxis &&
        (ev.axis == PadAxis::LeftX || ev.axis == PadAxis::LeftY)) {
        ev.set_handled();
        stick_device_ = ev.device;
        stick_dirty_ = true;
        return;
    }
    static const std::pair<const char*, Dir> navs[] = {{"ui_left", Dir::Left},
                                                       {"ui_right", Dir::Right},
                                                       {"ui_up", Dir::Up},
                                                       {"ui_down", Dir::Down}};
    Dir d = Dir::None;
    const char* action = nullptr;
    for (auto& [a, dir] : navs)
        if (input_.has_action(a) && input_.event_is_action_pressed(ev, a)) {
            d = dir;
            action = a;
            break;
        }
    if (d != Dir::None) {
        Control* f = gui_ ? gui_->focus_owner() : nullptr;
        // Sideways presses are left unhandled so that the focused value control can change its
        // value with them.
        if (f && f->is_value_control() && !vertical(d)) return;
        ev.set_handled();
        if (nav_latch_ && any_direction_held()) return;
        nav_latch_ = false;
        // An axis sends many events while it is pushed, so it counts only in the frame its action
        // became pressed. The frame number then limits all sources together to one step per frame.
        bool fresh = ev.type != InputEvent::Type::PadAxis || input_.is_action_just_pressed(action);
        if (fresh && nav_frame_ != input_.frame()) {
            nav_frame_ = input_.frame();
            _nav_step(d);
        }
        return;
    }
    if (!accept) return;
    if (now_ms() < accept_block_ms_) {
        ev.set_handled();
        return;
    }
    if (_candidates().empty()) return;
    // With a plain button focused the event is left unhandled for the ordinary button press. Only
    // registered targets are run here, through their callback.
    if (_focus_valid()) {
        Control* f = gui_->focus_owner();
        if (f->has_meta("pad_activate")) {
            ev.set_handled();
            if (const Target* t = target_of(f); t && t->cb) {
                auto cb = t->cb;  // the callback may rebuild the screen and the list with it
                cb();
            }
        }
        return;
    }
    // The focus was lost, so this press shows where it now is and activates nothing.
    ev.set_handled();
    _focus_default();
}

void PadInput::update(double dt) {
    if (!clock_) own_time_ += dt;
    // Runs before the early return below, so the cursor is also hidden when pad mode ends or a run
    // takes over.
    _update_cursor(dt);
    // The default control named during the last frame, or whose delay ran out.
    if (first_pending_) {
        Control* first = focus_first_.get();
        if (!first || !active || !enabled()) {
            first_pending_ = false;
        } else if (now_ms() >= first_ready_ms_) {
            first_pending_ = false;
            if (alive(first) && ancestors_visible(first)) _move_focus(first);
        }
    }
    if (!active || !enabled() || _sync_context()) {
        hold_dir_ = Dir::None;
        return;
    }
    // The latch opens only once all directions are released; from then on a push is meant for the
    // menu.
    if (nav_latch_ && !any_direction_held()) nav_latch_ = false;
    check_acc_ += dt;
    if (check_acc_ >= FOCUS_CHECK_PERIOD) {
        check_acc_ = 0.0;
        _check_focus();
    }
    // The stick comes before the hold timers, which read `stick_dir_`: a new direction then
    // restarts the delay in the same frame.
    _update_stick();
    _update_hold(dt);
    _update_right_stick(dt);
}

// --- registration and keys ------------------------------------------------------------------

void PadInput::_prune() {
    // Focusable entries go as soon as the control leaves the tree, but saved styles and callbacks
    // stay until it is freed, so one that is taken out and put back keeps them.
    std::erase_if(focusables_, [](const NodeRef<Control>& r) { return !alive(r.get()); });
    std::erase_if(saved_styles_, [](const Saved& s) { return !s.control.get(); });
    std::erase_if(targets_, [](const Target& t) { return !t.control.get(); });
}

void PadInput::_apply_style(Control* c) {
    if (!c) return;
    Saved* saved = nullptr;
    for (auto& s : saved_styles_)
        if (s.control.get() == c) saved = &s;
    // The original style is stored before the first overwrite. Without this check a second pass
    // would save the emptied style as the original, and leaving pad mode could not bring the real
    // one back.
    if (!c->has_meta("pad_focus_orig") || !saved) {
        saved_styles_.push_back({NodeRef<Control>(c), !c->focus_style.empty, c->focus_style});
        saved = &saved_styles_.back();
        c->set_meta("pad_focus_orig", saved->had_style);
    }
    // In pad mode the control's own focus frame is blanked, because the cursor layer draws one.
    if (active)
        c->focus_style = StyleBoxFlat::make_empty();
    else
        c->focus_style = saved->had_style ? saved->style : StyleBoxFlat::make_empty();
}

void PadInput::_on_focus_changed(Control* c) {
    // Picks up buttons that no screen registered, at the moment they gain the focus in pad mode.
    if (!c || !active || !dynamic_cast<Button*>(c)) return;
    _prune();
    bool known = false;
    for (auto& r : focusables_) known = known || r.get() == c;
    if (!known) focusables_.emplace_back(c);
    _apply_style(c);
}

// Repeated calls for one control are fine: the list stays free of duplicates, while the wide mark
// is overwritten by the latest call. A call with `first` replaces the default named before it.
void PadInput::register_control(Control* btn, bool first, double delay, bool wide) {
    if (!btn || btn->has_queued_ancestor()) return;
    _prune();
    bool known = false;
    for (auto& r : focusables_) known = known || r.get() == btn;
    if (!known) focusables_.emplace_back(btn);
    btn->set_meta("pad_wide", wide);
    _apply_style(btn);
    if (!first) return;
    focus_first_ = NodeRef<Control>(btn);
    first_ready_ms_ = now_ms() + uint64_t(std::max(0.0, delay) * 1000.0);
    // In pad mode it takes the focus at the end of this frame (once the screen has added it),
    // or when its delay has run out; outside pad mode it waits for the mode.
    first_pending_ = active;
}

void PadInput::register_target(Control* node, std::function<void()> cb) {
    if (!node || node->has_queued_ancestor()) return;
    // These two settings make a node that is not a button a candidate. Registering it again only
    // replaces the callback.
    node->focus_mode = FocusMode::All;
    node->set_meta("pad_activate", true);
    _prune();
    for (auto& t : targets_)
        if (t.control.get() == node) {
            t.cb = std::move(cb);
            return;
        }
    targets_.push_back({NodeRef<Control>(node), std::move(cb)});
}

void PadInput::focus(Control* c) {
    if (!active || !alive(c) || !ancestors_visible(c)) return;
    _move_focus(c);
}

std::string PadInput::focused_key(const Node* root) const {
    Control* f = gui_ ? gui_->focus_owner() : nullptr;
    if (!f || !root || !root->is_ancestor_of(f)) return "";
    Json k = f->get_meta("pad_key");
    return k.is_string() ? k.get<std::string>() : "";
}

namespace {
Control* find_key(const Node* n, const std::string& key) {
    for (auto& child : n->children()) {
        if (auto* c = dynamic_cast<Control*>(child.get())) {
            // Searches depth first and returns the first visible match; a hidden one with the same
            // key does not end the search.
            Json k = c->get_meta("pad_key");
            if (k.is_string() && k.get<std::string>() == key && c->is_visible_in_tree() &&
                !c->has_queued_ancestor())
                return c;
        }
        if (Control* deeper = find_key(child.get(), key)) return deeper;
    }
    return nullptr;
}
}  // namespace

bool PadInput::focus_key(Node* root, const std::string& key) {
    if (key.empty() || !root || root->has_queued_ancestor()) return false;
    Control* c = find_key(root, key);
    if (!c) return false;
    // Cover matters only in pad mode; outside it the focus is moved straight away.
    if (active) {
        const auto& top = _top_layer();
        if (std::find(top.begin(), top.end(), c) == top.end()) {
            // Still covered: the focus check hands it the focus once it is reachable.
            register_control(c);
            focus_first_ = NodeRef<Control>(c);
            first_ready_ms_ = now_ms();
            return true;
        }
    }
    register_control(c, true);
    // The focus moves right now, so the pending move that `register_control` has just set up is
    // cancelled.
    first_pending_ = false;
    _move_focus(c);
    return true;
}

// --- the focus cursor -----------------------------------------------------------------------

void PadInput::_build_cursor() {
    if (!tree_ || !tree_->root()) return;
    auto layer = std::make_unique<CanvasLayer>(CURSOR_LAYER, "PadFocusLayer");
    auto* cur = layer->add<FocusCursor>(*this);
    cur->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    cur->hide();
    // This step node drives `update`, so without a tree to hold the layer there is neither a
    // cursor nor hold repeat.
    layer->add<StepNode>("PadFocusStep", [this](double dt) { update(dt); });
    cursor_ = NodeRef<Control>(cur);
    cursor_layer_ =
        NodeRef<CanvasLayer>(static_cast<CanvasLayer*>(tree_->root()->add_child(std::move(layer))));
}

std::optional<Rect> PadInput::_cursor_target_rect() const {
    if (!active || !enabled() || _in_gameplay()) return std::nullopt;
    Control* f = gui_ ? gui_->focus_owner() : nullptr;
    if (!alive(f) || !f->is_visible_in_tree()) return std::nullopt;
    Control* framed = f;
    Json wide = f->get_meta("pad_wide");
    // A control marked wide is framed by its parent's box, so the cursor surrounds the whole row.
    if (wide.is_boolean() && wide.get<bool>())
        if (Control* p = f->parent_control()) framed = p;
    Rect r = framed->global_rect();
    for (Node* n = framed->parent(); n; n = n->parent()) {
        auto* sc = dynamic_cast<ScrollContainer*>(n);
        if (!sc) continue;
        // Cuts the frame down to each enclosing scroll area in turn. When less than 2 units
        // remain, the control is scrolled away and no cursor is shown.
        auto cut = overlap(r, sc->global_rect());
        if (!cut || cut->size.x < 2 || cut->size.y < 2) return std::nullopt;
        r = *cut;
    }
    return grown(r, CURSOR_MARGIN);
}

void PadInput::_update_cursor(double dt) {
    Control* cur = cursor_.get();
    auto target = _cursor_target_rect();
    if (!target) {
        cursor_shown_ = false;
        if (cur) cur->hide();
        return;
    }
    // On appearing the cursor jumps to its place; only later moves glide, so it does not fly in
    // from where it was last hidden.
    if (!cursor_shown_) {
        cur_rect_ = *target;
        cursor_shown_ = true;
        if (cur) cur->show();
        return;
    }
    // Covers a share of the remaining way on each frame, about 0.37 at 60 frames a second. From
    // roughly 0.045 s on the share is clamped to 1, so a slow frame lands on the target and does
    // not overshoot it.
    double k = std::clamp(22.0 * dt, 0.0, 1.0);
    cur_rect_.position = cur_rect_.position + (target->position - cur_rect_.position) * k;
    cur_rect_.size = cur_rect_.size + (target->size - cur_rect_.size) * k;
}

void PadInput::_draw_cursor(Canvas& canvas) const {
    if (!cursor_shown_) return;
    double t = now_ms() / 1000.0;
    // Swings between 0 and 1 at 1.1 times a second, which takes the glow's opacity from 0.15 to
    // 0.45 and its distance from 8 to 10 units.
    double pulse = 0.5 + 0.5 * std::sin(2 * PI * 1.1 * t);
    Color y = UIUtils::YELLOW;
    Color glow_c = y;
    glow_c.a = 0.15 + 0.3 * pulse;
    canvas.draw_style_box(make_ring(glow_c, 4, 16), grown(cur_rect_, 8 + 2 * pulse));
    // Borders are drawn inside their rectangle, so growing by 3 with a border of 3 puts the dark
    // ring exactly around the yellow one.
    canvas.draw_style_box(make_ring({0, 0, 0, 0.85}, 3, 11), grown(cur_rect_, 3));
    canvas.draw_style_box(make_ring(y, 4, 8), cur_rect_);
}

}  // namespace velk
