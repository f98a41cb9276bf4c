/*
 * Draws a plain HUD for a run and answers the offers of the rules. Signal handlers leave an offer
 * in pending fields, and a later step of the same HUD hands the first choice back to the rules.
 * Calls from the scene set flags and texts, which the view reads when it draws. `_process` lets
 * the toast run out and, once the end panel is up, waits for a key or click to change to a new run
 * scene. `CentredMessage` shares none of that state: it counts its own time, fades and frees
 * itself.
 */
#include "run/run_hud.h"

#include <algorithm>
#include <cmath>

#include "engine/media/input.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "profile/save_manager.h"
#include "rules/bosses.h"
#include "rules/game_manager.h"
#include "run/run_rules.h"
#include "text/tr.h"

namespace velk {

namespace {
// Without fonts the width counts as 0, so the text starts at the centre instead of being shifted
// left by half its width. The 0.35 lowers the baseline so that the letters sit around the centre:
// 14 units at size 40.
void draw_centred(Canvas& canvas, const std::string& text, Vec2 centre, const TextStyle& style) {
    const double w = canvas.fonts().available() ? canvas.fonts().width(text, style.size) : 0;
    canvas.draw_string(text, centre + Vec2{-w * 0.5, style.size * 0.35}, style);
}
}  // namespace

// The stand-in's drawing: a status line, the toast, the enrage warning and the end panel.
class RunHudView : public CanvasItem {
public:
    explicit RunHudView(RunHud& hud) : CanvasItem("HudView"), hud_(hud) {}

protected:
    void _draw(Canvas& canvas) override {
        GameManager& gm = hud_.gm_;
        const Vec2 size = DESIGN_SIZE();
        TextStyle small;
        small.size = 16;
        small.outline_size = 2;
        const std::string status = "T" + std::to_string(gm.current_max_tier) + "  " +
                                   std::to_string(int64_t(gm.tier_kill_progress)) + "/" +
                                   std::to_string(gm.get_kills_to_advance()) + "   LV " +
                                   GameManager::fmt_level(gm.player_level) + "   HP " +
                                   GameManager::fmt(std::max(0.0, gm.player_current_hp)) + "/" +
                                   GameManager::fmt(gm.player_max_hp);
        canvas.draw_rect({0, 0, size.x, 30}, {0, 0, 0, 0.45});
        canvas.draw_string(status, {12, 21}, small);
        // With 25 of 100 health left this is 0.25, a quarter of the screen's width. A maximum of 0
        // gives an empty bar instead of a division by zero.
        const double hp = gm.player_max_hp > 0 ? std::clamp(gm.player_current_hp / gm.player_max_hp, 0.0, 1.0) : 0;
        canvas.draw_rect({0, 30, size.x * hp, 3}, {0.85, 0.2, 0.2, 1});
        const double prog = gm.get_tier_progress();
        canvas.draw_rect({0, 33, size.x * std::clamp(prog, 0.0, 1.0), 3}, THEME_YELLOW);
        if (gm.boss_active && gm.boss_max_hp > 0) {
            canvas.draw_rect({60, 48, size.x - 120, 10}, {0.1, 0.1, 0.1, 0.8});
            canvas.draw_rect({60, 48, (size.x - 120) * std::clamp(gm.boss_current_hp / gm.boss_max_hp, 0.0, 1.0), 10},
                             {0.9, 0.25, 0.2, 1});
        }
        if (!hud_.toast_.empty()) {
            TextStyle t;
            t.size = 24;
            t.color = THEME_YELLOW;
            t.outline_size = 3;
            double y = size.y * 0.5 - 160;
            size_t start = 0;
            // Cuts the toast at its line feeds and draws the pieces 30 units apart. The test is
            // `<=` so that a text ending in a line feed still reaches its empty last piece; the
            // search then finds nothing more and the break ends the loop.
            while (start <= hud_.toast_.size()) {
                size_t nl = hud_.toast_.find('\n', start);
                std::string line = hud_.toast_.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
                draw_centred(canvas, line, {size.x * 0.5, y}, t);
                y += 30;
                if (nl == std::string::npos) break;
                start = nl + 1;
            }
        }
        if (hud_.enrage_shown_) {
            TextStyle t;
            t.size = 40;
            t.color = {1.0, 0.25, 0.2, 1};
            t.outline_size = 4;
            draw_centred(canvas, hud_.services_.get<Tr>().t("ENRAGE"), {size.x * 0.5, 120}, t);
        }
        // Drawn last, so that the panel and its dark cover lie over the bars, the toast and the
        // warning.
        if (hud_.game_over_shown_) {
            canvas.draw_rect({0, 0, size.x, size.y}, {0.02, 0.02, 0.05, 0.78});
            StyleBoxFlat box;
            box.bg_color = {0.08, 0.08, 0.12, 0.95};
            box.border_color = THEME_YELLOW;
            box.set_border_width_all(2);
            box.set_corner_radius_all(12);
            canvas.draw_style_box(box, {40, size.y * 0.5 - 150, size.x - 80, 300});
            TextStyle title;
            title.size = 40;
            title.color = THEME_YELLOW;
            title.outline_size = 3;
            draw_centred(canvas, "RUN OVER", {size.x * 0.5, size.y * 0.5 - 90}, title);
            TextStyle body;
            body.size = 22;
            draw_centred(canvas, "Tier " + std::to_string(gm.current_max_tier) + "   Level " +
                                     GameManager::fmt_level(gm.player_level),
                         {size.x * 0.5, size.y * 0.5 - 20}, body);
            draw_centred(canvas, "Kills " + std::to_string(gm.total_kills),
                         {size.x * 0.5, size.y * 0.5 + 20}, body);
            TextStyle hint;
            hint.size = 18;
            hint.color = {0.8, 0.8, 0.85, 1};
            draw_centred(canvas, "Tap or press Space for a new run", {size.x * 0.5, size.y * 0.5 + 95}, hint);
        }
    }

private:
    static Vec2 DESIGN_SIZE() { return {DESIGN_WIDTH, DESIGN_HEIGHT}; }
    RunHud& hud_;
};

RunHud::RunHud(Services& services)
    : CanvasLayer(10, "UI"), services_(services), gm_(services.get<GameManager>()) {
    // The toast's clock and the wait for the restart key must go on while the run is paused.
    set_process_mode(ProcessMode::Always);
}

RunHud::~RunHud() = default;

void RunHud::_ready() {
    add<RunHudView>(*this);
    // Until the choice screens exist, the first choice of every offer is taken at the end of
    // the frame that offered it.
    gm_.attack_choice_needed.connect(life_, [this](const std::vector<std::string>& choices) {
        // Only stored here: answering inside the handler would call back into the rules while they
        // are still emitting.
        if (auto_pick && !choices.empty()) pending_attack_ = choices;
    });
    gm_.tier_bonus_choices.connect(life_, [this](const std::vector<TierBonusOffer>& offer) {
        if (auto_pick && !offer.empty()) {
            pending_bonus_ = true;
            bonus_pick_ = offer.front();
        }
    });
    if (SceneTree* t = tree())
        t->process_frame.connect(life_, [this] {
            if (!pending_attack_.empty()) {
                // Copied and cleared before the call, so that an offer raised from inside
                // `unlock_attack` stays stored for the next round instead of being wiped.
                const std::string pick = pending_attack_.front();
                pending_attack_.clear();
                gm_.unlock_attack(pick);
            }
            if (pending_bonus_) {
                pending_bonus_ = false;
                // The pick is dropped if the rules stopped waiting for it, or the player died,
                // after the offer was stored.
                if (gm_.waiting_for_tier_bonus && !gm_.is_dead)
                {
                    bonus_pick_id_.assign(bonus_pick_.id.view());
                    gm_.apply_tier_bonus(bonus_pick_id_, bonus_pick_.rarity_or(0));
                }
            }
        });
}

// Asks on a mobile system, as long as the question was not put before and no speedrun is active.
bool RunHud::should_ask_controls() const {
    const SaveManager& save = services_.get<SaveManager>();
    return !save.controls_asked && !save.speedrun_active && services_.os().has_feature("mobile");
}

void RunHud::show_pickup_bonus(const std::string& text) {
    toast_ = text;
    // A new toast replaces the text and restarts the clock: two pickups 1 s apart keep a toast up
    // for 3.5 s.
    toast_left_ = 2.5;
}

void RunHud::show_game_over() {
    game_over_shown_ = true;
}

void RunHud::_process(double dt) {
    if (toast_left_ > 0) {
        toast_left_ -= dt;
        if (toast_left_ <= 0) toast_.clear();
    }
    if (!game_over_shown_) return;
    const Input* input = services_.find<Input>();
    if (!input) return;
    if (input->is_key_pressed(keys::SPACE) || input->is_key_pressed(keys::RETURN) ||
        input->is_mouse_button_pressed(MouseButton::Left)) {
        // Cleared before the scene change, so that a key still held in the next step does not ask
        // for the change again.
        game_over_shown_ = false;
        if (SceneTree* t = tree()) {
            // The switch clears the pause: the new run starts unpaused.
            gm_.resuming_run = false;
            t->change_scene(RUN_SCENE_PATH);
        }
    }
}

CentredMessage::CentredMessage(std::string text, double size, Color color, int outline,
                               double hold, double fade)
    : CanvasItem("CentredMessage"), text(std::move(text)), font_size(size), color(color),
      outline(outline), hold_(hold), fade_(fade) {}

void CentredMessage::_process(double dt) {
    t_ += dt;
    if (t_ >= hold_ + fade_) queue_free();
}

void CentredMessage::_draw(Canvas& canvas) {
    // With `hold_` 0.8 and `fade_` 0.5, the alpha at 1.05 s is 1 - 0.25 / 0.5 = 0.5. Text and
    // outline share it, so they vanish together.
    const double a = t_ <= hold_ ? 1.0 : std::max(0.0, 1.0 - (t_ - hold_) / fade_);
    TextStyle s;
    s.size = font_size;
    s.color = color.with_alpha(a);
    s.outline_size = outline;
    s.outline_color = {0, 0, 0, a};
    draw_centred(canvas, text, {DESIGN_WIDTH * 0.5, DESIGN_HEIGHT * 0.5}, s);
}

}  // namespace velk
