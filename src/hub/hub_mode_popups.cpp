// The run-mode popup, the ascension switch and the skin popup.
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "hub/hub_screen.h"
#include "hub/run_mode_popup.h"
#include "online/firebase.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "ui/ui_utils.h"

namespace velk {

// Builds the popup's rows from the offer worked out of the unlocks: the worlds first, then the
// hell grid, the level picker and the stands, each only if offered. The popup changes no save data
// itself; a press goes out through `picked`, and the hub applies it.
RunModePopup::RunModePopup(const hub::RunModeSelection& sel, const hub::ModeUnlocks& unlocks,
                           const UIUtils* ui, TextOf t, HellName hell_name,
                           std::function<void(const hub::ModePick&)> picked)
    : VBoxContainer("RunModePopup"),
      offer_(hub::mode_offer(unlocks)),
      hell_max_(unlocks.hell_max_unlocked),
      ui_(ui),
      hell_name_(std::move(hell_name)),
      picked_(std::move(picked)) {
    using K = hub::ModePickKind;
    separation = 14;
    alignment = BoxAlignment::Center;
    mouse_filter = MouseFilter::Ignore;
    auto row = [&](const std::string& name) {
        auto* r = add<HBoxContainer>(name);
        r->separation = 10;
        r->alignment = BoxAlignment::Center;
        r->mouse_filter = MouseFilter::Ignore;
        return r;
    };
    HBoxContainer* worlds = row("Worlds");
    add_button(worlds, t("SIMULATION"), {100, 44}, 12, {K::Simulation});
    add_button(worlds, t("SIM_MODE_REAL"), {100, 44}, 12, {K::RealWorld});

    if (offer_.grid_levels > 0) {
        separator();
        auto* grid = add<GridContainer>(4, "HellGrid");
        // Four columns, so six offered levels make a row of four and a row of two. Levels count
        // from 1, and that number is what the pick carries.
        grid->h_separation = 8;
        grid->v_separation = 8;
        grid->size_flags_horizontal = SIZE_SHRINK_CENTER;
        grid->mouse_filter = MouseFilter::Ignore;
        for (int64_t level = 1; level <= offer_.grid_levels; ++level)
            add_button(grid, hell_name_(level), {80, 38}, 11, {K::HellGrid, level});
    }
    if (offer_.picker) {
        // Must be set before the label below is made, which shows this level's name.
        picker_level_ = hub::picker_start(sel, hell_max_);
        HBoxContainer* picker = row("HellPicker");
        // For `HellGo` the level doubles as a direction: -1 and +1 mark the arrows, and 0 marks
        // GO, which takes its real level when it is pressed.
        prev_ = add_button(picker, "◀", {44, 38}, 14, {K::HellGo, -1});
        auto* lbl = picker->add<Label>(hell_name_(picker_level_), "PickedLevel");
        lbl->font_size = 14;
        lbl->font_color = {1, 1, 1, 1};
        lbl->horizontal_alignment = HAlign::Center;
        lbl->vertical_alignment = VAlign::Center;
        lbl->custom_minimum_size = {90, 38};
        lbl->mouse_filter = MouseFilter::Ignore;
        picker_lbl_ = lbl;
        next_ = add_button(picker, "▶", {44, 38}, 14, {K::HellGo, +1});
        add_button(picker, "GO", {60, 38}, 14, {K::HellGo, 0});
    }
    if (offer_.last_stand) {
        separator();
        HBoxContainer* stands = row("Stands");
        add_button(stands, t("LAST_STAND"), {95, 42}, 10, {K::LastStand});
        // The final and ultimate stands sit inside the last stand's block, so neither shows unless
        // the last stand is offered as well.
        if (offer_.final_stand) add_button(stands, t("FINAL_STAND"), {95, 42}, 10, {K::FinalStand});
        if (offer_.ultimate_stand)
            add_button(stands, t("ULTIMATE_STAND"), {105, 42}, 9, {K::UltimateStand});
    }
    // Comes last because `button_for` searches the entries that `add_button` recorded; run
    // earlier, it would miss buttons not yet built. No highlight is set when the selection has no
    // button here.
    if (auto h = hub::mode_highlight(sel, offer_)) {
        if (Button* b = button_for(*h)) {
            HubScreen::_highlight_button(b);
            highlighted_ = b;
        }
    }
}

// Makes one button and wires it by its pick: an arrow steps the picker, anything else reports the
// pick. Parent the button first, as the pointer kept here is owned by the parent from then on.
Button* RunModePopup::add_button(Control* parent, const std::string& text, Vec2 size, double font,
                                 const hub::ModePick& pick) {
    // Without the UI helper a plain button stands in, and the size and font arguments then have no
    // effect.
    auto owned = ui_ ? ui_->make_button(text, size, font) : std::make_unique<Button>(text);
    owned->focus_mode = FocusMode::All;
    owned->set_clip_contents(true);
    auto* b = static_cast<Button*>(parent->add_child(std::move(owned)));
    const bool arrow = pick.kind == hub::ModePickKind::HellGo && pick.level != 0;
    // Arrows return before the entry list is filled, so `button_for` can never give an arrow as
    // the current mode's button.
    if (arrow) {
        const int dir = int(pick.level);
        b->pressed.connect(b->lifetime(), [this, dir] { step_picker(dir); });
        return b;
    }
    b->pressed.connect(b->lifetime(), [this, pick] {
        hub::ModePick p = pick;
        // The captured pick still holds GO's 0, so the level is read at press time. With the
        // picker moved from 5 to 7, GO reports 7.
        if (p.kind == hub::ModePickKind::HellGo) p.level = picker_level_;
        if (picked_) picked_(p);
    });
    entries_.push_back({pick, b});
    return b;
}

void RunModePopup::separator() {
    auto* s = add<ColorRect>(Color{1, 1, 1, 0.12}, "Separator");
    s->custom_minimum_size = {300, 1};
    s->size_flags_horizontal = SIZE_SHRINK_CENTER;
    s->mouse_filter = MouseFilter::Ignore;
}

// The level is stepped through `picker_step` with the highest unlocked level, and the label is
// then rewritten from the result so that the two agree.
void RunModePopup::step_picker(int dir) {
    // The arrows only change the label; GO picks.
    picker_level_ = hub::picker_step(picker_level_, dir, hell_max_);
    if (Label* l = picker_lbl_.get()) l->text = hell_name_(picker_level_);
}

// The level counts only for grid buttons: a `HellGrid` pick of 3 finds the button for 3 alone,
// while a `HellGo` pick of 7 finds GO although its stored level is 0. Null when nothing matches.
Button* RunModePopup::button_for(const hub::ModePick& pick) const {
    for (const Entry& e : entries_)
        if (e.pick.kind == pick.kind &&
            (pick.kind != hub::ModePickKind::HellGrid || e.pick.level == pick.level))
            return e.button.get();
    return nullptr;
}

// ---------------------------------------------------------------------------------------------

void HubScreen::_show_sim_mode_popup() {
    VBoxContainer* col = _make_popup(t("SIM_MODE_TITLE"));
    auto* content = col->add<RunModePopup>(
        hub::RunModeSelection::of(save_), hub::ModeUnlocks::of(save_), ui_,
        [this](const std::string& k) { return t(k); },
        [this](int64_t level) { return hell_name(level); },
        [this](const hub::ModePick& p) { _pick_mode(p); });
    (void)content;
    _add_popup_close(col);
}

// The pick is applied to the selection as it stands in the save now, not to the one the popup was
// built from. Storing comes before saving and before the toggle is restyled, since both work from
// the save.
void HubScreen::_pick_mode(const hub::ModePick& pick) {
    hub::apply_pick(hub::RunModeSelection::of(save_), pick).store(save_);
    save_.save_data();  // a pick survives a closed app
    _update_sim_toggle_style();
    _close_popup();
}

void HubScreen::_direct_ascension_switch() {
    // The switch ends a saved run; with one, the player is asked first.
    if (save_.has_run_save()) {
        VBoxContainer* col = _make_popup(t("RESUME_CONFIRM_TITLE"));
        popup_label(col, t("ASCENSION_SWITCH_CONFIRM"), 16, 300);
        auto* row = col->add<HBoxContainer>("Buttons");
        row->separation = 16;
        row->alignment = BoxAlignment::Center;
        row->mouse_filter = MouseFilter::Ignore;
        for (const char* key : {"YES", "NO"}) {
            auto b = ui_->make_button(t(key), {140, 44}, 14);
            b->set_name(std::string(key) + "Btn");
            b->focus_mode = FocusMode::All;
            auto* btn = static_cast<Button*>(row->add_child(std::move(b)));
            // Worked out per button and captured by value, so each handler keeps its own answer
            // after the loop's `key` is gone.
            const bool yes = std::string(key) == "YES";
            btn->pressed.connect(btn->lifetime(), [this, yes] {
                // Closed first for either answer; YES then leaves this scene through
                // `switch_ascension_now`, so nothing should be left to do after it.
                _close_popup();
                if (yes) switch_ascension_now();
            });
        }
        return;
    }
    switch_ascension_now();
}

// Carries out the switch without asking, so callers must have dealt with a saved run first. The
// save changes profile before anything else, then the backend's cached state is dropped and its
// profile updated, and the scene change comes last so that the new scene starts from the finished
// state.
void HubScreen::switch_ascension_now() {
    save_.switch_ascension_mode();
    gm_.player_level = 1;
    if (firebase_) {
        // The old profile's league state is not the new one's.
        firebase_->_cached_pool_rankings.clear();
        // Clearing the list alone would not do: with the ready flags still up, the old profile's
        // rankings would go on counting as loaded.
        firebase_->_cached_pool_rankings_ready = false;
        firebase_->_cached_global_ready = false;
        firebase_->_cached_ls_ready = false;
        firebase_->_resolving_yesterday = false;
        firebase_->_pool_score_exists = false;
        firebase_->_update_profile();
        firebase_->check_yesterday_pool();
    }
    gm_.update_derived_stats();
    if (SceneTree* t = tree()) t->change_scene(SCENE_PATH);
}

void HubScreen::_show_skin_popup() {
    VBoxContainer* col = _make_popup(t("ASCENSION_SKIN_TITLE"));
    auto* row = col->add<HBoxContainer>("Skins");
    row->separation = 10;
    row->alignment = BoxAlignment::Center;
    row->mouse_filter = MouseFilter::Ignore;
    const char* keys[] = {"SKIN_BASE", "SKIN_BLACK_CENTER", "SKIN_WHITE_CENTER"};
    // The index is the value stored in the save, so the order of `keys` is part of the saved data:
    // moving an entry would change what an existing save shows as chosen.
    for (int64_t skin = 0; skin < 3; ++skin) {
        auto b = ui_->make_button(t(keys[skin]), {100, 44}, 11);
        b->set_name("Skin" + std::to_string(skin));
        b->focus_mode = FocusMode::All;
        auto* btn = static_cast<Button*>(row->add_child(std::move(b)));
        if (skin == save_.ascension_entity_skin) _highlight_button(btn);
        btn->pressed.connect(btn->lifetime(), [this, skin] { _pick_skin(skin); });
    }
    _add_popup_close(col);
}

// Writes the choice to disk before closing. The value comes from the loop in `_show_skin_popup`,
// so it lies between 0 and 2; no range check is made here.
void HubScreen::_pick_skin(int64_t skin) {
    save_.ascension_entity_skin = skin;
    save_.save_data();
    _close_popup();
}

}  // namespace velk
