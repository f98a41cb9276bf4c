#pragma once
// The run HUD as the run scene sees it: the child `UI` of the scene, called for warnings,
// toasts, the controls choice and the end-of-run screen. `RunHud` is a plain stand-in that shows
// the toast, the enrage warning, a one-line status and a simple end panel, and takes the first
// choice of every offer at once; the real HUD derives from it and registers a `RunHudFactory`
// in Services.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/media/canvas_item.h"
#include "rules/tier_bonus_offers.h"
#include "profile/mob_data.h"

namespace velk {

class Services;
class GameManager;

class RunHud : public CanvasLayer {
public:
    explicit RunHud(Services& services);
    ~RunHud() override;

    virtual void set_player_ref(CanvasItem* player) { player_ = player; }
    virtual void set_mob_database(const std::vector<MobData>* mobs) { mobs_ = mobs; }
    virtual bool has_set_buttons() const { return false; }
    virtual void _build_ingame_set_buttons() {}
    virtual bool should_ask_controls() const;
    virtual void show_controls_choice() {}
    virtual void show_enrage_warning() { enrage_shown_ = true; }
    virtual void hide_enrage_warning() { enrage_shown_ = false; }
    virtual void show_pickup_bonus(const std::string& text);
    virtual void _update_bestiary() { ++bestiary_updates_; }
    // Shown once; a second call does nothing.
    virtual void show_game_over();

    bool enrage_warning_shown() const { return enrage_shown_; }
    const std::string& pickup_toast() const { return toast_; }
    bool game_over_shown() const { return game_over_shown_; }
    int bestiary_updates() const { return bestiary_updates_; }
    // The stand-in's picks of offers; off in tests that pick themselves.
    bool auto_pick = true;

protected:
    void _ready() override;
    void _process(double dt) override;

    Services& services_;
    GameManager& gm_;
    NodeRef<CanvasItem> player_;
    const std::vector<MobData>* mobs_ = nullptr;
    bool enrage_shown_ = false;
    std::string toast_;
    double toast_left_ = 0;
    bool game_over_shown_ = false;
    int bestiary_updates_ = 0;
    Lifetime life_;

private:
    friend class RunHudView;
    std::vector<std::string> pending_attack_;
    bool pending_bonus_ = false;
    TierBonusOffer bonus_pick_;
    std::string bonus_pick_id_;  // the pick's id as the rules take it, in its kept room
};

// Made by the real HUD's screen code; without one the scene uses the stand-in.
using RunHudFactory = std::function<std::unique_ptr<RunHud>(Services&)>;

// A centred message on the HUD: shown `hold` seconds, then faded out over `fade` and removed.
class CentredMessage : public CanvasItem {
public:
    CentredMessage(std::string text, double size, Color color, int outline, double hold,
                   double fade);
    std::string text;
    double font_size;
    Color color;
    int outline;

protected:
    void _process(double dt) override;
    void _draw(Canvas& canvas) override;

private:
    double hold_, fade_, t_ = 0;
};

}  // namespace velk
