#pragma once
// The storyteller's dialogue over the run: after a short wait the run pauses under a dark layer
// with the storyteller's portrait and one line at a time; some steps add a gift panel, a store
// button, the store-key panel or the completion certificate. Taps, Space / Enter and the pad's
// dash button advance; the end reports the meeting to the rules and lets the run go on by the
// HUD's pause rule.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hud/hud_port.h"
#include "rules/meta_storyteller.h"
#include "ui/screen_stack.h"
#include "ui/story_stage.h"

namespace velk {
class SceneTreeTimer;
class Services;
class StoryDialogue;

// The open dialogue on the HUD's stack: it keeps the run paused and takes taps and clicks for the
// dialogue's advance.
class StoryOverlay : public Screen {
public:
    explicit StoryOverlay(StoryDialogue& d);
    InputAnswer input(const InputEvent& ev) override;
    Services* services = nullptr;  // the input map the pad's dash is read from
    Lifetime life;

private:
    StoryDialogue* dialogue_;  // the HUD's, which outlives its overlay
};

class StoryDialogue : public StoryStage {
public:
    static constexpr double OPEN_DELAY = 0.6;

    // `run_ended` tells that the run's end was shown meanwhile: a dialogue then stays away. The
    // dialogue belongs to the HUD and goes before it.
    StoryDialogue(HudPort& hud, std::function<bool()> run_ended);
    ~StoryDialogue() override;

    void _show_storyteller_dialogue(int64_t hell);
    void _show_storyteller_final();
    void _story_advance();

    // Between the request and the overlay's appearance.
    bool waiting() const { return waiting_; }
    bool is_open() const;

    // The dialogue in progress.
    int64_t _story_hell = -1;
    bool _story_is_final = false;

private:
    void advance() override { _story_advance(); }
    void _open_story_overlay();
    void _present();
    void _close_storyteller_dialogue();

    HudPort& hud_;
    std::function<bool()> run_ended_;
    bool waiting_ = false;
    std::shared_ptr<SceneTreeTimer> wait_timer_;
    Lifetime life_;
};

}  // namespace velk
