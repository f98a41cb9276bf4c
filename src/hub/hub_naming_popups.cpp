// The first-name and rename popups, and what their confirmation does.
#include <algorithm>

#include "engine/services.h"
#include "hub/hub_naming.h"
#include "hub/hub_screen.h"
#include "hub/name_popup.h"
#include "online/firebase.h"
#include "online/profanity_filter.h"
#include "profile/save_manager.h"
#include "rules/endergy_economy.h"
#include "rules/game_manager.h"
#include "text/text_fill.h"
#include "ui/ui_utils.h"

namespace velk {

// One popup serves both the first name and the rename. `kind` picks the confirm button's text here
// and the hub function called in `submit`; field, random button and error line are shared.
NamePopup::NamePopup(HubPort& hub, Kind kind) : VBoxContainer("NamePopup"), hub_(hub), kind_(kind) {
    separation = 20;
    alignment = BoxAlignment::Center;
    mouse_filter = MouseFilter::Ignore;
    auto* field = add<LineEdit>("NameField");
    field->placeholder_text = "...";
    field->max_length = ProfanityFilter::MAX_LENGTH;
    field->centred = true;
    field->font_size = 20;
    field->font_color = {1, 1, 1, 1};
    field->caret_color = UIUtils::YELLOW;
    field->custom_minimum_size = {280, 48};
    field->size_flags_horizontal = SIZE_SHRINK_CENTER;
    StyleBoxFlat box;
    box.bg_color = {0.18, 0.18, 0.18, 1};
    box.border_width = {0, 0, 0, 2};
    box.border_color = UIUtils::YELLOW;
    box.content_margin = {10, 4, 10, 4};
    field->style_normal = box;
    field->style_focus = box;
    // Enter in the field and the confirm button both end in `submit`, so the two ways follow the
    // same checks.
    field->text_submitted.connect(field->lifetime(), [this](const std::string&) { submit(); });
    field_ = field;

    // The UI helper is optional: without it the buttons are plain ones, still named and focusable.
    UIUtils* ui = hub.services().find<UIUtils>();
    auto make = [&](const std::string& text, Vec2 size, double font, const std::string& name) {
        auto b = ui ? ui->make_button(text, size, font) : std::make_unique<Button>(text);
        b->set_name(name);
        b->size_flags_horizontal = SIZE_SHRINK_CENTER;
        b->focus_mode = FocusMode::All;
        return static_cast<Button*>(add_child(std::move(b)));
    };
    Button* random = make(hub.t_key("PSEUDO_RANDOM"), {160, 38}, 14, "RandomName");
    random->pressed.connect(random->lifetime(), [this] {
        if (LineEdit* f = field_.get()) {
            // Only the field is filled. The drawn name is not saved until it is submitted like a
            // typed one.
            f->set_text(hub_._random_pseudo());
            f->grab_focus();  // Enter then confirms the name drawn
        }
        // The message spoke of the text just replaced; a drawn name always passes the filter.
        if (Label* l = error_.get()) l->text.clear();
    });
    random_ = random;

    auto* error = add<Label>("", "Error");
    error->font_size = 15;
    error->font_color = {1.0, 0.4, 0.35, 1};
    error->horizontal_alignment = HAlign::Center;
    error->custom_minimum_size = {280, 20};
    error->mouse_filter = MouseFilter::Ignore;
    error_ = error;

    Button* ok = make(hub.t_key(kind == Kind::Rename ? "RENAME_CONFIRM" : "PSEUDO_OK"), {180, 48}, 18,
                      "ConfirmName");
    ok->pressed.connect(ok->lifetime(), [this] { submit(); });
    confirm_ = ok;
}

void NamePopup::_ready() {
    // The field takes the keys at once: typing needs no tap first.
    if (LineEdit* f = field_.get()) f->grab_focus();
}

// Hands the text to the hub and shows the answer, where an empty string means success.
void NamePopup::submit() {
    LineEdit* f = field_.get();
    if (!f) return;
    // A copy, because a successful submit closes the popup while the hub is still working with the
    // name.
    const std::string text = f->text();
    const std::string error =
        kind_ == Kind::Rename ? hub_._on_rename_submit(text) : hub_._on_pseudo_submit(text);
    if (Label* l = error_.get()) l->text = error;
}

// ---------------------------------------------------------------------------------------------

std::string HubScreen::t_key(const std::string& key) const { return t(key); }

// Without an economy the price is the floor, 300, so a rename is never free.
int64_t HubScreen::_get_rename_cost() const {
    return economy_ ? hub::rename_cost(*economy_) : hub::RENAME_COST_FLOOR;
}

std::string HubScreen::_random_pseudo() { return hub::random_pseudo(services_.random(RandomStream::IDS)); }

// Asks for the first name and remembers which press, Play or Resume, led here; `_on_pseudo_submit`
// picks that press up again once the name is accepted.
void HubScreen::_show_pseudo_popup(hub::LaunchAction then) {
    name_then_ = then;
    VBoxContainer* col = _make_popup(t("PSEUDO_TITLE"));
    popup_label(col, t("PSEUDO_HINT"), 15, 0);
    auto* content = col->add<NamePopup>(*this, NamePopup::Kind::FirstName);
    // Set after `_make_popup`, which clears this reference; the other way round it would be lost.
    _name_popup = content;
    // No Return: the only way on is a valid name.
}

void HubScreen::_show_rename_popup() {
    // No rename while a speedrun is active: the popup does not open at all.
    if (save_.speedrun_active) return;
    VBoxContainer* col = _make_popup(t("RENAME_TITLE"));
    popup_label(col, fill(t("RENAME_CURRENT"), {save_.player_name}), 16, 0);
    // The price shown is the one at opening. `_on_rename_submit` works it out again, and that
    // later figure is the one charged.
    Label* cost = popup_label(col, fill(t("RENAME_COST"), {GameManager::fmt(double(_get_rename_cost()))}), 16, 0);
    cost->font_color = UIUtils::YELLOW;
    popup_label(col, t("PSEUDO_HINT"), 15, 0);
    auto* content = col->add<NamePopup>(*this, NamePopup::Kind::Rename);
    _name_popup = content;
    _add_popup_close(col);
}

// Checks the price and then the name, and only when both pass does it charge, save and pass the
// name on. A refusal returns its message with the save untouched and the popup still open.
std::string HubScreen::_on_rename_submit(const std::string& typed) {
    const std::string name = ProfanityFilter::trim(typed);
    const int64_t cost = _get_rename_cost();
    // The price first: a player who cannot pay is told so whatever was typed.
    if (save_.endergy < double(cost)) return t("RENAME_NOT_ENOUGH");
    // The trimmed name is checked, and the same trimmed name is stored, so blanks at the ends
    // neither count nor get saved.
    const std::string code = ProfanityFilter::validate_name(name);
    if (!code.empty()) return t(hub::name_error_key(code));
    save_.endergy_log_hint = "rename";
    // A balance of 450 and a price of 300 leave 150. The price test above has already ruled out a
    // shortfall; the floor at zero keeps the balance from ever going negative.
    save_.endergy = std::max(0.0, double(save_.endergy) - double(cost));
    save_.player_name = name;
    save_.save_data();
    if (firebase_) {
        // The backend object gets the name before the calls below, so that none of them runs while
        // it still holds the old one.
        firebase_->player_name = name;
        firebase_->_update_profile();
        firebase_->update_player_name_in_all_pools();
        rename_in_cached_rankings();
    }
    _update_currency_labels();
    _close_popup();
    _rebuild();
    return "";
}

// Rewrites the player's own rows in the lists held in memory. `firebase_` must be set, as nothing
// here checks it; the one caller does.
void HubScreen::rename_in_cached_rankings() {
    // The rankings the client holds show the new name at once, without a new download.
    const std::string id = firebase_->_get_score_id();
    // The name as the backend object would submit it, which need not be the text typed, so these
    // rows match what a submission carries.
    const std::string shown = firebase_->_get_submission_name();
    bool yesterday_changed = false;
    if (firebase_->yesterday_results.is_array())
        for (Json& row : firebase_->yesterday_results)
            if (row.is_object() && json_str(row, "user_id") == id) {
                row["player_name"] = shown;
                yesterday_changed = true;
            }
    // Saved only when a row really changed, so a player missing from yesterday's results causes no
    // write.
    if (yesterday_changed) firebase_->_save_yesterday_data();
    // The hub's copy feeds yesterday's pool on the multiplayer tab.
    if (_yesterday.results.is_array())
        for (Json& row : _yesterday.results)
            if (row.is_object() && json_str(row, "user_id") == id) row["player_name"] = shown;
    // Rows are matched by user id, never by name, since two players may share one.
    for (auto* list : {&firebase_->_cached_pool_rankings, &firebase_->_cached_global_rankings})
        for (RankingEntry& e : *list)
            if (e.user_id == id) e.player_name = shown;
}

// The first name costs nothing, so only the filter can refuse it. The name is saved before the
// launch goes on, and the next press then finds a name already chosen.
std::string HubScreen::_on_pseudo_submit(const std::string& typed) {
    const std::string name = ProfanityFilter::trim(typed);
    const std::string code = ProfanityFilter::validate_name(name);
    if (!code.empty()) return t(hub::name_error_key(code));
    save_.player_name = name;
    save_.save_data();
    if (firebase_) firebase_->player_name = name;
    // Close before going on: the next step may open the abandon question, and closing afterwards
    // would take that popup down instead.
    _close_popup();
    // The press that asked for the name goes on: Resume resumes, Play still asks before it
    // replaces a saved run.
    go_on_after_launch_step(name_then_);
    return "";
}

}  // namespace velk
