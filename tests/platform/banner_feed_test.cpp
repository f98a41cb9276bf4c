// The banner service against the local backend serving the maker's site over HTTPS with its
// own certificate, and the image checks and cache.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/scene_tree.h"
#include "engine/services.h"
#include "platform/promo_banner.h"
#include "profile/save_manager.h"
#include "support/profile_env.h"
#include "support/temp_dir.h"
#include "velk-backend/server/backend_server.h"
#include "velk-backend/server/self_certificate.h"

namespace velk::test {
namespace {

using namespace banner_rules;

// Drives PromoBanner end to end: a test puts a feed and pictures into the site folder, calls
// request_banner, steps the scene tree until the HTTP client is idle, then checks the service, the
// server's request log and the in-memory data folder. The manual clock and the seconds given to
// step belong to the test, while real time just limits the waiting. Emplacing a second PromoBanner
// in the same services plays a new launch, since the data folder lives on. The BannerImages tests
// need no server.
PixelImage filled(int w, int h) {
    PixelImage img;
    img.width = w;
    img.height = h;
    img.rgba.assign(size_t(w) * h * 4, 200);
    return img;
}

// Runs inside the fixture's initialiser list, before the server exists. The options carry just
// paths, so the certificate files are written first. The img folder is made here because an
// ofstream does not create folders, and put_site_file would write nothing without an error.
backend::ServerOptions site_options(const TempDir& dir) {
    backend::write_self_signed_certificate(dir.file("cert.pem"), dir.file("key.pem"), 1);
    std::filesystem::create_directories(dir.file("site/velk-app/img"));
    backend::ServerOptions o;
    o.cert_file = dir.file("cert.pem");
    o.key_file = dir.file("key.pem");
    o.site_dir = dir.file("site");
    return o;
}

class BannerSite : public ::testing::Test {
protected:
    // One completed simulation is set from the outset because PromoBanner loads nothing for a
    // player without one. The save manager and its rules are registered before start() builds the
    // banner service.
    BannerSite()
        : server(site_options(dir)),
          platform(Platform::for_tests(capture)),
          services(platform, &tree) {
        server.start();
        services.add_ref<SaveSummaryRules>(rules);
        services.emplace<SaveManager>(services).simulations_completed = 1;
        http = &shared_http_client(services);
    }
    ~BannerSite() override {
        services.clear();
        server.stop();
    }

    // The third field is the very certificate the server was given, which lets the client accept a
    // self-signed one.
    SiteSettings settings() const {
        return {server.base_url(), "https://velk.invalid/game", dir.file("cert.pem")};
    }
    // Swaps the link opener for one that records the address and reports success. Tests that
    // emplace a second service read it through pb(), since this reference belongs to the first
    // one.
    PromoBanner& start() {
        auto& p = services.emplace<PromoBanner>(services, settings(), http);
        p.link_opener = [this](const std::string& url) {
            opened.push_back(url);
            return true;
        };
        return p;
    }
    void put_site_file(const std::string& name, const std::string& bytes) {
        std::ofstream(dir.file("site/velk-app/" + name), std::ios::binary) << bytes;
    }
    void put_feed(const Json& doc) { put_site_file("banners.json", to_json_text(doc)); }
    std::string image_url(const std::string& name) const {
        return server.base_url() + "/velk-app/img/" + name;
    }
    Json banner(const std::string& id, const std::string& image = "") const {
        Json b = {{"id", id}, {"text", {{"en", "Hello " + id}}}};
        if (!image.empty()) b["image_url"] = image_url(image);
        return b;
    }
    // Failed answers count too: a 503 followed by a good answer makes 2. The changing t value is
    // kept in the query, so it does not disturb the path match.
    size_t feed_requests() const { return server.count_requests("GET", "/velk-app/banners.json"); }

    // Steps by 0.0 so that arrived answers are handled while game time stands still and no retry
    // or rotation falls due. The last done() catches a condition met during the final step or
    // sleep. A false result means the real-time limit ran out.
    bool pump_until(const std::function<bool()>& done, double max_real_s = 8.0) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(max_real_s);
        while (std::chrono::steady_clock::now() < until) {
            if (done()) return true;
            tree.step(0.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    bool settle() {
        return pump_until([this] { return http->in_flight() == 0; });
    }
    // Moves the clock and the tree by the same amount, then waits for the requests that step set
    // off. Calling clock().advance alone ages the cache without passing time to the tree.
    void advance(double seconds) {
        clock().advance(seconds);
        tree.step(seconds);
        settle();
    }
    ManualClock& clock() { return static_cast<ManualClock&>(*platform.clock); }
    MemoryDataDir& files() { return static_cast<MemoryDataDir&>(*platform.data); }
    PromoBanner& pb() { return services.get<PromoBanner>(); }

    // Members are built in this order whatever the initialiser list says: dir before server, whose
    // options write into it, capture before platform, platform and tree before services.
    // Destruction runs backwards, so dir goes last.
    TempDir dir;
    backend::BackendServer server;
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
    FakeSummaryRules rules;
    Platform platform;
    SceneTree tree;
    Services services;
    HttpClient* http = nullptr;
    std::vector<std::string> opened;
};

TEST_F(BannerSite, AServerErrorIsRetriedOnceAfterThreeSeconds) {
    put_feed({{"banners", {banner("a"), banner("b")}}});
    // The last field is the number of requests the fault hits: with 1 the retry reaches the real
    // feed, with -1 the fault stays for good.
    server.add_fault({"/velk-app/banners.json", "GET", 503, 0.0, false, 1});
    PromoBanner& p = start();
    p.request_banner();
    settle();
    EXPECT_EQ(feed_requests(), 1u);
    EXPECT_EQ(p.count(), 0);
    advance(2.9);
    EXPECT_EQ(feed_requests(), 1u);
    advance(0.2);
    ASSERT_TRUE(pump_until([&] { return p.count() == 2; }));
    EXPECT_EQ(feed_requests(), 2u);
    EXPECT_TRUE(p.is_available());
    EXPECT_TRUE(files().exists(CONFIG_CACHE_FILE));
    const std::string query = server.requests().back().query;
    EXPECT_EQ(query, "t=" + std::to_string(clock().unix_seconds()));
}

TEST_F(BannerSite, AForbiddenAnswerIsNotRetriedAndNothingIsCached) {
    put_feed({{"banners", {banner("a")}}});
    server.add_fault({"/velk-app/banners.json", "GET", 403, 0.0, false, -1});
    PromoBanner& p = start();
    p.request_banner();
    settle();
    advance(5.0);
    EXPECT_EQ(feed_requests(), 1u);
    EXPECT_EQ(p.count(), 0);
    EXPECT_FALSE(files().exists(CONFIG_CACHE_FILE));
    EXPECT_TRUE(capture->contains("Lecture de banners.json échouée (résultat 0, HTTP 403)"));
}

TEST_F(BannerSite, AMissingFeedIsCachedAsDisabledAndTheNextLaunchAsksNothing) {
    // No feed was written, so the server answers 404. Unlike a 403, this counts as a valid answer
    // and is stored as a disabled feed.
    PromoBanner& p = start();
    p.request_banner();
    settle();
    EXPECT_EQ(feed_requests(), 1u);
    EXPECT_EQ(p.count(), 0);
    auto cached = parse_json(*files().read(CONFIG_CACHE_FILE));
    EXPECT_EQ((*cached.value)["doc"], (Json{{"enabled", false}}));
    EXPECT_EQ((*cached.value)["fetched_at"], clock().unix_seconds());

    services.emplace<PromoBanner>(services, settings(), http);  // the next launch
    put_feed({{"banners", {banner("a")}}});
    // Eleven hours lie inside the refresh period of a feed that names none; the pruning test
    // crosses it with 13.
    clock().advance(11 * 3600);
    pb().request_banner();
    settle();
    EXPECT_EQ(feed_requests(), 1u) << "a fresh cache is used without a request";
    EXPECT_EQ(pb().count(), 0);
}

TEST_F(BannerSite, AStaleCacheIsFetchedAgainAndUsedWhenTheServerFails) {
    const Json doc = {{"refresh_hours", 12}, {"banners", {banner("old")}}};
    // Fetched 13 hours ago against a refresh of 12, so the service has to ask. The first try and
    // the retry both get a 500, and the stale document is used after all.
    files().write(
        CONFIG_CACHE_FILE,
        to_json_text(Json{{"fetched_at", clock().unix_seconds() - 13 * 3600}, {"doc", doc}}));
    server.add_fault({"/velk-app/banners.json", "GET", 500, 0.0, false, -1});
    PromoBanner& p = start();
    p.request_banner();
    settle();
    advance(3.1);
    EXPECT_EQ(feed_requests(), 2u);
    ASSERT_EQ(p.count(), 1);
    EXPECT_EQ(p.current().id, "old");
    EXPECT_EQ(p.get_text(), "Hello old");
}

TEST_F(BannerSite, AnIneligiblePlayerLoadsNothingUntilTheFirstSimulation) {
    services.get<SaveManager>().simulations_completed = 0;
    put_feed({{"banners", {banner("a")}}});
    PromoBanner& p = start();
    // A call made while ineligible must not use up the launch's one load, or the later call would
    // fetch nothing.
    p.request_banner();
    settle();
    EXPECT_EQ(feed_requests(), 0u);
    EXPECT_FALSE(p.is_available());
    services.get<SaveManager>().simulations_completed = 1;
    p.request_banner();
    ASSERT_TRUE(pump_until([&] { return p.count() == 1; }));
    p.request_banner();
    settle();
    EXPECT_EQ(feed_requests(), 1u) << "one load per launch";
}

TEST_F(BannerSite, RotationDismissalAndLinks) {
    Json a = banner("a"), b = banner("b");
    a["url"] = "https://velk.invalid/a";
    b["url"] = "http://velk.invalid/b";
    put_feed({{"rotate_seconds", 3}, {"banners", {a, b}}});
    PromoBanner& p = start();
    p.request_banner();
    ASSERT_TRUE(pump_until([&] { return p.count() == 2; }));
    const std::string first = p.current().id;
    EXPECT_FALSE(p.advance_time(2.9));
    EXPECT_TRUE(p.advance_time(0.2));
    EXPECT_NE(p.current().id, first);
    // 2.9 + 0.2 made the turn 0.1 s late; carried over, that 0.1 plus 2.9 would turn it again
    // here.
    EXPECT_FALSE(p.advance_time(2.9)) << "the excess is not carried over";
    // Brings up "a", whose https link opens; the next 3 seconds then lead to "b" from either
    // branch.
    if (p.current().id == "b") p.advance_time(3.0);
    EXPECT_TRUE(p.open_link());
    p.advance_time(3.0);
    EXPECT_EQ(p.get_link(), "");
    EXPECT_FALSE(p.open_link()) << "an http link from the feed is never opened";
    EXPECT_EQ(opened, std::vector<std::string>{"https://velk.invalid/a"});

    // Closing dismisses the whole carousel, not just the banner on show. The reset restores both
    // with no pumping in between, so they come from the feed already loaded.
    p.dismiss();
    EXPECT_FALSE(p.is_available());
    EXPECT_TRUE(p.is_dismissed("a"));
    EXPECT_TRUE(p.is_dismissed("b"));
    p.request_banner();
    settle();
    EXPECT_EQ(feed_requests(), 1u);
    p.dev_reset_dismissals();
    EXPECT_EQ(p.count(), 2);
}

TEST_F(BannerSite, ImagesAreDownloadedCheckedAndCached) {
    put_site_file("img/a.png", encode_image(filled(64, 32), "png"));
    // A JPEG behind an address that ends in ".png".
    put_site_file("img/b.png", encode_image(filled(64, 32), "jpg"));
    put_site_file("img/bad.png", "not a picture at all");
    // A leftover PNG under the same id. The new file is named after its bytes, b.jpg, so writing
    // it would not replace this one.
    files().write("banners/b.png", encode_image(filled(20, 20), "png"));
    put_feed({{"banners",
               {banner("a", "a.png"), banner("b", "b.png"), banner("c", "bad.png"),
                banner("d", "missing.png")}}});
    PromoBanner& p = start();
    p.request_banner();
    ASSERT_TRUE(pump_until([&] { return p.images_.size() == 2 && http->in_flight() == 0; }));
    settle();
    EXPECT_TRUE(files().exists("banners/a.png"));
    EXPECT_TRUE(files().exists("banners/b.jpg"));
    EXPECT_FALSE(files().exists("banners/b.png")) << "the older format of that banner is gone";
    EXPECT_FALSE(files().exists("banners/c.png"));
    EXPECT_TRUE(capture->contains("Image « c » illisible (PNG, JPG ou WebP attendu)"));
    EXPECT_TRUE(capture->contains("Image « d » non téléchargée (résultat 0, HTTP 404)"));
    auto index = parse_json(*files().read("banners/index.json"));
    EXPECT_EQ((*index.value)["b"], (Json{{"url", image_url("b.png")}, {"file", "b.jpg"}}));
    EXPECT_EQ(p.images_["a"].image.width, 64);
    // Each level halves the sides, with 1 as the least: 32x16, 16x8, 8x4, 4x2, 2x1, 1x1. The 64x32
    // picture itself is not counted.
    EXPECT_EQ(p.images_["a"].mipmaps.size(), 6u);  // 32x16 ... 1x1

    // The next launch shows them from the cache without a download.
    const size_t downloads = server.count_requests("GET", "/velk-app/img/");
    services.emplace<PromoBanner>(services, settings(), http);
    clock().advance(60);
    pb().request_banner();
    ASSERT_TRUE(pump_until([&] { return pb().count() == 4 && http->in_flight() == 0; }));
    settle();
    EXPECT_EQ(pb().images_.size(), 2u);
    // A failed picture leaves nothing in the cache to reuse, so "c" and "d" are requested again;
    // the path given here matches as a prefix.
    EXPECT_EQ(server.count_requests("GET", "/velk-app/img/"), downloads + 2)
        << "only the two that failed are asked again";
}

TEST_F(BannerSite, ClosingTheCarouselLetsTheDownloadsFillTheCache) {
    put_site_file("img/a.png", encode_image(filled(32, 32), "png"));
    put_site_file("img/b.png", encode_image(filled(32, 32), "png"));
    put_feed({{"banners", {banner("a", "a.png"), banner("b", "b.png")}}});
    PromoBanner& p = start();
    p.request_banner();
    ASSERT_TRUE(pump_until([&] { return p.count() == 2; }));
    p.dismiss();
    settle();
    settle();
    EXPECT_TRUE(files().exists("banners/a.png"));
    EXPECT_TRUE(files().exists("banners/b.png"));
}

TEST_F(BannerSite, AFetchedFeedPrunesTheImageCache) {
    // Pruning goes by id: the index is keyed by the raw "keep me", the file by its cleaned form
    // keep_me. The feed entry names no picture and the cached file still stays.
    files().write("banners/old.png", "x");
    files().write("banners/keep_me.jpg", "x");
    files().write("banners/index.json",
                  to_json_text(Json{{"old", {{"url", "u"}, {"file", "old.png"}}},
                                    {"keep me", {{"url", "u"}, {"file", "keep_me.jpg"}}}}));
    put_feed({{"banners", {banner("keep me")}}});
    PromoBanner& p = start();
    p.request_banner();
    ASSERT_TRUE(pump_until([&] { return p.count() == 1 && http->in_flight() == 0; }));
    EXPECT_FALSE(files().exists("banners/old.png"));
    EXPECT_TRUE(files().exists("banners/keep_me.jpg"));
    auto index = parse_json(*files().read("banners/index.json"));
    EXPECT_FALSE(index.value->contains("old"));
    EXPECT_TRUE(index.value->contains("keep me"));

    put_feed(Json{{"banners", Json::array()}});
    services.emplace<PromoBanner>(services, settings(), http);
    // Makes the cached feed stale, so the empty list is fetched. It clears the remaining picture
    // but leaves an index holding an empty object.
    clock().advance(13 * 3600);
    pb().request_banner();
    settle();
    EXPECT_FALSE(files().exists("banners/keep_me.jpg"));
    EXPECT_TRUE(files().exists("banners/index.json"));
    EXPECT_EQ(*parse_json(*files().read("banners/index.json")).value, Json::object());
}

TEST_F(BannerSite, DeveloperOperationsShowTestBannersWithoutRequests) {
    PromoBanner& p = start();
    p.set_local_test_banner();
    ASSERT_EQ(p.count(), 2);
    EXPECT_EQ(p.current().id, "dev_test_local") << "test banners start on the first";
    EXPECT_TRUE(p.is_available());
    ASSERT_NE(p.get_texture(), nullptr);
    EXPECT_EQ(p.get_texture()->image.width, 1080);
    EXPECT_EQ(p.get_texture()->image.height, 135);
    EXPECT_EQ(p.get_texture()->image.at(0, 0), Color::from_rgba8(0xfe, 0xd1, 0x32));
    EXPECT_EQ(p.get_link(), "https://velk.invalid/game");
    p.advance_time(5.0);
    EXPECT_EQ(p.current().id, "dev_test_local_ja");
    // These characters take three bytes each in UTF-8, so 189 bytes are 63 characters, under the
    // clipping limit of 70.
    EXPECT_EQ(p.get_text().size(), 63u * 3) << "63 Japanese characters, none clipped";
    EXPECT_EQ(server.count_requests("", ""), 0u);

    EXPECT_EQ(p.dev_show_file_banner(), "[Banner] Image de test absente : déposer banner_test.png");
    files().write("banner_test.png", "not a picture");
    EXPECT_EQ(
        p.dev_show_file_banner().rfind("[Banner] Image de test illisible : banner_test.png", 0),
        0u);
    files().write("banner_test.png", encode_image(filled(32, 32), "png"));
    EXPECT_EQ(p.dev_show_file_banner(), "");
    EXPECT_EQ(p.current().id, "dev_test_file");
    EXPECT_NE(p.get_texture(), nullptr);
}

// ---- The image checks

TEST(BannerImages, SizeAndFormatChecks) {
    struct Case {
        int w, h;
        bool ok;
    };
    // Both sides must lie in 16 to 4096; a size beyond a limit is tried with the other side valid.
    for (const Case& c : {Case{15, 200, false}, Case{4096, 16, true}, Case{4097, 16, false},
                          Case{16, 16, true}, Case{200, 15, false}}) {
        const std::string png = encode_image(filled(c.w, c.h), "png");
        ASSERT_FALSE(png.empty());
        EXPECT_EQ(texture_from_bytes(png).has_value(), c.ok) << c.w << "x" << c.h;
    }
    // A valid picture padded with zeros, so its length is what gets it refused.
    std::string big = encode_image(filled(16, 16), "png");
    big.resize(MAX_IMAGE_BYTES + 1, '\0');
    EXPECT_FALSE(texture_from_bytes(big).has_value());
    EXPECT_FALSE(texture_from_bytes("").has_value());
    EXPECT_FALSE(texture_from_bytes("\x89PNG\r\n\x1a\n broken").has_value());

    // PNG needs all eight signature bytes; RIFF needs WEBP at offset 8, since other formats share
    // the same container.
    EXPECT_EQ(sniff_image_ext("\x89PNG\r\n\x1a\n"), "png");
    EXPECT_EQ(sniff_image_ext("\x89PNG\r\n"), "");
    EXPECT_EQ(sniff_image_ext("\xFF\xD8\xFF"), "jpg");
    EXPECT_EQ(sniff_image_ext("RIFF1234WEBP"), "webp");
    EXPECT_EQ(sniff_image_ext("RIFF1234WAVE"), "");
    EXPECT_EQ(sniff_image_ext("GIF89a"), "");
}

// The sides are read from the header, so a download that declares a huge picture is refused
// before its pixels are made.
TEST(BannerImages, DeclaredSizesAreReadBeforeDecoding) {
    EXPECT_EQ(declared_image_size(encode_image(filled(40, 20), "png")), std::pair(40, 20));
    EXPECT_EQ(declared_image_size(encode_image(filled(40, 20), "jpg")), std::pair(40, 20));
    // Builds just enough for the header reader: 12 bytes of RIFF header, 8 of chunk header and 14
    // of payload. The explicit length of 4 keeps the zero bytes, at which a plain literal would
    // end.
    auto webp = [](const char* chunk, std::string payload) {
        const std::string size("\x10\0\0\0", 4);
        std::string b = "RIFF" + size + "WEBP" + chunk + size;
        payload.resize(14, '\0');
        return b + payload;
    };
    // Lossless: 14 bits of width - 1, then 14 of height - 1.
    const uint32_t bits = 39 | 19 << 14;
    // The packed value is 0x4C027, stored low byte first after the 0x2f mark: 27 C0 04 00.
    EXPECT_EQ(declared_image_size(webp("VP8L", {'\x2f', char(bits & 0xFF), char(bits >> 8 & 0xFF),
                                                char(bits >> 16 & 0xFF), char(bits >> 24)})),
              std::pair(40, 20));
    // Lossy: three tag bytes, the start code 9d 01 2a, then both sides as 16-bit little-endian
    // values, without the minus 1.
    EXPECT_EQ(declared_image_size(webp("VP8 ", {0, 0, 0, '\x9d', 1, '\x2a', 40, 0, 20, 0})),
              std::pair(40, 20));
    // Extended: four bytes, then 24-bit sides minus 1, so 0x1387 = 4999 means 5000. The size is
    // reported although it exceeds 4096; refusing is left to texture_from_bytes.
    EXPECT_EQ(declared_image_size(webp("VP8X", {0, 0, 0, 0, '\x87', '\x13', 0, 19, 0, 0})),
              std::pair(5000, 20));

    std::string bomb = encode_image(filled(16, 16), "png");
    // A PNG holds its width at byte 16 and its height at 20, high byte first. Decoded, this
    // picture would take 20000 * 20000 * 4 bytes, or 1.6 GB.
    for (size_t i : {16u, 20u}) bomb.replace(i, 4, std::string("\0\0\x4e\x20", 4));  // 20000
    EXPECT_EQ(declared_image_size(bomb), std::pair(20000, 20000));
    EXPECT_FALSE(texture_from_bytes(bomb).has_value());
    for (const char* bad : {"\x89PNG\r\n\x1a\n", "\xFF\xD8\xFF\xD9", "GIF89a"})
        EXPECT_EQ(declared_image_size(bad), std::nullopt) << bad;
}

TEST(BannerImages, FileIds) {
    // Trimmed first, then one underscore per character, not per byte: "/", "é" and the blank make
    // three.
    EXPECT_EQ(sanitize_id("  spring sale/é 2026  "), "spring_sale___2026");
    EXPECT_EQ(sanitize_id("   "), "banner");
    EXPECT_EQ(sanitize_id(std::string(100, 'a')).size(), 64u);
    EXPECT_EQ(sanitize_id("../../etc"), "______etc");
    EXPECT_EQ(image_cache_path("a b", "png"), "banners/a_b.png");
}

TEST(BannerImages, AnIndexRecordIsReadFromTheCacheFolderOnly) {
    Platform platform = Platform::for_tests();
    Services services(platform);
    FakeSummaryRules rules;
    services.add_ref<SaveSummaryRules>(rules);
    services.emplace<SaveManager>(services);
    PromoBanner p(services, {}, nullptr);
    platform.data->write("banners/a.png", "cached");
    platform.data->write("secret.png", "not for banners");
    // Just the last part of a recorded path counts: "deep/down/a.png" reads banners/a.png, while
    // "../secret.png" leads to banners/secret.png, which does not exist, and not to the file
    // outside.
    platform.data->write(
        "banners/index.json",
        to_json_text(Json{{"a", {{"url", "https://x.y/a.png"}, {"file", "deep/down/a.png"}}},
                          {"s", {{"url", "https://x.y/s.png"}, {"file", "../secret.png"}}}}));
    Banner a;
    a.id = "a";
    a.image_url = "https://x.y/a.png";
    EXPECT_EQ(p._read_cached_image(a), "cached");
    a.image_url = "https://x.y/other.png";
    EXPECT_EQ(p._read_cached_image(a), std::nullopt) << "the address changed";
    Banner s;
    s.id = "s";
    s.image_url = "https://x.y/s.png";
    EXPECT_EQ(p._read_cached_image(s), std::nullopt);
}

}  // namespace
}  // namespace velk::test
