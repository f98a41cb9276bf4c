#include <gtest/gtest.h>

#include "ui_fixture.h"

using namespace velk;
using namespace velk::testing;

TEST(UiLayout, AnchorsAndOffsetsPlaceControlsInTheVisibleArea) {
    UiScreen s;
    auto* full = s.add<Control>();
    full->set_anchors_and_offsets_preset(LayoutPreset::FullRect, 10);
    auto* centre = s.add<Control>();
    centre->set_anchors_and_offsets_preset(LayoutPreset::Center);
    centre->custom_minimum_size = {100, 50};
    auto* bottom_right = s.add<Control>();
    bottom_right->set_anchors_preset(LayoutPreset::BottomRight);
    bottom_right->offset_left = -60;
    bottom_right->offset_top = -30;
    bottom_right->offset_right = -20;
    bottom_right->offset_bottom = -10;
    auto* grow_left = s.add<Control>();
    grow_left->anchor_left = grow_left->anchor_right = 1;
    grow_left->grow_horizontal = GrowDirection::Begin;
    grow_left->custom_minimum_size = {80, 10};
    auto* child = full->add<Control>();
    child->anchor_left = 0.5;
    child->anchor_right = 1;
    child->anchor_bottom = 0.5;
    s.layout();
    struct Case {
        Control* c;
        Rect want;
        const char* what;
    } cases[] = {
        {full, {10, 10, 520, 940}, "full rect inside a margin"},
        {centre, {220, 455, 100, 50}, "centred, grown both ways to its minimum"},
        {bottom_right, {480, 930, 40, 20}, "offsets from the bottom-right corner"},
        {grow_left, {460, 0, 80, 10}, "grown towards the left"},
        {child, {260, 0, 260, 470}, "anchored in its parent's rectangle"},
    };
    for (auto& c : cases) EXPECT_EQ(c.c->rect(), c.want) << c.what;
    EXPECT_EQ(child->global_rect(), (Rect{270, 10, 260, 470}));

    s.gui.set_visible_size({1200, 960});
    s.layout();
    EXPECT_EQ(centre->rect().position.x, 550) << "a wider visible area re-centres";
}

TEST(UiLayout, BoxesStackBySeparationAlignmentAndExpand) {
    UiScreen s;
    auto* box = s.add<VBoxContainer>();
    box->custom_minimum_size = {200, 300};
    box->separation = 5;
    Control* kids[3];
    double heights[3] = {20, 30, 40};
    for (int i = 0; i < 3; ++i) {
        kids[i] = box->add<Control>();
        kids[i]->custom_minimum_size = {50, heights[i]};
    }
    kids[1]->size_flags_vertical = SIZE_EXPAND_FILL;
    kids[2]->size_flags_horizontal = SIZE_SHRINK_CENTER;
    s.layout();
    EXPECT_EQ(box->get_combined_minimum_size(), (Vec2{200, 300}));
    EXPECT_EQ(kids[0]->rect(), (Rect{0, 0, 200, 20}));
    EXPECT_EQ(kids[1]->rect(), (Rect{0, 25, 200, 230}))
        << "the expanding child takes the room left";
    EXPECT_EQ(kids[2]->rect(), (Rect{75, 260, 50, 40})) << "shrunk to its width, centred across";

    auto* row = s.add<HBoxContainer>();
    row->custom_minimum_size = {300, 20};
    row->alignment = BoxAlignment::End;
    row->separation = 10;
    auto* a = row->add<Control>();
    a->custom_minimum_size = {40, 10};
    auto* b = row->add<Control>();
    b->custom_minimum_size = {60, 10};
    auto* hidden = row->add<Control>();
    hidden->custom_minimum_size = {500, 10};
    hidden->hide();
    s.layout();
    EXPECT_EQ(row->get_combined_minimum_size().x, 300) << "hidden children take no room";
    EXPECT_EQ(a->rect().position.x, 190);
    EXPECT_EQ(b->rect(), (Rect{240, 0, 60, 20}));
}

TEST(UiLayout, GridPanelAndCentreContainers) {
    UiScreen s;
    auto* grid = s.add<GridContainer>(2);
    grid->h_separation = 4;
    grid->v_separation = 6;
    double w[5] = {10, 30, 20, 5, 15};
    std::vector<Control*> cells;
    for (double x : w) {
        cells.push_back(grid->add<Control>());
        cells.back()->custom_minimum_size = {x, x};
    }
    s.layout();
    // Columns are 20 and 30 wide, rows 30, 20 and 15 high.
    EXPECT_EQ(grid->get_combined_minimum_size(), (Vec2{54, 77}));
    EXPECT_EQ(cells[3]->rect(), (Rect{24, 36, 30, 20}));
    EXPECT_EQ(cells[4]->rect(), (Rect{0, 62, 20, 15}));

    auto* panel = s.add<PanelContainer>();
    panel->style.content_margin = {10, 20, 30, 40};
    auto* inside = panel->add<Control>();
    inside->custom_minimum_size = {100, 50};
    s.layout();
    EXPECT_EQ(panel->size(), (Vec2{140, 110}));
    EXPECT_EQ(inside->rect(), (Rect{10, 20, 100, 50}));

    auto* centre = s.add<CenterContainer>();
    centre->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    auto* c = centre->add<Control>();
    c->custom_minimum_size = {40, 60};
    s.layout();
    EXPECT_EQ(c->rect(), (Rect{250, 450, 40, 60}));
}

TEST(UiLayout, MinimumSizesGrowWithTheirText) {
    UiScreen s;
    auto* row = s.add<HBoxContainer>();
    auto* label = row->add<Label>("Or");
    label->font_size = 20;
    auto* button = row->add<Button>("OK");
    s.layout();
    double short_w = label->size().x, button_w = button->size().x;
    EXPECT_GT(short_w, 0);
    label->text = "Or et poussière d'étoiles";
    button->text = "Recommencer la partie";
    s.layout();
    EXPECT_GT(label->size().x, short_w * 4);
    EXPECT_GT(button->size().x, button_w * 3);
    EXPECT_GE(button->size().y, s.display.fonts().line_height(16)) << "text height plus margins";
    button->custom_minimum_size = {400, 80};
    s.layout();
    EXPECT_EQ(button->size(), (Vec2{400, 80}));

    // A wrapping label is as wide as its box and as tall as its lines.
    auto* column = s.add<VBoxContainer>();
    column->custom_minimum_size = {120, 0};
    auto* wrap = column->add<Label>("un deux trois quatre cinq six sept huit neuf dix");
    wrap->autowrap = Autowrap::Smart;
    s.layout();
    EXPECT_EQ(wrap->size().x, 120);
    EXPECT_GT(wrap->lines().size(), 2u);
    EXPECT_NEAR(wrap->size().y, std::ceil(wrap->line_height() * wrap->lines().size()), 1.0);
    auto* lines = s.add<Label>("one\ntwo\nthree");
    s.layout();
    EXPECT_EQ(lines->lines().size(), 3u) << "explicit line breaks";
    auto* cut = s.add<Label>("a name far too long for this box");
    cut->clip_text = true;
    cut->custom_minimum_size = {60, 0};
    s.layout();
    ASSERT_EQ(cut->lines().size(), 1u);
    EXPECT_NE(cut->lines()[0].find("\u2026"), std::string::npos);
    EXPECT_LE(s.display.fonts().width(cut->lines()[0], 16), 60);
}
