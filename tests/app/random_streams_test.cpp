// The run's random draws over the game's own start-up stay the same whatever the online and
// platform side drew in between: the banner rotation and the ids it makes up have streams of
// their own.
#include <gtest/gtest.h>

#include "app/app.h"
#include "engine/scene_tree.h"
#include "online/speedrun.h"
#include "platform/promo_banner.h"
#include "profile/save_manager.h"

using namespace velk;

namespace {

struct Draws {
    std::vector<uint64_t> run;
    int banners = 0;
    Json grants;
};

// A seeded session that draws from the run's source ten times; with `online`, a banner rotation
// is chosen from the cached feed and grants get their ids in between.
Draws session(uint64_t seed, bool online) {
    Platform platform = Platform::for_tests(nullptr, seed);
    platform.resources = std::make_unique<DirResources>(VELK_SOURCE_DIR);
    const Json feed = {{"banners",
                        {{{"id", "a"}, {"text", {{"en", "Hello a"}}}},
                         {{"id", "b"}, {"text", {{"en", "Hello b"}}}},
                         {{"id", "c"}, {"text", {{"en", "Hello c"}}}}}}};
    platform.data->write(
        banner_rules::CONFIG_CACHE_FILE,
        to_json_text(Json{{"fetched_at", platform.clock->unix_seconds()}, {"doc", feed}}));
    SceneTree tree;
    Services services(platform, &tree);
    create_services(services);
    services.get<SaveManager>().simulations_completed = 2;
    tree.step(0);
    Draws d;
    for (int i = 0; i < 10; ++i) {
        d.run.push_back(services.random().next_u64());
        if (!online) continue;
        if (i == 2) {
            PromoBanner& banner = services.get<PromoBanner>();
            banner.request_banner();
            d.banners = banner.count();
        }
        services.get<Speedrun>().add_grant("metacoins", 1);
    }
    if (auto text = platform.data->read(services.get<Speedrun>().grants_path()))
        d.grants = parse_json(*text).value.value_or(Json());
    services.clear();
    return d;
}

}  // namespace

TEST(RandomStreams, TheRunDrawsTheSameWithAndWithoutBannersAndIdsInBetween) {
    const Draws quiet = session(42, false);
    const Draws busy = session(42, true);
    ASSERT_EQ(busy.banners, 3) << "the rotation was chosen from the cached feed";
    ASSERT_EQ(busy.grants.size(), 10u) << "every grant got its id";
    EXPECT_EQ(busy.run, quiet.run);

    // The side streams are themselves seeded: the same seed makes the same ids.
    const Draws again = session(42, true);
    for (size_t i = 0; i < busy.grants.size(); ++i) {
        const std::string a = json_str(busy.grants[i], "id"), b = json_str(again.grants[i], "id");
        EXPECT_EQ(a.substr(a.rfind('_')), b.substr(b.rfind('_'))) << i;
    }
    EXPECT_NE(session(43, false).run, quiet.run);
}

TEST(RandomStreams, EachPurposeHasItsOwnStreamApartFromTheRunsSource) {
    Platform platform = Platform::for_tests(nullptr, 5);
    Services services(platform);
    Random& banners = services.random(RandomStream::BANNERS);
    Random& ids = services.random(RandomStream::IDS);
    EXPECT_EQ(&banners, &services.random(RandomStream::BANNERS)) << "one stream per purpose";
    EXPECT_NE(banners.seed(), ids.seed());
    EXPECT_NE(banners.seed(), services.random().seed());
    Random fresh(5);
    for (int i = 0; i < 5; ++i) {
        banners.next_u64();
        ids.next_u64();
    }
    for (int i = 0; i < 5; ++i) EXPECT_EQ(services.random().next_u64(), fresh.next_u64());
}
