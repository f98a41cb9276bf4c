#pragma once
// The run's HUD: the scene's `UI` layer over the field. It starts before the director resets or
// restores the run, follows the rules' signals, polls a few display states once per frame (also
// while paused), routes the in-run menus one at a time under the run's pause rule, and lists the
// creatures met now in two sidebars.
//
// Screens that other code builds attach here:
//  - menus: `set_menu_factory(MenuIndex, fn)` and `dps_factory`; each made overlay is an
//    `OverlayMenu` that the HUD's `MenuHost` (`menus()`) adds, opens and frees, on the HUD's
//    pausing `ScreenStack` (`screens()`); the damage meter stands there in a `DpsScreen`;
//  - choice, side-panel, story and cinematic screens are `Screen`s of their own classes that
//    the opener adds and pushes on `screens()`; the accessors (`tier_bonus_overlay()`, ...) find
//    the standing one there, the stack keeps the run paused while one keeps it, and each
//    screen's `input` answers the keys and pad buttons before the HUD's own shortcuts;
//  - popups that keep the pause are `KeptPopup`s on the stack (`open_kept_popup`), with the way
//    out that Back takes (their `back`).
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/media/input_event.h"
#include "engine/tween.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/control.h"
#include "engine/ui/label.h"
#include "engine/ui/widgets.h"
#include "hud/hud_effects.h"
#include "hud/kept_part.h"
#include "hud/loot_popup.h"
#include "hud/hud_port.h"
#include "profile/equipment_item.h"
#include "profile/power_matrix.h"
#include "rules/game_manager.h"
#include "run/run_hud.h"
#include "ui/overlay_menu.h"
#include "ui/screen_stack.h"

namespace velk {

class SaveManager;
class SceneTreeTimer;
class Tr;
class UIUtils;
class Images;
class VirtualJoystick;
class FloatingText;
class ScrollContainer;
class StoryDialogue;
class FinalCinematic;
class MenuHost;
class KeptPopup;
class EndScreen;
class SimExitConfirm;
class TierBonusScreen;
class BestiaryRow;
class FusionBadge;
class Fonts;
class AttackChoiceScreen;
class QuestPanel;
class FusionPanel;
class StoryOverlay;
class TimeUpScreen;
class ControlsChoice;
class LastStandIntro;
class DpsScreen;
class RatePopup;

// The code of the in-run menu that is open.
enum MenuIndex : int { MENU_NONE = -1, MENU_ENDERGY = 0, MENU_SHOP = 1, MENU_ENTITY = 2, MENU_ABSOLUTE = 3 };


class Hud : public RunHud, public HudPort {
public:
    static constexpr double NAV_BTN_SCALE = 1.3;
    static constexpr double SWIPE_MIN_DIST = 80.0;
    static constexpr double SWIPE_DIR_RATIO = 1.5;
    static constexpr double SLOT_SIZE = 44.0;
    static constexpr double SLOT_GAP = 6.0;

    explicit Hud(Services& services);
    ~Hud() override;
    // Off, offers are left unanswered: tests that drive the field alone choose its attacks.
    bool choice_screens = true;

    // ---- The director's calls
    void set_player_ref(CanvasItem* player) override;
    void set_mob_database(const std::vector<MobData>* mobs) override;
    void show_enrage_warning() override;
    void hide_enrage_warning() override;
    void show_pickup_bonus(const std::string& text) override;
    void _update_bestiary() override;
    void show_game_over() override;

    // ---- Refreshes (the signal table's handlers)
    void _update_all();
    void _update_level();
    void _update_tier();
    void _update_gold();
    void _update_stats();
    void _update_endergy();
    void _update_attack_slots();
    void _refresh_fusion_slot_badge();
    void _on_tier_advanced(int64_t new_tier);
    void _on_boss_defeated();
    void _on_boss_killed_visual();
    void _on_level_up();
    void _on_elite_mob_spawned();
    void _on_elite_mob_killed();
    void _on_ability_unlocked_nav(const std::string& title, const std::string& desc);
    void _on_within_phase_started();
    void _spawn_bar_particles();
    void _spawn_matter_popup(int64_t amount);
    void _update_clock();
    bool _is_any_screen_open() const;

    // ---- Menus and the pause rule
    // The menu of a `MenuIndex`; a menu without one is not built yet and its button opens nothing.
    void set_menu_factory(int index, OverlayMenuFactory fn);
    bool has_menu(int index) const;
    // The run's screen stack (pausing) and its menu host.
    ScreenStack& screens() override { return screens_; }
    CanvasLayer& layer() override { return *this; }
    MenuHost& menus() { return *menus_; }
    // The open menu of each kind (empty when closed).
    NodeRef<OverlayMenu> menu_of(int index) const;
    NodeRef<OverlayMenu> _endergy_overlay() const { return menu_of(MENU_ENDERGY); }
    NodeRef<OverlayMenu> shop_overlay() const { return menu_of(MENU_SHOP); }
    NodeRef<OverlayMenu> character_screen() const { return menu_of(MENU_ENTITY); }
    NodeRef<OverlayMenu> _absolute_overlay() const { return menu_of(MENU_ABSOLUTE); }
    // Carousel steps with sound and flash.
    int menu_switches() const;
    OverlayMenuFactory dps_factory;
    bool _should_stay_paused() const;
    int _get_active_menu() const override;
    std::vector<int> _get_menu_order() const;
    void _close_menus_silent();
    void _nav_toggle_endergy();
    void _nav_toggle_velk();
    void _nav_toggle_entity();
    void _nav_toggle_absolute();
    void _nav_toggle_dps();
    void _nav_toggle_event();
    // A menu button's press: closes that menu when open, else opens it alone.
    void toggle_menu(int index);
    void _swipe_navigate(int direction);
    void _open_menu_by_index(int index);
    void _flash_swipe();
    void _return_to_menu();
    // Ends the run from a menu: every menu closed silently, the checkpoint dropped, the score sent,
    // the end screen shown, paused.
    void _quit_run();
    using Closing = HudPort::Closing;
    void _unpause_by_rule(Closing kind) override;

    // ---- Menu bar
    void _build_nav_bar();
    void _update_nav_highlight();
    void _set_dps_btn_visible(bool on);
    bool _event_btn_available() const;
    void _show_currency_labels();
    void _hide_currency_labels();
    void _update_currency_labels();
    void _ensure_nav_on_top() override;
    void _sync_nav_focus();

    // ---- Tier-bonus pick and player handle
    void _on_tier_bonus_chosen(const std::string& bonus_id, int64_t rarity = -1);
    void _choice_screen_closed() override;
    // A card's tap on the tier-bonus screen: ignored once a choice is made (or with neither a
    // screen nor an offer open); bans in ban mode.
    void _on_tier_bonus_clicked(const std::string& bonus_id, int64_t rarity = -1) override;
    void _cancel_player_touch();
    GameManager& gm_ref() override;
    Services& services() override { return services_; }
    std::string t(const std::string& key) const override;
    std::string_view _lang() const;  // "" without the text service

    // ---- Open screens: the standing screen of each kind on the stack (empty when none). A choice
    // screen leaves the stack at its pick, while it fades out.
    NodeRef<EndScreen> game_over_overlay() const;
    NodeRef<SimExitConfirm> sim_exit_overlay() const;
    NodeRef<TierBonusScreen> tier_bonus_overlay() const;
    NodeRef<AttackChoiceScreen> attack_choice_overlay() const;
    NodeRef<QuestPanel> quest_overlay() const;
    NodeRef<FusionPanel> fusion_overlay() const;
    NodeRef<StoryOverlay> story_overlay() const;
    bool end_screen_standing() const override { return game_over_overlay().valid(); }
    // A popup that keeps the pause, added and pushed on the stack; Back takes `way_out` (null:
    // the popup closes).
    KeptPopup* open_kept_popup(const std::string& name, int z, std::function<void()> way_out);
    // The standing kept popups, oldest first.
    std::vector<KeptPopup*> kept_popups() const;
    // The newest popup that Back closes first: a kept popup or the exchange popup; or null.
    Screen* top_popup() const;
    // Closes the newest open popup as its own way out would; false when none is open.
    bool _close_top_popup();
    // The damage meter standing on the stack (hud/dps_screen.h), or empty.
    NodeRef<DpsScreen> dps_overlay() const;

    // ---- Sets, popups and shop prompts
    // Set bar (exists only when sets were unlocked at start-up) and the equipment screen.
    NodeRef<HBoxContainer> _ingame_set_bar;
    bool has_set_buttons() const override { return true; }
    void _build_ingame_set_buttons() override;
    void _on_ingame_set_pressed(int64_t index);
    void _build_character_screen();
    // The multiplier tags under an endergy amount, made again only when their inputs change.
    std::vector<std::string> _endergy_mult_tags() const;
    const std::vector<std::string>& _loot_tags();
    EndergyTagTexts _loot_tag_texts;
    NodeRef<Label> enrage_label, toast_label;
    NodeRef<Label> _enrage_kept, _toast_kept;  // made once, hidden between uses
    static constexpr size_t TOAST_TEXT_ROOM = 64;
    std::string _loot_desc;  // an equipment drop's stat lines, filled in place
    static constexpr size_t LOOT_DESC_ROOM = 512;
    Label* _kept_enrage_label();
    Label* _kept_toast_label();
    std::shared_ptr<SceneTreeTimer> _toast_timer;
    void _hide_pickup_bonus();
    // Loot popups shown, oldest first, never more than two; the two are kept and filled again.
    std::vector<NodeRef<LootPopup>> loot_popups;
    std::array<NodeRef<LootPopup>, 2> _loot_pool;
    static constexpr double LOOT_POPUP_TIME = 3.0;
    static constexpr double LOOT_ICON_SIZE = 40.0;
    // A popup to fill (the oldest pushed out when two show), or null during the tier-bonus
    // choice, when notices are dropped; `_show_loot` then places and starts it.
    LootPopup* _next_loot_popup();
    // The slot's popup, made again when it is gone.
    LootPopup* _loot_slot(NodeRef<LootPopup>& slot);
    void _show_loot(LootPopup& popup);
    void _show_generic_loot(std::string_view icon_text, std::string_view name,
                            std::string_view desc = "");
    // Item names as the popups show them, made once per item, language and hell level.
    struct LootName {
        std::string lang, text;
        int64_t level = 0;
    };
    std::unordered_map<std::string, LootName> _loot_names;
    const std::string& _loot_item_name(const EquipmentItem& item);
    void _show_matrix_loot_popup(const MatrixRef& matrix);
    void _show_equipment_loot_popup(const EquipmentRef& item);
    void _show_duplicate_loot_popup(const EquipmentRef& item, const std::array<double, 2>& amounts);
    void _show_endergy_popup(int64_t amount);
    // Ability popups: each waits 0.5 s, pauses and stays until its OK.
    void _show_boss_unlock_popup(const std::string& title, const std::string& description);
    void _close_unlock_popup(NodeRef<Control> overlay);
    bool _has_unlock_popup();
    // The rating request: waits for a quiet moment, then stands on the stack as a `RatePopup`
    // (hud/hud_popups.h) until one of its ways out.
    void _show_rate_popup();
    NodeRef<RatePopup> rate_popup() const;
    std::function<bool(const std::string&)> url_opener;  // the system's link opener by default
    // Shop purchases: the menu host's equip prompt and exchange popup (`menus()`), made by this
    // factory.
    OverlayMenuFactory endergy_purchase_factory;
    // Every loot announcement while the shop is open comes from a purchase: the shop opens only
    // over a paused run, where nothing drops.
    bool _is_shop_buying() const { return shop_overlay().valid(); }

    // ---- Edge tabs and side panels
    // The plain run screen's tabs (hidden until the option and the screen allow them) and the
    // flags (quests unlocked, fusions info) they were built for; (-1, -1) builds them at once.
    NodeRef<Control> _edge_btn_holder;
    std::pair<int, int> _edge_built_state{-1, -1};
    int edge_tab_builds = 0;  // builds of the holder's tabs
    void _update_edge_buttons();
    void _add_edge_buttons(Control* parent) override;
    void _toggle_quest_overlay();
    void _toggle_fusion_overlay();
    void _close_tier_subpanels() override;
    void _show_quest_overlay();
    void _show_fusion_overlay();
    // Frees whichever side panel is open, without touching the pause.
    void _free_side_panels();

    // ---- Widgets (read by tests and the later HUD parts)
    Control* base_control = nullptr;
    NodeRef<VirtualJoystick> joystick;
    ProgressBar* tier_bar = nullptr;
    Label* tier_label = nullptr;
    Label* level_label = nullptr;
    Label* gold_label = nullptr;
    Label* endergy_label = nullptr;
    ProgressBar* hp_bar = nullptr;
    Label* hp_bar_label = nullptr;
    Label* stats_label = nullptr;
    const Label* stats_line() const override { return stats_label; }
    Label* _damage_info_label = nullptr;
    Label* _clock_label = nullptr;
    // The attack row's slots (`AttackSlot`, hud/attack_slots.h), refilled in place.
    HBoxContainer* _attack_slots_container = nullptr;
    // The fusion slot's badge while it shows; the kept one, made at the first refresh.
    NodeRef<Control> _fusion_slot_badge;
    NodeRef<FusionBadge> _kept_fusion_badge;
    Control* bestiary_panel = nullptr;
    Control* bestiary_panel_prev = nullptr;
    VBoxContainer* bestiary_container = nullptr;
    VBoxContainer* bestiary_container_prev = nullptr;
    // Each sidebar's kept rows (made at the run's start, refilled in place) and how many show.
    std::vector<BestiaryRow*> _bestiary_rows[2];
    size_t _bestiary_shown[2] = {0, 0};
    NodeRef<Control> _nav_container;
    NodeRef<Button> _nav_entity_btn, _nav_velk_btn, _nav_endergy_btn, _nav_absolute_btn;
    NodeRef<Button> _nav_dps_btn, _nav_event_btn;
    NodeRef<Control> _event_btn_strike;
    NodeRef<Control> _nav_currency_box;
    NodeRef<Label> _nav_gold_lbl, _nav_endergy_lbl;
    bool _nav_built_endergy = false;
    // The bar's kept buttons (entity, matter, endergy, absolute: the ones not unlocked hidden)
    // and endergy counter, made at its first build; the language and fonts their captions were
    // fitted with.
    std::array<NodeRef<Button>, 4> _nav_kept_btn;
    NodeRef<Label> _nav_kept_endergy_lbl;
    std::string _nav_caption_lang;
    const Fonts* _nav_caption_fonts = nullptr;
    bool _nav_captioned = false;

    // ---- State
    int64_t _bestiary_last_tier = -1;
    int64_t _ls_bestiary_wave = -1;
    std::optional<MobData> _active_elite_mob;
    std::map<int64_t, std::vector<MobData>> _mob_by_tier;
    bool _bar_was_full = false;
    bool _boss_particles_done = false;
    int64_t _prev_level = 1;
    double _prev_gold = 0.0;
    bool _first_refresh_done = false;
    // A level-up's full refresh waits for the frame's end, once for a burst of level-ups; the
    // stats line is left out when a derivation refreshed it after the last level-up.
    bool _level_refresh_pending = false;
    bool _stats_shown_since_level_up = false;
    int bestiary_rebuilds = 0;   // sidebar rebuilds (the cache key changed)
    int bursts_played = 0;       // bar bursts since start-up
    int touch_cancels = 0;       // `_cancel_player_touch` calls that found a figure
    std::vector<std::string> start_log;  // the start-up steps, in order

    // ---- End screens and quitting
    // The end screen standing, or null (its state and code are its own: hud/end_screen.h).
    EndScreen* end_screen() const;

    // The local time the wall clock shows; the device's clock unless a test sets it.
    std::function<std::pair<int, int>()> local_time;

    // ---- Abilities, routing, controls and last stand
    // Ability bars and buttons.
    struct CdBar {
        Control* container = nullptr;
        ProgressBar* bar = nullptr;
        Label* label = nullptr;
    };
    // The round Hold or Freeze button's face: disc, ring and caption, grey while disabled.
    class AbilityCircle : public Control {
    public:
        AbilityCircle(std::string caption, double size);
        std::string label;
        double btn_size = 60.0;
        bool is_disabled = false;

    protected:
        void _draw_control(Canvas& canvas) override;
    };
    Control* dash_cd_container = nullptr;
    ProgressBar* dash_cd_bar = nullptr;
    Label* dash_cd_label = nullptr;
    Control* hold_cd_container = nullptr;
    ProgressBar* hold_cd_bar = nullptr;
    Label* hold_cd_label = nullptr;
    Control* freeze_cd_container = nullptr;
    ProgressBar* freeze_cd_bar = nullptr;
    Label* freeze_cd_label = nullptr;
    NodeRef<Control> hold_btn, freeze_btn;
    NodeRef<AbilityCircle> hold_circle, freeze_circle;
    CdBar _build_cd_bar(double top, double bottom, const std::string& caption);
    void _build_dash_cd_bar();
    void _build_hold_cd_bar();
    void _build_freeze_cd_bar();
    void _update_dash_cd_bar();
    void _update_hold_cd_bar();
    void _update_freeze_cd_bar();
    void _update_hold_freeze_buttons();
    Control* _make_ability_btn(const std::string& caption, bool right);
    void _build_hold_freeze_buttons();
    void _on_run_counters_changed();
    // A press on a circle: the mouse or first finger, or a further finger (which is swallowed).
    void _on_ability_press(const InputEvent& ev, bool hold);
    // Badges naming the pad button or the key of a HUD button; side 0 above, -1 left, 1 right.
    void _add_pad_badge(Control* container, const std::string& action, int side = 0);
    void _add_key_badge(Control* container, const std::string& role, int side = 0);
    void _place_badge(Control* container, Control* glyph, int side = 0);

    // Reality label, safe area, speedrun clock and controls choice.
    Label* _reality_label = nullptr;
    bool _speedrun_warning = false;
    std::string _speedrun_title;
    int64_t _speedrun_shown_s = -1;
    void _build_reality_label();
    void _apply_safe_area_offset();
    void _update_speedrun_hud();
    void _on_speedrun_time_up();
    void _on_special_event_seen();
    void show_controls_choice() override;
    // The standing time-up overlay and controls choice (hud/run_overlays.h), or empty.
    NodeRef<TimeUpScreen> time_up_overlay() const;
    NodeRef<ControlsChoice> controls_choice() const;

    // Gamepad and keyboard routing.
    std::map<std::string, uint64_t> _trigger_frames;
    // A popup's answer on the stack (a kept popup, the exchange popup): Back (the pad's back or
    // pause, Escape) goes on to the popup's `back`, focus navigation reaches its buttons, the rest
    // stops. A touch or click passes unless `stops_swipes` (the exchange popup: no swipe under it).
    InputAnswer popup_input(const InputEvent& ev, bool stops_swipes = false);
    // The Back an event means: Escape's press and the pad's back step, the pad's pause closes
    // whole; none for any other event.
    std::optional<BackKind> _back_of(const InputEvent& ev) const;
    bool _pad_input(const InputEvent& ev);
    bool _key_input(const InputEvent& ev);
    // Back without its event: the stack's (`ScreenStack::back`); `inner` false closes a menu whole.
    bool _pad_close_menu(bool inner = true);
    bool _pad_blocking_overlay() const;
    bool _pad_edge_allowed() const;
    bool _is_pad_nav_or_accept(const InputEvent& ev) const;
    bool _pad_trigger(const InputEvent& ev, const std::string& action);
    void _shortcut_dps();
    void _shortcut_event();
    void _pad_next_set();
    void _pad_select_set(int index);
    bool _key_blocks_gui(const InputEvent& ev) const;
    // The reroll and ban that the open choice screens offer; empty when they offer none.
    std::function<void()> _tier_reroll_cb() const;
    std::function<void()> _tier_ban_cb() const;
    std::function<void()> _atk_reroll_cb() const;
    // Presses that act in a live run only: swipes between menus are apart.
    void _swipe_input(const InputEvent& ev);

    // Last stand.
    Label* _absolute_label = nullptr;
    void _setup_last_stand_hud();
    // The fresh stand's intro, a screen on the stack (hud/run_overlays.h) that the player
    // dismisses; the standing one, or empty.
    void _show_last_stand_intro();
    NodeRef<LastStandIntro> last_stand_intro() const;
    void _on_absolute_awarded(double amount);
    void _update_absolute_label();
    // ---- Cinematic, story and damage meter
    void _show_storyteller_dialogue(int64_t hell);
    void _show_storyteller_final();
    void _story_advance();
    void _on_deus_cinematic();
    StoryDialogue& story() { return *story_; }
    // The cinematic standing on the stack, from its start to the Within phase; or null.
    FinalCinematic* cinematic() const;

protected:
    void _ready() override;
    void _process(double dt) override;

private:
    void connect_first_block();
    void connect_second_block();
    void build_layout();
    void place_for_width();
    void on_input(const InputEvent& ev);
    void apply_pick_close(NodeRef<Control> old_screen);
    std::unique_ptr<Button> make_nav_button(const std::string& text, double min_w, double font,
                                            Color color, bool second_finger);
    void connect_menu_host();
    Control* build_nav_layer();
    Button* create_bottom_button(bool dps);
    // "resources/<icon>.png" in a kept text: a slot's picture is asked for without allocating.
    const std::string& icon_path(std::string_view icon);
    std::string _icon_path;
    void add_bestiary_entry(VBoxContainer* col, const MobData& mob, bool boss, double hp = -1.0,
                            double dmg = -1.0);
    void add_ls_bestiary_entry(VBoxContainer* col, bool black, double hp, double dmg, int64_t level);
    void update_bestiary_last_stand();
    bool is_boss_mob(const MobData& m) const;
    void clear_column(VBoxContainer* col);
    BestiaryRow* next_bestiary_row(VBoxContainer* col);
    void finish_bestiary_fill();
    // ---- Sets, popups and shop prompts
    void ready_sets_and_popups();
    OverlayMenuFactory wrap_menu_factory(int index, OverlayMenuFactory fn);
    // Takes the popup off the stack (letting the run go on with `release`) and frees it.
    void drop_popup(Screen* popup, bool release);
    void connect_purchase_popups();
    void place_loot_popups();
    void rate_popup_wait(double seconds, bool quiet_checked);
    void open_rate_popup();

    // The tier bar's bursts, kept: a second one is made only for bursts within a second.
    std::vector<KeptPart<BarBurstFx>> _bursts;
    KeptPart<BarBurstFx>& add_burst();
    NodeRef<FloatingText> _level_text;  // the level-up text, kept for the next one
    NodeRef<MatterPopup> _matter_popup;  // the matter gain, kept for the next one
    // What the counters show, so that kills make their texts again only when it changes.
    ShownValue _level_shown, _tier_shown, _gold_shown, _endergy_shown;
    std::string _tier_caption;  // the tier bar's caption, made in place
    // The stand-in's pick of a tier bonus (`auto_pick`), taken after the frame's steps.
    std::string _auto_bonus_id;
    int64_t _auto_bonus_rarity = 0;
    bool _auto_bonus_pending = false;
    SaveManager& save_;
    Tr* tr_ = nullptr;
    UIUtils* ui_ = nullptr;
    Images* images_ = nullptr;
    ScreenStack screens_;
    std::unique_ptr<MenuHost> menus_;
    std::vector<Control*> top_widgets_;
    double last_visible_w_ = -1;
    Lifetime hud_life_;
    // ---- Story
    std::unique_ptr<StoryDialogue> story_;
};

// Registers the HUD as the run scene's `RunHudFactory`.
void register_run_hud(Services& services);

}  // namespace velk
