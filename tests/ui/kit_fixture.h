#pragma once
// The UI kit over real engine objects: a profile store on the test platform, the input devices,
// a headless screen with the controls' layer, and (when asked) the sound output.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/media/audio.h"
#include "engine/media/display.h"
#include "engine/media/input.h"
#include "engine/scene_tree.h"
#include "engine/ui/gui.h"
#include "support/color_near.h"
#include "support/profile_env.h"

namespace velk::testing {

struct KitEnv : velk::test::ProfileEnv {
    std::unique_ptr<SaveManager> save;
    Input input;
    Display display{services.log(), input, {true, 540, 960, "kit test"}};
    SceneTree tree;
    Gui gui{tree, input, &display.fonts()};

    KitEnv() {
        save = start();
        services.set_tree(&tree);
        gui.set_visible_size({540, 960});
    }
    ManualClock& clk() { return clock(); }
    void layout() { gui.layout(); }
    // One frame of `dt` seconds on the injected clock.
    void step(double dt = 1.0 / 60.0) {
        clk().advance(dt);
        tree.step(dt);
        input.end_frame();
    }
    PixelImage render() {
        layout();
        display.begin_frame();
        display.draw(tree.root());
        return display.read_pixels();
    }
};

// A mono 16-bit WAV tone of `seconds`.
inline std::string make_wav(double seconds, int rate = 22050) {
    int frames = int(seconds * rate);
    std::string out;
    auto u32 = [&](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
    out += "RIFF";
    u32(36 + frames * 2);
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(frames * 2);
    for (int i = 0; i < frames; ++i) u16(uint16_t(int16_t(8000 * std::sin(i * 0.05))));
    return out;
}

}  // namespace velk::testing
