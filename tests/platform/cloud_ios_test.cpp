// The iOS cloud copy over the file-backed key-value store: the upload, load and title-check
// verdicts, the first-launch restore, the event poll, the journal and the diagnostic.
#include <gtest/gtest.h>

#include <functional>

#include "engine/scene_tree.h"
#include "engine/services.h"
#include "platform/achievements.h"
#include "platform/dev_icloud_store.h"
#include "platform/play_games_manager.h"
#include "profile/save_manager.h"
#include "support/profile_env.h"
#include "support/temp_dir.h"

namespace velk::test {
namespace {

using PGM = PlayGamesManager;

// Runs the iOS side of `PlayGamesManager` over a `DevICloudStore` kept in a memory folder, with no
// Apple service involved. A device loads its save, `start` builds the manager on the store, and
// the test then plants a copy, calls an upload, load or title check, and compares the recorded
// signals, the journal and the files. Uploads and manual loads answer within the call, while a
// first-launch restore needs one more frame and outside changes wait for the two-second poll.
// Verdicts come from comparing the device's progress with the copy's, so the small numbers given
// to `played` decide most outcomes.
Json played(int64_t sims, int64_t purchases = 0, int64_t play = 100) {
    return {{"has_played", true},
            {"simulations_completed", sims},
            {"endergy_purchases", {{"end_a", purchases}}},
            {"play_seconds", play},
            {"speedrun_ledger", Json::object()}};
}

// One device with its own files, clock and save. Several can be built over the same folder, and
// each must be stepped by itself. The members are declared in the order the constructor needs
// them: the capture before the platform, the platform and tree before the services.
class IosDevice {
public:
    // `cloud`: the store's folder, shared by devices on one account.
    explicit IosDevice(MemoryDataDir& cloud)
        : platform(Platform::for_tests(capture)), services(platform, &tree) {
        services.add_ref<SaveSummaryRules>(rules);
        services.emplace<SaveManager>(services);
        cloud_ = &cloud;
    }
    // Clears the services while the rules, the tree and the recording vectors still exist, since
    // the manager's signals are connected to handlers that write into this object.
    ~IosDevice() { services.clear(); }

    PGM& start() {
        auto store = std::make_unique<DevICloudStore>(*cloud_);
        // Kept before the store is moved into the manager, which owns it from then on. The store
        // helpers below may be used only after `start`.
        store_ = store.get();
        auto& m = services.emplace<PGM>(services, nullptr, PGM::IosStore{std::move(store), false});
        // Connected once the manager is built, so a signal emitted during its construction would
        // not be recorded.
        m.cloud_save_completed.connect(life, [this](bool ok) { saves.push_back(ok); });
        m.cloud_load_completed_signal.connect(life, [this](bool ok) { loads.push_back(ok); });
        m.startup_cloud_result.connect(
            life, [this](std::string state, CloudMeta) { checks.push_back(state); });
        m.cloud_conflict_detected.connect(
            life,
            [this](SaveSummary, SaveSummary, std::string device) { conflicts.push_back(device); });
        m.cloud_remote_changed.connect(life, [this] { ++remote_changes; });
        return m;
    }
    // The device's save file, as found at start-up (`played`: launched with a save before).
    void use_save(const Json& obj, bool launched_with_save = true) {
        save()._atomic_write(save().SAVE_PATH, to_json_text(obj), true);
        save().load_data();
        // A launch date of 0 marks a first session. The saves built here carry no date of their
        // own, so at least 1 is set for a device that was launched with a save.
        save().launch_saved_at = launched_with_save ? std::max<int64_t>(save().saved_at, 1) : 0;
    }
    void put_store(const Json& obj) { put_store_text(to_json_text(obj)); }
    // The text goes in as it is, so a test can plant a copy that does not parse.
    void put_store_text(const std::string& text) {
        store_->set_key_values(Json{{"velk-save-v1", text}});
    }
    std::optional<Json> store_copy() {
        Json v = store_->get_key_value("velk-save-v1");
        // An absent key gives a value that is no string, which is how an empty store is told from
        // a copy.
        if (!v.is_string()) return std::nullopt;
        return parse_json(v.get<std::string>()).value;
    }
    void run(double seconds, double dt = 0.05) {
        // The small margin absorbs rounding in the summed steps, which could otherwise add a
        // frame. `run(0.05)` is exactly one frame.
        for (double t = 0; t < seconds - 1e-9; t += dt) {
            // The clock moves before the tree, so what runs in the frame sees the new time.
            clock().advance(dt);
            tree.step(dt);
        }
    }
    // Searches the manager's own iCloud journal, not the captured log, which `capture->contains`
    // covers.
    bool journaled(const std::string& needle) const {
        for (auto& l : pgm()._ios_log)
            if (l.find(needle) != std::string::npos) return true;
        return false;
    }
    PGM& pgm() const { return services.get<PGM>(); }
    SaveManager& save() { return services.get<SaveManager>(); }
    MemoryDataDir& files() { return static_cast<MemoryDataDir&>(*platform.data); }
    ManualClock& clock() { return static_cast<ManualClock&>(*platform.clock); }
    DevICloudStore& store() { return *store_; }

    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
    FakeSummaryRules rules;
    Platform platform;
    SceneTree tree;
    Services services;
    Lifetime life;
    std::vector<bool> saves, loads;
    std::vector<std::string> checks, conflicts;
    int remote_changes = 0;

private:
    MemoryDataDir* cloud_ = nullptr;
    DevICloudStore* store_ = nullptr;
};

TEST(IosCloud, StartsOnTheStoreAndAnswersLikeAPlatform) {
    MemoryDataDir cloud;
    IosDevice d(cloud);
    PGM& m = d.start();
    EXPECT_TRUE(m.uses_icloud());
    EXPECT_TRUE(m.has_cloud());
    EXPECT_TRUE(m.is_available());
    EXPECT_TRUE(d.capture->contains("[Cloud] iOS iCloud initialized"));
    EXPECT_TRUE(d.journaled("synchronize (initialisation) : OK"));
    std::vector<bool> answers;
    m.sign_in_result.connect(d.life, [&](bool ok) { answers.push_back(ok); });
    // The store has no account to ask about, yet callers still get their answer through the
    // signal, here looked for one frame later.
    m.sign_in();
    d.run(0.05);
    EXPECT_EQ(answers, std::vector<bool>{true});
}

// ---- Upload by verdict

struct UploadCase {
    const char* name;
    // The store's text made from the device's own save file; none: no copy.
    std::function<std::optional<std::string>(const Json& local)> store_text;
    // Set as if the player had chosen to keep the device's save over the copy.
    bool allow_regression;
    std::string status;
    // The one value sent by `cloud_save_completed`, and also what `cloud_synced` must hold
    // afterwards.
    bool answer;
    // Whether the store's text differs from what was planted; with nothing planted, whether there
    // is a text at all.
    bool replaced;
    // Whether the former text was set aside in a file before being overwritten.
    bool backup;
};

TEST(IosCloud, UploadByVerdict) {
    // Each copy starts as the device's own save with a few keys changed, so the verdict depends on
    // those keys alone.
    auto with = [](std::function<void(Json&)> change) {
        return [change](const Json& local) -> std::optional<std::string> {
            Json copy = local;
            change(copy);
            return to_json_text(copy);
        };
    };
    auto sims = [](int64_t n) { return [n](Json& c) { c["simulations_completed"] = n; }; };
    const std::vector<UploadCase> cases = {
        {"no copy", [](const Json&) { return std::nullopt; }, false, "ok", true, true, false},
        {"unreadable copy", [](const Json&) { return std::string("{not json"); }, false, "ok", true,
         true, true},
        {"copy behind", with(sims(1)), false, "ok", true, true, false},
        {"copy ahead", with(sims(3)), false, "conflict", false, false, false},
        {"diverged", with([](Json& c) {
             // One simulation more than the device but 10 s of play against its 100: ahead on one
             // measure and behind on the other, so neither side may win silently.
             c["simulations_completed"] = 3;
             c["play_seconds"] = 10;
         }),
         false, "conflict", false, false, false},
        {"ahead, device kept", with(sims(3)), true, "ok", true, true, true},
        {"same content but the volatile keys", with([](Json& c) {
             // These three keys change without any progress, so the upload is answered with
             // success and the store's text stays as it was.
             c["saved_at"] = 5;
             c["play_seconds"] = 7;
             c["cloud_synced"] = true;
         }),
         false, "same", true, false, false},
        // Equal progress over another content: neither is behind, so the player chooses, and
        // a copy replaced by that choice is kept aside first.
        {"equal progress, other content", with([](Json& c) { c["player_name"] = "Other"; }), false,
         "conflict", false, false, false},
        {"equal progress, device kept", with([](Json& c) { c["player_name"] = "Other"; }), true,
         "ok", true, true, true},
    };
    for (const auto& c : cases) {
        MemoryDataDir cloud;
        IosDevice d(cloud);
        d.use_save(played(2, 10));
        PGM& m = d.start();
        // Writes the save as the game does, with all its keys. The few keys given by `played`
        // would not match the text of an upload, and the case of equal content could not be built
        // from them.
        d.save().save_data();
        const Json local = *parse_json(*d.files().read(d.save().SAVE_PATH)).value;
        const std::optional<std::string> before = c.store_text(local);
        if (before) d.put_store_text(*before);
        // Set after `start` and just before the upload, on a new device for every case, so one
        // case's choice cannot reach the next.
        m._allow_regression = c.allow_regression;
        m.save_to_cloud();
        EXPECT_EQ(m.last_save_status, c.status) << c.name;
        EXPECT_EQ(d.saves, std::vector<bool>{c.answer}) << c.name;
        const Json now = d.store().get_key_value("velk-save-v1");
        // Without a planted copy, any text counts as a replacement; otherwise the text itself must
        // have changed.
        const bool replaced = now.is_string() && (!before || now.get<std::string>() != *before);
        EXPECT_EQ(replaced, c.replaced) << c.name;
        EXPECT_EQ(d.files().exists(PGM::CLOUD_BACKUP_BEFORE_OVERWRITE), c.backup) << c.name;
        if (c.backup) {
            // The backup is the raw former text, which also holds for the copy that could not be
            // parsed.
            EXPECT_EQ(d.files().read(PGM::CLOUD_BACKUP_BEFORE_OVERWRITE), before) << c.name;
        }
        EXPECT_EQ(d.conflicts.size(), c.status == "conflict" ? 1u : 0u) << c.name;
        EXPECT_EQ(d.save().cloud_synced, c.answer) << c.name;
        EXPECT_FALSE(m._busy) << c.name;
    }
}

TEST(IosCloud, AnOversizedSaveIsRefusedBeforeTheStoreIsRead) {
    MemoryDataDir cloud;
    IosDevice d(cloud);
    d.use_save(played(1));
    PGM& m = d.start();
    d.store().fail_sync = true;  // a read would journal its failed synchronisation
    // The padding alone is as long as the limit, so the keys and quotes around it push the text
    // over.
    d.save().dev_finish_snapshot = {{"pad", std::string(PGM::ICLOUD_MAX_BYTES, 'x')}};
    m.save_to_cloud();
    EXPECT_EQ(m.last_save_status, "error");
    EXPECT_EQ(d.saves, std::vector<bool>{false});
    EXPECT_TRUE(d.journaled("envoi refusé : save trop volumineuse ("));
    // With synchronisation set to fail, a read would have left this line; its absence shows that
    // the size is checked first.
    EXPECT_FALSE(d.journaled("synchronize (lecture)"));
    EXPECT_FALSE(d.store_copy().has_value());
}

TEST(IosCloud, AFailedSynchronisationFailsTheUploadButTheCheckStillCompares) {
    MemoryDataDir cloud;
    IosDevice d(cloud);
    d.use_save(played(2));
    PGM& m = d.start();
    d.store().fail_sync = true;
    // The store takes the text and reads it back correctly, but the synchronisation fails, and
    // that is enough for the upload to be reported as an error and the device to stay marked as
    // not synced.
    m.save_to_cloud();
    EXPECT_EQ(m.last_save_status, "error");
    EXPECT_TRUE(
        d.journaled("envoi ÉCHEC (clés refusées : 0, synchronize : échec simulé, relecture : OK)"));
    EXPECT_FALSE(d.save().cloud_synced);
    // Set by hand because the upload failed: on a device that has never synced, the title check
    // offers nothing, even for a copy that is ahead.
    d.save().cloud_synced = true;
    d.store().remote_write("velk-save-v1", to_json_text(played(4)));
    m.ios_title_check("accueil");
    EXPECT_EQ(m._ios_last_verdict, "cloud_ahead");
    EXPECT_EQ(d.checks, std::vector<std::string>{"conflict"});
}

// ---- Manual load

struct LoadCase {
    const char* name;
    std::optional<std::string> store_text;
    // The device has no played save, so it has nothing to lose to a copy that is behind.
    bool virgin;
    std::string status;
    // Also the value expected from `cloud_load_completed_signal`: a load that changes nothing
    // answers false, whatever its status.
    bool applied;
};

TEST(IosCloud, LoadByVerdict) {
    // Measured against a device with 2 simulations and 200 s of play. 3 simulations with 300 s are
    // ahead, the same 3 with 10 s diverge, and 1 with 100 s is behind.
    const std::vector<LoadCase> cases = {
        {"no copy", std::nullopt, false, "none", false},
        {"unreadable", std::string("[1,2"), false, "unreadable", false},
        {"ahead", to_json_text(played(3, 0, 300)), false, "ok", true},
        {"diverged", to_json_text(played(3, 0, 10)), false, "conflict", false},
        {"behind", to_json_text(played(1)), false, "not_newer", false},
        {"behind onto a virgin device", to_json_text(played(1)), true, "ok", true},
    };
    for (const auto& c : cases) {
        MemoryDataDir cloud;
        IosDevice d(cloud);
        d.use_save(c.virgin ? Json{{"has_played", false}} : played(2, 0, 200));
        // An earlier backup, planted to show that a new load moves it to the second file before
        // writing its own.
        d.files().write(PGM::BACKUP_BEFORE_CLOUD, "older backup");
        PGM& m = d.start();
        if (c.store_text) d.put_store_text(*c.store_text);
        m.load_from_cloud();
        EXPECT_EQ(m.last_load_status, c.status) << c.name;
        EXPECT_EQ(d.loads, std::vector<bool>{c.applied}) << c.name;
        // Unplayed only when the device was virgin and nothing was applied.
        EXPECT_EQ(d.save().has_played, !c.virgin || c.applied) << c.name;
        if (c.applied) {
            EXPECT_EQ(*d.files().read(PGM::BACKUP_BEFORE_CLOUD_PREV), "older backup") << c.name;
            EXPECT_TRUE(d.save().cloud_synced) << c.name;
        }
        EXPECT_EQ(d.conflicts.size(), c.status == "conflict" ? 1u : 0u) << c.name;
    }
}

// ---- Title check

TEST(IosCloud, FirstLaunchRestoresOnceThenOffersAChoice) {
    MemoryDataDir cloud;
    IosDevice d(cloud);
    // Both conditions of the silent restore: an unplayed save and a launch that found none.
    d.use_save(Json{{"has_played", false}}, false);
    PGM& m = d.start();
    d.put_store(played(2));
    m.ios_title_check("accueil");
    // The restore is put off to a later frame, and until then the check counts as running. That is
    // what turns away the second call below, so a single result is recorded.
    EXPECT_TRUE(m.is_startup_check_running());
    m.ios_title_check("accueil");  // a second check before the restore runs does nothing
    d.run(0.05);
    EXPECT_EQ(d.checks, std::vector<std::string>{"restore"});
    EXPECT_EQ(d.save().simulations_completed, 2);
    EXPECT_FALSE(d.files().exists(PGM::BACKUP_BEFORE_CLOUD))
        << "an unplayed device is not backed up";
    EXPECT_TRUE(d.journaled("accueil : appareil vierge (première session), restauration"));

    d.store().remote_write("velk-save-v1", to_json_text(played(5)));
    // The poll comes every 2 s, so 2.1 s contains one of them.
    d.run(2.1);  // the poll sees the change
    EXPECT_EQ(d.remote_changes, 1);
    m.ios_title_check("évènement");
    // The device has been played since the restore, so a copy that is further ahead becomes a
    // question and the 2 simulations stay until it is answered.
    EXPECT_EQ(d.checks, (std::vector<std::string>{"restore", "conflict"}));
    EXPECT_EQ(d.save().simulations_completed, 2);
}

TEST(IosCloud, FirstLaunchWithACopyOfWeightZeroOffersAChoice) {
    MemoryDataDir cloud;
    IosDevice d(cloud);
    d.use_save(Json{{"has_played", false}}, false);
    PGM& m = d.start();
    // Thirty purchases but no simulation and no played mark: the copy holds something although its
    // weight is 0. It is too doubtful to restore unasked, so the player chooses.
    Json pages_only = {{"endergy_purchases", {{"end_a", 30}}}, {"speedrun_ledger", Json::object()}};
    d.put_store(pages_only);
    m.ios_title_check("accueil");
    d.run(0.05);
    EXPECT_EQ(d.checks, std::vector<std::string>{"conflict"});
    EXPECT_FALSE(d.save().has_played);
}

TEST(IosCloud, ANeverSyncedDeviceIsOfferedNothingButCanLoad) {
    MemoryDataDir cloud;
    IosDevice d(cloud);
    // Launched with a played save and `cloud_synced` left false, which is what keeps the title
    // check from proposing anything.
    d.use_save(played(1));
    PGM& m = d.start();
    d.put_store(played(3));
    m.ios_title_check("accueil");
    EXPECT_EQ(d.checks, std::vector<std::string>{"ok"});
    EXPECT_TRUE(d.journaled("accueil : cloud_ahead, cloud jamais utilisé ici, rien proposé"));
    m.save_to_cloud();
    // The silence of the title check does not open the way to overwriting: an upload still
    // compares and stops at the copy that is ahead.
    EXPECT_EQ(m.last_save_status, "conflict");
    m.load_from_cloud();
    EXPECT_EQ(m.last_load_status, "ok");
    EXPECT_EQ(d.save().simulations_completed, 3);
}

TEST(IosCloud, AnOlderVersionsCopyIsLabelled) {
    MemoryDataDir cloud;
    IosDevice d(cloud);
    d.use_save(played(1));
    // Without this mark the check would propose nothing and no label would be sent.
    d.save().cloud_synced = true;
    PGM& m = d.start();
    Json old = played(3);
    // The missing ledger key is what marks a copy as coming from an older version; the label takes
    // the place of the device name in the conflict signal.
    old.erase("speedrun_ledger");
    d.put_store(old);
    m.ios_title_check("accueil");
    EXPECT_EQ(d.conflicts, std::vector<std::string>{"CLOUD_OLD_VERSION"});
    EXPECT_TRUE(d.journaled("accueil : cloud_ahead, choix du joueur (ancienne version du jeu)"));
    // A copy that is no longer ahead withdraws the pending choice.
    d.put_store(played(0, 0, 50));
    m.ios_title_check("évènement");
    EXPECT_FALSE(m.has_pending_conflict());
    EXPECT_TRUE(d.journaled("évènement : cloud_behind, conflit en attente retiré"));
}

TEST(IosCloud, TheCheckWaitsDuringASpeedrun) {
    MemoryDataDir cloud;
    IosDevice d(cloud);
    PGM& m = d.start();
    d.save().speedrun_active = true;
    m.ios_title_check("accueil");
    EXPECT_TRUE(d.checks.empty());
    // The check is put off, not answered: no result is sent and it stays undone, so a later call
    // can still compare.
    EXPECT_FALSE(m.startup_check_done);
    EXPECT_TRUE(d.journaled("accueil : Speedrun en cours, comparaison reportée"));
}

// ---- Events, journal, diagnostic, automatic upload

TEST(IosCloud, EventsAreJournaledOneLineEachAndAnnouncedOncePerPoll) {
    MemoryDataDir cloud;
    IosDevice d(cloud);
    PGM& m = d.start();
    d.store().push_raw_event({{"type", "key_value_changed"},
                              {"reason", "server"},
                              {"changed_values", {{"a", 1}, {"b", 2}}}});
    // No type and no reason: both are journaled as "?", and the event is still counted and
    // announced.
    d.store().push_raw_event({{"changed_values", Json::object()}});
    // Not an object, so it is dropped without a journal line or a count.
    d.store().push_raw_event("not a record");
    // Just past the first poll, which takes the three events together; the two readable ones give
    // a single announcement.
    d.run(2.05);
    EXPECT_EQ(d.remote_changes, 1);
    EXPECT_TRUE(d.journaled("évènement key_value_changed : server, clés [a, b]"));
    EXPECT_TRUE(d.journaled("évènement ? : ?, clés []"));
    EXPECT_EQ(m._ios_event_counts, (std::map<std::string, int>{{"?", 1}, {"server", 1}}));
    d.run(2.0);
    EXPECT_EQ(d.remote_changes, 1);
    // A return to the foreground synchronises and announces at once, without waiting for the poll
    // or needing an event.
    m.on_app_resumed();
    EXPECT_EQ(d.remote_changes, 2);
    EXPECT_TRUE(d.journaled("synchronize (retour au premier plan) : OK"));
}

TEST(IosCloud, TheJournalKeepsSixtyLinesAndIsReadBackOnce) {
    MemoryDataDir cloud;
    IosDevice d(cloud);
    std::string old;
    // Seventy entries, each followed by an empty line, to show that empty lines are not counted as
    // entries.
    for (int i = 0; i < 70; ++i) old += "2025-01-01 00:00:00 old " + std::to_string(i) + "\n\n";
    d.files().write(PGM::ICLOUD_JOURNAL, old);
    PGM& m = d.start();
    ASSERT_EQ(m._ios_log.size(), 60u);
    // The start adds one line of its own, which leaves room for 59 of the 70 old ones: entries 0
    // to 10 go and entry 11 becomes the first.
    EXPECT_EQ(m._ios_log[0], "2025-01-01 00:00:00 old 11");
    EXPECT_EQ(m._ios_log.back(), "2026-01-01 00:00:00 synchronize (initialisation) : OK");
    const std::string file = *d.files().read(PGM::ICLOUD_JOURNAL);
    // Sixty lines joined by 59 breaks, with none at the end, so reading the file back adds no
    // empty entry.
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 59);
    EXPECT_NE(file.back(), '\n');
}

TEST(IosCloud, DiagnosticReportsTheDeviceTheStoreAndTheJournal) {
    MemoryDataDir cloud;
    IosDevice d(cloud);
    // 3720 s is 62 minutes, printed below as "1 h 02".
    d.use_save(played(1, 0, 3720));
    PGM& m = d.start();
    // One simulation more than the device but 60 s of play against 3720, hence the verdict
    // `diverged` in the text.
    d.put_store(played(2, 0, 60));
    const std::string text = m.ios_diagnostic_text();
    EXPECT_EQ(text.substr(0, text.find('\n')),
              std::string("version : ") + VELK_VERSION + " | plugin : oui | synchro sûre : oui");
    EXPECT_NE(
        text.find("\ncloud_synced : non | première session : non | conflit en attente : non\n"),
        std::string::npos);
    EXPECT_NE(text.find("\nappareil : weight 101, jeu 1 h 02, Hell 0, sims 1, pages 1\n"),
              std::string::npos);
    EXPECT_NE(text.find("\niCloud : weight 201, jeu 0 h 01, Hell 0, sims 2, pages 1\n"
                        "verdict maintenant : diverged\n"),
              std::string::npos);
    EXPECT_NE(text.find("\névènements : aucun\n"), std::string::npos);
    EXPECT_NE(text.find("\ncopies de secours : appareil non, appareil préc. non, iCloud non\n"),
              std::string::npos);
    EXPECT_NE(text.find("\n\njournal :\n  2026-01-01 00:00:00 synchronize (initialisation) : OK"),
              std::string::npos);
    // A copy that is absent or unreadable has no summary and is shown as a dash.
    EXPECT_EQ(PGM::summary_text(std::nullopt), "-");
}

TEST(IosCloud, AutomaticUploadsStartAfterTheFirstSyncAndKeepTheirPace) {
    MemoryDataDir cloud;
    IosDevice d(cloud);
    d.use_save(played(1));
    PGM& m = d.start();
    m.auto_save_to_cloud();
    EXPECT_TRUE(d.capture->contains("[Cloud Auto] Skip: jamais synchronisé sur ce device"));
    EXPECT_FALSE(d.store_copy().has_value());
    // An upload asked for by the player is what opens the automatic ones, through the synced mark
    // it leaves.
    m.save_to_cloud();
    ASSERT_TRUE(d.save().cloud_synced);
    d.save().simulations_completed = 2;
    // Sent straight after the manual upload, so that one does not start the spacing; this
    // automatic one does.
    m.auto_save_to_cloud();
    EXPECT_EQ(json_int(*d.store_copy(), "simulations_completed"), 2);
    d.save().simulations_completed = 3;
    // Steps of a whole second keep the long wait cheap. At 299 s the upload is still held back,
    // and the 1.5 s that follow bring it to 300.5 s, past the limit.
    d.run(299.0, 1.0);
    m.auto_save_to_cloud();
    EXPECT_EQ(json_int(*d.store_copy(), "simulations_completed"), 2);
    d.run(1.5, 0.5);
    m.auto_save_to_cloud();
    EXPECT_EQ(json_int(*d.store_copy(), "simulations_completed"), 3);
}

TEST(IosCloud, TwoDevicesShareOneStoreFolder) {
    MemoryDataDir cloud;
    IosDevice a(cloud), b(cloud);
    a.use_save(played(3));
    b.use_save(Json{{"has_played", false}}, false);
    // The first device uploads before the second one starts, so the copy is there when the second
    // makes its first check.
    a.start().save_to_cloud();
    PGM& mb = b.start();
    mb.ios_title_check("accueil");
    // The restore runs on the second device's own frame; stepping the first would not move it.
    b.run(0.05);
    EXPECT_EQ(b.checks, std::vector<std::string>{"restore"});
    EXPECT_EQ(b.save().simulations_completed, 3);
}

TEST(IosCloud, AWriteByAnotherGameOnTheSharedFolderIsAnnouncedByThePoll) {
    MemoryDataDir cloud;
    IosDevice a(cloud), b(cloud);
    a.use_save(played(3));
    b.use_save(played(1));
    PGM& ma = a.start();
    PGM& mb = b.start();
    // Both stores must be watching before the upload, so that the writer can show it ignores its
    // own write and the other that it notices it.
    a.store().watch_outside_writes();
    b.store().watch_outside_writes();
    ma.save_to_cloud();
    a.run(2.1);
    EXPECT_EQ(a.remote_changes, 0) << "a game's own write is no outside change";
    // Each device has its own clock, so the time stepped on the first one did not bring this poll
    // any nearer.
    b.run(2.1);
    EXPECT_EQ(b.remote_changes, 1);
    EXPECT_TRUE(b.journaled("évènement key_value_changed : server, clés [velk-save-v1]"));
    b.run(2.0);
    EXPECT_EQ(b.remote_changes, 1) << "announced once";
    // The second device has not synced by itself, and the check would stay silent without this
    // mark.
    b.save().cloud_synced = true;
    mb.ios_title_check("évènement");
    EXPECT_EQ(b.checks, std::vector<std::string>{"conflict"});
}

TEST(IosCloud, TheSettingSelectsTheDesktopStandInsOverTheCloudFolder) {
    TempDir cloud_dir;
    MemoryDataDir unused;
    IosDevice d(unused);
    // Must be in place before the manager is built, which is when the setting chooses the store.
    // `start` is not used here, so neither the store helpers nor the recorded signals are
    // available.
    d.files().write("game_services.json",
                    to_json_text(Json{{"cloud_folder", cloud_dir.path()}, {"platform", "ios"}}));
    d.use_save(played(1));
    auto& m = d.services.emplace<PGM>(d.services);
    auto& ach = d.services.emplace<Achievements>(d.services);
    EXPECT_TRUE(m.uses_icloud());
    // The store stands in for the platform by the setting, which is a different thing from the
    // editor's double switched on by its flag.
    EXPECT_FALSE(m.dev_icloud_simulated());
    EXPECT_EQ(ach.platform_name(), "Game Center");
    m.save_to_cloud();
    EXPECT_EQ(m.last_save_status, "ok");
    // The upload lands in the real folder named by the setting, not in the memory folder given to
    // the device.
    EXPECT_TRUE(std::filesystem::exists(cloud_dir.file(DevICloudStore::STORE_FILE)));
}

TEST(IosCloud, TheEditorsDoubleIsSwitchedOnAndDrivenByTheDeveloperHooks) {
    MemoryDataDir unused;
    IosDevice d(unused);
    // Set before the manager is built, as the developer hooks belong to the editor's environment.
    d.platform.os.dev_environment = true;
    d.use_save(played(2));
    // Fills slot 1 with the 2 simulations that the hooks later send as another device's copy; slot
    // 2 stays empty for the refusal below.
    ASSERT_TRUE(d.save().dev_backup_slot(1));
    auto& m = d.services.emplace<PGM>(d.services, nullptr);
    ASSERT_FALSE(m.has_cloud());
    // With no double running, the hook answers with a message and changes nothing.
    EXPECT_EQ(m.dev_icloud_clear(), "iCloud simulé inactif");

    m.dev_set_icloud_sim(true);
    EXPECT_TRUE(d.files().exists(PGM::DEV_ICLOUD_FLAG));
    EXPECT_TRUE(m.dev_icloud_simulated());
    EXPECT_TRUE(m.uses_icloud());
    EXPECT_EQ(m.dev_icloud_remote_slot(2), "slot 2 vide");
    // The last argument sends the slot as the older version would have written it, hence without
    // the ledger key checked below.
    EXPECT_EQ(m.dev_icloud_remote_slot(1, 0.0, true), "slot 1 (version 1.5.5) envoyé");
    // The double keeps its store in the device's own data folder, so its content can be read as a
    // plain file.
    const Json store = *parse_json(*d.files().read(DevICloudStore::STORE_FILE)).value;
    const Json copy = PGM::_parse_dict(json_str(store, "velk-save-v1"));
    EXPECT_FALSE(copy.contains("speedrun_ledger"));
    EXPECT_EQ(json_int(copy, "simulations_completed"), 2);
    // The write is delayed by 3 s, so it falls between the polls at 2 s and 4 s.
    EXPECT_EQ(m.dev_icloud_remote_slot(1, 3.0), "slot 1 envoyé dans 3 s");
    EXPECT_EQ(m.dev_icloud_event("account"), "évènement account envoyé");
    m.dev_set_icloud_fail_sync(true);
    EXPECT_TRUE(m.dev_icloud_fail_sync());
    EXPECT_TRUE(d.journaled("[dev] synchronize en échec : oui"));
    d.run(4.1);  // polled at 2 s and 4 s; the delayed write came at 3 s
    // One for the copy sent at once and one for the delayed copy, counted even though
    // synchronisation is set to fail.
    EXPECT_EQ(m._ios_event_counts["server"], 2);
    EXPECT_EQ(m._ios_event_counts["account"], 1);
    EXPECT_EQ(m.dev_icloud_clear(), "iCloud vidé");

    m.dev_set_icloud_sim(false);
    // Switching off also removes the flag file, so the choice holds for the next start.
    EXPECT_FALSE(d.files().exists(PGM::DEV_ICLOUD_FLAG));
    EXPECT_FALSE(m.has_cloud());
    EXPECT_TRUE(d.journaled("iCloud simulé coupé (éditeur)"));
    // The next start finds the flag gone; with it, the double starts as the store.
    d.files().write(PGM::DEV_ICLOUD_FLAG, "1");
    // Built without a store argument, so the flag file just written is what brings the double
    // back.
    auto& again = d.services.emplace<PGM>(d.services);
    EXPECT_TRUE(again.dev_icloud_simulated());
    EXPECT_NE(again.ios_diagnostic_text().find("plugin : simulé (éditeur)"), std::string::npos);
}

}  // namespace
}  // namespace velk::test
