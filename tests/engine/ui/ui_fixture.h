/*
 * Gives a UI test its own input, display, scene tree and Gui, so no state passes from one screen
 * to another. The members are built in the order they are declared, and later ones take references
 * to earlier ones, so that order must hold. Changes to the tree take effect at a layout, which
 * render() runs before drawing.
 */
#pragma once
// A scene tree with the controls' layer on a headless screen.
#include <gtest/gtest.h>

#include "engine/log.h"
#include "engine/media/display.h"
#include "engine/media/input.h"
#include "engine/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/widgets.h"
#include "support/color_near.h"

namespace velk::testing {

struct UiScreen {
    Logger log;
    Input input;
    Display display{log, input, {true, 540, 960, "ui test"}};
    SceneTree tree;
    Gui gui{tree, input, &display.fonts()};

    template <class T, class... A>
    T* add(A&&... args) {
        return tree.root()->add<T>(std::forward<A>(args)...);
    }
    void layout() { gui.layout(); }
    void click(Vec2 p) {
        // Laying out first lets the press meet controls at their current places, even when the
        // test has just added or moved them.
        layout();
        input.dispatch(InputEvent::mouse_button(p, true));
        input.dispatch(InputEvent::mouse_button(p, false));
    }
    void tap(Vec2 p, int finger = 0) {
        layout();
        input.dispatch(InputEvent::touch(finger, p, true));
        input.dispatch(InputEvent::touch(finger, p, false));
    }
    void key(KeyCode k) {
        input.dispatch(InputEvent::key_event(k, true));
        input.dispatch(InputEvent::key_event(k, false));
    }
    PixelImage render() {
        layout();
        display.begin_frame();
        display.draw(tree.root());
        return display.read_pixels();
    }
};

}  // namespace velk::testing
