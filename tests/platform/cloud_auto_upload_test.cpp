// The automatic upload: its chain of skip rules, the spacing, pause and focus triggers, the
// foreground refresh, and the copy of another device that is read before it is replaced.
#include <gtest/gtest.h>

#include "online/firebase.h"
#include "platform/cloud_fixture.h"

namespace velk::test {
namespace {

// Drives the automatic upload of `PlayGamesManager` against the desktop game services and judges
// it by counting the Save requests that reach them. SetUp leaves a played device with its start-up
// check done and an empty cloud, so a test breaks one condition at a time from a state where an
// upload would go through. Tests change `gold` before an upload they expect, since content that
// was already sent is skipped whatever the other rules say. Cloud copies of other devices come in
// through `put_cloud`, and time passes only when a test steps it.
class AutoUpload : public ::testing::Test {
protected:
    void SetUp() override {
        d.use_save(played_save(2, 1));
        d.start_checked();  // no copy in the cloud
        ASSERT_TRUE(m().startup_check_done);
    }
    PlayGamesManager& m() { return d.pgm(); }
    // Calls the upload and lets it finish; true when something was sent.
    bool auto_upload(bool force = false) {
        // Counts requests, not successes: an upload the services refuse still makes this return
        // true.
        const int before = d.gs().requests(Req::Save);
        m().auto_save_to_cloud(force);
        // After a skipped call `_busy` is already false, so the wait ends without stepping the
        // clock and the spacing under test is not disturbed.
        d.run_until([&] { return !m()._busy; });
        return d.gs().requests(Req::Save) > before;
    }
    CloudDevice d;
};

TEST_F(AutoUpload, EverySkipRuleHoldsForcedOrNot) {
    Firebase& fb = d.services.emplace<Firebase>(d.services, OnlineSettings{});  // offline
    struct Case {
        const char* name;
        std::function<void()> set, reset;
        const char* log;  // "" for a silent skip
    };
    // The reset writes the opposite of `v` instead of the value found, so a flag must start at
    // `!v` or the cases after it would run with a changed device.
    auto flag = [](bool& f, bool v) {
        return std::pair<std::function<void()>, std::function<void()>>{[&f, v] { f = v; },
                                                                       [&f, v] { f = !v; }};
    };
    std::vector<Case> cases;
    auto add = [&](const char* name, std::pair<std::function<void()>, std::function<void()>> p,
                   const char* log) {
        cases.push_back({name, p.first, p.second, log});
    };
    add("speedrun profile live", flag(d.save().speedrun_active, true), "");
    add("account switch", flag(fb._adopting, true), "bascule de compte en cours");
    add("not signed in", flag(m().is_authenticated, false), "");
    add("operation under way", flag(m()._busy, true), "");
    add("virgin save", flag(d.save().has_played, false), "save vierge");
    add("start-up check not done", flag(m().startup_check_done, false),
        "vérification de lancement pas terminée");
    add("choice pending", flag(m()._awaiting_choice, true), "conflit attend le choix");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the lines of the case before, which could otherwise satisfy or spoil this one's
        // log check.
        d.capture->lines.clear();
        c.set();
        const int before = d.gs().requests(Req::Save);
        m().auto_save_to_cloud(true);
        m().auto_save_to_cloud(false);
        // A fixed second instead of the `auto_upload` helper: the case that holds `_busy` true by
        // hand would keep the helper waiting to its limit.
        d.run(1.0);
        EXPECT_EQ(d.gs().requests(Req::Save), before);
        if (*c.log)
            EXPECT_TRUE(d.logged(c.log));
        else
            EXPECT_EQ(d.capture->text().find("[Cloud Auto]"), std::string::npos);
        c.reset();
    }
    // Unforced on purpose: it also shows that the skipped calls above did not start the spacing.
    EXPECT_TRUE(auto_upload());  // with every rule lifted, it sends
}

TEST_F(AutoUpload, SpacingOfThreeHundredSecondsThatOnlyForceLifts) {
    EXPECT_TRUE(auto_upload());  // the first call is not held back
    // New content, so that the refusal below can come from the spacing alone.
    d.save().gold += 10;
    d.run(100.0);
    EXPECT_FALSE(auto_upload());  // a run end 100 s later
    EXPECT_TRUE(auto_upload(true));
    d.save().gold += 10;
    d.run(200.0);
    // 300 s after the first upload but 200 s after the forced one: the refusal shows that a forced
    // upload restarts the spacing. The next 100 s complete it.
    EXPECT_FALSE(auto_upload());
    d.run(100.0);
    EXPECT_TRUE(auto_upload());
}

TEST_F(AutoUpload, TimerUploadsEveryFiveMinutesWhenTheContentChanged) {
    // No call is made here; the upload comes from the manager's own timer while the frames are
    // stepped.
    d.run(PlayGamesManager::AUTO_SAVE_COOLDOWN + 1.0);
    EXPECT_EQ(d.gs().requests(Req::Save), 1);
    d.save().gold += 1;
    d.run(PlayGamesManager::AUTO_SAVE_COOLDOWN);
    EXPECT_EQ(d.gs().requests(Req::Save), 2);
    d.run(PlayGamesManager::AUTO_SAVE_COOLDOWN);  // nothing new
    EXPECT_EQ(d.gs().requests(Req::Save), 2);
    EXPECT_TRUE(d.logged("rien de nouveau depuis le dernier envoi"));
}

TEST_F(AutoUpload, VolatileKeysAloneAreNothingNew) {
    ASSERT_TRUE(auto_upload());
    d.save().play_seconds += 50;
    d.save().cloud_synced = !d.save().cloud_synced;
    d.clock().advance(30);  // a new saved_at
    // Forced, so the spacing cannot be what holds it back; play time, the synced flag and the save
    // date are left out of the comparison.
    EXPECT_FALSE(auto_upload(true));
    EXPECT_TRUE(d.logged("rien de nouveau"));
}

TEST_F(AutoUpload, RegressionGuardAndTheKeepDeviceChoice) {
    const int64_t local = d.weight_of(d.save().save_object());
    struct Case {
        int64_t known;
        bool allow;
        bool sent;
    };
    // A known weight of 0 holds nothing back; one point above the device's own weight refuses the
    // upload, and the same gap passes once the regression is allowed. The gold added each time
    // makes the content new without raising the weight.
    for (const Case& c :
         {Case{0, false, true}, Case{local + 1, false, false}, Case{local + 1, true, true}}) {
        SCOPED_TRACE(c.known);
        d.save().gold += 1;
        m().known_cloud_weight = c.known;
        m()._allow_regression = c.allow;
        EXPECT_EQ(auto_upload(true), c.sent);
    }
}

TEST_F(AutoUpload, FailedUploadIsSentAgainByTheNextForcedCall) {
    d.gs().script(Req::Save, {Kind::Refuse});
    EXPECT_TRUE(auto_upload());
    // -1 means that no content is recorded as sent. The refused upload must leave it so, or the
    // unchanged save would be skipped as nothing new on the next call.
    EXPECT_EQ(m()._last_uploaded_hash, -1);
    EXPECT_TRUE(auto_upload(true));
    EXPECT_NE(m()._last_uploaded_hash, -1);
}

TEST_F(AutoUpload, PauseAndFocusLossForceAnUploadOnlyOnAPlayedSaveAndFocusRefreshes) {
    Signal<bool> paused, focus;  // as the app's window reports them
    m().follow_app_events(paused, focus);
    ASSERT_TRUE(auto_upload());
    d.save().gold += 1;
    // Comes right after an upload, well inside the spacing, so it passes only because the pause
    // forces it.
    paused.emit(true);
    d.run_until([&] { return !m()._busy; });
    EXPECT_EQ(d.gs().requests(Req::Save), 2);
    EXPECT_TRUE(d.logged("[Cloud Auto] Application en pause : sauvegarde forcée"));
    d.save().gold += 1;
    focus.emit(false);
    d.run_until([&] { return !m()._busy; });
    EXPECT_EQ(d.gs().requests(Req::Save), 3);
    EXPECT_TRUE(d.logged("[Cloud Auto] Application hors focus : sauvegarde forcée"));
    // The gold changes as well, which leaves the unplayed save as the one reason for sending
    // nothing.
    d.save().has_played = false;
    d.save().gold += 1;
    paused.emit(true);
    d.run(1.0);
    EXPECT_EQ(d.gs().requests(Req::Save), 3);

    const int lists = d.gs().requests(Req::List);
    // Coming back asks for the list of copies even though the save is still marked unplayed.
    focus.emit(true);
    d.run_until([&] { return !m()._busy; });
    EXPECT_EQ(d.gs().requests(Req::List), lists + 1);
    EXPECT_TRUE(d.logged("Retour au premier plan"));
}

TEST_F(AutoUpload, AnotherDevicesNewerCopyIsReadAndAskedAboutInsteadOfReplaced) {
    ASSERT_TRUE(auto_upload());
    // Another device uploads a copy of equal weight but more pages and less of the rest.
    Json other = played_save(2, 0, 100);
    other["collected_equipment_ids"] = Json::array();
    // The listed weight equals that of the device's own upload, so the weight guard has nothing to
    // object to; the late date and the other device's name are what set this copy apart.
    d.put_cloud(other, d.weight_of(*d.cloud_content()), 9'000'000'000'000);
    m().on_app_resumed();
    d.run_until([&] { return !m()._busy; });
    // The refresh saw only the listing, so the copy's content must be read before an upload may
    // replace it.
    EXPECT_FALSE(m()._cloud_checked);

    d.save().gold += 5;
    Recorder<SaveSummary, SaveSummary, std::string> conflicts(m().cloud_conflict_detected);
    Recorder<bool> saves(m().cloud_save_completed);
    EXPECT_FALSE(auto_upload(true));
    EXPECT_EQ(conflicts.size(), 1u);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_FALSE(std::get<0>(saves.calls[0]));
    EXPECT_EQ(*d.cloud_content(), other);  // untouched
    EXPECT_FALSE(auto_upload(true));       // and no further try while the choice waits
}

TEST_F(AutoUpload, AnUnansweredReadOfAnotherDevicesCopySendsNothing) {
    Json other = played_save(1, 0, 100);
    d.put_cloud(other, d.weight_of(other), 9'000'000'000'000);
    m()._cloud_checked = false;  // as after a refresh that saw another device's copy
    // The read gets no answer, so the operation can end only by its time limit; the run below goes
    // half a second past it.
    d.gs().script(Req::Load, {Kind::Never});
    Recorder<bool> saves(m().cloud_save_completed);
    m().auto_save_to_cloud(true);
    d.run(PlayGamesManager::OP_TIMEOUT + 0.5);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_FALSE(std::get<0>(saves.calls[0]));
    EXPECT_EQ(d.gs().requests(Req::Save), 0);
    EXPECT_EQ(*d.cloud_content(), other);
    EXPECT_EQ(m()._last_uploaded_hash, -1);  // tried again by the next call
}

TEST_F(AutoUpload, ForegroundRefreshTakesTheListedWeight) {
    Json other = played_save(9);
    // 777 is unrelated to the content's real weight, which proves that the refresh takes the
    // listed figure without reading the copy.
    d.put_cloud(other, 777, 1);
    m().on_app_resumed();
    d.run_until([&] { return !m()._busy; });
    EXPECT_EQ(m().known_cloud_weight, 777);
    d.save().gold += 1;
    EXPECT_FALSE(auto_upload(true));
    EXPECT_TRUE(d.logged("sous celui du cloud 777"));
}

}  // namespace
}  // namespace velk::test
