/*
 * Checks the UI kit's palette, phone-column placement, label wrapping and buttons through the
 * values they leave on controls. Every kit comes from one helper that fixes the visible width, so
 * the width rules are tested without a window. Tests that measure text, lay out a tree or render
 * also create a KitEnv and take its fonts or its scene tree. The last test joins layout, focus,
 * mouse input and a rendered image, so its steps must keep their order.
 */
#include "ui/ui_utils.h"

#include <gtest/gtest.h>

#include "engine/ui/containers.h"
#include "kit_fixture.h"
#include "text/tr.h"

using namespace velk;
using namespace velk::testing;

namespace {
// Only the key MATTER is translated, every other key comes back as itself, so a caption reading
// "Matter" proves that the text went through the lookup. Fonts may stay null in tests that don't
// measure text.
UIUtils kit_of_width(double w, Fonts* fonts = nullptr) {
    return UIUtils([w] { return w; }, fonts, [](const std::string& k) {
        return k == "MATTER" ? std::string("Matter") : k;
    });
}
}  // namespace

TEST(Palette, NamedColoursHoldTheirComponents) {
    EXPECT_EQ(UIUtils::YELLOW, Color::hex("fed132"));
    // The green byte d1 is 209, and 209 / 255 = 0.8196, which pins the hex parsing to a 0 to 1
    // scale.
    EXPECT_NEAR(UIUtils::YELLOW.g, 0.8196, 0.0001);
    EXPECT_EQ(UIUtils::LIGHT_TEXT, (Color{0.9, 0.9, 0.9, 1}));
    EXPECT_EQ(UIUtils::DARK_BG, (Color{0.12, 0.12, 0.12, 0.85}));
    EXPECT_EQ(UIUtils::PANEL_BG, (Color{0.08, 0.08, 0.08, 0.92}));
    // The two golds differ in green as well as in alpha.
    EXPECT_EQ(UIUtils::ETERNAL_OUTLINE, (Color{0.996, 0.82, 0.196, 0.7}));
    EXPECT_EQ(UIUtils::HELL_X_OUTLINE, (Color{0.996, 0.816, 0.196, 1.0}));
    EXPECT_EQ(UIUtils::DEFAULT_OUTLINE, (Color{0, 0, 0, 0.9}));
}

// The bound is inclusive: 1099.99 is still narrow and 1100 is wide. Both queries must give the
// same answer at each width.
TEST(PhoneColumn, WideFromAVisibleWidthOf1100) {
    struct Case {
        double width;
        bool wide;
    } cases[] = {{540, false}, {1080, false}, {1099.99, false}, {1100, true}, {1920, true}};
    for (auto& c : cases) {
        UIUtils ui = kit_of_width(c.width);
        EXPECT_EQ(ui.is_wide_layout(), c.wide) << c.width;
        EXPECT_EQ(ui.two_column_menus(), c.wide) << c.width;
    }
}

// Expected offsets follow offset + (anchor - 0.5) * column width, with both anchors then moved to
// 0.5. For the left-edge case, 10 + (0 - 0.5) * 540 = -260 and 110 - 270 = -160, so the control
// keeps its width of 100.
TEST(PhoneColumn, PinningKeepsThePlaceAboutTheCentreLine) {
    struct Case {
        double al, ar, ol, orr, col;
        double want_l, want_r;
    } cases[] = {
        {0, 1, 0, 0, 540, -270, 270},       // full width becomes the centred band
        {0, 1, 0, 0, 1080, -540, 540},      // two-column menus
        {0, 0, 10, 110, 540, -260, -160},   // held to the left edge
        {1, 1, -120, -20, 540, 150, 250},   // 20 inside the right edge stays so
        {0.5, 0.5, -40, 40, 540, -40, 40},  // already centred: unchanged
    };
    // The 1920 has no part in the expected offsets; they depend on the column width passed with
    // each case.
    UIUtils ui = kit_of_width(1920);
    for (auto& c : cases) {
        Control ctrl;
        ctrl.anchor_left = c.al;
        ctrl.anchor_right = c.ar;
        ctrl.offset_left = c.ol;
        ctrl.offset_right = c.orr;
        ui.pin_to_column(&ctrl, c.col);
        EXPECT_DOUBLE_EQ(ctrl.offset_left, c.want_l);
        EXPECT_DOUBLE_EQ(ctrl.offset_right, c.want_r);
        EXPECT_EQ(ctrl.anchor_left, 0.5);
        EXPECT_EQ(ctrl.anchor_right, 0.5);
        // With the anchors at 0.5 the shift is zero, so a menu may pin the same control again
        // without moving it.
        ui.pin_to_column(&ctrl, c.col);  // twice is once
        EXPECT_DOUBLE_EQ(ctrl.offset_left, c.want_l);
        EXPECT_DOUBLE_EQ(ctrl.offset_right, c.want_r);
    }
    ui.pin_to_column(nullptr);  // nothing given, nothing happens
}

TEST(PhoneColumn, ChildrenArePinnedButTheBackdropGrandchildrenAndOtherNodesStay) {
    KitEnv env;
    env.gui.set_visible_size({1600, 960});
    UIUtils ui = kit_of_width(1600, &env.display.fonts());
    auto* root = env.tree.root()->add<Control>("Menu");
    root->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    auto* backdrop = root->add<Control>("Backdrop");
    backdrop->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    auto* box = root->add<Control>("Box");
    box->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    auto* inner = box->add<Control>("Inner");
    inner->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    // A plain Node has no anchors or offsets, so the pinning has to pass over it while it walks
    // the children.
    root->add<Node>("Plain");
    // The list names children to leave alone; here the backdrop must go on covering the full 1600.
    ui.pin_children_to_column(root, {backdrop});
    env.layout();
    EXPECT_EQ(backdrop->global_rect(), (Rect{0, 0, 1600, 960}));
    // The band starts at (1600 - 540) / 2 = 530.
    EXPECT_EQ(box->global_rect(), (Rect{530, 0, 540, 960})) << "a centred band 540 wide";
    EXPECT_EQ(inner->anchor_left, 0.0) << "grandchildren keep their placement";
    // The grandchild still fills its parent, so it lands in the band through the box and not by
    // being pinned itself.
    EXPECT_EQ(inner->global_rect(), (Rect{530, 0, 540, 960}));
}

TEST(LabelWrap, MinimumWidthIsTheWidestLineCappedByTheLimit) {
    KitEnv env;
    Fonts& fonts = env.display.fonts();
    UIUtils ui = kit_of_width(540, &fonts);
    // Expected widths are the measured text rounded up plus 2. An empty text therefore wants 2, or
    // 1 under a limit of 1, and two lines want the wider one, not their sum.
    double short_w = std::ceil(fonts.width("Short", 16)) + 2;
    double long_w = std::ceil(fonts.width("A somewhat longer line of text", 16)) + 2;
    struct Case {
        std::string text;
        double max_w, want;
    } cases[] = {
        {"", 100, 2},
        {"", 1, 1},
        {"Short", 400, short_w},
        {"Short\nA somewhat longer line of text", 400, long_w},
        {"Short\nA somewhat longer line of text", 60, 60},
    };
    for (auto& c : cases) {
        Label l(c.text);
        ui.wrap_label(&l, c.max_w);
        EXPECT_EQ(l.autowrap, Autowrap::Smart);
        EXPECT_DOUBLE_EQ(l.custom_minimum_size.x, c.want) << c.text << " / " << c.max_w;
    }
    // A limit of zero means no limit: the label wraps at whatever width its container gives it,
    // hence the expand flag in place of a minimum.
    Label fill("Anything at all");
    ui.wrap_label(&fill, 0.0);
    EXPECT_EQ(fill.autowrap, Autowrap::Smart);
    EXPECT_EQ(fill.custom_minimum_size.x, 0.0) << "no limit sets no minimum width";
    EXPECT_EQ(fill.size_flags_horizontal, SIZE_EXPAND_FILL);
}

TEST(Buttons, MakeButtonHasTheFourLooks) {
    UIUtils ui = kit_of_width(540);
    auto b = ui.make_button("Jouer", {200, 60});
    EXPECT_EQ(b->text, "Jouer");
    EXPECT_EQ(b->font_size, 13.0) << "13 when no size is given";
    EXPECT_EQ(b->custom_minimum_size, (Vec2{200, 60}));
    EXPECT_EQ(b->font_color, UIUtils::LIGHT_TEXT);
    EXPECT_EQ(b->font_pressed_color, UIUtils::PRESSED_TEXT) << "dark on the yellow fill";
    EXPECT_EQ(b->style_normal.bg_color, (Color{0.22, 0.22, 0.22, 1}));
    EXPECT_EQ(b->style_hover.bg_color, (Color{0.32, 0.32, 0.32, 1}));
    EXPECT_EQ(b->style_pressed.bg_color, UIUtils::YELLOW);
    EXPECT_TRUE(b->focus_style.empty) << "focus looks like rest";
    // Corners and borders must agree across the states, so that a button changes only its fill
    // when hovered or pressed.
    for (auto* s : {&b->style_normal, &b->style_hover, &b->style_pressed}) {
        EXPECT_EQ(s->corner_radius, (std::array<double, 4>{6, 6, 6, 6}));
        EXPECT_EQ(s->border_width, (std::array<double, 4>{0, 0, 0, 0}));
    }
    EXPECT_EQ(b->parent(), nullptr) << "not placed";
    EXPECT_EQ(ui.make_button("x", {1, 1}, 20)->font_size, 20.0);
}

// Restyling touches the style boxes only, so a button that already has its own text colour and
// size can be given the kit's look. A null button is accepted.
TEST(Buttons, ApplyButtonStyleKeepsTextColourAndFont) {
    Button b("Reprendre");
    b.font_color = {0.1, 0.1, 0.1, 1};
    b.font_size = 22;
    UIUtils::apply_button_style(&b);
    EXPECT_EQ(b.font_color, (Color{0.1, 0.1, 0.1, 1}));
    EXPECT_EQ(b.font_size, 22.0);
    EXPECT_EQ(b.text, "Reprendre");
    EXPECT_EQ(b.style_pressed.bg_color, UIUtils::YELLOW);
    UIUtils::apply_button_style(nullptr);
}

TEST(Buttons, PriceButtonShowsThePriceAsTheRunWritesIt) {
    UIUtils ui = kit_of_width(540);
    struct Case {
        int64_t price;
        const char* text;
    } cases[] = {{500, "500"}, {25000, "25k"}, {5000000, "5M"}};
    for (auto& c : cases) {
        auto b = ui.make_price_button(c.price);
        // The button's own text stays empty because the price and its caption are two child
        // labels, found by name.
        EXPECT_EQ(b->text, "");
        EXPECT_EQ(b->custom_minimum_size, (Vec2{90, 44}));
        auto* price = dynamic_cast<Label*>(b->find_child("Price"));
        auto* caption = dynamic_cast<Label*>(b->find_child("Caption"));
        // Stops the test here if either label is absent, before the pointers are used below.
        ASSERT_TRUE(price && caption);
        EXPECT_EQ(price->text, c.text);
        EXPECT_EQ(price->font_color, UIUtils::YELLOW);
        EXPECT_EQ(price->font_size, 13.0);
        EXPECT_EQ(caption->text, "Matter");
        EXPECT_EQ(caption->font_size, 9.0);
        EXPECT_EQ(caption->font_color, UIUtils::LIGHT_TEXT);
    }
}

TEST(Buttons, PressedShowsYellowFocusedLooksAtRestAndThePriceStackLetsTheClickThrough) {
    KitEnv env;
    // Black lies outside the 0.03 tolerance of both sampled colours, so an undrawn button cannot
    // pass.
    env.display.set_clear_color({0, 0, 0, 1});
    UIUtils ui = kit_of_width(540, &env.display.fonts());
    // The tree takes over the button and hands back a base pointer, hence the cast. The empty text
    // keeps glyphs away from the sampled pixels.
    Button* held = static_cast<Button*>(env.tree.root()->add_child(ui.make_button("", {100, 50})));
    held->offset_left = 20;
    held->offset_top = 20;
    Button* focused =
        static_cast<Button*>(env.tree.root()->add_child(ui.make_button("", {100, 50})));
    focused->offset_left = 200;
    focused->offset_top = 20;
    focused->focus_mode = FocusMode::All;
    Button* price = static_cast<Button*>(env.tree.root()->add_child(ui.make_price_button(800)));
    price->offset_left = 20;
    price->offset_top = 200;
    int presses = 0;
    // Connected to the price button alone, so releasing the held button doesn't add to the count.
    price->pressed.connect([&] { ++presses; });
    env.layout();
    focused->grab_focus();
    // The point (70, 45) is the middle of the held button, which spans 20 to 120 across and 20 to
    // 70 down. The image has to be rendered between this press and its release, while the yellow
    // fill is showing.
    env.input.dispatch(InputEvent::mouse_button({70, 45}, true));
    PixelImage img = env.render();
    EXPECT_TRUE(near(img.at(40, 45), UIUtils::YELLOW, 0.03)) << "held down";
    EXPECT_TRUE(near(img.at(220, 45), {0.22, 0.22, 0.22, 1}, 0.03)) << "focus looks at rest";
    env.input.dispatch(InputEvent::mouse_button({70, 45}, false));
    // The price button is 90 by 44 at (20, 200), so (65, 222) is its centre, where the label stack
    // lies over it. Press and release together must count as one click.
    env.input.dispatch(InputEvent::mouse_button({65, 222}, true));
    env.input.dispatch(InputEvent::mouse_button({65, 222}, false));
    EXPECT_EQ(presses, 1) << "the price text does not take the press";
}
