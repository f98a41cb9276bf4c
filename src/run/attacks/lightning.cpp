/*
 * Builds chains of points from creature to creature for three attacks, dealing damage on the way,
 * and shows them as jagged bolts that fade. Each handler first fades its last bolts, then asks its
 * timer; on firing it clears the shared marks in `taken_`, hits creatures while filling its own
 * chain list, and passes that list to the layer. The layer turns the chains into its own point
 * lists, so what is drawn stays put until the next firing or the end of the fade. Damage doesn't
 * depend on the layer: before `create_layer` runs the handlers still hit, but nothing is shown.
 */
#include "run/attacks/lightning.h"

#include <algorithm>
#include <cmath>

#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "run/attacks/ships.h"
#include "run/attacks/sweeps.h"
#include "run/enemy.h"
#include "run/player.h"
#include "run/run_scene.h"

namespace velk {

// ---- The layer

LightningLayer::LightningLayer(AttackFrame& frame, SaveManager& save)
    : CanvasItem("LightningLayer"), f_(frame), save_(save) {}

// Any id other than the two tested here lands in the `eclair` slot, so a new attack needs its own
// branch or it would overwrite those bolts.
LightningLayer::Shown& LightningLayer::entry(const std::string& id) {
    if (id == atk::paratonnerre) return paratonnerre_;
    if (id == atk::tempete) return tempete_;
    return eclair_;
}

// Splits each leg into equal pieces and pushes the inner points sideways, left and right in turn.
// A leg of 80 with step 16 gives 5 pieces: points 1 to 4 are shifted, point 5 lands exactly on the
// creature, and `out` grows by 10 points.
void LightningLayer::build_jagged_points(const Chain& chain, double step, double amp, std::vector<Vec2>& out) {
    out.clear();
    for (size_t k = 1; k < chain.size(); ++k) {
        const Vec2 a = chain[k - 1], b = chain[k];
        const double len = a.distance_to(b);
        // Legs shorter than 1 are dropped, which also keeps the division by `len` below away from
        // zero.
        if (len < 1) continue;
        // At least two pieces, so even a short leg gets one bend: a length of 20 with step 16
        // would otherwise give a single straight piece.
        const int n = std::max(2, static_cast<int>(len / step));
        const Vec2 u = (b - a) / len, p{-u.y, u.x};
        Vec2 prev = a;
        for (int s = 1; s <= n; ++s) {
            Vec2 pt = a + (b - a) * (double(s) / n);
            if (s < n) pt += p * (s % 2 == 0 ? amp : -amp);
            out.push_back(prev);
            out.push_back(pt);
            prev = pt;
        }
    }
}

void LightningLayer::set_chains(const std::string& attack_id, const std::vector<Chain>& chains, size_t count) {
    Shown& e = entry(attack_id);
    // The light setting makes longer pieces and so fewer segments: a leg of 96 becomes 4 pieces
    // instead of 6.
    const double step = save_.light_lightning ? 24 : 16;
    e.used = 0;
    for (size_t k = 0; k < count && k < chains.size(); ++k) {
        const Chain& c = chains[k];
        if (e.bolts.size() <= e.used) e.bolts.emplace_back().reserve(64);
        build_jagged_points(c, step, AMP, e.bolts[e.used]);
        // A chain that yields no points leaves `used` alone, so the next chain takes over its slot
        // and every bolt in use has something to draw.
        if (!e.bolts[e.used].empty()) ++e.used;
    }
    e.alpha = 1;
    e.on = true;
}

// Does nothing for an attack that isn't shown. At zero or below the entry is switched off and
// `used` reset, but the point lists stay allocated for the next firing.
void LightningLayer::set_fade(const std::string& attack_id, double alpha) {
    Shown& e = entry(attack_id);
    if (!e.on) return;
    if (alpha <= 0) {
        e.on = false;
        e.used = 0;
        e.alpha = 0;
        return;
    }
    e.alpha = alpha;
}

// For a shown attack the result refers to one buffer per thread, shared by all attacks: the next
// such call overwrites it, so copy the bolts to compare two attacks.
const std::vector<std::vector<Vec2>>& LightningLayer::bolts(const std::string& attack_id) const {
    static const std::vector<std::vector<Vec2>> none;
    Shown& e = const_cast<LightningLayer*>(this)->entry(attack_id);
    if (!e.on) return none;
    // Only the bolts in use; the rest are kept for the next firing.
    static thread_local std::vector<std::vector<Vec2>> view;
    view.assign(e.bolts.begin(), e.bolts.begin() + static_cast<std::ptrdiff_t>(e.used));
    return view;
}

double LightningLayer::alpha(const std::string& attack_id) const {
    const Shown& e = const_cast<LightningLayer*>(this)->entry(attack_id);
    return e.on ? e.alpha : 0;
}

void LightningLayer::_draw(Canvas& canvas) {
    const Vec2 origin = global_position();
    const bool light = save_.light_lightning;
    // Later entries are painted over earlier ones, so `eclair` ends up on top. The ids below must
    // keep the same order as these entries.
    const Shown* order[] = {&paratonnerre_, &tempete_, &eclair_};
    const std::string* ids[] = {&atk::paratonnerre, &atk::tempete, &atk::eclair};
    for (int k = 0; k < 3; ++k) {
        const Shown& e = *order[k];
        if (!e.on || e.alpha <= 0 || !f_.has(*ids[k])) continue;
        const double a = e.alpha;
        for (size_t b = 0; b < e.used; ++b) {
            const auto& pts = e.bolts[b];
            // Points come in pairs, hence the step of 2; joining neighbours one by one would draw
            // each segment's end as a segment of its own. Subtracting the layer's own position
            // keeps the bolts fixed on the field while the figure moves.
            for (size_t i = 0; i + 1 < pts.size(); i += 2) {
                const Vec2 p = pts[i] - origin, q = pts[i + 1] - origin;
                // The wide, faint glow is the part left out in the light setting; the yellow line
                // and its white core are drawn either way.
                if (!light) canvas.draw_line(p, q, {0.99, 0.82, 0.2, 0.25 * a}, 6);
                canvas.draw_line(p, q, {0.99, 0.82, 0.2, 0.9 * a}, 2.5);
                canvas.draw_line(p, q, {1, 1, 1, 0.8 * a}, 1);
            }
        }
    }
}

// ---- The attacks

LightningAttacks::LightningAttacks(AttackFrame& frame) : f_(frame) {
    sorted_.reserve(32);
    by_dist_.reserve(512);
    for (auto* list : {&eclair_chains, &paratonnerre_chains, &tempete_chains}) list->reserve(8);
    f_.bind(AttackHandler::Eclair, [this](double dt) { _handle_eclair(dt); });
    f_.bind(AttackHandler::Paratonnerre, [this](double dt) { _handle_paratonnerre(dt); });
    f_.bind(AttackHandler::Tempete, [this](double dt) { _handle_tempete(dt); });
}

// Has to run before any bolt can be shown. The effect opacity is read once here and multiplies
// with the alpha of each fading bolt.
void LightningAttacks::create_layer(CanvasItem& player) {
    layer_ = player.add<LightningLayer>(f_, f_.player().save());
    layer_->set_z_index(-1);
    layer_->modulate.a = f_.player()._fx_alpha();
}

void LightningAttacks::fade(double& visual, const std::string& id, double dt) {
    visual = std::max(0.0, visual - dt);
    if (layer_) layer_->set_fade(id, visual / ECLAIR_VISUAL_DURATION);
}

// Finds the closest living creature not yet marked in `taken_`, or null. The comparison is strict,
// so a creature exactly at `max_dist` is not found and of two equally near ones the first visited
// wins.
Enemy* LightningAttacks::nearest_free(Vec2 from, double max_dist) const {
    Enemy* best = nullptr;
    double best_d = max_dist * max_dist;
    f_.scene().for_each_enemy([&](Enemy& e) {
        if (!e.is_alive || taken_.has(e.id())) return;
        const double d = e.position.distance_squared_to(from);
        if (d < best_d) {
            best = &e;
            best_d = d;
        }
    });
    return best;
}

// Each search starts at the creature just hit, so a chain can wander far beyond the search radius
// as seen from its start. Marking before the next search stops the chain from coming back to the
// same creature. It ends early when nobody free is near.
void LightningAttacks::jump_on(Chain& chain, Enemy* from, int jumps, double factor) {
    for (int j = 0; j < jumps && from; ++j) {
        Enemy* next = nearest_free(from->position, ECLAIR_SEARCH_RADIUS);
        if (!next) break;
        taken_.set(next->id());
        f_.hit(*next, factor);
        chain.push_back(next->position);
        from = next;
    }
}

namespace {
// Takes the next chain, emptied but with its memory kept. The list may grow and move here, so a
// reference from an earlier call must no longer be used; the handlers finish one chain before
// asking for the next.
Chain& next_chain(std::vector<Chain>& list, size_t& used) {
    if (list.size() <= used) list.emplace_back().reserve(8);
    Chain& c = list[used++];
    c.clear();
    return c;
}
}  // namespace

// Spreads `projectile_count` over chains: a count of 7 gives B = 2 chains of L = 3 creatures, and
// the remainder is dropped. The first chain starts at the creature nearest the figure, the others
// at the creatures nearest to that one.
void LightningAttacks::_handle_eclair(double dt) {
    fade(eclair_visual_timer, atk::eclair, dt);
    if (!f_.timer_fires(eclair_timer, dt, INTERVAL)) return;
    const Vec2 me = f_.player().position;
    Enemy* first = f_.nearest(me);
    if (!first) {
        // With nobody to hit, the timer is set to the retry delay, so the attack doesn't wait a
        // whole interval for a creature that appears a moment later.
        eclair_timer = RETRY_DELAY;
        return;
    }
    const int64_t n = f_.gm().projectile_count;
    const int B = chains_for(n);
    const int L = static_cast<int>(std::max<int64_t>(1, n / B));
    taken_.clear();
    size_t used = 0;
    taken_.set(first->id());
    f_.hit(*first, ECLAIR_DAMAGE_PERCENT);
    sorted_.clear();
    sorted_.push_back(first);
    if (B > 1) {
        by_dist_.clear();
        const Vec2 from = first->position;
        f_.scene().for_each_enemy([&](Enemy& e) {
            if (e.is_alive && &e != first) by_dist_.push_back({e.position.distance_squared_to(from), &e});
        });
        // Ties in the creatures' order, as a stable sort would give, without its buffer.
        std::sort(by_dist_.begin(), by_dist_.end(), [](const auto& a, const auto& b) {
            if (a.first != b.first) return a.first < b.first;
            return a.second->index_in_parent() < b.second->index_in_parent();
        });
        // All starting creatures are marked before any chain jumps; otherwise the first chain
        // could use up the start of the second.
        for (size_t i = 0; i < by_dist_.size() && static_cast<int>(sorted_.size()) < B; ++i) {
            sorted_.push_back(by_dist_[i].second);
            taken_.set(by_dist_[i].second->id());
        }
    }
    for (size_t i = 0; i < sorted_.size(); ++i) {
        Enemy* start = sorted_[i];
        Chain& c = next_chain(eclair_chains, used);
        c.push_back(me);
        c.push_back(start->position);
        // The first creature was already hit above, before the others were collected, so only
        // later starts are hit here.
        if (i > 0) f_.hit(*start, ECLAIR_DAMAGE_PERCENT);
        jump_on(c, start, L - 1, ECLAIR_DAMAGE_PERCENT);
    }
    eclair_count = used;
    eclair_visual_timer = ECLAIR_VISUAL_DURATION;
    if (layer_) layer_->set_chains(atk::eclair, eclair_chains, used);
}

// Chains start at the ship groups instead of the figure, one for every three groups and at least
// one: 7 groups give 2 chains, from the first two groups. With no groups it retries soon; with
// groups but nobody in range it still waits the full interval.
void LightningAttacks::_handle_paratonnerre(double dt) {
    fade(paratonnerre_visual_timer, atk::paratonnerre, dt);
    if (!f_.timer_fires(paratonnerre_timer, dt, INTERVAL)) return;
    const auto& groups = f_.player().ships()._nef_groups;
    if (groups.empty()) {
        paratonnerre_timer = RETRY_DELAY;
        return;
    }
    const int C = static_cast<int>(std::max<size_t>(1, groups.size() / 3));
    taken_.clear();
    size_t used = 0;
    for (int c = 0; c < C && c < static_cast<int>(groups.size()); ++c) {
        const Vec2 at = groups[static_cast<size_t>(c)].pos;
        Enemy* first = nearest_free(at, ECLAIR_SEARCH_RADIUS);
        // Another group may have a creature near it, so the search goes on with the next one.
        if (!first) continue;
        Chain& chain = next_chain(paratonnerre_chains, used);
        chain.push_back(at);
        chain.push_back(first->position);
        taken_.set(first->id());
        f_.hit(*first, PARATONNERRE_DAMAGE_PERCENT);
        jump_on(chain, first, ECLAIR_CHAIN_LENGTH - 1, PARATONNERRE_DAMAGE_PERCENT);
    }
    paratonnerre_count = used;
    paratonnerre_visual_timer = ECLAIR_VISUAL_DURATION;
    if (layer_) layer_->set_chains(atk::paratonnerre, paratonnerre_chains, used);
}

void LightningAttacks::_handle_tempete(double dt) {
    fade(tempete_visual_timer, atk::tempete, dt);
    // Set on every call, before the timer check, and not just in the frames that fire.
    f_.player().sweeps().tentacles_hidden = true;
    if (!f_.timer_fires(tempete_timer, dt, INTERVAL)) return;
    const Vec2 me = f_.player().position;
    if (!f_.nearest(me)) {
        tempete_timer = RETRY_DELAY;
        return;
    }
    const int C = chains_for(f_.gm().projectile_count);
    taken_.clear();
    size_t used = 0;
    for (int c = 0; c < C; ++c) {
        // The huge distance means no practical limit on the first creature; the later jumps keep
        // to the normal search radius.
        Enemy* first = nearest_free(me, 1e12);
        // Every chain starts from the same point, so once nobody is free no later chain could find
        // anyone either.
        if (!first) break;
        Chain& chain = next_chain(tempete_chains, used);
        chain.push_back(me);
        chain.push_back(first->position);
        taken_.set(first->id());
        f_.hit(*first, TEMPETE_DAMAGE_PERCENT);
        jump_on(chain, first, ECLAIR_CHAIN_LENGTH - 1, TEMPETE_DAMAGE_PERCENT);
    }
    tempete_count = used;
    tempete_visual_timer = ECLAIR_VISUAL_DURATION;
    if (layer_) layer_->set_chains(atk::tempete, tempete_chains, used);
}

}  // namespace velk
