/*
 * Links the hub to the cloud manager: button presses go out as requests, and answers come back as
 * signals that end in a popup, a status line refresh or a reload of the hub scene. Each request
 * connects its one-shot answer before it makes the call, so an answer given at once is still
 * heard. The lasting events arrive only after `_setup_cloud_sync`, and `disconnect` ends them. A
 * message that has to survive a reload is parked in the services by the old hub and shown by the
 * setup of the next one.
 */
#include "hub/cloud_panel.h"

#include <algorithm>

#include "engine/scene_tree.h"
#include "engine/services.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "hub/cloud_conflict_dialog.h"
#include "online/speedrun.h"
#include "platform/achievements.h"
#include "platform/play_games_manager.h"
#include "profile/save_manager.h"
#include "ui/ui_utils.h"

namespace velk {

// The save manager is required, while the cloud and achievements services may be absent: both
// pointers can be null.
CloudSync::CloudSync(HubPort& hub, std::function<Label*()> status_label)
    : hub_(hub),
      status_label_(std::move(status_label)),
      services_(hub.services()),
      save_(hub.services().get<SaveManager>()),
      cloud_(hub.services().find<PlayGamesManager>()),
      achievements_(hub.services().find<Achievements>()) {}

CloudSync::~CloudSync() = default;

// Falls back to the raw key when the hub link is empty, so a late answer still gets a string.
std::string CloudSync::t(const std::string& key) const {
    const HubPort* hub = hub_.get();
    return hub ? hub->t_key(key) : key;
}

std::string& CloudSync::_pending_cloud_msg() {
    CloudMessageCarry* carry = services_.find<CloudMessageCarry>();
    if (!carry) carry = &services_.emplace<CloudMessageCarry>();
    return carry->key;
}

// Drops the lasting listeners and any one-shot answer still awaited. Clearing `connected_` lets a
// later `_setup_cloud_sync` connect again.
void CloudSync::disconnect() {
    for (Lifetime* l : {&life_, &sign_in_life_, &save_result_life_, &load_result_life_,
                        &kept_life_, &restored_life_})
        l->reset();
    connected_ = false;
}

bool CloudSync::on_ios() const {
    return (cloud_ && cloud_->uses_icloud()) ||
           (achievements_ && achievements_->platform == Achievements::Platform::GameCenter);
}

std::string CloudSync::_cloud_unavailable_msg() const {
    return on_ios() ? "CLOUD_UNAVAILABLE_IOS" : "CLOUD_UNAVAILABLE";
}

// ---------------------------------------------------------------------------------------------
// Status line

CloudSync::StatusLine CloudSync::_android_cloud_status(bool checking, bool available,
                                                       bool check_failed) {
    // The order ranks the states: a running check hides the rest, and being offline hides a failed
    // check. So (false, true, true) gives the CLOUD_CHECKING text again but in orange, while
    // (false, false, true) gives the offline line.
    if (checking) return {"CLOUD_CHECKING", STATUS_GREY};
    if (!available) return {"CLOUD_STATUS_OFFLINE", STATUS_ORANGE};
    if (check_failed) return {"CLOUD_CHECKING", STATUS_ORANGE};
    return {"CLOUD_AUTOSAVE_ON", STATUS_GREEN};
}

CloudSync::StatusLine CloudSync::status_line() const {
    if (cloud_ && cloud_->platform == PlayGamesManager::CloudPlatform::Android)
        return _android_cloud_status(cloud_->is_startup_check_running(), cloud_->is_available(),
                                     cloud_->startup_check_failed);
    if (save_.cloud_synced) return {"CLOUD_AUTOSAVE_ON", STATUS_GREEN};
    return {"CLOUD_AUTOSAVE_OFF", STATUS_ORANGE};
}

void CloudSync::_update_cloud_status_label() {
    // The label is asked for on each refresh rather than kept, because it exists only while the
    // options tab stands. Null makes the refresh a no-op.
    Label* l = status_label_ ? status_label_() : nullptr;
    if (!l) return;
    const StatusLine s = status_line();
    l->text = t(s.key);
    l->font_color = s.color;
}

// ---------------------------------------------------------------------------------------------
// Messages

void CloudSync::_show_cloud_message(const std::string& text) {
    HubPort* hub = hub_.get();
    if (!hub) return;
    VBoxContainer* col = hub->_make_popup("");
    Label* l = UIUtils::add_label(col, "CloudMessage", text, 18, UIUtils::YELLOW);
    l->horizontal_alignment = HAlign::Center;
    l->autowrap = Autowrap::Smart;
    l->size_flags_horizontal = SIZE_SHRINK_CENTER;
    services_.get<UIUtils>().wrap_label(l, 460);
    hub->_add_popup_close(col);
}

void CloudSync::_reload_title_with_message(const std::string& msg_key) {
    // Stored before the scene change and as a key, which the next hub translates itself.
    _pending_cloud_msg() = msg_key;
    HubPort* hub = hub_.get();
    if (SceneTree* tree = hub ? hub->root().tree() : nullptr) tree->change_scene(HubPort::SCENE_PATH);
}

// ---------------------------------------------------------------------------------------------
// Manual actions

void CloudSync::signed_in_then(const std::string& refused_key, std::function<void()> then) {
    // Without a cloud service the refusal is immediate and `then` does not run, so the actions
    // passed in may use `cloud_` without testing it.
    if (!cloud_) {
        _show_cloud_message(t(refused_key));
        return;
    }
    if (cloud_->is_available()) {
        then();
        return;
    }
    // One press, one answer: an earlier wait is dropped.
    sign_in_life_.reset();
    cloud_->sign_in_result.connect(
        sign_in_life_,
        [this, refused_key, then = std::move(then)](bool ok) {
            if (!ok) {
                _show_cloud_message(t(refused_key));
                _update_cloud_status_label();
                return;
            }
            then();
        },
        CONNECT_ONE_SHOT);
    cloud_->sign_in();
}

void CloudSync::_on_cloud_save() {
    signed_in_then(_cloud_unavailable_msg(), [this] {
        // The flags are set before the request, because a conflict signal may come ahead of the
        // save's own answer, and a conflict met by an earlier save must not count for this one.
        save_result_life_.reset();
        save_pending_ = true;
        save_met_conflict_ = false;
        cloud_->cloud_save_completed.connect(
            save_result_life_, [this](bool ok) { _on_cloud_save_result(ok); }, CONNECT_ONE_SHOT);
        cloud_->save_to_cloud();
    });
}

// iCloud reports a conflict through its status string, whatever `success` says; elsewhere it is a
// failed save during which the conflict signal came. There, false with the flag set only refreshes
// the status line, while true with the flag set still shows CLOUD_SAVE_OK.
void CloudSync::_on_cloud_save_result(bool success) {
    save_pending_ = false;
    // A save that found the cloud ahead has opened the conflict dialog already (Android reads
    // the copy before replacing it): a failure message would cover the player's question.
    const bool conflict = cloud_ && (cloud_->uses_icloud() ? cloud_->last_save_status == "conflict"
                                                           : !success && save_met_conflict_);
    save_met_conflict_ = false;
    if (conflict) {
        _update_cloud_status_label();
        return;
    }
    if (cloud_ && cloud_->uses_icloud() && success)
        _show_cloud_message(t("CLOUD_SAVE_OK_IOS"));
    else
        _show_cloud_message(t(success ? "CLOUD_SAVE_OK" : "CLOUD_SAVE_FAIL"));
    _update_cloud_status_label();
}

void CloudSync::_on_cloud_load() {
    // Nothing is loaded at this point: being signed in leads to a Yes/No popup, and the load
    // starts from Yes.
    signed_in_then(_cloud_unavailable_msg(), [this] {
        HubPort* hub = hub_.get();
        if (!hub) return;
        VBoxContainer* col = hub->_make_popup(t("CLOUD_LOAD"));
        Label* text = UIUtils::add_label(col, "LoadConfirm", t("CLOUD_LOAD_CONFIRM"), 16,
                                         UIUtils::LIGHT_TEXT);
        text->horizontal_alignment = HAlign::Center;
        text->autowrap = Autowrap::Smart;
        text->size_flags_horizontal = SIZE_SHRINK_CENTER;
        services_.get<UIUtils>().wrap_label(text, 460);
        auto* row = col->add<HBoxContainer>("YesNo");
        row->separation = 20;
        row->alignment = BoxAlignment::Center;
        row->mouse_filter = MouseFilter::Ignore;
        row->size_flags_horizontal = SIZE_SHRINK_CENTER;
        const UIUtils& ui = services_.get<UIUtils>();
        auto yes = ui.make_button(t("YES"), {100, 44}, 16);
        yes->set_name("Yes");
        yes->focus_mode = FocusMode::All;
        auto* y = static_cast<Button*>(row->add_child(std::move(yes)));
        auto no = ui.make_button(t("NO"), {100, 44}, 16);
        no->set_name("No");
        no->focus_mode = FocusMode::All;
        auto* n = static_cast<Button*>(row->add_child(std::move(no)));
        n->pressed.connect(n->lifetime(), [this] {
            if (HubPort* h = hub_.get()) h->_close_popup();
        });
        y->pressed.connect(y->lifetime(), [this] {
            // The confirmation closes first, so a result that arrives at once opens its message
            // after it.
            if (HubPort* h = hub_.get()) h->_close_popup();
            load_result_life_.reset();
            cloud_->cloud_load_completed_signal.connect(
                load_result_life_, [this](bool ok) { _on_cloud_load_result(ok); },
                CONNECT_ONE_SHOT);
            cloud_->load_from_cloud();
        });
    });
}

void CloudSync::_on_cloud_load_result(bool success) {
    // The hub is built again on the loaded save. A popup opened here would go with the old scene,
    // so the message is carried over.
    if (success) {
        _reload_title_with_message("CLOUD_LOAD_OK");
        return;
    }
    std::string key = "CLOUD_LOAD_FAIL";
    // With iCloud the status refines the failure: "not_newer" and "none" have their own text,
    // "conflict" shows no popup, and anything else keeps CLOUD_LOAD_FAIL.
    if (cloud_ && cloud_->uses_icloud()) {
        const std::string& status = cloud_->last_load_status;
        if (status == "conflict") {
            _update_cloud_status_label();
            return;
        }
        if (status == "not_newer") key = "CLOUD_LOAD_NOT_NEWER";
        if (status == "none") key = "CLOUD_LOAD_NONE_IOS";
    }
    _show_cloud_message(t(key));
    _update_cloud_status_label();
}

void CloudSync::_on_achievements_pressed() {
    // A missing service and a native screen that does not open end in the same message.
    auto open = [this] {
        if (achievements_ && achievements_->show_native_ui()) return;
        _on_achievements_ui_unavailable();
    };
    if (cloud_ && cloud_->platform == PlayGamesManager::CloudPlatform::Android)
        signed_in_then("CLOUD_UNAVAILABLE", open);
    else
        open();
}

void CloudSync::_on_achievements_ui_unavailable() {
    const bool ios = achievements_ && achievements_->platform == Achievements::Platform::GameCenter;
    _show_cloud_message(t(ios ? "ACHIEVEMENTS_UNAVAILABLE_IOS" : "CLOUD_UNAVAILABLE"));
}

// ---------------------------------------------------------------------------------------------
// Start-up wiring and events

void CloudSync::_setup_cloud_sync() {
    // Setup may run again on the same hub; the flag keeps each event from being connected, and so
    // answered, twice.
    if (cloud_ && !connected_) {
        connected_ = true;
        cloud_->auth_changed.connect(life_, [this](bool ok) { _on_cloud_auth_changed(ok); });
        cloud_->startup_cloud_result.connect(
            life_, [this](const std::string& state, const CloudMeta&) { _on_startup_cloud_result(state); });
        cloud_->cloud_conflict_detected.connect(
            life_, [this](const SaveSummary& c, const SaveSummary& l, const std::string& device) {
                _on_cloud_conflict_detected(c.to_json(), l.to_json(), device);
            });
        cloud_->cloud_remote_changed.connect(life_, [this] { _on_cloud_remote_changed(); });
    }
    std::string& pending = _pending_cloud_msg();
    if (!pending.empty()) {
        // Copied before the clear, since `pending` refers to the carry itself. The clear keeps the
        // next hub from repeating the message.
        const std::string key = pending;
        pending.clear();
        _show_cloud_message(t(key));
    }
    if (!cloud_) return;
    if (cloud_->uses_icloud()) {
        cloud_->ios_title_check("accueil");
        _update_cloud_status_label();
        return;
    }
    // The manager may hold a conflict that it signalled before this hub was listening. It goes
    // through the same handler as a live one, with empty values for missing fields.
    const Json conflict = cloud_->pending_conflict();
    if (!conflict.empty())
        _on_cloud_conflict_detected(conflict.value("cloud", Json::object()),
                                    conflict.value("local", Json::object()),
                                    conflict.value("device", std::string()));
    _maybe_startup_cloud_check();
}

void CloudSync::_maybe_startup_cloud_check() {
    // Reached from setup and from a sign-in, hence the tests for a check already done or running.
    // The label comes last, so a check that has just begun can show as such.
    if (cloud_ && !cloud_->startup_check_done && cloud_->is_available() &&
        !cloud_->is_startup_check_running())
        cloud_->startup_cloud_check();
    _update_cloud_status_label();
}

void CloudSync::_on_cloud_auth_changed(bool authenticated) {
    if (authenticated)
        _maybe_startup_cloud_check();
    else
        _update_cloud_status_label();
}

void CloudSync::_on_startup_cloud_result(const std::string& state) {
    // A restore reloads the hub, so this path leaves before the label and the speedrun rewards.
    if (state == "restore") {
        _on_cloud_restored(true);
        return;
    }
    _update_cloud_status_label();
    // A speedrun start waits for the check to end.
    if (auto* speedrun = services_.find<Speedrun>()) speedrun->poll_rewards();
}

void CloudSync::_on_cloud_conflict_detected(const Json& cloud, const Json& local,
                                            const std::string& device) {
    // Kept for `_on_cloud_save_result`, which would otherwise cover the dialog with a failure
    // popup.
    if (save_pending_) save_met_conflict_ = true;
    _update_cloud_status_label();
    HubPort* hub = hub_.get();
    if (!hub) return;
    CloudConflictDialog::open(
        *hub, cloud, local, device, [this] { _on_keep_cloud_chosen(); },
        [this] { _on_keep_device_chosen(); });
}

void CloudSync::_on_cloud_remote_changed() {
    if (!cloud_ || !cloud_->uses_icloud()) return;
    HubPort* hub = hub_.get();
    // A change that comes while a popup or a reward is up is passed over, not queued here, so that
    // a conflict dialog does not open over it.
    if (!hub || hub->has_popup() || hub->reward_standing()) return;
    cloud_->ios_title_check("\u00e9v\u00e8nement");
    _update_cloud_status_label();
}

void CloudSync::_on_keep_cloud_chosen() {
    if (!cloud_) return;
    // The manual load listens to the same signal under another lifetime; this answer ends in
    // CLOUD_RESTORED instead of CLOUD_LOAD_OK.
    restored_life_.reset();
    cloud_->cloud_load_completed_signal.connect(
        restored_life_, [this](bool ok) { _on_cloud_restored(ok); }, CONNECT_ONE_SHOT);
    cloud_->apply_peeked_cloud();
}

void CloudSync::_on_keep_device_chosen() {
    if (!cloud_) return;
    kept_life_.reset();
    cloud_->cloud_save_completed.connect(
        kept_life_, [this](bool ok) { _on_device_kept_result(ok); }, CONNECT_ONE_SHOT);
    cloud_->keep_local_over_cloud();
}

void CloudSync::_on_device_kept_result(bool success) {
    _show_cloud_message(t(success ? "CLOUD_DEVICE_KEPT" : "CLOUD_SAVE_FAIL"));
    _update_cloud_status_label();
}

// Serves both the start-up restore, which passes true, and the player's choice of the cloud copy.
void CloudSync::_on_cloud_restored(bool success) {
    if (!success) {
        _show_cloud_message(t("CLOUD_LOAD_FAIL"));
        _update_cloud_status_label();
        return;
    }
    _reload_title_with_message("CLOUD_RESTORED");
}

}  // namespace velk
