// The banner feed's pure rules.
#include <gtest/gtest.h>

#include "engine/clock.h"
#include "platform/promo_banner.h"

namespace velk::test {
namespace {

using namespace banner_rules;

// Checks the banner_rules functions against tables of input and expected result. The current time,
// game version and dismissed ids come in as arguments, so no clock, file or server takes part.
// Together the functions turn downloaded text into a config, choose the banners to rotate and pick
// a text and link. A bad value in the feed is clamped, replaced by a default or drops its one
// banner, while the rest still loads. Expected times are UTC seconds: utc(2026, 3, 10, 9) is that
// day's number times 86400, plus 32400.
int64_t utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return days_from_civil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
}

TEST(BannerRules, DatesAndBounds) {
    struct Case {
        const char* text;
        int64_t expected;
    };
    // -1 stands for a date that cannot be read. An offset is subtracted to reach UTC: 10:00+01:00
    // is 09:00 and 10:00-02:30 is 12:30. Without an offset the time is already UTC, without a time
    // it is midnight. 2000 is a leap year because 400 divides it; 1900 is not. "+026" is tried
    // because number parsers commonly accept a sign.
    const Case cases[] = {
        {"2026-03-10", utc(2026, 3, 10)},
        {"2026-03-10T10:00:00+01:00", utc(2026, 3, 10, 9)},
        {"2026-03-10T10:00:00+0100", utc(2026, 3, 10, 9)},
        {"2026-03-10t10:00:00-02:30", utc(2026, 3, 10, 12, 30)},
        {"2026-03-10T10:00:00.123Z", utc(2026, 3, 10, 10)},
        {"2026-03-10T10:00", utc(2026, 3, 10, 10)},
        {"  2024-02-29 23:59  ", utc(2024, 2, 29, 23, 59)},
        {"2000-02-29", utc(2000, 2, 29)},
        {"2025-02-29", -1},
        {"1900-02-29", -1},
        {"2026-03-10T10:00:00+1:00", -1},
        {"2026-13-01", -1},
        {"2026-04-31", -1},
        {"2026-3-10xx", -1},
        {"+026-03-10", -1},
        {"2026-03-10X10:00", -1},
        {"2026-03-10T24:00", -1},
        {"2026-03-10T10:60", -1},
        {"2026-03-10T1:00:00", -1},
        {"2026-03", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_datetime(c.text), c.expected) << c.text;

    // 0 means no bound, which a missing key, zero, an empty string, null and a negative number all
    // give. No value means text that cannot be read, and normalize_config drops such a banner.
    EXPECT_EQ(parse_bound(nullptr), 0);
    const Json zero = 0, empty = "", null_value, negative = -5, stamp = 1767225600, bad = "soon";
    EXPECT_EQ(parse_bound(&zero), 0);
    EXPECT_EQ(parse_bound(&empty), 0);
    EXPECT_EQ(parse_bound(&null_value), 0);
    EXPECT_EQ(parse_bound(&negative), 0);
    EXPECT_EQ(parse_bound(&stamp), 1767225600);
    EXPECT_EQ(parse_bound(&bad), std::nullopt);
    // Both exceed int64_t and have to be capped before conversion: casting 1e300 is undefined
    // behaviour, and UINT64_MAX would wrap to -1, which reads as no bound.
    const Json huge = 1e300, huge_whole = UINT64_MAX;
    EXPECT_EQ(parse_bound(&huge), INT64_MAX);
    EXPECT_EQ(parse_bound(&huge_whole), INT64_MAX);
}

TEST(BannerRules, Versions) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // Parts compare as numbers, so 10 beats 9. A missing part is 0, a leading v and a suffix like
    // -beta are ignored, and text without digits is version 0.
    const Case cases[] = {
        {"1.10", "1.9", 1},
        {"1.2.0", "1.2", 0},
        {"1.2-beta", "1.2", 0},
        {"v1.2", "1.2", 0},
        {"vV1.2", "1.2", 0},
        {" V1.2 ", "1.2", 0},
        {"abc", "0.1", -1},
        {"", "0", 0},
        {"2", "10", -1},
        {"1.2.1", "1.2", 1},
        // From the downloaded feed: digit runs longer than any number.
        {"1.99999999999999999999", "1.2", 1},
        {"99999999999999999999", "99999999999999999999", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compare_versions(c.a, c.b), c.expected) << c.a << " " << c.b;
}

TEST(BannerRules, Colours) {
    auto near = [](Color a, Color b) {
        return std::abs(a.r - b.r) < 1e-3 && std::abs(a.g - b.g) < 1e-3 &&
               std::abs(a.b - b.b) < 1e-3 && std::abs(a.a - b.a) < 1e-3;
    };
    EXPECT_TRUE(near(*parse_optional_color("#fed132"), Color::from_rgba8(0xfe, 0xd1, 0x32)));
    EXPECT_TRUE(near(*parse_optional_color(" FED132 "), Color::from_rgba8(0xfe, 0xd1, 0x32)));
    EXPECT_TRUE(near(*parse_optional_color("f00"), Color(1, 0, 0, 1)));
    // Short forms double each digit: f008 is ff 00 00 88, with alpha last.
    EXPECT_TRUE(near(*parse_optional_color("#f008"), Color(1, 0, 0, 0x88 / 255.0)));
    EXPECT_TRUE(near(*parse_optional_color("11223380"), Color::from_rgba8(0x11, 0x22, 0x33, 0x80)));
    for (const char* bad : {"", "#", "12345", "#1234567", "ggg", "red", "#12 345"})
        EXPECT_FALSE(parse_optional_color(bad).has_value()) << bad;
    EXPECT_FALSE(parse_optional_color(Json()).has_value());
    EXPECT_TRUE(near(parse_color("nope", DEFAULT_BG_COLOR), Color(0, 0, 0, 0.85)));
}

TEST(BannerRules, LinksOpenOnlySafeSchemes) {
    EXPECT_TRUE(is_valid_link("https://abc"));
    EXPECT_TRUE(is_valid_link("HTTPS://abc"));
    EXPECT_FALSE(is_valid_link("https://ab"));
    EXPECT_FALSE(is_valid_link("https://"));
    EXPECT_FALSE(is_valid_link("https://a b c"));
    EXPECT_TRUE(is_valid_link("market://details?id=x"));
    EXPECT_TRUE(is_valid_link("itms-apps://app/1"));
    EXPECT_TRUE(is_valid_link("itms-appss://app/1"));
    // Downloaded data never makes the game open a plain-text link.
    EXPECT_FALSE(is_valid_link("http://example.com"));
    EXPECT_FALSE(is_valid_link("javascript:alert(1)"));
    EXPECT_FALSE(is_valid_link("file:///etc/passwd"));
    EXPECT_FALSE(is_valid_link("https://" + std::string(2041, 'a')));
    EXPECT_TRUE(is_valid_link("https://" + std::string(2040, 'a')));

    Banner b;
    b.url = "https://site/all";
    b.url_ios = "https://site/ios";
    b.url_android = "not a link";
    // The platform's own link wins if it is valid, else the common one is used. Once that is plain
    // http too, nothing is left and the result is empty.
    EXPECT_EQ(pick_url(b, "ios"), "https://site/ios");
    EXPECT_EQ(pick_url(b, "android"), "https://site/all");
    EXPECT_EQ(pick_url(b, "other"), "https://site/all");
    b.url = "http://site/all";
    EXPECT_EQ(pick_url(b, "other"), "");

    EXPECT_TRUE(is_valid_image_url("https://a.b/c.png"));
    EXPECT_FALSE(is_valid_image_url("https://a.bc"));  // 12 characters
    EXPECT_FALSE(is_valid_image_url("http://a.b/c.png"));
    EXPECT_FALSE(is_valid_image_url("https://a.b/c d.png"));
}

TEST(BannerRules, TextsAreClippedAndPickedByLanguage) {
    // A text over 70 characters keeps 69 and gains an ellipsis. s71 is 68 letters, a blank and two
    // more letters, so the cut leaves the blank at the end.
    const std::string s70(70, 'a'), s71 = std::string(68, 'b') + " cc";
    EXPECT_EQ(clip_text(s70), s70);
    EXPECT_EQ(clip_text(s71),
              std::string(68, 'b') + "\xE2\x80\xA6");  // blank before the cut dropped
    // Characters, not bytes: 70 two-byte letters stay whole.
    std::string accents;
    for (int i = 0; i < 70; ++i) accents += "\xC3\xA9";
    EXPECT_EQ(clip_text(accents), accents);
    EXPECT_EQ(clip_text(accents + "\xC3\xA9").size(), 69u * 2 + 3);

    auto texts = parse_texts(Json{{"FR", " Bonjour "}, {"en", "Hello"}, {"xx", ""}, {"n", 7}});
    EXPECT_EQ(texts.size(), 3u);
    EXPECT_EQ(pick_text(texts, "fr"), "Bonjour");
    EXPECT_EQ(pick_text(texts, " FR "), "Bonjour");
    EXPECT_EQ(pick_text(texts, "de"), "Hello");
    // With neither the asked language nor English, the first language code in order wins: de
    // before es.
    EXPECT_EQ(pick_text(parse_texts(Json{{"es", "Hola"}, {"de", "Hallo"}}), "fr"), "Hallo");
    EXPECT_EQ(pick_text(parse_texts("  Salut  "), "ja"), "Salut");
    EXPECT_TRUE(parse_texts(Json::array({"a"})).empty());
    EXPECT_EQ(pick_text({}, "fr"), "");
}

TEST(BannerRules, FeedNormalisation) {
    // Of eight entries three survive: the repeated id, the empty id, the blank text, the
    // impossible date and the entry that is no object are left out. Ids are trimmed before they
    // are compared, so " a " and "a" clash.
    const Json doc = {
        {"refresh_hours", "500"},
        {"rotate_seconds", 1},
        {"banners",
         {{{"id", " a "}, {"text", "A"}, {"weight", "2.5"}, {"image_url", "http://x/y.png"}},
          {{"id", "a"}, {"text", "duplicate"}},
          {{"id", ""}, {"text", "no id"}},
          {{"id", "no_text"}, {"text", {{"fr", " "}}}},
          {{"id", "bad_date"}, {"text", "x"}, {"start", "2025-02-29"}},
          {{"id", "outlined"},
           {"text", "x"},
           {"text_outline_color", "#000"},
           {"text_outline_size", 12},
           {"min_reality", 2.9},
           {"bg_color", "nope"}},
          {{"id", "no_outline"}, {"text", "x"}, {"text_outline_size", 5}},
          "not an object"}}};
    BannerConfig cfg = normalize_config(doc);
    // A missing key counts as enabled, while an explicit null, tried below, does not.
    EXPECT_TRUE(cfg.enabled);
    // Numbers given as text are read, then clamped: 500 comes down to 168 hours, and a rotation of
    // 1 goes up to 2 seconds.
    EXPECT_EQ(cfg.refresh_hours, 168);
    EXPECT_EQ(cfg.rotate_seconds, 2);
    ASSERT_EQ(cfg.banners.size(), 3u);
    EXPECT_EQ(cfg.banners[0].id, "a");
    EXPECT_EQ(cfg.banners[0].weight, 2.5);
    // A plain http picture costs the banner its image, not its place.
    EXPECT_EQ(cfg.banners[0].image_url, "");
    EXPECT_EQ(cfg.banners[1].text_outline_size, 8);
    EXPECT_EQ(cfg.banners[1].min_reality, 2);
    EXPECT_EQ(cfg.banners[1].bg_color.a, 0.85);
    // Without an outline colour the given size of 5 has no effect.
    EXPECT_EQ(cfg.banners[2].text_outline_size, 0);
    EXPECT_EQ(normalize_config(Json{{"rotate_seconds", 600}, {"refresh_hours", -3}}).rotate_seconds,
              60);
    EXPECT_EQ(normalize_config(Json{{"refresh_hours", -3}}).refresh_hours, 0);
    EXPECT_TRUE(normalize_config(Json{{"banners", "x"}}).banners.empty());

    struct Enabled {
        Json value;
        bool expected;
    };
    const Enabled enabled[] = {{true, true},     {false, false},        {0, false},
                               {2, true},        {" YES ", true},       {"oui", true},
                               {"on", true},     {"1", true},           {"enabled", false},
                               {nullptr, false}, {Json::array(), false}};
    for (const auto& e : enabled)
        EXPECT_EQ(normalize_config(Json{{"enabled", e.value}}).enabled, e.expected) << e.value;
}

TEST(BannerRules, SelectionAndStart) {
    BannerConfig cfg;
    for (int i = 0; i < 12; ++i) {
        Banner b;
        b.id = "b" + std::to_string(i);
        b.texts["*"] = "x";
        cfg.banners.push_back(b);
    }
    const int64_t now = utc(2026, 6, 1, 12);
    // At most ten, taken in feed order, so b10 and b11 fall out.
    auto rot = select_rotation(cfg, now, "1.0", 1, {}, false);
    ASSERT_EQ(rot.size(), 10u);
    EXPECT_EQ(rot.front().id, "b0");
    EXPECT_EQ(rot.back().id, "b9");
    EXPECT_TRUE(select_rotation(cfg, now, "1.0", 1, {}, true).empty());
    cfg.enabled = false;
    EXPECT_TRUE(select_rotation(cfg, now, "1.0", 1, {}, false).empty());

    Banner b;
    b.id = "x";
    b.texts["*"] = "x";
    // Fixes version 1.2, reality 3 and "gone" as the dismissed id. The cases go back to a copy of
    // b before trying another rule, so a single rule decides the result.
    auto shows = [&](const Banner& v) { return filter_active(v, now, "1.2", 3, {"gone"}); };
    EXPECT_TRUE(shows(b));
    Banner t = b;
    t.weight = 0;
    EXPECT_FALSE(shows(t));
    t = b;
    t.start = now + 1;
    EXPECT_FALSE(shows(t));
    t.start = now;
    EXPECT_TRUE(shows(t));
    t = b;
    t.end = now;
    EXPECT_TRUE(shows(t)) << "the end second itself still shows";
    t.end = now - 1;
    EXPECT_FALSE(shows(t));
    t = b;
    t.min_version = "1.3";
    EXPECT_FALSE(shows(t));
    t.min_version = "1.2.0";
    EXPECT_TRUE(shows(t));
    EXPECT_FALSE(filter_active(t, now, "dev", 3, {})) << "a version without digits is 0";
    t = b;
    t.min_reality = 4;
    EXPECT_FALSE(shows(t));
    t = b;
    t.id = "gone";
    EXPECT_FALSE(shows(t));

    // The index is the count times the fraction, rounded down: 4 * 0.99 is 3.96, so 3. 4 * 1.0
    // would be one past the end and is held at 3. An empty list also gives 0, so callers must
    // check for banners before indexing.
    EXPECT_EQ(start_index(0, 0.5), 0u);
    EXPECT_EQ(start_index(4, 0.0), 0u);
    EXPECT_EQ(start_index(4, 0.99), 3u);
    EXPECT_EQ(start_index(4, 1.0), 3u);
    EXPECT_EQ(start_index(4, 0.5), 2u);
}

TEST(BannerRules, CacheFreshnessAndRequest) {
    const int64_t now = 1767225600;
    EXPECT_TRUE(is_cache_fresh(now - 11 * 3600, 12, now));
    EXPECT_FALSE(is_cache_fresh(now - 13 * 3600, 12, now));
    // Exactly 12 hours old is already stale, and a refresh of 0 hours makes even a minute-old
    // cache stale.
    EXPECT_FALSE(is_cache_fresh(now - 12 * 3600, 12, now));
    EXPECT_FALSE(is_cache_fresh(now - 60, 0, now));
    EXPECT_FALSE(is_cache_fresh(0, 12, now));
    // A fetch time up to 300 seconds ahead of the clock is tolerated; further ahead, the cache
    // counts as stale.
    EXPECT_TRUE(is_cache_fresh(now + 300, 12, now));
    EXPECT_FALSE(is_cache_fresh(now + 301, 12, now));

    // The t value is joined with "?", or with "&" when the address already has a query.
    EXPECT_EQ(config_request_url("https://s/velk-app/banners.json", 42),
              "https://s/velk-app/banners.json?t=42");
    EXPECT_EQ(config_request_url("https://s/b.json?x=1", 42), "https://s/b.json?x=1&t=42");
    // A byte order mark before the JSON is skipped. The top level has to be an object, so a valid
    // array is refused too.
    EXPECT_TRUE(parse_config_text("\xEF\xBB\xBF{\"enabled\": true}").has_value());
    EXPECT_FALSE(parse_config_text("[1]").has_value());
    EXPECT_FALSE(parse_config_text("{").has_value());
}

}  // namespace
}  // namespace velk::test
