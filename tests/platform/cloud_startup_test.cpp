// The start-up comparison of the cloud copy with the device's save, applying a copy, and the
// player's two choices, against the desktop game services.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "online/firebase.h"
#include "online/speedrun.h"
#include "platform/cloud_fixture.h"

namespace velk::test {
namespace {

// Answers are kept in lists and a count rather than as the last value, so a test can catch a check
// that answers twice.
struct StartupRun {
    std::vector<std::string> states;
    size_t conflicts = 0;
    std::vector<bool> loads;
};

// Starts the device (unless the test did) and its check; returns what the check answered.
StartupRun run_check(CloudDevice& d) {
    // A test that must script answers or add services calls start() itself first; the check then
    // runs on that same manager.
    PlayGamesManager& m = d.services.has<PlayGamesManager>() ? d.pgm() : d.start();
    StartupRun out;
    // Declared after the record it serves, so it is destroyed first: the handlers connected with
    // it hold references to that record.
    Lifetime life;
    m.startup_cloud_result.connect(life,
                                   [&](std::string s, CloudMeta) { out.states.push_back(s); });
    m.cloud_conflict_detected.connect(
        life, [&](SaveSummary, SaveSummary, std::string) { ++out.conflicts; });
    m.cloud_load_completed_signal.connect(life, [&](bool ok) { out.loads.push_back(ok); });
    // These frames let the sign-in finish before the check is asked.
    d.run(0.2);
    m.startup_cloud_check();
    // Stops at the first answer or after 60 s without one. The outcome is not asserted here, so
    // callers must check the number of states before they read the first.
    d.run_until([&] { return !out.states.empty(); }, 60.0);
    return out;
}

// Runs the full path from listing to verdict. The simulation count afterwards shows which save the
// device holds: a restore takes the copy's count, while a conflict leaves the device's 3 until the
// player chooses.
TEST(CloudStartup, DecisionOverTheWholeCheck) {
    const int64_t t0 = 1767225600;  // the test clock's start
    Json local = played_save(3, 2);
    struct Case {
        const char* name;
        bool local_played;
        std::optional<Json> cloud;  // none: no copy in the cloud
        int64_t progress_delta;     // cloud progress value minus the cloud copy's weight
        std::string state;
        size_t conflicts;
        int64_t sims_after;
        bool device_copy = false;  // the cloud holds this device's own save file
    };
    for (const Case& c : {
             Case{"no copy: empty listing, probe confirms", true, std::nullopt, 0, "none", 0, 3},
             Case{"unplayed device restores the copy", false, played_save(1), 0, "restore", 0, 1},
             Case{"copy ahead by weight", true, played_save(5, 2), 0, "conflict", 1, 3},
             Case{"copy behind", true, played_save(1, 2), 0, "ok", 0, 3},
             Case{"same content", true, Json::object(), 0, "ok", 0, 3, true},
             // The same progress over other contents: neither may replace the other unasked.
             Case{"equal progress, other content", true, local, 0, "conflict", 1, 3},
             // Its weight says behind, but it holds more pages than this device: the player
             // chooses instead of a later upload replacing it.
             Case{"diverged copy of lower weight", true, played_save(1, 0, 200), 0, "conflict", 1,
                  3},
         }) {
        SCOPED_TRACE(c.name);
        CloudDevice d;
        if (c.local_played) d.use_save(local);
        // Must come after the save is put on the device, since the same-content case copies the
        // file written there. The empty object in that case's row merely says that a copy exists.
        Json copy = c.device_copy ? *parse_json(*d.files().read(d.save().SAVE_PATH)).value
                                  : c.cloud.value_or(Json());
        // The progress stored with the copy is its own weight plus the case's delta, so the
        // listing alone can tell ahead from behind. The time is given in milliseconds, hence the
        // factor of 1000.
        if (c.cloud) d.put_cloud(copy, d.weight_of(copy) + c.progress_delta, t0 * 1000);
        StartupRun r = run_check(d);
        ASSERT_EQ(r.states.size(), 1u);
        EXPECT_EQ(r.states[0], c.state);
        EXPECT_EQ(r.conflicts, c.conflicts);
        EXPECT_EQ(d.save().simulations_completed, c.sims_after);
        // The check counts as done even when it ends in a conflict; the open choice is tracked
        // separately.
        EXPECT_TRUE(d.pgm().startup_check_done);
        EXPECT_EQ(d.pgm().has_pending_conflict(), c.conflicts == 1);
    }
}

// The device's folder, counting the reads of one file by the thread that made them.
class ReadCountingDir : public MemoryDataDir {
public:
    ReadCountingDir(Logger* log, std::string watched)
        : MemoryDataDir(log), watched_(std::move(watched)) {}
    std::optional<std::string> read(std::string_view name, size_t max_bytes) override {
        // The conditional yields one of the two counters itself, not a copy, so the increment
        // lands on the chosen one.
        if (name == watched_) ++(std::this_thread::get_id() == main_ ? on_main : elsewhere);
        return MemoryDataDir::read(name, max_bytes);
    }
    // Atomic because reads may come from a worker thread while the test's thread owns the object.
    std::atomic<int> on_main{0}, elsewhere{0};

private:
    std::string watched_;
    // Taken when the object is built, so it must be built on the thread that runs the frames, or
    // the two counts would swap meaning.
    std::thread::id main_ = std::this_thread::get_id();
};

// The check reads and parses the device's save off the frame: the frames read nothing of it,
// and the verdicts stay what they were.
TEST(CloudStartup, TheSaveIsReadAndParsedOffTheFrame) {
    struct Case {
        const char* name;
        Json cloud;
        std::string state;
        size_t conflicts;
    };
    for (const Case& c : {
             // Read for the decision, then again with the copy to compare contents.
             Case{"copy behind", played_save(1, 2), "ok", 0},
             // Read for the decision, then again to present the conflict.
             Case{"copy ahead", played_save(5, 2), "conflict", 1},
         }) {
        SCOPED_TRACE(c.name);
        CloudDevice d;
        d.use_save(played_save(3, 2));
        // The counting folder goes in after the device's save is set up, so that work is not
        // counted.
        auto counting = std::make_unique<ReadCountingDir>(d.platform.log.get(), d.save().SAVE_PATH);
        // Carries over the files already written, the save among them, before this folder replaces
        // the old one.
        counting->files = d.files().files;
        // The reference is taken before the move, because the pointer is empty afterwards while
        // the folder lives on in the platform.
        ReadCountingDir& dir = *counting;
        d.platform.data = std::move(counting);
        d.put_cloud(c.cloud, d.weight_of(c.cloud), 0);
        StartupRun r = run_check(d);
        ASSERT_EQ(r.states, std::vector<std::string>{c.state});
        EXPECT_EQ(r.conflicts, c.conflicts);
        EXPECT_EQ(dir.on_main, 0);
        // An exact count, so an extra read of the save fails the test as surely as a missing one.
        EXPECT_EQ(dir.elsewhere, 2);
        EXPECT_FALSE(d.pgm().is_reading_saves());
    }
}

// A listing that holds some other snapshot is proof enough that the save is absent. An empty
// listing is not: it is confirmed by a load, which is why this test counts the load requests.
TEST(CloudStartup, ListingWithoutTheSaveGivesNoneWithoutAProbe) {
    CloudDevice d;
    d.use_save(played_save(1));
    d.cloud().write(
        "other-game.snapshot.json",
        R"({"meta": {"unique_name": "other-game", "progress_value": 5}, "content": "x"})");
    StartupRun r = run_check(d);
    ASSERT_EQ(r.states.size(), 1u);
    EXPECT_EQ(r.states[0], "none");
    EXPECT_EQ(d.gs().requests(Req::Load), 0);
}

TEST(CloudStartup, EmptyListingThenAProbeWithoutMetadataDecidesOnZeroes) {
    CloudDevice d;  // unplayed
    Json cloud = played_save(4);
    // The content is itself JSON text stored as a string, and the "meta" member is left out on
    // purpose, so the listing comes back empty and the probe has to find the copy.
    d.cloud().write("velk-save-v1.snapshot.json",
                    to_json_text(Json{{"content", to_json_text(cloud)}}));
    StartupRun r = run_check(d);  // the listing skips a snapshot without metadata
    ASSERT_EQ(r.states.size(), 1u);
    EXPECT_EQ(r.states[0], "restore");
    // Zero progress does not stop an unplayed device from restoring, and the load is reported as a
    // success.
    EXPECT_EQ(r.loads, std::vector<bool>{true});
    EXPECT_TRUE(d.logged("\"progress_value\":0"));
}

TEST(CloudStartup, FailuresAnswerErrorAndTheNextCheckStartsOver) {
    struct Case {
        const char* name;
        Req request;
        Scripted answer;
        bool played;
        const char* reason;
    };
    // Whether the device has played picks the path: an unplayed one reads the copy to restore it,
    // a played one to present the conflict. The same unanswered load must therefore log two
    // different reasons.
    for (const Case& c : {
             Case{"listing never answers",
                  Req::List,
                  {Kind::Never},
                  true,
                  "métadonnées sans réponse"},
             Case{"restore read never answers",
                  Req::Load,
                  {Kind::Never},
                  false,
                  "restauration sans réponse"},
             Case{"conflict read never answers",
                  Req::Load,
                  {Kind::Never},
                  true,
                  "lecture du cloud sans réponse"},
             Case{"restore read finds nothing",
                  Req::Load,
                  {Kind::Refuse},
                  false,
                  "snapshot introuvable"},
         }) {
        SCOPED_TRACE(c.name);
        CloudDevice d;
        if (c.played) d.use_save(played_save(1));
        Json cloud = played_save(6);
        d.put_cloud(cloud, d.weight_of(cloud), 0);
        // Started here so the script can be set; the helper then finds the manager and does not
        // start a second one.
        d.start();
        d.gs().script(c.request, c.answer);
        StartupRun r = run_check(d);
        ASSERT_EQ(r.states.size(), 1u);
        EXPECT_EQ(r.states[0], "error");
        EXPECT_TRUE(d.pgm().startup_check_failed);
        EXPECT_FALSE(d.pgm().startup_check_done);
        EXPECT_TRUE(d.logged(c.reason));
        // A failed check leaves the device's save as it was: 1 simulation if played, 0 if not.
        EXPECT_EQ(d.save().simulations_completed, c.played ? 1 : 0);
        // The next call starts over and succeeds.
        Recorder<std::string, CloudMeta> again(d.pgm().startup_cloud_result);
        d.pgm().startup_cloud_check();
        ASSERT_TRUE(d.run_until([&] { return again.size() == 1; }, 30.0));
        // The expected verdict differs by case, a restore or a conflict, so the test asks just
        // that the failure does not stick.
        EXPECT_NE(std::get<0>(again.calls[0]), "error");
    }
}

// Here the verdict "ok" already stands from the listing, and the read merely adds detail. Its
// timeout is logged but must not turn the verdict into an error.
TEST(CloudStartup, ReadOfACopyThatStaysNeverFailsTheCheck) {
    // A copy behind this device, read for its account and its contents.
    CloudDevice d;
    d.use_save(played_save(4, 2));
    Json cloud = played_save(1, 2);
    d.put_cloud(cloud, d.weight_of(cloud), 0);
    d.start();
    d.gs().script(Req::Load, {Kind::Never});
    StartupRun r = run_check(d);
    ASSERT_EQ(r.states, std::vector<std::string>{"ok"});
    EXPECT_FALSE(d.pgm().startup_check_failed);
    EXPECT_TRUE(d.logged("Timeout peek (identity)"));
    // Unread, the copy is read again before an upload replaces it.
    EXPECT_FALSE(d.pgm()._cloud_checked);
    // The weight comes from the listing, so it is known even though the copy itself was never
    // read.
    EXPECT_EQ(d.pgm().known_cloud_weight, d.weight_of(cloud));
}

TEST(CloudStartup, ACopyReadAtStartUpRaisesTheWeeksTries) {
    // Tries used on another device (or before a reinstall) come back with the cloud copy.
    CloudDevice d;
    d.use_save(played_save(4, 2));
    d.start();
    auto& speedrun = d.services.emplace<Speedrun>(d.services);
    const std::string week = speedrun.current_week();
    // Starting from 0 proves that the 2 tries seen at the end came from the copy.
    ASSERT_EQ(speedrun.tries_used(week), 0);
    Json cloud = played_save(1, 2);
    // The ledger has to carry the current week's key to count for that week. The copy is behind,
    // so the verdict stays "ok" and the save is not replaced; the tries are merged all the same.
    cloud["speedrun_ledger"] = {{"tries", {{"week", week}, {"used", 2}, {"best", 12}}}};
    d.put_cloud(cloud, d.weight_of(cloud), 0);
    StartupRun r = run_check(d);
    ASSERT_EQ(r.states, std::vector<std::string>{"ok"});
    EXPECT_EQ(speedrun.tries_used(week), 2);
}

TEST(CloudStartup, CheckWaitsForAnOperationUnderWay) {
    CloudDevice d;
    d.use_save(played_save(2));
    PlayGamesManager& m = d.start();
    d.run(0.2);
    // Marks the cloud as already read, so the upload need not read it first.
    m._cloud_checked = true;
    Recorder<bool> saves(m.cloud_save_completed);
    Recorder<std::string, CloudMeta> result(m.startup_cloud_result);
    m.save_to_cloud();
    m.startup_cloud_check();
    EXPECT_TRUE(m.is_startup_check_running());
    // The check is accepted and reports itself running, but sends no listing until the upload has
    // answered.
    EXPECT_EQ(d.gs().requests(Req::List), 0);
    ASSERT_TRUE(d.run_until([&] { return result.size() == 1; }));
    EXPECT_EQ(saves.size(), 1u);
    EXPECT_EQ(std::get<0>(result.calls[0]), "ok");  // its own copy, just sent
}

// An unplayed device has nothing worth a backup, unlike the player's explicit choice of the cloud
// further down. Its run checkpoint belongs to the replaced save and has to go.
TEST(CloudStartup, RestoreWritesNoBackupAndDropsTheRunCheckpoint) {
    CloudDevice d;
    d.save().save_run(Json{{"tier", 4}});
    Json cloud = played_save(8, 1);
    // Set above the best tier reached, 20, so that limiting it to that value would show up as a
    // changed number.
    cloud["cloud_pvp_tier"] = 40;
    cloud["ascension_active"] = true;
    cloud["inactive_profile"] = played_save(1);
    cloud["best_tier_reached"] = 20;
    d.put_cloud(cloud, d.weight_of(cloud), 0);
    StartupRun r = run_check(d);
    ASSERT_EQ(r.states, std::vector<std::string>{"restore"});
    EXPECT_EQ(r.loads, std::vector<bool>{true});
    EXPECT_FALSE(d.files().exists("save_backup_before_cloud.json"));
    EXPECT_FALSE(d.save().has_run_save());
    EXPECT_EQ(d.save().simulations_completed, 8);
    EXPECT_TRUE(d.save().cloud_synced);
    // A league tier is not a run tier: the restore keeps it.
    EXPECT_EQ(d.save().cloud_pvp_tier, 40);
    // The restored content is remembered as uploaded, so it does not count as new content to send
    // back.
    EXPECT_EQ(d.pgm()._last_uploaded_hash, PlayGamesManager::_content_hash(cloud));
}

TEST(CloudStartup, RunStartedBeforeTheRestoreArrivesTurnsItIntoAChoice) {
    CloudDevice d;
    Json cloud = played_save(5);
    d.put_cloud(cloud, d.weight_of(cloud), 0);
    d.start();
    // The load takes 1 s, which leaves room to change the device between the decision and the
    // arrival of the copy.
    d.gs().script(Req::Load, {Kind::Normal, 1.0});
    d.run(0.2);
    Recorder<std::string, CloudMeta> result(d.pgm().startup_cloud_result);
    d.pgm().startup_cloud_check();
    d.run(0.5);                  // decided "restore", the copy still on its way
    d.save().has_played = true;  // the player started a run meanwhile
    ASSERT_TRUE(d.run_until([&] { return result.size() == 1; }));
    EXPECT_EQ(std::get<0>(result.calls[0]), "conflict");
    EXPECT_TRUE(d.pgm().has_pending_conflict());
    // The state is looked at again when the copy arrives; since the player has begun, nothing is
    // overwritten and the choice is theirs.
    EXPECT_EQ(d.save().simulations_completed, 0);
}

// Each test starts with a conflict already open: 2 simulations on the device against 6 in the
// cloud, with the copy read and held in memory. A failed assertion in the set-up keeps the test
// body from running.
class CloudChoice : public ::testing::Test {
protected:
    void SetUp() override {
        d.use_save(played_save(2, 1));
        cloud = played_save(6, 1);
        d.put_cloud(cloud, d.weight_of(cloud), 0, "Phone");
        StartupRun r = run_check(d);
        ASSERT_EQ(r.states, std::vector<std::string>{"conflict"});
        ASSERT_TRUE(m().has_pending_conflict());
    }
    PlayGamesManager& m() { return d.pgm(); }
    CloudDevice d;
    Json cloud;
};

TEST_F(CloudChoice, PendingConflictCarriesBothSummariesAndTheDevice) {
    Json p = m().pending_conflict();
    EXPECT_EQ(p["device"], "Phone");
    EXPECT_EQ(p["cloud"]["weight"], d.weight_of(cloud));
    EXPECT_EQ(p["local"]["normal"]["sims"], 2);
}

// The answer is there as soon as the call returns, with no frames run, because the copy was read
// during the check. The backup must hold the old count, 2, while the live save shows 6.
TEST_F(CloudChoice, KeepCloudBacksUpTheDeviceFirstThenApplies) {
    d.save().save_run(Json{{"tier", 2}});
    Recorder<bool> loads(m().cloud_load_completed_signal);
    m().apply_peeked_cloud();
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_TRUE(std::get<0>(loads.calls[0]));
    Json backup = *parse_json(*d.files().read("save_backup_before_cloud.json")).value;
    EXPECT_EQ(backup["simulations_completed"], 2);
    EXPECT_EQ(d.save().simulations_completed, 6);
    EXPECT_FALSE(d.save().has_run_save());
    EXPECT_FALSE(m().has_pending_conflict());
}

// Without a backup the device's save could not be brought back, so the choice is refused: the file
// stays the same to the byte and the player can choose again.
TEST_F(CloudChoice, KeepCloudWithoutABackupChangesNothingAndStaysPending) {
    const std::string before = *d.files().read(d.save().SAVE_PATH);
    d.files().fail_writes = true;
    Recorder<bool> loads(m().cloud_load_completed_signal);
    m().apply_peeked_cloud();
    // Writes are allowed again before the checks, so the failure covers the choice alone.
    d.files().fail_writes = false;
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_FALSE(std::get<0>(loads.calls[0]));
    EXPECT_EQ(*d.files().read(d.save().SAVE_PATH), before);
    EXPECT_EQ(d.save().simulations_completed, 2);
    EXPECT_TRUE(m().has_pending_conflict());
}

TEST_F(CloudChoice, KeepDeviceKeepsTheCloudCopyAsideThenUploadsOverIt) {
    Recorder<bool> saves(m().cloud_save_completed);
    m().keep_local_over_cloud();
    // Checked before any frame runs: the cloud copy is on disk before the upload can replace it.
    // The device's save weighs less, so the upload also needs a regression allowed, a permission
    // that lasts for this one upload.
    EXPECT_EQ(*d.files().read("cloud_backup_before_overwrite.json"), to_json_text(cloud));
    EXPECT_FALSE(m().has_pending_conflict());
    ASSERT_TRUE(d.run_until([&] { return saves.size() == 1; }));
    EXPECT_TRUE(std::get<0>(saves.calls[0]));
    EXPECT_EQ((*d.cloud_content())["simulations_completed"], 2);
    EXPECT_FALSE(m()._allow_regression);  // cleared by the successful upload
}

// The mirror of the refused cloud choice: if the cloud copy cannot be kept aside, no save request
// goes out, and the failure is answered at once.
TEST_F(CloudChoice, KeepDeviceWithoutTheCloudBackupUploadsNothing) {
    d.files().fail_writes = true;
    Recorder<bool> saves(m().cloud_save_completed);
    m().keep_local_over_cloud();
    d.files().fail_writes = false;
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_FALSE(std::get<0>(saves.calls[0]));
    EXPECT_TRUE(m().has_pending_conflict());
    EXPECT_EQ(d.gs().requests(Req::Save), 0);
}

TEST_F(CloudChoice, KeepDeviceNeverUploadsWhileTheAccountIsSwitching) {
    Firebase& fb = d.services.emplace<Firebase>(d.services, OnlineSettings{});  // offline
    // Stands for an account switch under way. The choice must hold its upload until this clears,
    // and the conflict stays pending meanwhile.
    fb._adopting = true;
    Recorder<bool> saves(m().cloud_save_completed);
    m().keep_local_over_cloud();
    d.run(20.0);
    EXPECT_EQ(d.gs().requests(Req::Save), 0);  // still waiting after 20 s
    EXPECT_TRUE(m().has_pending_conflict());
    fb._adopting = false;
    ASSERT_TRUE(d.run_until([&] { return saves.size() == 1; }));
    EXPECT_TRUE(std::get<0>(saves.calls[0]));

    // A switch that never ends: the choice gives up and stays pending.
    m()._awaiting_choice = true;
    // The first choice succeeded and closed the conflict, so the flag and the copy's text are set
    // by hand to open it again.
    m()._peeked_cloud_json = to_json_text(cloud);
    fb._adopting = true;
    m().keep_local_over_cloud();
    // Runs one second past the longest wait, so the limit is crossed whatever its value.
    d.run(PlayGamesManager::ADOPT_WAIT_MAX + 1.0);
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_FALSE(std::get<0>(saves.calls[1]));
    EXPECT_TRUE(m().has_pending_conflict());
    // Still the one request from the first choice; the abandoned one sent nothing.
    EXPECT_EQ(d.gs().requests(Req::Save), 1);
}

}  // namespace
}  // namespace velk::test
