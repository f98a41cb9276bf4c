// The hub's shell: the scene nodes, the start and the end, the connection overlay, the tab bar
// and tab switching, the rebuild, and the hub's work of each frame.
#include "hub/hub_screen.h"

#include <algorithm>

#include "engine/clock.h"
#include "engine/media/display.h"
#include "engine/media/open_url.h"
#include "engine/media/texture.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "hub/banner_view.h"
#include "hub/bestiary_tab.h"
#include "hub/cloud_conflict_dialog.h"
#include "hub/cloud_panel.h"
#include "hub/hub_collector.h"
#include "hub/hub_naming.h"
#include "hub/metacoin_menu.h"
#include "hub/multiplayer_tab.h"
#include "hub/options_tab.h"
#include "hub/quests_tab.h"
#include "hub/reward_queue.h"
#include "hub/speedrun_panel.h"
#include "hub/story_replays.h"
#include "menus/character_screen.h"
#include "menus/progression_menus.h"
#include "menus/shop_menu.h"
#include "online/firebase.h"
#include "online/speedrun.h"
#include "platform/achievements.h"
#include "profile/save_manager.h"
#include "rules/endergy_economy.h"
#include "rules/game_manager.h"
#include "rules/meta_rules.h"
#include "rules/run_start_stats.h"
#include "text/text_fill.h"
#include "text/tr.h"
#include "ui/audio_manager.h"
#include "ui/pad_input.h"
#include "ui/ui_utils.h"

namespace velk {

namespace {

// Both arrays follow the order of the Tab values, because the tab bar's loop turns index i into
// Tab(i). Index 0 is the entity tab and index 3 the multiplayer tab, as in _tab_roots; a new tab
// has to take the same place in all of them.
const std::array<const char*, hub::TAB_COUNT> TAB_ICONS = {
    "resources/icon/tab_entity.png", "resources/icon/tab_bestiary.png",
    "resources/icon/tab_quests.png", "resources/icon/tab_multi.png",
    "resources/icon/tab_options.png"};
const std::array<const char*, hub::TAB_COUNT> TAB_NAMES = {"EntityTab", "BestiaryTab",
                                                          "QuestsTab", "MultiTab", "OptionsTab"};

// Ignore is the default so that layout-only layers let touches through to what lies under them; a
// layer that has to block touches passes Stop.
Control* full_rect(Control* c, MouseFilter filter = MouseFilter::Ignore) {
    c->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    c->mouse_filter = filter;
    return c;
}

}  // namespace

// Services fetched with get are needed for the hub to work at all, while those fetched with find
// may be null and are tested before use. The stack receives a function that asks for the tree,
// since the hub is in no tree yet while it is being constructed.
HubScreen::HubScreen(Services& services)
    : Control("TitleScreen"),
      services_(services),
      save_(services.get<SaveManager>()),
      gm_(services.get<GameManager>()),
      ui_(&services.get<UIUtils>()),
      stack_(false, [this] { return tree(); }),
      kit_(*this, stack_, *ui_, [this](const std::string& k) { return t(k); }),
      menus_(*this, stack_, services.find<AudioManager>()) {
    tr_ = services.find<Tr>();
    firebase_ = services.find<Firebase>();
    speedrun_ = services.find<Speedrun>();
    achievements_ = services.find<Achievements>();
    audio_ = services.find<AudioManager>();
    pad_ = services.find<PadInput>();
    economy_ = services.find<EndergyEconomy>();
    meta_ = services.find<MetaRules>();
    images_ = services.find<Images>();
    // The time source of the option guard, also handed to the options tab through its hooks, so
    // both measure on one clock.
    monotonic_ms = [this] { return double(services_.clock().ticks_msec()); };
    // The progression menus the navigation row opens, with the hub's open and close rules.
    using Made = std::unique_ptr<OverlayMenu>;
    // The menus are handed over as factories that run later. They hold the services by reference,
    // so the services have to outlive the hub.
    menus_.host_progression_menus(
        services, {[&services]() -> Made { return std::make_unique<ShopMenu>(services); },
                   [&services]() -> Made { return std::make_unique<CharacterScreen>(services); },
                   [&services]() -> Made { return make_endergy_menu(services); },
                   [&services]() -> Made { return make_absolute_menu(services); },
                   [&services]() -> Made { return make_endergy_purchase_popup(services); }});
    connect_input();
    url_opener = [](const std::string& url) { return open_url(url); };
    // The label is looked up at each call and not stored: a rebuild frees the options tab with its
    // status line and makes another, and between the two the answer is null.
    cloud_ = std::make_unique<CloudSync>(*this, [this] { return _cloud_status_label.get(); });
    MetacoinMenu::Hooks coin_hooks;
    coin_hooks.entity_area = [this] { return entity_area(); };
    // The replays are asked for when the hook runs, not here, as replays_ is made only after this
    // hook.
    coin_hooks.show_encounters = [this] { story_replays()._show_encounters_menu(); };
    metacoins_ = std::make_unique<MetacoinMenu>(*this, std::move(coin_hooks));
    replays_ = std::make_unique<StoryReplays>(*this);
    setup_cloud_sync = [](HubScreen& h) { h.cloud_sync()._setup_cloud_sync(); };
    achievements_ui_unavailable = [this] { cloud_->_on_achievements_ui_unavailable(); };
    full_rect(this);
    // The scene nodes come first and the wiring last: wire_panels dereferences metacoins_ at once,
    // so the parts have to exist by then.
    build_scene_nodes();
    install_online_panels();
    wire_panels();
}

// The hub's parts call one another only through the hub's seams; they meet here.
void HubScreen::wire_panels() {
    // The lambdas that capture this stay valid because the hub owns both the seams and the parts
    // they reach. Those that take a HubScreen& work on the hub passed in.
    story_replay_open = [this] { return replays_->is_open(); };
    dev_tap = [this](Vec2 position) { _count_dev_tap(position); };
    build_metacoin_counter = [](HubScreen& h) { h.metacoins()._build_metacoin_counter(); };
    // The endergy reactor changes the passive rate: the collector follows an alteration bought.
    metacoins_->on_alteration_bought = [this] { _update_endergy_collector(); };
    cloud.save = [](HubScreen& h) { h.cloud_sync()._on_cloud_save(); };
    cloud.load = [](HubScreen& h) { h.cloud_sync()._on_cloud_load(); };
    cloud.achievements = [](HubScreen& h) { h.cloud_sync()._on_achievements_pressed(); };
    // The options tab's status line, which the cloud part keeps up to date.
    cloud.update_status = [](HubScreen& h) { h.cloud_sync()._update_cloud_status_label(); };
    cloud.message = [](HubScreen& h, const std::string& text) { h.cloud_sync()._show_cloud_message(text); };
    cloud.conflict = [](HubScreen& h, const Json& cloud_copy, const Json& device,
                        const std::string& device_name, std::function<void()> use_cloud,
                        std::function<void()> keep_device) {
        // Both answers are moved on, since the dialog is the one place that will call them.
        CloudConflictDialog::open(h, cloud_copy, device, device_name, std::move(use_cloud),
                                  std::move(keep_device));
    };
}

void HubScreen::install_online_panels() {
    // The queue gets a test that is true while a menu is open or the connection overlay stands. It
    // is asked at the time of need, so the queue sees the present state and not that of its
    // construction.
    reward_queue_ = std::make_unique<RewardQueue>(
        *this, [this] { return _get_active_menu() >= 0 || connection_overlay_up(); });
    speedrun_panel_ = std::make_unique<SpeedrunPanel>(*this);
    reward_queue_->open_board = [this](const std::string& week) { speedrun_panel_->show_board_popup(week); };
    reward_shown = [this] { return reward_queue_->shown(); };
    reward_show_pending_now = [this] { return reward_queue_->show_pending_now(); };
    reward_init = [](HubScreen& h) { h.reward_queue_->init(); };
    reward_push = [this](const std::string& kind, const std::string& id) {
        // The queue's entry takes a third part, a Json payload; a push through this seam leaves it
        // an empty object.
        reward_queue_->push({kind, id, Json::object()});
    };
    league_result_received = [](HubScreen& h) {
        // The tab is fetched anew at each call, because it is null before the first build and
        // between a teardown and the next build.
        if (MultiplayerTab* tab = h.multi_tab()) tab->yesterday_changed();
    };
    // Play and Resume in the speedrun profile show the hour's end again.
    speedrun_time_up = [this] {
        speedrun_panel_->timeup_shown = false;
        speedrun_panel_->on_time_up();
    };
    speedrun_info_popup = [](HubScreen& h, const std::string& title, const std::string& text) {
        h.speedrun_panel_->show_info_popup(title, text);
    };
    tab_shown = [](HubScreen& h, Tab tab) {
        if (MultiplayerTab* m = h.multi_tab(); m && tab == Tab::MULTI) m->shown();
    };
    // Called from _process before the connection wait is advanced, and on every tab, so the
    // countdown and the reward queue go on while another tab is on display. It also runs while a
    // rebuild is pending, hence the null test on the tab.
    per_frame = [](HubScreen& h, double dt) {
        h.speedrun_panel_->update();
        if (MultiplayerTab* m = h.multi_tab()) m->update_countdown();
        h.reward_queue_->tick(dt);
    };
    before_rebuild = [](HubScreen& h) { h.reward_queue_->before_rebuild(); };
}

// A tab that is queued for deletion still exists for a while, but counts as gone here, so no
// caller updates a widget on its way out. The result can be null and every caller has to test it.
MultiplayerTab* HubScreen::multi_tab() const {
    auto* tab = dynamic_cast<MultiplayerTab*>(_tab_roots[size_t(Tab::MULTI)].get());
    return tab && !tab->is_queued_for_deletion() ? tab : nullptr;
}

void HubScreen::_reward_ack(bool open_board) { reward_queue_->ack(open_board); }

// Defined in this source, where the panels' headers are included, because a unique_ptr needs the
// complete type to delete what it owns.
HubScreen::~HubScreen() = default;

// Without a translator the key itself is shown, so a text is never missing altogether.
std::string HubScreen::t(const std::string& key) const { return tr_ ? tr_->t(key) : key; }

std::string HubScreen::hell_name(int64_t level) const { return GameManager::get_hell_name(level); }

// Makes the nodes that last as long as the hub, while _build_ui makes the rest and makes it again
// on each rebuild. A node added here also has to join the kept lists in free_built_widgets, or the
// first rebuild frees it. The background is added first so that it is drawn behind the others.
void HubScreen::build_scene_nodes() {
    Texture bg_tex = images_ ? images_->load("resources/hub/background.png") : Texture{};
    auto* bg = add<TextureRect>(bg_tex, "BG");
    full_rect(bg);
    bg->expand = true;
    bg->stretch_mode = StretchMode::KeepAspectCovered;
    bg_ = bg;

    auto* content = add<Control>("ContentArea");
    full_rect(content);
    content_area_ = content;
    auto* entity = content->add<Control>("EntityContent");
    full_rect(entity);
    entity_content_ = entity;
    // Set once, as this root outlives rebuilds; free_built_widgets therefore resets the tab roots
    // from index 1 on.
    _tab_roots[0] = entity;
    auto* bottom = entity->add<VBoxContainer>("BottomHalf");
    bottom->separation = 12;
    bottom->alignment = BoxAlignment::End;
    bottom->mouse_filter = MouseFilter::Ignore;
    // Both side anchors sit at the middle and both vertical ones at the bottom, so the offsets
    // alone give the box: from -130 to 130 it is 260 wide, and from -330 to -150 it is 180 high,
    // ending 150 above the bottom of the area. Children gather at its lower end.
    bottom->anchor_left = 0.5;
    bottom->anchor_right = 0.5;
    bottom->anchor_top = 1.0;
    bottom->anchor_bottom = 1.0;
    bottom->offset_left = -130;
    bottom->offset_right = 130;
    bottom->offset_top = -330;
    bottom->offset_bottom = -150;
    bottom_half_ = bottom;
    auto play = ui_->make_button(t("PLAY"), {220, 64}, 28);
    play->set_name("PlayBtn");
    play->size_flags_horizontal = SIZE_SHRINK_CENTER;
    play->focus_mode = FocusMode::All;
    auto* play_btn = static_cast<Button*>(bottom->add_child(std::move(play)));
    // Bound to the hub's lifetime: Play is a scene node that no rebuild replaces, so connecting it
    // once is enough.
    play_btn->pressed.connect(lifetime(), [this] { _on_play(); });
    play_btn_ = play_btn;

    // The title and the maker's credit, over the entity tab.
    auto* title = add<Control>("TitleLabel");
    title->mouse_filter = MouseFilter::Ignore;
    title->anchor_left = 0.5;
    title->anchor_right = 0.5;
    title->offset_left = -190;
    title->offset_right = 190;
    // The box is 140 high, from 90 to 230. The picture takes the top 118 and the credit begins 20
    // above the bottom, which leaves 2 between them; a change to one of these numbers has to
    // respect the others.
    title->offset_top = 90;
    title->offset_bottom = 230;
    auto* title_pic = title->add<TextureRect>(
        images_ ? images_->load("resources/hub/title.png") : Texture{}, "TitlePicture");
    title_pic->expand = true;
    title_pic->stretch_mode = StretchMode::KeepAspectCentered;
    title_pic->mouse_filter = MouseFilter::Ignore;
    title_pic->set_anchors_and_offsets_preset(LayoutPreset::TopWide);
    title_pic->offset_bottom = 118;
    Label* credit = UIUtils::add_label(title, "StudioCredit", t("STUDIO_CREDIT"), 13, {0.9, 0.9, 0.9, 0.6});
    credit->horizontal_alignment = HAlign::Center;
    credit->set_anchors_and_offsets_preset(LayoutPreset::BottomWide);
    credit->offset_top = -20;
    title_label_ = title;
    studio_credit_ = credit;

    auto* bar_bg = add<ColorRect>(Color{0.04, 0.04, 0.05, 0.96}, "TabBarBg");
    bar_bg->mouse_filter = MouseFilter::Stop;  // the bar's gaps take no touch for the tab above
    tab_bar_bg_ = bar_bg;
    auto* sep = add<ColorRect>(Color{0.996, 0.82, 0.196, 0.35}, "TabBarSep");
    sep->mouse_filter = MouseFilter::Ignore;
    tab_bar_sep_ = sep;
    auto* bar = add<HBoxContainer>("TabBar");
    bar->separation = 0;
    bar->mouse_filter = MouseFilter::Ignore;
    tab_bar_ = bar;
    // The buttons get neither height nor icon size here. _update_tab_bar_layout sets both once the
    // width is known, and again when the display changes size.
    for (int i = 0; i < hub::TAB_COUNT; ++i) {
        auto* b = bar->add<Button>("", TAB_NAMES[size_t(i)]);
        b->size_flags_horizontal = SIZE_EXPAND_FILL;
        b->focus_mode = FocusMode::All;
        auto* icon = b->add<TextureRect>(
            images_ ? images_->load(TAB_ICONS[size_t(i)]) : Texture{}, "Icon");
        icon->expand = true;
        icon->stretch_mode = StretchMode::KeepAspectCentered;
        icon->mouse_filter = MouseFilter::Ignore;
        // With all four anchors on the button's centre, the icon's size comes from its offsets
        // alone, which the layout sets to plus and minus half the icon's width.
        icon->anchor_left = icon->anchor_right = icon->anchor_top = icon->anchor_bottom = 0.5;
        if (i == int(Tab::QUESTS)) {
            // _update_quest_tab_icon finds this label by its name, and the layout finds "Icon" the
            // same way, so the names have to stay in step. The offsets make a box of 26 by 26 just
            // right of the button's middle.
            Label* mark = UIUtils::add_label(b, "QuestMark", "!", 20, {1, 1, 1, 1}, 3);
            mark->horizontal_alignment = HAlign::Center;
            mark->anchor_left = mark->anchor_right = 0.5;
            mark->offset_left = 8;
            mark->offset_right = 34;
            mark->offset_top = 4;
            mark->offset_bottom = 30;
        }
        // The buttons are scene nodes: connected once, kept by every rebuild.
        b->pressed.connect(lifetime(), [this, i] { _on_tab_pressed(Tab(i)); });
    }
}

// The caller gets a plain Node and needs to know nothing of the hub's type.
std::unique_ptr<Node> make_hub_scene(Services& services) {
    return std::make_unique<HubScreen>(services);
}

// ---------------------------------------------------------------------------------------------
// Start and end

std::vector<hub::StartStep> HubScreen::start_steps() const {
    hub::StartFacts f;
    f.speedrun_active = save_.speedrun_active;
    f.simulations_completed = save_.simulations_completed;
    // Without Firebase there is no earlier result to show, so the fact is false.
    f.has_yesterday_data = firebase_ && firebase_->has_yesterday_data;
    // Without Firebase no announcement will ever come, so the profile counts as announced already.
    f.profile_announced = !firebase_ || firebase_->_profile_ready_emitted;
    return hub::start_steps(f);
}

void HubScreen::_ready() {
    // The list is worked out once, before the first step runs, so a step that changes the save
    // does not alter which steps follow. Each step is recorded only after it has run, in the order
    // taken.
    for (hub::StartStep s : start_steps()) {
        run_start_step(s);
        steps_run_.push_back(s);
    }
}

// Carries out one step; the choice and the order belong to hub::start_steps. A step whose service
// or seam is absent does nothing, so the same list serves a hub without online play, sound or
// achievements.
void HubScreen::run_start_step(hub::StartStep step) {
    using S = hub::StartStep;
    switch (step) {
        case S::ClearDevObservation: save_.dev_elite_observation = false; break;
        case S::ApplySettings: save_.apply_settings(); break;
        case S::FlushPendingRewards:
            if (meta_) meta_->meta().storyteller.flush_pending_rewards();
            break;
        case S::CheckQuestReset:
            if (meta_) meta_->meta().quests.check_quest_reset();
            break;
        case S::ApplySpeedrunGrants:
            if (speedrun_) speedrun_->apply_grants();
            break;
        case S::ConnectSpeedrunTimeUp:
            // The flag keeps a repeated start from connecting twice, which would call on_time_up
            // twice for one signal. _exit_tree clears it along with the connection. The league,
            // profile and achievement steps work the same way.
            if (speedrun_ && !time_up_connected_) {
                time_up_connected_ = true;
                speedrun_->time_up.connect(global_life_, [this] { speedrun_panel_->on_time_up(); });
            }
            break;
        case S::LoadRunState: load_run_state(); break;
        case S::PlaceFigure: {
            // Before the first layout the hub has no size, so 540 by 960 stands in for it and x
            // becomes 270. The height of the tab bar is taken off first, which centres the figure
            // in the space above the bar. _process corrects the point once a real size is known.
            const Vec2 v = size().x > 0 ? size() : Vec2{540, 960};
            _player_center = {v.x / 2.0, (v.y - TAB_BAR_HEIGHT) / 2.0};
            break;
        }
        case S::BuildUi: _build_ui(); break;
        case S::PlayTitleMusic:
            if (audio_) audio_->play_music("titlescreen");
            break;
        case S::ConnectLeagueResult:
            if (firebase_ && !rewards_connected_) {
                rewards_connected_ = true;
                firebase_->rewards_received.connect(
                    global_life_, [this](const Json& results, int64_t rank, int64_t endergy,
                                         bool promoted, int64_t tier) {
                        _on_rewards_received(results, rank, endergy, promoted, tier);
                    });
            }
            break;
        case S::CopyYesterday:
            // Takes the results Firebase already holds; _on_rewards_received takes those that
            // arrive while the hub stands. Both fill the same _yesterday, which the multiplayer
            // tab is built with.
            if (firebase_) {
                _yesterday.results = firebase_->yesterday_results;
                _yesterday.rank = firebase_->yesterday_rank;
                _yesterday.endergy = firebase_->yesterday_endergy;
                _yesterday.endergy_pct = firebase_->yesterday_endergy_pct;
                _yesterday.promoted = firebase_->yesterday_promoted;
                _yesterday.tier = firebase_->yesterday_tier;
                _yesterday.has_data = true;
            }
            break;
        case S::CheckYesterdayPool:
            if (firebase_) firebase_->check_yesterday_pool();
            break;
        case S::ShowConnectionOverlay:
            // The wait is started before the signal is connected, so an answer always reaches a
            // wait that has begun.
            _show_connection_overlay();
            if (firebase_ && !profile_ready_connected_) {
                profile_ready_connected_ = true;
                firebase_->profile_ready.connect(global_life_,
                                                 [this](bool ok) { _on_firebase_ready(ok); });
            }
            break;
        case S::RewardInit:
            if (reward_init) reward_init(*this);
            break;
        case S::SetupCloudSync:
            if (setup_cloud_sync) setup_cloud_sync(*this);
            break;
        case S::PollSpeedrunRewards:
            if (speedrun_) speedrun_->poll_rewards();
            break;
        case S::ConnectAchievements:
            if (achievements_) {
                // The flag guards the connection alone: on_title_screen_ready is called at each
                // start. It comes after the connection, so that a native_ui_unavailable raised
                // during the call would be heard.
                if (!achievements_connected_) {
                    achievements_connected_ = true;
                    achievements_->native_ui_unavailable.connect(global_life_, [this] {
                        if (achievements_ui_unavailable) achievements_ui_unavailable();
                    });
                }
                achievements_->on_title_screen_ready();
            }
            break;
    }
}

// Brings the game manager from the run that ended to the state saved for the next one. The derived
// stats are updated last, once gold, slots, matrices, equipment and the cleared run terms are all
// in place; earlier they would be worked out from a mixture of two runs.
void HubScreen::load_run_state() {
    gm_.gold = save_.gold;
    gm_.element_slots_unlocked = save_.element_slots_unlocked;
    gm_.max_attacks = save_.attack_slots_unlocked;
    gm_._load_saved_matrices();
    gm_._load_saved_equipment();
    // The run that ended left its levels and bonuses behind: the screens show the next run's.
    reset_run_stat_terms(gm_);
    gm_.update_derived_stats();
}

void HubScreen::_exit_tree() {
    // No signal of a global object reaches a hub that is gone.
    global_life_.reset();
    // These parts hold connections of their own, which global_life_ does not cover, so each is
    // told to drop them. The multiplayer tab may be absent if the hub leaves in the middle of a
    // rebuild.
    reward_queue_->disconnect();
    speedrun_panel_->disconnect();
    if (MultiplayerTab* m = multi_tab()) m->disconnect();
    cloud_->disconnect();
    // The flags fall together with the connections they stand for. Left true, they would keep a
    // later start or build from connecting again.
    rewards_connected_ = profile_ready_connected_ = time_up_connected_ = false;
    achievements_connected_ = viewport_connected_ = false;
    Control::_exit_tree();
}

void HubScreen::_on_rewards_received(const Json& results, int64_t rank, int64_t endergy,
                                     bool promoted, int64_t tier) {
    if (save_.simulations_completed < 1) return;  // the league is locked: not ours to show
    _yesterday.results = results;
    _yesterday.rank = rank;
    _yesterday.endergy = double(endergy);
    _yesterday.promoted = promoted;
    _yesterday.tier = tier;
    // The signal carries no percentage, so it is read from Firebase. It has to be in place, like
    // the other fields, before the tab is told and the reward is queued below.
    _yesterday.endergy_pct = firebase_ ? firebase_->yesterday_endergy_pct : 0.0;
    _yesterday.has_data = true;
    if (league_result_received) league_result_received(*this);
    if (reward_push) reward_push("pvp", "pvp");
}

// ---------------------------------------------------------------------------------------------
// Connection overlay

// While the online profile is awaited nothing under it can be pressed and Back closes nothing:
// the player waits for it. A tap on Play or Resume under it is kept and taken when the wait ends.
class HubScreen::ConnectionOverlay : public Screen {
public:
    // The tap function gets the position of a press and answers whether it took it. The layer and
    // its dim both stop touches, so nothing underneath is pressed directly.
    ConnectionOverlay(const std::string& text, std::function<bool(Vec2)> tap)
        : Screen("ConnectionOverlay"), tap_(std::move(tap)) {
        full_rect(this, MouseFilter::Stop);
        auto* dim = add<ColorRect>(Color{0, 0, 0, 0.7}, "Dim");
        full_rect(dim, MouseFilter::Stop);
        label = UIUtils::add_label(this, "ConnectionLabel", text, 20, UIUtils::YELLOW);
        label->horizontal_alignment = HAlign::Center;
        label->vertical_alignment = VAlign::Center;
        full_rect(label);
    }
    // The hub's stack pauses nothing, and this screen does not ask for a pause either.
    bool keeps_paused() const override { return false; }
    // The player waits for it: Back closes nothing under it (the hub's rules hold the tab keys
    // and home).
    bool back(BackKind) override { return true; }
    // Looks only at the moment of pressing, by the first finger or the left mouse button; a second
    // finger, a release or a movement does not count. A press that lands on no launch button is
    // passed on and meets the Stop filters of this layer.
    InputAnswer input(const InputEvent& ev) override {
        const bool tap = (ev.type == InputEvent::Type::Touch && ev.pressed && ev.finger == 0) ||
                         (ev.type == InputEvent::Type::MouseButton && ev.pressed &&
                          ev.button == MouseButton::Left);
        if (tap && tap_ && tap_(ev.position)) return InputAnswer::Take;
        return InputAnswer::Pass;
    }
    // Open to the hub, which keeps a reference to it and changes the text when the wait ends
    // offline.
    Label* label = nullptr;

private:
    std::function<bool(Vec2)> tap_;
};

// Starts the wait as well as showing it. A rebuild calls build_connection_overlay alone, so that a
// wait under way is not started over.
void HubScreen::_show_connection_overlay() {
    connection_.start();
    set_play_enabled(false);
    build_connection_overlay();
}

void HubScreen::build_connection_overlay() {
    // Closes an overlay that still stands, so that there are never two on the stack.
    if (auto* old = dynamic_cast<Screen*>(_connection_overlay.get())) old->close();
    auto* overlay = add<ConnectionOverlay>(t("CONNECTING"), [this](Vec2 at) {
        // Play and Resume lie under the overlay and receive no touch themselves, so the position
        // is compared with them here. A hit goes to press_launch and the press is taken; a miss
        // returns false.
        const std::optional<hub::LaunchAction> action = launch_button_at(at);
        if (action) press_launch(*action);
        return action.has_value();
    });
    // Widgets added to the hub later would otherwise be drawn over the overlay, as after a
    // rebuild.
    overlay->set_z_index(CONNECTION_Z);
    stack_.push(overlay);
    _connection_overlay = overlay;
    _connection_label = overlay->label;
}

// The profile's answer and the passing of time both end in apply_connection, so the wait has one
// way out, whichever comes first.
void HubScreen::_on_firebase_ready(bool success) { apply_connection(connection_.on_profile_ready(success)); }

void HubScreen::tick_connection(double dt) { apply_connection(connection_.tick(dt)); }

// Called every frame through tick_connection, mostly with no effect set, so the parts outside the
// conditions have to bear repetition. If the wait ends offline, the overlay moves to
// fading_overlay_, _process fades it and a later hide frees it. If it ends well, hide frees the
// standing overlay directly. The offline part comes first, so hide also works when both arrive at
// once.
void HubScreen::apply_connection(const hub::ConnectionWait::Effects& e) {
    if (e.show_offline) {
        if (Label* l = _connection_label.get()) l->text = t("OFFLINE_MSG");
        // Forgotten as the fade starts: Back, the tab keys and the reward queue see it gone,
        // and the fading layer lets the touches through to Play.
        if (auto* o = dynamic_cast<Screen*>(_connection_overlay.get())) {
            // Popped but not freed: fading_overlay_ keeps hold of it, so that _process can lower
            // its opacity and the hide effect can free it at the end.
            stack_.pop(o);
            o->mouse_filter = MouseFilter::Ignore;
            for (auto& c : o->children())
                if (auto* ctl = dynamic_cast<Control*>(c.get())) ctl->mouse_filter = MouseFilter::Ignore;
            fading_overlay_ = o;
        }
        _connection_overlay.reset();
        _connection_label.reset();
    }
    if (e.hide) {
        // One of the two is usually null: the overlay is either still standing or already fading.
        for (Control* o : {_connection_overlay.get(), fading_overlay_.get()})
            if (o) o->queue_free();
        // Only an overlay that never went through the offline branch is still on the stack; a
        // fading one was popped when its fade began.
        if (auto* o = dynamic_cast<Screen*>(_connection_overlay.get())) stack_.pop(o);
        _connection_overlay.reset();
        _connection_label.reset();
        fading_overlay_.reset();
    }
    // Set at each call and not just on an effect, so the button follows the state of the wait even
    // after something else has changed it.
    set_play_enabled(connection_.play_enabled());
    if (e.poll_and_check) {
        // The same two requests as in the start steps, made again when the wait calls for it.
        if (speedrun_) speedrun_->poll_rewards();
        if (firebase_) firebase_->check_yesterday_pool();
    }
    // Comes after Play has its new state, so a tap kept during the wait meets the button as it now
    // stands.
    press_held_launch();
}

void HubScreen::set_play_enabled(bool on) {
    if (Button* b = play_btn_.get()) b->disabled = !on;
}

// ---------------------------------------------------------------------------------------------
// Layout and tabs

void HubScreen::_update_tab_bar_layout() {
    // The display's visible width first: on its size-change notice the hub itself still has the
    // old size until the next layout.
    const Display* display = services_.find<Display>();
    // A display, if there is one, always decides. Without it the hub's own width is used, and
    // before the first layout the width of a phone column.
    const double vw = display ? display->visible_size().x : size().x > 0 ? size().x : UIUtils::PHONE_COLUMN_W;
    const hub::TabBarLayout l = hub::tab_bar_layout(vw);
    // Spelled like a constant but rewritten by each layout. The figure's centre is worked out from
    // it, here and in _process, so it has to be current before the screen is built.
    TAB_BAR_HEIGHT = l.height;
    if (Control* c = content_area_.get()) c->offset_bottom = -l.height;
    // The background spans the full width, while the bar itself is drawn in by the margin on both
    // sides just below. Both have the same height, which is also what the content area gives up.
    for (Control* c : {static_cast<Control*>(tab_bar_bg_.get()), tab_bar_.get()}) {
        if (!c) continue;
        c->set_anchors_and_offsets_preset(LayoutPreset::BottomWide);
        c->offset_top = -l.height;
    }
    if (Control* bar = tab_bar_.get()) {
        bar->offset_left = l.margin;
        bar->offset_right = -l.margin;
    }
    if (Control* sep = tab_bar_sep_.get()) {
        sep->set_anchors_and_offsets_preset(LayoutPreset::BottomWide);
        // A line one unit high resting on the bar: with a height of 60 it runs from -61 to -60.
        sep->offset_top = -l.height - 1;
        sep->offset_bottom = -l.height;
    }
    for (auto& ref : _tab_buttons) {
        Button* b = ref.get();
        if (!b) continue;
        // The width is left at 0 because the buttons expand and share the bar between them.
        b->custom_minimum_size = {0, l.height};
        if (auto* icon = dynamic_cast<TextureRect*>(b->find_child("Icon", false))) {
            // An icon width of 40 gives offsets from -20 to 20 around the button's centre, and the
            // same vertically, so the icon is square.
            const double half = l.icon_w / 2.0;
            icon->offset_left = icon->offset_top = -half;
            icon->offset_right = icon->offset_bottom = half;
        }
    }
}

// Gathered afresh for every decision and never stored, so an unlocked tab or a reward on display
// counts at once. If reward_shown is not set, no reward counts as shown.
hub::TabFacts HubScreen::tab_facts() const {
    hub::TabFacts f;
    f.speedrun_active = save_.speedrun_active;
    f.quests_unlocked = save_.quests_unlocked;
    f.simulations_completed = save_.simulations_completed;
    f.reward_shown = reward_shown && reward_shown();
    return f;
}

// Builds everything that free_built_widgets takes away, at the start and after each rebuild. What
// it finds already standing, such as Play and the tab buttons, is only brought up to date.
void HubScreen::_build_ui() {
    // The listener belongs to the hub and not to the widgets, so a rebuild must not add a second
    // one.
    if (!viewport_connected_) {
        if (auto* display = services_.find<Display>()) {
            viewport_connected_ = true;
            display->size_changed.connect(global_life_, [this](Vec2) { _update_tab_bar_layout(); });
        }
    }
    // Listed again because a rebuild empties the list. The order of the children is that of the
    // Tab values, so the list can be indexed by tab.
    _tab_buttons.clear();
    if (Control* bar = tab_bar_.get())
        for (auto& c : bar->children())
            if (auto* b = dynamic_cast<Button*>(c.get())) _tab_buttons.emplace_back(b);
    _update_tab_bar_layout();
    style_tab_buttons();

    if (save_.has_run_save()) {
        auto resume = ui_->make_button(t("RESUME_RUN"), {220, 64}, 28);
        resume->set_name("ResumeBtn");
        resume->size_flags_horizontal = SIZE_SHRINK_CENTER;
        resume->focus_mode = FocusMode::All;
        auto* r = static_cast<Button*>(bottom_half_->add_child(std::move(resume)));
        // add_child puts the button last; moving it to Play's index sets it above Play. With Play
        // at 0 and Resume added at 1, Resume goes to 0 and Play moves down to 1.
        bottom_half_->move_child(r, play_btn_->index_in_parent());
        // Bound to the button's own lifetime, unlike Play: each rebuild makes a new Resume, and
        // the old connection goes with the old button.
        r->pressed.connect(r->lifetime(), [this] { _on_resume_run(); });
        _resume_btn = r;
    }
    // The scene nodes outlive a rebuild: a language chosen in the options reaches them here.
    if (auto* credit = dynamic_cast<Label*>(studio_credit_.get())) credit->text = t("STUDIO_CREDIT");
    if (Button* play = play_btn_.get()) {
        play->text = t("PLAY");
        // A rebuild in the middle of the wait must not hand Play back early.
        play->disabled = !connection_.play_enabled();
        if (pad_) pad_->register_control(play, true);
    }

    _build_entity_tab();
    _build_endergy_collector();
#if VELK_DEV_ENVIRONMENT
    build_dev_button();
#endif
    auto* bestiary = content_area_->add<BestiaryTab>(services_);
    QuestsTab::Hooks quest_hooks;
    // The quests tab pays, but the currency labels and the tab's icon are the hub's, so the tab
    // reports back and the hub brings them up to date.
    quest_hooks.paid = [this](Rect at, int burst) {
        _burst_on_rect(at, burst);
        _update_currency_labels();
    };
    quest_hooks.collected = [this] { _update_quest_tab_icon(); };
    auto* quests = content_area_->add<QuestsTab>(*this, services_, std::move(quest_hooks));
    // The places follow the Tab values, as _switch_tab shows the root whose index equals the tab.
    // The typed references below point to the same nodes and spare a cast; a teardown clears both.
    _tab_roots[1] = bestiary;
    _tab_roots[2] = quests;
    _tab_roots[3] = content_area_->add<MultiplayerTab>(*this, _yesterday);
    auto* options = content_area_->add<OptionsTab>(*this, services_, options_hooks());
    _tab_roots[4] = options;
    _bestiary_tab = bestiary;
    _quests_tab = quests;
    _options_tab = options;
    _build_op_event_row();
    // A build always ends on the entity tab. A rebuild that began on another tab switches back to
    // it right after.
    _switch_tab(Tab::ENTITY);
    _update_quest_tab_icon();
    // A wait that outlived a rebuild shows its overlay again (Play stays held until it ends).
    if (connection_overlay_up() && !_connection_overlay) build_connection_overlay();
    banner_ = BannerView::build(*this, banner_.get());
}

// Needs _current_tab and _tab_buttons to be up to date. The tab's look depends on the selection
// and on the locks, so it is worked out again at each switch.
void HubScreen::style_tab_buttons() {
    const hub::TabFacts f = tab_facts();
    for (size_t i = 0; i < _tab_buttons.size(); ++i) {
        Button* b = _tab_buttons[i].get();
        if (!b) continue;
        const hub::TabLook look = hub::tab_look(Tab(i), _current_tab, f);
        const StyleBoxFlat on = UIUtils::flat_box({0.2, 0.18, 0.05, 1}, 0, 2);
        const StyleBoxFlat off = UIUtils::flat_box({0.08, 0.08, 0.08, 1}, 0);
        b->style_normal = look == hub::TabLook::OnDisplay ? on : off;
        // The focus style copies the normal box, then drops its fill and gets a border of 2, so
        // focus adds a frame and leaves the button's own colour visible.
        b->focus_style = b->style_normal;
        b->focus_style.draw_center = false;
        b->focus_style.set_border_width_all(2);
        // The selected tab does not change under the pointer; the others turn a little lighter.
        b->style_hover = look == hub::TabLook::OnDisplay ? on : UIUtils::flat_box({0.15, 0.15, 0.15, 1}, 0);
        b->style_pressed = on;
        const double k = hub::tab_brightness(look);
        if (auto* icon = dynamic_cast<TextureRect*>(b->find_child("Icon", false)))
            icon->tint = {k, k, k, 1};
    }
}

// hub::tab_press decides from the facts what a press means. A locked tab returns before anything
// is closed, so whatever was open stays. Only a real switch closes the popup and the menus, and
// does so before the new tab shows.
void HubScreen::_on_tab_pressed(Tab tab) {
    const hub::TabPress press = hub::tab_press(tab, tab_facts());
    // A tap focuses the button it lands on; a locked tab that only explains itself must not keep
    // the focus frame once its popup is gone (the pad's cursor keeps it: that is where it stands).
    if (press != hub::TabPress::Switch && !(pad_ && pad_->active) && size_t(tab) < _tab_buttons.size())
        if (Button* b = _tab_buttons[size_t(tab)].get()) b->release_focus();
    switch (press) {
        case hub::TabPress::Ignore: return;
        case hub::TabPress::SpeedrunPopup:
            if (speedrun_info_popup)
                speedrun_info_popup(*this, speedrun_ ? speedrun_->title() : "",
                                    t("SPEEDRUN_LOCKED_FEATURE"));
            return;
        case hub::TabPress::QuestLockedPopup: _show_quest_locked_popup(); return;
        case hub::TabPress::PvpLockedPopup: _show_pvp_locked_popup(); return;
        case hub::TabPress::Switch: break;
    }
    _close_popup();
    _close_all_menus();
    _switch_tab(tab);
}

// Changes the tab without asking whether it is unlocked; that is settled in _on_tab_pressed. A
// null root is skipped. The current tab is set first because the button styles read it.
void HubScreen::_switch_tab(Tab tab) {
    _current_tab = tab;
    for (int i = 0; i < hub::TAB_COUNT; ++i)
        if (Control* root = _tab_roots[size_t(i)].get()) root->set_visible(i == int(tab));
    const bool entity = tab == Tab::ENTITY;
    if (Control* n = _nav_container.get()) n->set_visible(entity);
    // The title hangs under the hub itself and not under the entity tab's root, so hiding that
    // root would leave it on the screen.
    if (Control* t = title_label_.get()) t->set_visible(entity);
    if (Control* c = studio_credit_.get()) c->set_visible(entity);
    style_tab_buttons();
    // The reset check comes before the refresh, so that the list shows the quests as they stand
    // after it, and the icon is updated after both.
    if (tab == Tab::QUESTS && meta_) meta_->meta().quests.check_quest_reset();
    if (tab == Tab::QUESTS)
        if (QuestsTab* q = _quests_tab.get()) q->refresh();
    _update_quest_tab_icon();
    if (tab_shown) tab_shown(*this, tab);
    if (CanvasItem* f = _figure_layer.get()) f->set_visible(entity);
}

void HubScreen::_update_quest_tab_icon() {
    // The list is empty between a teardown and the next build; index 2 is the quests tab.
    if (_tab_buttons.size() < 3) return;
    Button* b = _tab_buttons[2].get();
    if (!b) return;
    auto* mark = dynamic_cast<Label*>(b->find_child("QuestMark", false));
    if (!mark) return;
    const bool pending = meta_ && meta_->meta().quests.has_pending_quest_rewards();
    // A reward waiting to be collected shows as a yellow question mark, otherwise the mark is a
    // white exclamation mark. Without the meta rules nothing is pending.
    mark->text = pending ? "?" : "!";
    mark->font_color = pending ? UIUtils::YELLOW : Color{1, 1, 1, 1};
}

// ---------------------------------------------------------------------------------------------
// Each frame

void HubScreen::_process(double dt) {
    // A banner queued for deletion is left alone, although the reference may still reach it.
    if (BannerView* b = banner_.get(); b && !b->is_queued_for_deletion()) b->_sync_promo_banner(dt);
    if (per_frame) per_frame(*this, dt);
    tick_connection(dt);
    // Read after the wait has been advanced, so the layer gets the opacity of this frame and not
    // of the last.
    if (Control* o = fading_overlay_.get()) o->modulate.a = connection_.opacity();
    stack_.settle();
    // The stack, the panels and the connection wait go on during a rebuild, but the code below
    // works on widgets that are freed and not yet made again.
    if (rebuild_pending_) return;
    if (_current_tab == Tab::QUESTS) _update_quest_countdown();
    // The collector and the figure belong to the entity tab, so the rest of the frame's work is
    // left out on the others.
    if (_current_tab != Tab::ENTITY) return;
    tick_collector(dt);
#if VELK_DEV_ENVIRONMENT
    dev_reveal_.tick(dt);
#endif
    const Vec2 v = size();
    // Follows changes in size and in the height of the bar; while the hub has no width the last
    // point is kept.
    if (v.x > 0) _player_center = {v.x / 2.0, (v.y - TAB_BAR_HEIGHT) / 2.0};
}

// ---------------------------------------------------------------------------------------------
// Rebuild

void HubScreen::_rebuild() {
    // A second request before the deferred build is dropped: the widgets are already on their way
    // out, and the build to come reads the state as it is then.
    if (rebuild_pending_) return;
    free_built_widgets();
    rebuild_pending_ = true;
    // Kept because _build_ui itself ends on the entity tab.
    const Tab tab = _current_tab;
    // The call holds a NodeRef and not this, since the hub may be gone before it runs; it then
    // does nothing.
    auto build = [ref = NodeRef<HubScreen>(this), tab] {
        HubScreen* h = ref.get();
        if (!h) return;
        // Cleared before the build, so that a rebuild asked for during it is accepted and not
        // lost.
        h->rebuild_pending_ = false;
        h->_build_ui();
        h->_switch_tab(tab);
    };
    // The request can come from a button that the rebuild frees, as in the options tab, so the new
    // widgets wait for a deferred call. A hub outside the tree has nothing to defer to and builds
    // at once.
    if (SceneTree* t = tree())
        t->call_deferred(build);
    else
        build();
}

// Removes what _build_ui made and leaves the scene nodes. It goes down one level at a time: a kept
// parent stays while its children are sorted in their turn.
void HubScreen::free_built_widgets() {
    auto keep = [](const Node* n, std::initializer_list<const Node*> kept) {
        return std::find(kept.begin(), kept.end(), n) != kept.end();
    };
    auto free_children = [&](Node* parent, std::initializer_list<const Node*> kept) {
        if (!parent) return;
        // queue_free only marks the child for deletion, so walking over the children while doing
        // it is sound.
        for (auto& c : parent->children())
            if (!keep(c.get(), kept)) c->queue_free();
    };
    // The lists have to name every node of build_scene_nodes whose parent is visited. The title
    // and the tab bar are kept whole, so the credit and the tab buttons need no entry.
    free_children(this, {bg_.get(), title_label_.get(), content_area_.get(), tab_bar_.get(),
                         tab_bar_bg_.get(), tab_bar_sep_.get()});
    free_children(content_area_.get(), {entity_content_.get()});
    free_children(entity_content_.get(), {bottom_half_.get()});
    free_children(bottom_half_.get(), {play_btn_.get()});
    if (before_rebuild) before_rebuild(*this);
    // Nothing may reach a freed widget between now and the new build.
    _tab_buttons.clear();
    // Index 0 is the entity tab's root, a scene node that is set only once.
    for (size_t i = 1; i < _tab_roots.size(); ++i) _tab_roots[i].reset();
    _op_event_row.reset();
    _endergy_collector.reset();
    _quests_tab.reset();
    _bestiary_tab.reset();
    _options_tab.reset();
    _cloud_status_label.reset();
    kit_.close_popup();
    _name_popup.reset();
    // The overlays were children of the hub and are freed with the rest, but the wait itself lives
    // on in connection_. If it still runs, _build_ui puts up a new overlay; a fade under way is
    // simply cut short.
    fading_overlay_.reset();
    _connection_overlay.reset();
    _connection_label.reset();
    _figure_layer.reset();
    _nav_container.reset();
    for (auto* r : {&_nav_absolute_btn, &_nav_endergy_btn, &_nav_velk_btn, &_nav_entity_btn,
                    &_sim_toggle_btn, &_ascension_btn, &_dev_btn, &_chat_btn, &_resume_btn})
        r->reset();
    for (auto* r : {&_nav_gold_lbl, &_nav_endergy_lbl, &_nav_absolute_lbl, &_hell_hint_lbl,
                    &_version_lbl, &_credit_lbl})
        r->reset();
}

// ---------------------------------------------------------------------------------------------
// Highlight, option guard, sound switches

bool HubScreen::_option_guard() {
    const double now = monotonic_ms();
    // True means the press came too soon and the caller should stop. A refused press does not move
    // the time, so the window runs from the last one accepted. With a window of 300, after a press
    // taken at 1000 one at 1200 is refused and one at 1310 is taken.
    if (now - option_click_ms_ < OPTION_GUARD_MS) return true;
    option_click_ms_ = now;
    return false;
}

OptionsTab::Hooks HubScreen::options_hooks() {
    OptionsTab::Hooks h;
    // A pointer into the hub, so what the options tab keeps there outlives the tab when a rebuild
    // replaces it.
    h.kept = &_options_kept;
    h.guard = [this] { return _option_guard(); };
    h.rebuild = [this] { _rebuild(); };
    h.now_ms = [this] { return monotonic_ms(); };
    // The three toggles call _option_guard themselves. Asking h.guard just before one of them
    // would use up the window and make the toggle refuse.
    h.toggle_sound = [this](Button* b) { _toggle_sound(b); };
    h.toggle_menu_sounds = [this](Button* b) { _toggle_menu_sounds(b); };
    h.toggle_selection_sounds = [this](Button* b) { _toggle_selection_sounds(b); };
    h.cloud_save = [this] {
        // The seam is tested when the button is pressed, so it may be set or changed after the tab
        // was built.
        if (cloud.save) cloud.save(*this);
    };
    h.cloud_load = [this] {
        if (cloud.load) cloud.load(*this);
    };
    h.achievements = [this] {
        if (cloud.achievements) cloud.achievements(*this);
    };
    h.status_built = [this](Label* status) {
        // Stored before the update, because the cloud part finds the label through this very
        // reference.
        _cloud_status_label = status;
        if (cloud.update_status) cloud.update_status(*this);
    };
    h.rename_cost = [this] { return _get_rename_cost(); };
    h.rename = [this] { _show_rename_popup(); };
    h.icloud_diag = [this] { _show_icloud_diag_popup(); };
    h.gc_diag = [this] { _show_gc_diag_popup(); };
    return h;
}

void HubScreen::_update_quest_countdown() {
    if (QuestsTab* q = _quests_tab.get()) q->update_countdown();
}

void HubScreen::show_message(const std::string& text) {
    // The cloud part shows the message when its seam is set; the plain popup below serves a hub
    // without it.
    if (cloud.message) return cloud.message(*this, text);
    VBoxContainer* col = kit_.make_popup("");
    Label* l = UIUtils::add_label(col, "Message", text, 18, UIUtils::YELLOW, 2);
    l->horizontal_alignment = HAlign::Center;
    l->autowrap = Autowrap::Smart;
    kit_.add_popup_close(col);
}

#if !VELK_DEV_ENVIRONMENT
// Players' builds have no developer button to reveal.
void HubScreen::_count_dev_tap(Vec2) {}
#endif

// The text is read back from the save after the change, so the button shows what is now stored. A
// null button still switches the sound and just has no text to update.
void HubScreen::_toggle_sound(Button* btn) {
    if (_option_guard()) return;
    save_.set_sound(!save_.sound_enabled);
    if (btn) btn->text = t(save_.sound_enabled ? "ON" : "OFF");
}

// Shares one guard time with the other two toggles, so a quick press on a different switch is held
// back as well.
void HubScreen::_toggle_menu_sounds(Button* btn) {
    if (_option_guard()) return;
    save_.set_menu_sounds(!save_.menu_sounds_enabled);
    if (btn) btn->text = t(save_.menu_sounds_enabled ? "ON" : "OFF");
}

// Same order as its two neighbours: the guard first, then the save, then the text, so a refused
// press leaves both setting and label as they were.
void HubScreen::_toggle_selection_sounds(Button* btn) {
    if (_option_guard()) return;
    save_.set_selection_sounds(!save_.selection_sounds_enabled);
    if (btn) btn->text = t(save_.selection_sounds_enabled ? "ON" : "OFF");
}

}  // namespace velk
