#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/media/text_layout.h"
#include "media_fixture.h"

using namespace velk;
using namespace velk::testing;

namespace {
// Every character is 10 units wide.
double fixed_width(std::string_view s) {
    return 10.0 * utf8_decode(s).size();
}
}  // namespace

TEST(TextLayout, WrapsBetweenWordsBreaksLongWordsAndKeepsLineBreaks) {
    struct Case {
        const char* text;
        double width;
        std::vector<std::string> lines;
    } cases[] = {
        {"one two three", 100, {"one two", "three"}},
        {"one two three", 130, {"one two three"}},
        {"abcdefghijkl", 50, {"abcde", "fghij", "kl"}},
        {"a abcdefghij b", 50, {"a", "abcde", "fghij", "b"}},
        {"first\nsecond line", 100, {"first", "second", "line"}},
        {"line\n\nafter", 100, {"line", "", "after"}},
        {"", 100, {""}},
        {"any width", 0, {"any width"}},
        {"éèà ïô çù", 40, {"éèà", "ïô", "çù"}},
    };
    for (auto& c : cases)
        EXPECT_EQ(wrap_text(c.text, c.width, fixed_width), c.lines) << c.text << " @" << c.width;
}

TEST(TextLayout, EllipsisCutsOnlyWhatDoesNotFit) {
    EXPECT_EQ(ellipsize("short", 100, fixed_width), "short");
    EXPECT_EQ(ellipsize("a longer name", 60, fixed_width), "a lon\u2026");
    EXPECT_EQ(ellipsize("ab cd", 40, fixed_width), "ab\u2026") << "no space before the ellipsis";
    EXPECT_EQ(ellipsize("abc", 5, fixed_width), "");
}

TEST(TextLayout, EllipsisCutsLikeDroppingOneCharacterAtATime) {
    // The plain way, one character off at a time, is the answer the quick cut must give.
    auto reference = [](std::string_view text, double max_width) {
        if (fixed_width(text) <= max_width) return std::string(text);
        std::u32string cps = utf8_decode(text);
        while (!cps.empty()) {
            cps.pop_back();
            while (!cps.empty() && (cps.back() == U' ' || cps.back() == U'\t')) cps.pop_back();
            std::string cand = utf8_encode(cps) + "\u2026";
            if (fixed_width(cand) <= max_width) return cand;
        }
        return fixed_width("\u2026") <= max_width ? std::string("\u2026") : std::string();
    };
    const char* texts[] = {"", "a", "ab cd", "Ω★漢 字 かな", "  lead and   trailing  ",
                           "one two three four five six seven eight nine ten eleven twelve",
                           "a\xff\xe2\x82 broken bytes \xf0\x9f\x98\x80 and an emoji"};
    for (const char* t : texts)
        for (double w : {-1.0, 0.0, 5.0, 10.0, 35.0, 60.0, 100.0, 250.0, 1000.0})
            EXPECT_EQ(ellipsize(t, w, fixed_width), reference(t, w)) << t << " @" << w;
}

// A label lays its changing text out into kept lines: whatever the lines held before, they
// come out as a fresh wrap and cut would make them, for every script and for broken bytes.
TEST(TextLayout, KeptLinesWrapAndCutAsFreshOnes) {
    const char* texts[] = {"one two three", "abcdefghijkl", "a abcdefghij b", "first\nsecond line",
                           "line\n\nafter", "", "   ", "Ω★漢 字 かなカナ漢字かな", "  lead and   trailing  ",
                           "one two three four five six seven eight nine ten eleven twelve",
                           "a\xff\xe2\x82 broken bytes \xf0\x9f\x98\x80 and an emoji",
                           "tab\tseparated\twords", "\xef\xbf\xbd kept replacement"};
    std::vector<std::string> kept = {"left over", "from before", "a", "b", "c", "d", "e"};
    for (double w : {0.0, 5.0, 10.0, 35.0, 50.0, 100.0, 250.0})
        for (const char* t : texts) {
            wrap_text_into(kept, t, w, fixed_width);
            EXPECT_EQ(kept, wrap_text(t, w, fixed_width)) << t << " @" << w;
            for (double cut : {-1.0, 0.0, 5.0, 35.0, 60.0, 1000.0}) {
                std::string line = t;
                ellipsize_into(line, cut, fixed_width);
                EXPECT_EQ(line, ellipsize(t, cut, fixed_width)) << t << " cut @" << cut;
            }
        }
}

TEST(TextLayout, EllipsisOfAHugeTextMeasuresAboutWhatFits) {
    // A name of a megabyte from outside must not hold a frame: the cut measures a few times what
    // fits, not the whole text again for every character it drops.
    std::string huge(1 << 20, 'x');
    huge[1000] = ' ';
    size_t measured = 0;
    auto counting = [&](std::string_view s) {
        measured += s.size();
        if (measured > 100'000) throw std::runtime_error("measured far more than fits");
        return fixed_width(s);
    };
    std::string out;
    ASSERT_NO_THROW(out = ellipsize(huge, 200, counting));
    EXPECT_EQ(out, std::string(19, 'x') + "\u2026");
}

TEST(TextLayout, MalformedUtf8BecomesReplacementCharacters) {
    EXPECT_EQ(utf8_decode("a\xff"
                          "b"),
              (std::u32string{U'a', U'\uFFFD', U'b'}));
    EXPECT_EQ(utf8_decode("\xe2\x82"), (std::u32string{U'\uFFFD', U'\uFFFD'}));
    EXPECT_EQ(utf8_encode(utf8_decode("Ω★漢")), "Ω★漢");
}

TEST(TextLayout, CapitalsOfEveryScriptWithCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"Endergy", "ENDERGY"},
        {"Endergía", "ENDERGÍA"},         // Spanish accents
        {"Entität · Größe", "ENTITÄT · GRÖßE"},  // ß has no single capital
        {"Matière œuvre ÿ", "MATIÈRE ŒUVRE Ÿ"},
        {"Эндергия ёж", "ЭНДЕРГИЯ ЁЖ"},   // Cyrillic, its ё too
        {"łódź", "ŁÓDŹ"},                 // Latin Extended-A in both of its pairings
        {"σοφος", "ΣΟΦΟΣ"},             // with its final sigma
        {"エンダジー 终能 엔더지 ÷", "エンダジー 终能 엔더지 ÷"},  // no case: unchanged
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(upper_case(in), out) << in;
}

TEST(Fonts, FallbackChainCoversTheGamesScriptsAndSymbols) {
    Logger log;
    Fonts fonts(log, Fonts::system_chain());
    ASSERT_TRUE(fonts.available())
        << "install fonts-dejavu-core, fonts-noto-core and fonts-noto-cjk";
    for (char32_t cp : std::u32string(U"AzéèêàçœÉÀ◈★✕□■·→×™²‘’“”«»ЖяЁ漢字かなカナ한"))
        EXPECT_TRUE(fonts.covers(cp)) << "U+" << std::hex << uint32_t(cp);
    EXPECT_LT(fonts.face_for(U'A'), fonts.face_for(U'漢'))
        << "Latin from the first font, CJK further down";
}

TEST(Fonts, MeasuresScaleWithSize) {
    Logger log;
    Fonts fonts(log, Fonts::system_chain());
    ASSERT_TRUE(fonts.available());
    double w12 = fonts.width("Niveau 42", 12), w24 = fonts.width("Niveau 42", 24);
    EXPECT_GT(w12, 0);
    EXPECT_NEAR(w24 / w12, 2.0, 0.15);
    EXPECT_GT(fonts.width("Ab", 16), fonts.width("A", 16));
    EXPECT_GT(fonts.ascent(20), fonts.descent(20));
    EXPECT_GT(fonts.descent(20), 0);
    EXPECT_GE(fonts.line_height(20), fonts.ascent(20) + fonts.descent(20) - 1);
    // Floating numbers are set at three times the size and drawn at a third: same width.
    EXPECT_NEAR(fonts.width("12.5k", 42) / 3.0, fonts.width("12.5k", 14), 1.5);
    auto lines = wrap_text("un deux trois quatre cinq", fonts.width("un deux", 16) + 1,
                           fonts.measure_at(16));
    EXPECT_EQ(lines.front(), "un deux");
}

// The measures are kept in tables of fixed room that start over when they fill: past that,
// every width is still the one a fresh set of fonts measures.
TEST(Fonts, MeasuresStayTrueOnceTheirTablesHaveStartedOver) {
    Logger log;
    Fonts kept(log, Fonts::system_chain());
    ASSERT_TRUE(kept.available());
    const std::string texts[] = {"Niveau 42", "+12.5k Endergy", "漢字かなカナ", "Жя ★ é"};
    std::vector<double> before;
    for (const std::string& t : texts) before.push_back(kept.width(t, 13));
    // More code points and sizes than either table holds.
    std::string many;
    for (char32_t cp = 0x4E00; cp < 0x4E00 + 4200; ++cp) utf8_append(many, cp);
    for (double size : {5.0, 9.0, 17.0}) kept.width(many, size);
    Fonts fresh(log, Fonts::system_chain());
    for (size_t i = 0; i < std::size(texts); ++i) {
        SCOPED_TRACE(texts[i]);
        EXPECT_DOUBLE_EQ(kept.width(texts[i], 13), before[i]);
        EXPECT_DOUBLE_EQ(kept.width(texts[i], 13), fresh.width(texts[i], 13));
        EXPECT_DOUBLE_EQ(kept.width(texts[i], 17), fresh.width(texts[i], 17));
    }
    EXPECT_DOUBLE_EQ(kept.width(many, 9), fresh.width(many, 9));
    EXPECT_EQ(kept.face_for(U'漢'), fresh.face_for(U'漢'));
}

TEST(Drawing, TextWithOutlineIsRimmedInTheOutlineColour) {
    HeadlessScreen s;
    const Color red{1, 0, 0, 1};
    s.display.set_clear_color(red);
    TextStyle plain{35, {1, 1, 1, 1}, 0, {}};
    TextStyle rimmed{35, {1, 1, 1, 1}, 3, {0, 0, 0, 1}};
    s.sketch([&](Canvas& c) {
        c.draw_string("HELLO", {20, 100}, plain);
        c.draw_string("HELLO", {20, 300}, rimmed);
    });
    PixelImage img = s.render();
    auto count = [&](int y0, int y1, Color want) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 10; x < 250; ++x) n += near(img.at(x, y), want, 0.1);
        return n;
    };
    const Color white{1, 1, 1, 1}, black{0, 0, 0, 1};
    EXPECT_GT(count(60, 110, white), 200) << "the plain text's body";
    EXPECT_EQ(count(60, 110, black), 0) << "no rim without an outline";
    EXPECT_GT(count(260, 310, white), 150) << "the outlined text's body";
    EXPECT_GT(count(260, 310, black), 200) << "its rim";
    // Nothing above the cap height.
    EXPECT_EQ(count(40, 55, white), 0);
    EXPECT_GT(s.display.canvas().cached_glyphs(), 0u);
}

TEST(Drawing, AGlyphFromTheAtlasDrawsTheSamePixelsWhereverItIsDrawn) {
    HeadlessScreen s;
    s.display.set_clear_color({0, 0, 0, 1});
    TextStyle style{24, {1, 1, 1, 1}, 2, {1, 0, 0, 1}};
    // Enough other glyphs to fill an atlas page land between the first and the last "Qg"; "Wy"
    // comes after them, on a later page.
    std::string filler;
    for (char32_t cp = U'\u4E00'; cp < U'\u4E00' + 400; ++cp) utf8_append(filler, cp);
    s.sketch([&](Canvas& c) {
        c.draw_string("Qg", {20, 100}, style);
        for (int line = 0; line < 20; ++line)
            c.draw_string(std::string_view(filler).substr(size_t(line) * 60, 60), {0, 300.0 + line * 2},
                          {40.0 + line * 3, {0, 0, 0, 0}, 0, {}});
        c.draw_string("Qg", {220, 100}, style);
        c.draw_string("Wy", {20, 200}, style);
        c.draw_string("Wy", {220, 200}, style);
    });
    PixelImage img = s.render();
    for (int top : {60, 160}) {
        int lit = 0;
        for (int y = top; y < top + 60; ++y)
            for (int x = 0; x < 80; ++x) {
                ASSERT_TRUE(near(img.at(x + 10, y), img.at(x + 210, y), 0.01)) << x << "," << y;
                lit += img.at(x + 10, y).r > 0.5;
            }
        EXPECT_GT(lit, 100) << "the glyphs are there, line at " << top;
    }
}

TEST(Drawing, AKeptTextRunFollowsItsTextSizeAndOutline) {
    struct Case {
        const char* text;
        double size;
        int outline;
    } cases[] = {{"Il", 30, 0}, {"Il", 30, 0}, {"WM", 30, 0}, {"WM", 44, 0}, {"WM", 44, 3}};
    // One run through every case, frame after frame, as a label keeps one.
    HeadlessScreen kept;
    kept.display.set_clear_color({0, 0, 0, 1});
    TextRun run;
    const Case* now = &cases[0];
    auto style = [&] { return TextStyle{now->size, {1, 1, 1, 1}, now->outline, {1, 0, 0, 1}}; };
    kept.sketch([&](Canvas& cv) { cv.draw_run(run, now->text, {20, 100}, style()); });
    for (const Case& c : cases) {
        now = &c;
        HeadlessScreen fresh;
        fresh.display.set_clear_color({0, 0, 0, 1});
        fresh.sketch([&](Canvas& cv) { cv.draw_string(c.text, {20, 100}, style()); });
        PixelImage a = kept.render(), b = fresh.render();
        int lit = 0;
        for (int y = 40; y < 130; ++y)
            for (int x = 0; x < 160; ++x) {
                ASSERT_TRUE(near(a.at(x, y), b.at(x, y), 0.01))
                    << c.text << " at " << c.size << ", " << x << "," << y;
                lit += a.at(x, y).r > 0.5;
            }
        EXPECT_GT(lit, 50) << c.text;
    }
    // A run laid out on another canvas (whose atlas is gone) is laid out again.
    HeadlessScreen other;
    other.display.set_clear_color({0, 0, 0, 1});
    other.sketch([&](Canvas& cv) { cv.draw_run(run, now->text, {20, 100}, style()); });
    PixelImage again = other.render(), want = kept.render();
    for (int y = 40; y < 130; ++y)
        for (int x = 0; x < 160; ++x) ASSERT_TRUE(near(again.at(x, y), want.at(x, y), 0.01));
}

// The atlas starts over once full, by its count of glyphs (small sizes) or by its pages (large
// ones). A run laid out before the start-over, one laid out across it and one drawn after it
// all draw what a fresh canvas draws, and the atlas stays within its bound throughout.
TEST(Drawing, TextDrawsTheSameAfterTheGlyphAtlasStartsOver) {
    struct Case {
        double filler_size;
        int chunks;  // of 100 new characters each
    } cases[] = {{9, 70}, {60, 12}};
    const TextStyle style{26, {1, 0.6, 0.2, 1}, 2, {0.1, 0.2, 0.9, 1}};  // tinted, outlined
    const std::string probe = "Qg\u6F22\u5B57Wy 42";
    auto want = [&] {
        HeadlessScreen fresh;
        fresh.display.set_clear_color({0, 0, 0, 1});
        fresh.sketch([&](Canvas& c) { c.draw_string(probe, {20, 100}, style); });
        return fresh.render();
    }();
    for (const Case& k : cases) {
        HeadlessScreen s;
        s.display.set_clear_color({0, 0, 0, 1});
        TextRun kept;  // laid out before the filler, drawn again after it
        size_t most_glyphs = 0, most_pages = 0, starts = 0;
        s.sketch([&](Canvas& c) {
            c.draw_run(kept, probe, {20, 100}, style);
            std::string chunk;
            char32_t next = U'\u4E00';
            for (int n = 0; n < k.chunks; ++n) {
                chunk.clear();
                for (int i = 0; i < 100; ++i) utf8_append(chunk, next++);
                const size_t before = c.cached_glyphs();
                // Drawn off the output: only the atlas sees them.
                c.draw_string(chunk, {0, -500}, {k.filler_size, {1, 1, 1, 1}, 0, {}});
                if (c.cached_glyphs() < before) ++starts;
                most_glyphs = std::max(most_glyphs, c.cached_glyphs());
                most_pages = std::max(most_pages, c.glyph_pages());
            }
            // Its glyphs are gone from the atlas: laid out again here, across no start-over.
            c.draw_run(kept, probe, {20, 300}, style);
            c.draw_string(probe, {20, 500}, style);
        });
        const PixelImage img = s.render();
        EXPECT_GE(starts, 1u) << "the filler at " << k.filler_size << " fills the atlas";
        EXPECT_LE(most_glyphs, Canvas::MAX_GLYPHS);
        EXPECT_LE(most_pages, Canvas::MAX_GLYPH_PAGES);
        int lit = 0;
        for (int dy : {0, 200, 400})
            for (int y = 50; y < 130; ++y)
                for (int x = 0; x < 300; ++x) {
                    ASSERT_TRUE(near(img.at(x, y + dy), want.at(x, y), 0.01))
                        << "filler " << k.filler_size << ", probe at " << 100 + dy << ": " << x
                        << "," << y;
                    lit += img.at(x, y + dy).r > 0.5;
                }
        EXPECT_GT(lit, 300);
    }
}

// A text laid out across the start-over itself: its first glyphs land on the old atlas and the
// rest fill the new one; the run is laid out again whole.
TEST(Drawing, ATextLaidOutAcrossTheAtlasStartingOverIsWhole) {
    const TextStyle style{30, {1, 1, 1, 1}, 0, {}};
    std::string text;
    for (char32_t cp = U'\uAC00'; cp < U'\uAC00' + 12; ++cp) utf8_append(text, cp);
    auto want = [&] {
        HeadlessScreen fresh;
        fresh.display.set_clear_color({0, 0, 0, 1});
        fresh.sketch([&](Canvas& c) { c.draw_string(text, {10, 100}, style); });
        return fresh.render();
    }();
    HeadlessScreen s;
    s.display.set_clear_color({0, 0, 0, 1});
    bool crossed = false;
    s.sketch([&](Canvas& c) {
        // Glyphs up to six short of the bound, then the text's twelve new ones.
        char32_t next = U'\u4E00';
        std::string one;
        while (c.cached_glyphs() + 6 < Canvas::MAX_GLYPHS) {
            one.clear();
            utf8_append(one, next++);
            c.draw_string(one, {0, -500}, {8, {1, 1, 1, 1}, 0, {}});
        }
        const size_t before = c.cached_glyphs();
        c.draw_string(text, {10, 100}, style);
        crossed = c.cached_glyphs() < before;
    });
    const PixelImage img = s.render();
    ASSERT_TRUE(crossed);
    int lit = 0;
    for (int y = 50; y < 130; ++y)
        for (int x = 0; x < 400; ++x) {
            ASSERT_TRUE(near(img.at(x, y), want.at(x, y), 0.01)) << x << "," << y;
            lit += img.at(x, y).r > 0.5;
        }
    EXPECT_GT(lit, 300);
}
