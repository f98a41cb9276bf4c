// The one icon recipe of equipment and power matrices: a badge by kind, inside it the item's
// creature picture or a stat or category picture, tinted by tier, ringed in the outline colour,
// with the hell and eternal-cycle looks.
#include <algorithm>

#include "engine/media/texture.h"
#include "engine/ui/containers.h"
#include "engine/ui/widgets.h"
#include "profile/equipment_item.h"
#include "profile/power_matrix.h"
#include "rules/scaling.h"
#include "ui/ui_utils.h"

namespace velk {

namespace {
// Blends from white at 0 to YELLOW at 1, channel by channel, alpha included. At 0.2 a channel that
// is 0 in YELLOW becomes 1 + (0 - 1) * 0.2 = 0.8. The clamp keeps a tier past its divisor from
// overshooting the yellow.
Color toward_yellow(double f) {
    f = std::clamp(f, 0.0, 1.0);
    Color y = UIUtils::YELLOW;
    return {1 + (y.r - 1) * f, 1 + (y.g - 1) * f, 1 + (y.b - 1) * f, 1 + (y.a - 1) * f};
}
// A picture layer: a centred square `side` wide inside a container `box` wide.
void fit_layer(TextureRect* r, const Texture& tex, double box, double side, Color tint) {
    r->texture = tex;
    r->tint = tint;
    // A side larger than the box gives a negative offset, so the layer sticks out evenly: box 100
    // and side 104 put the edges at -2 and 102. The offsets count from the box's top-left corner,
    // which is why `add_layer` sets that anchor preset first.
    double off = (box - side) / 2;
    r->offset_left = off;
    r->offset_top = off;
    r->offset_right = off + side;
    r->offset_bottom = off + side;
}
// Appends the layer after the parent's existing children, so the order of the calls is the
// stacking order, the latest on top. The mouse is ignored here; `build_item_icon` raises that to
// Pass on its own layers.
TextureRect* add_layer(Control* parent, const Texture& tex, double box, double side, Color tint) {
    auto* r = parent->add<TextureRect>(tex);
    r->stretch_mode = StretchMode::KeepAspectCentered;
    r->expand = true;
    r->mouse_filter = MouseFilter::Ignore;
    r->set_anchors_preset(LayoutPreset::TopLeft);
    fit_layer(r, tex, box, side, tint);
    return r;
}
}  // namespace

// Without an image store the maps stay as they are, and a key that is not found later means a
// missing layer, not a failure. The keys must therefore match `shape_key_for_slot` and the lookups
// below exactly, since a misspelt one is reported nowhere.
void UIUtils::load_icon_pictures() {
    if (!images_) return;
    auto load = [&](const char* name) {
        return images_->load(std::string("resources/icon/") + name);
    };
    shape_textures = {{"matrix", load("Iconmatrice.png")},
                      {"noyau", load("Iconnoyau.png")},
                      {"coeur", load("Iconcoeur.png")},
                      {"element", load("Iconelement.png")}};
    stat_icons = {{"atk", load("Atk1.png")},
                  {"hp", load("Hp1.png")},
                  {"def", load("Def1.png")},
                  {"luck", load("lck1.png")}};
    category_icons = {{"noyau", load("shop_shard_fury.png")},
                      {"coeur", load("shop_shard_aegis.png")},
                      {"element", load("shop_multishot_element.png")},
                      {"matrix", load("shop_matrix_guardian.png")}};
}

// True when exactly one flat stat is positive and each listed bonus is zero. Attack 5 alone
// passes; attack 5 with luck 1 counts two and fails, and so does attack 5 with a lifesteal of
// 0.01. A new bonus field must join the list, or an item carrying it would still pass as pure.
bool UIUtils::is_pure_single_stat(const EquipmentItem& it) {
    int positive = (it.flat_atk > 0) + (it.flat_hp > 0) + (it.flat_def > 0) + (it.flat_luck > 0);
    if (positive != 1) return false;
    const double zeros[] = {it.percent_atk,
                            it.percent_hp,
                            it.percent_def,
                            it.percent_luck,
                            it.crit_chance,
                            it.xp_bonus,
                            it.crit_damage,
                            it.move_speed,
                            it.attack_speed,
                            double(it.extra_projectiles),
                            it.damage_percent_bonus,
                            it.lifesteal,
                            it.resilience,
                            it.projectile_speed_bonus,
                            it.projectile_size_bonus,
                            it.aura_size_bonus};
    for (double v : zeros)
        if (v != 0.0) return false;
    return true;
}

// Gives the generic picture, or nothing when the item's creature picture should be used. The order
// decides: a shop item with one pure stat gets the stat picture even if it names a creature
// texture, while the category picture is reached only without one.
std::optional<Texture> UIUtils::get_stat_icon_for_item(const EquipmentItem* item) const {
    if (!item) return std::nullopt;
    auto pick = [](const std::map<std::string, Texture>& m,
                   const char* k) -> std::optional<Texture> {
        auto it = m.find(k);
        if (it == m.end()) return std::nullopt;
        return it->second;
    };
    if (item->shop_item && is_pure_single_stat(*item)) {
        if (item->flat_atk > 0) return pick(stat_icons, "atk");
        if (item->flat_hp > 0) return pick(stat_icons, "hp");
        if (item->flat_def > 0) return pick(stat_icons, "def");
        // The purity test guarantees one positive flat stat, so with the other three ruled out it
        // is luck.
        return pick(stat_icons, "luck");
    }
    if (!item->mob_texture.empty()) return std::nullopt;
    // A slot outside 0 to 2 gets no category picture, although `shape_key_for_slot` still gives it
    // the element badge.
    switch (int(item->slot_type)) {
        case 0:
            return pick(category_icons, "noyau");
        case 1:
            return pick(category_icons, "coeur");
        case 2:
            return pick(category_icons, "element");
        default:
            return std::nullopt;
    }
}

// Empty for a matrix that names a creature texture, which sends `matrix_recipe` to that texture
// instead.
std::optional<Texture> UIUtils::get_icon_for_matrix(const PowerMatrix* m) const {
    if (!m || !m->mob_texture.empty()) return std::nullopt;
    auto it = category_icons.find("matrix");
    if (it == category_icons.end()) return std::nullopt;
    return it->second;
}

// Tier 7 is 7 / 35 = 0.2 of the way to yellow, and tier 35 or more is fully yellow. Eternal items
// stay white whatever their tier.
Color UIUtils::get_item_icon_tint(const EquipmentItem& item) {
    return item.is_eternal ? Color{1, 1, 1, 1} : toward_yellow(double(item.tier) / 35.0);
}

// Matrices reach full yellow at tier 25, sooner than equipment: tier 5 already gives 0.2.
Color UIUtils::get_matrix_icon_tint(const PowerMatrix& m) {
    return m.is_eternal ? Color{1, 1, 1, 1} : toward_yellow(double(m.tier) / 25.0);
}

// Null counts as not hell. The two cores count by their ids alone, whatever `is_hell_scaled_item`
// says of them, and `get_item_outline` relies on that for the plain core.
bool UIUtils::is_hell_mode_item(const EquipmentItem* item) {
    if (!item) return false;
    if (item->item_id == HELL_CORE_ID || item->item_id == HELL_X_CORE_ID) return true;
    return is_hell_scaled_item(item->item_id);
}

bool UIUtils::is_hell_mode_matrix(const PowerMatrix* m) {
    return m && is_hell_scaled_matrix(m->matrix_id);
}

Color UIUtils::get_item_outline(const EquipmentItem& item) {
    // Must precede the general hell test, which is also true for this core and would give it the
    // eternal outline.
    if (item.item_id == HELL_X_CORE_ID) return HELL_X_OUTLINE;
    if (is_hell_mode_item(&item) || item.is_eternal) return ETERNAL_OUTLINE;
    return DEFAULT_OUTLINE;
}

Color UIUtils::get_matrix_outline(const PowerMatrix& m) {
    // Tested first, so white wins even when this matrix is also eternal or hell scaled.
    if (m.matrix_id == ETERNAL_CYCLE_ID) return {1, 1, 1, 1};
    if (is_hell_mode_matrix(&m) || m.is_eternal) return ETERNAL_OUTLINE;
    return DEFAULT_OUTLINE;
}

std::optional<OutlineLook> UIUtils::get_hell_icon_material(const EquipmentItem* item) {
    if (!item) return std::nullopt;
    // This list comes first, so an id that stood both here and below would get the white outline.
    for (auto& id : WHITE_OUTLINE_ITEM_IDS)
        if (item->item_id == id) return OutlineLook::white_outline();
    if (item->item_id == HELL_CORE_ID)
        return OutlineLook::hell_boss({0.996, 0.816, 0.196, 1.0}, {0, 0, 0, 1});
    if (item->item_id == HELL_X_CORE_ID)
        return OutlineLook::hell_boss({0.05, 0.05, 0.05, 1.0}, {0.996, 0.816, 0.196, 1.0});
    return std::nullopt;
}

std::optional<OutlineLook> UIUtils::get_matrix_icon_material(const PowerMatrix* m) {
    if (m && m->matrix_id == ETERNAL_CYCLE_ID) return OutlineLook::white_outline({0, 0, 0, 1}, 5);
    return std::nullopt;
}

std::string UIUtils::shape_key_for_slot(int slot_type) {
    switch (slot_type) {
        case 0:
            return "noyau";
        case 1:
            return "coeur";
        default:
            return "element";
    }
}

// Stacks outline, faint badge and picture, in that order. The outline is the badge shape at 104%,
// so at size 100 it stands out by 2 units on each side. An unknown shape key drops both badge
// layers and an invalid picture drops the last, so the child count varies; an icon meant for
// `refit_icon` must come from `build_icon_slot`. A material replaces the tint with white.
std::unique_ptr<Control> UIUtils::build_item_icon(const std::string& shape_key,
                                                  std::optional<Texture> mob_tex, double icon_size,
                                                  Color tint, double inner_scale,
                                                  Color outline_color,
                                                  std::optional<OutlineLook> icon_material) const {
    auto box = std::make_unique<Control>("ItemIcon");
    box->custom_minimum_size = {icon_size, icon_size};
    box->mouse_filter = MouseFilter::Pass;
    if (auto it = shape_textures.find(shape_key); it != shape_textures.end()) {
        add_layer(box.get(), it->second, icon_size, icon_size * 1.04, outline_color)->mouse_filter =
            MouseFilter::Pass;
        add_layer(box.get(), it->second, icon_size, icon_size, {1, 1, 1, 0.15})->mouse_filter =
            MouseFilter::Pass;
    }
    if (mob_tex && mob_tex->valid()) {
        TextureRect* pic = add_layer(box.get(), *mob_tex, icon_size, icon_size * inner_scale,
                                     icon_material ? Color{1, 1, 1, 1} : tint);
        pic->mouse_filter = MouseFilter::Pass;
        if (icon_material) pic->look = *icon_material;
    }
    return box;
}

// Makes a reusable icon whose three layers exist from the start, empty and hidden, because
// `refit_icon` addresses them by index and adds none itself.
std::unique_ptr<Control> UIUtils::build_icon_slot(double icon_size) const {
    auto box = std::make_unique<Control>("ItemIcon");
    box->custom_minimum_size = {icon_size, icon_size};
    box->mouse_filter = MouseFilter::Ignore;
    for (int i = 0; i < 3; ++i) add_layer(box.get(), Texture{}, icon_size, icon_size, {1, 1, 1, 1})->hide();
    return box;
}

// The layers as `build_item_icon` makes them: the outline and the shape, then the picture.
void UIUtils::refit_icon(Control& slot, const IconRecipe& r, double icon_size) const {
    // A slot with too few children is left untouched. The first three children must be
    // TextureRects, since the cast below does not check them.
    if (slot.child_count() < 3) return;
    auto layer = [&](size_t i) { return static_cast<TextureRect*>(slot.child(i)); };
    const auto shape = shape_textures.find(r.shape_key);
    const bool has_shape = shape != shape_textures.end();
    if (has_shape) {
        fit_layer(layer(0), shape->second, icon_size, icon_size * 1.04, r.outline);
        fit_layer(layer(1), shape->second, icon_size, icon_size, {1, 1, 1, 0.15});
    }
    layer(0)->set_visible(has_shape);
    layer(1)->set_visible(has_shape);
    const bool has_picture = r.picture && r.picture->valid();
    if (has_picture)
        fit_layer(layer(2), *r.picture, icon_size, icon_size * r.inner_scale,
                  r.material ? Color{1, 1, 1, 1} : r.tint);
    // Written even when there is no material, so that the look of the item shown before does not
    // linger on a reused slot.
    layer(2)->look = r.material.value_or(OutlineLook{});
    layer(2)->set_visible(has_picture);
}

UIUtils::IconRecipe UIUtils::item_recipe(const EquipmentItem& item) const {
    IconRecipe r;
    r.shape_key = shape_key_for_slot(int(item.slot_type));
    // A generic picture is drawn at half the scale of a creature picture: at icon size 80 it is 34
    // wide against 68.
    if (auto stat = get_stat_icon_for_item(&item)) {
        r.picture = stat;
        r.inner_scale = 0.425;
        r.tint = get_item_icon_tint(item);
    } else {
        // With no creature texture or no image store the picture stays empty, and the icon shows
        // its badge alone.
        if (!item.mob_texture.empty() && images_) r.picture = images_->load(item.mob_texture);
        r.inner_scale = 0.85;
        r.tint = item.icon_tint;
    }
    bool generic = get_stat_icon_for_item(&item).has_value();
    // An eternal item that shows its own creature picture keeps the default outline; the special
    // ones go to generic pictures and hell items.
    r.outline = generic || is_hell_mode_item(&item) ? get_item_outline(item) : DEFAULT_OUTLINE;
    r.material = get_hell_icon_material(&item);
    return r;
}

UIUtils::IconRecipe UIUtils::matrix_recipe(const PowerMatrix& m) const {
    IconRecipe r;
    r.shape_key = "matrix";
    auto cat = get_icon_for_matrix(&m);
    if (cat) {
        r.picture = cat;
        r.inner_scale = 0.425;
        r.tint = get_matrix_icon_tint(m);
    } else {
        // Sets no tint on this path, unlike `item_recipe`, so a creature picture keeps the
        // recipe's default one.
        if (!m.mob_texture.empty() && images_) r.picture = images_->load(m.mob_texture);
        r.inner_scale = 0.85;
    }
    r.outline = cat || is_hell_mode_matrix(&m) ? get_matrix_outline(m) : DEFAULT_OUTLINE;
    r.material = get_matrix_icon_material(&m);
    return r;
}

std::unique_ptr<Control> UIUtils::build_icon(const IconRecipe& r, double icon_size) const {
    return build_item_icon(r.shape_key, r.picture, icon_size, r.tint, r.inner_scale, r.outline,
                           r.material);
}

}  // namespace velk
