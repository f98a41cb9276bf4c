/*
 * Builds the whole options list in the constructor from a few helpers: make_section gives a
 * foldable column, row a centred line in it, and add_button a button whose press first passes the
 * guard hook where asked. Press handlers write into the SaveManager's fields, talk to a service or
 * call a hook of the hub. A press that concerns its own row alone rewrites that row's text and
 * look in place; one that changes neighbouring buttons or the language calls the rebuild hook, and
 * what must outlast a rebuild goes into Kept. The functions in namespace hub keep the value cycles
 * and readout formats apart from the nodes.
 */
#include "hub/options_tab.h"

#include <algorithm>
#include <cmath>

#include "engine/data_dir.h"
#include "engine/media/input.h"
#include "engine/os_info.h"
#include "engine/services.h"
#include "platform/achievements.h"
#include "platform/play_games_manager.h"
#include "profile/save_manager.h"
#include "rules/number_format.h"
#include "text/text_fill.h"
#include "text/tr.h"
#include "ui/audio_manager.h"
#include "ui/key_input.h"
#include "ui/pad_input.h"
#include "ui/touch_scroll.h"
#include "ui/ui_utils.h"

namespace velk {

namespace {
// A tap in the options' list reaches its button as an injected click at the release: how long
// that finger was down (0 for any other press).
double injected_hold_ms(Services& services) {
    const Input* in = services.find<Input>();
    // Seconds become milliseconds, the unit the five-second holds are compared in. Without an
    // Input the result is 0, so the time measured from button_down decides alone.
    return in ? in->injected_hold_s() * 1000.0 : 0.0;
}
}  // namespace

namespace hub {

// The second modulo is for negative values, since % keeps the sign in C++: -5 gives -4 % 3 = -1,
// then +3 = 2. A 7 gives 8 % 3 = 2, so the result is within 0 to 2 for stray values too.
int64_t next_edge_mode(int64_t mode) { return ((mode + 1) % 3 + 3) % 3; }

const char* edge_mode_key(int64_t mode) {
    if (mode == 0) return "OPT_EDGE_ALWAYS";
    if (mode == 2) return "OPT_EDGE_NEVER";
    // Mode 1 and any value outside the cycle read as the tier text, so a stray saved value still
    // has a caption until the next press brings it back into range.
    return "OPT_EDGE_TIER";
}

// An edited 60 goes 35, 10, 0 and then 100; zero and negative values restart at 100.
int64_t next_projectiles_pct(int64_t pct) {
    // An edited value between the steps stops at 0 rather than showing a negative share.
    return pct > 0 ? std::max<int64_t>(pct - 25, 0) : 100;
}

// Only exact steps are matched, so 0 and any value between the steps, such as 75, go to 100.
int64_t next_fx_opacity(int64_t pct) {
    switch (pct) {
        case 100: return 50;
        case 50: return 25;
        case 25: return 0;
        default: return 100;
    }
}

double volume_step(double volume, double delta) {
    // Tenths added to a double drift (0.3 - 0.1 - 0.1 - 0.1 is not 0): kept to a millionth.
    const double v = std::clamp(volume + delta, 0.0, 1.0);
    // Rounding on each press keeps the stored value on a tenth: from 0.3 three "-" presses give
    // 0.2, 0.1 and exactly 0. The clamp comes first, so 0.95 with "+" ends at 1.0.
    return std::round(v * 1e6) / 1e6;
}

std::string volume_text(double volume) {
    // Rounded, not cut off: 0.29 * 100 is slightly below 29 as a double and would otherwise read
    // 28%.
    return std::to_string(int64_t(std::llround(volume * 100.0))) + "%";
}

std::string projectiles_text(int64_t pct) { return std::to_string(pct) + "%"; }
std::string fx_opacity_text(int64_t pct) { return std::to_string(pct) + " %"; }

bool RenderOverride::exists(DataDir& data) { return data.exists(PATH); }

bool RenderOverride::toggle(DataDir& data) {
    // The result tells whether the change worked, not whether the file is there now; callers ask
    // exists() for that. In both directions the disk is looked at again, so a call that reports
    // success without effect still counts as failed.
    if (data.exists(PATH)) return data.remove(PATH) && !data.exists(PATH);
    return data.write(PATH, CONTENT) && data.exists(PATH);
}

bool RenderOverride::offered(const OsInfo& os) {
    return os.platform_name == "Android" || os.dev_environment;
}

}  // namespace hub

namespace {

constexpr Color HINT_GREY{0.65, 0.65, 0.65, 1};
constexpr Color FAILED_RED{0.95, 0.4, 0.35, 1};

// The plain or the selected look, with room on both sides of the text for long translations.
void set_highlight(Button* b, bool on) {
    if (!b) return;
    // The plain style is applied on every call, so switching off needs no step of its own to undo
    // the highlight. The margins are set last, on all three states, so neither style call can
    // replace them.
    UIUtils::apply_button_style(b);
    if (on) HubPort::_highlight_button(b);
    for (StyleBoxFlat* st : {&b->style_normal, &b->style_hover, &b->style_pressed})
        st->content_margin = {10, 4, 10, 4};
}

}  // namespace

OptionsTab::OptionsTab(HubPort& hub, Services& services, Hooks hooks)
    : Control("OptionsTabContent"), hub_(hub), services_(services), hooks_(std::move(hooks)) {
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    mouse_filter = MouseFilter::Ignore;
    Input* in = services.find<Input>();
    // Without an Input the tab stays empty: no list, no entries in sections or buttons, and
    // status_built is not called.
    if (!in) return;
    auto* s = add<TouchScroll>(*in, "List");
    s->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    s->offset_left = 14;
    s->offset_right = -14;
    // The safe area offset is added to the fixed 10, so the list starts lower by that amount.
    s->offset_top = 10 + services.get<SaveManager>().safe_area_offset;
    s->mouse_filter = MouseFilter::Pass;
    scroll = s;
    auto* col = s->add<VBoxContainer>("Column");
    col->separation = 10;
    col->size_flags_horizontal = SIZE_EXPAND_FILL;
    col->mouse_filter = MouseFilter::Ignore;

    Label* title = UIUtils::add_label(col, "Title", t("OPTIONS"), 22, UIUtils::YELLOW, 2);
    title->horizontal_alignment = HAlign::Center;
    // The order of these calls is the order on screen and has to match SECTIONS in the header.
    build_interface(make_section(col, "OPT_SEC_INTERFACE"));
    build_controls(make_section(col, "OPT_SEC_CONTROLS"));
    build_graphics(make_section(col, "OPT_SEC_GRAPHICS"));
    build_audio(make_section(col, "OPT_SEC_AUDIO"));
    build_language(make_section(col, "OPT_SEC_LANGUAGE"));
    build_save(make_section(col, "OPT_SEC_SAVE"));
    build_account(make_section(col, "OPT_SEC_ACCOUNT"));
    auto* end = col->add<Control>("EndSpacer");
    end->custom_minimum_size = {0, 30};
    end->mouse_filter = MouseFilter::Ignore;
    // The speedrun profile has no cloud copy and no account of its own to manage.
    if (services.get<SaveManager>().speedrun_active)
        for (const char* key : {"OPT_SEC_SAVE", "OPT_SEC_ACCOUNT"}) {
            // The two sections are built first and hidden afterwards, so their entries in sections
            // and buttons exist in this profile as well and lookups by key still work.
            sections[key].header->hide();
            sections[key].content->hide();
        }
    if (UIUtils* ui = services.find<UIUtils>()) ui->pin_to_column(this);
}

std::string OptionsTab::t(const std::string& key) const {
    const HubPort* hub = hub_.get();
    // Once the hub is gone the key itself is returned, so a late call shows a raw key and does not
    // go through a null hub.
    return hub ? hub->t_key(key) : key;
}

VBoxContainer* OptionsTab::make_section(VBoxContainer* parent, const std::string& key) {
    // A section without an entry in the kept state, or with no kept state at all, starts open.
    bool open = true;
    if (const Kept* k = kept())
        if (const auto found = k->sections_expanded.find(key); found != k->sections_expanded.end())
            open = found->second;
    const std::string title = t(key);
    // The title is captured by value because the press handler below keeps a copy of this lambda
    // after make_section has returned.
    auto arrow = [title](bool shown) { return title + (shown ? "  ▾" : "  ▸"); };

    auto* header = parent->add<Button>(arrow(open), "Section_" + key);
    const StyleBoxFlat look = UIUtils::flat_box({0.16, 0.16, 0.16, 1}, 8, 1, {0.4, 0.36, 0.16, 1});
    // One look for the normal, hover and pressed states, so the header does not change under the
    // pointer. The focus style reuses it without its centre, which leaves an outline and does not
    // cover the header's own box.
    header->style_normal = header->style_hover = header->style_pressed = look;
    header->focus_style = look;
    header->focus_style.draw_center = false;
    header->font_color = header->font_hover_color = header->font_pressed_color = UIUtils::YELLOW;
    header->font_size = 15;
    header->custom_minimum_size = {0, 40};
    header->size_flags_horizontal = SIZE_EXPAND_FILL;
    header->focus_mode = FocusMode::All;
    header->set_meta("pad_key", "opt_sec_" + key);

    auto* content = parent->add<VBoxContainer>("SectionContent_" + key);
    content->separation = 14;
    content->size_flags_horizontal = SIZE_EXPAND_FILL;
    content->mouse_filter = MouseFilter::Ignore;
    content->set_visible(open);
    // Headers are not subject to the option guard: folding is not a setting.
    NodeRef<VBoxContainer> cref(content);
    NodeRef<Button> href(header);
    // The content's own visibility is the fold state; there is no second flag to keep in step. The
    // new state is also written to Kept, where the next make_section for this key reads it, so a
    // rebuild leaves the section as the player left it.
    header->pressed.connect(header->lifetime(), [this, cref, href, key, arrow] {
        VBoxContainer* c = cref.get();
        Button* h = href.get();
        if (!c || !h) return;
        const bool shown = !c->is_visible();
        c->set_visible(shown);
        if (Kept* k = kept()) k->sections_expanded[key] = shown;
        h->text = arrow(shown);
    });
    if (PadInput* pad = services_.find<PadInput>()) pad->register_control(header);
    sections[key] = {header, content};
    return content;
}

HBoxContainer* OptionsTab::row(VBoxContainer* into, const std::string& label_key) {
    auto* r = into->add<HBoxContainer>("Row_" + label_key);
    r->alignment = BoxAlignment::Center;
    r->separation = 10;
    r->mouse_filter = MouseFilter::Ignore;
    // An empty key gives a row without a label, for lines that consist of buttons only or add
    // their own labels.
    if (!label_key.empty()) {
        Label* l = UIUtils::add_label(r, "Label", t(label_key), 15, UIUtils::LIGHT_TEXT, 2);
        l->vertical_alignment = VAlign::Center;
    }
    return r;
}

// The handler passes the button to `press`, so callers can change its text and look without
// capturing a pointer that does not exist yet when they write the lambda. `key` has to be unique
// within the tab, since buttons keeps one entry per key and a second button would replace the
// first.
Button* OptionsTab::add_button(HBoxContainer* into, const std::string& key, const std::string& text,
                               Press press, bool guarded, double min_w) {
    auto* b = into->add<Button>(text, "Btn_" + key);
    set_highlight(b, false);
    b->font_size = 14;
    b->custom_minimum_size = {min_w, 36};
    b->focus_mode = FocusMode::All;
    b->set_meta("pad_key", "opt_" + key);
    NodeRef<Button> ref(b);
    b->pressed.connect(b->lifetime(), [this, ref, press = std::move(press), guarded] {
        Button* self = ref.get();
        if (!self) return;
        // The guard is asked only for guarded buttons, and before anything changes, so an ignored
        // press leaves settings and text untouched. With no guard hook each press goes through.
        if (guarded && hooks_.guard && hooks_.guard()) return;
        press(self);
    });
    if (PadInput* pad = services_.find<PadInput>()) pad->register_control(b);
    buttons[key] = b;
    return b;
}

Label* OptionsTab::hint(VBoxContainer* into, const std::string& text, Color color) {
    Label* l = UIUtils::add_label(into, "Hint", text, 12, color, 1);
    l->horizontal_alignment = HAlign::Center;
    l->autowrap = Autowrap::Smart;
    l->size_flags_horizontal = SIZE_EXPAND_FILL;
    return l;
}

// `field` is captured by reference and used at each later press, so it has to be a member of
// something that outlives the button, as the SaveManager's fields passed here are. A local
// variable would dangle.
void OptionsTab::on_off(VBoxContainer* into, const std::string& key, bool& field) {
    SaveManager& save = services_.get<SaveManager>();
    Button* b = add_button(row(into, key), key, t(field ? "ON" : "OFF"), [this, &field, &save](Button* self) {
        field = !field;
        save.save_data();
        self->text = t(field ? "ON" : "OFF");
        set_highlight(self, field);
    });
    set_highlight(b, field);
}

void OptionsTab::build_interface(VBoxContainer* c) {
    SaveManager& save = services_.get<SaveManager>();
    on_off(c, "HUD_LEVEL_UP", save.hud_level_up);
    on_off(c, "RADAR_CIRCLE", save.radar_circle);
    on_off(c, "SHOW_CLOCK", save.show_clock);
    on_off(c, "SHOW_DAMAGE_INFO", save.show_damage_info);

    HBoxContainer* stats = row(c, "HUD_STATS_MODE");
    // The two buttons act as one choice. A press changes the look of both, hence the rebuild in
    // place of an update of the pressed button alone. Pressing the one already chosen stores the
    // same value again.
    for (bool advanced : {false, true}) {
        const std::string key = advanced ? "HUD_STATS_ADVANCED" : "HUD_STATS_BASE";
        Button* b = add_button(stats, key, t(key), [this, &save, advanced](Button*) {
            save.hud_advanced_stats = advanced;
            save.save_data();
            call(hooks_.rebuild);
        });
        set_highlight(b, save.hud_advanced_stats == advanced);
    }

    // Mode 1, the tier text, counts as the plain state and the other two are highlighted. From 1
    // the presses give 2 (never, lit), 0 (always, lit) and 1 again (plain).
    Button* edge = add_button(row(c, "OPT_EDGE_BTNS"), "OPT_EDGE_BTNS",
                              t(hub::edge_mode_key(save.edge_buttons_mode)), [this, &save](Button* self) {
                                  save.edge_buttons_mode = hub::next_edge_mode(save.edge_buttons_mode);
                                  save.save_data();
                                  self->text = t(hub::edge_mode_key(save.edge_buttons_mode));
                                  set_highlight(self, save.edge_buttons_mode != 1);
                              });
    set_highlight(edge, save.edge_buttons_mode != 1);
    on_off(c, "OPT_ENEMY_LIST", save.show_enemy_list);
}

void OptionsTab::build_controls(VBoxContainer* c) {
    SaveManager& save = services_.get<SaveManager>();
    HBoxContainer* mode = row(c, "CONTROL");
    for (bool joystick : {true, false}) {
        const std::string key = joystick ? "JOYSTICK" : "CLICK";
        Button* b = add_button(mode, key, t(key), [this, &save, joystick](Button*) {
            save.set_control_mode(joystick);
            call(hooks_.rebuild);
        });
        set_highlight(b, save.use_joystick == joystick);
    }
    on_off(c, "DASH_DOUBLE_TAP", save.dash_double_tap);

    PadInput* pad = services_.find<PadInput>();
    // A running PadInput is the authority on whether the pad is on; the saved field is read only
    // when there is none.
    const bool pad_on = pad ? pad->enabled() : save.pad_enabled;
    Button* pb = add_button(row(c, "OPT_PAD"), "OPT_PAD", t(pad_on ? "ON" : "OFF"), [this, pad, &save](Button* self) {
        // The state is read again at the press instead of being taken from pad_on, which is only
        // the value at build time. With a PadInput the change goes through set_enabled alone, and
        // the field is written and saved here only without one.
        const bool on = !(pad ? pad->enabled() : save.pad_enabled);
        if (pad) {
            pad->set_enabled(on);
        } else {
            save.pad_enabled = on;
            save.save_data();
        }
        self->text = t(on ? "ON" : "OFF");
        set_highlight(self, on);
    });
    set_highlight(pb, pad_on);
    hint(c, t("OPT_PAD_HINT"), HINT_GREY);

    KeyInput* keys = services_.find<KeyInput>();
    // The layout row is built only when a keyboard is likely; otherwise kb_hint stays empty.
    // Because of this return, a row for everybody has to be added above it.
    if (!keys || !keys->likely()) return;
    auto caps = [](std::string s) {
        // The cast matters: toupper is undefined for a negative char, which a byte above 127 can
        // be.
        for (char& ch : s) ch = char(std::toupper(static_cast<unsigned char>(ch)));
        return s;
    };
    add_button(row(c, "OPT_KB"), "OPT_KB", caps(keys->layout()), [this, keys, caps](Button* self) {
        keys->set_layout(keys->is_azerty() ? KeyInput::QWERTY : KeyInput::AZERTY);
        self->text = caps(keys->layout());
        // The hint is created after this button, so the handler looks it up through kb_hint at the
        // press.
        if (Label* h = kb_hint.get()) h->text = keys->hint_text();
    });
    kb_hint = hint(c, keys->hint_text(), HINT_GREY);
}

void OptionsTab::build_graphics(VBoxContainer* c) {
    SaveManager& save = services_.get<SaveManager>();
    on_off(c, "BLACK_BACKGROUND", save.black_background);
    on_off(c, "PROJ_TRANSPARENCY", save.projectiles_transparent);
    Button* shown = add_button(row(c, "PROJ_DISPLAY_PCT"), "PROJ_DISPLAY_PCT",
                               hub::projectiles_text(save.projectiles_display_pct), [&save](Button* self) {
                                   save.projectiles_display_pct = hub::next_projectiles_pct(save.projectiles_display_pct);
                                   save.save_data();
                                   self->text = hub::projectiles_text(save.projectiles_display_pct);
                                   // Highlighted means that something is reduced: 100 is plain, 75
                                   // down to 0 is lit. The effect opacity below follows the same
                                   // rule.
                                   set_highlight(self, save.projectiles_display_pct < 100);
                               });
    set_highlight(shown, save.projectiles_display_pct < 100);
    on_off(c, "OPT_LIGHT_LIGHTNING", save.light_lightning);
    hint(c, t("OPT_LIGHT_LIGHTNING_HINT"), HINT_GREY);
    Button* fx = add_button(row(c, "OPT_FX_OPACITY"), "OPT_FX_OPACITY", hub::fx_opacity_text(save.fx_opacity),
                            [&save](Button* self) {
                                save.fx_opacity = hub::next_fx_opacity(save.fx_opacity);
                                save.save_data();
                                self->text = hub::fx_opacity_text(save.fx_opacity);
                                set_highlight(self, save.fx_opacity < 100);
                            });
    set_highlight(fx, save.fx_opacity < 100);
    hint(c, t("OPT_FX_OPACITY_HINT"), HINT_GREY);

    // Where the button is not offered, render_hint stays empty. Graphics rows meant for all
    // platforms belong above this return.
    if (!hub::RenderOverride::offered(services_.os())) return;
    DataDir& data = services_.data();
    Button* r = add_button(row(c, ""), "OPT_COMPAT_RENDERER", t("OPT_COMPAT_RENDERER"), [this, &data](Button*) {
        // A file that could not be written or removed says so, rather than asking for a
        // restart that would change nothing.
        const bool ok = hub::RenderOverride::toggle(data);
        // The outcome goes into Kept because the rebuild below makes the row anew and picks the
        // hint from there. A success clears the failure flag, while the restart flag stays set
        // once raised: a failed press followed by a good one shows red, then the restart text.
        if (Kept* k = kept()) {
            k->render_change_failed = !ok;
            if (ok) k->render_restart_needed = true;
        }
        call(hooks_.rebuild);
    }, true, 320);
    // The look follows the file on disk, not the outcome of the last press, so after a failed
    // toggle it still shows what the next start will find.
    set_highlight(r, hub::RenderOverride::exists(data));
    const Kept* k = kept();
    // A failure is tested first, so it hides a restart text left by an earlier successful press.
    if (k && k->render_change_failed)
        render_hint = hint(c, t("OPT_COMPAT_RENDERER_FAILED"), FAILED_RED);
    else if (k && k->render_restart_needed)
        render_hint = hint(c, t("RESTART_REQUIRED"), UIUtils::YELLOW);
    else
        render_hint = hint(c, t("OPT_COMPAT_RENDERER_HINT"), HINT_GREY);
}

void OptionsTab::build_audio(VBoxContainer* c) {
    SaveManager& save = services_.get<SaveManager>();
    HBoxContainer* r = row(c, "");
    r->separation = 6;
    auto sound_switch = [&](const char* key, bool on, std::function<void(Button*)> toggle) {
        Label* l = UIUtils::add_label(r, std::string("Label_") + key, t(key), 13, UIUtils::LIGHT_TEXT, 2);
        l->vertical_alignment = VAlign::Center;
        // The hub's switches pass the guard themselves.
        add_button(r, key, t(on ? "ON" : "OFF"), std::move(toggle), false, 50);
    };
    // Wraps a hook so that a missing one gives a button that does nothing; calling an empty
    // std::function would throw. The hook receives the button, as the tab itself does not change
    // these three switches after building them.
    auto toggle = [](const std::function<void(Button*)>& f) {
        return [f](Button* b) {
            if (f) f(b);
        };
    };
    sound_switch("SOUND", save.sound_enabled, toggle(hooks_.toggle_sound));
    sound_switch("MENU_SOUNDS", save.menu_sounds_enabled, toggle(hooks_.toggle_menu_sounds));
    sound_switch("SELECTION_SOUNDS", save.selection_sounds_enabled,
                 toggle(hooks_.toggle_selection_sounds));
    volume_row(c, "SFX_VOLUME", false);
    volume_row(c, "MUSIC_VOLUME", true);
}

void OptionsTab::volume_row(VBoxContainer* c, const std::string& key, bool music) {
    SaveManager& save = services_.get<SaveManager>();
    HBoxContainer* r = row(c, key);
    AudioManager* audio = services_.find<AudioManager>();
    // A reference into the SaveManager, which both handlers capture, so "-" and "+" work on the
    // same stored value.
    double& field = music ? save.music_volume : save.sfx_volume;
    Label* readout = nullptr;
    for (double delta : {-0.1, 0.1}) {
        const std::string bkey = key + (delta < 0 ? "-" : "+");
        add_button(r, bkey, delta < 0 ? "–" : "+", [this, &field, &save, audio, delta, music, key](Button*) {
            // From 0.3 a "-" press stores 0.2, hands it to the audio manager if there is one,
            // shows 20% and saves.
            field = hub::volume_step(field, delta);
            if (audio) (music ? audio->set_music_volume(field) : audio->set_sfx_volume(field));
            // The readout is fetched from the member at the press, because it does not exist yet
            // when the "-" handler is made and the member is set only after the loop.
            if (Label* l = (music ? music_readout : sfx_readout).get()) l->text = hub::volume_text(field);
            save.save_data();
        }, true, 44);
        // Added between the two passes of the loop, so the readout stands between "-" and "+".
        if (delta < 0) {
            readout = UIUtils::add_label(r, "Readout", hub::volume_text(field), 15, UIUtils::YELLOW, 2);
            readout->custom_minimum_size = {56, 0};
            readout->horizontal_alignment = HAlign::Center;
            readout->vertical_alignment = VAlign::Center;
        }
    }
    (music ? music_readout : sfx_readout) = readout;
}

void OptionsTab::build_language(VBoxContainer* c) {
    Tr* tr = services_.find<Tr>();
    // Without a Tr the current code is empty and no language button is highlighted.
    const std::string current = tr ? tr->lang() : "";
    HBoxContainer* r = nullptr;
    size_t i = 0;
    for (std::string_view code_v : Tr::LANGUAGES) {
        // New rows start at the first and the fifth language only: four go into the first row and
        // all the rest into the second, however many there are.
        if (i == 0 || i == 4) r = row(c, "");
        ++i;
        const std::string code(code_v);
        std::string label(Tr::lang_label(code));
        // A language without a label shows its code in capitals.
        if (label.empty())
            for (char ch : code) label += char(std::toupper(static_cast<unsigned char>(ch)));
        Button* b = add_button(r, code, label, [this, tr, code](Button*) {
            if (tr) tr->set_language(code);
            // The texts were fetched when the nodes were built, so they change language only by
            // being built again.
            call(hooks_.rebuild);
        }, true, 86);
        set_highlight(b, code == current);
    }
}

void OptionsTab::build_save(VBoxContainer* c) {
    HBoxContainer* r = row(c, "");
    PlayGamesManager* games = services_.find<PlayGamesManager>();
    // Shared, because two handlers that outlive this function use it: button_down writes the time
    // and the press reads it. -1 means no button_down so far and counts as a hold of 0.
    auto held_ms = std::make_shared<double>(-1.0);
    for (bool load : {false, true}) {
        const std::string key = load ? "CLOUD_LOAD" : "CLOUD_SAVE";
        Button* b = add_button(r, key, t(key), [this, load, games, held_ms](Button*) {
            // On the iOS store a five-second hold of Load shows the diagnostic instead.
            const double held = std::max(*held_ms >= 0 ? now_ms() - *held_ms : 0.0,
                                         injected_hold_ms(services_));
            // The longer of two measurements counts. For a direct press, down at 6500 and handled
            // at 12000 gives 5500 and opens the diagnostic. For a tap injected at the release the
            // first time is near 0, and the injected hold supplies the finger's real duration.
            // Shorter holds load as usual.
            if (load && games && games->uses_icloud() && held >= 5000.0) {
                call(hooks_.icloud_diag);
                return;
            }
            call(load ? hooks_.cloud_load : hooks_.cloud_save);
        }, true, 140);
        b->custom_minimum_size = {140, 44};
        if (load)
            b->button_down.connect(b->lifetime(), [this, held_ms] { *held_ms = now_ms(); });
    }
    Label* status = hint(c, "", HINT_GREY);
    status->font_size = 11;
    status->custom_minimum_size = {280, 0};
    // The line starts empty and is handed to the hub, which can then write into it.
    if (hooks_.status_built) hooks_.status_built(status);
}

void OptionsTab::build_account(VBoxContainer* c) {
    HBoxContainer* r = row(c, "");
    // The cost is read once, while building, so the caption shows a new price only after a
    // rebuild. Without the hook it shows 0.
    add_button(r, "RENAME_BTN", fill(t("RENAME_BTN"), {fmt(double(hooks_.rename_cost ? hooks_.rename_cost() : 0))}),
               [this](Button*) { call(hooks_.rename); }, true, 240);
    Achievements* ach = services_.find<Achievements>();
    // Without a platform behind the achievements there is no button, and rows added below this
    // return would be missing too.
    if (!ach || !ach->has_platform()) return;
    auto held_ms = std::make_shared<double>(-1.0);
    Button* b = add_button(row(c, ""), "ACHIEVEMENTS", t("ACHIEVEMENTS"), [this, held_ms](Button*) {
        const double held = std::max(*held_ms >= 0 ? now_ms() - *held_ms : 0.0,
                                     injected_hold_ms(services_));
        // Measured as for the cloud load button: 5000 ms or more on iOS opens the diagnostic, and
        // any shorter press, or any press elsewhere, opens the list.
        if (services_.os().platform_name == "iOS" && held >= 5000.0) {
            call(hooks_.gc_diag);
            return;
        }
        call(hooks_.achievements);
    }, true, 240);
    b->button_down.connect(b->lifetime(), [this, held_ms] { *held_ms = now_ms(); });
}

}  // namespace velk
