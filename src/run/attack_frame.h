#pragma once
// The frame every attack of the figure shares: the 34-slot dispatch with the current attack id,
// the timer rule and retry delay, the targeting helpers, the hit step, stat scaling and the
// drawing pass of the zones. A family registers its handlers with `bind` and its zone drawings
// with `bind_layer`; a slot or layer whose handler was never bound does nothing.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/media/canvas.h"
#include "engine/spatial_grid.h"

namespace velk {

class Player;
class RunScene;
class Enemy;
class GameManager;

// The attack ids, built once so that the frame never makes a string.
namespace atk {
#define VELK_ATTACK_ID(name) inline const std::string name{#name};
VELK_ATTACK_ID(projectile)
VELK_ATTACK_ID(eclat)
VELK_ATTACK_ID(rafale)
VELK_ATTACK_ID(aura)
VELK_ATTACK_ID(clone)
VELK_ATTACK_ID(astral)
VELK_ATTACK_ID(orbit)
VELK_ATTACK_ID(barriere)
VELK_ATTACK_ID(cardinal)
VELK_ATTACK_ID(croix)
VELK_ATTACK_ID(barre)
VELK_ATTACK_ID(laser)
VELK_ATTACK_ID(helios)
VELK_ATTACK_ID(cone)
VELK_ATTACK_ID(ray)
VELK_ATTACK_ID(constellation)
VELK_ATTACK_ID(tempete)
VELK_ATTACK_ID(nova)
VELK_ATTACK_ID(tentacle)
VELK_ATTACK_ID(tail)
VELK_ATTACK_ID(wings)
VELK_ATTACK_ID(rapidfire)
VELK_ATTACK_ID(vif)
VELK_ATTACK_ID(stars)
VELK_ATTACK_ID(etoile_filante)
VELK_ATTACK_ID(alcoves)
VELK_ATTACK_ID(pulse)
VELK_ATTACK_ID(knock)
VELK_ATTACK_ID(rebond)
VELK_ATTACK_ID(anneau)
VELK_ATTACK_ID(stase)
VELK_ATTACK_ID(citadelle)
VELK_ATTACK_ID(bastion)
VELK_ATTACK_ID(paratonnerre)
VELK_ATTACK_ID(sentinelle)
VELK_ATTACK_ID(nef)
VELK_ATTACK_ID(nef_arme)
VELK_ATTACK_ID(radiation)
VELK_ATTACK_ID(irradiation)
VELK_ATTACK_ID(barrage)
VELK_ATTACK_ID(impact)
VELK_ATTACK_ID(repulsion)
VELK_ATTACK_ID(gravitation)
VELK_ATTACK_ID(vortex)
VELK_ATTACK_ID(maelstrom)
VELK_ATTACK_ID(cosmic)
VELK_ATTACK_ID(eclair)
VELK_ATTACK_ID(fractal)
#undef VELK_ATTACK_ID
}  // namespace atk

// One handler per attack family member, named after its attack.
enum class AttackHandler : int {
    Attack, Rafale, Aura, Clone, Orbit, Barriere, Barre, Laser, Helios, Cone, Ray, Constellation,
    Tempete, Nova, Tentacle, Tail, Wings, Rapidfire, Vif, Stars, EtoileFilante, Alcoves, Pulse,
    Knock, Rebond, Anneau, Citadelle, Bastion, Nef, Paratonnerre, Sentinelle, NefArme, Radiation,
    Barrage, Repulsion, Gravitation, Cosmic, Eclair, Fractal, Count
};

// The zone drawings of the figure, in drawing order.
enum class AttackLayer : int {
    Aura, Pulse, Fortress, Ring, Tail, Cone, Ray, Radiation, Gravitation, Wings, Orbit, Sentinelle,
    Barre, Helios, Laser, Knock, Constellation, Alcoves, Barriere, Count
};

// Waits per creature (a creature may not be hit again before its wait ends), kept by pool slot
// so that marking, asking and ticking cost no allocation once the field's slots are known.
class CooldownTable {
public:
    // What a table grows to at its first mark: the pool slots a field usually has.
    static constexpr size_t FIRST_ROOM = 256;
    void tick(double dt);
    bool has(uint32_t id) const;
    void set(uint32_t id, double seconds);
    void clear();
    size_t size() const { return active_.size(); }
    // Room for `slots` pool slots ahead, so that the first marks of a frame allocate nothing.
    void reserve(size_t slots);

private:
    struct Entry {
        uint32_t id = 0;
        double left = 0;
        bool on = false;
    };
    std::vector<Entry> by_slot_;
    std::vector<uint32_t> active_;
};

// Marks per creature and small index (a tentacle, a chain), cleared all at once.
class HitMarks {
public:
    bool has(uint32_t id, int index = 0) const;
    void set(uint32_t id, int index = 0);
    void clear();
    // Room for `slots` pool slots ahead, so that the first marks of a frame allocate nothing.
    void reserve(size_t slots);

private:
    struct Entry {
        uint32_t id = 0;
        uint64_t mask = 0;
    };
    std::vector<Entry> by_slot_;
    std::vector<uint32_t> used_;
};

inline constexpr Color ATTACK_YELLOW{0.996, 0.82, 0.196, 1.0};
inline constexpr double RETRY_DELAY = 0.1;

// A timer counted down by frame steps is due at zero or below, within rounding: eighteen steps
// of 1/60 s leave a hair above zero of 0.3 s, and that hair must not cost a whole frame.
inline constexpr double TIMER_EPSILON = 1e-6;
inline bool timer_due(double timer) { return timer <= TIMER_EPSILON; }

class AttackFrame {
public:
    using Handler = std::function<void(double)>;
    // Draws in the figure's own coordinates (centred on it).
    using Layer = std::function<void(Canvas&)>;

    AttackFrame(Player& player, GameManager& gm, RunScene& scene);

    void bind(AttackHandler h, Handler fn) { handlers_[static_cast<size_t>(h)] = std::move(fn); }
    void bind_layer(AttackLayer l, Layer fn) { layers_[static_cast<size_t>(l)] = std::move(fn); }
    // Run in a frame where neither clone attack is owned (the squares' count starts again).
    std::function<void()> on_clones_unowned;

    // The 34 slots, in order, each under its id.
    void dispatch(double dt);
    // Each layer whose attack is owned, in drawing order.
    void draw_layers(Canvas& canvas) const;

    // What the last dispatch ran: the handler and the current id it ran under.
    struct Ran {
        AttackHandler handler;
        const std::string* id;
    };
    const std::vector<Ran>& last_dispatch() const { return ran_; }
    // Whether a family bound a handler to the slot, or a drawing to the layer.
    bool is_bound(AttackHandler h) const { return static_cast<bool>(handlers_[static_cast<size_t>(h)]); }
    bool is_bound(AttackLayer l) const { return static_cast<bool>(layers_[static_cast<size_t>(l)]); }

    // ---- What the handlers share
    bool has(const std::string& id) const;
    const std::string& current_id() const;
    double asf() const;  // the attack-speed factor
    double attack_damage() const;
    // The timer rule: true when the attack fires this frame (the timer then holds the next
    // interval, divided by the attack-speed factor, the overshoot dropped). Due is `timer_due`.
    bool timer_fires(double& timer, double dt, double interval) const;
    // One hit on a creature straight from the attack: its own critical roll, the hit and the
    // tally under the current id. Returns the amount dealt.
    double hit(Enemy& e, double factor) const;
    // The living creature nearest to `from` (squared distances; the first in the container wins
    // a tie), or null.
    Enemy* nearest(Vec2 from) const;
    // Up to n living creatures nearest first, ties in container order (an insertion sort cut to
    // n after every insertion).
    void nearest_n(Vec2 from, int n, std::vector<Enemy*>& out) const;
    // The ids of the creatures whose circle may meet the circle (center, radius): a superset
    // from the scene's grid, which the caller checks against live positions.
    void candidates(Vec2 center, double radius, std::vector<Enemy*>& out) const;

    Player& player() const { return player_; }
    GameManager& gm() const { return gm_; }
    RunScene& scene() const { return scene_; }

private:
    void run(AttackHandler h, const std::string& id, double dt);
    void run_keep(AttackHandler h, double dt);

    Player& player_;
    GameManager& gm_;
    RunScene& scene_;
    std::array<Handler, static_cast<size_t>(AttackHandler::Count)> handlers_;
    std::array<Layer, static_cast<size_t>(AttackLayer::Count)> layers_;
    std::vector<Ran> ran_;
    mutable std::vector<uint32_t> grid_ids_;
    mutable std::vector<double> dist_scratch_;
};

// The constant of the frame with the same name as `id` (entities keep a pointer to it), or
// `atk::projectile` for a name the frame does not know.
const std::string& stable_attack_id(const std::string& id);
// The smallest signed difference of two angles, in -pi..pi.
double angle_difference(double a, double b);

}  // namespace velk
