#pragma once
// The storyteller's stage, shared by the run's dialogue and the hub's replays: the dark layer
// with the portrait, one line at a time under it, and the panels of the special steps (the gift,
// the store-page button, the store key, the certificate). Advancing is throttled to one step
// every 500 ms; a key step without a stored key is skipped. Whoever owns the stage opens its
// overlay, builds the stage into it and closes it once `step_forward` says the steps are over.
//
//   stage.build_stage(overlay, std::move(entries));   // first step shown
//   if (stage.step_forward() == StoryStage::Step::Ended) close();
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/media/input_event.h"
#include "engine/node.h"
#include "engine/signal.h"
#include "engine/ui/button.h"
#include "engine/ui/control.h"
#include "engine/ui/label.h"
#include "rules/meta_storyteller.h"

namespace velk {

class Services;

class StoryStage {
public:
    static constexpr uint64_t STORY_CLICK_COOLDOWN_MS = 500;
    static constexpr const char* PORTRAIT = "resources/mob elite/Storyteller.png";
    // The store page of the maker's next game.
    static constexpr const char* PALLOWEN_STEAM_URL =
        "https://store.steampowered.com/search/?term=Pallowen";

    explicit StoryStage(Services& services);
    virtual ~StoryStage();
    StoryStage(const StoryStage&) = delete;
    StoryStage& operator=(const StoryStage&) = delete;

    // The steps in play.
    std::vector<StorytellerEntry> _story_entries;
    int64_t _story_line_idx = 0;
    uint64_t _story_last_click_ms = 0;
    NodeRef<Label> _story_line_lbl;
    NodeRef<Control> _story_extra;
    NodeRef<Button> copy_button, wish_button;
    NodeRef<Label> key_label;

    // The key and the store page leave the game only through these; tests look at them.
    std::function<bool(const std::string&)> copy_text;
    std::function<bool(const std::string&)> open_link;

    std::unique_ptr<Control> _make_storyteller_gift_panel();
    std::unique_ptr<Control> _make_wishlist_button();
    std::unique_ptr<Control> _make_steam_key_panel();
    std::unique_ptr<Control> _make_certificate_panel();

    // A tap on the stage: a touch press or a left click (everything else is not a tap).
    static bool is_tap(const InputEvent& ev);
    // Space, Enter and the pad's dash advance; C and the pad's X press the step's one button.
    // True when the event was one of them (it is then marked handled).
    bool handle_story_key(const InputEvent& ev);

protected:
    enum class Step { Ignored, Shown, Ended };
    // Fills `overlay` with the dim layer, the portrait, the line and the hint, shows the first
    // step and starts the throttle.
    void build_stage(Control* overlay);
    void _render_story_entry(const StorytellerEntry& entry);
    // The next step, at most once per 500 ms; Ended once the steps are over (nothing shown).
    Step step_forward();
    // Forgets the stage's widgets (the owner frees the overlay).
    void forget_stage();
    virtual void advance() = 0;
    uint64_t now_ms() const;
    std::string t(const std::string& key) const;

    Services& services_;
    NodeRef<Control> stage_;
    Lifetime stage_life_;
};

}  // namespace velk
