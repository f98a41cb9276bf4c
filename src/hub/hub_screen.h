#pragma once
// The hub: the screen between runs and the first screen of the game, the root of the scene
// "scenes/title_screen". It starts the profile's hub road, shows five tabs under a tab bar, and
// hands over to a run through Play and Resume. Later parts fill the other tabs, the reward
// queue, the cloud panels and the menus through the seams marked below.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/json.h"
#include "engine/math.h"
#include "engine/node.h"
#include "engine/signal.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/widgets.h"
#include "hub/hub_input.h"
#include "hub/hub_port.h"
#include "hub/dev_panel.h"
#include "hub/hub_start.h"
#include "hub/league_rows.h"
#include "hub/options_tab.h"
#include "hub/run_launch.h"
#include "hub/run_mode.h"
#include "hub/tab_bar.h"
#include "menus/menu_host.h"
#include "ui/popup_kit.h"
#include "ui/screen_stack.h"

namespace velk {

class Services;
class SaveManager;
class GameManager;
class UIUtils;
class Tr;
class Firebase;
class Speedrun;
class Achievements;
class AudioManager;
class PadInput;
class EndergyEconomy;
class MetaRules;
class Images;
class NamePopup;
class MultiplayerTab;
class RewardQueue;
class SpeedrunPanel;
class CloudSync;
class MetacoinMenu;
class StoryReplays;
class BannerView;
class EndergyCollector;
class PassiveEndergy;
class QuestsTab;
class BestiaryTab;

class HubScreen : public Control, public HubPort {
public:
    static constexpr double PLAYER_RADIUS = 30.0;
    static constexpr double DEV_TAP_WINDOW = 5.0;
    static constexpr double DEV_TAP_RADIUS = 80.0;
    static constexpr double OPTION_GUARD_MS = 200.0;
    static constexpr int POPUP_Z = 50;
    static constexpr int CONNECTION_Z = 100;
    static constexpr int BURST_Z = 200;  // over the tabs, the menus and the popups
    using Tab = hub::Tab;

    explicit HubScreen(Services& services);
    ~HubScreen() override;

    // ---- Start and end -------------------------------------------------------------------
    // The steps of the start, in order, for this profile (the speedrun profile's road is short).
    std::vector<hub::StartStep> start_steps() const;
    // Which steps have run, in order (read by the tests of the start-up).
    const std::vector<hub::StartStep>& steps_run() const { return steps_run_; }

    // ---- Yesterday's league result, as the backend client announced it ----------------------
    using YesterdayCopy = hub::YesterdayCopy;
    YesterdayCopy _yesterday;
    void _on_rewards_received(const Json& results, int64_t rank, int64_t endergy, bool promoted,
                              int64_t tier);

    // ---- Connection overlay ----------------------------------------------------------------
    // The overlay: a screen on the stack that swallows touches and Back while it stands.
    class ConnectionOverlay;
    void _show_connection_overlay();
    void _on_firebase_ready(bool success);
    const hub::ConnectionWait& connection() const { return connection_; }
    // The overlay blocks the back action, the tab keys and the reward queue only while it waits.
    bool connection_overlay_up() const { return connection_.state() == hub::ConnectionWait::State::Waiting; }
    NodeRef<Control> _connection_overlay;
    NodeRef<Label> _connection_label;
    // The overlay during its fade, after the hub forgot it.
    Control* fading_overlay() const { return fading_overlay_.get(); }

    // ---- Layout, tab bar, tabs ---------------------------------------------------------------
    void _build_ui();
    void _update_tab_bar_layout();
    void _on_tab_pressed(Tab tab);
    void _switch_tab(Tab tab);
    void _update_quest_tab_icon();
    Tab _current_tab = Tab::ENTITY;
    double TAB_BAR_HEIGHT = 64.0;
    hub::TabFacts tab_facts() const;
    std::vector<NodeRef<Button>> _tab_buttons;
    // Each tab's root, in `Tab` order; the entity tab's is `EntityContent`.
    std::array<NodeRef<Control>, hub::TAB_COUNT> _tab_roots;
    NodeRef<Control> _op_event_row;

    // ---- Run launch ----------------------------------------------------------------------------
    void _on_play();
    void _on_resume_run();
    void _launch_run();
    void _resume_run();
    void _show_abandon_run_popup();
    void _rebuild();
    bool rebuild_pending() const { return rebuild_pending_; }
    bool _option_guard();
    void _toggle_sound(Button* btn);
    void _toggle_menu_sounds(Button* btn);
    void _toggle_selection_sounds(Button* btn);
    // The clock of the 200-ms guard, in milliseconds; the platform's by default.
    std::function<double()> monotonic_ms;

    // ---- Naming --------------------------------------------------------------------------------
    void _show_pseudo_popup(hub::LaunchAction then);
    void _show_rename_popup();
    // Validates, charges and applies a rename; the error text, "" on success.
    std::string _on_rename_submit(const std::string& typed) override;
    // Validates and stores a first name, then goes on with the action that asked for it.
    std::string _on_pseudo_submit(const std::string& typed) override;
    int64_t _get_rename_cost() const;
    // A text of the current language.
    std::string t_key(const std::string& key) const override;
    std::string _random_pseudo() override;

    // ---- Entity tab ----------------------------------------------------------------------------
    Vec2 _player_center;
    void _update_currency_labels();
    void _update_nav_highlight();
    void _update_sim_toggle_style();
    void _update_ascension_btn_style();
    void _show_sim_info_popup();
    NodeRef<CanvasItem> _figure_layer;
    NodeRef<Control> _nav_container;
    NodeRef<Button> _nav_absolute_btn, _nav_endergy_btn, _nav_velk_btn, _nav_entity_btn;
    NodeRef<Label> _nav_gold_lbl, _nav_endergy_lbl, _nav_absolute_lbl;
    NodeRef<Button> _sim_toggle_btn, _ascension_btn, _dev_btn, _chat_btn, _resume_btn;
    NodeRef<Label> _hell_hint_lbl, _version_lbl, _credit_lbl;

    // ---- Passive endergy collector (entity tab) ----------------------------------------------
    void _build_endergy_collector();
    void _update_endergy_collector();
    void _on_collect_passive_endergy();
    void _show_endergy_collect_popup(double amount);
    // The burst of a collection over a screen rectangle, drawn over everything.
    void _burst_on_rect(Rect rect, int count);
    NodeRef<EndergyCollector> _endergy_collector;
    int bursts_played() const { return bursts_played_; }

    // ---- Quests, bestiary and options tabs ---------------------------------------------------
    NodeRef<QuestsTab> _quests_tab;
    NodeRef<BestiaryTab> _bestiary_tab;
    NodeRef<OptionsTab> _options_tab;
    void _update_quest_countdown();
    // The options tab's folded sections and renderer hint: kept across rebuilds, not across hubs.
    OptionsTab::Kept _options_kept;
    NodeRef<Label> _cloud_status_label;
    // The cloud part's actions that the options tab and the developer panel call (save, load,
    // the achievements list, the status line, a message, the conflict dialog).
    struct CloudSeams {
        std::function<void(HubScreen&)> save, load, achievements, update_status;
        std::function<void(HubScreen&, const std::string&)> message;
        std::function<void(HubScreen&, const Json& cloud, const Json& device,
                           const std::string& device_name, std::function<void()> use_cloud,
                           std::function<void()> keep_device)>
            conflict;
    };
    CloudSeams cloud;
    // A message in the hub's popup: the cloud part's when it is there, else a plain one.
    void show_message(const std::string& text);
    // The metacoin counter of the entity tab, built by its part when absent.
    std::function<void(HubScreen&)> build_metacoin_counter;

    // ---- Developer panel (development builds only) --------------------------------------------
    // A press on the entity tab that may count toward showing the "DEV" button.
    void _count_dev_tap(Vec2 position);
#if VELK_DEV_ENVIRONMENT
    void _show_dev_popup();
    void _show_reset_confirm();
    const hub::DevReveal& dev_reveal() const { return dev_reveal_; }
    Lifetime dev_restore_life_;
#endif

    // ---- Run modes, ascension, skins -----------------------------------------------------------
    void _show_sim_mode_popup();
    void _pick_mode(const hub::ModePick& pick);
    void _direct_ascension_switch();
    void _show_skin_popup();
    void _pick_skin(int64_t skin);
    // The switch itself, once asked (or at once without a saved run).
    void switch_ascension_now();

    // ---- Screens and popups ------------------------------------------------------------------
    // The hub's one stack (it pauses nothing), its popup kit and its menu host.
    ScreenStack& stack() override { return stack_; }
    PopupKit& popups() { return kit_; }
    MenuHost& menu_host() { return menus_; }
    // The one open hub popup: a full-screen dim layer with a centred column headed by a title.
    VBoxContainer* _make_popup(const std::string& title) override;
    void _close_popup() override;
    void _add_popup_close(VBoxContainer* column) override;
    bool has_popup() const override { return kit_.is_open(); }
    Popup* popup() const { return kit_.popup(); }
    void _show_quest_locked_popup();
    void _show_pvp_locked_popup();
    void _show_op_event_popup();
    NodeRef<NamePopup> _name_popup;
    // The Game Center and iCloud reports of the platform services, in a scroll list.
    void _show_gc_diag_popup();
    void _show_icloud_diag_popup();

    // ---- Input routing ---------------------------------------------------------------------------
    // Every input event reaches the routing (hub_input.h) before the hub's controls.
    HubInput& input() { return *input_; }
    // What the routing asks of the parts built beside the hub: whether a story replay stands (it
    // answers its own keys on the stack), and a press on the figure that may count toward the
    // developer button's reveal.
    std::function<bool()> story_replay_open;
    std::function<void(Vec2)> dev_tap;
    // ---- Cloud save (hub/cloud_panel.h) -------------------------------------------------------
    CloudSync& cloud_sync() { return *cloud_; }
    // The metacoin counter and menu, the story replays and the banner strip (hub/metacoin_menu.h,
    // hub/story_replays.h, hub/banner_view.h).
    MetacoinMenu& metacoins() { return *metacoins_; }
    StoryReplays& story_replays() { return *replays_; }
    BannerView* banner_view() const;
    Control* entity_area() const { return entity_content_.get(); }
    Control* title_area() const override { return title_label_.get(); }
    Control* nav_row() const override { return _nav_container.get(); }
    bool home_idle() const override;

    // ---- Seams for the parts built beside the hub ----------------------------------------------
    // The progression menus by index (0 endergy, 1 shop, 2 character, 3 absolute), through the
    // menu host, whose kinds the menus' own part sets; the open one (-1 for none).
    static constexpr int MENU_ENDERGY = 0, MENU_SHOP = 1, MENU_CHARACTER = 2, MENU_ABSOLUTE = 3;
    void _open_menu_by_index(int idx);
    void _close_all_menus();
    int _get_active_menu() const { return menus_.active(); }
    // The carousel order of the menus, the left-to-right order of the navigation buttons.
    std::vector<int> _get_menu_order() const;
    // The reward screens owed (the reward queue fills these): shown now, or put up now.
    std::function<bool()> reward_shown;
    std::function<bool()> reward_show_pending_now;
    bool reward_standing() const override { return reward_shown && reward_shown(); }
    bool reward_due_now() const override { return reward_show_pending_now && reward_show_pending_now(); }
    std::function<void()> speedrun_time_up;
    // Called at the start for the later parts' own set-up (reward queue, cloud sync).
    std::function<void(HubScreen&)> reward_init, setup_cloud_sync;
    // A reward screen to queue (kind, id); the league result after a resolved pool.
    std::function<void(const std::string&, const std::string&)> reward_push;
    std::function<void(HubScreen&)> league_result_received;
    std::function<void()> achievements_ui_unavailable;
    // The speedrun's information popup (title, text), for the tabs it locks.
    std::function<void(HubScreen&, const std::string&, const std::string&)> speedrun_info_popup;
    // After a tab is shown (the multiplayer tab refreshes its view), each frame, and before a
    // rebuild frees the widgets (a shown reward screen goes back to the queue).
    std::function<void(HubScreen&, Tab)> tab_shown;
    std::function<void(HubScreen&, double)> per_frame;
    std::function<void(HubScreen&)> before_rebuild;
    // Opens a link in the system browser; the platform's by default.
    std::function<bool(const std::string&)> url_opener;

    // ---- Online panels: the multiplayer tab, the reward queue and its screens, the speedrun --
    MultiplayerTab* multi_tab() const;
    RewardQueue& reward_queue() { return *reward_queue_; }
    SpeedrunPanel& speedrun_panel() { return *speedrun_panel_; }
    // Continue (false) or View ranking (true) on the reward screen shown.
    void _reward_ack(bool open_board);

    // Settings of the game.
    static constexpr const char* CHAT_INVITE_URL = "https://example.org/velk/chat";
    static constexpr const char* CREDIT_LINE = "VELK! by Velk Studio, 2026";

    Services& services() const override { return services_; }
    Control& root() override { return *this; }

protected:
    void _ready() override;
    void _exit_tree() override;
    void _process(double dt) override;

private:
    friend class NamePopup;
    void build_scene_nodes();
    void wire_panels();
    void connect_input();
    void run_start_step(hub::StartStep step);
    void load_run_state();
    void tick_connection(double dt);
    void apply_connection(const hub::ConnectionWait::Effects& e);
    void build_connection_overlay();
    void set_play_enabled(bool on);
    void style_tab_buttons();
    void free_built_widgets();
    void build_after_rebuild();
    OptionsTab::Hooks options_hooks();
    void _build_entity_tab();
    void _build_currency_labels();
    void _build_mode_group(Control* content);
    void _build_ascension_button(Control* content);
    void _build_bottom_left(Control* content);
    void _build_op_event_row();
    PassiveEndergy* passive_rules() const;
    void tick_collector(double dt);
#if VELK_DEV_ENVIRONMENT
    void build_dev_button();
    hub::DevReveal dev_reveal_;
#endif
    void draw_figure(Canvas& canvas) const;
    void go_on_after_launch_step(hub::LaunchAction action);
    void press_launch(hub::LaunchAction action);
    // A Play or Resume tapped while the hub waited for the online profile goes on once it may.
    void press_held_launch();
    // The launch a tap on the overlay at `at` asks for: Play or Resume under it, else none.
    std::optional<hub::LaunchAction> launch_button_at(Vec2 at) const;
    hub::LaunchFacts launch_facts() const;
    void play_selection_sound();
    void rename_in_cached_rankings();
    Label* diag_text(VBoxContainer* column, const std::string& text);
    Label* popup_label(VBoxContainer* column, const std::string& text, double size, double min_w);
    std::string t(const std::string& key) const;
    std::string hell_name(int64_t level) const;

    class InputHost;  // the routing's view of the hub (hub_screen_input.cpp)
    struct InputHostDelete {
        void operator()(InputHost* host) const;
    };

    Services& services_;
    SaveManager& save_;
    GameManager& gm_;
    UIUtils* ui_ = nullptr;
    ScreenStack stack_;
    PopupKit kit_;
    MenuHost menus_;
    std::unique_ptr<InputHost, InputHostDelete> input_host_;
    std::unique_ptr<HubInput> input_;
    Tr* tr_ = nullptr;
    Firebase* firebase_ = nullptr;
    Speedrun* speedrun_ = nullptr;
    Achievements* achievements_ = nullptr;
    AudioManager* audio_ = nullptr;
    PadInput* pad_ = nullptr;
    EndergyEconomy* economy_ = nullptr;
    MetaRules* meta_ = nullptr;
    Images* images_ = nullptr;
    std::unique_ptr<CloudSync> cloud_;
    std::unique_ptr<MetacoinMenu> metacoins_;
    std::unique_ptr<StoryReplays> replays_;
    NodeRef<BannerView> banner_;

    // Scene nodes, kept by every rebuild.
    NodeRef<Control> bg_, title_label_, studio_credit_, content_area_, entity_content_,
        bottom_half_, tab_bar_, tab_bar_bg_, tab_bar_sep_;
    NodeRef<Button> play_btn_;

    hub::ConnectionWait connection_;
    NodeRef<Control> fading_overlay_;
    // Not a widget: a rebuild during the wait keeps it.
    std::optional<hub::LaunchAction> held_launch_;
    std::vector<hub::StartStep> steps_run_;
    bool rebuild_pending_ = false;
    double option_click_ms_ = -1e18;
    double collector_timer_ = 0.0;
    int bursts_played_ = 0;
    hub::LaunchAction name_then_ = hub::LaunchAction::Play;
    // Handlers connected to the global objects end with the hub, whatever else lives on.
    Lifetime global_life_;
    std::unique_ptr<RewardQueue> reward_queue_;
    std::unique_ptr<SpeedrunPanel> speedrun_panel_;
    void install_online_panels();
    bool rewards_connected_ = false, profile_ready_connected_ = false,
         time_up_connected_ = false, achievements_connected_ = false,
         viewport_connected_ = false;
};

// The hub scene, as the scene table makes it.
std::unique_ptr<Node> make_hub_scene(Services& services);

}  // namespace velk
