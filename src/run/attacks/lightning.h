#pragma once
// The lightning chains of `eclair`, `paratonnerre` and `tempete`, and the layer that draws their
// jagged, fading bolts.
#include <map>
#include <string>
#include <vector>

#include "engine/media/canvas_item.h"
#include "run/attack_frame.h"

namespace velk {

class SaveManager;

using Chain = std::vector<Vec2>;

class LightningLayer : public CanvasItem {
public:
    static constexpr double AMP = 7;
    LightningLayer(AttackFrame& frame, SaveManager& save);

    void set_chains(const std::string& attack_id, const std::vector<Chain>& chains, size_t count);
    void set_fade(const std::string& attack_id, double alpha);
    // The bolt of one chain: pairs of points, each pair a segment.
    static void build_jagged_points(const Chain& chain, double step, double amp, std::vector<Vec2>& out);
    // The bolts and alpha of an attack (empty, 0 when not shown).
    const std::vector<std::vector<Vec2>>& bolts(const std::string& attack_id) const;
    double alpha(const std::string& attack_id) const;

protected:
    void _draw(Canvas& canvas) override;

private:
    struct Shown {
        std::vector<std::vector<Vec2>> bolts;
        size_t used = 0;
        double alpha = 0;
        bool on = false;
    };
    Shown& entry(const std::string& id);
    AttackFrame& f_;
    SaveManager& save_;
    Shown eclair_, paratonnerre_, tempete_;
};

class LightningAttacks {
public:
    static constexpr double INTERVAL = 0.75, ECLAIR_DAMAGE_PERCENT = 1.0, PARATONNERRE_DAMAGE_PERCENT = 2.0,
                            TEMPETE_DAMAGE_PERCENT = 1.7, ECLAIR_SEARCH_RADIUS = 200,
                            ECLAIR_VISUAL_DURATION = 0.3;
    static constexpr int ECLAIR_CHAIN_LENGTH = 3;

    explicit LightningAttacks(AttackFrame& frame);
    void create_layer(CanvasItem& player);
    LightningLayer* layer() const { return layer_; }

    double eclair_timer = 0, paratonnerre_timer = 0, tempete_timer = 0;
    double eclair_visual_timer = 0, paratonnerre_visual_timer = 0, tempete_visual_timer = 0;
    // The last firing's chains: the first `*_count` entries (the rest are kept for reuse).
    std::vector<Chain> eclair_chains, paratonnerre_chains, tempete_chains;
    size_t eclair_count = 0, paratonnerre_count = 0, tempete_count = 0;

    static int chains_for(int64_t n) { return static_cast<int>(std::max<int64_t>(1, n / 3)); }

private:
    void _handle_eclair(double dt);
    void _handle_paratonnerre(double dt);
    void _handle_tempete(double dt);
    void fade(double& visual, const std::string& id, double dt);
    // Jumps on from the last creature of `chain`, up to `jumps` times, hitting each.
    void jump_on(Chain& chain, Enemy* from, int jumps, double factor);
    Enemy* nearest_free(Vec2 from, double max_dist) const;

    AttackFrame& f_;
    LightningLayer* layer_ = nullptr;
    HitMarks taken_;
    std::vector<Enemy*> sorted_;
    std::vector<std::pair<double, Enemy*>> by_dist_;
};

}  // namespace velk
