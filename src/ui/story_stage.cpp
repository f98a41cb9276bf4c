/*
 * Plays a list of storyteller steps on an overlay that the owner supplies. build_stage lays out
 * the fixed widgets and shows the first entry, so _story_entries must be filled before it. After
 * that, each accepted step_forward moves the index and has _render_story_entry swap the text or
 * the special panel. Keys and pad buttons come in through handle_story_key, which calls the
 * owner's advance() or presses the current step's button. The overlay owns the widgets, and the
 * stage keeps NodeRefs that forget_stage drops.
 */
#include "ui/story_stage.h"

#include <cstdio>

#include "engine/clock.h"
#include "engine/log.h"
#include "engine/media/clipboard.h"
#include "engine/media/input.h"
#include "engine/media/open_url.h"
#include "engine/media/texture.h"
#include "engine/services.h"
#include "engine/ui/containers.h"
#include "engine/ui/widgets.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "rules/meta_rules.h"
#include "text/text_fill.h"
#include "text/tr.h"
#include "ui/audio_manager.h"
#include "ui/pad_input.h"
#include "ui/ui_utils.h"

namespace velk {

namespace {
constexpr Color GREY{0.6, 0.6, 0.6, 1.0};

// Edges are fractions of the parent, and zeroing the offsets leaves the control exactly on them. A
// fraction above 1 lies past the parent's edge.
void place(Control* c, double al, double at, double ar, double ab) {
    c->anchor_left = al;
    c->anchor_top = at;
    c->anchor_right = ar;
    c->anchor_bottom = ab;
    c->offset_left = c->offset_top = c->offset_right = c->offset_bottom = 0;
}

Label* add_text(Control* parent, const std::string& name, const std::string& text, double size,
                Color color, bool wrap = false) {
    auto* l = UIUtils::add_label(parent, name, text, size, color);
    l->horizontal_alignment = HAlign::Center;
    if (wrap) {
        l->autowrap = Autowrap::Smart;
        l->size_flags_horizontal = SIZE_EXPAND_FILL;
    }
    return l;
}

// A dark panel with a gold border over a fraction of the screen, its content centred in a
// column; `taps_through` lets a tap reach the overlay under it (and so advance).
std::unique_ptr<Panel> story_panel(const std::string& name, double shade, double border, double l,
                                   double t, double r, double b, bool taps_through) {
    auto p = std::make_unique<Panel>(name);
    p->style.bg_color = {shade, shade, shade, 0.97};
    p->style.set_border_width_all(border);
    p->style.border_color = UIUtils::YELLOW;
    p->style.set_corner_radius_all(8);
    p->mouse_filter = taps_through ? MouseFilter::Pass : MouseFilter::Stop;
    place(p.get(), l, t, r, b);
    return p;
}

// Centre and column ignore the pointer, so a tap on their empty space meets the panel's own
// mouse_filter, which decides whether it goes on to the overlay.
VBoxContainer* centred_column(Control* panel, double margin) {
    auto* centre = panel->add<CenterContainer>("Centre");
    centre->set_anchors_and_offsets_preset(LayoutPreset::FullRect, margin);
    centre->mouse_filter = MouseFilter::Ignore;
    auto* col = centre->add<VBoxContainer>("Column");
    col->separation = 8;
    col->mouse_filter = MouseFilter::Ignore;
    return col;
}

Button* story_button(Control* parent, const std::string& name, const std::string& text, Vec2 size,
                     const std::string& pad_key) {
    auto* b = parent->add<Button>(text, name);
    UIUtils::apply_button_style(b);
    b->custom_minimum_size = size;
    b->font_size = 16;
    b->font_color = UIUtils::YELLOW;
    b->font_hover_color = UIUtils::YELLOW;
    b->focus_mode = FocusMode::All;
    b->size_flags_horizontal = SIZE_SHRINK_CENTER;
    b->set_meta("pad_key", pad_key);
    return b;
}
}  // namespace

StoryStage::StoryStage(Services& services) : services_(services) {
    copy_text = [](const std::string& text) { return set_clipboard_text(text); };
    open_link = [](const std::string& url) { return open_url(url); };
}

StoryStage::~StoryStage() = default;

uint64_t StoryStage::now_ms() const { return services_.clock().ticks_msec(); }

// Without a registered Tr the key itself is shown.
std::string StoryStage::t(const std::string& key) const {
    Tr* tr = services_.find<Tr>();
    return tr ? tr->t(key) : key;
}

bool StoryStage::is_tap(const InputEvent& ev) {
    const bool touch = ev.type == InputEvent::Type::Touch && ev.pressed;
    const bool click = ev.type == InputEvent::Type::MouseButton && ev.pressed &&
                       ev.button == MouseButton::Left;
    return touch || click;
}

// False leaves the event unhandled: for key repeats, unrelated keys, and C or pad_reroll on a step
// without a button. Events are marked handled before advance() or press() runs, as the owner's
// reaction may close the stage.
bool StoryStage::handle_story_key(const InputEvent& ev) {
    auto press_step_button = [&] {
        Button* b = copy_button.get() ? copy_button.get() : wish_button.get();
        if (!b) return false;
        ev.set_handled();
        b->press();
        return true;
    };
    if (ev.type == InputEvent::Type::Key && ev.pressed && !ev.echo) {
        if (ev.key == keys::SPACE || ev.key == keys::RETURN || ev.key == keys::KP_ENTER) {
            ev.set_handled();
            advance();
            return true;
        }
        if (ev.key == 'c') return press_step_button();
        return false;
    }
    if (!ev.is_pad()) return false;
    Input* in = services_.find<Input>();
    if (!in) return false;
    if (in->event_is_action_pressed(ev, "pad_dash")) {
        ev.set_handled();
        advance();
        return true;
    }
    if (in->event_is_action_pressed(ev, "pad_reroll")) return press_step_button();
    return false;
}

void StoryStage::build_stage(Control* ov) {
    stage_ = ov;
    _story_line_idx = 0;
    auto* bg = ov->add<ColorRect>(Color{0, 0, 0, 0.88}, "Dim");
    bg->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    bg->mouse_filter = MouseFilter::Ignore;

    Images* images = services_.find<Images>();
    auto* portrait = ov->add<TextureRect>(images ? images->load(PORTRAIT) : Texture{}, "Portrait");
    // The portrait begins under the line and the hint and is 138% of the overlay's height, so its
    // lower part falls below the edge: on 1000 units it runs from 340 to 1720.
    place(portrait, 0, 0.34, 1, 1.72);
    portrait->expand = true;
    portrait->stretch_mode = StretchMode::KeepAspectCentered;
    portrait->mouse_filter = MouseFilter::Ignore;

    auto* line = ov->add<Label>("", "Line");
    place(line, 0.05, 0.05, 0.95, 0.30);
    line->font_size = 24;
    line->font_color = {1, 1, 1, 1};
    line->outline_size = 6;
    line->outline_color = {0, 0, 0, 1};
    line->autowrap = Autowrap::Smart;
    line->horizontal_alignment = HAlign::Center;
    line->vertical_alignment = VAlign::Center;
    line->mouse_filter = MouseFilter::Ignore;
    _story_line_lbl = line;

    auto* hint = ov->add<Label>("\u25bc", "NextHint");
    place(hint, 0, 0.30, 1, 0.34);
    hint->font_size = 22;
    hint->font_color = UIUtils::YELLOW;
    hint->outline_size = 4;
    hint->horizontal_alignment = HAlign::Center;
    hint->vertical_alignment = VAlign::Center;
    hint->mouse_filter = MouseFilter::Ignore;

    if (!_story_entries.empty()) _render_story_entry(_story_entries.front());
    // The throttle starts with the first step, so the tap that opened the stage, or a quick second
    // one, cannot skip it: a step asked for 300 ms later is ignored.
    _story_last_click_ms = now_ms();
}

// Clearing the refs frees nothing, and the entries and the index stay. With the line and stage
// refs empty, a later _render_story_entry returns before it builds anything.
void StoryStage::forget_stage() {
    stage_.reset();
    _story_line_lbl.reset();
    _story_extra.reset();
    copy_button.reset();
    wish_button.reset();
    key_label.reset();
}

// Removes the last step's panel, then shows the new text or panel. The refs are cleared at once,
// so handle_story_key cannot press a button of the panel being replaced, whenever its nodes are
// freed.
void StoryStage::_render_story_entry(const StorytellerEntry& entry) {
    if (Control* old = _story_extra.get()) old->queue_free();
    _story_extra.reset();
    copy_button.reset();
    wish_button.reset();
    key_label.reset();
    Label* line = _story_line_lbl.get();
    Control* ov = stage_.get();
    if (!line || !ov) return;
    using K = StorytellerEntry::Kind;
    if (entry.kind == K::Line) {
        line->text = entry.line;
        return;
    }
    // A certificate sets no line of its own, so the text of the step before has to be cleared
    // here.
    line->text.clear();
    std::unique_ptr<Control> extra;
    switch (entry.kind) {
        case K::Key:
            line->text = t("STORY_FIN_11");
            extra = _make_steam_key_panel();
            break;
        case K::Cert:
            extra = _make_certificate_panel();
            break;
        case K::Gift:
            line->text = t("STORY_H12_7");
            // The gift is granted as its step is shown, before the panel is built, so closing the
            // stage on this step does not lose it. Rendering the step again calls the grant again.
            services_.get<MetaRules>().meta().storyteller.grant_storyteller_item();
            extra = _make_storyteller_gift_panel();
            break;
        case K::Wish:
            line->text = t("STORY_H16_2");
            extra = _make_wishlist_button();
            break;
        case K::Line:
            break;
    }
    if (extra) _story_extra = static_cast<Control*>(ov->add_child(std::move(extra)));
}

// When the id lookup gives no item, the panel still appears with its title alone. The picture also
// needs the Images service and a texture path.
std::unique_ptr<Control> StoryStage::_make_storyteller_gift_panel() {
    auto p = story_panel("GiftPanel", 0.08, 2, 0.16, 0.36, 0.84, 0.68, true);
    VBoxContainer* col = centred_column(p.get(), 12);
    add_text(col, "NewLoot", t("NEW_LOOT"), 22, UIUtils::YELLOW);
    GameManager& gm = services_.get<GameManager>();
    if (EquipmentRef item = gm.get_equipment_by_id(std::string(STORYTELLER_GIFT_ITEM))) {
        if (Images* images = services_.find<Images>(); images && !item->mob_texture.empty()) {
            auto* pic = col->add<TextureRect>(images->load(item->mob_texture), "Picture");
            pic->custom_minimum_size = {90, 90};
            pic->expand = true;
            pic->stretch_mode = StretchMode::KeepAspectCentered;
            pic->mouse_filter = MouseFilter::Ignore;
        }
        add_text(col, "Name", item->get_display_name(gm), 18, {1, 1, 1, 1});
        add_text(col, "Stats", item->get_stat_summary(gm), 14, UIUtils::YELLOW);
    }
    return p;
}

std::unique_ptr<Control> StoryStage::_make_wishlist_button() {
    auto layer = std::make_unique<Control>("WishLayer");
    layer->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    layer->mouse_filter = MouseFilter::Pass;
    Button* b = story_button(layer.get(), "WishlistButton", t("STORY_WISHLIST_BTN"), {280, 52},
                             "story_wish");
    // Both side anchors sit at the centre, so the offsets set the width: on a 540-wide overlay the
    // button runs from 270 - 140 = 130 to 410. Its top is at 44% of the height.
    b->anchor_left = b->anchor_right = 0.5;
    b->anchor_top = b->anchor_bottom = 0.44;
    b->offset_left = -140;
    b->offset_right = 140;
    b->offset_bottom = 52;
    b->pressed.connect(stage_life_, [this] {
        if (open_link && !open_link(PALLOWEN_STEAM_URL))
            services_.log().warn("Story", "the store page could not be opened");
    });
    wish_button = b;
    return layer;
}

// This panel stops taps, unlike the gift and the certificate, so a finger that just misses the
// copy button does not move the story past the key.
std::unique_ptr<Control> StoryStage::_make_steam_key_panel() {
    auto p = story_panel("KeyPanel", 0.08, 2, 0.08, 0.34, 0.92, 0.70, false);
    VBoxContainer* col = centred_column(p.get(), 16);
    add_text(col, "KeyCaption", t("STEAM_KEY_LABEL"), 16, GREY);
    // The key is shown here and nowhere else; it is never written to the log.
    key_label = add_text(col, "Key", services_.get<SaveManager>().dev_steam_key, 26, UIUtils::YELLOW);
    Button* b = story_button(col, "CopyButton", t("STEAM_COPY"), {200, 44}, "story_copy");
    b->pressed.connect(stage_life_, [this] {
        // The key is read again at the press. An empty key, an empty hook and a failed copy all
        // end in the same warning; the caption changes after a successful copy.
        const std::string& key = services_.get<SaveManager>().dev_steam_key;
        if (key.empty() || !copy_text || !copy_text(key)) {
            services_.log().warn("Story", "the clipboard is not available; the key was not copied");
            return;
        }
        if (Button* btn = copy_button.get()) btn->text = t("DPS_EXPORTED");
    });
    copy_button = b;
    Label* remark = add_text(col, "Remark", t("STORY_FIN_12"), 14, GREY, true);
    remark->custom_minimum_size = {360, 0};
    if (PadInput* pad = services_.find<PadInput>()) {
        // pad_reroll is the action that handle_story_key turns into a press of this button, so the
        // hint and the handler must name the same one.
        Node* row = col->add_child(pad->make_hint_row({{"pad_reroll", t("STEAM_COPY")}}));
        row->set_name("PadHints");
        static_cast<Control*>(row)->size_flags_horizontal = SIZE_SHRINK_CENTER;
        pad->attach_pad_only(static_cast<CanvasItem*>(row));
    }
    return p;
}

// Prefers what the save recorded at the finish and fills gaps from the present: local time for a
// missing date, the running version for a missing build. Nothing is written back, so without a
// saved date each build of the panel reads the clock anew.
std::unique_ptr<Control> StoryStage::_make_certificate_panel() {
    SaveManager& save = services_.get<SaveManager>();
    auto p = story_panel("Certificate", 0.06, 3, 0.08, 0.18, 0.92, 0.90, true);
    VBoxContainer* col = centred_column(p.get(), 20);
    col->separation = 10;
    add_text(col, "Title", t("CERT_TITLE"), 22, UIUtils::YELLOW);
    add_text(col, "GameName", "VELK!", 44, {1, 1, 1, 1});
    const bool unnamed = save.player_name.empty() || save.player_name == "Z_No_Name";
    add_text(col, "CompletedBy",
             fill(t("CERT_BODY"), {unnamed ? std::string("???") : save.player_name}), 18,
             {1, 1, 1, 1}, true);
    std::string date = save.dev_finish_date;
    if (date.empty()) {
        const DateTime d = services_.clock().local();
        char buf[32];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day,
                      d.hour, d.minute, d.second);
        date = buf;
    }
    std::string build = fill(
        t("CERT_BUILD"),
        {save.dev_finish_build.empty() ? GameManager::get_game_version() : save.dev_finish_build});
    const Json& snap = save.dev_finish_snapshot;
    // The tests run left to right, so the value is read once the snapshot is known to be an object
    // with a numeric hell. Otherwise 0 is used, and 0 or less adds no hell name to the build line.
    const int64_t hell = snap.is_object() && snap.contains("hell") && snap["hell"].is_number()
                             ? snap["hell"].get<int64_t>()
                             : 0;
    if (hell > 0) build += "  \u00b7  " + GameManager::get_hell_name(hell);
    add_text(col, "Finish", date + "\n" + build, 14, GREY, true);
    int i = 0;
    for (const CertificateSection& s :
         services_.get<MetaRules>().meta().storyteller.get_finish_snapshot_sections()) {
        add_text(col, "SectionTitle" + std::to_string(i), s.title, 16, UIUtils::YELLOW);
        Label* text =
            add_text(col, "SectionText" + std::to_string(i), s.text, 13, UIUtils::LIGHT_TEXT, true);
        text->custom_minimum_size = {380, 0};
        ++i;
    }
    return p;
}

// Past the end this returns Ended and leaves the last step on screen for the owner to close; a
// further accepted call gives Ended again.
StoryStage::Step StoryStage::step_forward() {
    const uint64_t now = now_ms();
    // An ignored call does not restart the wait. With the last step at 1000 ms, a call at 1499 is
    // ignored and one at 1500 goes through.
    if (now - _story_last_click_ms < STORY_CLICK_COOLDOWN_MS) return Step::Ignored;
    _story_last_click_ms = now;
    GameManager& gm = services_.get<GameManager>();
    ++_story_line_idx;
    // Skips a run of key steps when no key is stored; the bound is tested first, so no entry past
    // the end is read. For Line, Key, Cert from index 0, the index goes to 1, then 2, and the
    // certificate shows. With Key as the last entry, the index reaches the size and the story
    // ends.
    while (_story_line_idx < static_cast<int64_t>(_story_entries.size()) &&
           _story_entries[static_cast<size_t>(_story_line_idx)].kind ==
               StorytellerEntry::Kind::Key &&
           !gm.has_steam_key())
        ++_story_line_idx;
    if (_story_line_idx < static_cast<int64_t>(_story_entries.size())) {
        _render_story_entry(_story_entries[static_cast<size_t>(_story_line_idx)]);
        if (auto* audio = services_.find<AudioManager>()) audio->play_sfx("pickup", 1.4, -10.0);
        return Step::Shown;
    }
    return Step::Ended;
}

}  // namespace velk
