/*
 * Lists the storyteller encounters met so far in a hub popup and plays one of them back over the
 * hub. A row's button leads to _replay_storyteller or _replay_final, which fetch the entries and
 * pass them to _open_replay_overlay; that puts a StoryReplay on the hub's root and screen stack.
 * Taps and keys then step the replay until the stage reports its end and the screen closes itself.
 * _replay_overlay refers to the open replay and keeps a second one from starting.
 */
#include "hub/story_replays.h"

#include "engine/services.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "online/firebase.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "rules/meta_rules.h"
#include "ui/ui_utils.h"

namespace velk {

StoryReplay::StoryReplay(Services& services, std::vector<StorytellerEntry> entries)
    : Screen("StoryReplay"), StoryStage(services) {
    _story_entries = std::move(entries);
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    mouse_filter = MouseFilter::Stop;
    gui_input.connect(life_, [this](const InputEvent& ev) {
        if (!is_tap(ev)) return;
        ev.set_handled();
        _replay_advance();
    });
}

void StoryReplay::open() { build_stage(this); }

InputAnswer StoryReplay::input(const InputEvent& ev) {
    // Keys the stage does not handle stop here too, so they do not travel on to the hub below.
    if (handle_story_key(ev)) return InputAnswer::Take;
    return InputAnswer::Stop;
}

void StoryReplay::_replay_advance() {
    // A replay queued for deletion can still get a tap before it is freed; that tap must not step
    // it again.
    if (is_queued_for_deletion()) return;
    if (step_forward() != Step::Ended) return;
    forget_stage();
    close();
}

StoryReplays::StoryReplays(HubPort& hub) : hub_(hub) {}

void StoryReplays::_show_encounters_menu() {
    HubPort* hub = hub_.get();
    if (!hub) return;
    Services& sv = hub->services();
    VBoxContainer* col = hub->_make_popup(hub->t_key("METACOIN_ENCOUNTERS"));
    // Without MetaRules the list of hells stays empty, but the final row depends on the save alone
    // and can still appear; its button then does nothing, as _replay_final returns early.
    Storyteller* st = sv.find<MetaRules>() ? &sv.get<MetaRules>().meta().storyteller : nullptr;
    const std::vector<int64_t> hells = st ? st->get_storyteller_hells_met() : std::vector<int64_t>{};
    const bool final_seen = sv.get<SaveManager>().dev_final_dialogue_seen;
    const UIUtils& ui = sv.get<UIUtils>();
    auto row = [&](const std::string& name, const std::string& label, bool enabled,
                   std::function<void()> replay) {
        auto* line = col->add<HBoxContainer>(name);
        line->separation = 14;
        line->alignment = BoxAlignment::Center;
        line->mouse_filter = MouseFilter::Ignore;
        line->size_flags_horizontal = SIZE_SHRINK_CENTER;
        Label* l = UIUtils::add_label(line, "Name", label, 16, UIUtils::YELLOW);
        l->custom_minimum_size = {140, 0};
        l->vertical_alignment = VAlign::Center;
        auto b = ui.make_button(hub->t_key("METACOIN_REPLAY"), {110, 40}, 14);
        b->set_name("Replay");
        b->disabled = !enabled;
        // add_child takes ownership, so the name and the disabled state are set before it and only
        // the raw pointer is usable after it.
        auto* raw = static_cast<Button*>(line->add_child(std::move(b)));
        raw->pressed.connect(raw->lifetime(), std::move(replay));
    };
    if (hells.empty() && !final_seen) {
        Label* none = UIUtils::add_label(col, "None", "\u2014", 18, UIUtils::LIGHT_TEXT);
        none->horizontal_alignment = HAlign::Center;
    }
    // A hell that was met but has no lines keeps its row, with the Replay button disabled.
    for (int64_t hell : hells)
        row("Hell" + std::to_string(hell), GameManager::get_hell_name(hell),
            st && !st->get_storyteller_lines(hell).empty(),
            [this, hell] { _replay_storyteller(hell); });
    if (final_seen)
        row("Final", hub->t_key("STORY_FINAL_NAME"), true, [this] { _replay_final(); });
    hub->_add_popup_close(col);
}

void StoryReplays::_replay_storyteller(int64_t hell) {
    HubPort* hub = hub_.get();
    auto* meta = hub ? hub->services().find<MetaRules>() : nullptr;
    if (!meta) return;
    std::vector<StorytellerEntry> entries = meta->meta().storyteller.get_storyteller_entries(hell);
    if (entries.empty()) return;
    _open_replay_overlay(std::move(entries));
}

void StoryReplays::_replay_final() {
    HubPort* hub = hub_.get();
    if (!hub) return;
    Services& sv = hub->services();
    auto* meta = sv.find<MetaRules>();
    if (!meta) return;
    std::vector<StorytellerEntry> entries = meta->meta().storyteller.get_storyteller_final_entries();
    // The key step comes after ten advances: the answer has time to land before it is read.
    if (Firebase* fb = sv.find<Firebase>()) fb->request_steam_key();
    _open_replay_overlay(std::move(entries));
}

void StoryReplays::_open_replay_overlay(std::vector<StorytellerEntry> entries) {
    HubPort* hub = hub_.get();
    if (!hub || is_open()) return;  // one replay at a time
    // The replay joins the root before open() runs, because the stage is built into a node that is
    // already on the hub.
    auto* replay = hub->root().add<StoryReplay>(hub->services(), std::move(entries));
    replay->set_z_index(StoryReplay::REPLAY_Z);
    hub->stack().push(replay);
    replay->open();
    _replay_overlay = replay;
}

void StoryReplays::_replay_advance() {
    if (StoryReplay* r = _replay_overlay.get()) r->_replay_advance();
}

}  // namespace velk
