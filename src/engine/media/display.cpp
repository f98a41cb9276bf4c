/*
 * Owns the window or off-screen surface, its renderer, the canvas and the open controllers, and
 * turns SDL events into the engine's input events and signals. A frame runs begin_frame, draw,
 * then present, with read_pixels or save_png before present if the picture is wanted. The viewport
 * is the shared state: update_output_size keeps it equal to the renderer's output, and both
 * drawing and pointer positions are mapped through it. Construction can stop early with no window
 * or renderer, so the methods check their handles before using them.
 */
#include "engine/media/display.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <string>

#include "engine/media/canvas_item.h"
#include "engine/media/sdl_lifetime.h"
#include "engine/media/texture_data.h"

namespace velk {

namespace {

// The library's windowless drivers count only when the user asked for one by name.
bool shows_on_a_screen(const char* driver) {
    // SDL gives a null name when no video driver is running.
    if (!driver) return false;
    const std::string name = driver;
    if (name != "offscreen" && name != "dummy") return true;
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    // The hint may be a list, so the name is looked for inside it: driver "dummy" passes with a
    // hint of "x11,dummy" and fails with no hint at all.
    return asked && SDL_strcasestr(asked, name.c_str()) != nullptr;
}

// The renderer named `name` on the window, or null (logged) when the library has none of that
// name here or cannot make it.
SDL_Renderer* named_renderer(SDL_Window* window, const std::string& name, Logger& log) {
    int index = -1;
    // The index test in the condition ends the loop at the first match. Names must match exactly,
    // including case.
    for (int i = 0; i < SDL_GetNumRenderDrivers() && index < 0; ++i) {
        SDL_RendererInfo info{};
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && info.name && name == info.name) index = i;
    }
    if (index < 0) {
        log.warn("Display", "no renderer \"" + name + "\" on this system: the default one instead");
        return nullptr;
    }
    const Uint32 flags = name == "software" ? SDL_RENDERER_SOFTWARE
                                            : SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC;
    SDL_Renderer* r = SDL_CreateRenderer(window, index, flags);
    // A second try without flags, for a driver that cannot meet the requested ones, such as vsync.
    if (!r) r = SDL_CreateRenderer(window, index, 0);
    if (!r)
        log.warn("Display", "the renderer \"" + name + "\" could not be made (" + SDL_GetError() +
                                "): the default one instead");
    return r;
}

std::string name_of(SDL_Renderer* r) {
    SDL_RendererInfo info{};
    if (!r || SDL_GetRendererInfo(r, &info) != 0 || !info.name) return {};
    return info.name;
}

}  // namespace

Display::Display(Logger& log, Input& input, const DisplayOptions& opts,
                 const std::string& renderer)
    : log_(log), input_(input), headless_(opts.headless) {
    // Made before either branch below, because the canvas is built with a reference to the fonts.
    fonts_ = std::make_unique<Fonts>(log_, Fonts::system_chain());
    // Headless runs never start the video subsystem: a software renderer on a plain surface does
    // not need it. video_ok_ is not set here, so pump_events does nothing and the destructor
    // releases no subsystem.
    if (headless_) {
        // resize builds the surface, renderer and canvas here. It picks its off-screen path from
        // headless_, which the initializer list has already set.
        resize(opts.width > 0 ? opts.width : int(DESIGN_WIDTH),
               opts.height > 0 ? opts.height : int(DESIGN_HEIGHT));
        if (renderer_) log_.info("Display", "renderer \"" + renderer_name_ + "\" (off-screen)");
        return;
    }
    // SDL would otherwise make touch events out of the mouse and mouse events out of touches, and
    // one press would reach the game twice. The hints come before the subsystems start, because
    // the signal hint is read during that start.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // The library's own SIGINT/SIGTERM handlers would only queue an event; the game handles them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
        log_.error("Display", std::string("no video: ") + SDL_GetError());
        return;
    }
    // Set as soon as the subsystems are up, so the destructor releases them even when a later step
    // returns early.
    video_ok_ = true;
    if (!shows_on_a_screen(SDL_GetCurrentVideoDriver())) {
        // Without a display the library falls back to drawing nowhere: a game nobody sees.
        log_.error("Display", std::string("no display to open a window on (video driver \"") +
                                  (SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "") +
                                  "\")");
        return;
    }
    int w = opts.width, h = opts.height;
    // One missing dimension replaces both, so a width of 800 with a height of 0 does not keep the
    // 800.
    if (w <= 0 || h <= 0) {
        // Portrait in the layout's ratio, as tall as most of the screen allows.
        SDL_Rect usable{0, 0, 1280, 1024};
        // If this call fails, the values set above remain and the height becomes int(1024 * 0.9) =
        // 921. A usable height of 500 would give 450, which is raised to 480.
        SDL_GetDisplayUsableBounds(0, &usable);
        h = std::max(480, int(usable.h * 0.9));
        w = int(h * DESIGN_WIDTH / DESIGN_HEIGHT);
    }
    window_ = SDL_CreateWindow(opts.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               w, h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        log_.error("Display", std::string("cannot open the window: ") + SDL_GetError());
        return;
    }
    SDL_SetWindowMinimumSize(window_, 270, 480);
    // A named renderer is only a preference. When it cannot be had, the accelerated default is
    // tried, then the software one, and only the failure of all of them is an error.
    if (!renderer.empty()) renderer_ = named_renderer(window_, renderer, log_);
    if (!renderer_)
        renderer_ =
            SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        log_.error("Display", std::string("no renderer: ") + SDL_GetError());
        return;
    }
    // Asked of the renderer itself, since after a fallback it may differ from the requested name.
    renderer_name_ = name_of(renderer_);
    log_.info("Display", "renderer \"" + renderer_name_ + "\"");
    canvas_ = std::make_unique<Canvas>(renderer_, *fonts_);
    update_output_size();
    SDL_StartTextInput();
}

// Order matters: the canvas goes while its renderer still exists, the renderer goes before the
// surface or window it draws to, and the subsystems go last because the calls above still need
// them.
Display::~Display() {
    canvas_.reset();
    for (auto& [d, c] : controllers_) SDL_GameControllerClose(static_cast<SDL_GameController*>(c));
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
    if (window_) SDL_DestroyWindow(window_);
    if (video_ok_)
        release_sdl_subsystems(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
}

void Display::resize(int w, int h) {
    // At least one pixel each way, as a surface or window of zero size is of no use.
    w = std::max(1, w);
    h = std::max(1, h);
    if (!headless_) {
        // The window system may settle on another size, so the viewport is set from the renderer's
        // real output and not from w and h.
        if (window_) SDL_SetWindowSize(window_, w, h);
        update_output_size();
        return;
    }
    // The canvas stays (pictures and fonts hold on to it); only its renderer is new.
    if (canvas_) canvas_->reset_device(nullptr);
    // The canvas has let go of the renderer by now. The renderer is destroyed before the surface
    // because it draws into that surface.
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
    renderer_ = nullptr;
    // RGBA32 means the bytes lie in memory as R, G, B, A on any byte order, the same layout
    // read_pixels asks for.
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
    // On failure the canvas stays without a device and renderer_ stays null, which makes
    // begin_frame and read_pixels return at once.
    if (!renderer_) {
        log_.error("Display", std::string("no off-screen renderer: ") + SDL_GetError());
        return;
    }
    renderer_name_ = name_of(renderer_);
    if (canvas_)
        canvas_->reset_device(renderer_, surface_);
    else
        canvas_ = std::make_unique<Canvas>(renderer_, *fonts_, surface_);
    update_output_size();
}

void Display::update_output_size() {
    int w = 0, h = 0;
    // The output size is in pixels, which on a high-DPI screen can exceed the window size. With no
    // renderer it stays 0 by 0.
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
    Vec2 before = viewport_.visible_size();
    int ow = viewport_.output_width(), oh = viewport_.output_height();
    viewport_.set_output_size(w, h);
    // The output size is compared as well as the visible size, since the pixels can change while
    // the layout area stays the same. A repeated call with nothing changed emits nothing, so two
    // window events for one resize signal once.
    if (before != viewport_.visible_size() || ow != viewport_.output_width() ||
        oh != viewport_.output_height())
        size_changed.emit(viewport_.visible_size());
}

void Display::begin_frame() {
    if (!renderer_) return;
    if (canvas_) canvas_->start_frame();
    // A clip left from the last frame would cut the fill below.
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    // The whole output has been cleared to black, and only the content area gets the clear colour,
    // so whatever lies outside it shows as black bars.
    Rect c = viewport_.content_pixels();
    SDL_Rect r{int(c.position.x), int(c.position.y), int(std::ceil(c.size.x)),
               int(std::ceil(c.size.y))};
    // Rounds to the nearest step, so 0.5 gives 127.5 + 0.5 = 128. The clamp keeps colours outside
    // 0 to 1 within a byte.
    auto to8 = [](double v) { return Uint8(std::clamp(v, 0.0, 1.0) * 255 + 0.5); };
    SDL_SetRenderDrawColor(renderer_, to8(clear_.r), to8(clear_.g), to8(clear_.b), 255);
    // Opaque, so blending would give the same pixels; a software renderer fills it as a copy
    // rather than blending every pixel of the output.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_RenderFillRect(renderer_, &r);
    // Put back to blending for the drawing that follows.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void Display::draw(Node* root) {
    if (canvas_) draw_scene(root, *canvas_, viewport_, order_);
}

void Display::present() {
    if (canvas_) canvas_->flush();
    if (renderer_) SDL_RenderPresent(renderer_);
}

// Call it before present, since SDL treats the back buffer as invalid once it has been presented.
// An empty image means there was no renderer or the read failed.
PixelImage Display::read_pixels() {
    PixelImage img;
    if (!renderer_) return img;
    int w = viewport_.output_width(), h = viewport_.output_height();
    img.width = w;
    img.height = h;
    // Four bytes a pixel. The cast comes first so that the product is computed in size_t and not
    // in int.
    img.rgba.resize(size_t(w) * h * 4);
    if (canvas_) {  // what is gathered is drawn first
        canvas_->flush();
        canvas_->set_clip_pixels(std::nullopt);
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, img.rgba.data(), w * 4) !=
        0)
        return {};
    return img;
}

bool Display::save_png(const std::string& path) {
    PixelImage img = read_pixels();
    if (img.empty()) {
        log_.error("Display", "nothing to write to \"" + path + "\"");
        return false;
    }
    // The surface borrows the pixels without copying them, so img has to live until the surface is
    // freed.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(img.rgba.data(), img.width, img.height, 32,
                                                        img.width * 4, SDL_PIXELFORMAT_RGBA32);
    bool ok = s && IMG_SavePNG(s, path.c_str()) == 0;
    if (s) SDL_FreeSurface(s);
    if (!ok) log_.error("Display", "cannot write \"" + path + "\": " + IMG_GetError());
    return ok;
}

void Display::toggle_fullscreen() {
    if (!window_) return;
    fullscreen_ = !fullscreen_;
    // The desktop kind of fullscreen keeps the screen's current mode and stretches the window over
    // it, so the output size changes and must be read again.
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    update_output_size();
}

void Display::pump_events() {
    if (!video_ok_) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle_event(e);
}

double Display::window_to_output_scale() const {
    // Window coordinates are points; the output may have more pixels (high-DPI).
    int ww = viewport_.output_width(), wh = viewport_.output_height();
    if (window_) SDL_GetWindowSize(window_, &ww, &wh);
    // A window 400 points wide with an output of 800 pixels gives 2. Without a window both widths
    // are the same and the result is 1.
    return ww > 0 ? double(viewport_.output_width()) / ww : 1.0;
}

Vec2 Display::window_to_layout(double x, double y) const {
    double s = window_to_output_scale();
    return viewport_.to_layout({x * s, y * s});
}

// SDL's finger ids can be any 64-bit number, while the game gets small indices that stay fixed for
// as long as the finger is down.
int Display::finger_index(long long id, bool allocate) {
    if (auto it = fingers_.find(id); it != fingers_.end()) return it->second;
    if (!allocate) return -1;
    // The lowest index no finger holds, as phones number them.
    auto taken = [&](int i) {
        for (auto& [f, k] : fingers_)
            if (k == i) return true;
        return false;
    };
    // With fingers 0, 1 and 2 down, lifting 1 frees that index and the next finger to land gets 1,
    // not 3.
    int idx = 0;
    while (taken(idx)) ++idx;
    fingers_[id] = idx;
    return idx;
}

void Display::device_touch(long long id, FingerPhase phase, Vec2 window_pos, Vec2 window_rel) {
    Vec2 p = window_to_layout(window_pos.x, window_pos.y);
    // Only a touch down may claim an index. The lookup also has to come before the erase below, so
    // that the lifting finger still reports its own index.
    int idx = finger_index(id, phase == FingerPhase::Down);
    if (idx < 0) return;  // a finger we never saw touch down
    // A movement is a distance, so it is only scaled: 10 points at 2 pixels a point and a viewport
    // scale of 4 make 5 layout units.
    if (phase == FingerPhase::Move) {
        input_.dispatch(
            InputEvent::drag(idx, p, window_rel * (window_to_output_scale() / viewport_.scale())));
        return;
    }
    if (phase == FingerPhase::Up) fingers_.erase(id);
    input_.dispatch(InputEvent::touch(idx, p, phase == FingerPhase::Down));
}

void Display::handle_event(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            // Only noted here; nothing is torn down while events are still being handled.
            close_requested_ = true;
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            // Minimizing emits the same signal, and repeats are not filtered, so listeners must
            // cope with two equal values in a row.
            paused_changed.emit(true);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            paused_changed.emit(false);
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    update_output_size();
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    focus_changed.emit(true);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // Done before the signal, so that listeners find the input already released.
                    input_
                        .release_all();  // no key stays held while another window has the keyboard
                    focus_changed.emit(false);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    paused_changed.emit(true);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                    paused_changed.emit(false);
                    break;
                default:
                    break;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            bool down = e.type == SDL_KEYDOWN;
            SDL_Keycode k = e.key.keysym.sym;
            bool alt_enter = k == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT);
            if (k == SDLK_F11 || alt_enter) {
                // Repeats are ignored, or holding the key would flip the mode again and again.
                if (down && !e.key.repeat) toggle_fullscreen();
                break;  // the desktop's own shortcut, not the game's
            }
            InputEvent ev =
                InputEvent::key_event(k, down, e.key.keysym.scancode, e.key.repeat != 0);
            ev.modifiers = e.key.keysym.mod;
            input_.dispatch(ev);
            break;
        }
        case SDL_TEXTINPUT:
            input_.dispatch(InputEvent::text_event(e.text.text));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            // The button number is cast straight from SDL's, so MouseButton has to keep the same
            // numbering.
            input_.dispatch(InputEvent::mouse_button(window_to_layout(e.button.x, e.button.y),
                                                     e.type == SDL_MOUSEBUTTONDOWN,
                                                     MouseButton(e.button.button)));
            break;
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            Vec2 p = window_to_layout(e.motion.x, e.motion.y);
            // Mapping both end points and subtracting gives the movement in layout units.
            Vec2 rel = window_to_layout(e.motion.x + e.motion.xrel, e.motion.y + e.motion.yrel) - p;
            input_.dispatch(InputEvent::mouse_motion(p, rel));
            break;
        }
        case SDL_MOUSEWHEEL: {
            // Purely horizontal scrolling has a y of 0 and is dropped.
            if (e.wheel.which == SDL_TOUCH_MOUSEID || e.wheel.y == 0) break;
            MouseButton b = e.wheel.y > 0 ? MouseButton::WheelUp : MouseButton::WheelDown;
            // The wheel has no release of its own, so each event becomes a press followed at once
            // by a release, at the last known mouse position. Only the sign of y counts: 3 still
            // gives one pair.
            for (bool down : {true, false})
                input_.dispatch(InputEvent::mouse_button(input_.mouse_position(), down, b));
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            // SDL reports fingers as fractions of the window from 0 to 1. They are turned into
            // window coordinates, the unit device_touch expects: 0.5 across a 400-point window is
            // 200.
            int ww = viewport_.output_width(), wh = viewport_.output_height();
            if (window_) SDL_GetWindowSize(window_, &ww, &wh);
            FingerPhase ph = e.type == SDL_FINGERDOWN ? FingerPhase::Down
                             : e.type == SDL_FINGERUP ? FingerPhase::Up
                                                      : FingerPhase::Move;
            device_touch(static_cast<long long>(e.tfinger.fingerId), ph,
                         {e.tfinger.x * ww, e.tfinger.y * wh},
                         {e.tfinger.dx * ww, e.tfinger.dy * wh});
            break;
        }
        case SDL_CONTROLLERDEVICEADDED: {
            // In this event `which` is a device index, while the removal, button and axis events
            // carry the instance id. The map is therefore keyed by the instance id, read once the
            // controller is open.
            SDL_GameController* gc = SDL_GameControllerOpen(e.cdevice.which);
            if (!gc) break;
            int dev = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
            // Opening a controller again only raises its reference count, so this close drops the
            // extra reference and the stored handle stays valid.
            if (controllers_.count(dev)) {
                SDL_GameControllerClose(gc);
                break;
            }
            controllers_[dev] = gc;
            PadInfo info;
            info.device = dev;
            const char* n = SDL_GameControllerName(gc);
            const char* raw = SDL_JoystickName(SDL_GameControllerGetJoystick(gc));
            info.name = n ? n : "";
            // Falls back to the mapped name, so info.name has to be filled in first.
            info.raw_name = raw ? raw : info.name;
            info.vendor_id = SDL_GameControllerGetVendor(gc);
            input_.pad_connected(info);
            break;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            int dev = e.cdevice.which;
            // A device that is not in the map was never announced to the input, so its removal is
            // not reported either.
            if (auto it = controllers_.find(dev); it != controllers_.end()) {
                SDL_GameControllerClose(static_cast<SDL_GameController*>(it->second));
                controllers_.erase(it);
                input_.pad_disconnected(dev);
            }
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            // SDL may report buttons beyond those PadButton covers, and these are dropped before
            // the cast.
            if (e.cbutton.button < int(PadButton::Count))
                input_.dispatch(InputEvent::pad_button_event(e.cbutton.which,
                                                             PadButton(e.cbutton.button),
                                                             e.type == SDL_CONTROLLERBUTTONDOWN));
            break;
        case SDL_CONTROLLERAXISMOTION: {
            if (e.caxis.axis >= int(PadAxis::Count)) break;
            // The raw range is lopsided, from -32768 to 32767. Dividing each side by its own limit
            // makes both ends come out at exactly -1 and 1, with 0 staying 0.
            double v = e.caxis.value >= 0 ? e.caxis.value / 32767.0 : e.caxis.value / 32768.0;
            input_.dispatch(InputEvent::pad_axis_event(e.caxis.which, PadAxis(e.caxis.axis), v));
            break;
        }
        default:
            break;
    }
}

}  // namespace velk
