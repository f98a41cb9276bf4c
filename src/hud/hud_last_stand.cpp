// The HUD of a last stand: no matter or endergy counters, the stand's name at the top right,
// the absolute earned in the run, and the two-line intro of a fresh stand that holds it until
// the player dismisses it.
#include <cmath>

#include "engine/scene_tree.h"
#include "engine/services.h"
#include "hud/hud.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "ui/ui_utils.h"

namespace velk {

namespace {
constexpr double INTRO_FADE_S = 0.8;
constexpr double INTRO_GAP_S = 0.3;
}  // namespace

void Hud::_setup_last_stand_hud() {
    gold_label->hide();
    endergy_label->hide();
    bestiary_panel_prev->hide();
    if (_reality_label) {
        const char* key = save_.stand_tier == 2   ? "FINAL_STAND_LABEL"
                          : save_.stand_tier == 3 ? "ULTIMATE_STAND_LABEL"
                                                  : "LAST_STAND_LABEL";
        _reality_label->text = t(key);
        _reality_label->font_color = UIUtils::YELLOW;
        _reality_label->show();
    }
    auto* l = base_control->add<Label>("", "AbsoluteLabel");
    l->font_size = 18;
    l->font_color = UIUtils::YELLOW;
    l->outline_size = 3;
    l->outline_color = {0, 0, 0, 1};
    l->horizontal_alignment = HAlign::Center;
    l->mouse_filter = MouseFilter::Ignore;
    place_control(l, 0, 1, 1, 1, 10, -86, -10, -58);
    _absolute_label = l;
    _update_absolute_label();
    // Read now: the director clears the flag once it has restored the run.
    const bool fresh = !gm_.resuming_run;
    if (SceneTree* tr = tree())
        tr->call_deferred([ref = NodeRef<Hud>(this), fresh] {
            Hud* h = ref.get();
            if (!h) return;
            // A resumed stand's total is restored after the HUD starts.
            h->_update_absolute_label();
            if (fresh) h->_show_last_stand_intro();
        });
}

void Hud::_update_absolute_label() {
    if (!_absolute_label) return;
    _absolute_label->text =
        t("ABSOLUTE") + " : " + GameManager::fmt(std::floor(gm_.last_stand_absolute_gained));
}

void Hud::_on_absolute_awarded(double) {
    _update_absolute_label();
}

void Hud::_show_last_stand_intro() {
    // A stand that ended before its intro came up (a quit in the first frame) shows none.
    if (_ls_intro_overlay.valid() || game_over_overlay().valid()) return;
    auto* root = add<Control>("LastStandIntro");
    root->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    root->set_z_index(200);
    root->mouse_filter = MouseFilter::Stop;
    auto* dim = root->add<ColorRect>(Color{0, 0, 0, 0.95}, "Backdrop");
    dim->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    dim->mouse_filter = MouseFilter::Pass;
    root->gui_input.connect(life_, [this](const InputEvent& ev) { _on_ls_intro_touch(ev); });
    auto* col = root->add<VBoxContainer>("Lines");
    col->separation = 40;
    col->alignment = BoxAlignment::Center;
    col->mouse_filter = MouseFilter::Ignore;
    place_control(col, 0, 0, 1, 1, 40, 0, -40, 0);
    auto line = [&](const std::string& name, const std::string& key) {
        auto* l = col->add<Label>(t(key), name);
        l->font_size = 16;
        l->font_color = {1, 1, 1, 1};
        l->horizontal_alignment = HAlign::Center;
        l->autowrap = Autowrap::Smart;
        l->mouse_filter = MouseFilter::Ignore;
        l->modulate.a = 0.0;
        return NodeRef<Label>(l);
    };
    NodeRef<Label> first = line("First", "WITHIN_ONLY_THING");
    NodeRef<Label> second = line("Second", "LAST_STAND_INTRO");
    _ls_intro_overlay = root;
    if (SceneTree* tr = tree()) {
        auto fade = [](NodeRef<Label> ref) {
            return [ref](double a) {
                if (Label* l = ref.get()) l->modulate.a = a;
            };
        };
        _ls_intro_tween = tr->create_tween(root);
        _ls_intro_tween->tween_method<double>(fade(first), 0.0, 1.0, INTRO_FADE_S);
        _ls_intro_tween->tween_interval(INTRO_GAP_S);
        _ls_intro_tween->tween_method<double>(fade(second), 0.0, 1.0, INTRO_FADE_S);
    }
}

void Hud::_on_ls_intro_touch(const InputEvent& ev) {
    using T = InputEvent::Type;
    if (!ev.pressed || (ev.type != T::Touch && ev.type != T::MouseButton)) return;
    ev.set_handled();
    _dismiss_last_stand_intro();
}

void Hud::_dismiss_last_stand_intro() {
    if (!_ls_intro_overlay.valid()) return;
    _drop_last_stand_intro();
    ++ls_intro_dismissals;
    gm_.last_stand_intro_done.emit();
}

void Hud::_drop_last_stand_intro() {
    if (_ls_intro_tween) _ls_intro_tween->kill();
    _ls_intro_tween.reset();
    if (Control* overlay = _ls_intro_overlay.get()) overlay->queue_free();
    _ls_intro_overlay.reset();
}

}  // namespace velk
