/*
 * Turns two JSON save summaries into a comparison popup and runs the callable for the copy the
 * player keeps. The static helpers read fields with fallbacks, choose the recommended column, and
 * format dates, play times and colours without touching the dialog. open() makes the popup, adds
 * the dialog to it and has build() fill it: the recommendation comes first, because headers and
 * buttons depend on it, then the table, which is measured before it gets its parent. Either button
 * ends in choose(), which closes the popup and then calls back.
 */
#include "hub/cloud_conflict_dialog.h"

#include <algorithm>
#include <cstdio>

#include "engine/clock.h"
#include "engine/media/display.h"
#include "engine/media/input.h"
#include "engine/services.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "platform/play_games_manager.h"
#include "rules/number_format.h"
#include "ui/touch_scroll.h"
#include "ui/ui_utils.h"

namespace velk {

namespace {

// A missing field and a field of another type both give the fallback, so a damaged record still
// yields a row.
double num(const Json& j, const char* key, double fallback = 0.0) {
    const Json* v = json_find(j, key);
    return v && v->is_number() ? v->get<double>() : fallback;
}
// The number passes through double and loses its fraction: 120.9 becomes 120, and integers are
// exact only up to 2^53.
int64_t whole(const Json& j, const char* key, int64_t fallback = 0) {
    const Json* v = json_find(j, key);
    return v && v->is_number() ? static_cast<int64_t>(v->get<double>()) : fallback;
}
// Returns a reference into `j`, or to one shared empty object when the key is missing or holds no
// object. Callers can therefore chain lookups without null checks, but must keep `j` alive as long
// as they use the result.
const Json& member(const Json& j, const char* key) {
    static const Json empty = Json::object();
    const Json* v = json_find(j, key);
    return v && v->is_object() ? *v : empty;
}
// Prefers "absolute_total" and falls back to "absolute" for records without it, so the table row
// and summary_from_json get the same figure.
double absolute_of(const Json& s) {
    const Json* v = json_find(s, "absolute_total");
    if (v && v->is_number()) return v->get<double>();
    return num(s, "absolute");
}

}  // namespace

SaveSummary CloudConflictDialog::summary_from_json(const Json& s) {
    SaveSummary out;
    out.saved_at = whole(s, "saved_at");
    // -1 marks an unknown play time, since 0 is a valid one; _conflict_playtime_text turns
    // negatives into "unknown".
    out.play_seconds = whole(s, "play_seconds", -1);
    out.absolute = num(s, "absolute");
    out.absolute_total = absolute_of(s);
    out.weight = whole(s, "weight");
    auto profile = [](const Json& p) {
        ProfileSummary r;
        r.hell_max = whole(p, "hell_max");
        r.sims = whole(p, "sims");
        r.pages = whole(p, "pages");
        r.inf_dmg = whole(p, "inf_dmg");
        r.inf_cdmg = whole(p, "inf_cdmg");
        r.inf_vie = whole(p, "inf_vie");
        return r;
    };
    out.normal = profile(member(s, "normal"));
    // An absent ascension and an empty object are treated alike: the optional stays unset, rather
    // than holding a profile of zeros.
    if (!member(s, "ascension").empty()) out.ascension = profile(member(s, "ascension"));
    return out;
}

CloudConflictDialog::Column CloudConflictDialog::recommend(const Json& cloud, const Json& local,
                                                           bool uses_icloud) {
    // Cloud goes in first, so "cloud_ahead" favours the cloud column. A verdict other than the two
    // tested here recommends neither side, and both buttons then keep their normal colour.
    if (uses_icloud) {
        const std::string cmp = PlayGamesManager::compare_saves(summary_from_json(cloud),
                                                                summary_from_json(local), false);
        if (cmp == "cloud_ahead") return Column::Cloud;
        if (cmp == "cloud_behind") return Column::Device;
        return Column::None;
    }
    // Weights are compared as whole numbers, a missing one counting as 0. Weights 120 and 95 pick
    // the cloud whatever the dates; 120.9 and 120.2 both become 120, so the later date decides.
    // Two records without either field end on Cloud through the >=.
    const int64_t wc = whole(cloud, "weight"), wl = whole(local, "weight");
    if (wc != wl) return wc > wl ? Column::Cloud : Column::Device;
    return whole(cloud, "saved_at") >= whole(local, "saved_at") ? Column::Cloud : Column::Device;
}

std::optional<std::string> CloudConflictDialog::_conflict_date_text(int64_t unix,
                                                                    int utc_offset_minutes) {
    if (unix <= 0) return std::nullopt;
    // The offset is added before the split into date fields, so the day rolls over correctly:
    // 86400 with an offset of 120 minutes becomes 93600 and reads 1970-01-02 02:00.
    const DateTime d = datetime_from_unix(unix + int64_t(utc_offset_minutes) * 60);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", d.year, d.month, d.day, d.hour,
                  d.minute);
    return std::string(buf);
}

// Hours are not capped at a day and leftover seconds are dropped: 3725 gives "1 h 02", 0 gives "0
// h 00".
std::optional<std::string> CloudConflictDialog::_conflict_playtime_text(int64_t secs) {
    if (secs < 0) return std::nullopt;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%lld h %02lld", static_cast<long long>(secs / 3600),
                  static_cast<long long>((secs % 3600) / 60));
    return std::string(buf);
}

// The first colour belongs to `a`, the second to `b`. Pass `comparable` as false when one value is
// only a placeholder, or the placeholder would take part in the comparison.
std::pair<Color, Color> CloudConflictDialog::pair_colors(double a, double b, bool comparable) {
    if (!comparable || a == b) return {VALUE_LIGHT, VALUE_LIGHT};
    return a > b ? std::pair{UIUtils::YELLOW, VALUE_LIGHT} : std::pair{VALUE_LIGHT, UIUtils::YELLOW};
}

CloudConflictDialog* CloudConflictDialog::open(HubPort& hub, const Json& cloud, const Json& local,
                                               const std::string& cloud_device,
                                               std::function<void()> on_keep_cloud,
                                               std::function<void()> on_keep_local) {
    VBoxContainer* col = hub._make_popup(hub.t_key("CLOUD_CONFLICT_TITLE"));
    auto* dialog =
        col->add<CloudConflictDialog>(hub, std::move(on_keep_cloud), std::move(on_keep_local));
    // Building is a separate step after the dialog has joined the popup's column; the constructor
    // only stores the callables and sets the layout.
    dialog->build(cloud, local, cloud_device);
    return dialog;
}

CloudConflictDialog::CloudConflictDialog(HubPort& hub, std::function<void()> on_keep_cloud,
                                         std::function<void()> on_keep_local)
    : VBoxContainer("CloudConflictDialog"),
      hub_(hub),
      on_keep_cloud_(std::move(on_keep_cloud)),
      on_keep_local_(std::move(on_keep_local)) {
    separation = 14;
    mouse_filter = MouseFilter::Ignore;
    size_flags_horizontal = SIZE_SHRINK_CENTER;
}

// Without a hub the key itself is returned, so labels still get a text.
std::string CloudConflictDialog::t(const std::string& key) const {
    const HubPort* hub = hub_.get();
    return hub ? hub->t_key(key) : key;
}

void CloudConflictDialog::build(const Json& cloud, const Json& local,
                                const std::string& cloud_device) {
    HubPort* hub = hub_.get();
    if (!hub) return;
    Services& sv = hub->services();
    auto* pgm = sv.find<PlayGamesManager>();
    const bool icloud = pgm && pgm->uses_icloud();
    recommended_ = recommend(cloud, local, icloud);
    const UIUtils& ui = sv.get<UIUtils>();

    auto wrapped = [&](Control* parent, const std::string& name, const std::string& text,
                       double size, Color color) {
        Label* l = UIUtils::add_label(parent, name, text, size, color);
        l->horizontal_alignment = HAlign::Center;
        l->autowrap = Autowrap::Smart;
        l->size_flags_horizontal = SIZE_SHRINK_CENTER;
        // wrap_label may set the minimum width, so the floor of 300 below is applied after it and
        // only ever widens the label.
        ui.wrap_label(l, 460);
        l->custom_minimum_size.x = std::max(l->custom_minimum_size.x, 300.0);
        return l;
    };
    wrapped(this, "Desc", t("CLOUD_CONFLICT_DESC"), 14, UIUtils::LIGHT_TEXT);

    // The table is held detached until its height is known, because its parent depends on that.
    // `grid` and `table_` stay valid when ownership moves to the parent.
    auto table = std::make_unique<GridContainer>(3, "Table");
    table->h_separation = 0;
    table->v_separation = 3;
    table->mouse_filter = MouseFilter::Ignore;
    table->size_flags_horizontal = SIZE_SHRINK_CENTER;
    GridContainer* grid = table.get();
    table_ = grid;

    auto cell = [&](Control* parent, const std::string& name, const std::string& text, double w,
                    Color color, double size, bool centred) {
        Label* l = UIUtils::add_label(parent, name, text, size, color);
        l->custom_minimum_size = {w, 0};
        l->horizontal_alignment = centred ? HAlign::Center : HAlign::Left;
        l->vertical_alignment = VAlign::Center;
        return l;
    };
    // The header: an empty corner, then each column's title with its notes under it.
    auto* corner = grid->add<Control>("Corner");
    corner->custom_minimum_size = {LABEL_W, 0};
    corner->mouse_filter = MouseFilter::Ignore;
    auto header = [&](const std::string& name, const std::string& title, const std::string& note,
                      bool recommended) {
        auto* box = grid->add<VBoxContainer>(name);
        box->separation = 1;
        box->mouse_filter = MouseFilter::Ignore;
        box->custom_minimum_size = {VALUE_W, 0};
        cell(box, "Title", title, VALUE_W, UIUtils::YELLOW, 13, true);
        if (!note.empty()) cell(box, "Device", note, VALUE_W, {GRAY, GRAY, GRAY, 1}, 10, true);
        if (recommended)
            cell(box, "MostAdvanced", t("CLOUD_MOST_ADVANCED"), VALUE_W, UIUtils::YELLOW, 10, true);
    };
    header("CloudHeader", t("CLOUD_COL_CLOUD"), cloud_device, recommended_ == Column::Cloud);
    header("DeviceHeader", t("CLOUD_COL_DEVICE"), "", recommended_ == Column::Device);

    // Part of each row's node names: 0 for the general rows, 1 for the normal profile, 2 for
    // ascension. Both profiles use the same keys, so the number keeps "CLOUD_ROW_HELL#1/cloud"
    // apart from "CLOUD_ROW_HELL#2/cloud", and row_cells looks rows up by it.
    int section = 0;
    auto row = [&](const std::string& key, const std::string& a, const std::string& b,
                   std::pair<Color, Color> colors) {
        const std::string base = key + "#" + std::to_string(section);
        cell(grid, base, t(key), LABEL_W, UIUtils::LIGHT_TEXT, 12, false);
        cell(grid, base + "/cloud", a, VALUE_W, colors.first, 13, true);
        cell(grid, base + "/device", b, VALUE_W, colors.second, 13, true);
    };
    const int offset = sv.clock().utc_offset_minutes();
    const std::string unknown = t("CLOUD_UNKNOWN");
    const int64_t sc = whole(cloud, "saved_at"), sl = whole(local, "saved_at");
    // The later date is highlighted only when both dates are known and the recommendation does not
    // come from the iCloud comparison.
    row("CLOUD_ROW_LAST_SAVE", _conflict_date_text(sc, offset).value_or(unknown),
        _conflict_date_text(sl, offset).value_or(unknown),
        pair_colors(double(sc), double(sl), sc > 0 && sl > 0 && !icloud));
    // A date and its time are wider than a column: they take two lines, broken at the blank.
    for (Label* cell : {row_cells("CLOUD_ROW_LAST_SAVE").first, row_cells("CLOUD_ROW_LAST_SAVE").second})
        if (cell) cell->autowrap = Autowrap::Smart;
    // The same -1 default as in summary_from_json; if either side is unknown, neither is
    // highlighted.
    const int64_t pc = whole(cloud, "play_seconds", -1), pl = whole(local, "play_seconds", -1);
    row("CLOUD_ROW_PLAYTIME", _conflict_playtime_text(pc).value_or(unknown),
        _conflict_playtime_text(pl).value_or(unknown),
        pair_colors(double(pc), double(pl), pc >= 0 && pl >= 0));
    const double ac = absolute_of(cloud), al = absolute_of(local);
    row("CLOUD_ROW_ABSOLUTE", velk::fmt(ac), velk::fmt(al), pair_colors(ac, al, true));

    auto section_row = [&](const std::string& key) {
        ++section;
        Label* l = cell(grid, key, t(key), LABEL_W, UIUtils::YELLOW, 13, false);
        l->custom_minimum_size.y = 26;
        l->vertical_alignment = VAlign::Bottom;
        // Two blanks complete the heading's row of three cells.
        for (const char* side : {"/cloud", "/device"}) {
            auto* empty = grid->add<Control>(key + side);
            empty->mouse_filter = MouseFilter::Ignore;
        }
    };
    auto profile_rows = [&](const char* which) {
        const Json& c = member(cloud, which);
        const Json& d = member(local, which);
        for (const ProfileRow& r : PROFILE_ROWS) {
            const double vc = num(c, r.field), vd = num(d, r.field);
            // A side without this profile shows a dash, yet its values still compare as 0: 5
            // against a dash makes the 5 yellow, while 0 against a dash leaves both light.
            row(r.key, c.empty() ? "\u2014" : velk::fmt(vc),
                d.empty() ? "\u2014" : velk::fmt(vd), pair_colors(vc, vd, true));
        }
    };
    section_row("CLOUD_SECTION_NORMAL");
    profile_rows("normal");
    // One side having ascension data is enough to show the section; the other side then shows
    // dashes.
    if (!member(cloud, "ascension").empty() || !member(local, "ascension").empty()) {
        section_row("CLOUD_SECTION_ASCENSION");
        profile_rows("ascension");
    }

    // A table taller than the room left scrolls in a box of its own.
    Display* display = sv.find<Display>();
    // Without a display a height of 960 is assumed, which leaves 660 for the table once OTHER_H is
    // taken off.
    const double screen_h = display ? display->visible_size().y : 960.0;
    const Vec2 table_min = grid->get_combined_minimum_size();
    if (table_min.y > screen_h - OTHER_H) {
        scrolls_ = true;
        auto* scroll = add<TouchScroll>(sv.get<Input>(), "TableScroll");
        // The box height is the room left, held between 160 and 430: a screen of 600 gives 300,
        // one of 960 gives 660 and so 430, one of 400 gives 100 and so 160.
        scroll->custom_minimum_size = {table_min.x + 12,
                                       std::clamp(screen_h - OTHER_H, 160.0, 430.0)};
        scroll->size_flags_horizontal = SIZE_SHRINK_CENTER;
        scroll->add_child(std::move(table));
    } else {
        add_child(std::move(table));
    }

    auto* buttons = add<HBoxContainer>("Choices");
    buttons->separation = 16;
    buttons->alignment = BoxAlignment::Center;
    buttons->mouse_filter = MouseFilter::Ignore;
    buttons->size_flags_horizontal = SIZE_SHRINK_CENTER;
    auto choice = [&](const std::string& key, bool cloud_side) {
        auto b = ui.make_button(t(key), {150, 44}, 14);
        b->set_name(cloud_side ? "KeepCloud" : "KeepDevice");
        b->focus_mode = FocusMode::All;
        // True for the button opposite the recommended column: with Cloud recommended, the device
        // button turns grey. Only its font colour changes, so it can still be pressed.
        const bool other = recommended_ != Column::None &&
                           (recommended_ == Column::Cloud) != cloud_side;
        if (other) b->font_color = b->font_hover_color = BUTTON_GREY;
        auto* raw = static_cast<Button*>(buttons->add_child(std::move(b)));
        // The handler captures `this`, which holds because the button sits inside the dialog and
        // the connection is tied to the button's lifetime.
        raw->pressed.connect(raw->lifetime(), [this, cloud_side] { choose(cloud_side); });
        return raw;
    };
    keep_cloud_ = choice("CLOUD_KEEP_CLOUD", true);
    keep_device_ = choice("CLOUD_KEEP_DEVICE", false);

    wrapped(this, "Footer", t("CLOUD_CONFLICT_FOOTER"), 11, {GRAY, GRAY, GRAY, 1});
}

void CloudConflictDialog::choose(bool cloud) {
    // The popup goes first; the callable outlives it (the dialog is freed at the frame's end).
    std::function<void()> then = cloud ? on_keep_cloud_ : on_keep_local_;
    // If the hub is already gone there is no popup to close, but the player's choice is still
    // passed on.
    if (HubPort* hub = hub_.get()) hub->_close_popup();
    if (then) then();
}

// build() itself calls this before the table has a parent, which works because `table_` is set as
// soon as the grid exists. A row that was not built, such as section 2 without ascension data,
// gives null pointers, so callers must check both.
std::pair<Label*, Label*> CloudConflictDialog::row_cells(const std::string& key,
                                                         int section) const {
    const std::string base = key + "#" + std::to_string(section);
    auto find = [&](const std::string& name) -> Label* {
        if (!table_) return nullptr;
        return dynamic_cast<Label*>(table_->find_child(name, false));
    };
    return {find(base + "/cloud"), find(base + "/device")};
}

}  // namespace velk
