/*
 * Runs the player's owned attacks each frame and gives their handlers shared tools for damage,
 * targeting and per-enemy memory. The dispatcher walks a fixed sequence, writes the acting
 * attack's id into the game manager, then calls the handler registered for it; damage dealt
 * through the common hit routine is credited to whichever id is current. Drawing goes through a
 * second set of callbacks with ownership tests of its own. The cooldown and hit-mark tables are
 * indexed by the low bits of an enemy id and compare the full id, so a reused slot does not
 * inherit its former occupant's state.
 */
#include "run/attack_frame.h"

#include <algorithm>
#include <cmath>

#include "rules/game_manager.h"
#include "run/enemy.h"
#include "run/run_scene.h"

namespace velk {

using H = AttackHandler;

AttackFrame::AttackFrame(Player& player, GameManager& gm, RunScene& scene)
    : player_(player), gm_(gm), scene_(scene) {
    ran_.reserve(48);
    grid_ids_.reserve(512);
    dist_scratch_.reserve(64);
}

bool AttackFrame::has(const std::string& id) const {
    return gm_.has_attack(id);
}
// A reference to the game manager's live string, not a copy: its text changes as soon as dispatch
// moves on. Code that must remember the id beyond its own handler can use stable_attack_id.
const std::string& AttackFrame::current_id() const {
    return gm_._current_attack_id;
}
// Attack speed as a factor: 100 percent is 1.0 and 150 percent is 1.5.
double AttackFrame::asf() const {
    return gm_.attack_speed_percent / 100.0;
}
double AttackFrame::attack_damage() const {
    return gm_.get_attack_damage();
}

void AttackFrame::run(AttackHandler h, const std::string& id, double dt) {
    gm_._current_attack_id = id;
    run_keep(h, dt);
}

// Runs under the id already current, so the caller must have set it. A handler that was never
// registered is skipped quietly.
void AttackFrame::run_keep(AttackHandler h, double dt) {
    ran_.push_back({h, &gm_._current_attack_id});
    if (auto& fn = handlers_[static_cast<size_t>(h)]) fn(dt);
}

// Where several attacks share a handler, it runs once, under the id of the strongest claim in the
// ternary: cardinal before croix before barre. Most steps set the id even when the attack is not
// owned, so the id left after a dispatch does not show what ran last. Reordering steps changes
// which id an unlabelled step such as Alcoves sees.
void AttackFrame::dispatch(double dt) {
    ran_.clear();
    std::string& cur = gm_._current_attack_id;
    auto set = [&](const std::string& id) { cur = id; };
    // 1
    set(has(atk::eclat) ? atk::eclat : atk::projectile);
    if (has(atk::projectile) || has(atk::eclat)) run_keep(H::Attack, dt);
    // 2, 3
    set(atk::rafale);
    if (has(atk::rafale)) run_keep(H::Rafale, dt);
    set(atk::aura);
    if (has(atk::aura)) run_keep(H::Aura, dt);
    // 4
    set(has(atk::astral) ? atk::astral : atk::clone);
    if (has(atk::clone) || has(atk::astral))
        run_keep(H::Clone, dt);
    else if (on_clones_unowned)
        on_clones_unowned();
    // 5, 6
    set(has(atk::eclat) ? atk::eclat : atk::orbit);
    // Owning eclat drives both the Attack and the Orbit handler, each under the eclat id, so the
    // damage of both is tracked as one attack.
    if (has(atk::orbit) || has(atk::eclat)) run_keep(H::Orbit, dt);
    set(atk::barriere);
    if (has(atk::barriere)) run_keep(H::Barriere, dt);
    // 7
    set(has(atk::cardinal) ? atk::cardinal : has(atk::croix) ? atk::croix : atk::barre);
    if (has(atk::cardinal) || has(atk::croix) || has(atk::barre)) run_keep(H::Barre, dt);
    // 8 - 12
    set(atk::laser);
    if (has(atk::laser)) run_keep(H::Laser, dt);
    set(atk::helios);
    if (has(atk::helios)) run_keep(H::Helios, dt);
    set(atk::cone);
    if (has(atk::cone)) run_keep(H::Cone, dt);
    set(atk::ray);
    if (has(atk::ray)) run_keep(H::Ray, dt);
    set(atk::constellation);
    if (has(atk::constellation)) run_keep(H::Constellation, dt);
    // 13: the first owned of three, the id set only when one runs
    if (has(atk::tempete))
        run(H::Tempete, atk::tempete, dt);
    else if (has(atk::nova))
        run(H::Nova, atk::nova, dt);
    else if (has(atk::tentacle))
        run(H::Tentacle, atk::tentacle, dt);
    // 14 - 19
    set(atk::tail);
    if (has(atk::tail)) run_keep(H::Tail, dt);
    set(atk::wings);
    if (has(atk::wings)) run_keep(H::Wings, dt);
    set(atk::rapidfire);
    if (has(atk::rapidfire)) run_keep(H::Rapidfire, dt);
    set(atk::vif);
    if (has(atk::vif)) run_keep(H::Vif, dt);
    set(atk::stars);
    if (has(atk::stars)) run_keep(H::Stars, dt);
    set(atk::etoile_filante);
    if (has(atk::etoile_filante)) run_keep(H::EtoileFilante, dt);
    // 20: no damage, no id of its own
    if (has(atk::alcoves)) run_keep(H::Alcoves, dt);
    // 21 - 24
    set(atk::pulse);
    if (has(atk::pulse)) run_keep(H::Pulse, dt);
    set(atk::knock);
    if (has(atk::knock)) run_keep(H::Knock, dt);
    set(atk::rebond);
    if (has(atk::rebond)) run_keep(H::Rebond, dt);
    set(has(atk::stase) ? atk::stase : atk::anneau);
    if (has(atk::anneau) || has(atk::stase)) run_keep(H::Anneau, dt);
    // 25, 26
    if (has(atk::citadelle))
        run(H::Citadelle, atk::citadelle, dt);
    else if (has(atk::bastion))
        run(H::Bastion, atk::bastion, dt);
    // The first owned of the three wins. Paratonnerre runs two handlers, first Nef and then its
    // own, both under its id; sentinelle and nef run one each. With sentinelle and nef both owned,
    // the Nef handler does not run.
    if (has(atk::paratonnerre)) {
        run(H::Nef, atk::paratonnerre, dt);
        run_keep(H::Paratonnerre, dt);
    } else if (has(atk::sentinelle)) {
        run(H::Sentinelle, atk::sentinelle, dt);
    } else if (has(atk::nef)) {
        run(H::Nef, atk::nef, dt);
    }
    // 27 - 34
    set(atk::nef_arme);
    if (has(atk::nef_arme)) run_keep(H::NefArme, dt);
    set(has(atk::irradiation) ? atk::irradiation : atk::radiation);
    if (has(atk::radiation) || has(atk::irradiation)) run_keep(H::Radiation, dt);
    set(has(atk::impact) ? atk::impact : atk::barrage);
    if (has(atk::barrage) || has(atk::impact)) run_keep(H::Barrage, dt);
    set(atk::repulsion);
    if (has(atk::repulsion)) run_keep(H::Repulsion, dt);
    set(has(atk::vortex) ? atk::vortex : has(atk::maelstrom) ? atk::maelstrom : atk::gravitation);
    if (has(atk::gravitation) || has(atk::vortex) || has(atk::maelstrom)) run_keep(H::Gravitation, dt);
    set(atk::cosmic);
    if (has(atk::cosmic)) run_keep(H::Cosmic, dt);
    set(atk::eclair);
    if (has(atk::eclair)) run_keep(H::Eclair, dt);
    set(atk::fractal);
    if (has(atk::fractal)) run_keep(H::Fractal, dt);
}

// Layers are drawn in this fixed order, which differs from the order in dispatch. Attacks that
// share a handler share a layer as well, so a new variant has to be added to the ownership test in
// both places.
void AttackFrame::draw_layers(Canvas& canvas) const {
    using L = AttackLayer;
    auto draw = [&](L l, bool owned) {
        if (!owned) return;
        if (auto& fn = layers_[static_cast<size_t>(l)]) fn(canvas);
    };
    draw(L::Aura, has(atk::aura));
    draw(L::Pulse, has(atk::pulse));
    draw(L::Fortress, has(atk::citadelle) || has(atk::bastion));
    draw(L::Ring, has(atk::anneau) || has(atk::stase));
    draw(L::Tail, has(atk::tail));
    draw(L::Cone, has(atk::cone));
    draw(L::Ray, has(atk::ray));
    draw(L::Radiation, has(atk::radiation) || has(atk::irradiation));
    draw(L::Gravitation, has(atk::gravitation) || has(atk::vortex) || has(atk::maelstrom));
    draw(L::Wings, has(atk::wings));
    draw(L::Orbit, has(atk::orbit) || has(atk::eclat));
    draw(L::Sentinelle, has(atk::sentinelle));
    draw(L::Barre, has(atk::barre) || has(atk::croix) || has(atk::cardinal));
    draw(L::Helios, has(atk::helios));
    draw(L::Laser, has(atk::laser));
    draw(L::Knock, has(atk::knock));
    draw(L::Constellation, has(atk::constellation));
    draw(L::Alcoves, has(atk::alcoves));
    draw(L::Barriere, has(atk::barriere));
}

// Counts down and fires at most once per call. The timer restarts from the full interval, dropping
// any overshoot, and attack speed is read only at that moment: an interval of 3 at 150 percent
// restarts at 2, and a later speed change waits for the next restart.
bool AttackFrame::timer_fires(double& timer, double dt, double interval) const {
    timer -= dt;
    if (!timer_due(timer)) return false;
    timer = interval / asf();
    return true;
}

// The critical multiplier is already inside the amount passed on; the flag only tells the enemy
// that it was a critical hit. With 40 damage, a factor of 0.5 and a multiplier of 2, a critical
// hit sends, tracks and returns 40.
double AttackFrame::hit(Enemy& e, double factor) const {
    double amount = attack_damage() * factor;
    const bool crit = gm_.is_crit();
    if (crit) amount *= gm_.get_crit_multiplier();
    e.take_damage(amount, crit);
    gm_.track_damage(current_id(), amount);
    return amount;
}

// Compares squared distances, which give the same order without a square root. On a tie the enemy
// visited first stays, and with no living enemy the result is nullptr.
Enemy* AttackFrame::nearest(Vec2 from) const {
    Enemy* best = nullptr;
    double best_d = 0;
    scene_.for_each_enemy([&](Enemy& e) {
        if (!e.is_alive) return;
        const double d = e.position.distance_squared_to(from);
        if (!best || d < best_d) {
            best = &e;
            best_d = d;
        }
    });
    return best;
}

// Keeps out sorted from near to far by insertion, with dist_scratch_ holding the squared distance
// at the same index; the two must change together. The scratch list is shared, so calls must not
// overlap. Zero or a negative n gives an empty list.
void AttackFrame::nearest_n(Vec2 from, int n, std::vector<Enemy*>& out) const {
    out.clear();
    dist_scratch_.clear();
    if (n <= 0) return;
    scene_.for_each_enemy([&](Enemy& e) {
        if (!e.is_alive) return;
        const double d = e.position.distance_squared_to(from);
        size_t at = out.size();
        // Finds the first kept enemy that is strictly farther, so equals stay in visiting order.
        // With n = 2 and kept distances 4 and 9, a 6 goes in at index 1 and the 9 is then dropped,
        // while another 9 finds no place and is skipped.
        for (size_t i = 0; i < out.size(); ++i)
            if (dist_scratch_[i] > d) {
                at = i;
                break;
            }
        if (at >= static_cast<size_t>(n)) return;  // would be cut at once
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), &e);
        dist_scratch_.insert(dist_scratch_.begin() + static_cast<std::ptrdiff_t>(at), d);
        if (out.size() > static_cast<size_t>(n)) {
            out.pop_back();
            dist_scratch_.pop_back();
        }
    });
}

// Results come in the grid's order, not by distance. A slot with no enemy or a dead one is left
// out, so callers get living enemies only.
void AttackFrame::candidates(Vec2 center, double radius, std::vector<Enemy*>& out) const {
    out.clear();
    scene_.enemy_grid().query_circle(center, radius, grid_ids_);
    for (uint32_t slot : grid_ids_)
        if (Enemy* e = scene_.enemy_in_slot(slot))
            if (e->is_alive) out.push_back(e);
}

namespace {
// The low 16 bits are the slot and the rest tells apart the creatures that use it in turn:
// 0x00030005 and 0x00040005 both give slot 5. That is why the tables store the whole id as well.
constexpr uint32_t slot_index(uint32_t id) {
    return id & 0xFFFFu;
}
}  // namespace

void CooldownTable::tick(double dt) {
    for (size_t i = 0; i < active_.size();) {
        Entry& e = by_slot_[active_[i]];
        e.left -= dt;
        if (timer_due(e.left)) {
            e.on = false;
            // The last active slot moves into the gap and i stays put, so the moved entry is still
            // counted down in this tick. With slots 4, 7 and 9 active, the expiry of 4 leaves 9
            // and 7, and 9 is handled next.
            active_[i] = active_.back();
            active_.pop_back();
        } else {
            ++i;
        }
    }
}

bool CooldownTable::has(uint32_t id) const {
    const uint32_t s = slot_index(id);
    return s < by_slot_.size() && by_slot_[s].on && by_slot_[s].id == id;
}

void CooldownTable::set(uint32_t id, double seconds) {
    const uint32_t s = slot_index(id);
    if (s >= by_slot_.size()) {
        // Doubling: a pool that gains a creature now and then does not copy the table each time.
        reserve(std::max<size_t>({s + 1, 2 * by_slot_.size(), FIRST_ROOM}));
    }
    // Taken only after the possible resize, which may move the entries and would leave an earlier
    // reference dangling.
    Entry& e = by_slot_[s];
    // A slot already active is not listed again, or tick would count it down twice per frame.
    // Setting a running cooldown replaces its remaining time, and a new creature in the slot
    // replaces the old one's entry.
    if (!e.on) active_.push_back(s);
    e = {id, seconds, true};
}

// The table grows and never shrinks. A slot is listed at most once, so the active list needs no
// more room than there are slots.
void CooldownTable::reserve(size_t slots) {
    if (slots <= by_slot_.size()) return;
    by_slot_.resize(slots);
    active_.reserve(slots);
}

// Visits only the active slots, so the cost follows the number of running cooldowns and not the
// size of the table.
void CooldownTable::clear() {
    for (uint32_t s : active_) by_slot_[s].on = false;
    active_.clear();
}

// Marks are bits of a 64-bit mask and the index wraps: 70 reads bit 6, the same as index 6.
bool HitMarks::has(uint32_t id, int index) const {
    const uint32_t s = slot_index(id);
    return s < by_slot_.size() && by_slot_[s].id == id && (by_slot_[s].mask >> (index & 63) & 1u);
}

void HitMarks::set(uint32_t id, int index) {
    const uint32_t s = slot_index(id);
    if (s >= by_slot_.size()) {
        // Doubling: a pool that gains a creature now and then does not copy the table each time.
        reserve(std::max<size_t>({s + 1, 2 * by_slot_.size(), CooldownTable::FIRST_ROOM}));
    }
    Entry& e = by_slot_[s];
    // A zero mask means that the slot is not yet in used_. A new creature in a slot whose mask is
    // not zero starts with no marks, but the slot is already listed and must not be added twice.
    if (e.id != id || e.mask == 0) {
        if (e.mask == 0) used_.push_back(s);
        e = {id, 0};
    }
    e.mask |= uint64_t{1} << (index & 63);
}

void HitMarks::reserve(size_t slots) {
    if (slots <= by_slot_.size()) return;
    by_slot_.resize(slots);
    used_.reserve(slots);
}

void HitMarks::clear() {
    // Resetting the mask to zero is what lets the next set list the slot again; emptying used_
    // alone would leave old marks that a later clear could not reach.
    for (uint32_t s : used_) by_slot_[s] = {};
    used_.clear();
}

// Exchanges an id for the matching constant, whose address stays valid after the string passed in
// has changed or gone. An id missing from the list comes back as projectile, so a new attack must
// be added here to keep its own name.
const std::string& stable_attack_id(const std::string& id) {
    static const std::string* const all[] = {
        &atk::projectile, &atk::eclat, &atk::rafale, &atk::aura, &atk::clone, &atk::astral,
        &atk::orbit, &atk::barriere, &atk::cardinal, &atk::croix, &atk::barre, &atk::laser,
        &atk::helios, &atk::cone, &atk::ray, &atk::constellation, &atk::tempete, &atk::nova,
        &atk::tentacle, &atk::tail, &atk::wings, &atk::rapidfire, &atk::vif, &atk::stars,
        &atk::etoile_filante, &atk::alcoves, &atk::pulse, &atk::knock, &atk::rebond, &atk::anneau,
        &atk::stase, &atk::citadelle, &atk::bastion, &atk::paratonnerre, &atk::sentinelle,
        &atk::nef, &atk::nef_arme, &atk::radiation, &atk::irradiation, &atk::barrage, &atk::impact,
        &atk::repulsion, &atk::gravitation, &atk::vortex, &atk::maelstrom, &atk::cosmic,
        &atk::eclair, &atk::fractal};
    for (const std::string* s : all)
        if (*s == id) return *s;
    return atk::projectile;
}

// The shortest signed turn from b to a, from -PI up to but not including PI. In degrees, 350 and
// 10 give 520, then 160, then -20. The correction below is needed because fmod keeps the sign of
// its input: 10 and 350 give -160, raised to 200, then 20.
double angle_difference(double a, double b) {
    double d = std::fmod(a - b + PI, TAU);
    if (d < 0) d += TAU;
    return d - PI;
}

}  // namespace velk
