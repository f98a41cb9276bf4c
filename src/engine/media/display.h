#pragma once
// The game's window (or, headless, an off-screen picture drawn by the software renderer): the
// letterboxed layout of 540 x 960 units, the frame's clear and present, screenshots, and the
// device events, which it turns into input events in layout units.
#include <map>
#include <memory>
#include <string>

#include "engine/log.h"
#include "engine/media/canvas.h"
#include "engine/media/canvas_item.h"
#include "engine/media/fonts.h"
#include "engine/media/input.h"
#include "engine/media/viewport.h"
#include "engine/signal.h"

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;

namespace velk {

class Node;

struct DisplayOptions {
    bool headless = false;
    int width = 0;  // pixels; 0 picks a portrait window that fits the screen (540 x 960 headless)
    int height = 0;
    std::string title = "VELK!";
};

class Display {
public:
    // `renderer`: the window's renderer by the library's name ("opengl", "opengles2",
    // "software"); empty, or one that cannot be made here, gives the default. Headless always
    // draws in software.
    Display(Logger& log, Input& input, const DisplayOptions& opts,
            const std::string& renderer = {});
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // False when neither a window nor an off-screen picture could be made.
    bool ok() const { return canvas_ != nullptr; }
    bool headless() const { return headless_; }
    Canvas& canvas() { return *canvas_; }
    // The library's renderer, for benchmarks that draw straight through it.
    SDL_Renderer* renderer() const { return renderer_; }
    // The library's name of the renderer made ("" without one); also logged when it is made.
    const std::string& renderer_name() const { return renderer_name_; }
    Fonts& fonts() { return *fonts_; }
    const Viewport& viewport() const { return viewport_; }
    Vec2 visible_size() const { return viewport_.visible_size(); }

    void set_clear_color(Color c) { clear_ = c; }
    Color clear_color() const { return clear_; }

    // One frame: clear (bars black, the layout in the clear colour), draw the tree, present.
    void begin_frame();
    void draw(Node* root);
    void present();

    // Writes what was drawn since begin_frame as PNG; false (logged) on failure.
    bool save_png(const std::string& path);
    PixelImage read_pixels();

    // Reads the device events into `input`; window events are handled here.
    void pump_events();
    bool close_requested() const { return close_requested_; }

    // Pixels of the output (a headless picture is made anew at that size).
    void resize(int w, int h);
    void toggle_fullscreen();
    bool is_fullscreen() const { return fullscreen_; }

    Signal<Vec2> size_changed;  // the visible area in layout units
    Signal<bool> focus_changed;
    Signal<bool> paused_changed;  // the app went to the background (true) or came back

    // Turns one device event into input.
    void handle_event(const SDL_Event& e);
    // A finger of the touch screen, by the device's own id, at window coordinates: fingers get
    // the lowest free index on touching and keep it until they lift.
    enum class FingerPhase { Down, Move, Up };
    void device_touch(long long id, FingerPhase phase, Vec2 window_pos, Vec2 window_rel = {});

private:
    void update_output_size();
    Vec2 window_to_layout(double x, double y) const;
    double window_to_output_scale() const;
    int finger_index(long long id, bool allocate);

    Logger& log_;
    Input& input_;
    bool headless_;
    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::string renderer_name_;
    std::unique_ptr<Fonts> fonts_;
    std::unique_ptr<Canvas> canvas_;
    Viewport viewport_;
    Color clear_{0.08, 0.08, 0.1, 1.0};
    bool close_requested_ = false;
    bool fullscreen_ = false;
    bool video_ok_ = false;
    std::vector<DrawEntry> order_;  // the frame's drawing order, room kept
    std::map<long long, int> fingers_;
    std::map<int, void*> controllers_;  // device number -> the library's controller
};

}  // namespace velk
