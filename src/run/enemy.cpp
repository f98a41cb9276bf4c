/*
 * Turns a definition or a stand wave into a creature's stats and drives that creature through
 * movement, hits, death and drawing. A setup method fills the fields, after `_reset_for_reuse`
 * when the object is used again, and `common_after_setup` derives the rest from them. Each frame
 * `step` walks, recycles, resizes, turns and attacks in that order, leaving behind the scale,
 * rotation and lift that `_draw` reads. Damage leads to `die`, which raises `leaving_` at once for
 * ordinary creatures, while a boss first runs a timed death in `_process`. Rewards and signals are
 * handed to the scene's kill road.
 */
#include "run/enemy.h"

#include <algorithm>
#include <cmath>

#include "engine/media/texture.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "run/player.h"
#include "run/run_rules.h"
#include "run/run_scene.h"

namespace velk {

namespace {
constexpr Color PALE_YELLOW{1.0, 1.0, 0.75, 1.0};
constexpr Color WHITE{1, 1, 1, 1};
constexpr Color BLACK{0, 0, 0, 1};

// Matched on the exact name, so renaming either definition moves it to the ordinary elite scale.
bool is_small_elite(const std::string& name) {
    return name == "Endergized Hero" || name == "Lt. John Crusher";
}

// A stand-in body colour per creature name while its picture is missing.
Color body_color_for(const std::string& name, int64_t tier) {
    // An FNV-1a hash of the name's bytes, so a name keeps its colour from run to run. The cast to
    // `uint8_t` stops bytes above 127, as in an accented name, from being sign-extended.
    uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    const double hue = double(h % 360) / 360.0;
    auto ch = [&](double off) {
        double x = std::fmod(hue + off, 1.0);
        // Each channel lies between 0.35 and 0.80, or 0.28 and 0.64 once dimmed for phase
        // creatures, so no body comes out black or white.
        return 0.35 + 0.45 * (0.5 + 0.5 * std::cos(TAU * x));
    };
    const double dim = tier == PHASE_CREATURE_TIER ? 0.8 : 1.0;
    return {ch(0.0) * dim, ch(0.33) * dim, ch(0.67) * dim, 1.0};
}
}  // namespace

// A flat amount, added after the multipliers in `normal_stats` and `boss_stats` so that they do
// not scale it: a tier 2 creature gains exactly 40. Tiers outside 1 to 6 gain nothing.
double early_tier_dmg_bonus(int64_t tier) {
    switch (tier) {
        case 1: return 15;
        case 2: return 40;
        case 3: return 70;
        case 4:
        case 5:
        case 6: return 100;
        default: return 0;
    }
}

double path_mult(int64_t tier) {
    // The higher bound is tested first because tier 15 also passes the second test. Tiers 9 to 14
    // get 0.8, tier 15 and up 0.6.
    if (tier >= 15) return 0.6;
    if (tier >= 9) return 0.8;
    return 1.0;
}

namespace {
// Until a first simulation is completed, tiers up to 8 have 65 % of their health and damage: 1000
// becomes 650.
double early_factor(int64_t tier, const SaveManager& save) {
    return tier <= 8 && save.simulations_completed == 0 ? 0.65 : 1.0;
}
double elite_mult(const MobData& d) {
    return is_small_elite(d.mob_name) ? SMALL_ELITE_SCALE_MULT : ELITE_SCALE_MULT;
}
}  // namespace

CreatureStats normal_stats(const MobData& d, const GameManager& gm, const SaveManager& save) {
    CreatureStats s;
    const double sh = gm.get_simulation_mob_hp_mult(), sd = gm.get_simulation_mob_dmg_mult();
    // Both the phase flag and the tier must match: a creature of another tier met during a phase
    // takes its stats from its own definition in the last branch. When both phase flags are set,
    // this first branch wins.
    if (gm.in_within_phase && d.tier == PHASE_CREATURE_TIER) {
        const double l = gm.within_base_level * gm.get_within_mob_mult();
        // With `l` = 100 and every factor at 1, health is 5510 * 0.55 = 3030.5, damage 570 * 0.55
        // = 313.5, experience about 1333 and gold 243.
        s.max_hp = (10 + 50 * l + 0.05 * l * l) * d.hp_percent * 0.55 * sh;
        s.damage = (20 + 5 * l + 0.005 * l * l) * d.dmg_percent * 0.55 * sd;
        s.xp_value = d.xp_percent * (5 * l + l * l / 12.0);
        s.gold_value = d.gold_percent * (18 + 2 * l + 2.5 * std::sqrt(l));
    } else if (gm.in_special_event && d.tier == PHASE_CREATURE_TIER) {
        s.max_hp = gm.special_event_base_hp * d.hp_percent * sh;
        s.damage = gm.special_event_base_dmg * d.dmg_percent * sd;
        s.xp_value = gm.special_event_base_xp * d.xp_percent;
        s.gold_value = gm.special_event_base_gold * d.gold_percent;
    } else {
        const double g = gm.in_glitch_phase ? gm.get_glitch_mob_mult() : 1.0;
        const double p = path_mult(d.tier), e = early_factor(d.tier, save);
        s.max_hp = d.get_max_hp() * p * g * sh * e;
        s.damage = d.get_damage() * p * g * sd * e;
        // Experience and gold take none of the factors above, so a creature that is weakened or
        // strengthened by them pays the same.
        s.xp_value = d.get_xp_value();
        s.gold_value = d.get_gold_value();
    }
    s.damage += early_tier_dmg_bonus(d.tier);
    s.base_scale = gm.get_scale_for_tier(d.tier) * SPRITE_SCALE * (d.is_elite ? elite_mult(d) : 1.0);
    s.move_speed = BASE_ENEMY_SPEED;
    return s;
}

CreatureStats boss_stats(const MobData& d, const GameManager& gm, const SaveManager& save) {
    CreatureStats s;
    const double p = path_mult(d.tier), e = early_factor(d.tier, save);
    s.max_hp = d.get_max_hp() * BOSS_HP_MULT * p * gm.get_simulation_mob_hp_mult() * e;
    s.damage = d.get_damage() * BOSS_DMG_MULT * p * gm.get_simulation_mob_dmg_mult() * e +
               early_tier_dmg_bonus(d.tier);
    s.xp_value = d.get_xp_value() * BOSS_XP_MULT;
    s.gold_value = d.get_gold_value() * BOSS_GOLD_MULT;
    s.base_scale = gm.get_scale_for_tier(d.tier) * SPRITE_SCALE * BOSS_SCALE_MULT;
    s.move_speed = BOSS_SPEED;
    return s;
}

CreatureStats storyteller_stats(const MobData& deus, const GameManager& gm) {
    CreatureStats s;
    // A positive value held by the game manager is used as it stands, with no multiplier on top;
    // otherwise the health comes from the definition passed in.
    s.max_hp = gm._storyteller_boss_hp > 0 ? gm._storyteller_boss_hp
                                           : deus.get_max_hp() * BOSS_HP_MULT * 1.5;
    s.damage = deus.get_damage() * BOSS_DMG_MULT * gm.get_simulation_mob_dmg_mult();
    s.xp_value = deus.get_xp_value() * BOSS_XP_MULT * 1.5;
    s.gold_value = deus.get_gold_value() * BOSS_GOLD_MULT * 1.5;
    s.base_scale = SPRITE_SCALE * BOSS_SCALE_MULT * STORYTELLER_SCALE_MULT;
    s.move_speed = BOSS_SPEED;
    return s;
}

CreatureStats last_stand_stats(GameManager& gm, int64_t wave, bool black, bool boss) {
    CreatureStats s;
    // Wave 1 gives `l` = 3000, hence 10 + 150000 + 450000 = 600010 health before the multipliers
    // and 1147500 experience. The squared terms soon outweigh the others as waves rise.
    const double l = double(wave) * 3000.0;
    const double hp = (10 + 50 * l + 0.05 * l * l) * gm.get_last_stand_hp_mult() *
                      gm.get_stand_hp_wave_mult(wave);
    const double dmg = gm.get_stand_dmg_base() * gm.get_stand_dmg_wave_mult(wave);
    const double xp = (5 * l + l * l / 12.0) * 1.5;
    if (boss) {
        s.max_hp = hp * 4;
        s.damage = dmg * 1.5;
        s.xp_value = xp * 3;
        s.base_scale = 3.0;
        s.move_speed = BOSS_SPEED;
    } else {
        // Black trades health for damage and white does the reverse, around the same base. A boss
        // ignores `black`.
        s.max_hp = hp * (black ? 0.8 : 1.2);
        s.damage = dmg * (black ? 1.2 : 0.8);
        s.xp_value = xp;
        s.base_scale = 1.0;
        s.move_speed = BASE_ENEMY_SPEED + 0.5 * double(wave);
    }
    return s;
}

Enemy::Enemy(RunScene& scene, std::string name) : CanvasItem(std::move(name)), scene_(scene) {
    ls_entity_attack.reserve(32);
}

// Must clear whatever a setup method sets only in some cases, such as the move style, tint or hell
// look; a new field of that sort left out here would carry over to the next creature. `mob_data`
// keeps its old contents, which is why `has_mob_data` has to be tested before it is read.
void Enemy::_reset_for_reuse(Id new_id) {
    id_ = new_id;
    has_mob_data = false;
    kind = EnemyKind::Normal;
    current_hp = max_hp = damage = xp_value = gold_value = 0;
    tier = 1;
    move_speed = own_speed = BASE_ENEMY_SPEED;
    slow_factor = 1.0;
    is_alive = true;
    is_boss = is_last_stand_entity = is_storyteller_boss = false;
    base_scale = 1.0;
    time_alive = 0;
    breathing_speed = 3.0;
    ls_entity_color = BLACK;
    ls_entity_attack.clear();
    player_.reset();
    move_style_ = MoveStyle::NORMAL;
    is_rare_loot_ = false;
    flee_threshold_ = RARE_FLEE_THRESHOLD;
    is_fleeing_ = false;
    flee_direction_ = {};
    hop_timer_ = 0;
    hop_active_ = false;
    swim_time_ = 0;
    last_velocity_ = {};
    sep_frame_ = 0;
    cached_sep_ = {};
    last_flip_sign_ = 1.0;
    facing_sign_ = 1.0;
    sprite_rotation_ = 0;
    hop_lift_ = 0;
    breath_ = 1.0;
    image_scale_ = {1, 1};
    sprite_alpha_ = 1.0;
    attacks.reset();
    sprite_ = {};
    sprite_hidden_ = false;
    has_hell_look_ = false;
    tint_ = WHITE;
    // Dropping the ref keeps the next creature from writing into a number that still floats where
    // the last one died.
    active_ft_ = {};
    leaving_ = false;
    // Negative means no death is running; `_process` takes zero and above as a dying boss.
    boss_death_timer_ = -1;
    set_z_index(0);
    modulate = WHITE;
    set_visible(true);
}

void Enemy::load_sprite(const std::string& path) {
    // Without an image store or a path the sprite stays as it was, empty after a reset, and
    // `_draw` falls back to the plain body.
    if (Images* images = scene_.images(); images && !path.empty()) sprite_ = images->load(path);
}

void Enemy::common_after_setup(bool random_breath) {
    if (random_breath) breathing_speed = scene_.rng().randf_range(2.0, 4.0);
    // A random starting phase keeps creatures spawned together from breathing in step. The lines
    // below copy `max_hp`, `move_speed` and `base_scale`, so a setup must fill those before
    // calling this.
    time_alive = scene_.rng().randf_range(0.0, TAU);
    current_hp = max_hp;
    own_speed = move_speed;
    image_scale_ = {base_scale, base_scale};
}

double Enemy::_elite_scale_mult() const {
    return has_mob_data && is_small_elite(mob_data.mob_name) ? SMALL_ELITE_SCALE_MULT
                                                             : ELITE_SCALE_MULT;
}

void Enemy::setup(const MobData& data, CanvasItem* player) {
    mob_data = data;
    has_mob_data = true;
    kind = EnemyKind::Normal;
    player_ = player;
    tier = data.tier;
    const CreatureStats s = normal_stats(data, scene_.gm(), scene_.save());
    max_hp = s.max_hp;
    damage = s.damage;
    xp_value = s.xp_value;
    gold_value = s.gold_value;
    base_scale = s.base_scale;
    move_speed = s.move_speed;
    if (data.mob_name == "Guépard")
        move_style_ = MoveStyle::HOP;
    else if (data.mob_name == "Baleine")
        move_style_ = MoveStyle::SWIM;
    load_sprite(data.sprite_texture);
    if (data.mob_name == "Dark Multivers") tint_ = {0.2, 0.2, 0.2, 1};
    body_color_ = body_color_for(data.mob_name, data.tier);
    // Loot counts only with a chance above zero. Creatures marked here turn and run in `walk` once
    // their health is low.
    const bool carries = (data.loot_equipment && data.loot_equipment_chance > 0) ||
                         (data.loot_matrix && data.loot_matrix_chance > 0);
    is_rare_loot_ = data.tier < 29 && carries;
    flee_threshold_ = RARE_FLEE_THRESHOLD;
    common_after_setup(true);
}

void Enemy::setup_boss(const MobData& data, CanvasItem* player) {
    mob_data = data;
    has_mob_data = true;
    kind = EnemyKind::Boss;
    is_boss = true;
    player_ = player;
    tier = data.tier;
    const CreatureStats s = boss_stats(data, scene_.gm(), scene_.save());
    max_hp = s.max_hp;
    damage = s.damage;
    xp_value = s.xp_value;
    gold_value = s.gold_value;
    base_scale = s.base_scale;
    move_speed = s.move_speed;
    load_sprite(data.sprite_texture);
    body_color_ = body_color_for(data.mob_name, data.tier);
    SaveManager& save = scene_.save();
    if (data.mob_name == "Everything and Nothing Deus" && save.hell_level > 0) {
        has_hell_look_ = true;
        OutlineLook look = save.hell_level >= 10
                               ? OutlineLook::hell_boss({0.05, 0.05, 0.05, 1}, {0.996, 0.816, 0.196, 1})
                               : OutlineLook::hell_boss({0.996, 0.816, 0.196, 1}, BLACK);
        // The outline is made from the loaded picture, so this has to follow `load_sprite` and is
        // skipped when nothing was loaded.
        if (Images* images = scene_.images(); images && sprite_.valid())
            sprite_ = images->with_look(sprite_, look);
        bool changed = false;
        // A first meeting at level 10 or above sets both flags but saves once; later meetings
        // change nothing and do not save.
        if (save.hell_level >= 10 && !save.ever_seen_deus_hell_x) changed = save.ever_seen_deus_hell_x = true;
        if (!save.ever_seen_deus_hell) changed = save.ever_seen_deus_hell = true;
        if (changed) save.save_data();
    }
    breathing_speed = 1.5;
    set_z_index(1);
    common_after_setup(false);
    // The kit follows the boss name the game manager gives for the tier, not the name in `data`.
    assign_boss_kit(boss_kit_for(scene_.gm().boss_name_view(tier)));
}

void Enemy::setup_storyteller_boss(const MobData& deus_data, CanvasItem* player) {
    GameManager& gm = scene_.gm();
    // Its own definition, when it loads, supplies only `mob_data`; tier and stats come from
    // `deus_data` in either case.
    if (std::optional<MobData> own = gm.load_mob_data("resources/mobs/t11_elite_storyteller"))
        mob_data = std::move(*own);
    else
        mob_data = deus_data;
    has_mob_data = true;
    kind = EnemyKind::StorytellerBoss;
    is_boss = is_storyteller_boss = true;
    player_ = player;
    tier = deus_data.tier;
    const CreatureStats s = storyteller_stats(deus_data, gm);
    max_hp = s.max_hp;
    damage = s.damage;
    xp_value = s.xp_value;
    gold_value = s.gold_value;
    base_scale = s.base_scale;
    move_speed = s.move_speed;
    load_sprite("resources/mob elite/Storyteller.png");
    body_color_ = {0.75, 0.7, 0.95, 1};
    breathing_speed = 1.5;
    set_z_index(1);
    common_after_setup(false);
    attacks.boss_dash_distance = BOSS_DASH_DISTANCE;
    attacks._st_rotate_timer = STORYTELLER_ROTATE_INTERVAL;
    _st_assign_new_trio();
}

void Enemy::setup_last_stand(CanvasItem* player, int64_t wave) {
    kind = EnemyKind::LastStand;
    is_last_stand_entity = true;
    player_ = player;
    tier = 1;
    // One draw settles both the colour and the split of health against damage.
    const bool black = scene_.rng().randf() < 0.5;
    ls_entity_color = black ? BLACK : WHITE;
    const CreatureStats s = last_stand_stats(scene_.gm(), wave, black, false);
    max_hp = s.max_hp;
    damage = s.damage;
    xp_value = s.xp_value;
    gold_value = 0;
    base_scale = s.base_scale;
    move_speed = s.move_speed;
    ls_entity_attack = scene_.gm().pick_last_stand_entity_attack();
    sprite_hidden_ = true;
    common_after_setup(true);
    attacks.boss_dash_distance = 0;
    _assign_ls_boss_attack(ls_entity_attack);
}

void Enemy::setup_last_stand_boss(CanvasItem* player, int64_t wave) {
    kind = EnemyKind::LastStandBoss;
    is_last_stand_entity = is_boss = true;
    player_ = player;
    tier = 1;
    ls_entity_color = scene_.rng().randf() < 0.5 ? BLACK : WHITE;
    // The colour drawn above is only for show here, as the boss branch does not read the `black`
    // argument.
    const CreatureStats s = last_stand_stats(scene_.gm(), wave, true, true);
    max_hp = s.max_hp;
    damage = s.damage;
    xp_value = s.xp_value;
    gold_value = 0;
    base_scale = s.base_scale;
    move_speed = s.move_speed;
    sprite_hidden_ = true;
    common_after_setup(true);
    GameManager& gm = scene_.gm();
    gm.boss_active = true;
    // Has to follow the stats, as the boss bar starts from this creature's full health;
    // `take_damage` reports each later change.
    gm.boss_max_hp = gm.boss_current_hp = max_hp;
    // Two attacks of the stand (the same may come twice) besides the dash.
    ls_entity_attack = gm.pick_last_stand_entity_attack();
    const std::string second = gm.pick_last_stand_entity_attack();
    attacks.boss_dash_distance = BOSS_DASH_DISTANCE;
    _assign_ls_boss_attack(ls_entity_attack);
    _assign_ls_boss_attack(second);
}

double Enemy::get_collision_radius() const {
    if (kind == EnemyKind::LastStandBoss) return LAST_STAND_BOSS_RADIUS;
    if (kind == EnemyKind::LastStand) return LAST_STAND_ENTITY_RADIUS;
    return base_scale * 125.0;
}

// ---- Hits and death

void Enemy::take_damage(double amount, bool crit, int supercrit) {
    // Further hits on a dead creature are dropped, so its death is not paid twice. This matters
    // for a boss, which stays around while its death timer runs.
    if (!is_alive) return;
    GameManager& gm = scene_.gm();
    current_hp -= amount;
    // 1 forces the super look, -1 asks the game manager about the last critical hit, and 0 rules
    // it out.
    const bool super = supercrit == 1 || (supercrit == -1 && crit && gm._last_crit_was_super);
    show_damage_number(amount, crit, super);
    // Counts the whole hit, including damage beyond the health left: 200 at 5 % adds 10. The
    // pending sum is capped at the player's full health.
    if (gm.lifesteal_percent > 0 && !gm.is_dead)
        gm._pending_lifesteal = std::min(gm._pending_lifesteal + amount * gm.lifesteal_percent / 100.0,
                                         gm.player_max_hp);
    // Reported before the death check and floored at zero, so the bar is empty by the time `die`
    // runs.
    if (is_boss) gm.update_boss_hp(std::max(current_hp, 0.0));
    if (current_hp <= 0) {
        current_hp = 0;
        die();
    }
}

void Enemy::show_damage_number(double amount, bool crit, bool super) {
    FloatingTexts& texts = scene_.floating_texts();
    const std::string number = GameManager::fmt(amount);
    // While this creature's last number is alive, a new hit rewrites it and restarts its time
    // instead of taking another slot. It shows the new hit, not a sum, and an ordinary hit keeps
    // the look of a critical one before it. If the pool was full, the ref is empty and the next
    // hit tries again.
    if (FloatingTexts::Text* t = texts.get(active_ft_)) {
        t->text.assign(number);
        t->elapsed = 0;
        if (super) {
            t->color = WHITE;
            t->outline_color = THEME_YELLOW;
            t->font_size = 22;
        } else if (crit) {
            t->color = THEME_YELLOW;
            t->font_size = 18;
        }
        return;
    }
    // The offset keeps the number at a constant distance from the health bar: where the bar sits
    // at HP_BAR_TOP this is just DAMAGE_NUMBER_Y, and over a taller body both move up together.
    if (super)
        active_ft_ = texts.add(number, position + Vec2{0, hp_bar_top() + DAMAGE_NUMBER_Y - HP_BAR_TOP}, WHITE, THEME_YELLOW, 22);
    else if (crit)
        active_ft_ = texts.add(number, position + Vec2{0, hp_bar_top() + DAMAGE_NUMBER_Y - HP_BAR_TOP}, THEME_YELLOW, BLACK, 18);
    else
        active_ft_ = texts.add(number, position + Vec2{0, hp_bar_top() + DAMAGE_NUMBER_Y - HP_BAR_TOP}, PALE_YELLOW, BLACK, 12);
}

void Enemy::die() {
    if (is_boss) {
        die_boss();
        return;
    }
    // Cleared before the calls below, so a hit that reaches this creature while its kill is being
    // handled is ignored.
    is_alive = false;
    if (is_elite()) scene_.effects().death_burst(position, scene_.rng().next_u64());
    // The elite's signal and dialogue, the kill, experience, matter and drops.
    scene_.kill_road().creature_killed(*this);
    if (RunCamera* cam = scene_.camera()) cam->shake_enemy_death();
    scene_.spawn_death_fx(position);
    ++scene_.kills_this_frame_;  // told to the director at the end of the frame
    leaving_ = true;
}

void Enemy::die_boss() {
    is_alive = false;
    scene_.audio().play_sfx("enemyMort", 1.0, 0.0);
    // The boss's visual signal, metacoin roll, gains, drops, endergy and unlocks.
    scene_.kill_road().boss_killed(*this);
    // Its orbs and homing groups go with it; its other shots fly on to their own end.
    remove_boss_entities();
    if (RunCamera* cam = scene_.camera()) cam->shake_enemy_death();
    sprite_hidden_ = true;
    scene_.effects().death_burst(position, scene_.rng().next_u64());
    // The 1.2-s death runs on this creature: one removed earlier never reports its defeat.
    boss_death_timer_ = BOSS_DEATH_TIME;
}

// ---- The frame

void Enemy::_process(double dt) {
    if (boss_death_timer_ >= 0) {
        boss_death_timer_ -= dt;
        // The `leaving_` test makes the defeat reported once. When the timer has dropped below
        // zero, later frames reach `step`, which returns because the creature is dead. A stand
        // boss's end is not reported here.
        if (boss_death_timer_ <= 0 && !leaving_) {
            leaving_ = true;
            if (kind != EnemyKind::LastStandBoss) scene_.kill_road().boss_death_finished();
        }
        return;
    }
    step(dt);
}

// One timer serves both the pause and the hop and restarts at each change. The step that ends a
// pause still returns zero, so movement begins with the next one.
Vec2 Enemy::_hop_velocity(Vec2 dir, double dt) {
    hop_timer_ += dt;
    if (hop_active_) {
        if (hop_timer_ >= HOP_DURATION) {
            hop_active_ = false;
            hop_timer_ = 0;
            return {};
        }
        return dir * (move_speed * HOP_SPEED_MULT * slow_factor);
    }
    if (hop_timer_ >= HOP_PAUSE) {
        hop_active_ = true;
        hop_timer_ = 0;
    }
    return {};
}

void Enemy::walk(double dt) {
    CanvasItem* player = player_.get();
    const Vec2 target = player->position;
    // Fleeing latches, and its direction is fixed at this moment, straight away from the player;
    // later moves of either do not bend it.
    if (is_rare_loot_ && !is_fleeing_ && current_hp <= max_hp * flee_threshold_) {
        is_fleeing_ = true;
        flee_direction_ = (position - target).normalized();
    }
    const Vec2 dir = is_fleeing_ ? flee_direction_ : (target - position).normalized();
    const double s = move_speed * slow_factor;
    Vec2 vel;
    switch (move_style_) {
        case MoveStyle::NORMAL: vel = dir * s; break;
        case MoveStyle::HOP: vel = _hop_velocity(dir, dt); break;
        case MoveStyle::SWIM: {
            swim_time_ += dt;
            const Vec2 p{-dir.y, dir.x};
            // `p` is `dir` turned a quarter circle, and the sine sways the path along it.
            // Normalising the sum keeps the speed at `s` however wide the sway.
            vel = (dir + p * (std::sin(SWIM_FREQ * swim_time_) * SWIM_LATERAL_MULT)).normalized() * s;
            break;
        }
    }
    last_velocity_ = vel;
    // A slow lasts for one walk, so its source must set it again each frame. The reset comes after
    // the switch because the hop reads the factor itself.
    slow_factor = 1.0;
    // Each check visits all the enemies, so it runs on every fifth walk and the steps between
    // reuse the cached push.
    if (++sep_frame_ >= 5) {
        sep_frame_ = 0;
        Vec2 push;
        scene_.for_each_enemy([&](const Enemy& o) {
            if (&o == this || !o.is_alive) return;
            const Vec2 d = position - o.position;
            const double l2 = d.length_squared();
            // Skips neighbours within 0.1 units, where dividing by the distance would give no
            // usable direction, and those out of range. In between the push weakens with distance:
            // at half the radius a neighbour adds 0.5.
            if (l2 <= 0.01 || l2 >= SEPARATION_RADIUS * SEPARATION_RADIUS) return;
            const double l = std::sqrt(l2);
            push += d / l * ((SEPARATION_RADIUS - l) / SEPARATION_RADIUS);
        });
        cached_sep_ = push;
    }
    // The push is left out of `last_velocity_`, so a swimmer turns with its own course and not
    // with the crowd.
    position += (vel + cached_sep_ * SEPARATION_STRENGTH) * dt;
}

// Moves a creature left far behind to just outside a random edge of the view, with its health and
// state kept. In a view of 540 by 960 an ordinary one is moved when over 675 units away sideways
// or 1200 up or down, and may land 330 to the side. One that is fleeing returns the same way.
void Enemy::recycle() {
    const Vec2 target = player_->position;
    const Vec2 view = scene_.view_size();
    const double hw = view.x * 0.5, hh = view.y * 0.5;
    const double f = is_elite() ? 1.5 : 2.5;
    if (std::abs(position.x - target.x) <= hw * f && std::abs(position.y - target.y) <= hh * f) return;
    Random& rng = scene_.rng();
    switch (rng.randi_range(0, 3)) {
        case 0: position = target + Vec2{rng.randf_range(-hw, hw), -(hh + 60)}; break;
        case 1: position = target + Vec2{rng.randf_range(-hw, hw), hh + 60}; break;
        case 2: position = target + Vec2{-(hw + 60), rng.randf_range(-hh, hh)}; break;
        default: position = target + Vec2{hw + 60, rng.randf_range(-hh, hh)}; break;
    }
}

bool Enemy::update_size() {
    // These keep the scale their setup gave them, which does not depend on the tier.
    if (is_last_stand_entity || is_storyteller_boss) return true;
    GameManager& gm = scene_.gm();
    const bool elite = is_elite();
    const double t = elite ? gm.get_elite_scale_for_tier(tier) : gm.get_scale_for_tier(tier);
    if (!is_boss && t <= 0.05) {
        // Shrunk away: no kill, no pay, no replacement.
        is_alive = false;
        leaving_ = true;
        return false;
    }
    // Worked out anew from the tier's current scale rather than multiplied onto the old value, so
    // it cannot drift. The collision radius follows it.
    base_scale = t * SPRITE_SCALE * (is_boss ? BOSS_SCALE_MULT : 1.0) * (elite ? _elite_scale_mult() : 1.0);
    return true;
}

void Enemy::update_facing() {
    CanvasItem* player = player_.get();
    const Vec2 target = player->position;
    facing_sign_ = 1.0;
    if (!has_mob_data) return;
    if (mob_data.flip_only) {
        // Running right means the player was on the left, so the sign is the one used for a player
        // on the left. Inside the deadzone the last sign is kept, which stops the picture
        // flickering when the two overlap.
        if (is_fleeing_)
            last_flip_sign_ = flee_direction_.x > 0 ? 1.0 : -1.0;
        else if (std::abs(target.x - position.x) > FLIP_DEADZONE)
            last_flip_sign_ = target.x < position.x ? 1.0 : -1.0;
        facing_sign_ = mob_data.flip_inverted ? -last_flip_sign_ : last_flip_sign_;
        if (mob_data.flip_tilt != 0) sprite_rotation_ = -mob_data.flip_tilt * facing_sign_;
        return;
    }
    if (!mob_data.rotate_to_player) return;
    // A swimmer points along its swaying path while it moves. Subtracting `base_angle` allows for
    // the direction the picture itself is drawn in.
    if (move_style_ == MoveStyle::SWIM && last_velocity_.length() > 1)
        sprite_rotation_ = last_velocity_.angle() - mob_data.base_angle;
    else if (is_fleeing_)
        sprite_rotation_ = flee_direction_.angle() - mob_data.base_angle;
    else if (position.distance_to(target) > ROTATE_DEADZONE)
        sprite_rotation_ = (target - position).angle() - mob_data.base_angle;
}

void Enemy::step(double dt) {
    // The player is tested here for the whole step: `walk`, `recycle` and `update_facing` use it
    // without a check of their own.
    if (!is_alive || leaving_ || !player_) return;
    // While a boss jumps back near the figure it does nothing else.
    if (is_boss && _handle_boss_teleport(dt)) return;
    if (!attacks.boss_dashing) walk(dt);
    if (!is_boss) recycle();
    // False means the creature has just shrunk away, so nothing more may run for it, its attacks
    // included.
    if (!update_size()) return;
    time_alive += dt;
    if (!is_last_stand_entity) {
        breath_ = 1.0 + 0.05 * std::sin(time_alive * breathing_speed);
        update_facing();
        // Half a sine wave over the hop: zero at take-off, full height midway and zero on landing,
        // scaled with the body. Only the picture and the bar rise; `position` stays on the ground.
        hop_lift_ = move_style_ == MoveStyle::HOP && hop_active_
                        ? std::sin(PI * std::clamp(hop_timer_ / HOP_DURATION, 0.0, 1.0)) *
                              HOP_HEIGHT * (base_scale / SPRITE_SCALE)
                        : 0.0;
        // The sign goes on the width alone, which mirrors the picture, while breath swells both
        // axes by up to 5 %.
        image_scale_ = {base_scale * breath_ * facing_sign_, base_scale * breath_};
    }
    if (is_boss || is_last_stand_entity) run_boss_attacks(dt);
}

double Enemy::hp_bar_top() const {
    // Centred just above the body as drawn, a boss's or a late tier's large one included.
    if (!sprite_.valid() || sprite_.is_placeholder() || sprite_hidden_) return HP_BAR_TOP;
    const double half = sprite_.height() * 0.5 * std::abs(image_scale_.y) * PICTURE_BODY_SHARE;
    // Up is negative, so `min` picks the higher of the two places. A picture with a half height of
    // 50 and no lift puts its bar at -56 if that is above HP_BAR_TOP.
    return std::min(HP_BAR_TOP, -half - hop_lift_ - 6);
}

void Enemy::_draw(Canvas& canvas) {
    if (!is_alive) return;
    draw_tentacle(canvas);
    if (is_last_stand_entity) {
        const double r = kind == EnemyKind::LastStandBoss ? LAST_STAND_BOSS_RADIUS : LAST_STAND_ENTITY_RADIUS;
        // Drawn from the largest disc inwards, so the glow builds up towards the body: with
        // ordinary alpha blending the innermost band reaches about 0.41.
        canvas.draw_circle({}, r + 12, THEME_YELLOW.with_alpha(0.08));
        canvas.draw_circle({}, r + 8, THEME_YELLOW.with_alpha(0.16));
        canvas.draw_circle({}, r + 4, THEME_YELLOW.with_alpha(0.24));
        canvas.draw_circle({}, r + 2, THEME_YELLOW, false, 2, 48);
        canvas.draw_circle({}, r, ls_entity_color);
        draw_boss_attacks(canvas);
    } else {
        if (attacks.boss_has_aura_glow && is_boss) {
            const double big_r = (base_scale / SPRITE_SCALE) * 28;
            // The pulse swings between 0.2 and 0.5. The radius follows the body: at twice
            // SPRITE_SCALE it is 56.
            const double p = 0.35 + 0.15 * std::sin(2 * time_alive);
            canvas.draw_circle({}, 1.2 * big_r, Color{1, 1, 1, 0.3 * p}, false, 3, 64);
            canvas.draw_circle({}, big_r, Color{1, 1, 1, p}, false, 6, 64);
            canvas.draw_circle({}, 0.8 * big_r, Color{1, 1, 1, 0.6 * p}, false, 3, 64);
        }
        if (is_elite() && !is_boss) {
            const double big_r = (base_scale / SPRITE_SCALE) * 28;
            const double p = 0.35 + 0.15 * std::sin(2 * time_alive);
            canvas.draw_circle({}, 1.2 * big_r, THEME_YELLOW.with_alpha(0.3 * p), false, 3, 64);
            canvas.draw_circle({}, big_r, THEME_YELLOW.with_alpha(p), false, 6, 64);
            canvas.draw_circle({}, 0.8 * big_r, THEME_YELLOW.with_alpha(0.6 * p), false, 3, 64);
        }
        // Under the body, as the body's own picture sits over what its creature draws.
        draw_boss_attacks(canvas);
        if (!sprite_hidden_) {
            const Transform2D saved = canvas.transform();
            // Only the body is lifted, turned and mirrored. The saved transform is put back
            // afterwards so that the health bar stays upright and unscaled.
            canvas.set_transform(saved * Transform2D::make({0, -hop_lift_}, sprite_rotation_, image_scale_));
            const Color tint = tint_.with_alpha(tint_.a * sprite_alpha_);
            if (sprite_.valid() && !sprite_.is_placeholder()) {
                const Vec2 sz = sprite_.size();
                canvas.draw_texture_rect(sprite_, {sz * -0.5, sz}, tint);
            } else {
                // The picture is missing: a body of the collision size, in the picture's units.
                const Color c = body_color_ * tint;
                canvas.draw_circle({}, 125, c);
                canvas.draw_circle({}, 125, {0, 0, 0, 0.6}, false, 10, 32);
                canvas.draw_circle({-40, -35}, 22, {1, 1, 1, 0.8});
                canvas.draw_circle({40, -35}, 22, {1, 1, 1, 0.8});
                canvas.draw_circle({-40 + 6 * facing_sign_, -32}, 10, {0, 0, 0, 1});
                canvas.draw_circle({40 + 6 * facing_sign_, -32}, 10, {0, 0, 0, 1});
            }
            canvas.set_transform(saved);
        }
    }
    // An unhurt creature shows no bar, and the `max_hp` test guards the division below. At 25 of
    // 100 health the light part is 8 of 32 units wide.
    if (current_hp < max_hp && max_hp > 0) {
        const double top = hp_bar_top();
        canvas.draw_rect({-16, top, 32, 4}, {0.15, 0.15, 0.15, 1});
        canvas.draw_rect({-16, top, 32 * std::clamp(current_hp / max_hp, 0.0, 1.0), 4},
                         {0.85, 0.85, 0.85, 1});
    }
}

}  // namespace velk
