/*
 * Carries one run from its start to the end screen. Start-up builds the player, backgrounds,
 * effects and HUD, lets the run driver restore or begin the run, then connects the rules' signals
 * and fills the field. A step spawns the creatures owed up to the cap, checks the pickups and
 * advances the hold, freeze and enrage timers. Kills become owed spawns, and leaving creatures are
 * collected, at the end of the frame rather than in the middle of a step. Creatures and pickups
 * are reused, so a creature is known by an id that changes with each use.
 */
#include "run/run_scene.h"

#include <algorithm>
#include <cmath>

#include "engine/media/display.h"
#include "engine/media/texture.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "online/firebase.h"
#include "platform/play_games_manager.h"
#include "profile/save_manager.h"
#include "rules/bosses.h"
#include "rules/game_manager.h"
#include "rules/meta_rules.h"
#include "run/player.h"
#include "run/run_hud.h"
#include "run/run_rules.h"
#include "text/tr.h"

namespace velk {

namespace {
// A creature's id holds its slot in the low 16 bits and a use count above them: slot 5 is 65541 (1
// * 65536 + 5) on its first use and 131077 on its second.
constexpr uint32_t SLOT_BITS = 16;
constexpr uint32_t SLOT_MASK = (1u << SLOT_BITS) - 1;

}  // namespace

RunScene::RunScene(Services& services)
    : CanvasItem("Main"),
      services_(services),
      gm_(services.get<GameManager>()),
      save_(services.get<SaveManager>()),
      rng_(services.random()),
      images_(services.find<Images>()),
      driver_(services),
      road_(services, driver_),
      audio_(services) {}

RunScene::~RunScene() = default;

void RunScene::_exit_tree() {}

Vec2 RunScene::visible_size() const {
    if (const Display* d = services_.find<Display>()) return d->visible_size();
    return {DESIGN_WIDTH, DESIGN_HEIGHT};
}

Vec2 RunScene::view_size() const {
    const Vec2 v = visible_size();
    // The world size on screen is the window divided by the zoom: 720 by 1280 at zoom 0.5 shows
    // 1440 by 2560. The test on the zoom keeps a zero from being divided by.
    if (RunCamera* cam = camera(); cam && cam->zoom.x > 0 && cam->zoom.y > 0)
        return {v.x / cam->zoom.x, v.y / cam->zoom.y};
    return v;
}

RunCamera* RunScene::camera() const {
    Player* p = player_.get();
    return p ? p->camera() : nullptr;
}

// ---- Start-up

void RunScene::_ready() {
    enemies_ = add<CanvasItem>("Enemies");
    projectiles_ = add<CanvasItem>("Projectiles");
    player_ = add<Player>(services_, *this);
    // After the player in the step order, so that the layers follow this frame's move; drawn
    // below everything by their z index.
    auto make_layer = [this](const char* name, const char* picture, Vec2 size, double sprite_scale) {
        auto layer = std::make_unique<FogLayer>(name, services_.log());
        auto* sprite = layer->add<FogSprite>("Sprite");
        sprite->scale = {sprite_scale, sprite_scale};
        show_picture(services_, *layer, picture, size);
        return static_cast<FogLayer*>(add_child(std::move(layer)));
    };
    // The far picture at 0.75 keeps three tiles wider than a landscape window at the phase's end.
    background_far_ = make_layer("BackgroundLointain", BG_FIRST, FAR_PICTURE_SIZE, 0.75);
    background_far_->set_z_index(-100);
    background_far_->parallax_factor = 0.9;
    background_far_->wind_speed = {2.0, 0.6};
    // Dimmed so that the creatures stand out from the far picture.
    background_far_->modulate = {0.72, 0.72, 0.72, 1};
    background_ = make_layer("Background", BG_FOG_NEAR, FOG_PICTURE_SIZE, 1.0);
    background_->set_z_index(-90);
    background_->parallax_factor = 0.6;
    background_->wind_speed = {14.0, 5.0};
    texts_ = add<FloatingTexts>(rng_);
    puffs_ = add<DeathPuffs>(rng_);
    effects_.attach(*this);
    // The room made for `_phase_spare` is also a limit: `_put_away_phase_bonus` compares against
    // this capacity and frees a pickup that no longer fits.
    _phase_bonuses.reserve(PHASE_BONUS_POOL.size());
    _phase_spare.reserve(PHASE_BONUS_POOL.size());
    std::unique_ptr<RunHud> hud;
    // The factory may be absent or return nothing; both end in the plain HUD, so `start_run` can
    // use `hud_` without a test.
    if (auto* factory = services_.find<RunHudFactory>()) hud = (*factory)(services_);
    if (!hud) hud = std::make_unique<RunHud>(services_);
    hud_ = static_cast<RunHud*>(add_child(std::move(hud)));
    slots_.reserve(256);
    spare_.reserve(256);
    fresh_.reserve(ENEMY_POOL_SIZE);
    // The field's children and their names: a creature joining it in a frame finds its room.
    enemies_->reserve_children(256);
    if (SceneTree* t = tree()) t->process_frame.connect(life_, [this] { end_of_frame(); });
    // Answers only while this scene is in the tree: a scene that left (or a newer one replacing
    // it) never writes into another run's checkpoint.
    gm_.phase_pickup_source = [self = NodeRef<RunScene>(this)]() -> std::optional<Json> {
        RunScene* s = self.get();
        if (!s || !s->is_inside_tree()) return std::nullopt;
        return s->get_phase_pickup_save_data();
    };
    gm_.phase_pickup_fill = [self = NodeRef<RunScene>(this)](PhasePickupRecord& out) {
        RunScene* s = self.get();
        if (!s || !s->is_inside_tree()) return false;
        s->fill_phase_pickups(out);
        return true;
    };
    // Last, because it uses the layers, the HUD and the reserved lists made above.
    start_run();
}

// Called after the driver has restored or started the run, so that signals sent during that work
// do not reach these handlers half-way through the start.
void RunScene::connect_signals() {
    gm_.player_died.connect(life_, [this] { _on_player_died(); });
    gm_.tier_advanced.connect(life_, [this](int64_t t) { _on_tier_advanced(t); });
    gm_.boss_spawn_needed.connect(life_, [this] { _spawn_boss(); });
    gm_.storyteller_boss_requested.connect(life_, [this] { _spawn_storyteller_boss(); });
    gm_.second_chance_triggered.connect(life_, [this] { _on_second_chance(); });
    gm_.second_chance_knockback.connect(life_, [this] { _on_second_chance_knockback(); });
    gm_.glitch_phase_started.connect(life_, [this] { _on_glitch_phase_started(); });
    gm_.glitch_wave_advanced.connect(life_, [this](int64_t w) { _on_glitch_wave_advanced(w); });
    gm_.special_event_started.connect(life_, [this] { _on_special_event_started(); });
    gm_.special_event_ended.connect(life_, [this] { _on_special_event_ended(); });
    gm_.within_phase_started.connect(life_, [this] { _on_within_phase_started(); });
    gm_.within_wave_advanced.connect(life_, [this](int64_t w) { _on_within_wave_advanced(w); });
}

void RunScene::connect_last_stand_signals() {
    gm_.last_stand_singularity_started.connect(life_, [this] { _on_singularity_started(); });
    gm_.last_stand_singularity_ended.connect(life_, [this] { _on_singularity_ended(); });
    gm_.last_stand_wave_complete.connect(life_, [this](int64_t w) { _on_last_stand_wave_complete(w); });
    gm_.last_stand_intro_done.connect(life_, [this] { _on_last_stand_intro_done(); });
    // Meant for the first attack pick of the stand. On a resumed stand the `attack_chosen` that
    // `start_run` emits itself is the one that uses up this connection.
    gm_.attack_chosen.connect(life_, [this] { _on_last_stand_attack_chosen(); }, CONNECT_ONE_SHOT);
}

void RunScene::setup_backgrounds() {
    background_->setup(player_.get());
    background_far_->setup(player_.get());
    auto* manager = add<BackgroundManager>(services_);
    bg_manager_ = manager;
    manager->setup(background_, background_far_);
    // The first frame draws the part of the pictures that the next frames draw, so that the
    // copies it makes of them serve those frames too.
    for (FogLayer* layer : {background_, background_far_}) {
        layer->view_size = view_size();
        layer->aim_view();
    }
}

// The order matters: the driver settles the state of the run first, then come the signals, the
// creature table, the backgrounds, the field and the pickups, and last the first offers. Three
// branches return early: the observation ring, the jump to the cinematic and a resumed run.
void RunScene::start_run() {
    // The run driver holds the start and resume order; the scene plays its steps in between.
    const bool resuming = gm_.resuming_run;
    // Taken down at once, so that the next scene start counts as a resume only if it is asked for
    // again.
    gm_.resuming_run = false;
    const bool first_run = !save_.has_played;
    // A restore that fails falls through to a fresh start, and from here on `resumed`, not
    // `resuming`, tells which of the two happened.
    const bool resumed = resuming && driver_.restore();
    if (!resumed) driver_.start_fresh();
    RunHud* hud = hud_.get();
    if (hud->has_set_buttons()) hud->_build_ingame_set_buttons();
    connect_signals();
    // The table must be filled before the first spawn, and `make_enemy` also measures its texts to
    // reserve room.
    if (table_.mobs.empty()) table_._load_mob_database(gm_);
    table_._ensure_glitch_mobs_loaded(gm_);
    SceneTree* t = tree();
    if (gm_.dev_storyteller_test && t) {
        gm_.dev_storyteller_test = false;
        // The timer can outlast the scene, so it holds a reference that is checked when it fires.
        NodeRef<RunScene> self(this);
        t->create_timer(2.0, false)->timeout.connect([self] {
            if (RunScene* s = self.get()) {
                s->gm_.storyteller_boss_active = true;
                s->gm_._storyteller_boss_hp = 0;
                s->_spawn_storyteller_boss();
            }
        });
    }
    hud->set_player_ref(player_.get());
    hud->set_mob_database(&table_.mobs);
    setup_backgrounds();
    MetaRules* meta = services_.find<MetaRules>();
    if (meta && meta->counters().is_radar_unlocked()) {
        auto* radar = add<BonusArrows>(player_.get(), meta->counters().is_radar_distance_unlocked(),
                                       save_.radar_circle);
        radar->camera = camera();
        _bonus_arrows = radar;
    }
    player_->use_joystick = save_.use_joystick;
    // Sets eight creatures in a ring 420 units around the player, 45 degrees apart, so index 2
    // stands at 90 degrees. A definition that does not load leaves a gap. The return passes over
    // the usual first creatures, the first pickups and the attack offer.
    if (save_.dev_elite_observation) {
        save_.dev_elite_observation = false;
        _update_music();
        static constexpr const char* files[8] = {
            "t10t_elite_guepard", "t10m_elite_baleine", "t11t_elite_endergized_hero",
            "t11t_elite_joe_crusher", "t11t_soldat", "t11t_soldat", "t11t_soldat", "t11t_officier"};
        for (int i = 0; i < 8; ++i) {
            std::optional<MobData> m = gm_.load_mob_data(std::string("resources/mobs/") + files[i]);
            if (!m) continue;
            Enemy* added = spawn_enemy_at(*m, player_->position + Vec2::from_angle(TAU * i / 8.0) * 420);
            // Written after the spawn, because the setup has already run inside `spawn_enemy_at`.
            added->damage = 0;
            added->current_hp = added->max_hp * 0.6;
        }
        return;
    }
    // A last stand gets its own backdrop and signals and no first creatures. The flags of the
    // stands played are set before the one save that stores them.
    if (gm_.in_last_stand) {
        background_->hide();
        show_picture(services_, *background_far_, BG_POST_SUN, FAR_PICTURE_SIZE);
        bg_manager_->set_clear(LAST_STAND_CLEAR);
        save_.last_stand_ever_played = true;
        if (gm_.stand_tier == 2) save_.final_stand_ever_played = true;
        if (gm_.stand_tier == 3) save_.ultimate_stand_ever_played = true;
        save_.save_data();
        connect_last_stand_signals();
        // While this is set, `_process` leaves the tier timer alone, so the intro does not use up
        // time before the enrage.
        _ls_intro_active = true;
    } else {
        place_initial_enemies();
    }
    _update_music();
    if (!gm_.in_last_stand) {
        // Saved pickups are laid out only on a resumed run that really carries some; otherwise the
        // phase gets a new set.
        if (resumed && gm_.resumed_phase_pickups.is_object() && !gm_.resumed_phase_pickups.empty())
            _restore_phase_bonuses(gm_.resumed_phase_pickups);
        else
            _spawn_phase_bonuses();
        // Used up here, so that a later start does not lay out the same pickups again.
        gm_.resumed_phase_pickups = Json::object();
    } else if (!resumed) {
        gm_.resumed_phase_pickups = Json::object();
    } else {
        // The HUD shows the intro only on a fresh stand: a resumed one leaves it at once, with
        // its saved pickups and the attacks of the checkpoint.
        end_last_stand_intro(false);
    }
    if (!gm_.in_last_stand) _spawn_mini_pickups(3);
    // Has to follow the restore or the spawn above, since it counts the pickups already laid out
    // and makes only the rest.
    _keep_phase_spares();
    if (gm_.debug_skip_to_cinematic && t) {
        gm_.debug_skip_to_cinematic = false;
        defer([](RunScene& s) {
            s.gm_.unlock_attack("projectile");
            s.gm_.deus_cinematic_started.emit();
        });
        return;
    }
    if (resumed) {
        // Emitted before `_on_initial_attack_done` is connected below, and the branch returns
        // first: a resumed run must not count as having just picked its first attack.
        gm_.attack_chosen.emit();
        gm_.stats_changed.emit();
        // Owes a whole field. `_process` stops at the cap and counts the creatures already placed,
        // so the field does not go over it.
        pending_spawns = _get_tier_max_enemies();
        defer([](RunScene& s) { s._resume_tier_bonus(); });
        return;
    }
    gm_.attack_chosen.connect(life_, [this] { _on_initial_attack_done(); });
    gm_.tier_bonus_chosen.connect(life_, [this] { _on_free_tier_chosen(); });
    if (first_run) {
        // The driver gave the very first run its basic shot; no choice comes.
        if (hud->should_ask_controls() && t)
            defer([](RunScene& s) {
                if (RunHud* h = s.hud_.get()) h->show_controls_choice();
            });
    } else if (!gm_.in_last_stand) {
        // In a last stand the choice waits for the end of the intro.
        defer([](RunScene& s) { s._trigger_initial_attack_choice(); });
    }
}

// End-of-frame work of this scene; dropped when the scene is gone by then (a scene switched away
// within the frame of its start).
void RunScene::defer(void (*fn)(RunScene&)) {
    // Takes a plain function pointer, so a caller cannot capture anything that may be gone by the
    // end of the frame; the scene itself arrives as the argument. Without a tree the work is
    // dropped.
    if (SceneTree* t = tree())
        t->call_deferred([self = NodeRef<RunScene>(this), fn] {
            if (RunScene* s = self.get()) fn(*s);
        });
}

void RunScene::place_initial_enemies() {
    // Places the first creatures in view of the player, 150 to 250 units away, instead of beyond
    // the screen edge.
    for (int i = 0; i < INITIAL_ENEMIES; ++i)
        _spawn_enemy_nearby(150 + rng_.randf() * 100);
}

void RunScene::_trigger_initial_attack_choice() {
    // With no choices to offer, nothing is emitted and the run goes on without a pick.
    std::vector<std::string> choices = driver_.first_attack_choices();
    if (!choices.empty()) gm_.attack_choice_needed.emit(choices);
}

// The driver must hear of the pick first, because `schedule_free_tier_offer` asks it whether an
// offer is now due.
void RunScene::_on_initial_attack_done() {
    driver_.first_attack_chosen();
    schedule_free_tier_offer();
}

// Each free offer comes at the end of the frame of the pick before it, once.
void RunScene::schedule_free_tier_offer() {
    // The flag keeps two picks within one frame from scheduling two offers.
    if (!driver_.free_tier_offer_due() || free_offer_scheduled_) return;
    SceneTree* t = tree();
    if (!t) return;
    free_offer_scheduled_ = true;
    defer([](RunScene& s) { s._trigger_next_free_tier(); });
}

void RunScene::_trigger_next_free_tier() {
    // Cleared before the offer goes out, so that a pick made while it is being sent can schedule
    // the next one.
    free_offer_scheduled_ = false;
    driver_.offer_free_tier_bonus();
}

void RunScene::_on_free_tier_chosen() {
    driver_.tier_bonus_chosen();
    schedule_free_tier_offer();
}

void RunScene::_resume_tier_bonus() { driver_.resume_pending_choice(); }

// ---- The frame

void RunScene::_process(double dt) {
    // Majors taken again last frame step from this one on, as new ones would.
    for (auto& ref : _phase_bonuses)
        if (ExplorationPickup* p = ref.get(); p && !p->is_processing()) p->set_process(true);
    Player* player = player_.get();
    if (player)
        if (RunCamera* cam = player->camera()) cam->visible_size = visible_size();
    // Both layers get the same size, worked out from the camera's zoom of this step.
    background_->view_size = background_far_->view_size = view_size();
    if (BonusArrows* radar = _bonus_arrows.get()) radar->visible_size = visible_size();
    // A negative clock means that no death is running. From 0 the player fades over 0.5 s, so 0.25
    // s gives alpha 0.5, and the end screen follows at 1.3 s. This stands above the `game_over`
    // return, which would otherwise stop the clock.
    if (death_clock_ >= 0) {
        death_clock_ += dt;
        if (player) player->modulate.a = std::max(0.0, 1.0 - death_clock_ / 0.5);
        if (death_clock_ >= 1.3) finish_death_sequence();
    }
    if (game_over) {
        // The within phase runs on after the final cinematic; a dead player's run does not.
        if (gm_.in_within_phase && !gm_.is_dead)
            game_over = false;
        else
            return;
    }
    gm_.run_time += dt;
    // Kills alone may not refill the within phase: an empty field with nothing owed gets 20 new
    // spawns, so the phase cannot run dry.
    if (gm_.in_within_phase && enemies_->child_count() == 0 && pending_spawns == 0) pending_spawns = 20;
    const int cap = _get_tier_max_enemies();
    // Spawns owed beyond the cap, or during a tier bonus choice, stay owed for later steps. The
    // count drops even when no creature came, so a table without a fitting creature cannot keep
    // the loop going.
    while (pending_spawns > 0 && live_enemy_count() < cap && !gm_.waiting_for_tier_bonus) {
        _spawn_enemy_offscreen();
        --pending_spawns;
    }
    // Builds one creature ahead per step until the pool is full, which spreads the cost of making
    // them over many frames.
    if (slots_.size() < ENEMY_POOL_SIZE) fresh_.push_back(make_enemy());
    _check_phase_bonus_pickups();
    _check_mini_pickups();
    // Every 10 s the distant minis are cleared away first, so that the places they held count as
    // free when one new mini is tried.
    _mini_pickup_timer += dt;
    if (_mini_pickup_timer >= 10.0) {
        _mini_pickup_timer = 0;
        _despawn_far_mini_pickups();
        if (_mini_pickups.size() < MINI_PICKUP_MAX) _spawn_mini_pickups(1);
    }
    // The flag and the timer are settled before the signal, so that a listener that starts a new
    // hold does not have it overwritten here.
    if (gm_.hold_active) {
        gm_.hold_timer -= dt;
        if (gm_.hold_timer <= 0) {
            gm_.hold_active = false;
            gm_.hold_timer = 0;
            gm_.hold_expired.emit();
        }
    }
    // Runs after the spawns of this step, and stops the creatures again in each step, so one that
    // joins during a freeze stands still too. When the freeze ends, the speed comes from the
    // enrage if one is running, otherwise from each creature itself.
    if (gm_.freeze_active) {
        gm_.freeze_timer -= dt;
        if (gm_.freeze_timer <= 0) {
            gm_.freeze_active = false;
            gm_.freeze_timer = 0;
            gm_.freeze_expired.emit();
            if (enraged)
                _apply_enrage_speed();
            else
                _reset_enemy_speeds();
        } else {
            _freeze_all_enemies();
        }
    }
    if (!_ls_intro_active) {
        tier_timer += dt;
        if (!enraged && tier_timer >= ENRAGE_TIME) _activate_enrage();
        // The enrage is applied from its first frame on (factor 1 at its start).
        if (enraged) {
            // The enrage keeps ageing during a freeze, but its speed is held back, since writing
            // it would undo the zero set above. After the freeze the creatures go on at the factor
            // reached by then.
            enrage_elapsed += dt;
            if (!gm_.freeze_active) _apply_enrage_speed();
        }
    }
}

// Settles what the step left open. Counted kills become owed spawns, then leaving creatures move
// from the field to the spares. The walk goes backwards so that a removal does not shift the
// children still to be visited.
void RunScene::end_of_frame() {
    for (; kills_this_frame_ > 0; --kills_this_frame_) on_enemy_killed();
    auto& kids = enemies_->children();
    for (size_t i = kids.size(); i-- > 0;) {
        auto* e = static_cast<Enemy*>(kids[i].get());
        if (!e->is_leaving()) continue;
        std::unique_ptr<Node> owned = enemies_->remove_child(e);
        // Ownership passes to the spares and the object lives on, which keeps its raw pointer in
        // `slots_` valid.
        spare_.emplace_back(static_cast<Enemy*>(owned.release()));
    }
}

// ---- Creatures

std::unique_ptr<Enemy> RunScene::acquire_enemy() {
    std::unique_ptr<Enemy> e;
    // A rested creature comes first, then one built ahead, and a new one is made only when both
    // are used up.
    if (!spare_.empty()) {
        e = std::move(spare_.back());
        spare_.pop_back();
        // Adds one to the use count and keeps the slot, so that ids held from the earlier life no
        // longer match in `find_enemy`.
        e->_reset_for_reuse(e->id() + (1u << SLOT_BITS));
    } else if (fresh_next_ < fresh_.size()) {
        e = std::move(fresh_[fresh_next_++]);
    } else {
        e = make_enemy();
    }
    return e;
}

std::unique_ptr<Enemy> RunScene::make_enemy() {
    // The slot is the index that the push at the end fills, so nothing may be added to `slots_` in
    // between.
    const auto slot = static_cast<uint32_t>(slots_.size());
    auto e = std::make_unique<Enemy>(*this, "E" + std::to_string(slot));
    // The use count starts at 1, so the first id of slot 0 is 65536 and not 0.
    e->_reset_for_reuse(slot | (1u << SLOT_BITS));
    // Room for the longest texts of the creature table: a creature set up again in the
    // frame copies its definition without allocating.
    size_t name = 0, sprite = 0;
    for (const MobData& m : table_.mobs) {
        name = std::max(name, m.mob_name.size());
        sprite = std::max(sprite, m.sprite_texture.size());
    }
    e->mob_data.mob_name.reserve(name);
    e->mob_data.sprite_texture.reserve(sprite);
    slots_.push_back(e.get());
    return e;
}

// Turns a kept id into a creature or null. The whole id is compared, so an id from an earlier use
// of the slot fails although the slot still holds an object; a resting creature fails because the
// field is not its parent.
Enemy* RunScene::find_enemy(Enemy::Id id) const {
    const uint32_t slot = id & SLOT_MASK;
    if (slot >= slots_.size()) return nullptr;
    Enemy* e = slots_[slot];
    if (e->id() != id || e->parent() != enemies_ || e->is_leaving()) return nullptr;
    return e;
}

const SpatialGrid& RunScene::enemy_grid() {
    const uint64_t frame = tree() ? tree()->frame_count() : 0;
    // Filled at the first request of a frame and shared by the later ones, which therefore see the
    // positions of that moment. Without a tree there is no frame number to go by, so it is
    // refreshed at each call.
    if (frame != grid_frame_ || !tree()) {
        grid_frame_ = frame;
        // Resting creatures keep their last place in the grid and are filtered out by
        // `enemy_in_slot`, so the grid settles and a warm frame allocates nothing.
        for_each_enemy([this](const Enemy& e) {
            grid_.move(slot_of(e.id()), e.position, e.get_collision_radius());
        });
    }
    return grid_;
}

// Takes a bare slot from the grid, with no use count to compare, and checks instead that whoever
// holds the slot now is on the field, alive and not leaving.
Enemy* RunScene::enemy_in_slot(SpatialGrid::Id slot) const {
    if (slot >= slots_.size()) return nullptr;
    Enemy* e = slots_[slot];
    return e->parent() == enemies_ && e->is_alive && !e->is_leaving() ? e : nullptr;
}

int RunScene::_get_tier_max_enemies() const { return tier_max_enemies(gm_); }
int RunScene::_get_tier_enemies_per_kill() const { return tier_enemies_per_kill(gm_); }

Vec2 RunScene::_get_offscreen_pos() {
    return offscreen_point(rng_, player_->position, view_size(), OFFSCREEN_MARGIN);
}

Vec2 RunScene::_get_offscreen_pos_ls() {
    return offscreen_point(rng_, player_->position, view_size(), OFFSCREEN_MARGIN_LS);
}

namespace {
void note_seen(std::vector<std::string>& list, const std::string& name, SaveManager& save) {
    // A name already listed returns before the save, so the profile is written at the first
    // sighting and not at each spawn.
    if (std::find(list.begin(), list.end(), name) != list.end()) return;
    list.push_back(name);
    save.save_data();
}
}  // namespace

Enemy* RunScene::_spawn_enemy_offscreen() {
    if (gm_.in_last_stand) return _spawn_last_stand_entity();
    std::optional<size_t> idx = table_._get_random_mob(gm_, save_, rng_, services_.log());
    // No fitting creature gives null, and nothing is taken from the pool in that case.
    if (!idx) return nullptr;
    const MobData& mob = table_.mobs[*idx];
    if (mob.tier == PHASE_CREATURE_TIER) note_seen(save_.ever_seen_tier99_names, mob.mob_name, save_);
    if (mob.hard_mode_only) note_seen(save_.ever_seen_hard_mode_names, mob.mob_name, save_);
    std::unique_ptr<Enemy> e = acquire_enemy();
    // Placed before joining the field, so that it does not appear for a moment where its earlier
    // life ended.
    e->position = _get_offscreen_pos();
    auto* added = static_cast<Enemy*>(enemies_->add_child(std::move(e)));
    added->setup(table_.mobs[*idx], player_.get());
    return added;
}

Enemy* RunScene::_spawn_enemy_nearby(double distance) {
    if (gm_.in_last_stand) {
        Enemy* e = _spawn_last_stand_entity();
        return e;
    }
    std::optional<size_t> idx = table_._get_random_mob(gm_, save_, rng_, services_.log());
    if (!idx) return nullptr;
    const MobData& mob = table_.mobs[*idx];
    if (mob.tier == PHASE_CREATURE_TIER) note_seen(save_.ever_seen_tier99_names, mob.mob_name, save_);
    if (mob.hard_mode_only) note_seen(save_.ever_seen_hard_mode_names, mob.mob_name, save_);
    std::unique_ptr<Enemy> e = acquire_enemy();
    // A random direction at a fixed distance, so the creature may stand in view, unlike the
    // offscreen spawn. In a last stand the distance is not used.
    e->position = player_->position + Vec2::from_angle(rng_.randf() * TAU) * distance;
    auto* added = static_cast<Enemy*>(enemies_->add_child(std::move(e)));
    added->setup(table_.mobs[*idx], player_.get());
    return added;
}

Enemy* RunScene::_spawn_last_stand_entity() {
    std::unique_ptr<Enemy> e = acquire_enemy();
    // Stand creatures start beyond the wider margin of 150 instead of 60.
    e->position = _get_offscreen_pos_ls();
    auto* added = static_cast<Enemy*>(enemies_->add_child(std::move(e)));
    added->setup_last_stand(player_.get(), gm_.last_stand_wave);
    return added;
}

Enemy* RunScene::_spawn_last_stand_boss() {
    std::unique_ptr<Enemy> e = acquire_enemy();
    e->position = _get_offscreen_pos_ls();
    auto* added = static_cast<Enemy*>(enemies_->add_child(std::move(e)));
    added->setup_last_stand_boss(player_.get(), gm_.last_stand_wave);
    return added;
}

// With two spawns per kill, ten kills owe twenty creatures: the field grows by ten until the cap
// holds it.
void RunScene::on_enemy_killed() { pending_spawns += _get_tier_enemies_per_kill(); }

void RunScene::spawn_death_fx(Vec2 pos) { puffs_->add(pos); }

// ---- Enrage and bosses

void RunScene::_activate_enrage() {
    enraged = true;
    enrage_elapsed = 0;
    if (RunHud* h = hud_.get()) h->show_enrage_warning();
}

void RunScene::_clear_enrage() {
    // The clocks restart even when no enrage was running, so that a new tier or boss gets its full
    // 60 s. Speeds and the warning are touched only if one was.
    tier_timer = 0;
    enrage_elapsed = 0;
    if (!enraged) return;
    enraged = false;
    _reset_enemy_speeds();
    if (RunHud* h = hud_.get()) h->hide_enrage_warning();
}

void RunScene::_apply_enrage_speed() {
    // Damage goes through one factor in the rules, while speed is written into the creatures one
    // by one.
    gm_.enrage_dmg_mult = enrage_dmg_mult(enrage_elapsed);
    const double f = enrage_speed_mult(enrage_elapsed);
    // The fury runs every creature at the base speed times the factor, bosses and stand
    // entities included; clearing it gives each its own speed back.
    for_each_enemy([f](Enemy& e) {
        if (e.is_alive) e.move_speed = BASE_ENEMY_SPEED * f;
    });
}

// Undoes both halves of the enrage: the speeds of living creatures and the shared damage factor.
void RunScene::_reset_enemy_speeds() {
    for_each_enemy([](Enemy& e) {
        if (e.is_alive) e.move_speed = e.own_speed;
    });
    gm_.enrage_dmg_mult = 1.0;
}

void RunScene::_freeze_all_enemies() {
    for_each_enemy([](Enemy& e) {
        if (e.is_alive) e.move_speed = 0;
    });
}

void RunScene::_spawn_boss() {
    // Before the boss joins, so that it meets the player with the enrage timer at its start.
    _clear_enrage();
    const int64_t tier = gm_.current_max_tier;
    const MobData* def = table_.find(gm_.boss_name_view(tier), tier);
    // The rules are waiting for a boss, so they are told that none will come instead of being left
    // waiting.
    if (!def) {
        services_.log().warn("Run", "no boss definition for tier " + std::to_string(tier));
        gm_.on_boss_unavailable();
        return;
    }
    std::unique_ptr<Enemy> e = acquire_enemy();
    // Half the view's width plus 100: a view 720 wide puts the boss 460 units from the player, in
    // a random direction.
    e->position = player_->position + Vec2::from_angle(rng_.randf() * TAU) * (view_size().x * 0.5 + 100);
    auto* added = static_cast<Enemy*>(enemies_->add_child(std::move(e)));
    added->setup_boss(*def, player_.get());
    // Comes after the setup, which settles the `max_hp` passed on here.
    gm_.activate_boss(added->max_hp);
    if (RunHud* h = hud_.get()) h->_update_bestiary();
}

void RunScene::_spawn_storyteller_boss() {
    const MobData* def = table_.find(gm_.get_boss_name(LAST_TIER), LAST_TIER);
    // Without a definition the fight is skipped and the cinematic starts at once, so the story
    // still goes on.
    if (!def) {
        gm_.storyteller_boss_active = false;
        gm_.deus_cinematic_started.emit();
        return;
    }
    std::unique_ptr<Enemy> e = acquire_enemy();
    e->position = player_->position + Vec2::from_angle(rng_.randf() * TAU) * (view_size().x * 0.5 + 100);
    auto* added = static_cast<Enemy*>(enemies_->add_child(std::move(e)));
    added->setup_storyteller_boss(*def, player_.get());
    gm_.activate_boss(added->max_hp);
    if (RunHud* h = hud_.get()) h->_update_bestiary();
}

// ---- Tier change and music

void RunScene::_on_tier_advanced(int64_t new_tier) {
    _clear_enrage();
    const int64_t current = gm_.current_max_tier;
    for_each_enemy([&](Enemy& e) {
        // Phase creatures carry tier 99 as a mark and not as a real tier, so they are left out of
        // the age test.
        if (!e.is_alive || e.tier == PHASE_CREATURE_TIER) return;
        // Ordinary creatures may lag one tier behind and elites three: at tier 10 those of tier 8
        // and below go, elites from tier 6 down.
        const int64_t margin = e.is_elite() ? 3 : 1;
        bool go = e.tier < current - margin;
        // Tier 15 also sends off creatures with a path tag, whatever their tier, apart from the
        // two names listed.
        if (new_tier == 15 && e.has_mob_data && e.mob_data.path_tag != MobData::PathTag::NONE &&
            e.mob_data.mob_name != "Armada Chasseur" && e.mob_data.mob_name != "Armada de chasseurs")
            go = true;
        if (go) {
            // Taken out of play directly instead of through `take_damage`; `end_of_frame` then
            // collects them into the spares.
            e.is_alive = false;
            e._mark_leaving();
        }
    });
    _update_music();
    // New majors come only when the phase changes: going from tier 8 to 9 moves the index from 0
    // to 1, going from 9 to 10 leaves it.
    if (!gm_.in_last_stand && phase_index(new_tier) != _current_phase) _spawn_phase_bonuses();
}

// May be called at each tier, since a request for the track already playing returns at once.
void RunScene::_update_music() { audio_.play_music(music_for_tier(gm_.current_max_tier)); }

// ---- Exploration pickups

ExplorationPickup* RunScene::make_pickup(bool major, Vec2 pos) {
    auto* p = add<ExplorationPickup>(major);
    p->position = pos;
    return p;
}

void RunScene::_despawn_phase_bonuses() {
    for (auto& ref : _phase_bonuses)
        if (ExplorationPickup* p = ref.get()) _put_away_phase_bonus(*p);
    _phase_bonuses.clear();
    _sync_bonus_arrows();
}

// The majors of a run are kept: those taken or left behind at a phase's end wait, hidden, for
// the next phase, so that a phase change allocates nothing.
void RunScene::_put_away_phase_bonus(ExplorationPickup& p) {
    // One already due to be deleted must not enter the spares, where it would be handed out and
    // then vanish.
    if (p.is_queued_for_deletion()) return;
    p.hide();
    if (_phase_spare.size() < _phase_spare.capacity()) _phase_spare.emplace_back(&p);
    else p.queue_free();
}

// As many majors as a phase lays out are made at the run's start (a resumed run restores
// fewer), so that no phase change of the run makes one.
void RunScene::_keep_phase_spares() {
    const size_t most = size_t(std::clamp<int64_t>(3 + gm_.extra_phase_pickup, 0,
                                                   int64_t(PHASE_BONUS_POOL.size())));
    while (_phase_bonuses.size() + _phase_spare.size() < most) {
        ExplorationPickup* p = make_pickup(true, {});
        p->hide();
        _phase_spare.emplace_back(p);
    }
}

ExplorationPickup* RunScene::_reuse_phase_bonus(Vec2 pos) {
    ExplorationPickup* p = nullptr;
    // Spares are held by reference and may be gone by now; such entries are dropped until a living
    // one turns up, or a new pickup is made.
    while (!p && !_phase_spare.empty()) {
        p = _phase_spare.back().get();
        _phase_spare.pop_back();
        if (p && p->is_queued_for_deletion()) p = nullptr;
    }
    if (!p) return make_pickup(true, pos);
    // As a new one: last among the scene's children, its fields cleared, and stepping from the
    // next frame on (the scene's own step wakes it).
    move_child(p, child_count());
    p->position = pos;
    p->age = 0;
    p->maxed_from.clear();
    p->orig_stat.clear();
    p->set_process(false);
    p->show();
    return p;
}

namespace {
// A pickup carries its bonus: id, texts (the first with the metacoin multiplier), stat and key.
void offer_bonus(ExplorationPickup& p, const ExplorationBonus& b, double mult) {
    p.bonus_id = b.id;
    p.line1 = pickup_line1(b.line1, b.stat, b.value, mult);
    p.line2 = b.line2;
    p.stat = b.stat;
    p.value = b.value;
    p.pickup_key = b.pickup_key;
}
}  // namespace

void RunScene::_spawn_phase_bonuses() {
    _despawn_phase_bonuses();
    // Stored here so that `_on_tier_advanced` can tell when the next phase begins.
    _current_phase = phase_index(gm_.current_max_tier);
    std::array<const ExplorationBonus*, PHASE_BONUS_POOL.size()> shuffled{};
    // Pointers are shuffled, so the shared pool keeps its order.
    for (size_t i = 0; i < shuffled.size(); ++i) shuffled[i] = &PHASE_BONUS_POOL[i];
    rng_.shuffle(shuffled);
    // The stats not collected yet first, each part in its shuffled order.
    auto collected = [this](const ExplorationBonus* b) {
        return std::find(gm_.collected_major_stats.begin(), gm_.collected_major_stats.end(), b->stat) !=
               gm_.collected_major_stats.end();
    };
    std::array<const ExplorationBonus*, PHASE_BONUS_POOL.size()> pool{};
    size_t placed = 0;
    // Two passes keep the shuffled order within each part: A B C D with B already collected
    // becomes A C D B.
    for (bool taken : {false, true})
        for (const ExplorationBonus* b : shuffled)
            if (collected(b) == taken) pool[placed++] = b;
    const int count = static_cast<int>(std::min<int64_t>(3 + gm_.extra_phase_pickup, int64_t(pool.size())));
    MetaRules* meta = services_.find<MetaRules>();
    const double m = meta ? meta->meta().metacoins.get_metacoin_explo_mult() : 1.0;
    const double base = rng_.randf() * TAU;
    const int64_t tier = gm_.current_max_tier;
    for (int i = 0; i < count; ++i) {
        const ExplorationBonus& b = *pool[static_cast<size_t>(i)];
        // Spreads the pickups evenly around the player with a little disorder. Three stand 120
        // degrees apart, each moved by up to 0.3 radians (about 17 degrees), so they do not bunch
        // up on one side.
        const double angle = base + i * (TAU / count) + rng_.randf_range(-0.3, 0.3);
        // `has_near_phase_pickup` brings only the first pickup close; the other flags bring the
        // whole set close in the tiers or the mode they cover.
        bool near = i == 0 && gm_.has_near_phase_pickup;
        if (gm_.in_last_stand)
            near = near || gm_.has_start_near_pickups;
        else
            near = near || (tier <= 8 && gm_.has_start_near_pickups) ||
                   (tier >= 9 && tier <= 14 && gm_.has_near_mer_terre_pickups) ||
                   (tier == 15 && gm_.has_near_espace_pickups);
        const double dist = near ? rng_.randf_range(200, 400)
                            : gm_.in_last_stand ? rng_.randf_range(600, 1000)
                                                : rng_.randf_range(1400, 2200);
        ExplorationPickup* p = _reuse_phase_bonus(player_->position + Vec2::from_angle(angle) * dist);
        offer_bonus(*p, b, m);
        // A maxed stat could gain nothing more, so the pickup gives 5 damage instead. The first
        // stat is kept in `orig_stat`, because `take_major` still has to mark it as collected.
        if (meta && meta->counters().is_phase_stat_maxed(b.stat)) {
            p->stat = "damage";
            p->value = 5.0;
            p->maxed_from = b.pickup_key;
            p->orig_stat = b.stat;
        }
        _phase_bonuses.emplace_back(p);
    }
    _sync_bonus_arrows();
}

void RunScene::_restore_phase_bonuses(const Json& state) {
    _despawn_phase_bonuses();
    // A record without a usable phase number falls back on the current tier's phase.
    _current_phase = state.contains("phase") && state["phase"].is_number()
                         ? static_cast<int>(json_int(state, "phase"))
                         : phase_index(gm_.current_max_tier);
    if (state.contains("pickups") && state["pickups"].is_array())
        for (const Json& e : state["pickups"]) {
            if (!e.is_object()) continue;
            // The saved offsets are added to where the player stands now, so the pickups keep
            // their direction and distance from the player.
            ExplorationPickup* p = make_pickup(
                true, player_->position + Vec2{json_num(e, "dx", 0.0), json_num(e, "dy", 0.0)});
            p->bonus_id = json_str(e, "id");
            p->line1 = json_str(e, "line1");
            p->line2 = json_str(e, "line2");
            p->pickup_key = json_str(e, "pickup_key");
            p->stat = json_str(e, "stat");
            p->value = json_num(e, "value", 0.0);
            p->maxed_from = json_str(e, "maxed_from");
            p->orig_stat = json_str(e, "orig_stat");
            _phase_bonuses.emplace_back(p);
        }
    _sync_bonus_arrows();
}

Json RunScene::get_phase_pickup_save_data() const {
    PhasePickupRecord record;
    fill_phase_pickups(record);
    return record.to_json();
}

void RunScene::fill_phase_pickups(PhasePickupRecord& out) const {
    out.clear();
    out.phase = _current_phase;
    // Positions are stored relative to the player: a player at (100, 50) and a pickup at (400, 50)
    // give dx 300 and dy 0. `_restore_phase_bonuses` adds them back.
    const Vec2 at = player_ ? player_->position : Vec2{};
    for (const auto& ref : _phase_bonuses) {
        const ExplorationPickup* p = ref.get();
        // Pickups that are gone or about to go are left out, so that a resumed run does not bring
        // them back.
        if (!p || p->is_queued_for_deletion()) continue;
        PhasePickupEntry& e = out.add();
        e.id = p->bonus_id;
        e.line1 = p->line1;
        e.line2 = p->line2;
        e.stat = p->stat;
        e.value = p->value;
        e.pickup_key = p->pickup_key;
        e.maxed_from = p->maxed_from;
        e.orig_stat = p->orig_stat;
        e.dx = p->position.x - at.x;
        e.dy = p->position.y - at.y;
    }
}

void RunScene::take_major(ExplorationPickup& p) {
    MetaRules* meta = services_.find<MetaRules>();
    const double m = meta ? meta->meta().metacoins.get_metacoin_explo_mult() : 1.0;
    if (meta) {
        meta->counters().apply_phase_bonus(p.stat, p.value, true);
        // Set only on a pickup turned into damage: the stat applied above was then "damage", so
        // the stat it first stood for is marked separately.
        if (!p.orig_stat.empty()) meta->counters().mark_major_collected(p.orig_stat);
    }
    gm_.advance_quest("pickup_exploration");
    announce_pickup(p, m, 5.0, 1.25);
    // After the announcement, which still reads the pickup's texts and position. Removing the
    // entry from `_phase_bonuses` is left to the caller.
    _put_away_phase_bonus(p);
}

// The toast, the burst and the sound of a pickup taken; a maxed stat turns into damage.
void RunScene::announce_pickup(ExplorationPickup& p, double explo_mult, double maxed_dmg_pct,
                               double pitch) {
    Tr* tr = services_.find<Tr>();
    std::string text;
    // The text gets two lines, the maxed bonus and the damage: 5.0 at a multiplier of 1.2 is shown
    // as 6 percent. Without a translator the bare key stands in for the name.
    if (!p.maxed_from.empty())
        text = (tr ? tr->t(p.maxed_from) : p.maxed_from) + " MAX\n+" +
               fmt_pct_short(maxed_dmg_pct * explo_mult) + "% DMG";
    else
        text = pickup_toast_text(tr ? tr->t(p.pickup_key) : p.pickup_key, p.stat, p.value,
                                 explo_mult);
    if (RunHud* h = hud_.get()) h->show_pickup_bonus(text);
    _spawn_pickup_fx(p.position);
    audio_.play_sfx("pickup", pitch, -2.0);
}

void RunScene::_check_phase_bonus_pickups() {
    if (_phase_bonuses.empty() || !player_) return;
    const Vec2 at = player_->position;
    bool dropped = false;
    // After an erase the next entry slides into the same index, so `i` moves on only when the
    // pickup stays.
    for (size_t i = 0; i < _phase_bonuses.size();) {
        ExplorationPickup* p = _phase_bonuses[i].get();
        if (!p || p->is_queued_for_deletion()) {
            _phase_bonuses.erase(_phase_bonuses.begin() + long(i));
            dropped = true;
            continue;
        }
        if (p->try_pickup(at)) {
            take_major(*p);
            _phase_bonuses.erase(_phase_bonuses.begin() + long(i));
            dropped = true;
            continue;
        }
        ++i;
    }
    // The radar gets a new list only when something left it, not at each step.
    if (dropped) _sync_bonus_arrows();
}

void RunScene::_spawn_mini_pickups(int count) {
    std::array<const ExplorationBonus*, MINI_PICKUP_POOL.size()> pool{};
    for (size_t i = 0; i < pool.size(); ++i) pool[i] = &MINI_PICKUP_POOL[i];
    rng_.shuffle(pool);
    MetaRules* meta = services_.find<MetaRules>();
    const double m = meta ? meta->meta().metacoins.get_metacoin_explo_mult() : 1.0;
    for (int i = 0; i < count && i < int(pool.size()); ++i) {
        // The limit is tested for each pickup, since `count` may ask for more than there is room
        // for. One call hands out different bonuses, because it walks through a shuffled pool.
        if (_mini_pickups.size() >= MINI_PICKUP_MAX) break;
        const ExplorationBonus& b = *pool[size_t(i)];
        ExplorationPickup* p = _reuse_mini_pickup(
            player_->position + Vec2::from_angle(rng_.randf() * TAU) * rng_.randf_range(350, 900));
        offer_bonus(*p, b, m);
        // As with the majors but for 1 damage, and without `orig_stat`, since minis are not marked
        // as collected.
        if (meta && meta->counters().is_phase_stat_maxed(b.stat)) {
            p->stat = "damage";
            p->value = 1.0;
            p->maxed_from = b.pickup_key;
        }
        _mini_pickups.emplace_back(p);
    }
}

// The minis of a run are made once, as many as the field can hold, so the spawn every 10 s
// allocates nothing in the frame.
ExplorationPickup* RunScene::_reuse_mini_pickup(Vec2 pos) {
    // The first call makes the whole stock. Later the list is empty only when the field is full or
    // pickups were lost, and the loop makes just the missing number.
    if (_mini_spare.empty()) {
        _mini_pickups.reserve(MINI_PICKUP_MAX);
        _mini_spare.reserve(MINI_PICKUP_MAX);
        for (size_t i = _mini_pickups.size(); i < MINI_PICKUP_MAX; ++i) {
            ExplorationPickup* p = make_pickup(false, {});
            // Room for the longest key, kept across reuses.
            p->pickup_key.reserve(32);
            p->maxed_from.reserve(32);
            p->hide();
            _mini_spare.emplace_back(p);
        }
    }
    ExplorationPickup* p = nullptr;
    while (!p && !_mini_spare.empty()) {
        p = _mini_spare.back().get();
        _mini_spare.pop_back();
        if (p && p->is_queued_for_deletion()) p = nullptr;
    }
    if (!p) p = make_pickup(false, {});
    p->position = pos;
    p->age = 0;
    p->maxed_from.clear();
    p->orig_stat.clear();
    p->show();
    return p;
}

void RunScene::_put_away_mini(ExplorationPickup& p) {
    p.hide();
    if (_mini_spare.size() < MINI_PICKUP_MAX) _mini_spare.emplace_back(&p);
    else p.queue_free();
}

void RunScene::_despawn_far_mini_pickups() {
    const Vec2 at = player_->position;
    for (size_t i = _mini_pickups.size(); i-- > 0;) {
        ExplorationPickup* p = _mini_pickups[i].get();
        // Minis appear 350 to 900 units away, so one goes only after the player has walked well
        // away from it. Lost references are passed over here and dropped by `_check_mini_pickups`.
        if (p && p->position.distance_to(at) > 1500) {
            _put_away_mini(*p);
            _mini_pickups.erase(_mini_pickups.begin() + long(i));
        }
    }
}

void RunScene::take_mini(ExplorationPickup& p) {
    MetaRules* meta = services_.find<MetaRules>();
    const double m = meta ? meta->meta().metacoins.get_metacoin_explo_mult() : 1.0;
    // The last argument is false here and true in `take_major`; it is what tells the counters a
    // mini from a major.
    if (meta) meta->counters().apply_phase_bonus(p.stat, p.value, false);
    announce_pickup(p, m, 1.0, 1.5);
    _put_away_mini(p);
}

void RunScene::_check_mini_pickups() {
    if (!player_) return;
    const Vec2 at = player_->position;
    // Backwards, so that erasing an entry does not move those still to be checked.
    for (size_t i = _mini_pickups.size(); i-- > 0;) {
        ExplorationPickup* p = _mini_pickups[i].get();
        if (!p || p->is_queued_for_deletion()) {
            _mini_pickups.erase(_mini_pickups.begin() + long(i));
            continue;
        }
        if (p->try_pickup(at)) {
            take_mini(*p);
            _mini_pickups.erase(_mini_pickups.begin() + long(i));
        }
    }
}

void RunScene::_spawn_pickup_fx(Vec2 pos) { add<PickupBurst>(rng_, pos); }

void RunScene::_sync_bonus_arrows() {
    // The radar is handed the list explicitly, so this has to follow each change of
    // `_phase_bonuses`.
    if (BonusArrows* radar = _bonus_arrows.get()) radar->set_pickups(_phase_bonuses);
}

// ---- Death and second chance

void RunScene::_on_player_died() {
    // Stops the normal part of `_process` at once; the death clock set at the end leads on to the
    // end screen.
    game_over = true;
    Firebase* firebase = services_.find<Firebase>();
    if (gm_.in_last_stand) {
        // The best wave is raised before the save, so that the save contains it. The score sent is
        // weighted: wave 12 at stand tier 3 counts 12 * 25 = 300.
        if (gm_.last_stand_wave > gm_.get_stand_best_wave()) gm_.set_stand_best_wave(gm_.last_stand_wave);
        save_.save_data();
        if (firebase) firebase->submit_last_stand_score(gm_.last_stand_wave * stand_score_weight(gm_.stand_tier));
    }
    // The checkpoint goes at the moment of death, so leaving during the fade does not bring the
    // run back.
    save_.clear_run_save();
    if (firebase) firebase->submit_run_score();
    if (auto* cloud = services_.find<PlayGamesManager>()) cloud->auto_save_to_cloud(false);
    if (RunCamera* cam = camera()) cam->flash_death();
    death_clock_ = 0;
}

void RunScene::finish_death_sequence() {
    // The end screen is shown once per scene, and the negative clock stops the countdown that
    // leads here.
    if (end_screen_shown_) return;
    end_screen_shown_ = true;
    death_clock_ = -1;
    // The HUD's end screen stands on its stack, which keeps the run paused.
    if (RunHud* h = hud_.get()) h->show_game_over();
}

void RunScene::_on_second_chance() {
    if (RunCamera* cam = camera()) cam->flash_second_chance();
    Tr* tr = services_.find<Tr>();
    if (RunHud* h = hud_.get())
        h->add<CentredMessage>(tr ? tr->t("END_SECOND_CHANCE") : std::string("END_SECOND_CHANCE"), 32.0,
                               THEME_YELLOW, 6, 0.8, 0.5);
}

void RunScene::_on_second_chance_knockback() {
    const Vec2 at = player_->position;
    for_each_enemy([&](Enemy& e) {
        if (!e.is_alive) return;
        const Vec2 d = e.position - at;
        const double l = d.length();
        // Pushes 250 units straight outwards: a creature 50 away ends at 300. One exactly on the
        // player has no direction, and the test for 0 keeps it out of the division.
        if (l > 0 && l < SECOND_CHANCE_KNOCKBACK_RADIUS) e.position += d / l * SECOND_CHANCE_KNOCKBACK_FORCE;
    });
}

// ---- Test hooks

void RunScene::test_kill(Enemy& e) {
    // One point more than the health left, sent through the normal damage path so that what
    // follows a kill runs as well.
    if (e.is_alive) e.take_damage(e.current_hp + 1.0);
}

// Returns the number killed, which is below `n` when the field runs out of creatures that qualify.
int RunScene::test_kill_some(int n, bool bosses) {
    int killed = 0;
    // By index: a kill may bring a creature (a boss) into the container.
    for (size_t i = 0; i < enemies_->child_count() && killed < n; ++i) {
        auto& e = static_cast<Enemy&>(*enemies_->child(i));
        if (!e.is_alive || (e.is_boss && !bosses)) continue;
        test_kill(e);
        ++killed;
    }
    return killed;
}

Enemy* RunScene::spawn_enemy_at(const MobData& def, Vec2 pos) {
    // Ignores the cap, the random table and the lists of creatures seen; the caller decides what
    // appears and where.
    std::unique_ptr<Enemy> e = acquire_enemy();
    e->position = pos;
    auto* added = static_cast<Enemy*>(enemies_->add_child(std::move(e)));
    added->setup(def, player_.get());
    return added;
}

// Gives the first living boss in the field's order, or null when there is none.
Enemy* RunScene::test_find_boss() const {
    for (auto& c : enemies_->children()) {
        auto& e = static_cast<Enemy&>(*c);
        if (e.is_boss && e.is_alive) return &e;
    }
    return nullptr;
}

}  // namespace velk
