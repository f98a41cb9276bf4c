/*
 * Builds a complete popup out of the ordinary controls, renders one frame and checks it both by
 * rectangles and by pixels. The constructor of SamplePanel assembles the tree on a given UiScreen
 * and keeps pointers to the parts the test reads, so the screen has to outlive it. Rendering also
 * runs the layout, so the rectangles are read after it and then tell which pixels to sample.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "ui_fixture.h"

using namespace velk;
using namespace velk::testing;

namespace {
const Color GOLD = Color::hex("fed132");

// A titled popup with a text field, a scrolling list and two buttons, as screens build them.
struct SamplePanel {
    PanelContainer* popup;
    Label* title;
    LineEdit* field;
    ScrollContainer* list;
    Button* ok;

    explicit SamplePanel(UiScreen& s) {
        // Added before the popup so that it is painted beneath it; the other way round the
        // backdrop would darken the popup's golden border too.
        auto* dim = s.add<ColorRect>(Color{0, 0, 0, 0.6});
        dim->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
        popup = s.add<PanelContainer>();
        popup->set_anchors_and_offsets_preset(LayoutPreset::Center);
        popup->custom_minimum_size = {440, 600};
        popup->style.bg_color = {0.08, 0.08, 0.08, 0.95};
        popup->style.border_color = GOLD;
        popup->style.set_border_width_all(3);
        popup->style.set_corner_radius_all(12);
        popup->style.set_content_margin_all(20);
        auto* col = popup->add<VBoxContainer>();
        col->separation = 12;
        title = col->add<Label>("Classement de la ligue");
        title->font_size = 26;
        title->font_color = GOLD;
        title->outline_size = 2;
        title->horizontal_alignment = HAlign::Center;
        col->add<Separator>();
        field = col->add<LineEdit>();
        field->placeholder_text = "Ton pseudo";
        list = col->add<ScrollContainer>();
        // The list takes whatever height the title, field and buttons leave. Its twelve rows need
        // 12 * 44 + 11 * 6 = 594, more than the 560 inside the popup's margins, so it has to
        // scroll.
        list->size_flags_vertical = SIZE_EXPAND_FILL;
        auto* rows = list->add<VBoxContainer>();
        rows->separation = 6;
        // The names mix Latin, Cyrillic and Japanese characters with accents and quotes, and
        // repeat after six to fill the twelve rows.
        const char* names[] = {"Ælfrida", "Жанна", "ゆき", "Noé « le rapide »", "O'Brien", "Zoë"};
        for (int i = 0; i < 12; ++i) {
            auto* row = rows->add<Button>(std::to_string(i + 1) + ". " + names[i % 6]);
            row->custom_minimum_size = {0, 44};
        }
        auto* buttons = col->add<HBoxContainer>();
        buttons->alignment = BoxAlignment::Center;
        buttons->separation = 16;
        auto* cancel = buttons->add<Button>("Annuler");
        cancel->custom_minimum_size = {150, 48};
        ok = buttons->add<Button>("Valider");
        ok->custom_minimum_size = {150, 48};
        ok->style_normal.bg_color = GOLD;
        ok->font_color = {0.1, 0.1, 0.1, 1};
    }
};
}  // namespace

TEST(UiSample, TitledPopupWithListFieldAndButtonsLooksAsBuilt) {
    UiScreen s;
    s.display.set_clear_color({0, 0, 0.5, 1});
    SamplePanel p(s);
    PixelImage img = s.render();
    // Kept out of the source tree: look at it after a test run.
    std::string out = std::string(VELK_BINARY_DIR) + "/ui_sample_panel.png";
    EXPECT_TRUE(s.display.save_png(out));

    Rect box = p.popup->global_rect();
    // Centred on 540 by 960: (540 - 440) / 2 = 50 and (960 - 600) / 2 = 180. The border is 3 wide,
    // so the pixel at y = 181 falls inside its top edge. The backdrop lets 0.4 of the clear
    // colour's blue 0.5 through, which makes 0.2.
    EXPECT_EQ(box, (Rect{50, 180, 440, 600}));
    EXPECT_TRUE(near(img.at(270, 181), GOLD, 0.06)) << "the popup's border";
    EXPECT_TRUE(near(img.at(20, 20), {0, 0, 0.2, 1}, 0.05))
        << "the dimmed backdrop over the clear colour";
    // The title's golden text sits in the top band of the popup.
    Rect t = p.title->global_rect();
    int gold = 0;
    for (int y = int(t.position.y); y < int(t.end().y); ++y)
        for (int x = int(t.position.x); x < int(t.end().x); ++x)
            gold += near(img.at(x, y), GOLD, 0.1);
    EXPECT_GT(gold, 100);
    // The list scrolls: its content is taller than its page, and the bottom buttons stay inside.
    EXPECT_GT(p.list->max_scroll(), 0);
    EXPECT_LE(p.ok->global_rect().end().y, box.end().y - 20);
    Rect ok = p.ok->global_rect();
    // Six units in from the left edge at mid-height hits the button's background, clear of the
    // rounded popup border and of the text in the middle.
    EXPECT_TRUE(near(img.at(int(ok.position.x + 6), int(ok.center().y)), GOLD, 0.06));
}
