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

#include "engine/ui/button.h"
#include "engine/ui/control.h"
#include "engine/ui/label.h"
#include "rules/meta_storyteller.h"
#include "ui/screen_stack.h"

namespace velk {

class Hud;
class Services;
class SceneTreeTimer;

class StoryDialogue;

// The open dialogue on the HUD's stack: it keeps the run paused and takes taps and clicks for the
// dialogue's advance.
class StoryOverlay : public Screen {
public:
    explicit StoryOverlay(StoryDialogue& d);
    InputAnswer input(const InputEvent& ev) override;
    Services* services = nullptr;  // the input map the pad's dash is read from
    Lifetime life;
};

class StoryDialogue {
public:
    static constexpr uint64_t STORY_CLICK_COOLDOWN_MS = 500;
    static constexpr double OPEN_DELAY = 0.6;
    static constexpr const char* PORTRAIT = "resources/mob elite/Storyteller.png";
    // The store page of the maker's next game.
    static constexpr const char* PALLOWEN_STEAM_URL =
        "https://store.steampowered.com/search/?term=Pallowen";

    explicit StoryDialogue(Hud& hud);
    ~StoryDialogue();

    void _show_storyteller_dialogue(int64_t hell);
    void _show_storyteller_final();
    void _story_advance();

    // Between the request and the overlay's appearance.
    bool waiting() const { return waiting_; }
    bool is_open() const;

    // The dialogue in progress.
    std::vector<StorytellerEntry> _story_entries;
    int64_t _story_line_idx = 0;
    int64_t _story_hell = -1;
    bool _story_is_final = false;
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

private:
    void _open_story_overlay();
    void _present();
    void _render_story_entry(const StorytellerEntry& entry);
    void _close_storyteller_dialogue();
    uint64_t now_ms() const;

    Hud& hud_;
    bool waiting_ = false;
    std::shared_ptr<SceneTreeTimer> wait_timer_;
    Lifetime life_;
};

}  // namespace velk
