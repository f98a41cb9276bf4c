// Two game folders sharing one cloud folder through the desktop game services, as two devices
// on one account.
#include <gtest/gtest.h>

#include "platform/cloud_fixture.h"
#include "support/temp_dir.h"

namespace velk::test {
namespace {

// A device whose game services come from its settings file, pointed at `cloud_folder`.
PlayGamesManager& start_from_settings(CloudDevice& d, const std::string& cloud_folder,
                                      const std::string& name) {
    d.files().write(DesktopGameServices::SETTINGS_FILE,
                    to_json_text(Json{{"cloud_folder", cloud_folder}, {"device_name", name}}));
    auto& m = d.services.emplace<PlayGamesManager>(d.services);
    d.run(0.2);
    return m;
}

std::string settle_check(CloudDevice& d) {
    Recorder<std::string, CloudMeta> result(d.pgm().startup_cloud_result);
    d.pgm().startup_cloud_check();
    d.run_until([&] { return result.size() == 1; });
    return result.size() == 1 ? std::get<0>(result.calls[0]) : "";
}

TEST(TwoDevices, WithoutACloudFolderThereIsNoPlatform) {
    CloudDevice d;
    auto& m = d.services.emplace<PlayGamesManager>(d.services);
    EXPECT_FALSE(m.has_cloud());
    d.files().write(DesktopGameServices::SETTINGS_FILE, "{not json");
    auto& again = d.services.emplace<PlayGamesManager>(d.services);
    EXPECT_FALSE(again.has_cloud());
}

TEST(TwoDevices, ProgressOfTheFirstReachesTheSecondAndADivergedPairAsks) {
    TempDir cloud;
    CloudDevice first, second, third;

    first.use_save(played_save(3, 2));
    PlayGamesManager& a = start_from_settings(first, cloud.path(), "Phone A");
    ASSERT_TRUE(a.has_cloud());
    EXPECT_EQ(settle_check(first), "none");
    a.auto_save_to_cloud();
    first.run_until([&] { return !a._busy; });
    EXPECT_EQ(a.known_cloud_weight, first.weight_of(first.save().save_object()));

    // An unplayed second device takes the first one's progress at start-up.
    start_from_settings(second, cloud.path(), "Phone B");
    EXPECT_EQ(settle_check(second), "restore");
    EXPECT_EQ(second.save().simulations_completed, 3);
    EXPECT_EQ(second.save().collected_equipment_ids.size(), 2u);

    // A third device that went its own way: more pages, fewer simulations. It asks, and the
    // cloud copy stays as the first device left it until the player chooses.
    third.use_save(played_save(1, 0, 300));
    PlayGamesManager& c = start_from_settings(third, cloud.path(), "Tablet");
    Recorder<SaveSummary, SaveSummary, std::string> conflicts(c.cloud_conflict_detected);
    EXPECT_EQ(settle_check(third), "conflict");
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(std::get<2>(conflicts.calls[0]), "Phone A");
    third.save().gold += 1;
    c.auto_save_to_cloud(true);
    third.run(1.0);
    auto sent = parse_json(
        *FsDataDir(cloud.path(), third.services.log()).read("velk-save-v1.snapshot.json"));
    auto content = parse_json(json_str(*sent.value, "content"));
    EXPECT_EQ((*content.value)["simulations_completed"], 3);
    EXPECT_EQ(third.save().simulations_completed, 1);
}

TEST(TwoDevices, ARunningDeviceAsksBeforeReplacingWhatTheOtherSentMeanwhile) {
    TempDir cloud;
    CloudDevice first, second;
    first.use_save(played_save(3, 2));
    second.use_save(played_save(1, 0, 300));  // its own way: more pages, fewer simulations
    PlayGamesManager& a = start_from_settings(first, cloud.path(), "Phone A");
    PlayGamesManager& b = start_from_settings(second, cloud.path(), "Phone B");
    EXPECT_EQ(settle_check(first), "none");
    EXPECT_EQ(settle_check(second), "none");

    a.auto_save_to_cloud(true);
    first.run_until([&] { return !a._busy; });
    auto stored = [&] {
        auto text =
            FsDataDir(cloud.path(), first.services.log()).read("velk-save-v1.snapshot.json");
        return text ? *parse_json(*text).value : Json();
    };
    const Json sent = stored();
    ASSERT_TRUE(sent.is_object());

    // The second device never saw that copy: its uploads end in a question, not a replacement.
    Recorder<SaveSummary, SaveSummary, std::string> conflicts(b.cloud_conflict_detected);
    for (int i = 0; i < 2 && conflicts.size() == 0; ++i) {
        b.auto_save_to_cloud(true);
        second.run_until([&] { return !b._busy; });
    }
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(std::get<2>(conflicts.calls[0]), "Phone A");
    EXPECT_TRUE(b.has_pending_conflict());
    EXPECT_EQ(stored(), sent);
}

}  // namespace
}  // namespace velk::test
