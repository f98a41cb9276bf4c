// Notices over the run: the loot popups (at most two, 3 s each, never pausing), the ability
// popups of a boss kill and the rating request, plus the list of popups that keep the pause.
#include "hud/hud_popups.h"
#include "menus/menu_host.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/data_dir.h"
#include "engine/media/open_url.h"
#include "engine/resources.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "hud/hud.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "text/text_fill.h"
#include "text/tr.h"
#include "ui/pad_input.h"
#include "ui/ui_utils.h"

namespace velk {

namespace {
// Turns game events of a run into notices on the HUD. Short loot notices reuse a small pool of
// LootPopup nodes: a handler takes an idle one from _next_loot_popup, fills it, and hands it to
// _show_loot, which starts and places it. Notices that hold the game are KeptPopup screens pushed
// on the HUD's screen stack, where they answer input through popup_input and leave through
// drop_popup or close. Both the ability notice and the rating request wait on a timer first, so
// their callbacks check the tree again before building anything. ready_sets_and_popups connects
// the game's signals and has to run before a drop can be shown.
constexpr const char* SITE_SETTINGS = "site_settings.json";

Label* text_line(Control* parent, const std::string& text, double size, Color color,
                 int outline = 0, const std::string& name = "Label") {
    return UIUtils::add_label(parent, name, text, size, color, outline);
}

// The dark card of the pausing popups, centred on a full-screen dimmer.
PanelContainer* pause_card(Control* overlay, double min_w) {
    auto* dim = overlay->add<ColorRect>(Color{0, 0, 0, 0.7}, "Dim");
    dim->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    // The dimmer and the centring box let the mouse through, so a press beside the card reaches
    // the popup underneath, whose own filter stops it from going on to the run.
    dim->mouse_filter = MouseFilter::Ignore;
    auto* centre = overlay->add<CenterContainer>("Centre");
    centre->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    centre->mouse_filter = MouseFilter::Ignore;
    auto* panel = centre->add<PanelContainer>("Card");
    panel->custom_minimum_size = {min_w, 0};
    panel->style.bg_color = {0.12, 0.12, 0.12, 0.95};
    panel->style.set_corner_radius_all(8);
    panel->style.set_border_width_all(2);
    panel->style.border_color = UIUtils::YELLOW;
    panel->style.content_margin = {20, 16, 20, 16};
    panel->mouse_filter = MouseFilter::Stop;
    return panel;
}

}  // namespace

KeptPopup::KeptPopup(std::string name, int z, std::function<void()> way_out)
    : Screen(std::move(name)), way_out_(std::move(way_out)) {
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    mouse_filter = MouseFilter::Stop;
    set_z_index(z);
}

// A way out replaces close() rather than preceding it, so a callback given here has to remove the
// popup itself. The answer is true in both cases, which keeps Back from travelling on to the
// screens below.
bool KeptPopup::back(BackKind) {
    if (way_out_) way_out_();
    else close();
    return true;
}

// Returns an empty layer that is already on the stack; the caller adds the card. The input rule is
// set before the push, so the popup never stands on the stack without it.
KeptPopup* Hud::open_kept_popup(const std::string& name, int z, std::function<void()> way_out) {
    auto* p = add<KeptPopup>(name, z, std::move(way_out));
    p->input_rule = [this](const InputEvent& ev) { return popup_input(ev); };
    screens_.push(p);
    return p;
}

// Keeps the stack's order, which _close_unlock_popup relies on when it walks the result backwards
// to find the popup on top.
std::vector<KeptPopup*> Hud::kept_popups() const {
    std::vector<KeptPopup*> out;
    for (Screen* s : screens_.screens())
        if (auto* k = dynamic_cast<KeptPopup*>(s)) out.push_back(k);
    return out;
}

// The exchange popup and the equip prompt are matched by address, so they count as popups whatever
// their type. _pad_blocking_overlay uses the result to hold back the run's shortcuts.
Screen* Hud::top_popup() const {
    const Screen* exchange = menus_->exchange_popup();
    const Control* prompt = menus_->equip_prompt();
    return screens_.find_if([&](Screen* s) {
        return dynamic_cast<KeptPopup*>(s) || s == exchange || s == prompt;
    });
}

// Null is accepted because callers pass the result of a cast or of a weak reference that may have
// died. The popup leaves the stack before it is freed, and the check avoids queueing it a second
// time if it is already on its way out.
void Hud::drop_popup(Screen* popup, bool release) {
    if (!popup) return;
    screens_.pop(popup, release);
    if (!popup->is_queued_for_deletion()) popup->queue_free();
}

std::string rate_store_url(const std::string& platform_name, const Json& site_settings) {
    // Any platform name other than these two exact spellings takes the game page.
    const char* key = platform_name == "iOS"       ? "app_store_url"
                      : platform_name == "Android" ? "play_store_url"
                                                   : "game_page_url";
    std::string url = site_settings.is_object() ? json_str(site_settings, key) : "";
    return url.rfind("https://", 0) == 0 ? url : "";
}

Json read_site_settings(Services& services) {
    std::optional<std::string> text = services.data().read(SITE_SETTINGS, ReadLimit::SETTINGS);
    // The bundled copy is used only when the data folder's copy cannot be read. A copy that reads
    // but does not parse to an object gives the empty object below and does not come back to this
    // step.
    if (!text) text = services.resources().read(std::string("resources/") + SITE_SETTINGS);
    if (!text) return Json::object();
    auto parsed = parse_json(*text);
    if (!parsed || !parsed.value->is_object()) return Json::object();
    return *parsed.value;
}

// ---------------------------------------------------------------------------------------------
// Start-up and the kept popups

void Hud::ready_sets_and_popups() {
    // An opener set before start-up is kept; only an empty one gets the system's.
    if (!url_opener) url_opener = [](const std::string& url) { return open_url(url); };
    // Without unlocked sets no bar is made and _ingame_set_bar stays as it was; _pad_next_set and
    // _pad_select_set test that reference before they switch anything.
    if (save_.sets_unlocked) {
        auto* bar = base_control->add<HBoxContainer>("SetBar");
        bar->separation = 8;
        bar->alignment = BoxAlignment::Center;
        bar->mouse_filter = MouseFilter::Ignore;
        // Full width, in a band 26 high that runs from 170 to 196 above the bottom edge.
        place_control(bar, 0, 1, 1, 1, 0, -196, 0, -170);
        _ingame_set_bar = bar;
        _build_ingame_set_buttons();
    }
    GameManager& g = gm_;
    g.matrix_looted.connect(life_,
                            [this](const MatrixRef& m) { _show_matrix_loot_popup(m); });  // 17
    g.equipment_looted.connect(
        life_, [this](const EquipmentRef& e) { _show_equipment_loot_popup(e); });  // 18
    g.equipment_duplicate_matter.connect(
        life_, [this](const EquipmentRef& e, const std::array<double, 2>& a) {
            _show_duplicate_loot_popup(e, a);  // 19
        });
    g.boss_ability_unlocked.connect(life_,
                                    [this](const std::string& title, const std::string& desc) {
                                        _show_boss_unlock_popup(title, desc);  // 24
                                    });
    g.rate_popup_requested.connect(life_, [this] { _show_rate_popup(); });  // 26
    g.endergy_gained.connect(life_, [this](int64_t amount) { _show_endergy_popup(amount); });
    // Made now, so that no drop of the run makes a node or a name: the two popups, and the
    // name of every item, which a duplicate's popup shows in a burst of kills; and the lists
    // a new item joins.
    g.reserve_item_room();
    // Called for its effect: it fills the empty slot with a hidden-away popup that
    // _next_loot_popup can later hand out.
    for (NodeRef<LootPopup>& slot : _loot_pool) _loot_slot(slot);
    _loot_names.reserve(g._all_equipment.size());
    for (const auto& [id, item] : g._all_equipment)
        if (item) _loot_item_name(*item);
    _loot_desc.reserve(LOOT_DESC_ROOM);
    _kept_enrage_label();
    _kept_toast_label();
}

// A popup that did not pause the run itself (it opened over a menu) lets it go on only when no
// keeper and no menu remains.
// ---------------------------------------------------------------------------------------------
// Loot popups

// Place i spans 310 + 60 i to 260 + 60 i above the bottom edge. A popup taller than its place
// (a description of several lines) keeps its lower edge and grows upward, and the one above
// then starts clear of it.
void Hud::place_loot_popups() {
    double prev_top = 0;
    for (size_t i = 0; i < loot_popups.size(); ++i) {
        Control* p = loot_popups[i].get();
        // A dead reference is skipped but still uses up its index, so the popups after it keep
        // their places.
        if (!p) continue;
        const double h = std::max(50.0, p->get_combined_minimum_size().y);
        // The larger of the fixed place and 6 above the previous popup's top wins. With a first
        // popup 50 high the top is 310, so the second sits at max(320, 316) = 320. With a first
        // popup 90 high the top is 350, so the second moves up to max(320, 356) = 356.
        const double bottom = std::max(260.0 + 60.0 * double(i), i == 0 ? 0.0 : prev_top + 6);
        place_control(p, 0.5, 1, 0.5, 1, -140, -(bottom + h), 140, -bottom);
        prev_top = bottom + h;
    }
}

// Hands out a cleared popup that is not running, or null when the notice is to be dropped; every
// caller has to test for null. Asking is not free of effects, since it may stop the oldest popup
// to make room, so callers settle their own reasons for not showing anything first.
LootPopup* Hud::_next_loot_popup() {
    if (tier_bonus_overlay().valid()) return nullptr;  // dropped, not queued
    if (loot_popups.capacity() < _loot_pool.size() + 1) loot_popups.reserve(_loot_pool.size() + 1);
    // Entries that died, ran out or are being freed with a parent must go before the count below,
    // or they would push out a popup that is still being read.
    std::erase_if(loot_popups, [](const NodeRef<LootPopup>& p) {
        const LootPopup* c = p.get();
        return !c || !c->running() || c->has_queued_ancestor();
    });
    while (loot_popups.size() >= _loot_pool.size()) {
        if (LootPopup* old = loot_popups.front().get()) old->stop();
        loot_popups.erase(loot_popups.begin());
    }
    for (NodeRef<LootPopup>& slot : _loot_pool) {
        // Goes through _loot_slot rather than the bare reference, so a popup freed since start-up
        // is replaced here.
        LootPopup* p = _loot_slot(slot);
        if (!p->running()) {
            // The node is reused, so the icon, texts and tags of its last notice must not show
            // through in the next one.
            p->clear();
            return p;
        }
    }
    return nullptr;
}

// Gives back the slot's popup while it lives, otherwise builds a new one and stores it in the
// slot.
LootPopup* Hud::_loot_slot(NodeRef<LootPopup>& slot) {
    LootPopup* p = slot.get();
    if (p && !p->is_queued_for_deletion()) return p;
    p = add<LootPopup>(ui_, LOOT_ICON_SIZE);
    p->take_room();
    // The slot has to be set before the connection below, because the handler captures a copy of
    // it and would otherwise hold the old reference.
    slot = p;
    p->ended.connect(life_, [this, ref = slot] {
        // Only takes the popup off the list. The others are not moved here; _show_loot computes
        // the places anew for the next notice.
        std::erase_if(loot_popups, [&](const NodeRef<LootPopup>& q) { return q.get() == ref.get(); });
    });
    return p;
}

// Expects the popup to be filled already, because placing it reads the minimum size that its texts
// give. It is started before it joins the list, since _next_loot_popup removes listed popups that
// are not running. Appending keeps the oldest at the front, which is the one given up first.
void Hud::_show_loot(LootPopup& popup) {
    // Over whatever the HUD opened since, as a popup made now would be.
    move_child(&popup, std::numeric_limits<size_t>::max());
    popup.start(LOOT_POPUP_TIME);
    loot_popups.emplace_back(&popup);
    place_loot_popups();
}

void Hud::_show_generic_loot(std::string_view icon_text, std::string_view name,
                             std::string_view desc) {
    LootPopup* p = _next_loot_popup();
    if (!p) return;
    p->set_icon_text(icon_text);
    p->name().text = name;
    p->set_desc(desc);
    _show_loot(*p);
}

void Hud::_show_matrix_loot_popup(const MatrixRef& matrix) {
    // Tested before a popup is asked for, so that a silent purchase does not push a visible notice
    // off the screen.
    if (!matrix || _is_shop_buying()) return;  // a purchase is announced by its equip prompt
    LootPopup* p = _next_loot_popup();
    if (!p) return;
    if (ui_) p->set_icon(ui_->matrix_recipe(*matrix));
    else p->set_icon_text("");
    p->name().text = matrix->get_display_name(gm_);
    p->set_desc(matrix->get_summary(gm_));
    _show_loot(*p);
}

void Hud::_show_equipment_loot_popup(const EquipmentRef& item) {
    if (!item || _is_shop_buying()) return;
    LootPopup* p = _next_loot_popup();
    if (!p) return;
    if (ui_) p->set_icon(ui_->item_recipe(*item));
    else p->set_icon_text("");
    p->name().text = _loot_item_name(*item);
    // _loot_desc is a member shared between calls with its room reserved at start-up, so its text
    // is handed to the popup at once and not kept for later.
    item->fill_stat_summary(_loot_desc, gm_);
    p->set_desc(_loot_desc);
    _show_loot(*p);
}

// A duplicate comes with kills in a burst: its popup is filled from kept texts and buffers.
void Hud::_show_duplicate_loot_popup(const EquipmentRef& item,
                                     const std::array<double, 2>& amounts) {
    // Unlike the two handlers above, this one does not test for a shop purchase, so a duplicate is
    // announced whichever way it came.
    if (!item) return;
    LootPopup* p = _next_loot_popup();
    if (!p) return;
    if (ui_) p->set_icon(ui_->item_recipe(*item));
    else p->set_icon_text("");
    p->name().text = _loot_item_name(*item);
    // The first amount is endergy and the second matter. Both are rounded down before formatting,
    // so 12.9 is passed on as 12 and the notice never promises more than was given.
    fill_into(p->endergy_gain().text, tr_text(tr_, "ENDERGY_GAIN_FMT"),
              {GameManager::fmt(std::floor(amounts[0]))});
    fill_into(p->matter_gain().text, tr_text(tr_, "MATTER_GAIN_FMT"),
              {GameManager::fmt(std::floor(amounts[1]))});
    p->show_gains();
    p->set_tags(_loot_tags());
    _show_loot(*p);
}

void Hud::_show_endergy_popup(int64_t amount) {
    LootPopup* p = _next_loot_popup();
    if (!p) return;
    p->set_icon_text(">>");
    // The formatter takes a double, which holds whole amounts exactly up to 2^53.
    fill_into(p->name().text, tr_text(tr_, "ENDERGY_GAIN_FMT"), {GameManager::fmt(double(amount))});
    p->set_tags(_loot_tags());
    _show_loot(*p);
}

// Names are cached by item id together with the language and level they were built for. If an
// item's level goes from 3 to 4, the next call sees the difference and builds its name again; the
// other entries stay until they are asked for. The returned reference points into the cache, so a
// later call for the same item can change its text.
const std::string& Hud::_loot_item_name(const EquipmentItem& item) {
    const std::string_view lang = _lang();
    const int64_t level = gm_.get_sin_hell_level(item.item_id);
    auto it = _loot_names.find(item.item_id);
    if (it == _loot_names.end()) it = _loot_names.emplace(item.item_id, LootName{}).first;
    LootName& n = it->second;
    if (n.text.empty() || n.lang != lang || n.level != level) {
        n.text = item.get_display_name(gm_);
        n.lang = lang;
        n.level = level;
    }
    return n.text;
}

// ---------------------------------------------------------------------------------------------
// Ability popups

void Hud::_show_boss_unlock_popup(const std::string& title, const std::string& description) {
    // With the stand-in picks (tests and tools playing without a player) nobody is there to
    // press OK: the notice is taken as read and the run goes on.
    if (auto_pick) return;
    SceneTree* tr = tree();
    if (!tr) return;
    auto timer = tr->create_timer(0.5, true, true);
    // Title and description are captured by value, because the signal passes them by reference and
    // they may be gone half a second later.
    timer->timeout.connect(life_, [this, title, description] {
        // The HUD may have left the tree during the wait, so the earlier check does not cover this
        // moment.
        SceneTree* t2 = tree();
        if (!t2) return;
        // Opened without a way out because the callback needs a reference to the popup itself,
        // which exists only after this call. It is set two lines further down, so Back and the OK
        // button both end in _close_unlock_popup.
        KeptPopup* overlay = open_kept_popup("UnlockPopup", 150, nullptr);
        NodeRef<Control> ref(overlay);
        overlay->set_way_out([this, ref] { _close_unlock_popup(ref); });
        PanelContainer* card = pause_card(overlay, 280);
        auto* col = card->add<VBoxContainer>("Column");
        col->separation = 8;
        col->alignment = BoxAlignment::Center;
        col->mouse_filter = MouseFilter::Ignore;
        text_line(col, t("NEW_ABILITY"), 14, UIUtils::LIGHT_TEXT, 0, "Header")
            ->horizontal_alignment = HAlign::Center;
        text_line(col, title, 26, UIUtils::YELLOW, 4, "Title")->horizontal_alignment =
            HAlign::Center;
        Label* body = text_line(col, description, 15, UIUtils::LIGHT_TEXT, 0, "Description");
        body->horizontal_alignment = HAlign::Center;
        body->autowrap = Autowrap::Smart;
        // A wrapping label needs a width to wrap at; without this minimum it could shrink to a
        // narrow column.
        body->custom_minimum_size = {240, 0};
        col->add<Control>("Gap")->custom_minimum_size = {0, 6};
        std::unique_ptr<Button> ok_btn =
            ui_ ? ui_->make_button(t("OK"), {120, 45}, 18) : std::make_unique<Button>(t("OK"));
        // Set again for the plain Button made when there is no UIUtils, so both kinds end up the
        // same size.
        ok_btn->custom_minimum_size = {120, 45};
        ok_btn->font_size = 18;
        ok_btn->size_flags_horizontal = SIZE_SHRINK_CENTER;
        ok_btn->set_meta("pad_key", "unlock:ok");
        // _close_unlock_popup finds the button by this name to give it the focus back; renaming it
        // here alone would break that.
        ok_btn->set_name("Ok");
        Button* ok = static_cast<Button*>(col->add_child(std::move(ok_btn)));
        ok->pressed.connect(life_, [this, ref] { _close_unlock_popup(ref); });
        if (auto* pad = services_.find<PadInput>()) pad->register_control(ok, true);
        // The OK holds the focus for every device, so that Enter closes the popup too.
        ok->grab_focus();
    });
}

void Hud::_close_unlock_popup(NodeRef<Control> overlay) {
    // If the popup is already gone the cast gives null and drop_popup does nothing, while the
    // focus and pause steps below still run.
    drop_popup(dynamic_cast<Screen*>(overlay.get()), true);
    // The OK of the popup now on top takes the focus back.
    const std::vector<KeptPopup*> left = kept_popups();
    // Walks from the newest popup down, passes over those being freed, and stops at the first that
    // stands, even if it has no button named "Ok". Focus therefore never goes to a popup hidden
    // beneath another.
    for (auto it = left.rbegin(); it != left.rend(); ++it) {
        if ((*it)->has_queued_ancestor()) continue;
        if (auto* ok = dynamic_cast<Button*>((*it)->find_child("Ok", true))) ok->grab_focus();
        break;
    }
    // Comes last, so that the popup just closed is off the stack when the pause rule is applied.
    _unpause_by_rule(Closing::Keeper);
}

// Asks for the type KeptPopup, not for an ability notice in particular.
bool Hud::_has_unlock_popup() { return screens_.find<KeptPopup>() != nullptr; }

// ---------------------------------------------------------------------------------------------
// Rating request

void Hud::_show_rate_popup() {
    if (auto_pick) return;  // no player to ask
    rate_popup_wait(1.0, false);
}

// Waits `seconds`; then shows only at a quiet moment (the run going, nothing keeping it paused,
// no end screen), testing again every 0.2 s, then once more after 0.5 s.
void Hud::rate_popup_wait(double seconds, bool quiet_checked) {
    SceneTree* tr = tree();
    if (!tr) return;
    auto timer = tr->create_timer(seconds, true, true);
    // Two quiet tests in a row are needed. On a quiet run the first falls at 1.0 s and the second
    // at 1.5 s, which opens the popup. If something opens in between, the second test finds the
    // run busy and the count starts over with a 0.2 s wait.
    timer->timeout.connect(life_, [this, quiet_checked] {
        const SceneTree* t2 = tree();
        // A missing tree counts as busy; the next rate_popup_wait then finds no tree either and
        // returns, which ends the chain of timers.
        const bool busy = !t2 || t2->is_paused() || _should_stay_paused() ||
                          game_over_overlay().valid() || game_over_shown_;
        if (busy)
            rate_popup_wait(0.2, false);
        else if (!quiet_checked)
            rate_popup_wait(0.5, true);
        else
            open_rate_popup();
    });
}

void Hud::open_rate_popup() {
    // Tested here and not only at the request, because the wait for a quiet moment has no upper
    // limit.
    if (save_.hide_rate_popup) return;  // rated or declined meanwhile
    // At most one rating request stands; an older one is dropped before its successor is pushed.
    if (RatePopup* old = rate_popup().get()) drop_popup(old, false);
    auto* p = add<RatePopup>(*this, url_opener);
    p->input_rule = [this](const InputEvent& ev) { return popup_input(ev); };
    screens_.push(p);
    p->build();
}

NodeRef<RatePopup> Hud::rate_popup() const { return screens_.find<RatePopup>(); }

// Passes no way out, so KeptPopup::back falls through to close().
RatePopup::RatePopup(HudPort& hud, std::function<bool(const std::string&)> open_url)
    : KeptPopup("RatePopup", Z, nullptr), hud_(hud), open_url_(std::move(open_url)) {}

void RatePopup::build() {
    HudPort* h = hud_.get();
    if (!h) return;
    Services& sv = h->services();
    // The save manager is fetched with get and used without a test, while UIUtils and PadInput
    // come from find and may be null, which the code below allows for.
    SaveManager& save = sv.get<SaveManager>();
    UIUtils* ui = sv.find<UIUtils>();
    PadInput* pad = sv.find<PadInput>();
    PanelContainer* card = pause_card(this, 290);
    auto* col = card->add<VBoxContainer>("Column");
    col->separation = 10;
    col->mouse_filter = MouseFilter::Ignore;

    auto* top = col->add<HBoxContainer>("CloseRow");
    top->alignment = BoxAlignment::End;
    top->mouse_filter = MouseFilter::Ignore;
    auto* close_btn = top->add<Button>("\u2715", "Close");
    close_btn->flat = true;
    close_btn->font_size = 20;
    close_btn->font_color = {0.8, 0.8, 0.8, 1};
    close_btn->font_hover_color = {1, 1, 1, 1};
    close_btn->custom_minimum_size = {36, 36};
    close_btn->focus_mode = FocusMode::All;
    close_btn->set_meta("pad_key", "rate:close");
    text_line(col, h->t("RATE_TITLE"), 22, UIUtils::YELLOW, 3, "Title")->horizontal_alignment =
        HAlign::Center;
    Label* msg = text_line(col, h->t("RATE_MESSAGE"), 14, UIUtils::LIGHT_TEXT, 0, "Message");
    msg->horizontal_alignment = HAlign::Center;
    msg->autowrap = Autowrap::Smart;
    msg->custom_minimum_size = {250, 0};
    col->add<Control>("Gap")->custom_minimum_size = {0, 4};
    std::unique_ptr<Button> rate_btn = ui ? ui->make_button(h->t("RATE_BUTTON"), {180, 45}, 18)
                                          : std::make_unique<Button>(h->t("RATE_BUTTON"));
    rate_btn->custom_minimum_size = {180, 45};
    rate_btn->font_size = 18;
    rate_btn->font_color = UIUtils::YELLOW;
    rate_btn->font_hover_color = UIUtils::YELLOW;
    rate_btn->size_flags_horizontal = SIZE_SHRINK_CENTER;
    rate_btn->set_meta("pad_key", "rate:rate");
    // add_child takes over ownership and returns the node, so the raw pointer stays usable for as
    // long as the column keeps the button.
    Button* rate = static_cast<Button*>(col->add_child(std::move(rate_btn)));
    auto* box_row = col->add<HBoxContainer>("HideRow");
    box_row->alignment = BoxAlignment::Center;
    box_row->mouse_filter = MouseFilter::Ignore;
    auto* hide = box_row->add<CheckBox>(h->t("RATE_HIDE"), "HideBox");
    hide->font_size = 12;
    hide->font_color = {0.6, 0.6, 0.6, 1};
    hide->font_hover_color = {0.75, 0.75, 0.75, 1};
    hide->focus_mode = FocusMode::All;
    hide->set_meta("pad_key", "rate:hide");

    // Held weakly because thank() frees the row with the box while the popup itself lives on.
    NodeRef<CheckBox> hide_ref(hide);
    close_btn->pressed.connect(lifetime(), [this, hide_ref, &save] {
        // Only a ticked box writes anything; closing with it empty leaves the flag as it is, so
        // the request may come again.
        if (CheckBox* b = hide_ref.get(); b && b->button_pressed) {
            save.hide_rate_popup = true;
            save.save_data();
        }
        close();
    });
    rate->pressed.connect(lifetime(), [this, &sv, &save] {
        // The settings are read at the press, not when the card is built. An empty link skips the
        // opener, yet the flag is still saved and the thanks still shown.
        const std::string url = rate_store_url(sv.os().platform_name, read_site_settings(sv));
        // The link's fate is not reported back: the player is thanked whatever the system does.
        if (!url.empty() && open_url_) open_url_(url);
        save.hide_rate_popup = true;
        save.save_data();
        thank();
    });
    if (pad) {
        pad->register_control(rate, true);
        pad->register_control(close_btn);
        pad->register_control(hide);
    }
}

void RatePopup::thank() {
    HudPort* h = hud_.get();
    // Finds the column by the name build() gave it; if the names differ, the card would stay
    // unchanged.
    auto* c = dynamic_cast<VBoxContainer*>(find_child("Column", true));
    if (!h || !c) return;
    // Freeing is queued rather than immediate, which matters because this runs inside the pressed
    // signal of one of these very buttons. It also keeps the child count steady during the loop.
    // The thanks are added afterwards, so they are not among the nodes freed.
    for (size_t i = 0; i < c->child_count(); ++i) c->child(i)->queue_free();
    Label* thanks = text_line(c, h->t("RATE_THANKS"), 24, UIUtils::YELLOW, 3, "Thanks");
    thanks->horizontal_alignment = HAlign::Center;
    Services& sv = h->services();
    UIUtils* ui = sv.find<UIUtils>();
    std::unique_ptr<Button> ok_btn =
        ui ? ui->make_button(h->t("OK"), {120, 45}, 18) : std::make_unique<Button>(h->t("OK"));
    ok_btn->custom_minimum_size = {120, 45};
    ok_btn->font_size = 18;
    ok_btn->size_flags_horizontal = SIZE_SHRINK_CENTER;
    ok_btn->set_meta("pad_key", "rate:ok");
    Button* ok = static_cast<Button*>(c->add_child(std::move(ok_btn)));
    ok->pressed.connect(lifetime(), [this] { close(); });
    if (auto* p = sv.find<PadInput>()) p->register_control(ok, true);
}

}  // namespace velk
