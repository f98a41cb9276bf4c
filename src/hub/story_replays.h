#pragma once
// The story replays of the hub: the list of the storyteller's encounters met so far (a hub
// popup opened from the metacoin menu) and the full-screen replay of one of them, on the shared
// storyteller stage, advanced by taps at most every 500 ms. A replay changes no progress, except
// that the gift step gives the gift again to a player who lost it, and the final replay claims
// the store key from the backend when none is stored.
#include <cstdint>
#include <vector>

#include "engine/node.h"
#include "hub/hub_port.h"
#include "rules/meta_storyteller.h"
#include "ui/screen_stack.h"
#include "ui/story_stage.h"

namespace velk {

class Services;

// The open replay: over the hub and its popups, it takes every tap; Back leaves it standing.
class StoryReplay : public Screen, public StoryStage {
public:
    static constexpr int REPLAY_Z = 100;

    StoryReplay(Services& services, std::vector<StorytellerEntry> entries);

    bool keeps_paused() const override { return false; }
    bool back(BackKind) override { return true; }
    InputAnswer input(const InputEvent& ev) override;

    // The next step; past the last it closes.
    void _replay_advance();
    // Builds the stage and shows the first step; called once the replay is on the hub.
    void open();

private:
    void advance() override { _replay_advance(); }
    Lifetime life_;
};

class StoryReplays {
public:
    explicit StoryReplays(HubPort& hub);

    void _show_encounters_menu();
    void _replay_storyteller(int64_t hell);
    void _replay_final();
    // The hub's input routing: the accept key and the pad's dash while a replay is open.
    void _replay_advance();
    bool is_open() const { return _replay_overlay.valid() && !_replay_overlay->is_queued_for_deletion(); }
    NodeRef<StoryReplay> _replay_overlay;

private:
    void _open_replay_overlay(std::vector<StorytellerEntry> entries);
    HubLink hub_;
};

}  // namespace velk
