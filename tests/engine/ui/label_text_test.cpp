#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui_fixture.h"

using namespace velk;
using namespace velk::testing;

namespace {

// A column of kept labels, as a HUD keeps its counters: outlined, one of them cut to its width.
struct Column {
    std::vector<Label*> labels;
    explicit Column(UiScreen& s, int count) {
        for (int i = 0; i < count; ++i) {
            auto* l = s.add<Label>("", "Number");
            const double x = 10.0 + (i % 4) * 130, y = 10.0 + (i / 4) * 90;
            l->offset_left = x;
            l->offset_top = y;
            l->offset_right = x + 125;
            l->offset_bottom = y + 85;
            l->outline_size = 2;
            l->clip_text = i % 4 == 3;
            labels.push_back(l);
        }
    }
    // Number `n` in label `i`, at one of many sizes.
    static void show(Label& l, int n) {
        l.text = std::to_string(n * 7919LL) + (n % 3 ? "" : " \u00D7 2");
        l.font_size = 9 + n % 120;
    }
};

}  // namespace

// 10,000 different numbers through kept labels, at sizes enough to fill the glyph atlas again
// and again: the atlas stays within its bound, and what is drawn after it has started over is
// what fresh labels draw.
TEST(LabelText, TenThousandNumbersKeepTheAtlasBoundedAndDrawTrue) {
    constexpr int LABELS = 40, FRAMES = 250;  // 10,000 texts
    UiScreen kept;
    kept.display.set_clear_color({0, 0, 0, 1});
    Column col(kept, LABELS);
    Canvas& canvas = kept.display.canvas();
    size_t most_glyphs = 0, most_pages = 0, starts = 0, before = 0;
    int n = 0;
    for (int frame = 0; frame < FRAMES; ++frame) {
        for (Label* l : col.labels) Column::show(*l, n++);
        kept.render();
        if (canvas.cached_glyphs() < before) ++starts;
        before = canvas.cached_glyphs();
        most_glyphs = std::max(most_glyphs, canvas.cached_glyphs());
        most_pages = std::max(most_pages, canvas.glyph_pages());
    }
    EXPECT_GE(starts, 1u) << "the numbers fill the atlas";
    EXPECT_LE(most_glyphs, Canvas::MAX_GLYPHS);
    EXPECT_LE(most_pages, Canvas::MAX_GLYPH_PAGES);

    // The last frame's texts, once more on the kept labels and on fresh ones. The software
    // renderer makes a few tinted copies a frame (the outlines), so both draw a few frames first.
    UiScreen fresh;
    fresh.display.set_clear_color({0, 0, 0, 1});
    Column other(fresh, LABELS);
    n -= LABELS;
    for (Label* l : other.labels) Column::show(*l, n++);
    for (int i = 0; i < 8; ++i) {
        kept.render();
        fresh.render();
    }
    const PixelImage a = kept.render(), b = fresh.render();
    int lit = 0;
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 540; ++x) {
            ASSERT_TRUE(near(a.at(x, y), b.at(x, y), 0.01)) << x << "," << y;
            lit += a.at(x, y).r > 0.5;
        }
    EXPECT_GT(lit, 2000);
}
