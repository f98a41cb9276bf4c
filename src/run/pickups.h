#pragma once
// Exploration pickups (majors, part of the run checkpoint, and minis) and the radar that points
// at the majors from the screen edge or from a ring around the player.
#include <string>
#include <vector>

#include "engine/media/canvas_item.h"

namespace velk {

class ExplorationPickup : public CanvasItem {
public:
    explicit ExplorationPickup(bool major) : CanvasItem(major ? "PhaseBonus" : "MiniPickup"), major(major) {
        set_z_index(5);
    }
    bool major;
    std::string bonus_id, line1, line2, stat, pickup_key, maxed_from, orig_stat;
    double value = 0;
    double radius() const { return major ? 18.0 : 14.0; }
    // The player (radius 15) touches it.
    bool try_pickup(Vec2 player_pos) const {
        return position.distance_to(player_pos) < radius() + 15.0;
    }
    double age = 0;

protected:
    void _process(double dt) override { age += dt; }
    void _draw(Canvas& canvas) override;
};

class RunCamera;

class BonusArrows : public CanvasItem {
public:
    BonusArrows(CanvasItem* player, bool show_distance, bool circle_mode)
        : CanvasItem("BonusArrows"), show_distance(show_distance), circle_mode(circle_mode),
          player_(player) {
        set_z_index(150);
    }
    void set_pickups(const std::vector<NodeRef<ExplorationPickup>>& list) { pickups_ = list; }
    bool show_distance;
    bool circle_mode;
    Vec2 visible_size{540, 960};
    RunCamera* camera = nullptr;

    struct Arrow {
        Vec2 pos;
        double angle;
        double distance;
    };
    // The arrows this frame would draw (tests read them).
    void compute(std::vector<Arrow>& out) const;

protected:
    void _draw(Canvas& canvas) override;

private:
    NodeRef<CanvasItem> player_;
    std::vector<NodeRef<ExplorationPickup>> pickups_;
    mutable std::vector<Arrow> arrows_;
};

// "+15%" style percentages: whole numbers without decimals, else one decimal when exact, else two.
std::string pickup_line1(std::string_view line1, std::string_view stat, double value, double m);
// The toast text: the translated text with each percentage replaced when m > 1.
std::string pickup_toast_text(const std::string& translated, std::string_view stat, double value,
                              double m);

}  // namespace velk
