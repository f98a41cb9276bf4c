// The hub's side of its input routing: what `HubInput` reads and calls of the hub, and the
// connection that hands it every input event before the hub's controls see it.
#include "engine/media/input.h"
#include "engine/services.h"
#include "hub/hub_screen.h"

namespace velk {

class HubScreen::InputHost : public HubInputHost {
public:
    explicit InputHost(HubScreen& hub) : hub_(hub) {}

    ScreenStack& screens() override { return hub_.stack_; }
    MenuHost& menus() override { return hub_.menus_; }
    bool connection_overlay_up() const override { return hub_.connection_overlay_up(); }
    bool reward_screen_shown() const override { return hub_.reward_shown && hub_.reward_shown(); }
    Popup* hub_popup() const override { return hub_.kit_.popup(); }
    bool story_replay_open() const override {
        return hub_.story_replay_open && hub_.story_replay_open();
    }
    int current_tab() const override { return int(hub_._current_tab); }
    void on_tab_pressed(int tab) override { hub_._on_tab_pressed(hub::Tab(tab)); }
    Control* tab_button(int tab) const override {
        return size_t(tab) < hub_._tab_buttons.size() ? hub_._tab_buttons[size_t(tab)].get()
                                                      : nullptr;
    }
    Control* play_button() const override { return hub_.play_btn_.get(); }
    Vec2 player_center() const override { return hub_._player_center; }
    void show_skin_popup() override { hub_._show_skin_popup(); }
    void count_dev_tap(Vec2 position) override {
        if (hub_.dev_tap) hub_.dev_tap(position);
    }

private:
    HubScreen& hub_;
};

static_assert(int(hub::Tab::ENTITY) == HubInputHost::ENTITY &&
              int(hub::Tab::OPTIONS) == HubInputHost::OPTIONS &&
              hub::TAB_COUNT == HubInputHost::TAB_COUNT);

void HubScreen::InputHostDelete::operator()(InputHost* host) const { delete host; }

void HubScreen::connect_input() {
    input_host_.reset(new InputHost(*this));
    input_ = std::make_unique<HubInput>(services_, *input_host_);
    // The hub's one router: every event, before the lists (which listen after the routers) and
    // the controls; a hub outside the tree (built, not yet or no longer shown) routes nothing.
    if (auto* in = services_.find<Input>())
        in->input_event.connect(lifetime(), [this](const InputEvent& ev) {
            if (is_inside_tree()) input_->handle(ev);
        });
}

}  // namespace velk
