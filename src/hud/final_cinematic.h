#pragma once
// The final cinematic after the last boss: the field is emptied, the camera pulls far back, a
// black screen says the player is all that is left, the credits roll (forced the first time,
// offered later), and the run goes on in the Within phase. It is a screen on the HUD's stack
// from its start to the Within phase, then closes. It never pauses: the world stands still
// through the run scene's game-over flag and the player's switched-off update, while this
// screen, which steps in any case, keeps the time; it lets every key by, as the run's keys
// always were there.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/ui/button.h"
#include "engine/ui/control.h"
#include "hud/hud_link.h"
#include "ui/screen_stack.h"

namespace velk {

class RunScene;
class Camera2D;

// One block of the credits: its lines (an empty one is a small gap), or the studio's logo.
struct CreditsBlock {
    std::vector<std::string> lines;
    bool is_kessan = false;
};

class FinalCinematic : public Screen {
public:
    static constexpr double START_WAIT = 1.5;
    static constexpr double DEZOOM_TIME = 3.5;
    static constexpr double DEZOOM_FACTOR = 0.05;
    static constexpr double AFTER_DEZOOM_WAIT = 1.5;
    static constexpr double BLOCK_FADE = 0.5;
    static constexpr double BLOCK_HOLD = 2.0;
    static constexpr double GAP_HEIGHT = 8.0;
    static constexpr const char* COMPOSER = "Mira Solenne";
    static constexpr const char* MAKER = "Ilan Krest";

    // `show_hud` hides the HUD's own widgets for the cinematic and shows them again after it.
    FinalCinematic(HudPort& hud, std::function<void(bool)> show_hud);
    bool keeps_paused() const override { return false; }

    // The credits in their order.
    std::vector<CreditsBlock> credits_blocks() const;

    void _on_deus_cinematic();
    void _cinematic_dezoom();
    void _cinematic_popup();
    void _cinematic_credits_choice();
    void _show_credits();
    void _show_credits_block(const std::vector<CreditsBlock>& blocks, size_t index);
    void _show_thanks_popup();
    void _start_within();

    // Where the cinematic stands, for tests and the HUD.
    enum class Stage { Idle, Waiting, Dezoom, AfterDezoom, Popup, Choice, Credits, Thanks };
    Stage stage() const { return stage_; }
    bool running() const { return stage_ != Stage::Idle; }

    Vec2 _cin_camera_original_zoom{1, 1};
    // The black layer from the popup to the credits' end.
    NodeRef<Control> _cin_overlay;
    NodeRef<Button> ok_button, watch_button, skip_button;
    NodeRef<Control> credits_block;
    size_t credits_index = 0;

protected:
    void _process(double dt) override;

private:
    RunScene* scene() const;
    Camera2D* player_camera() const;
    void after(double seconds, std::function<void()> fn);
    Control* centre_column();
    Button* add_button(Control* parent, const std::string& text, const std::string& pad_key);
    void clear_overlay_content();

    HudLink hud_;
    std::function<void(bool)> show_hud_;
    Stage stage_ = Stage::Idle;
    double zoom_t_ = 0;
    double block_t_ = 0;
    std::vector<CreditsBlock> blocks_;
    NodeRef<Button> pending_focus_;
    Lifetime life_;
};

}  // namespace velk
