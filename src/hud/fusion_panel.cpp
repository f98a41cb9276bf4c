/*
 * Builds the side panel that lists the attack fusions still open to the player in this run,
 * grouped by how many of their required stats are collected. fusion_listing does the sorting: it
 * drops fusions already unlocked and those with a part the profile cannot obtain, then places the
 * rest in one of three groups. FusionPanel::open turns each filled group into a header and its
 * rows, with build_row hiding the details of a fusion the profile has not made before. Profile and
 * run are read once, at opening, and nothing here updates the rows afterwards.
 */
#include "hud/fusion_panel.h"

#include <algorithm>

#include "engine/media/texture.h"
#include "engine/services.h"
#include "engine/ui/widgets.h"
#include "hud/tier_bonus_screen.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "ui/ui_utils.h"

namespace velk {

namespace {

constexpr Color GREY{0.6, 0.6, 0.6, 1};
constexpr Color BADGE_GREY_BORDER{0.45, 0.45, 0.45, 1};
constexpr Color BADGE_GREY_TEXT{0.55, 0.55, 0.55, 1};

bool contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// The attacks a profile obtains through an unlock flag of its own.
const bool* unlock_flag(const SaveManager& save, const std::string& id) {
    // The table is built on each call because it holds addresses inside the given save; the
    // returned pointer is good for as long as that save is.
    const std::pair<const char*, const bool*> flags[] = {
        {"tentacle", &save.tentacle_unlocked}, {"rebond", &save.rebond_unlocked},
        {"anneau", &save.anneau_unlocked},     {"vif", &save.vif_unlocked},
        {"pulse", &save.pulse_unlocked},       {"nef", &save.nef_unlocked},
        {"ray", &save.ray_unlocked},           {"gravitation", &save.gravitation_unlocked},
        {"cosmic", &save.cosmic_unlocked},     {"eclair", &save.eclair_unlocked},
        {"stars", &save.stars_unlocked},       {"alcoves", &save.alcoves_unlocked},
    };
    for (const auto& [name, flag] : flags)
        if (id == name) return flag;
    // Null means that no flag guards this id, which available_at takes as available, not as
    // locked.
    return nullptr;
}

// Recipes chain a few levels deep at most; the bound only keeps a malformed table finite.
constexpr int MAX_CHAIN = 16;

bool available_at(const SaveManager& save, const std::string& id, int depth);

// Every part has to be available, and a recipe without parts passes. Two recipes that need each
// other would recurse forever; here the depth rises by one per level, and at 17 the answer is
// false, which makes the whole chain undisplayable.
bool displayable_at(const SaveManager& save, const FusionRecipe& r, int depth) {
    if (depth > MAX_CHAIN) return false;
    for (const std::string& part : r.requires_)
        if (!available_at(save, part, depth + 1)) return false;
    return true;
}

// The recipe is looked up before the flag, so an attack that is itself a fusion is judged by its
// parts even if it has a flag too. An id with neither recipe nor flag counts as available.
bool available_at(const SaveManager& save, const std::string& id, int depth) {
    if (const FusionRecipe* r = find_fusion(id)) return displayable_at(save, *r, depth);
    if (const bool* flag = unlock_flag(save, id)) return *flag;
    return true;
}

TextureRect* add_icon(HudPort& hud, Control* parent, const AttackRecord* rec, double size) {
    if (!rec || rec->icon.empty()) return nullptr;
    Images* images = hud.services().find<Images>();
    if (!images) return nullptr;
    Texture tex = images->load("resources/" + rec->icon + ".png");
    if (!tex.valid()) return nullptr;
    auto* icon = parent->add<TextureRect>(tex, "Icon");
    icon->expand = true;
    icon->custom_minimum_size = {size, size};
    icon->size_flags_horizontal = SIZE_SHRINK_CENTER;
    icon->size_flags_vertical = SIZE_SHRINK_CENTER;
    icon->mouse_filter = MouseFilter::Ignore;
    return icon;
}

PanelContainer* stat_badge(Control* parent, const std::string& stat, bool collected) {
    auto* b = parent->add<PanelContainer>("Badge");
    b->style = UIUtils::flat_box({0.06, 0.06, 0.06, 0.95}, 4, 1, collected ? UIUtils::YELLOW : BADGE_GREY_BORDER);
    b->style.content_margin = {6, 2, 6, 2};
    b->mouse_filter = MouseFilter::Ignore;
    b->set_meta("stat", stat);
    side_panel::add_label(b, "Text", major_stat_abbrev(stat), 12,
                          collected ? UIUtils::YELLOW : BADGE_GREY_TEXT, 1);
    return b;
}

}  // namespace

bool fusion_attack_available(const SaveManager& save, const std::string& id) {
    return available_at(save, id, 0);
}

bool fusion_displayable(const SaveManager& save, const FusionRecipe& r) {
    return displayable_at(save, r, 0);
}

// Keeps each stat once, in the order of its first appearance: {a, b, a} gives {a, b}. Collecting a
// stat once therefore meets a requirement that names it twice.
std::vector<std::string> fusion_required_stats(const FusionRecipe& r) {
    std::vector<std::string> out;
    for (const std::string& s : r.major_stats)
        if (!contains(out, s)) out.push_back(s);
    return out;
}

// The groups hold pointers to the recipes of the attack_fusions table, not copies, and keep the
// table's order.
FusionListing fusion_listing(const SaveManager& save, const std::vector<std::string>& unlocked,
                             const std::vector<std::string>& collected) {
    FusionListing out;
    for (const FusionRecipe& r : attack_fusions()) {
        if (contains(unlocked, r.result) || !fusion_displayable(save, r)) continue;
        const std::vector<std::string> need = fusion_required_stats(r);
        const auto have = std::count_if(
            need.begin(), need.end(), [&](const std::string& s) { return contains(collected, s); });
        // The full match is tested first, so a recipe that requires no stats (0 of 0) is ready,
        // not empty. With two stats needed, having both gives ready, one gives partial and none
        // gives empty.
        if (size_t(have) == need.size())
            out.ready.push_back(&r);
        else if (have > 0)
            out.partial.push_back(&r);
        else
            out.empty.push_back(&r);
    }
    return out;
}

namespace {

FusionPanel::Row build_row(HudPort& hud, VBoxContainer* list, const FusionRecipe& r,
                           FusionGroup group) {
    const SaveManager& save = hud.services().get<SaveManager>();
    const std::vector<std::string>& collected = hud.gm_ref().collected_major_stats;
    FusionPanel::Row out;
    out.result = r.result;
    out.group = group;
    // Discovery is read from the profile, whereas the stats above come from the current run, so a
    // fusion made in an earlier run shows its details here before it is made again.
    out.discovered = contains(save.ever_fused_ids, r.result);
    const AttackRecord* rec = find_attack(r.result);

    auto* card = list->add<PanelContainer>("FusionRow");
    card->style = UIUtils::flat_box({0.13, 0.13, 0.13, 0.9}, 6);
    card->style.set_content_margin_all(8);
    card->mouse_filter = MouseFilter::Ignore;
    out.row = card;
    auto* line = card->add<HBoxContainer>("Line");
    line->separation = 10;
    line->mouse_filter = MouseFilter::Ignore;
    auto* icon_box = line->add<Panel>("IconBox");
    icon_box->style = UIUtils::flat_box({0.07, 0.07, 0.07, 1}, 4);
    icon_box->custom_minimum_size = {40, 40};
    icon_box->size_flags_vertical = SIZE_SHRINK_BEGIN;
    icon_box->mouse_filter = MouseFilter::Ignore;
    TextureRect* icon = nullptr;
    if (out.discovered) {
        icon = add_icon(hud, icon_box, rec, 40);
        if (icon) icon->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    }
    // Reached for an undiscovered fusion and also for a discovered one whose image could not be
    // had, so the box is not left blank.
    if (!icon) {
        auto* q = side_panel::add_label(icon_box, "Unknown", "?", 22, GREY, 1);
        q->horizontal_alignment = HAlign::Center;
        q->vertical_alignment = VAlign::Center;
        q->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    }
    auto* text = line->add<VBoxContainer>("Text");
    text->separation = 4;
    text->size_flags_horizontal = SIZE_EXPAND_FILL;
    text->mouse_filter = MouseFilter::Ignore;
    // A discovered fusion without an attack record falls back to its raw id as the text key.
    const std::string name = out.discovered ? hud.t(rec ? rec->name_key : r.result) : "???";
    out.name = side_panel::add_label(text, "Name", name, 17, UIUtils::LIGHT_TEXT, 2);
    if (!out.discovered) {
        side_panel::add_label(text, "Hidden", "???", 13, GREY, 1);
        // The row ends here with its badges list empty, so required parts and stats stay hidden;
        // the group it stands in still tells how far the stats have come.
        return out;
    }
    auto* desc = side_panel::add_label(text, "Desc", hud.t(rec ? rec->desc_key : ""), 13, GREY, 1);
    desc->autowrap = Autowrap::Smart;
    desc->size_flags_horizontal = SIZE_EXPAND_FILL;
    auto* parts = text->add<HBoxContainer>("Requires");
    parts->separation = 12;
    parts->mouse_filter = MouseFilter::Ignore;
    for (const std::string& part : r.requires_) {
        const AttackRecord* prec = find_attack(part);
        auto* one = parts->add<HBoxContainer>("Part");
        one->separation = 3;
        one->mouse_filter = MouseFilter::Ignore;
        // A part whose icon cannot be loaded is shown by its name alone.
        add_icon(hud, one, prec, 18);
        side_panel::add_label(one, "Name", hud.t(prec ? prec->name_key : part), 13,
                              UIUtils::LIGHT_TEXT, 1);
    }
    const std::vector<std::string> need = fusion_required_stats(r);
    if (!need.empty()) {
        auto* badges = text->add<HBoxContainer>("Stats");
        badges->separation = 6;
        badges->mouse_filter = MouseFilter::Ignore;
        for (const std::string& s : need)
            out.badges.emplace_back(stat_badge(badges, s, contains(collected, s)));
    }
    return out;
}

}  // namespace

// Returns null when side_panel::begin yields no panel, and a panel without rows when it has no
// list to fill.
FusionPanel* FusionPanel::open(HudPort& hud, Control* host, std::function<void()> toggle) {
    SidePanel* base =
        side_panel::begin(hud, host, std::make_unique<FusionPanel>(), hud.t("SKILLS_FUSIONS"));
    if (!base) return nullptr;
    // The cast relies on begin handing back the FusionPanel it was given above, so the type made
    // there and the type named here have to change together.
    auto* p = static_cast<FusionPanel*>(base);
    const double top = side_panel::header_top(hud);
    side_panel::finish(hud, p, top + 44, std::move(toggle));
    VBoxContainer* list = p->rows.get();
    if (!list) return p;
    const GameManager& gm = hud.gm_ref();
    const FusionListing l = fusion_listing(hud.services().get<SaveManager>(), gm.unlocked_attacks,
                                           gm.collected_major_stats);
    const struct {
        const std::vector<const FusionRecipe*>* recipes;
        FusionGroup group;
        const char* key;
        Color colour;
    } groups[] = {{&l.ready, FusionGroup::Ready, "FUS_GRP_READY", UIUtils::YELLOW},
                  {&l.partial, FusionGroup::Partial, "FUS_GRP_PARTIAL", UIUtils::LIGHT_TEXT},
                  {&l.empty, FusionGroup::Empty, "FUS_GRP_NONE", GREY}};
    for (const auto& g : groups) {
        // A group with no recipes leaves neither header nor gap, so the headers can be fewer than
        // three.
        if (g.recipes->empty()) continue;
        auto* header = side_panel::add_label(list, "GroupHeader", hud.t(g.key), 16, g.colour, 2);
        header->horizontal_alignment = HAlign::Center;
        // The group is stored as a number on the header, which lets it be told apart without
        // reading its translated text.
        header->set_meta("group", int(g.group));
        p->headers.emplace_back(header);
        for (const FusionRecipe* r : *g.recipes)
            p->listed.push_back(build_row(hud, list, *r, g.group));
        auto* gap = list->add<Control>("Gap");
        gap->custom_minimum_size = {0, 8};
        gap->mouse_filter = MouseFilter::Ignore;
    }
    return p;
}

}  // namespace velk
