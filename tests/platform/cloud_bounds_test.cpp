// The cloud copy's texts and its metadata's are held to the profile's bounds: through the
// start-up check, its conflict and the hub's conflict dialog, a text past its bound is not
// kept, shown, logged whole nor saved.
#include <gtest/gtest.h>

#include <fstream>

#include "hub/cloud_conflict_dialog.h"
#include "hub/hub_fixture.h"
#include "platform/cloud_fixture.h"
#include "profile/text_bound_cases.h"
#include "support/temp_dir.h"

namespace velk::test {
namespace {

// The longest line the logger writes: 1 KiB.
constexpr size_t MAX_LOG_LINE = 1024;

using PGM = PlayGamesManager;

// The snapshot file of the cloud folder: `copy` with its metadata, `meta` over the defaults.
std::string snapshot_file(const Json& copy, int64_t progress, const Json& meta = Json::object()) {
    Json m = {{"unique_name", PGM::SAVE_FILE_NAME},
              {"progress_value", progress},
              {"last_modified_ms", 1767225600000},
              {"played_time_ms", 0},
              {"device_name", "Phone A"},
              {"description", PGM::SAVE_DESCRIPTION}};
    m.update(meta);
    return to_json_text(Json{{"meta", m}, {"content", to_json_text(copy)}});
}

struct Check {
    std::vector<std::string> states;
    std::vector<std::string> devices;  // of each conflict
    std::vector<CloudMeta> metas;
};

// The device (two simulations) checks a copy of five: a conflict.
Check check_copy(CloudDevice& d, const Json& copy, const Json& meta = Json::object()) {
    d.use_save(played_save(2));
    PGM& m = d.start();
    d.cloud().write("velk-save-v1.snapshot.json", snapshot_file(copy, d.weight_of(copy), meta));
    Check out;
    Lifetime life;
    m.startup_cloud_result.connect(life, [&](std::string s, CloudMeta meta) {
        out.states.push_back(s);
        out.metas.push_back(meta);
    });
    m.cloud_conflict_detected.connect(
        life, [&](SaveSummary, SaveSummary, std::string device) { out.devices.push_back(device); });
    d.run(0.2);
    m.startup_cloud_check();
    d.run_until([&] { return !out.states.empty(); }, 60.0);
    return out;
}

void expect_short_log_lines(const CaptureSink& capture) {
    for (const std::string& line : capture.lines)
        ASSERT_LE(line.size(), MAX_LOG_LINE) << line.substr(0, 120);
}

// One text of the copy, `bytes` long, through the check to its conflict: kept for the choice
// when it is no longer than `c.bytes`, never in the summaries, never logged whole.
void check_copy_text(const TextBoundCase& c, size_t bytes) {
    const bool kept = bytes <= c.bytes;
    SCOPED_TRACE(std::string(c.key) + " " + c.what + ", " + std::to_string(bytes) +
                 " bytes for " + std::to_string(c.bytes));
    const std::string t(bytes, 'x');
    Json copy = played_save(5);
    copy[c.key] = c.stored(t);
    CloudDevice d;
    const Check r = check_copy(d, copy);
    ASSERT_EQ(r.states, std::vector<std::string>{"conflict"});
    const std::string& held = d.pgm()._peeked_cloud_json;
    EXPECT_EQ(written_holds(held, t), kept);
    EXPECT_EQ(json_int(*parse_json(held).value, "simulations_completed"), 5);
    EXPECT_EQ(to_json_text(d.pgm().pending_conflict()).find(t), std::string::npos)
        << "the summaries carry no text";
    if (!kept) {
        EXPECT_LE(held.size(), size_t{64} << 10);
    }
    expect_short_log_lines(*d.capture);
}

// Every text of the copy, as every text of the profile: kept through the conflict (what the
// choice would apply) at its bound, gone one byte past it.
TEST(CloudBounds, EveryTextOfTheCopyIsKeptAtItsBoundAndGonePastIt) {
    for (const TextBoundCase& c : text_bound_cases())
        for (const size_t bytes : {c.bytes, c.bytes + 1}) check_copy_text(c, bytes);
}

// And at ten megabytes: what the choice would apply stays a few kilobytes.
TEST(CloudBounds, EveryTextOfTheCopyAtTenMegabytesIsGone) {
    for (const TextBoundCase& c : text_bound_cases()) check_copy_text(c, size_t{10} << 20);
}

// The metadata's texts: the device's name shown with the conflict and the description that
// carries the account id.
TEST(CloudBounds, TheMetadataTextsAreKeptAtTheirBoundsAndMissingPastThem) {
    const std::string tag = std::string(PGM::SAVE_DESCRIPTION) + std::string(PGM::DESC_UID_TAG);
    struct Case {
        const char* name;
        size_t bytes;
        std::function<Json(const std::string&)> meta;
        std::function<std::string(const Check&, CloudDevice&)> read;
    };
    const Case cases[] = {
        {"device name", CloudMeta::DEVICE_NAME_MAX,
         [](const std::string& t) { return Json{{"device_name", t}}; },
         [](const Check& r, CloudDevice& d) {
             EXPECT_EQ(r.metas[0].device_name, json_str(d.pgm().pending_conflict(), "device"));
             return r.devices.empty() ? std::string("-") : r.devices[0];
         }},
        {"description", CloudMeta::DESCRIPTION_MAX - tag.size(),
         [&](const std::string& t) { return Json{{"description", tag + t}}; },
         [&](const Check& r, CloudDevice&) {
             const std::string& desc = r.metas[0].description;
             return desc.empty() ? desc : PGM::desc_uid(desc);
         }},
    };
    for (const Case& c : cases) {
        for (const bool kept : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (kept ? " at its bound" : " past it"));
            const std::string t(kept ? c.bytes : c.bytes + 1, 'x');
            CloudDevice d;
            const Check r = check_copy(d, played_save(5), c.meta(t));
            ASSERT_EQ(r.states, std::vector<std::string>{"conflict"});
            ASSERT_EQ(r.devices.size(), 1u);
            EXPECT_EQ(c.read(r, d), kept ? t : "");
        }
    }
}

// Ten megabytes in a text of the metadata or of the copy, met at the start by the hub: its
// conflict dialog shows no more than a name, no log line is longer than its bound, and keeping
// the cloud copy leaves saves of a few kilobytes.
TEST(CloudBounds, AHugeTextOfTheCopyOrItsMetadataReachesNoDialogLogNorSave) {
    const std::string huge(10 << 20, 'x');
    struct Case {
        const char* name;
        std::function<void(Json& copy, Json& meta)> put;
    };
    const Case cases[] = {
        {"device name", [&](Json&, Json& meta) { meta["device_name"] = huge; }},
        {"description",
         [&](Json&, Json& meta) {
             meta["description"] = std::string(PGM::SAVE_DESCRIPTION) +
                                   std::string(PGM::DESC_UID_TAG) + huge;
         }},
        {"player name", [&](Json& copy, Json&) { copy["player_name"] = huge; }},
        {"account id", [&](Json& copy, Json&) { copy["firebase_user_id"] = huge; }},
        {"refresh token", [&](Json& copy, Json&) { copy["firebase_refresh_token"] = huge; }},
        {"an upgrade's id", [&](Json& copy, Json&) { copy["endergy_purchases"][huge] = 3; }},
        {"a record's value",
         [&](Json& copy, Json&) { copy["yesterday_pool_data"] = {{"results", huge}}; }},
        {"a key of the ledger", [&](Json& copy, Json&) { copy["speedrun_ledger"][huge] = 1; }},
        {"the other profile's date",
         [&](Json& copy, Json&) { copy["inactive_profile"] = {{"daily_best_date", huge}}; }},
        {"a key of no field", [&](Json& copy, Json&) { copy["an_older_key"] = huge; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir cloud;
        Json copy = played_save(5, 3);
        copy["player_name"] = "Alpha";
        Json meta = Json::object();
        c.put(copy, meta);
        {
            std::ofstream(cloud.file("velk-save-v1.snapshot.json"), std::ios::binary)
                << snapshot_file(copy, 5000, meta);
        }
        HubEnv env(7, "{}",
                   {{DesktopGameServices::SETTINGS_FILE,
                     to_json_text(Json{{"cloud_folder", cloud.path()}, {"device_name", "B"}})}});
        SaveManager& save = env.save();
        save.simulations_completed = 2;
        save.has_played = true;
        save.save_data();
        save.flush();
        HubScreen& hub = env.open();
        env.run_for(4.0);
        Popup* popup = hub.popup();
        ASSERT_NE(popup, nullptr);
        auto* dialog = dynamic_cast<CloudConflictDialog*>(popup->find_child("CloudConflictDialog"));
        ASSERT_NE(dialog, nullptr);
        if (auto* device = dynamic_cast<Label*>(dialog->find_child("Device"))) {
            EXPECT_LE(device->text.size(), CloudMeta::DEVICE_NAME_MAX);
        }
        EXPECT_LE(env.services->get<PlayGamesManager>()._peeked_cloud_json.size(),
                  size_t{64} << 10);
        expect_short_log_lines(*env.capture);

        dialog->keep_cloud_button()->press();
        env.run_for(1.0);
        EXPECT_EQ(save.simulations_completed, 5) << "the copy is applied";
        EXPECT_EQ(save.player_name, c.name == std::string_view("player name") ? "" : "Alpha");
        save.save_data();
        save.flush();
        auto& files = static_cast<MemoryDataDir&>(*env.platform.data).files;
        for (const auto& [name, file] : files)
            EXPECT_LE(file.data.size(), size_t{64} << 10) << name;
        expect_short_log_lines(*env.capture);
    }
}

}  // namespace
}  // namespace velk::test
