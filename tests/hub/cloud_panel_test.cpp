// The hub's cloud save panel over the desktop game services, whose cloud is a real folder that
// two hubs (two data folders) share: every result message, the status line, the start-up
// wiring with its pending conflict, the message carried over a reload, and that a failed or
// refused load leaves the device's save as it was.
#include <gtest/gtest.h>

#include <fstream>

#include "hub/cloud_conflict_dialog.h"
#include "hub/cloud_panel.h"
#include "hub/hub_fixture.h"
#include "hub/options_tab.h"
#include "platform/desktop_game_services.h"
#include "platform/play_games_manager.h"
#include "support/temp_dir.h"
#include "text/tr.h"

using namespace velk;
using velk::test::find_button;
using velk::test::HubEnv;
using velk::test::TempDir;
using Req = DesktopGameServices::Request;
using Scripted = DesktopGameServices::Scripted;
using Kind = DesktopGameServices::Scripted::Kind;

namespace {

// A device: its own hub, data folder and clock, its game services over the shared folder.
// The options tab shown, past the options guard, then a press on its button with `text`.
void press_save_option(HubEnv& env, const std::string& text, double then) {
    env.hub()._on_tab_pressed(HubScreen::Tab::OPTIONS);
    env.run_for(0.3);
    Button* b = find_button(env.hub()._tab_roots[size_t(HubScreen::Tab::OPTIONS)].get(), text);
    ASSERT_NE(b, nullptr) << text;
    b->press();
    env.run_for(then);
}

struct Device {
    std::unique_ptr<HubEnv> env;
    Device(const std::string& cloud_folder, const std::string& name, int64_t sims,
           const std::string& player = "") {
        std::map<std::string, std::string> files;
        if (!cloud_folder.empty())
            files[DesktopGameServices::SETTINGS_FILE] =
                to_json_text(Json{{"cloud_folder", cloud_folder}, {"device_name", name}});
        env = std::make_unique<HubEnv>(7, "{}", files);
        SaveManager& s = env->save();
        s.simulations_completed = sims;
        s.has_played = sims > 0;
        s.player_name = player;
        s.save_data();
        s.flush();
    }
    HubEnv& e() { return *env; }
    HubScreen& open() {
        HubScreen& h = env->open();
        env->run_for(4.0);  // the sign-in answer and the start-up check (an empty cloud waits 3 s)
        return h;
    }
    PlayGamesManager& pgm() { return env->services->get<PlayGamesManager>(); }
    DesktopGameServices& gs() { return *dynamic_cast<DesktopGameServices*>(pgm().game_services()); }
    std::string t(const std::string& key) { return env->services->get<Tr>().t(key); }
    // The message popup's text, "" when no message is up.
    std::string message() {
        Popup* p = env->hub().popup();
        if (!p) return "";
        auto* l = dynamic_cast<Label*>(p->find_child("CloudMessage"));
        return l ? l->text : "";
    }
    std::string save_file() {
        env->save().flush();
        return env->platform.data->read(env->save().SAVE_PATH).value_or("");
    }
    // Presses a button of the open popup by its text, then lets the answer come.
    void press(const std::string& key, double then = 0.5) {
        Popup* p = env->hub().popup();
        ASSERT_NE(p, nullptr) << key;
        Button* b = find_button(p, t(key));
        ASSERT_NE(b, nullptr) << key;
        b->press();
        env->run_for(then);
    }
    // Presses a button of the options tab's save section, past the options guard.
    void press_option(const std::string& key, double then = 0.5) {
        press_save_option(*env, t(key), then);
    }
    void cloud_save(double wait = 1.0) { press_option("CLOUD_SAVE", wait); }
    void cloud_load(double wait = 1.0) {
        press_option("CLOUD_LOAD", 0.1);
        press("YES", wait);
    }
};

}  // namespace

TEST(CloudPanel, EachScriptedAnswerEndsInItsMessage) {
    struct Case {
        const char* what;
        bool save;  // else a load
        Kind kind;
        double delay;
        double wait;
        const char* key;
    };
    const Case cases[] = {
        {"a save that lands", true, Kind::Normal, -1, 1.0, "CLOUD_SAVE_OK"},
        {"a refused save", true, Kind::Refuse, -1, 1.0, "CLOUD_SAVE_FAIL"},
        {"a save never answered", true, Kind::Never, -1, 21.0, "CLOUD_SAVE_FAIL"},
        {"a save answered after the time-out", true, Kind::Normal, 25.0, 21.0, "CLOUD_SAVE_FAIL"},
        {"a refused load", false, Kind::Refuse, -1, 4.0, "CLOUD_LOAD_FAIL"},
        {"a load never answered", false, Kind::Never, -1, 21.0, "CLOUD_LOAD_FAIL"},
        {"a load answered after the time-out", false, Kind::Normal, 25.0, 21.0, "CLOUD_LOAD_FAIL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir cloud;
        // Another device's copy in the cloud, behind this one: a load would replace the save.
        {
            Device other(cloud.path(), "Phone B", 1, "Other");
            other.open();
            other.cloud_save();
            ASSERT_EQ(other.message(), other.t("CLOUD_SAVE_OK"));
        }
        Device d(cloud.path(), "Phone A", 3, "Mine");
        d.open();
        const std::string before = d.save_file();
        d.gs().script(c.save ? Req::Save : Req::Load, Scripted(c.kind, c.delay));
        if (c.save)
            d.cloud_save(c.wait);
        else
            d.cloud_load(c.wait);
        EXPECT_EQ(d.message(), d.t(c.key));
        if (!c.save) {
            // Whatever comes later (the late answer included), the device's save stays.
            d.e().run_for(6.0);
            EXPECT_EQ(d.e().save().simulations_completed, 3);
            EXPECT_EQ(d.e().save().player_name, "Mine");
            EXPECT_EQ(d.save_file(), before);
            EXPECT_EQ(d.e().hub().steps_run().size(), d.e().hub().start_steps().size())
                << "the hub was not reloaded";
        }
    }
}

TEST(CloudPanel, WithoutCloudServicesOrSignInEveryActionSaysSo) {
    {
        Device d("", "", 1);
        d.open();
        for (const char* key : {"CLOUD_SAVE", "CLOUD_LOAD"}) {
            d.press_option(key, 0.2);
            EXPECT_EQ(d.message(), d.t("CLOUD_UNAVAILABLE")) << key;
        }
    }
    TempDir cloud;
    Device d(cloud.path(), "Phone A", 1);
    d.gs().signed_in = false;
    d.pgm().is_authenticated = false;
    d.open();
    d.gs().signed_in = false;
    d.press_option("CLOUD_SAVE", 12.0);  // the sign-in checks again a few times before it gives up
    EXPECT_EQ(d.message(), d.t("CLOUD_UNAVAILABLE"));
}

TEST(CloudPanel, BackOnTheLoadConfirmationPressesNo) {
    TempDir cloud;
    Device d(cloud.path(), "Phone A", 1);
    d.open();
    d.press_option("CLOUD_LOAD", 0.1);
    Popup* confirm = d.e().hub().popup();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->find_cancel()->text, d.t("NO"));
    EXPECT_TRUE(confirm->back(BackKind::Step));
    d.e().step(2);
    EXPECT_FALSE(d.e().hub().has_popup());
    EXPECT_EQ(d.gs().requests(Req::Load), 1) << "only the start-up check read the cloud";
}

TEST(CloudPanel, TheStatusLineFollowsTheCheckAndTheSignIn) {
    using S = CloudSync::StatusLine;
    struct Case {
        bool checking, available, failed;
        S expected;
    };
    const Case cases[] = {
        {true, true, false, {"CLOUD_CHECKING", CloudSync::STATUS_GREY}},
        {true, false, true, {"CLOUD_CHECKING", CloudSync::STATUS_GREY}},
        {false, false, false, {"CLOUD_STATUS_OFFLINE", CloudSync::STATUS_ORANGE}},
        {false, false, true, {"CLOUD_STATUS_OFFLINE", CloudSync::STATUS_ORANGE}},
        {false, true, true, {"CLOUD_CHECKING", CloudSync::STATUS_ORANGE}},
        {false, true, false, {"CLOUD_AUTOSAVE_ON", CloudSync::STATUS_GREEN}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CloudSync::_android_cloud_status(c.checking, c.available, c.failed), c.expected)
            << c.checking << c.available << c.failed;

    // Without a platform the line tells whether this device ever synced.
    Device none("", "", 1);
    HubScreen& hub = none.open();
    hub._on_tab_pressed(HubScreen::Tab::OPTIONS);
    none.e().step(1);
    ASSERT_TRUE(hub._cloud_status_label.valid());
    EXPECT_EQ(hub._cloud_status_label->text, none.t("CLOUD_AUTOSAVE_OFF"));
    none.e().save().cloud_synced = true;
    hub.cloud_sync()._update_cloud_status_label();
    EXPECT_EQ(hub._cloud_status_label->text, none.t("CLOUD_AUTOSAVE_ON"));
}

TEST(CloudPanel, ASaveFromOneFolderLoadsIntoAnotherThroughThePanel) {
    TempDir cloud;
    Device second(cloud.path(), "Phone B", 1, "Beta");
    second.open();  // its start-up check finds the cloud empty
    Device first(cloud.path(), "Phone A", 4, "Alpha");
    first.e().save().gold = 12345;
    first.e().save().save_data();
    first.open();
    first.cloud_save();
    EXPECT_EQ(first.message(), first.t("CLOUD_SAVE_OK"));
    EXPECT_TRUE(first.e().save().cloud_synced);

    second.cloud_load(1.0);
    // The hub was loaded anew over the applied save, and says so once.
    EXPECT_EQ(second.message(), second.t("CLOUD_LOAD_OK"));
    EXPECT_EQ(second.e().save().simulations_completed, 4);
    EXPECT_EQ(second.e().save().player_name, "Alpha");
    EXPECT_EQ(second.e().save().gold, 12345);
    EXPECT_NE(second.save_file().find("\"Alpha\""), std::string::npos);
    EXPECT_TRUE(second.e().platform.data->exists(PlayGamesManager::BACKUP_BEFORE_CLOUD));
    second.e().tree.change_scene_now(HubScreen::SCENE_PATH);
    second.e().step(2);
    EXPECT_EQ(second.message(), "") << "the message is shown once";
}

// A copy with a ten-megabyte text is read off the frame: the panel's answer comes through the
// frames after the press, and the load applies the copy as the game would load it.
TEST(CloudPanel, ALoadOfACopyWithAHugeTextAnswersThroughTheFrames) {
    TempDir cloud;
    Device d(cloud.path(), "Phone B", 1, "Beta");
    d.open();  // its start-up check finds the cloud empty
    Json copy = {{"has_played", true},
                 {"simulations_completed", 4},
                 {"player_name", "Alpha"},
                 {"play_seconds", 100},
                 {"a_key_of_no_field", std::string(10 << 20, 'x')}};
    Json meta = {{"unique_name", PlayGamesManager::SAVE_FILE_NAME},
                 {"progress_value", 4000},
                 {"last_modified_ms", 1767225600000},
                 {"played_time_ms", 0},
                 {"device_name", "Phone A"},
                 {"description", PlayGamesManager::SAVE_DESCRIPTION}};
    std::ofstream(cloud.path() + "/velk-save-v1.snapshot.json", std::ios::binary)
        << to_json_text(Json{{"meta", meta}, {"content", to_json_text(copy)}});
    const int loads = d.gs().requests(Req::Load);
    d.press_option("CLOUD_LOAD", 0.1);
    d.press("YES", 0.0);
    EXPECT_EQ(d.message(), "") << "answered on the frame of the press";
    for (int i = 0; i < 600 && d.message().empty(); ++i) d.e().step(1);
    EXPECT_EQ(d.message(), d.t("CLOUD_LOAD_OK"));
    EXPECT_GT(d.gs().requests(Req::Load), loads);
    EXPECT_EQ(d.e().save().simulations_completed, 4);
    EXPECT_EQ(d.e().save().player_name, "Alpha");
    EXPECT_LE(d.save_file().size(), size_t{64} << 10);
}

TEST(CloudPanel, AConflictShowsItsDialogAndAgainAtTheNextStart) {
    TempDir cloud;
    {
        Device ahead(cloud.path(), "Phone A", 5, "Alpha");
        ahead.open();
        ahead.cloud_save();
        ASSERT_EQ(ahead.message(), ahead.t("CLOUD_SAVE_OK"));
    }
    Device d(cloud.path(), "Phone B", 2, "Beta");
    // The platform reports its own conflict on the start-up read.
    d.gs().script(Req::Load, Scripted(Kind::Conflict));
    HubScreen& hub = d.open();
    d.e().run_for(1.0);
    auto dialog_of = [&](HubScreen& h) -> CloudConflictDialog* {
        Popup* p = h.popup();
        return p ? dynamic_cast<CloudConflictDialog*>(p->find_child("CloudConflictDialog")) : nullptr;
    };
    CloudConflictDialog* dialog = dialog_of(hub);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->recommended(), CloudConflictDialog::Column::Cloud);
    // Back finds no cancel button: the dialog stays.
    EXPECT_TRUE(hub.popup()->back(BackKind::Step));
    d.e().step(2);
    ASSERT_EQ(dialog_of(hub), dialog);

    // A newer popup covers it; the next hub asks again.
    hub._show_op_event_popup();
    d.e().tree.change_scene_now(HubScreen::SCENE_PATH);
    d.e().step(2);
    dialog = dialog_of(d.e().hub());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(d.e().save().simulations_completed, 2) << "nothing applied without a choice";

    // Keeping the cloud applies it and reloads with its message, once.
    dialog->keep_cloud_button()->press();
    d.e().run_for(0.5);
    EXPECT_EQ(d.message(), d.t("CLOUD_RESTORED"));
    EXPECT_EQ(d.e().save().simulations_completed, 5);
    d.e().tree.change_scene_now(HubScreen::SCENE_PATH);
    d.e().step(2);
    EXPECT_EQ(d.message(), "");
    EXPECT_EQ(dialog_of(d.e().hub()), nullptr);
}

TEST(CloudPanel, KeepingTheDeviceSendsItAndSaysSo) {
    TempDir cloud;
    {
        Device ahead(cloud.path(), "Phone A", 5);
        ahead.open();
        ahead.cloud_save();
    }
    Device d(cloud.path(), "Phone B", 2, "Beta");
    d.gs().script(Req::Load, Scripted(Kind::Conflict));
    HubScreen& hub = d.open();
    d.e().run_for(1.0);
    auto* dialog = dynamic_cast<CloudConflictDialog*>(hub.popup()->find_child("CloudConflictDialog"));
    ASSERT_NE(dialog, nullptr);
    dialog->keep_device_button()->press();
    d.e().run_for(2.0);
    EXPECT_EQ(d.message(), d.t("CLOUD_DEVICE_KEPT"));
    EXPECT_EQ(d.e().save().simulations_completed, 2);
    EXPECT_FALSE(d.pgm().has_pending_conflict());
}

TEST(CloudPanel, ASaveThatMeetsAnAdvancedCopyAsksInsteadOfFailing) {
    TempDir cloud;
    Device d(cloud.path(), "Phone B", 2);
    d.open();
    {
        Device ahead(cloud.path(), "Phone A", 5);
        ahead.open();
        ahead.cloud_save();
    }
    // This device has not looked at the copy since: it reads it before replacing it, and the
    // player is asked (a failure message would cover the question).
    d.cloud_save(2.0);
    Popup* p = d.e().hub().popup();
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p->find_child("CloudConflictDialog"), nullptr);
    EXPECT_EQ(d.message(), "");
}

TEST(CloudPanel, WithTheIosCopyTheHubComparesWhenItOpensAndOnOutsideChanges) {
    TempDir cloud;
    std::map<std::string, std::string> files = {
        {DesktopGameServices::SETTINGS_FILE,
         to_json_text(Json{{"cloud_folder", cloud.path()}, {"platform", "ios"}})}};
    HubEnv env(7, "{}", files);
    env.save().simulations_completed = 2;
    env.save().has_played = true;
    PlayGamesManager& pgm = env.services->get<PlayGamesManager>();
    ASSERT_TRUE(pgm.uses_icloud());
    Tr& tr = env.services->get<Tr>();
    HubScreen& hub = env.open();
    env.step(2);
    EXPECT_EQ(pgm._ios_last_verdict, "none") << "the hub's opening ran the title check";

    // A load with nothing in the store says so in its own words.
    press_save_option(env, tr.t("CLOUD_LOAD"), 0.0);
    env.step(1);
    find_button(hub.popup(), tr.t("YES"))->press();
    env.run_for(0.5);
    auto message = [&] {
        auto* l = hub.popup() ? dynamic_cast<Label*>(hub.popup()->find_child("CloudMessage")) : nullptr;
        return l ? l->text : std::string();
    };
    EXPECT_EQ(message(), tr.t("CLOUD_LOAD_NONE_IOS"));
    // A save is handed to the store.
    press_save_option(env, tr.t("CLOUD_SAVE"), 0.5);
    EXPECT_EQ(message(), tr.t("CLOUD_SAVE_OK_IOS"));

    // An outside change while a popup is open is not looked at; once it is closed, it is.
    pgm._ios_last_verdict = "-";
    pgm.cloud_remote_changed.emit();
    EXPECT_EQ(pgm._ios_last_verdict, "-");
    hub._close_popup();
    env.step(1);
    pgm.cloud_remote_changed.emit();
    EXPECT_NE(pgm._ios_last_verdict, "-");
}

TEST(CloudPanel, HoldingLoadFiveSecondsWithTheIosCopyOpensItsDiagnostic) {
    TempDir cloud;
    std::map<std::string, std::string> files = {
        {DesktopGameServices::SETTINGS_FILE,
         to_json_text(Json{{"cloud_folder", cloud.path()}, {"platform", "ios"}})}};
    HubEnv env(7, "{}", files);
    Tr& tr = env.services->get<Tr>();
    HubScreen& hub = env.open();
    env.step(2);
    // A finger held on the button, then lifted.
    auto hold = [&](double seconds) {
        if (hub.has_popup()) hub._close_popup();
        hub._on_tab_pressed(HubScreen::Tab::OPTIONS);
        env.run_for(0.3);
        // The sections above folded, so that the save section is on the screen.
        OptionsTab* tab = hub._options_tab.get();
        ASSERT_NE(tab, nullptr);
        for (const char* key : {"OPT_SEC_INTERFACE", "OPT_SEC_CONTROLS", "OPT_SEC_GRAPHICS",
                                "OPT_SEC_AUDIO", "OPT_SEC_LANGUAGE"})
            if (tab->sections[key].header && tab->sections[key].header->text.ends_with("▾"))
                tab->sections[key].header->press();
        env.run_for(0.3);
        Button* load = find_button(hub._tab_roots[size_t(HubScreen::Tab::OPTIONS)].get(), tr.t("CLOUD_LOAD"));
        ASSERT_NE(load, nullptr);
        env.gui().layout();
        const Rect r = load->global_rect();
        for (bool down : {true, false}) {
            InputEvent ev;
            ev.type = InputEvent::Type::Touch;
            ev.position = r.position + r.size * 0.5;
            ev.pressed = down;
            env.input().dispatch(ev);
            if (down) env.run_for(seconds);
        }
        env.step(1);
    };
    hold(5.2);
    EXPECT_EQ(hub.popup()->title()->text, tr.t("CLOUD_DIAG"));
    hold(0.2);
    EXPECT_EQ(hub.popup()->title()->text, tr.t("CLOUD_LOAD")) << "a short press asks to load";
}

TEST(CloudPanel, TheCarriedMessageWaitsForAHubOutsideTheSpeedrun) {
    HubEnv env;
    env.services->emplace<CloudMessageCarry>().key = "CLOUD_LOAD_OK";
    env.save().speedrun_active = true;
    HubScreen& first = env.open();
    // The speedrun profile's own popups may stand (its hour is over); the message is not one.
    EXPECT_TRUE(!first.has_popup() ||
                velk::test::find_label(first.popup(), env.services->get<Tr>().t("CLOUD_LOAD_OK")) == nullptr);
    env.save().speedrun_active = false;
    env.tree.change_scene_now(HubScreen::SCENE_PATH);
    env.step(1);
    Popup* p = env.hub().popup();
    ASSERT_NE(p, nullptr);
    EXPECT_NE(velk::test::find_label(p, env.services->get<Tr>().t("CLOUD_LOAD_OK")), nullptr);
    EXPECT_EQ(env.services->get<CloudMessageCarry>().key, "");
}
