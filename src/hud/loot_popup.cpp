/*
 * Builds a loot notice once as a fixed tree of labels and boxes, then refills that tree for each
 * new notice. A caller empties it with `clear`, fills the parts it wants, and calls `start`; the
 * setters show their own part again, so whatever is not set stays hidden. `_process` counts the
 * time down and ends the notice through `stop` and `ended`. `EndergyTagTexts` stands beside it and
 * tells the caller when the tag texts handed to `set_tags` have to be made anew.
 */
#include "hud/loot_popup.h"

namespace velk {

namespace {
// Room kept in each text, so that filling it again with a name or a figure allocates nothing.
constexpr size_t TEXT_ROOM = 96;

Label* line(Control* parent, const char* name, double size, Color color, int outline) {
    Label* l = UIUtils::add_label(parent, name, "", size, color, outline);
    l->text.reserve(TEXT_ROOM);
    return l;
}
}  // namespace

LootPopup::LootPopup(const UIUtils* ui, double icon_size)
    : PanelContainer("LootPopup"), ui_(ui), icon_size_(icon_size) {
    // Notices over the field never take a touch from the player's steering.
    mouse_filter = MouseFilter::Ignore;
    set_process_mode(ProcessMode::Always);
    // A taller content grows upward, so the popup's lower edge keeps its place.
    grow_vertical = GrowDirection::Begin;
    style.bg_color = {0.08, 0.08, 0.08, 0.8};
    style.set_corner_radius_all(8);
    style.content_margin = {14, 8, 14, 8};
    auto* row = add<HBoxContainer>("Row");
    row->separation = 10;
    row->mouse_filter = MouseFilter::Ignore;
    icon_ = static_cast<Control*>(row->add_child(
        ui ? ui->build_icon_slot(icon_size) : std::make_unique<Control>("ItemIcon")));
    icon_->size_flags_vertical = SIZE_SHRINK_CENTER;
    icon_->mouse_filter = MouseFilter::Ignore;
    icon_text_ = line(row, "IconText", 22, UIUtils::YELLOW, 0);
    icon_text_->vertical_alignment = VAlign::Center;
    icon_text_->size_flags_vertical = SIZE_SHRINK_CENTER;
    auto* col = row->add<VBoxContainer>("Text");
    col->separation = 2;
    col->size_flags_horizontal = SIZE_EXPAND_FILL;
    col->size_flags_vertical = SIZE_SHRINK_CENTER;
    col->mouse_filter = MouseFilter::Ignore;
    name_ = line(col, "Name", 13, UIUtils::YELLOW, 0);
    desc_ = line(col, "Desc", 11, UIUtils::LIGHT_TEXT, 0);
    gains_ = col->add<HBoxContainer>("Gains");
    gains_->separation = 8;
    gains_->mouse_filter = MouseFilter::Ignore;
    endergy_ = line(gains_, "Endergy", 11, UIUtils::YELLOW, 2);
    matter_ = line(gains_, "Matter", 11, {1, 1, 1, 1}, 2);
    tags_ = col->add<HBoxContainer>("EndergyMultTags");
    tags_->separation = 6;
    tags_->mouse_filter = MouseFilter::Ignore;
    while (tags_->child_count() < MOST_TAGS) add_tag();
    hide();
    clear();
}

// Only the name loses its text, because its label is never hidden; the other parts are hidden and
// keep their old texts until a setter overwrites them.
void LootPopup::clear() {
    icon_->hide();
    icon_text_->hide();
    name_->text.clear();
    desc_->hide();
    gains_->hide();
    tags_->hide();
}

void LootPopup::set_icon(const UIUtils::IconRecipe& recipe) {
    // Without `ui_` the constructor made `icon_` a bare control, which is no icon slot to refit,
    // so the notice falls back to an empty text.
    if (!ui_) return set_icon_text("");
    ui_->refit_icon(*icon_, recipe, icon_size_);
    icon_->show();
    icon_text_->hide();
}

void LootPopup::set_icon_text(std::string_view text) {
    icon_text_->text = text;
    icon_text_->show();
    icon_->hide();
}

void LootPopup::set_desc(std::string_view text) {
    desc_->text = text;
    desc_->set_visible(!text.empty());
}

void LootPopup::show_gains() { gains_->show(); }

void LootPopup::set_tags(const std::vector<std::string>& tags) {
    while (tags_->child_count() < tags.size()) add_tag();
    // Goes over all the labels made so far, not just the wanted ones: with four labels and two
    // tags, the first two are filled and shown, and the last two are hidden with their old texts
    // left in place.
    for (size_t i = 0; i < tags_->child_count(); ++i) {
        auto* tag = static_cast<Label*>(tags_->child(i));
        if (i < tags.size() && tag->text != tags[i]) tag->text = tags[i];
        tag->set_visible(i < tags.size());
    }
    tags_->set_visible(!tags.empty());
}

void LootPopup::add_tag() {
    Label* tag = line(tags_, "Tag", 10, UIUtils::YELLOW, 2);
    tag->outline_color = {0, 0, 0, 1};
    tag->mouse_filter = MouseFilter::Ignore;
    tag->hide();
}

void LootPopup::take_room() const {
    for (const Label* l : {icon_text_, name_, desc_, endergy_, matter_}) l->_get_minimum_size();
    for (size_t i = 0; i < tags_->child_count(); ++i)
        static_cast<const Label*>(tags_->child(i))->_get_minimum_size();
}

void LootPopup::start(double seconds) {
    left_ = seconds;
    running_ = true;
    show();
}

void LootPopup::stop() {
    running_ = false;
    hide();
}

void LootPopup::_process(double dt) {
    if (!running_) return;
    left_ -= dt;
    if (left_ > 0) return;
    // Stopped before the signal goes out, so a listener finds `running()` false and may start the
    // next notice at once; stopping afterwards would hide that new notice.
    stop();
    ended.emit();
}

// `valid_` makes the first call return true even when the inputs equal the defaults. The language
// is compared with the owned string, since a kept view could outlast its characters. The inputs
// are remembered at once, so a caller that gets true must refill `texts` then: the next call with
// the same inputs returns false.
bool EndergyTagTexts::stale(const Inputs& in) {
    if (valid_ && in.simulations == made_.simulations && in.hell == made_.hell &&
        in.gain_bonus == made_.gain_bonus && in.flux == made_.flux &&
        in.gain_pct == made_.gain_pct && in.lang == lang_)
        return false;
    made_ = in;
    lang_ = in.lang;
    made_.lang = {};  // the kept copy is `lang_`
    valid_ = true;
    return true;
}

}  // namespace velk
