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

namespace {

// Labels of each kind that matter to a kept line: plain, outlined, wrapped and cut.
struct Kinds {
    std::vector<Label*> labels;
    explicit Kinds(UiScreen& s) {
        for (int i = 0; i < 4; ++i) {
            auto* l = s.add<Label>("", "Kind");
            l->offset_left = 10;
            l->offset_top = 10.0 + i * 230;
            l->offset_right = 400;
            l->offset_bottom = l->offset_top + 220;
            l->outline_size = i == 1 ? 2 : 0;
            l->autowrap = i == 2 ? Autowrap::Smart : Autowrap::Off;
            l->clip_text = i == 3;
            labels.push_back(l);
        }
    }
    void show(const std::string& text) {
        for (Label* l : labels) l->text = text;
    }
};

}  // namespace

// A label keeps room for a usual line and its glyphs; a text that outgrows that room, then
// shrinks, then grows again draws and breaks into lines as a label made for it does.
TEST(LabelText, TextsPastTheKeptRoomDrawAsOnAFreshLabel) {
    const std::string long_text =
        "A much longer line than any counter, with words enough to wrap several times over "
        "and to be cut with an ellipsis \u00D7 2 at the end of the label";
    const std::vector<std::string> texts = {"Short", long_text, "A name of middling length",
                                            long_text + " and then some more words"};
    UiScreen kept;
    kept.display.set_clear_color({0, 0, 0, 1});
    Kinds kinds(kept);
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        kinds.show(text);
        UiScreen fresh;
        fresh.display.set_clear_color({0, 0, 0, 1});
        Kinds made(fresh);
        made.show(text);
        for (int i = 0; i < 8; ++i) {
            kept.render();
            fresh.render();
        }
        for (size_t k = 0; k < kinds.labels.size(); ++k)
            EXPECT_EQ(kinds.labels[k]->lines(), made.labels[k]->lines()) << "label " << k;
        const PixelImage a = kept.render(), b = fresh.render();
        int lit = 0;
        for (int y = 0; y < 960; ++y)
            for (int x = 0; x < 540; ++x) {
                ASSERT_TRUE(near(a.at(x, y), b.at(x, y), 0.01)) << x << "," << y;
                lit += a.at(x, y).r > 0.5;
            }
        EXPECT_GT(lit, 100);
    }
}
