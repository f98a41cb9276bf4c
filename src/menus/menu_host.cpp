/*
 * Opens, closes and switches between registered overlay menus under one parent node. Menus are
 * registered by index with set_menu(); open() closes the others, builds the requested one and
 * pushes it on the screen stack, and close() undoes that. Swipes and navigate() end up in the same
 * open(). An index counts as open only while its node is alive and not queued for deletion, which
 * menu() decides for the rest of the class.
 */
#include "menus/menu_host.h"

#include <algorithm>

#include "engine/scene_tree.h"
#include "engine/tween.h"
#include "engine/ui/widgets.h"
#include "ui/audio_manager.h"
#include "ui/ui_utils.h"

namespace velk {

namespace {
StyleBoxFlat nav_look(Color bg, double border) {
    StyleBoxFlat s;
    s.bg_color = bg;
    s.set_corner_radius_all(4);
    s.set_border_width_all(border);
    s.border_color = UIUtils::YELLOW;
    return s;
}
}  // namespace

MenuHost::MenuHost(Node& parent, ScreenStack& stack, AudioManager* audio)
    : parent_(parent), stack_(stack), audio_(audio) {}

// Registering an index again replaces its kind but keeps its place in the order.
void MenuHost::set_menu(int index, MenuKind kind) {
    if (!kinds_.count(index)) kinds_order_.push_back(index);
    kinds_[index] = std::move(kind);
}

bool MenuHost::has_menu(int index) const {
    auto it = kinds_.find(index);
    return it != kinds_.end() && it->second.make;
}

// A menu that is waiting to be freed, or whose ancestor is, already counts as closed.
OverlayMenu* MenuHost::menu(int index) const {
    auto it = open_.find(index);
    if (it == open_.end()) return nullptr;
    OverlayMenu* m = it->second.get();
    return m && !m->has_queued_ancestor() ? m : nullptr;
}

int MenuHost::active() const {
    for (int i : kinds_order_)
        if (menu(i)) return i;
    return -1;
}

// Returns null if the factory yields nothing, before any state is touched. prepare runs before the
// menu enters the tree, and the menu is recorded and pushed before its open(), so code called from
// there already finds it as open.
OverlayMenu* MenuHost::make(int index) {
    const MenuKind& kind = kinds_.at(index);
    std::unique_ptr<OverlayMenu> m = kind.make();
    if (!m) return nullptr;
    if (kind.prepare) kind.prepare(*m);
    m->closed.connect(life_, [this, index] { close(index); });
    auto* raw = static_cast<OverlayMenu*>(parent_.add_child(std::move(m)));
    open_[index] = raw;
    stack_.push(raw);
    raw->open();
    return raw;
}

OverlayMenu* MenuHost::open(int index) {
    if (!has_menu(index)) return nullptr;
    const MenuKind& kind = kinds_.at(index);
    // An open menu of this sort keeps its instance and state; only the others are closed, and
    // menu_opened is not emitted.
    if (OverlayMenu* m = menu(index); m && kind.keep_open) {
        for (int i : kinds_order_)
            if (i != index) close(i, false);
        return m;
    }
    // The pause is not released here, so switching menus does not let the game run in between. If
    // no new menu follows, the branch below releases it.
    close_all(false);
    // The refusal is asked after the others have closed, so a refused request still leaves no menu
    // open.
    OverlayMenu* m = (kind.refused && kind.refused()) ? nullptr : make(index);
    if (!m) {
        stack_.release_pause();
        update_nav_highlight();
        return nullptr;
    }
    ensure_nav_on_top();
    update_nav_highlight();
    menu_opened.emit(index);
    return m;
}

void MenuHost::close(int index, bool release) {
    // Looked up before the erase, which drops the reference. With the entry gone first, listeners
    // of menu_closed see the menu as closed, and a second close() ends at the null check.
    OverlayMenu* m = menu(index);
    open_.erase(index);
    if (!m) return;
    stack_.pop(m, release);
    m->queue_free();
    update_nav_highlight();
    menu_closed.emit(index);
}

void MenuHost::close_all(bool release) {
    // Works on a copy, so a listener that registers a menu cannot disturb the loop; the sort makes
    // menus close by ascending index, whatever their registration order.
    std::vector<int> indices = kinds_order_;
    std::sort(indices.begin(), indices.end());
    for (int i : indices) close(i, release);
}

void MenuHost::toggle(int index) {
    if (menu(index)) close(index);
    else open(index);
}

std::vector<int> MenuHost::order() const {
    std::vector<int> out = order_rule ? order_rule() : kinds_order_;
    // A custom order may name indices that have no menu; they are dropped so that navigate()
    // cannot land on one.
    std::erase_if(out, [this](int i) { return !has_menu(i); });
    return out;
}

void MenuHost::navigate(int direction) {
    const int cur = active();
    if (cur < 0) return;
    const std::vector<int> ord = order();
    auto it = std::find(ord.begin(), ord.end(), cur);
    if (it == ord.end()) return;
    const int n = int(ord.size());
    // The remainder of a negative number is negative in C++, hence the second step: from position
    // 0 of 4, direction -1 gives -1, then 3, the last menu.
    const int pos = ((int(it - ord.begin()) + direction) % n + n) % n;
    const int next = ord[size_t(pos)];
    if (next == cur) return;
    ++switches;
    if (audio_) audio_->play_sfx("pickup", 1.0, -8.0);
    if (open(next)) flash();
}

// Pairs a press with its release and measures the distance between them. A press made while no
// menu is open is not recorded, so its release cannot switch menus.
void MenuHost::track_swipe(const InputEvent& ev) {
    using T = InputEvent::Type;
    if (active() < 0) {
        swipe_active_ = false;
        return;
    }
    const bool touch = ev.type == T::Touch;
    // A finger also arrives as an emulated click: the gesture counts once.
    const bool click = ev.type == T::MouseButton && ev.button == MouseButton::Left && !ev.synthetic;
    if (!touch && !click) return;
    if (ev.pressed) {
        swipe_start_ = ev.position;
        swipe_active_ = true;
        return;
    }
    if (!swipe_active_) return;
    swipe_active_ = false;
    const Vec2 d = ev.position - swipe_start_;
    // Dragging to the right goes to the next menu in order, to the left to the previous one.
    if (is_swipe(d)) navigate(d.x > 0 ? 1 : -1);
}

void MenuHost::flash() {
    auto* f = parent_.add<ColorRect>(UIUtils::YELLOW.with_alpha(FLASH_ALPHA), "SwipeFlash");
    f->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    f->mouse_filter = MouseFilter::Ignore;
    f->set_z_index(flash_z);
    SceneTree* t = parent_.tree();
    if (!t) return;
    // The tween callbacks hold a checked reference, since the rectangle may be freed before the
    // fade is over.
    NodeRef<ColorRect> ref(f);
    auto tw = t->create_tween(f);
    tw->tween_method<double>([ref](double a) {
            if (ColorRect* c = ref.get()) c->color.a = a;
        }, FLASH_ALPHA, 0.0, FLASH_TIME);
    tw->tween_callback([ref] {
        if (ColorRect* c = ref.get()) c->queue_free();
    });
}

void MenuHost::update_nav_highlight() {
    // With no menu open this is -1, and the callback below receives that value too.
    const int open_index = active();
    for (auto& [index, ref] : nav_buttons_)
        if (Button* b = ref.get()) style_nav_button(*b, index == open_index);
    if (after_nav_highlight) after_nav_highlight(open_index);
}

// The last sibling draws on top, so the bar is moved there after a menu opens.
void MenuHost::ensure_nav_on_top() {
    Control* n = nav_layer_.get();
    if (!n || !n->parent()) return;
    n->parent()->move_child(n, n->parent()->child_count() - 1);
}

void MenuHost::style_nav_button(Button& b, bool active) {
    const StyleBoxFlat normal = nav_look(UIUtils::BUTTON_NORMAL, 0);
    const StyleBoxFlat act = nav_look(UIUtils::BUTTON_NORMAL, 2);
    b.style_normal = active ? act : normal;
    // A frame only: drawn over the button, a filled focus box would hide its label. The button
    // a finger or the mouse pressed keeps the focus after the carousel moved on: only the open
    // menu's button is framed (the pad's own cursor shows where its focus is).
    StyleBoxFlat frame = act;
    frame.draw_center = false;
    b.focus_style = active ? frame : StyleBoxFlat::make_empty();
    b.style_hover = active ? act : nav_look(UIUtils::BUTTON_HOVER, 0);
    b.style_pressed = nav_look(UIUtils::YELLOW, 0);
    b.font_pressed_color = UIUtils::PRESSED_TEXT;
}

}  // namespace velk
