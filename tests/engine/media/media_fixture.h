#pragma once
// A headless display with a small scene of drawing items, for pixel tests.
#include <gtest/gtest.h>

#include <functional>

#include "engine/log.h"
#include "engine/media/canvas_item.h"
#include "engine/media/display.h"
#include "engine/media/input.h"
#include "support/color_near.h"

namespace velk::testing {

// A canvas item that draws with a lambda.
class Sketch : public CanvasItem {
public:
    explicit Sketch(std::function<void(Canvas&)> fn, std::string name = "Sketch")
        : CanvasItem(std::move(name)), fn_(std::move(fn)) {}

protected:
    void _draw(Canvas& c) override { fn_(c); }

private:
    std::function<void(Canvas&)> fn_;
};

struct HeadlessScreen {
    Logger log;
    Input input;
    Display display;
    Node root{"Root"};

    explicit HeadlessScreen(int w = 540, int h = 960) : display(log, input, {true, w, h, "test"}) {
        display.set_clear_color({0, 0, 0.5, 1});
    }
    Sketch* sketch(std::function<void(Canvas&)> fn, Node* parent = nullptr) {
        return (parent ? parent : &root)->add<Sketch>(std::move(fn));
    }
    PixelImage render() {
        display.begin_frame();
        display.draw(&root);
        return display.read_pixels();
    }
};

}  // namespace velk::testing
