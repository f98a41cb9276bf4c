#include "hud/story_overlay.h"

#include "engine/media/canvas_item.h"
#include "engine/media/input.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "online/firebase.h"
#include "rules/game_manager.h"
#include "rules/meta_rules.h"

namespace velk {

StoryOverlay::StoryOverlay(StoryDialogue& d) : Screen("StoryOverlay"), dialogue_(&d) {
    gui_input.connect(life, [&d](const InputEvent& ev) {
        if (!StoryStage::is_tap(ev)) return;
        ev.set_handled();
        d._story_advance();
    });
}

InputAnswer StoryOverlay::input(const InputEvent& ev) {
    // Space, Enter and the pad's dash advance; the step's one button (copy key, wishlist)
    // answers the pad's X and the C key. Nothing else of the keys or the pad reaches the run
    // under it; a held advance key's release and repeats are taken with it.
    if (dialogue_ && dialogue_->handle_story_key(ev)) return InputAnswer::Take;
    if (ev.type == InputEvent::Type::Key) {
        const bool advance = ev.key == keys::SPACE || ev.key == keys::RETURN || ev.key == keys::KP_ENTER;
        return advance ? InputAnswer::Take : InputAnswer::Stop;
    }
    if (!ev.is_pad()) return InputAnswer::Pass;
    const Input* in = services ? services->find<Input>() : nullptr;
    const bool dash = in && in->has_action("pad_dash") && in->event_is_action_pressed(ev, "pad_dash");
    return dash ? InputAnswer::Take : InputAnswer::Stop;
}

StoryDialogue::StoryDialogue(HudPort& hud, std::function<bool()> run_ended)
    : StoryStage(hud.services()), hud_(hud), run_ended_(std::move(run_ended)) {}

StoryDialogue::~StoryDialogue() {
    if (wait_timer_) wait_timer_->cancel();
}

bool StoryDialogue::is_open() const {
    return hud_.screens().find<StoryOverlay>() != nullptr;
}

void StoryDialogue::_show_storyteller_dialogue(int64_t hell) {
    if (waiting_ || is_open()) return;  // one dialogue at a time
    Storyteller& st = hud_.services().get<MetaRules>().meta().storyteller;
    std::vector<StorytellerEntry> entries = st.get_storyteller_entries(hell);
    if (entries.empty()) {
        st.complete_storyteller_encounter(hell);
        return;
    }
    _story_entries = std::move(entries);
    _story_is_final = false;
    _story_hell = hell;
    _open_story_overlay();
}

void StoryDialogue::_show_storyteller_final() {
    if (waiting_ || is_open()) return;
    Services& sv = hud_.services();
    _story_entries = sv.get<MetaRules>().meta().storyteller.get_storyteller_final_entries();
    _story_is_final = true;
    _story_hell = -1;
    if (Firebase* fb = sv.find<Firebase>()) fb->request_steam_key();
    _open_story_overlay();
}

void StoryDialogue::_open_story_overlay() {
    _story_line_idx = 0;
    SceneTree* tree = hud_.layer().tree();
    if (!tree) return;
    waiting_ = true;
    wait_timer_ = tree->create_timer(OPEN_DELAY, true, true);
    wait_timer_->timeout.connect(life_, [this] {
        waiting_ = false;
        wait_timer_.reset();
        // The run went on during the wait: a death or an end screen since then wins.
        if (hud_.gm_ref().is_dead || (run_ended_ && run_ended_())) return;
        _present();
    });
}

void StoryDialogue::_present() {
    auto* ov = hud_.layer().add<StoryOverlay>(*this);
    ov->services = &hud_.services();
    ov->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    ov->set_process_mode(ProcessMode::Always);
    ov->set_z_index(Z_MAX);
    ov->mouse_filter = MouseFilter::Stop;
    hud_.screens().push(ov);  // the stack keeps the run paused while it stands
    build_stage(ov);
}

void StoryDialogue::_story_advance() {
    if (!is_open()) return;
    if (step_forward() == Step::Ended) _close_storyteller_dialogue();
}

void StoryDialogue::_close_storyteller_dialogue() {
    if (StoryOverlay* ov = hud_.screens().find<StoryOverlay>()) ov->close();
    forget_stage();
    hud_._unpause_by_rule(HudPort::Closing::Keeper);
    Storyteller& st = hud_.services().get<MetaRules>().meta().storyteller;
    if (_story_is_final)
        hud_.gm_ref().complete_storyteller_final();
    else
        st.complete_storyteller_encounter(_story_hell);
}

}  // namespace velk
