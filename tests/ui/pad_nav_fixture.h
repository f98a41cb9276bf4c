#pragma once
// Focus navigation over the real engine objects: a screen built in code, a connected pad,
// synthetic pad events and frames on the injected clock.
#include <memory>

#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/widgets.h"
#include "kit_fixture.h"
#include "ui/key_input.h"
#include "ui/pad_input.h"

namespace velk::testing {

struct NavEnv {
    KitEnv env;
    std::unique_ptr<KeyInput> keys;
    std::unique_ptr<PadInput> pad;

    explicit NavEnv(const char* pad_name = "Xbox Wireless Controller", int vendor = 0x045E) {
        env.input.pad_connected({0, pad_name, pad_name, vendor});
        keys = std::make_unique<KeyInput>(*env.save, env.input, env.services.log(), true, "");
        pad = std::make_unique<PadInput>(*env.save, env.input, *keys, env.services.log(), &env.gui,
                                         &env.tree, &env.clk());
    }
    Node* root() { return env.tree.root(); }
    Control* focused() { return env.gui.focus_owner(); }
    // One frame at 60 per second: layout, then the tree's step (which runs navigation).
    void frame(double dt = 1.0 / 60.0) {
        env.layout();
        env.step(dt);
    }
    void frames(double seconds, double dt = 1.0 / 60.0) {
        for (double t = 0; t < seconds - 1e-9; t += dt) frame(dt);
    }
    void button(PadButton b, bool down) {
        env.layout();
        env.input.dispatch(InputEvent::pad_button_event(0, b, down));
    }
    void tap(PadButton b) {
        button(b, true);
        frame();
        button(b, false);
    }
    void axis(PadAxis a, double v) {
        env.layout();
        env.input.dispatch(InputEvent::pad_axis_event(0, a, v));
    }
    // Pad mode on without moving anything: a press of a button that navigation ignores.
    void enter_pad_mode() {
        button(PadButton::Guide, true);
        button(PadButton::Guide, false);
        frame();
    }
};

template <class T = Button>
T* place(Node* parent, Rect r, const std::string& text = "") {
    T* c;
    if constexpr (std::is_same_v<T, Button>)
        c = parent->add<Button>(text);
    else
        c = parent->add<T>();
    c->offset_left = r.position.x;
    c->offset_top = r.position.y;
    c->offset_right = r.position.x + r.size.x;
    c->offset_bottom = r.position.y + r.size.y;
    return c;
}

}  // namespace velk::testing
