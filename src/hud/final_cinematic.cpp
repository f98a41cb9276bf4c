/*
 * Plays the sequence between the last boss and the Within phase as a chain of stages kept in
 * stage_. _on_deus_cinematic empties and freezes the field; after that, timers from after() and
 * the clocks in _process carry the waits, the zoom and the credits, while button presses carry the
 * popups. From the first popup on, the content stands in one black overlay that is emptied and
 * refilled step by step. _start_within gives back the scenery, player, camera and HUD that the
 * start took away, so a change to one of the two usually needs its match in the other.
 */
#include "hud/final_cinematic.h"

#include <algorithm>

#include "engine/media/canvas_item.h"
#include "engine/media/display.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "engine/tween.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/widgets.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "run/player.h"
#include "run/run_scene.h"
#include "ui/pad_input.h"
#include "ui/ui_utils.h"

namespace velk {

namespace {
Label* add_line(Control* parent, const std::string& name, const std::string& text, double size) {
    auto* l = parent->add<Label>(text, name);
    l->font_size = size;
    l->font_color = {1, 1, 1, 1};
    l->horizontal_alignment = HAlign::Center;
    l->mouse_filter = MouseFilter::Ignore;
    return l;
}

void show_node(Node* n, bool on) {
    if (auto* c = dynamic_cast<CanvasItem*>(n)) c->set_visible(on);
}
}  // namespace

// The screen itself lets touches through; the overlay built in _cinematic_popup is what stops
// them, so the waits and the zoom block nothing below.
FinalCinematic::FinalCinematic(HudPort& hud, std::function<void(bool)> show_hud)
    : Screen("FinalCinematic"), hud_(hud), show_hud_(std::move(show_hud)) {
    set_process_mode(ProcessMode::Always);
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    mouse_filter = MouseFilter::Ignore;
}

// The empty second string of the first two blocks becomes the gap between title and name. Once the
// HUD is gone the keys stand in for the texts, so the list keeps its three blocks.
std::vector<CreditsBlock> FinalCinematic::credits_blocks() const {
    HudPort* h = hud_.get();
    auto t = [h](const char* key) { return h ? h->t(key) : std::string(key); };
    return {
        {{t("CREDITS_MUSIC"), "", COMPOSER}, false},
        {{t("CREDITS_DESIGN"), "", MAKER}, false},
        {{}, true},
    };
}

// Null once the HUD is gone, and also when its layer hangs under something other than a RunScene;
// callers then leave out what concerns the field.
RunScene* FinalCinematic::scene() const {
    HudPort* h = hud_.get();
    return h ? dynamic_cast<RunScene*>(h->layer().parent()) : nullptr;
}

// Looks among the player's direct children, so a camera nested deeper is not found. It is looked
// up afresh at each use, and no pointer to it is held from frame to frame.
Camera2D* FinalCinematic::player_camera() const {
    RunScene* s = scene();
    Player* p = s ? s->player() : nullptr;
    if (!p) return nullptr;
    for (auto& c : p->children())
        if (auto* cam = dynamic_cast<Camera2D*>(c.get())) return cam;
    return nullptr;
}

// The callback is bound to life_, so a timer that outlasts the screen calls nothing. Outside a
// tree no timer starts, fn is dropped and the stage stays where it was.
void FinalCinematic::after(double seconds, std::function<void()> fn) {
    SceneTree* t = tree();
    if (!t) return;
    t->create_timer(seconds, true, true)->timeout.connect(life_, std::move(fn));
}

// The whole preparation happens in this one call and the first wait is armed last, with stage_
// already off Idle. From then on a repeated call is ignored until _start_within sets Idle again.
void FinalCinematic::_on_deus_cinematic() {
    HudPort* h = hud_.get();
    if (!h || running()) return;  // one cinematic at a time
    GameManager& gm = h->gm_ref();
    // 1. The HUD steps aside.
    if (show_hud_) show_hud_(false);
    // 2. No ability runs on.
    gm.hold_active = false;
    gm.freeze_active = false;
    // 3. The field is emptied and stops.
    if (RunScene* s = scene()) {
        // Creatures are pooled by the scene: each leaves the field as a dead one does, at the end
        // of this frame, so no id or slot of the pool points at a freed creature.
        s->for_each_enemy([](Enemy& e) {
            e.is_alive = false;
            e._mark_leaving();
            e.hide();
        });
        if (CanvasItem* shots = s->projectiles())
            for (auto& c : shots->children()) c->queue_free();
        for (const char* name : {"Background", "BackgroundLointain"})
            show_node(s->get_node(name), false);
        for (auto* list : {&s->_phase_bonuses, &s->_mini_pickups}) {
            for (auto& ref : *list)
                if (Node* p = ref.get()) p->queue_free();
            list->clear();
        }
        // The arrows are emptied as well as hidden, because _start_within shows them again and the
        // pickups they pointed at are gone by then.
        if (BonusArrows* radar = s->_bonus_arrows.get()) {
            radar->set_pickups({});
            radar->hide();
        }
        s->game_over = true;
        // 4. The figure stands still, shown by its body and its camera only.
        if (Player* p = s->player()) {
            p->set_process(false);
            for (auto& c : p->children()) {
                // The camera is spared because the zoom works on it. The test goes by type, so a
                // new kind of child is hidden here and shown again in _start_within.
                const bool keep =
                    dynamic_cast<Camera2D*>(c.get()) || dynamic_cast<PlayerBodyLayer*>(c.get());
                if (!keep) show_node(c.get(), false);
            }
        }
    }
    // 5. Black behind everything from now on.
    if (Display* d = h->services().find<Display>()) d->set_clear_color({0, 0, 0, 1});
    // 6. The camera's zoom, to give back at the end.
    if (Camera2D* cam = player_camera()) _cin_camera_original_zoom = cam->zoom;
    // 7.
    stage_ = Stage::Waiting;
    after(START_WAIT, [this] { _cinematic_dezoom(); });
}

// Without a camera there is nothing to pull back, so the zoom and the wait after it are both
// skipped.
void FinalCinematic::_cinematic_dezoom() {
    if (!player_camera()) {
        _cinematic_popup();
        return;
    }
    stage_ = Stage::Dezoom;
    zoom_t_ = 0;
}

void FinalCinematic::_process(double dt) {
    Screen::_process(dt);
    // Keys and the pad reach the newest button once the layout has placed it.
    if (Button* b = pending_focus_.get(); b && b->gui()) {
        b->grab_focus();
        pending_focus_.reset();
    }
    if (stage_ == Stage::Dezoom) {
        zoom_t_ = std::min(zoom_t_ + dt, DEZOOM_TIME);
        Camera2D* cam = player_camera();
        if (cam) {
            // zoom_t_ is clamped, so the eased share ends exactly on 1 even after a long frame.
            // From an original zoom of 1, half the time (1.75 of 3.5 s) gives k = 0.5 and a zoom
            // of 0.525; the end is 0.05.
            const double k = ease_value(Trans::Sine, Ease::InOut, zoom_t_ / DEZOOM_TIME);
            cam->zoom =
                lerp(_cin_camera_original_zoom, _cin_camera_original_zoom * DEZOOM_FACTOR, k);
        }
        // A camera that disappears midway ends the zoom early instead of stalling the sequence.
        // Leaving the Dezoom stage in the same step arms the timer once, not on each later frame.
        if (zoom_t_ >= DEZOOM_TIME || !cam) {
            stage_ = Stage::AfterDezoom;
            after(AFTER_DEZOOM_WAIT, [this] { _cinematic_popup(); });
        }
    } else if (stage_ == Stage::Credits) {
        block_t_ += dt;
        Control* block = credits_block.get();
        // 0.5 s in, 2 s held and 0.5 s out make 3 s. At 0.25 s alpha is 0.25 / 0.5 = 0.5, at 1 s
        // it is 1, and at 2.75 s it is (3 - 2.75) / 0.5 = 0.5 again.
        const double total = 2 * BLOCK_FADE + BLOCK_HOLD;
        if (block) {
            double a = 1.0;
            if (block_t_ < BLOCK_FADE)
                a = block_t_ / BLOCK_FADE;
            else if (block_t_ > BLOCK_FADE + BLOCK_HOLD)
                a = std::max(0.0, (total - block_t_) / BLOCK_FADE);
            block->modulate.a = a;
        }
        // Time alone decides the change, so a block that is already gone does not stop the
        // credits. With three blocks, indexes 0 and 1 lead to the next block and index 2 to the
        // thanks.
        if (block_t_ >= total) {
            if (block) block->queue_free();
            credits_block.reset();
            if (credits_index + 1 < blocks_.size())
                _show_credits_block(blocks_, credits_index + 1);
            else
                _show_thanks_popup();
        }
    }
}

// Needs the overlay to exist, so it may be called only after _cinematic_popup has added it. Each
// call adds a new centring container, which is later removed as a whole with its column.
Control* FinalCinematic::centre_column() {
    Control* ov = _cin_overlay.get();
    auto* centre = ov->add<CenterContainer>("Centre");
    centre->set_anchors_and_offsets_preset(LayoutPreset::FullRect, 24);
    centre->mouse_filter = MouseFilter::Ignore;
    auto* col = centre->add<VBoxContainer>("Column");
    col->separation = 24;
    col->mouse_filter = MouseFilter::Ignore;
    return col;
}

Button* FinalCinematic::add_button(Control* parent, const std::string& text,
                                   const std::string& pad_key) {
    auto* b = parent->add<Button>(text, "Button_" + pad_key);
    UIUtils::apply_button_style(b);
    b->custom_minimum_size = {200, 52};
    b->font_size = 20;
    b->focus_mode = FocusMode::All;
    b->size_flags_horizontal = SIZE_SHRINK_CENTER;
    b->set_meta("pad_key", pad_key);
    return b;
}

// The backdrop is spared by its name, which keeps the field covered between two steps; the name
// has to match the one given in _cinematic_popup.
void FinalCinematic::clear_overlay_content() {
    if (Control* ov = _cin_overlay.get())
        for (auto& c : ov->children())
            if (c->name() != "Black") c->queue_free();
    ok_button.reset();
    watch_button.reset();
    skip_button.reset();
}

void FinalCinematic::_cinematic_popup() {
    HudPort* h = hud_.get();
    if (!h) return;
    stage_ = Stage::Popup;
    // Over everything the HUD opened since the cinematic began.
    if (Node* p = parent()) p->move_child(this, p->child_count() - 1);
    set_z_index(Z_MAX - 1);
    auto* ov = add<Control>("Overlay");
    ov->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    ov->mouse_filter = MouseFilter::Stop;
    auto* black = ov->add<ColorRect>(Color{0, 0, 0, 1}, "Black");
    black->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    black->mouse_filter = MouseFilter::Stop;
    _cin_overlay = ov;
    // The run is not paused, so the pad would steer the figure: hand it to the buttons instead.
    if (PadInput* pad = h->services().find<PadInput>()) pad->set_gameplay_scene(nullptr);
    Control* col = centre_column();
    Label* text = add_line(col, "OnlyThing", h->t("WITHIN_ONLY_THING"), 26);
    text->autowrap = Autowrap::Smart;
    text->custom_minimum_size = {440, 0};
    Button* ok = add_button(col, "OK", "cin_ok");
    ok->pressed.connect(life_, [this] {
        // A cleared button is freed later, not at once, so another press could still arrive. The
        // stage has moved on by then and the press is ignored; the other buttons here use the same
        // test.
        if (stage_ != Stage::Popup) return;
        clear_overlay_content();
        _cinematic_credits_choice();
    });
    pending_focus_ = ok;
    ok_button = ok;
}

void FinalCinematic::_cinematic_credits_choice() {
    HudPort* h = hud_.get();
    if (!h) return;
    SaveManager& save = h->services().get<SaveManager>();
    // The flag is saved before the credits roll, so leaving during them still counts as having
    // seen them, and the next time brings the choice.
    if (!save.has_seen_deus_cinematic) {
        save.has_seen_deus_cinematic = true;
        save.save_data();
        _show_credits();
        return;
    }
    stage_ = Stage::Choice;
    Control* col = centre_column();
    Button* watch = add_button(col, h->t("WITHIN_CREDITS"), "cin_watch");
    Button* skip = add_button(col, h->t("WITHIN_SKIP"), "cin_skip");
    watch->pressed.connect(life_, [this] {
        if (stage_ != Stage::Choice) return;
        clear_overlay_content();
        _show_credits();
    });
    skip->pressed.connect(life_, [this] {
        if (stage_ != Stage::Choice) return;
        clear_overlay_content();
        _start_within();
    });
    pending_focus_ = watch;
    watch_button = watch;
    skip_button = skip;
}

void FinalCinematic::_show_credits() {
    blocks_ = credits_blocks();
    _show_credits_block(blocks_, 0);
}

void FinalCinematic::_show_credits_block(const std::vector<CreditsBlock>& blocks, size_t index) {
    if (index >= blocks.size()) {
        _show_thanks_popup();
        return;
    }
    // Later frames read the blocks from the member, so a list from elsewhere is copied; blocks_
    // itself, which both callers here pass, needs no copy.
    if (&blocks != &blocks_) blocks_ = blocks;
    stage_ = Stage::Credits;
    credits_index = index;
    block_t_ = 0;
    Control* col = centre_column();
    const CreditsBlock& b = blocks_[index];
    if (b.is_kessan) {
        auto* logo = col->add<HBoxContainer>("Logo");
        logo->alignment = BoxAlignment::Center;
        logo->separation = 0;
        logo->mouse_filter = MouseFilter::Ignore;
        Label* k = add_line(logo, "Initial", "K", 56);
        k->font_color = UIUtils::YELLOW;
        add_line(logo, "Rest", "essan", 56);
    } else {
        for (size_t i = 0; i < b.lines.size(); ++i) {
            if (b.lines[i].empty()) {
                auto* gap = col->add<Control>("Gap");
                gap->custom_minimum_size = {0, GAP_HEIGHT};
                gap->mouse_filter = MouseFilter::Ignore;
            } else {
                add_line(col, "Line" + std::to_string(i), b.lines[i], i == 0 ? 20 : 28);
            }
        }
    }
    Control* holder = col->parent_control();
    // Starting at 0 keeps the block from showing at full strength before _process sets its first
    // alpha. The container is faded and kept, not the column, so fading and freeing it covers
    // everything built above.
    holder->modulate.a = 0;
    credits_block = holder;
}

void FinalCinematic::_show_thanks_popup() {
    HudPort* h = hud_.get();
    if (!h) return;
    stage_ = Stage::Thanks;
    Control* col = centre_column();
    Label* thanks = add_line(col, "Thanks", h->t("WITHIN_THANKS"), 34);
    thanks->autowrap = Autowrap::Smart;
    thanks->custom_minimum_size = {440, 0};
    Button* ok = add_button(col, "OK", "cin_thanks_ok");
    ok->pressed.connect(life_, [this] {
        if (stage_ != Stage::Thanks) return;
        clear_overlay_content();
        _start_within();
    });
    pending_focus_ = ok;
    ok_button = ok;
}

// The members are still usable after close(), since the node itself lives on until the end of the
// frame.
void FinalCinematic::_start_within() {
    HudPort* h = hud_.get();
    if (!h) return;
    stage_ = Stage::Idle;
    // 1. Off the stack and freed at the frame's end.
    close();
    if (PadInput* pad = h->services().find<PadInput>()) pad->set_gameplay_scene(&h->layer());
    _cin_overlay.reset();
    credits_block.reset();
    RunScene* s = scene();
    // 2.
    if (Player* p = s ? s->player() : nullptr) {
        p->set_process(true);
        for (auto& c : p->children()) show_node(c.get(), true);
    }
    // If no camera was found at the start, this value is still its default of 1 by 1.
    if (Camera2D* cam = player_camera()) cam->zoom = _cin_camera_original_zoom;
    // 3.
    if (s) {
        s->game_over = false;
        for (const char* name : {"Background", "BackgroundLointain"})
            show_node(s->get_node(name), true);
        if (CanvasItem* radar = s->_bonus_arrows.get()) radar->show();
    }
    // 4.
    if (show_hud_) show_hud_(true);
    // 5.
    h->gm_ref().start_within_phase();
}

}  // namespace velk
