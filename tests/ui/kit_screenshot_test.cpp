// A sample of the kit drawn headless and kept as docs/ui-kit.png: the four button looks, a price
// button, a wrapped label and the joystick under a finger.
#include <gtest/gtest.h>

#include "engine/ui/containers.h"
#include "engine/ui/widgets.h"
#include "kit_fixture.h"
#include "ui/joystick.h"
#include "ui/ui_utils.h"

using namespace velk;
using namespace velk::testing;

namespace {
Button* place(Node* parent, std::unique_ptr<Button> b, Rect r) {
    auto* raw = static_cast<Button*>(parent->add_child(std::move(b)));
    raw->offset_left = r.position.x;
    raw->offset_top = r.position.y;
    raw->offset_right = r.position.x + r.size.x;
    raw->offset_bottom = r.position.y + r.size.y;
    return raw;
}
Label* caption(Node* parent, const std::string& text, Vec2 at, double size, Color c) {
    auto* l = parent->add<Label>(text);
    l->font_size = size;
    l->font_color = c;
    l->offset_left = at.x;
    l->offset_top = at.y;
    return l;
}
}  // namespace

TEST(KitSample, ButtonsPriceWrappedLabelAndJoystickLookAsBuilt) {
    KitEnv env;
    env.display.set_clear_color({0.05, 0.05, 0.07, 1});
    UIUtils ui([] { return 540.0; }, &env.display.fonts(),
               [](const std::string& k) { return k == "MATTER" ? std::string("Matter") : k; });
    Node* root = env.tree.root();
    auto* panel = root->add<ColorRect>(UIUtils::PANEL_BG);
    panel->offset_left = 20;
    panel->offset_top = 20;
    panel->offset_right = 520;
    panel->offset_bottom = 860;
    caption(root, "Buttons", {40, 36}, 22, UIUtils::YELLOW);
    Button* rest = place(root, ui.make_button("Rest", {200, 56}, 18), {40, 80, 220, 60});
    Button* hover = place(root, ui.make_button("Hover", {200, 56}, 18), {280, 80, 220, 60});
    Button* pressed = place(root, ui.make_button("Pressed", {200, 56}, 18), {40, 160, 220, 60});
    Button* focus = place(root, ui.make_button("Focus", {200, 56}, 18), {280, 160, 220, 60});
    focus->focus_mode = FocusMode::All;
    caption(root, "Price", {40, 250}, 22, UIUtils::YELLOW);
    Button* price = place(root, ui.make_price_button(25000), {40, 292, 90, 44});
    caption(root, "Wrapped label", {160, 250}, 22, UIUtils::YELLOW);
    auto* text = root->add<Label>(
        "A long description wraps between words inside the width it was given, and stays "
        "readable on a phone.");
    text->font_size = 15;
    text->font_color = UIUtils::LIGHT_TEXT;
    text->offset_left = 160;
    text->offset_top = 292;
    ui.wrap_label(text, 340);
    caption(root, "Joystick", {40, 400}, 22, UIUtils::YELLOW);
    auto* how = root->add<Label>(
        "Shown under the finger on free screen; the knob steers up and to the right and stays "
        "inside the ring.");
    how->font_size = 15;
    how->font_color = UIUtils::LIGHT_TEXT;
    how->offset_left = 40;
    how->offset_top = 440;
    ui.wrap_label(how, 460);
    caption(root, "Prices as the shop writes them", {40, 740}, 22, UIUtils::YELLOW);
    double x = 40;
    for (int64_t p : {500, 25000, 5000000, 120000000}) {
        place(root, ui.make_price_button(p), {x, 784, 90, 44});
        x += 110;
    }

    env.save->use_joystick = true;
    auto* stick = root->add<VirtualJoystick>(env.input, *env.save, env.clk());
    env.layout();
    // The states as a player makes them: a finger holds Pressed and slides onto Hover, a pad
    // focus sits on Focus; a second pointer (the stick's finger) lands on free screen.
    env.input.dispatch(InputEvent::mouse_button(pressed->global_rect().center(), true));
    env.input.dispatch(InputEvent::mouse_motion(hover->global_rect().center()));
    focus->grab_focus();
    env.input.dispatch(InputEvent::touch(1, {270, 610}, true));
    env.input.dispatch(InputEvent::drag(1, {300, 590}, {}));
    ASSERT_TRUE(stick->is_visible());
    PixelImage img = env.render();
    std::string out = std::string(VELK_SOURCE_DIR) + "/docs/ui-kit.png";
    EXPECT_TRUE(env.display.save_png(out)) << out;

    auto inside = [](Button* b) {
        Rect r = b->global_rect();
        return Vec2{r.position.x + 6, r.position.y + r.size.y / 2};
    };
    auto at = [&](Vec2 p) { return img.at(int(p.x), int(p.y)); };
    EXPECT_TRUE(near(at(inside(rest)), UIUtils::BUTTON_NORMAL, 0.02));
    EXPECT_TRUE(near(at(inside(hover)), UIUtils::BUTTON_HOVER, 0.02));
    EXPECT_TRUE(near(at(inside(pressed)), UIUtils::YELLOW, 0.02));
    EXPECT_TRUE(near(at(inside(focus)), UIUtils::BUTTON_NORMAL, 0.02)) << "focus looks at rest";
    EXPECT_TRUE(near(at(inside(price)), UIUtils::BUTTON_NORMAL, 0.02));
    // The corners are rounded: the very corner pixel is the panel, not the button.
    Rect r = rest->global_rect();
    EXPECT_FALSE(near(img.at(int(r.position.x), int(r.position.y)), UIUtils::BUTTON_NORMAL, 0.02));
    // The price's digits are yellow in the upper half of the price button.
    Rect pr = price->global_rect();
    int gold = 0;
    for (int y = int(pr.position.y); y < int(pr.position.y + pr.size.y / 2); ++y)
        for (int x = int(pr.position.x); x < int(pr.position.x + pr.size.x); ++x)
            gold += near(img.at(x, y), UIUtils::YELLOW, 0.15);
    EXPECT_GT(gold, 10);
    // The label wrapped onto several lines within its 340 units.
    EXPECT_GE(text->lines().size(), 3u);
    EXPECT_LE(text->global_rect().size.x, 340.0);
    // The joystick: the knob (white at 35 %) at the centre plus its offset, the ring at 50.
    Vec2 centre{270, 610};
    Vec2 knob = centre + stick->stick_offset;
    Color bg = img.at(60, 680);
    EXPECT_GT(at(knob).r, bg.r + 0.2) << "the knob";
    EXPECT_LT(std::abs(at(centre + Vec2{-35, 0}).r - bg.r), 0.02) << "between knob and ring";
    double ring = 0;
    for (int dx = -1; dx <= 1; ++dx) ring = std::max(ring, img.at(int(centre.x) - 50 + dx, 610).r);
    EXPECT_GT(ring, bg.r + 0.08) << "the ring";
}
