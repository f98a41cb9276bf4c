#include "hud/hud.h"

#include <algorithm>
#include <cmath>

#include "engine/clock.h"
#include "engine/media/display.h"
#include "engine/media/input.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "engine/ui/gui.h"
#include "hud/attack_choice_screen.h"
#include "hud/attack_slots.h"
#include "hud/dps_screen.h"
#include "hud/end_screen.h"
#include "hud/final_cinematic.h"
#include "hud/hud_effects.h"
#include "hud/story_overlay.h"
#include "menus/character_screen.h"
#include "menus/dps_meter.h"
#include "menus/menu_host.h"
#include "menus/progression_menus.h"
#include "menus/shop_menu.h"
#include "hud/tier_bonus_screen.h"
#include "online/speedrun.h"
#include "profile/save_manager.h"
#include "rules/bosses.h"
#include "rules/game_manager.h"
#include "run/player.h"
#include "text/text_fill.h"
#include "text/tr.h"
#include "ui/audio_manager.h"
#include "ui/joystick.h"
#include "ui/pad_input.h"
#include "ui/ui_utils.h"

namespace velk {

namespace {
constexpr const char* HUB_SCENE_PATH = "scenes/title_screen";

Label* make_label(Control* parent, const std::string& name, double size, Color color, int outline) {
    auto* l = parent->add<Label>("", name);
    l->font_size = size;
    l->font_color = color;
    l->outline_size = outline;
    l->mouse_filter = MouseFilter::Ignore;
    return l;
}

std::pair<int, int> device_local_time(Services& s) {
    const DateTime d = s.clock().local();
    return {d.hour, d.minute};
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// The attack row's kept slots and badge

namespace {
std::unique_ptr<TextureRect> slot_icon(double half) {
    auto icon = std::make_unique<TextureRect>(Texture{}, "Icon");
    icon->mouse_filter = MouseFilter::Ignore;
    icon->expand = true;
    place_control(icon.get(), 0.5, 0.5, 0.5, 0.5, -half, -half, half, half);
    return icon;
}
}  // namespace

// A circle of `size` with a fill and an optional border, drawn by style box.
AttackSlot::AttackSlot(double size)
    : Panel("Slot"), icon(slot_icon(20)), op_ring(make_op_daily_ring(size)) {
    custom_minimum_size = {size, size};
    style = UIUtils::flat_box({1, 1, 1, 0.35}, size / 2);
    mouse_filter = MouseFilter::Ignore;
    attack_id.reserve(31);  // the longest attack id, refilled without allocating
    // The child list gets its room for both parts now: showing them later allocates nothing.
    icon.set_shown(*this, true, 0);
    op_ring.set_shown(*this, true, 1);
    icon.set_shown(*this, false, 0);
    op_ring.set_shown(*this, false, 0);
}

FusionBadge::FusionBadge(Hud& hud) : Panel("FusionSlotBadge"), icon(slot_icon(10)) {
    mouse_filter = MouseFilter::Stop;
    parked_id.reserve(31);
    auto x = std::make_unique<Label>("", "Cross");
    x->font_size = 13;
    x->font_color = {0.05, 0.05, 0.05, 1};
    x->outline_size = 0;
    x->mouse_filter = MouseFilter::Ignore;
    x->text = "\u2715";
    x->horizontal_alignment = HAlign::Center;
    x->vertical_alignment = VAlign::Center;
    x->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    cross = KeptPart<Label>(std::move(x));
    icon.set_shown(*this, true, 0);
    cross.set_shown(*this, true, 1);
    icon.set_shown(*this, false, 0);
    cross.set_shown(*this, false, 0);
    gui_input.connect(life_, [&hud](const InputEvent& ev) {
        if (ev.type != InputEvent::Type::Touch || !ev.pressed) return;
        ev.set_handled();
        hud.gm_ref().toggle_fusion_slot();
        hud._refresh_fusion_slot_badge();
    });
}

Hud::Hud(Services& services)
    : RunHud(services), save_(services.get<SaveManager>()), tr_(services.find<Tr>()),
      ui_(services.find<UIUtils>()), images_(services.find<Images>()),
      screens_(true, [this] { return tree(); }),
      menus_(std::make_unique<MenuHost>(*this, screens_, services.find<AudioManager>())) {
    connect_menu_host();
    connect_purchase_popups();
    _icon_path.reserve(64);
    _bursts.reserve(4);
    add_burst();
    // The list of shown loot popups gets its room now, not at the run's first drop.
    loot_popups.reserve(_loot_pool.size() + 1);
    local_time = [this] { return device_local_time(services_); };
    // The choice screens take the offers; tests that pick themselves turn the stand-in on.
    auto_pick = false;
    // ---- Cinematic, story and damage meter
    story_ = std::make_unique<StoryDialogue>(
        *this, [this] { return game_over_overlay().valid() || game_over_shown(); });
    dps_factory = [&services] { return std::make_unique<DpsPanel>(services); };
    // ---- The progression menus built so far, and the exchange popup they ask for
    set_menu_factory(MENU_ENDERGY, [&services] { return make_endergy_menu(services); });
    set_menu_factory(MENU_ABSOLUTE, [&services] { return make_absolute_menu(services); });
    endergy_purchase_factory = [&services] { return make_endergy_purchase_popup(services); };
    // ---- The shop and the character screen
    set_menu_factory(MENU_SHOP, [&services] { return std::make_unique<ShopMenu>(services); });
    set_menu_factory(MENU_ENTITY,
                     [&services] { return std::make_unique<CharacterScreen>(services); });
}

Hud::~Hud() = default;

GameManager& Hud::gm_ref() { return gm_; }

std::string Hud::t(const std::string& key) const { return tr_ ? tr_->t(key) : key; }
std::string_view Hud::_lang() const { return tr_ ? std::string_view(tr_->lang()) : std::string_view(); }

// ---------------------------------------------------------------------------------------------
// Start-up

void Hud::_ready() {
    // 1. Runs while the game is paused (set by the base); 2. the pad steers the figure while
    // the run is live.
    start_log.push_back("process_always");
    if (auto* pad = services_.find<PadInput>()) pad->set_gameplay_scene(this);
    start_log.push_back("gameplay_scene");
    build_layout();  // the named widgets the scene file would hold
    connect_first_block();
    start_log.push_back("signals_1_26");
    start_log.push_back("sidebar_panels");
    place_for_width();
    start_log.push_back("wide_layout");
    start_log.push_back("text_styles");
    // ---- Abilities, routing, controls and last stand: steps 7 to 9
    _build_reality_label();
    start_log.push_back("reality_label");
    if (save_.speedrun_active) {
        if (_reality_label) _reality_label->show();
        _update_speedrun_hud();
        if (auto* sr = services_.find<Speedrun>())
            sr->time_up.connect(life_, [this] { _on_speedrun_time_up(); });
    }
    start_log.push_back("speedrun");
    _apply_safe_area_offset();
    start_log.push_back("safe_area");
    _update_attack_slots();
    _update_endergy();
    start_log.push_back("bottom_band");
    // The run scene resets the run after the HUD is ready: the slots are built again from the
    // new run's attacks, not the previous run's.
    if (SceneTree* t = tree()) t->call_deferred([ref = NodeRef<Hud>(this)] {
            if (Hud* h = ref.get()) {
                h->_update_attack_slots();
                h->_update_all();
                // The endergy popups' tags, made for the new run before its first boss falls.
                h->_loot_tags();
            }
        });
    start_log.push_back("update_all_deferred");
    // ---- Abilities, routing, controls and last stand: step 12
    _build_dash_cd_bar();
    _build_hold_cd_bar();
    _build_freeze_cd_bar();
    _build_hold_freeze_buttons();
    _clock_label = make_label(base_control, "Clock", 18, {1, 1, 1, 1}, 3);
    _clock_label->set_visible(save_.show_clock);
    start_log.push_back("ability_bars_clock");
    connect_second_block();
    start_log.push_back("signals_27_36");
    // ---- Sets, popups and shop prompts
    ready_sets_and_popups();
    if (save_.last_stand_mode) {
        _setup_last_stand_hud();  // ---- Abilities, routing, controls and last stand
        gm_.last_stand_absolute_awarded.connect(life_, [this](double a) { _on_absolute_awarded(a); });
        gm_.last_stand_wave_complete.connect(life_, [this](int64_t) { _update_bestiary(); });
        gm_.last_stand_singularity_started.connect(life_, [this] { _update_tier(); });
        gm_.last_stand_singularity_ended.connect(life_, [this] {
            _update_bestiary();
            _update_tier();
        });
        start_log.push_back("last_stand");
    }
    // The run's one router: every event, before the lists (which listen after the routers) and
    // the controls. The figure's own listener only notes which device moved last.
    if (const Input* in = services_.find<Input>())
        const_cast<Input*>(in)->input_event.connect(life_, [this](const InputEvent& ev) { on_input(ev); });
    // Offers open the choice screens. With `auto_pick` (tests and tools) the first choice of every
    // offer is taken at the end of the frame that offered it instead; the tier bonus goes through
    // the pick.
    gm_.attack_choice_needed.connect(life_, [this](const std::vector<std::string>& choices) {
        if (!auto_pick && choice_screens && !choices.empty()) show_attack_choice(*this, choices);
        if (!auto_pick || choices.empty()) return;
        const std::string pick = choices.front();
        if (SceneTree* t = tree())
            t->call_deferred([ref = NodeRef<Hud>(this), pick] {
                if (Hud* h = ref.get(); h && !h->gm_.is_dead) h->gm_.unlock_attack(pick);
            });
    });
    gm_.tier_bonus_choices.connect(life_, [this](const std::vector<TierBonusOffer>& offer) {
        if (!auto_pick && choice_screens && !offer.empty()) show_tier_bonus_choice(*this, offer);
        if (!auto_pick || offer.empty()) return;
        // Taken once the frame's steps are done, from kept members: the pick allocates nothing.
        _auto_bonus_id.assign(offer.front().id.view());
        _auto_bonus_rarity = offer.front().rarity_or(0);
        _auto_bonus_pending = true;
    });
    // The stand-in's pick listens from the start, so that the run's first offer connects nothing.
    if (SceneTree* t = tree())
        t->process_frame.connect(life_, [this] {
            if (!_auto_bonus_pending) return;
            _auto_bonus_pending = false;
            if (gm_.waiting_for_tier_bonus && !gm_.is_dead)
                _on_tier_bonus_clicked(_auto_bonus_id, _auto_bonus_rarity);
        });
}

void Hud::build_layout() {
    const double safe = std::floor(save_.safe_area_offset);
    auto base = std::make_unique<Control>("Base");
    base->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    base->mouse_filter = MouseFilter::Ignore;
    base_control = static_cast<Control*>(add_child(std::move(base)));
    // The floating joystick sees only the touches that no HUD control took.
    if (Input* in = services_.find<Input>()) {
        joystick = add<VirtualJoystick>(*in, save_, services_.clock());
        joystick->mouse_filter = MouseFilter::Ignore;
        joystick->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    }

    // Top row: the tier bar with its caption, then level, hit points, matter and endergy.
    tier_bar = base_control->add<ProgressBar>("TierBar");
    tier_bar->max_value = 1.0;
    tier_bar->style_background = UIUtils::flat_box({0.05, 0.05, 0.08, 0.75}, 5, 1, {1, 1, 1, 0.15});
    tier_bar->style_fill = UIUtils::flat_box(UIUtils::YELLOW, 5);
    tier_bar->mouse_filter = MouseFilter::Ignore;
    place_control(tier_bar, 0, 0, 1, 0, 10, 8 + safe, -10, 30 + safe);
    tier_label = make_label(base_control, "TierLabel", 17, {1, 1, 1, 1}, 4);
    place_control(tier_label, 0, 0, 0, 0, 45, 8 + safe, 445, 30 + safe);
    tier_label->vertical_alignment = VAlign::Center;
    tier_label->clip_text = true;
    // Room for the longest caption (a boss's name in any language): a boss's arrival makes none.
    tier_label->text.reserve(128);
    _tier_caption.reserve(128);

    level_label = make_label(base_control, "LevelLabel", 18, UIUtils::YELLOW, 3);
    place_control(level_label, 0, 0, 0, 0, 12, 40 + safe, 120, 62 + safe);

    hp_bar = base_control->add<ProgressBar>("HPBar");
    hp_bar->max_value = 1.0;
    hp_bar->style_background = UIUtils::flat_box({0.1, 0.02, 0.02, 0.8}, 4, 1, {0, 0, 0, 0.8});
    hp_bar->style_fill = UIUtils::flat_box({0.86, 0.16, 0.16, 1}, 4);
    hp_bar->mouse_filter = MouseFilter::Ignore;
    place_control(hp_bar, 0, 0, 0, 0, 10, 66 + safe, 200, 84 + safe);
    hp_bar_label = make_label(base_control, "HPLabel", 13, {1, 1, 1, 1}, 3);
    hp_bar_label->text.reserve(48);
    hp_bar_label->horizontal_alignment = HAlign::Center;
    hp_bar_label->vertical_alignment = VAlign::Center;
    place_control(hp_bar_label, 0, 0, 0, 0, 10, 66 + safe, 200, 84 + safe);

    gold_label = make_label(base_control, "GoldLabel", 16, {1, 1, 1, 1}, 3);
    endergy_label = make_label(base_control, "EndergyLabel", 16, UIUtils::YELLOW, 3);
    // Room for the counter's longest text: the first gain (a boss's) makes none.
    endergy_label->text.reserve(64);

    // Sidebars: one dark translucent rounded panel each, clipping their lists.
    auto make_side = [&](const std::string& name, const std::string& list) {
        auto* panel = base_control->add<PanelContainer>(name);
        panel->style = UIUtils::flat_box({0.03, 0.03, 0.06, 0.6}, 8);
        panel->style.set_content_margin_all(6);
        panel->mouse_filter = MouseFilter::Ignore;
        panel->set_clip_contents(true);
        auto* col = panel->add<VBoxContainer>(list);
        col->separation = 4;
        col->mouse_filter = MouseFilter::Ignore;
        return std::pair<Control*, VBoxContainer*>{panel, col};
    };
    std::tie(bestiary_panel, bestiary_container) = make_side("BestiaryPanel", "BestiaryContainer");
    std::tie(bestiary_panel_prev, bestiary_container_prev) =
        make_side("BestiaryPanelPrev", "BestiaryContainerPrev");
    bestiary_panel->hide();
    bestiary_panel_prev->hide();

    // Bottom band: the stats line (its span is set by `_update_stats`).
    stats_label = make_label(base_control, "StatsLabel", 16, {0.85, 0.85, 0.85, 1}, 3);
    stats_label->text.reserve(256);  // its longest line: a pick's refresh makes none
    stats_label->horizontal_alignment = HAlign::Center;
    place_control(stats_label, 0, 1, 1, 1, 10, -56, -10, -38);
    if (save_.show_damage_info) {
        _damage_info_label = make_label(base_control, "DamageInfo", 18, {1, 1, 1, 1}, 3);
        _damage_info_label->text.reserve(96);
        _damage_info_label->horizontal_alignment = HAlign::Center;
        place_control(_damage_info_label, 0.5, 1, 0.5, 1, -180, -224, 180, -198);
    }
    _attack_slots_container = base_control->add<HBoxContainer>("AttackSlots");
    _attack_slots_container->separation = SLOT_GAP;
    _attack_slots_container->mouse_filter = MouseFilter::Ignore;

}

// The wide layout and the sidebars follow the visible width.
void Hud::place_for_width() {
    const double safe = std::floor(save_.safe_area_offset);
    const Gui* gui = services_.find<Gui>();
    const double w = gui ? gui->visible_size().x : DESIGN_WIDTH;
    last_visible_w_ = w;
    const bool wide = ui_ && ui_->is_wide_layout();
    if (wide) {
        place_control(gold_label, 0, 0, 0.5, 0, 12, 90 + safe, -4, 110 + safe);
        place_control(endergy_label, 0.5, 0, 1, 0, 4, 90 + safe, -12, 110 + safe);
        endergy_label->horizontal_alignment = HAlign::Left;
        place_control(bestiary_panel, 0, 0, 0.25, 0, 6, 150 + safe, 0, 150 + safe);
        place_control(bestiary_panel_prev, 0.75, 0, 1, 0, 0, 150 + safe, -6, 150 + safe);
    } else {
        place_control(gold_label, 0, 0, 0, 0, 12, 90 + safe, 260, 110 + safe);
        place_control(endergy_label, 0, 0, 0, 0, 12, 112 + safe, 260, 132 + safe);
        const double side = std::clamp(w * 0.34, 150.0, 240.0);
        place_control(bestiary_panel, 0, 0, 0, 0, 6, 150 + safe, 6 + side, 150 + safe);
        place_control(bestiary_panel_prev, 1, 0, 1, 0, -6 - side, 150 + safe, -6, 150 + safe);
    }
}

void Hud::connect_first_block() {
    GameManager& g = gm_;
    g.stats_changed.connect(life_, [this] {                                        // 1
        _update_stats();
        _stats_shown_since_level_up = true;
    });
    if (SceneTree* t = services_.tree())
        t->process_frame.connect(life_, [this] {
            if (!_level_refresh_pending) return;
            _level_refresh_pending = false;
            _update_level();
            _update_tier();
            _update_gold();
            if (!_stats_shown_since_level_up) _update_stats();
        });
    g.run_counters_changed.connect(life_, [this] { _on_run_counters_changed(); });  // 2
    g.xp_changed.connect(life_, [this] { _update_level(); });                      // 3
    g.level_up.connect(life_, [this] { _on_level_up(); });                         // 4
    g.kills_changed.connect(life_, [this] { _update_tier(); });                    // 5
    g.glitch_phase_started.connect(life_, [this] { _update_tier(); });             // 6
    g.glitch_phase_started.connect(life_, [this] { _update_bestiary(); });         // 7
    g.within_phase_started.connect(life_, [this] {                                 // 8
        _bestiary_last_tier = -1;
        _update_bestiary();
    });
    g.elite_mob_spawned.connect(life_, [this] { _on_elite_mob_spawned(); });       // 9
    g.elite_mob_killed.connect(life_, [this] { _on_elite_mob_killed(); });         // 10
    g.glitch_wave_advanced.connect(life_, [this](int64_t) { _update_tier(); });    // 11
    g.tier_advanced.connect(life_, [this](int64_t t) { _on_tier_advanced(t); });   // 12
    g.gold_changed.connect(life_, [this] { _update_gold(); });                     // 13
    // 14 and 16: the choice screens (the stand-in's first-choice pick until they come).
    g.attack_chosen.connect(life_, [this] { _update_attack_slots(); });            // 15
    // 17 to 19, 24 and 26: the popups connect in `ready_sets_and_popups` (hud_popups.cpp).
    g.boss_defeated.connect(life_, [this] { _on_boss_defeated(); });               // 20
    g.deus_cinematic_started.connect(life_, [this] { _on_deus_cinematic(); });     // 21
    g.within_phase_started.connect(life_, [this] { _on_within_phase_started(); }); // 22
    g.boss_killed_visual.connect(life_, [this] { _on_boss_killed_visual(); });     // 23
    g.boss_ability_unlocked.connect(life_, [this](const std::string& a, const std::string& b) {
        _on_ability_unlocked_nav(a, b);                                            // 25
    });
}

void Hud::connect_second_block() {
    GameManager& g = gm_;
    g.endergy_changed.connect(life_, [this] { _update_endergy(); });               // 27
    // The popups and toasts of this block come later.
    g.storyteller_dialogue_requested.connect(life_, [this](int64_t hell) {
        _show_storyteller_dialogue(hell);
    });
    g.storyteller_final_dialogue_requested.connect(life_, [this] { _show_storyteller_final(); });
    g.metacoins_gained.connect(life_, [this](int64_t amount) {                     // 29
        show_pickup_bonus(fill(t("METACOIN_GAIN_FMT"), {amount}));
    });
    g.special_event_started.connect(life_, [this] { _on_special_event_seen(); });  // 32
    g.special_event_started.connect(life_, [this] { _update_tier(); });            // 33
    g.special_event_started.connect(life_, [this] {                                // 34
        _bestiary_last_tier = -1;
        _update_bestiary();
    });
    g.special_event_ended.connect(life_, [this] { _update_tier(); });              // 35
    g.special_event_ended.connect(life_, [this] {                                  // 36
        _bestiary_last_tier = -1;
        _update_bestiary();
    });
}

// ---------------------------------------------------------------------------------------------
// Frame polling

void Hud::_process([[maybe_unused]] double dt) {
    // A screen freed without its pop lets the run go on as its pop would have.
    screens_.settle();
    const Gui* gui = services_.find<Gui>();
    if (gui && gui->visible_size().x != last_visible_w_) place_for_width();
    // The creature sidebars would show through a choice screen's title and buttons: they fade
    // out while one stands.
    const bool choice = tier_bonus_overlay().valid() || attack_choice_overlay().valid();
    for (Control* side : {bestiary_panel, bestiary_panel_prev})
        if (side) side->modulate.a = choice ? 0.0 : 1.0;
    // The tier-bonus screen's Information button stands where the matter and endergy amounts are.
    const TierBonusScreen* tier = tier_bonus_overlay().get();
    const bool info = tier && tier->info_button.valid();
    for (Control* amount : {static_cast<Control*>(gold_label), static_cast<Control*>(endergy_label)})
        if (amount) amount->modulate.a = info ? 0.0 : 1.0;
    // ---- Abilities, routing, controls and last stand: frame steps 1 to 5
    _update_speedrun_hud();
    _update_dash_cd_bar();
    _update_hold_cd_bar();
    _update_freeze_cd_bar();
    _update_hold_freeze_buttons();
    _update_clock();
    if (EndScreen* es = end_screen()) es->process_countup(dt);
    _update_edge_buttons();
    if (Button* ev = _nav_event_btn.get()) {
        ev->set_visible(!_is_any_screen_open());
        if (Control* s = _event_btn_strike.get()) s->set_visible(save_.events_disabled);
    }
    _sync_nav_focus();
}

// The menu bar stands above the choice and end screens for a finger or the mouse, but the
// screen's backdrop covers it for the pad's focus: a step off a card or the MENU button would
// land on buttons that the screen answers for.
void Hud::_sync_nav_focus() {
    const bool screen = tier_bonus_overlay().valid() || attack_choice_overlay().valid() ||
                        game_over_overlay().valid();
    const bool covered = screen && _get_active_menu() < 0 && !dps_overlay().valid();
    const FocusMode mode = covered ? FocusMode::None : FocusMode::All;
    Gui* gui = services_.find<Gui>();
    for (NodeRef<Button>* ref : {&_nav_entity_btn, &_nav_velk_btn, &_nav_endergy_btn,
                                 &_nav_absolute_btn, &_nav_dps_btn, &_nav_event_btn}) {
        Button* b = ref->get();
        if (!b || b->focus_mode == mode) continue;
        b->focus_mode = mode;
        if (covered && gui && gui->focus_owner() == b) gui->release_focus();
    }
}

bool Hud::_is_any_screen_open() const {
    return game_over_overlay().valid() || _endergy_overlay().valid() ||
           _absolute_overlay().valid() || dps_overlay().valid() || quest_overlay().valid() ||
           fusion_overlay().valid() || character_screen().valid();
}

void Hud::_update_clock() {
    if (!_clock_label) return;
    const bool on = save_.show_clock && !game_over_overlay().valid() && !tier_bonus_overlay().valid() &&
                    !attack_choice_overlay().valid();
    _clock_label->set_visible(on);
    if (!on) return;
    // Clear above the EVENT button when the run, as reset or restored, offers it.
    const double top = _event_btn_available() ? std::floor(28 * NAV_BTN_SCALE) + 8 + 28 : 32;
    place_control(_clock_label, 0, 1, 0, 1, 10, -top, 120, -top + 24);
    const auto [h, m] = local_time();
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", h, m);
    _clock_label->text = buf;
}

// ---------------------------------------------------------------------------------------------
// Tier bar and level texts

void Hud::_update_all() {
    if (!_first_refresh_done) {
        _first_refresh_done = true;
        _prev_level = gm_.player_level;
        _prev_gold = gm_.gold;
    }
    _update_level();
    _update_tier();
    _update_gold();
    _update_stats();
}

void Hud::_update_level() {
    const std::string level = GameManager::fmt_level(gm_.player_level);
    // Filled in place: a burst of level-ups changes it many times a second.
    if (_level_shown.changed(level, _lang()))
        fill_into(level_label->text, tr_text(tr_, "LV_FMT"), {level});
}

void Hud::_update_tier() {
    const GameManager& g = gm_;
    double value = std::clamp(g.get_tier_progress(), 0.0, 1.0);
    // Made again on every kill and every hit on a boss: the caption is filled in its kept room
    // from the table's texts as views.
    std::string& caption = _tier_caption;
    caption.clear();
    bool normal = false;
    if (g.in_last_stand && g.in_singularity) {
        caption = tr_text(tr_, "SINGULARITY");
        if (!g.singularity_name.empty()) {
            caption += " \"";
            caption += g.singularity_name;
            caption += '"';
        }
    } else if (g.in_last_stand) {
        fill_into(caption, tr_text(tr_, g.get_stand_wave_key()), {g.last_stand_wave});
    } else if (g.in_within_phase) {
        fill_into(caption, tr_text(tr_, "WITHIN_TIER_FMT"), {g.within_wave});
    } else if (g.in_special_event && g.is_faille_mode) {
        caption = tr_text(tr_, "REALITY_GLITCHED_4");
        caption += ' ';
        caption += tr_text(tr_, g._get_faille_data(g.current_faille_type).name_key);
    } else if (g.in_special_event) {
        caption = save_.simulations_completed >= 4 ? tr_text(tr_, "REALITY_GLITCHED_4")
                                                   : tr_text(tr_, "SPECIAL_EVENT_GLITCH");
        std::string_view variant = "8-bits";
        if (g.special_event_rare_name == "16-bits") variant = "16-bits";
        else if (g.special_event_rare_name == "Encoded Matrix") variant = tr_text(tr_, "GLITCH_MATRICIEL");
        caption += ' ';
        caption += variant;
    } else if (g.in_glitch_phase) {
        fill_into(caption, tr_text(tr_, "GLITCH_FMT"), {g.glitch_wave});
    } else if (g.boss_active) {
        std::string_view name = g.storyteller_boss_active
                                    ? STORYTELLER_BOSS_NAME
                                    : boss_name_for(g.current_max_tier, int64_t(g.chosen_path));
        name = name.empty() ? std::string_view("BOSS") : (tr_ ? tr_->mob_text(name) : name);
        fill_into(caption, tr_text(tr_, "BOSS_FMT"), {name});
        value = std::clamp(g.boss_current_hp / std::max(1.0, g.boss_max_hp), 0.0, 1.0);
    } else {
        normal = true;
    }
    if (!normal) {
        _tier_shown.forget();
        if (tier_label->text != caption) tier_label->text = caption;
    } else if (_tier_shown.changed(std::to_string(g.current_max_tier), _lang())) {
        fill_into(tier_label->text, tr_text(tr_, "TIER_FMT"), {g.current_max_tier});
    }
    tier_bar->value = value;
    if (normal) {
        const double progress = g.get_tier_progress();
        if (progress >= 1.0 && !_bar_was_full) {
            _bar_was_full = true;
            _spawn_bar_particles();
        } else if (progress < 1.0) {
            _bar_was_full = false;
        }
    }
}

void Hud::_on_tier_advanced(int64_t) {
    _active_elite_mob.reset();
    _update_tier();
    _update_bestiary();
    if (_boss_particles_done) _boss_particles_done = false;
    else _spawn_bar_particles();
}

void Hud::_on_boss_defeated() {
    _update_tier();
    _update_bestiary();
}

void Hud::_on_boss_killed_visual() {
    _boss_particles_done = true;
    _spawn_bar_particles();
}

void Hud::_spawn_bar_particles() {
    ++bursts_played;
    const Rect r = tier_bar->global_rect();
    // A finished burst starts again; one more is made only while every kept one still plays.
    KeptPart<BarBurstFx>* kept = nullptr;
    for (auto& b : _bursts)
        if (!b->playing()) {
            kept = &b;
            break;
        }
    if (!kept) kept = &add_burst();
    BarBurstFx& fx = *kept->get();
    fx.bar_width = r.size.x > 0 ? r.size.x : 300.0;
    fx.bar_height = r.size.y > 0 ? r.size.y : 12.0;
    fx.start({r.position.x, r.position.y + r.size.y * 0.5}, uint32_t(bursts_played * 7919));
    kept->set_shown(*this, true, child_count());
}

KeptPart<BarBurstFx>& Hud::add_burst() {
    KeptPart<BarBurstFx>& b = _bursts.emplace_back(std::make_unique<BarBurstFx>());
    BarBurstFx* fx = b.get();
    // Out of the tree at its end, as a burst that freed itself; kept for the next one.
    fx->finished = [this, fx] {
        for (auto& k : _bursts)
            if (k.get() == fx) k.set_shown(*this, false, 0);
    };
    return b;
}

void Hud::_on_level_up() {
    const int64_t gained = gm_.player_level - _prev_level;
    _prev_level = gm_.player_level;
    // One text, kept: level-ups in a burst would stack their texts on one spot, so the newest
    // takes the place.
    Node* where = nullptr;
    Vec2 at;
    if (save_.hud_level_up) {
        where = this;
        const Rect r = level_label->global_rect();
        const double w = level_label->fonts() && level_label->fonts()->available()
                             ? level_label->fonts()->width(level_label->text, level_label->font_size)
                             : r.size.x;
        at = {r.position.x + w + 5, r.position.y + r.size.y * 0.75 + 4};
    } else if (CanvasItem* p = player_.get(); p && p->parent()) {
        where = p->parent();
        at = p->position + Vec2{0, -40};
    }
    FloatingText* text = _level_text.get();
    if (text && (text->parent() != where || text->is_queued_for_deletion())) {
        text->queue_free();
        text = nullptr;
    }
    if (where) {
        if (!text) {
            auto made = std::make_unique<FloatingText>();
            text = made.get();
            where->add_child(std::move(made));
            _level_text = text;
        }
        fill_into(text->text, tr_text(tr_, "LEVEL_UP_FMT"), {GameManager::fmt_level(gained)});
        text->font_size = save_.hud_level_up ? 20 : 14;
        text->duration = 1.5;
        text->velocity = {0, -30};
        text->position = at;
        text->restart();
    }
    if (!services_.tree() || !_first_refresh_done) {
        _update_all();
        return;
    }
    _level_refresh_pending = true;
    _stats_shown_since_level_up = false;
}

// ---------------------------------------------------------------------------------------------
// Matter, stats line, hit points, endergy

void Hud::_update_gold() {
    if (gm_.in_last_stand) return;
    const double now = std::floor(gm_.gold);
    const double gained = now - std::floor(_prev_gold);
    const std::string shown = GameManager::fmt(now);
    if (_gold_shown.changed(shown, _lang()))
        fill_into(gold_label->text, tr_text(tr_, "MATTER_FMT"), {shown});
    if (Label* l = _nav_gold_lbl.get(); l && l->text != gold_label->text) l->text = gold_label->text;
    if (gained > 0 && _first_refresh_done) _spawn_matter_popup(int64_t(gained));
    _prev_gold = gm_.gold;
    _update_endergy();
}

void Hud::_spawn_matter_popup(int64_t amount) {
    // One popup, kept: kills in a burst add their gains to a young one instead of stacking
    // amounts on one spot.
    MatterPopup* l = _matter_popup.get();
    if (!l) {
        l = static_cast<Control*>(gold_label->parent())->add<MatterPopup>();
        _matter_popup = l;
    }
    const double shown = gold_label->fonts() && gold_label->fonts()->available()
                             ? gold_label->fonts()->width(gold_label->text, gold_label->font_size)
                             : 100.0;
    // Just past the end of the counter's text, drifting right as it fades.
    const double x0 = gold_label->offset_left + std::min(shown, 200.0) + 12;
    place_control(l, gold_label->anchor_left, gold_label->anchor_top, gold_label->anchor_left,
          gold_label->anchor_top, x0, gold_label->offset_top, x0 + 80, gold_label->offset_bottom);
    l->show_gain(amount, x0);
}

void Hud::_update_stats() {
    const GameManager& g = gm_;
    if (stats_label) {
        char buf[256];
        if (save_.hud_advanced_stats) {
            stats_label->font_size = 13;
            place_control(stats_label, 0, 1, 1, 1, 10, -55, -10, -22);
            const std::string proj = std::to_string(std::min<int64_t>(g.projectile_count, 20)) +
                                     (g.projectile_count >= 20 ? " max" : "");
            char res[32], crit[32], aspd[32], size[32];
            std::snprintf(res, sizeof res, "%.0f%%%s", std::min(g.resilience_percent, 90.0),
                          g.resilience_percent >= 90 ? " max" : "");
            const double cap = g.get_crit_cap();
            std::snprintf(crit, sizeof crit, "%.0f%%%s", std::min(g.crit_chance, cap),
                          g.crit_chance >= cap ? " max" : "");
            std::snprintf(aspd, sizeof aspd, "%.0f%%%s", g.attack_speed_percent,
                          g.attack_speed_percent >= 500 ? " max" : "");
            std::snprintf(size, sizeof size, "%.0f%%%s", g.projectile_size * 100.0,
                          g.projectile_size >= 5.0 ? " max" : "");
            std::snprintf(buf, sizeof buf, "DMG %.0f%%  CDMG %.0f%%  PROJ %s  RES %s\nCRIT %s  XP %.0f%%  ASPD %s  SIZE %s",
                          g.damage_percent, g.crit_damage, proj.c_str(), res, crit, 100.0 + g.xp_bonus,
                          aspd, size);
            stats_label->text = buf;
        } else {
            stats_label->font_size = 16;
            place_control(stats_label, 0, 1, 1, 1, 10, -56, -10, -38);
            fill_into(stats_label->text, tr_text(tr_, "STATS_FMT"),
                      {GameManager::fmt(g.atk), GameManager::fmt(g.hp_stat),
                       GameManager::fmt(g.def_stat), GameManager::fmt(g.luck)});
        }
    }
    if (_damage_info_label) {
        const double base = g.get_attack_damage("");
        const double crit = g.crit_damage / 100.0;
        // Made in the label's kept room: the stats change at every pick.
        std::string& text = _damage_info_label->text;
        if (g.crit_chance >= 100) {
            text = "CRIT: ";
            text += GameManager::fmt(base * crit);
            text += "  |  S.CRIT: ";
            text += GameManager::fmt(base * crit * 4);
        } else {
            text = "DMG: ";
            text += GameManager::fmt(base);
            text += "  |  CRIT: ";
            text += GameManager::fmt(base * crit);
        }
    }
    hp_bar->value = g.player_max_hp > 0 ? std::clamp(g.player_current_hp / g.player_max_hp, 0.0, 1.0) : 0.0;
    std::string& hp_text = hp_bar_label->text;  // in its kept room: it follows every hit
    hp_text = GameManager::fmt(std::max(0.0, g.player_current_hp));
    hp_text += " / ";
    hp_text += GameManager::fmt(g.player_max_hp);
}

void Hud::_update_endergy() {
    if (!endergy_label) return;
    if (gm_.in_last_stand || !save_.endergy_ever_collected) {
        endergy_label->hide();
        return;
    }
    const double e = save_.endergy.value();
    const std::string shown = GameManager::fmt(std::floor(e));
    const bool max = e >= SaveManager::ENDERGY_MAX;
    if (_endergy_shown.changed(shown, _lang(), max))
    {
        // Into the label's own text: drops change it in the frame.
        fill_into(endergy_label->text, tr_text(tr_, "ENDERGY_FMT"), {shown});
        if (max) endergy_label->text += " (max)";
    }
    endergy_label->show();
}

// ---------------------------------------------------------------------------------------------
// Attack slots

void Hud::_update_attack_slots() {
    if (!_attack_slots_container) return;
    HBoxContainer& row = *_attack_slots_container;
    const int64_t n = std::max<int64_t>(gm_.get_max_attacks(), 0);
    // A place bought adds a slot; the others are refilled where they stand.
    while (int64_t(row.child_count()) < n) row.add<AttackSlot>(SLOT_SIZE);
    while (int64_t(row.child_count()) > n) row.remove_child(row.child(row.child_count() - 1));
    for (int64_t i = 0; i < n; ++i) {
        auto& slot = *static_cast<AttackSlot*>(row.child(size_t(i)));
        slot.style = UIUtils::flat_box({1, 1, 1, 0.35}, SLOT_SIZE / 2);
        slot.absolute_border = false;
        const bool taken = i < int64_t(gm_.unlocked_attacks.size());
        bool picture = false, ring = false;
        if (taken) {
            const std::string& id = gm_.unlocked_attacks[size_t(i)];
            if (gm_.abs_attack_bonus(i) > 0) {
                slot.style.set_border_width_all(2);
                slot.style.border_color = UIUtils::YELLOW;
                slot.absolute_border = true;
            }
            const AttackRecord* rec = find_attack(id);
            picture = rec && !rec->icon.empty() && images_;
            if (picture && slot.attack_id != id) slot.icon->texture = images_->load(icon_path(rec->icon));
            ring = is_op_daily_attack(gm_, id);
            slot.attack_id.assign(id);
        } else {
            slot.style.bg_color = {0.5, 0.5, 0.5, 0.35};
            slot.attack_id.clear();
        }
        // The picture under the ring, as they were first added.
        slot.icon.set_shown(slot, picture, 0);
        slot.op_ring.set_shown(slot, ring, slot.child_count());
    }
    const double row_w = double(n) * SLOT_SIZE + double(n - 1) * SLOT_GAP;
    place_control(_attack_slots_container, 0.5, 1, 0.5, 1, -row_w / 2, -156, row_w / 2, -112);
    _refresh_fusion_slot_badge();
    _build_nav_bar();
}

const std::string& Hud::icon_path(std::string_view icon) {
    _icon_path.assign("resources/");
    _icon_path += icon;
    _icon_path += ".png";
    return _icon_path;
}

void Hud::_refresh_fusion_slot_badge() {
    FusionBadge* badge = _kept_fusion_badge.get();
    if (!gm_.has_fusion_slot || !_attack_slots_container) {
        if (badge) badge->hide();
        _fusion_slot_badge.reset();
        return;
    }
    if (!badge) {
        badge = base_control->add<FusionBadge>(*this);
        _kept_fusion_badge = badge;
    } else {
        // Over the HUD's later widgets, where a badge made now would stand.
        base_control->move_child(badge, base_control->child_count() - 1);
    }
    badge->show();
    const int64_t n = gm_.get_max_attacks();
    const double row_w = double(n) * SLOT_SIZE + double(n - 1) * SLOT_GAP;
    const double left = row_w / 2 + SLOT_GAP;
    place_control(badge, 0.5, 1, 0.5, 1, left, -167, left + 22, -145);
    const bool parked = !gm_.fusion_slot_attack.empty();
    bool picture = false;
    if (parked) {
        badge->style = UIUtils::flat_box({1, 1, 1, 0.35}, 11);
        if (const AttackRecord* rec = find_attack(gm_.fusion_slot_attack); rec && images_) {
            if (badge->parked_id != gm_.fusion_slot_attack)
                badge->icon->texture = images_->load(icon_path(rec->icon));
            picture = true;
        }
        badge->parked_id.assign(gm_.fusion_slot_attack);
    } else if (gm_.fusion_slot_active) {
        badge->style = UIUtils::flat_box({0.5, 0.5, 0.5, 0.35}, 11);
        badge->parked_id.clear();
    } else {
        badge->style = UIUtils::flat_box({0.35, 0.35, 0.35, 0.45}, 11);
        badge->parked_id.clear();
    }
    badge->icon.set_shown(*badge, picture, 0);
    badge->cross.set_shown(*badge, !gm_.fusion_slot_active, badge->child_count());
    _fusion_slot_badge = badge;
}

void Hud::_on_ability_unlocked_nav(const std::string&, const std::string&) {
    if (save_.endergy_upgrades_unlocked != _nav_built_endergy) _build_nav_bar();
}

void Hud::_on_within_phase_started() {
    if (_reality_label) {
        _reality_label->text = t("WITHIN_LABEL");
        _reality_label->show();
    }
    _update_tier();
}

// ---------------------------------------------------------------------------------------------
// The director's calls

void Hud::set_player_ref(CanvasItem* player) {
    RunHud::set_player_ref(player);
    if (VirtualJoystick* j = joystick.get()) j->set_player(player);
}

void Hud::_cancel_player_touch() {
    // A finger or button that went up while the screen paused the run never reached the figure:
    // without this it would steer on to where the press was.
    Player* p = dynamic_cast<Player*>(player_.get());
    if (!p) return;
    ++touch_cancels;
    p->is_touching = false;
    p->_move_finger = -1;
}

// ---------------------------------------------------------------------------------------------
// Tier-bonus pick

void Hud::_on_tier_bonus_chosen(const std::string& bonus_id, int64_t rarity) {
    TierBonusScreen* screen = tier_bonus_overlay().get();
    if (screen) screen->choice_made = true;
    if (save_.selection_sounds_enabled)
        if (auto* audio = services_.find<AudioManager>()) audio->play_sfx("pickup", 1.0, 0.0);
    gm_.apply_tier_bonus(bonus_id, rarity < 0 ? 0 : rarity);
    if (!screen) {
        _choice_screen_closed();
        return;
    }
    if (Control* c = screen->card_of(bonus_id)) {
        if (SceneTree* tr = tree()) {
            auto tw = tr->create_tween(c);
            NodeRef<Control> cref(c);
            tw->tween_method<double>([cref](double k) {
                    if (Control* p = cref.get()) p->modulate = {k, k, 1.0, 1.0};
                }, 1.0, 1.8, 0.05);
            tw->tween_method<double>([cref](double k) {
                    if (Control* p = cref.get()) p->modulate = {k, k, k < 1.0 ? k : 1.0, 1.0};
                }, 1.8, 1.0, 0.1);
        }
        // Off the stack at once, still pausing: it fades out and goes after the delay.
        screens_.pop(screen, false);
        NodeRef<Control> old(screen);
        if (SceneTree* tr = tree()) {
            auto timer = tr->create_timer(choice_frame::PICK_CLOSE_DELAY, true, true);
            timer->timeout.connect(life_, [this, old] { apply_pick_close(old); });
        }
        return;
    }
    screen->close();
    _choice_screen_closed();
}

void Hud::_on_tier_bonus_clicked(const std::string& bonus_id, int64_t rarity) {
    TierBonusScreen* s = tier_bonus_overlay().get();
    // Without a screen, only an offer still open takes a pick: a second tap while the picked
    // screen fades out (it left the stack) is ignored.
    if (!s && !gm_.waiting_for_tier_bonus) return;
    if (s && s->choice_made) return;
    if (s && s->ban_mode) {
        gm_.ban_tier_bonus(bonus_id);
        return;
    }
    _on_tier_bonus_chosen(bonus_id, rarity);
}

void Hud::_choice_screen_closed() {
    _cancel_player_touch();
    _unpause_by_rule(Closing::Keeper);
}

void Hud::apply_pick_close(NodeRef<Control> old_screen) {
    if (Control* o = old_screen.get()) o->queue_free();
    _choice_screen_closed();
}

void register_run_hud(Services& services) {
    services.add<RunHudFactory>(std::make_unique<RunHudFactory>(
        [](Services& s) -> std::unique_ptr<RunHud> { return std::make_unique<Hud>(s); }));
}

// ---------------------------------------------------------------------------------------------
// ---- Cinematic, story and damage meter

void Hud::_show_storyteller_dialogue(int64_t hell) { story_->_show_storyteller_dialogue(hell); }
void Hud::_show_storyteller_final() { story_->_show_storyteller_final(); }
void Hud::_story_advance() { story_->_story_advance(); }

void Hud::_on_deus_cinematic() {
    if (cinematic()) return;  // one cinematic at a time
    auto* c = add<FinalCinematic>(*this, [this](bool on) {
        for (Control* w : {base_control, bestiary_panel, bestiary_panel_prev})
            if (w) w->set_visible(on);
    });
    screens_.push(c);
    c->_on_deus_cinematic();
}

FinalCinematic* Hud::cinematic() const { return screens_.find<FinalCinematic>(); }

}  // namespace velk
