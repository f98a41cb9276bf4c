/*
 * Builds small control trees on a 540 by 960 screen, lays them out, and compares the resulting
 * rectangles and minimum sizes with figures worked out by hand or with a second tree built afresh.
 * Properties are set first, then a layout runs, then positions are read: a rectangle reflects a
 * change after the next layout, not at the assignment. The later tests watch what a layout may
 * skip, namely minimum sizes kept from an earlier pass and scroll rows outside the page. Their
 * helper structs hold plain pointers into a UiScreen's tree, so that screen has to outlive the use
 * of them.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "ui_fixture.h"

using namespace velk;
using namespace velk::testing;

TEST(UiLayout, AnchorsAndOffsetsPlaceControlsInTheVisibleArea) {
    UiScreen s;
    auto* full = s.add<Control>();
    full->set_anchors_and_offsets_preset(LayoutPreset::FullRect, 10);
    auto* centre = s.add<Control>();
    // The preset comes before the minimum size, so the layout itself has to grow the rectangle
    // around the centre point (270, 480): half of 100 by 50 on either side gives the corner (220,
    // 455).
    centre->set_anchors_and_offsets_preset(LayoutPreset::Center);
    centre->custom_minimum_size = {100, 50};
    auto* bottom_right = s.add<Control>();
    bottom_right->set_anchors_preset(LayoutPreset::BottomRight);
    // Offsets count from the anchor point (540, 960), hence the negative values: left is 540 - 60
    // = 480, top is 960 - 30 = 930, and the differences between the paired offsets leave a size of
    // 40 by 20.
    bottom_right->offset_left = -60;
    bottom_right->offset_top = -30;
    bottom_right->offset_right = -20;
    bottom_right->offset_bottom = -10;
    auto* grow_left = s.add<Control>();
    // With left and right anchors both at the right edge and no offsets, the width starts at zero
    // at x = 540. Growing towards Begin moves the left side, so 80 units of minimum put it at 460
    // instead of running off the screen.
    grow_left->anchor_left = grow_left->anchor_right = 1;
    grow_left->grow_horizontal = GrowDirection::Begin;
    grow_left->custom_minimum_size = {80, 10};
    auto* child = full->add<Control>();
    // Anchors are fractions of the parent's 520 by 940, not of the screen: left is 260, right is
    // 520 and bottom is 470. The global position then adds the parent's corner (10, 10), giving
    // (270, 10).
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

    // Anchors are resolved again from the new width: half of 1200 is 600, less half the control's
    // 100 makes 550. The control itself is not touched between the two layouts.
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
    // The children need 20 + 30 + 40 plus two separations of 5, so 100 in height and 50 in width.
    // The box's own minimum is larger on both axes and wins.
    EXPECT_EQ(box->get_combined_minimum_size(), (Vec2{200, 300}));
    EXPECT_EQ(kids[0]->rect(), (Rect{0, 0, 200, 20}));
    // The spare height is 300 - 100 = 200, and the single expanding child adds it to its own 30.
    // It starts at 20 + 5 = 25 and ends at 255, which puts the last child at 260 after another
    // separation.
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
    // The two visible children take 40 + 10 + 60 = 110 of the 300, and End alignment puts the
    // remaining 190 in front of them. The second starts at 190 + 40 + 10 = 240; across the row it
    // fills the height of 20 although its minimum is 10.
    EXPECT_EQ(a->rect().position.x, 190);
    EXPECT_EQ(b->rect(), (Rect{240, 0, 60, 20}));
}

TEST(UiLayout, GridPanelAndCentreContainers) {
    UiScreen s;
    auto* grid = s.add<GridContainer>(2);
    grid->h_separation = 4;
    grid->v_separation = 6;
    // Five cells in two columns leave the last row half empty, so the test also covers a row whose
    // height comes from one cell. The cells are square, so one number drives both a column's width
    // and a row's height.
    double w[5] = {10, 30, 20, 5, 15};
    std::vector<Control*> cells;
    for (double x : w) {
        cells.push_back(grid->add<Control>());
        cells.back()->custom_minimum_size = {x, x};
    }
    s.layout();
    // Columns are 20 and 30 wide, rows 30, 20 and 15 high.
    EXPECT_EQ(grid->get_combined_minimum_size(), (Vec2{54, 77}));
    // Cell 3 is in the second column of the second row: x = 20 + 4 and y = 30 + 6. It fills 30 by
    // 20 despite its minimum of 5, because its neighbours set the column and row sizes. Cell 4
    // then starts at 36 + 20 + 6 = 62.
    EXPECT_EQ(cells[3]->rect(), (Rect{24, 36, 30, 20}));
    EXPECT_EQ(cells[4]->rect(), (Rect{0, 62, 20, 15}));

    auto* panel = s.add<PanelContainer>();
    // The margins run left, top, right, bottom. Four different values expose a swapped side: the
    // width is 10 + 100 + 30, the height 20 + 50 + 40, and the child starts at (10, 20).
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
    // Half the room left on the 540 by 960 screen goes to each side: (540 - 40) / 2 = 250 and (960
    // - 60) / 2 = 450. The child keeps its minimum size instead of filling.
    EXPECT_EQ(c->rect(), (Rect{250, 450, 40, 60}));
}

TEST(UiLayout, MinimumSizesGrowWithTheirText) {
    UiScreen s;
    auto* row = s.add<HBoxContainer>();
    auto* label = row->add<Label>("Or");
    label->font_size = 20;
    auto* button = row->add<Button>("OK");
    s.layout();
    // These widths are copied out before the texts change, since the same controls are measured
    // again below. The factors 4 and 3 are loose lower bounds, so the test does not depend on
    // exact glyph widths.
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
    // The column's minimum supplies the width the text wraps to; the height is left at zero so
    // that it comes from the number of lines.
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
    // Clipping lets the label stay at 60 instead of widening to its text as the first label did.
    // The checks below expect a single line, shortened and ending its cut with an ellipsis that
    // also fits within the 60.
    cut->clip_text = true;
    cut->custom_minimum_size = {60, 0};
    s.layout();
    ASSERT_EQ(cut->lines().size(), 1u);
    EXPECT_NE(cut->lines()[0].find("\u2026"), std::string::npos);
    EXPECT_LE(s.display.fonts().width(cut->lines()[0], 16), 60);
}

namespace {

// A panel holding a column of a title and a row of two labels: nested folds of minimum sizes.
struct Nested {
    PanelContainer* panel;
    VBoxContainer* column;
    Label* title;
    HBoxContainer* row;
    Label* left;
    Label* right;
};

Nested build_nested(Node* parent) {
    Nested n;
    n.panel = parent->add<PanelContainer>();
    n.panel->style.content_margin = {6, 4, 6, 4};
    n.column = n.panel->add<VBoxContainer>();
    n.title = n.column->add<Label>("Title");
    n.row = n.column->add<HBoxContainer>();
    n.left = n.row->add<Label>("left");
    n.right = n.row->add<Label>("right");
    return n;
}

}  // namespace

TEST(UiLayout, KeptMinimumSizesFollowEveryChangeBelowThem) {
    // Each change is made to one tree laid out before (its minimum sizes kept), and the same
    // state built afresh gives the truth.
    struct Case {
        const char* change;
        // A plain function pointer is enough because the lambdas capture nothing; they work on the
        // Nested they receive, so one change can be applied to both the kept tree and the fresh
        // one.
        void (*apply)(Nested&);
    } cases[] = {
        {"a deep label's text grows", [](Nested& n) { n.right->text = "a much longer text than before"; }},
        {"a deep label's text shrinks", [](Nested& n) { n.right->text = "r"; }},
        {"a label's font grows", [](Nested& n) { n.left->font_size = 40; }},
        {"a deep child is hidden", [](Nested& n) { n.row->hide(); }},
        {"a label is hidden", [](Nested& n) { n.right->hide(); }},
        {"a child is added", [](Nested& n) { n.row->add<Label>("one more label"); }},
        {"a child is removed", [](Nested& n) { n.row->remove_child(n.right); }},
        {"a container's own minimum", [](Nested& n) { n.row->custom_minimum_size = {300, 90}; }},
        {"a separation", [](Nested& n) { n.column->separation = 50; }},
        {"a panel's margins", [](Nested& n) { n.panel->style.content_margin = {30, 30, 30, 30}; }},
    };
    for (const Case& c : cases) {
        UiScreen s;
        Nested kept = build_nested(s.tree.root());
        s.layout();
        // The second layout runs with nothing changed, so the change below meets a tree whose
        // minimum sizes are already settled.
        s.layout();
        const Vec2 before = kept.panel->get_combined_minimum_size();
        c.apply(kept);
        s.layout();
        UiScreen fresh;
        Nested truth = build_nested(fresh.tree.root());
        c.apply(truth);
        fresh.layout();
        const Vec2 want = truth.panel->get_combined_minimum_size();
        // Guards the case itself: a change that left the minimum alone would pass the next
        // comparison even if a stale size had been kept.
        EXPECT_NE(want, before) << c.change << ": the case changes the minimum";
        EXPECT_EQ(kept.panel->get_combined_minimum_size(), want) << c.change;
        EXPECT_EQ(kept.panel->size(), truth.panel->size()) << c.change;
        // The checks read the panel, title and row but not the two inner labels, so a case is free
        // to remove one. The row's rectangle also catches a shift the title cannot show, such as
        // the wider separation, which moves what is below the title.
        EXPECT_EQ(kept.title->global_rect(), truth.title->global_rect()) << c.change;
        if (kept.row->is_visible()) {
            EXPECT_EQ(kept.row->global_rect(), truth.row->global_rect()) << c.change;
        }
    }
}

// Whether a layout runs is its own Gui's: a second tree read during one tree's layout measures
// afresh, as any read outside a layout does.
TEST(UiLayout, ALayoutRunsForItsOwnTreeOnly) {
    struct Probe : Control {
        const Gui* own = nullptr;
        const Gui* other = nullptr;
        // Mutable because the minimum size is asked for through a const method, which is where the
        // probe takes its samples. Both Gui pointers must be set before the first layout, as that
        // method dereferences them.
        mutable std::vector<std::pair<bool, bool>> seen;  // (own, other) laying out
        Vec2 _get_minimum_size() const override {
            seen.emplace_back(own->laying_out(), other->laying_out());
            return {10, 10};
        }
    };
    UiScreen a, b;
    auto* probe = a.add<Probe>();
    probe->own = &a.gui;
    probe->other = &b.gui;
    a.layout();
    // An empty record would let the loop below pass without checking anything.
    ASSERT_FALSE(probe->seen.empty());
    for (const auto& [own, other] : probe->seen) {
        EXPECT_TRUE(own);
        EXPECT_FALSE(other);
    }
    EXPECT_FALSE(a.gui.laying_out());
}

namespace {

// A row that counts its layouts.
class CountingPanel : public PanelContainer {
public:
    int layouts = 0;

protected:
    void _layout_children() override {
        ++layouts;
        // The base call still has to place the label; without it the rows would count layouts but
        // their contents would get no rectangle.
        PanelContainer::_layout_children();
    }
};

// A scroll list of `count` rows, each a panel around a label, 40 units high; the page is 400.
struct LongList {
    UiScreen s;
    ScrollContainer* scroll;
    VBoxContainer* content;
    std::vector<CountingPanel*> rows;
    std::vector<Label*> labels;
    explicit LongList(int count) {
        scroll = s.add<ScrollContainer>();
        // Anchors come first, then offsets: the full width of the screen, from y = 100 to y = 500,
        // which makes the page 400 high, or ten rows.
        place_control(scroll, 0, 0, 1, 0, 0, 100, 0, 500);
        content = scroll->add<VBoxContainer>();
        content->separation = 0;
        for (int i = 0; i < count; ++i) {
            auto* row = content->add<CountingPanel>();
            row->custom_minimum_size = {0, 40};
            labels.push_back(row->add<Label>("Row " + std::to_string(i)));
            rows.push_back(row);
        }
        s.layout();
    }
    bool drawn(const CanvasItem* item) {
        for (const DrawEntry& e : draw_order(s.tree.root(), s.gui.visible_size()))
            if (e.item == item) return true;
        return false;
    }
    // Lays out once more and tells which rows that laid out.
    std::vector<bool> layout_counting() {
        // Counters are cleared first, so a result covers this one layout and not the ones before
        // it. Entry i of the result belongs to row i.
        for (CountingPanel* r : rows) r->layouts = 0;
        s.layout();
        std::vector<bool> out;
        for (CountingPanel* r : rows) out.push_back(r->layouts > 0);
        return out;
    }
};

}  // namespace

TEST(UiLayout, AScrollListLaysOutAndDrawsOnlyTheRowsInItsView) {
    LongList l(300);
    ASSERT_EQ(l.content->size().y, 300 * 40) << "every row counts in the list's height";
    EXPECT_EQ(l.rows[299]->rect().position.y, 299 * 40) << "rows outside are still placed";
    EXPECT_GT(l.labels[299]->size().x, 0) << "a new row is laid out once, wherever it stands";
    struct Row {
        int index;
        bool laid_out, drawn;
    };
    // A check runs a layout of its own before looking at what is drawn, so a scroll or change made
    // just before it takes effect here. That makes the sequence of checks matter: the second one
    // after a change sees the settled state.
    auto check = [&](const char* when, std::initializer_list<Row> rows) {
        const std::vector<bool> laid_out = l.layout_counting();
        for (const Row& r : rows) {
            EXPECT_EQ(laid_out[size_t(r.index)], r.laid_out) << when << ", row " << r.index;
            EXPECT_EQ(l.drawn(l.rows[size_t(r.index)]), r.drawn) << when << ", row " << r.index;
            EXPECT_EQ(l.drawn(l.labels[size_t(r.index)]), r.drawn) << when << ", row " << r.index;
        }
    };
    // The page shows rows 0 to 9; the margin reaches half a page past it.
    check("at the top", {{0, true, true}, {9, true, true}, {14, true, true}, {20, false, false},
                         {150, false, false}, {299, false, false}});
    // The page now spans 6000 to 6400 and its margin of 200 reaches from 5800 to 6600. Row 146
    // starts at 5840 and is in; row 140 ends at 5640 and is out.
    l.scroll->set_scroll_vertical(150 * 40);
    check("scrolled down", {{0, false, false}, {140, false, false}, {146, true, true},
                            {150, true, true}, {159, true, true}, {299, false, false}});
    EXPECT_EQ(l.labels[150]->global_rect().position.y, 100 + l.rows[150]->style.content_margin[1]);
    EXPECT_EQ(l.s.gui.control_at({270, 120}), l.rows[150]) << "the row under the pointer";
    // The furthest scroll is 12000 - 400 = 11600, exactly the top of row 290, so the last ten rows
    // fill the page.
    l.scroll->set_scroll_vertical(l.scroll->max_scroll());
    check("at the end", {{150, false, false}, {290, true, true}, {299, true, true}});
    // A row outside the view that changes is laid out again once, and still not drawn.
    l.rows[150]->add<Label>("one more");
    check("a row outside changed", {{150, true, false}, {149, false, false}, {299, true, true}});
    check("and settled", {{150, false, false}, {299, true, true}});
}

TEST(UiLayout, ARowChangedOutsideTheViewShowsItsChangeOnceScrolledIn) {
    LongList l(200);
    const double height = l.content->size().y;
    // Three lines instead of one, far below the page.
    l.labels[120]->text = "one\ntwo\nthree";
    l.s.layout();
    // Rows above 120 are unchanged, so 118 * 40 still lands on row 118 and puts row 120 at 80
    // units below the top of the page, well inside it.
    l.scroll->set_scroll_vertical(118 * 40);
    l.s.layout();
    EXPECT_GT(l.rows[120]->size().y, 40) << "taller once in view";
    EXPECT_EQ(l.content->size().y, height - 40 + l.rows[120]->size().y);
    EXPECT_EQ(l.rows[121]->rect().position.y, l.rows[120]->rect().end().y) << "the rows below move";
}

TEST(UiLayout, ScrollingARowOutsideTheViewIntoViewShowsAllOfIt) {
    LongList l(200);
    // A button inside the 150th row, laid out nowhere yet.
    auto* button = l.rows[150]->add<Button>("Buy");
    // Held to the bottom of its row, the button checks that scrolling aims at the control itself
    // and not just at the top of the row around it.
    button->size_flags_vertical = SIZE_SHRINK_END;
    button->custom_minimum_size = {0, 30};
    l.s.layout();
    // Confirms the row is still skipped at the moment the scroll is requested; otherwise the test
    // would cover just the ordinary case of a row in view.
    ASSERT_TRUE(l.rows[150]->is_culled());
    l.scroll->ensure_control_visible(button);
    l.s.layout();
    const Rect page = l.scroll->global_rect(), shown = button->global_rect();
    EXPECT_GE(shown.position.y, page.position.y);
    EXPECT_LE(shown.end().y, page.end().y);
    EXPECT_TRUE(l.drawn(button));
}

// A box lays out as many children as it is given, past the room it keeps in itself and back:
// a kept box whose children come and go places them as a box made for them does.
TEST(UiLayout, AKeptBoxWhoseChildrenComeAndGoLaysOutAsAFreshOne) {
    const int counts[] = {0, 1, 12, 13, 40, 3, 25, 0, 2};
    UiScreen s;
    auto* kept = s.add<VBoxContainer>();
    kept->separation = 3;
    std::vector<Control*> kids;
    // Sizes depend on the index alone, so child i gets the same size in both boxes whenever it was
    // added. Index 4, for example, gives 24 by 5 + 12 % 11 = 6.
    auto size_of = [](int i) { return Vec2{20.0 + i % 7, 5.0 + (i * 3) % 11}; };
    for (int count : counts) {
        SCOPED_TRACE(count);
        while (int(kids.size()) > count) {
            auto gone = kept->remove_child(kids.back());
            kids.pop_back();
        }
        while (int(kids.size()) < count) {
            kids.push_back(kept->add<Control>());
            kids.back()->custom_minimum_size = size_of(int(kids.size()) - 1);
            // The count is read after the push, so indices 4, 9, 14 and so on expand, matching (i
            // + 1) % 5 in the fresh box below.
            if (kids.size() % 5 == 0) kids.back()->size_flags_vertical = SIZE_EXPAND_FILL;
        }
        // Tall enough to leave spare room at the largest count: 40 children need 395 plus 39
        // separations of 3, so 512, and the other 688 goes to the eight that expand.
        kept->custom_minimum_size = {0, 1200};
        auto* fresh = s.add<VBoxContainer>();
        fresh->separation = 3;
        fresh->custom_minimum_size = {0, 1200};
        std::vector<Control*> made;
        for (int i = 0; i < count; ++i) {
            made.push_back(fresh->add<Control>());
            made.back()->custom_minimum_size = size_of(i);
            if ((i + 1) % 5 == 0) made.back()->size_flags_vertical = SIZE_EXPAND_FILL;
        }
        s.layout();
        EXPECT_EQ(kept->get_combined_minimum_size(), fresh->get_combined_minimum_size());
        double bottom = 0;
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(kids[size_t(i)]->rect(), made[size_t(i)]->rect()) << "child " << i;
            // Besides matching the fresh box, a child may not start above the end of the one
            // before, which catches an overlap that both boxes might share.
            EXPECT_GE(kids[size_t(i)]->rect().position.y, bottom) << "child " << i;
            bottom = kids[size_t(i)]->rect().end().y;
        }
        // The fresh box leaves the tree at the end of its round, while the kept one stays and
        // carries its history into the next count.
        auto done = s.tree.root()->remove_child(fresh);
    }
}
