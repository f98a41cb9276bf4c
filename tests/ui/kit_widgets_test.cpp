// The icon recipe, the stats panel, the equipment slot and the equip popup, built over the real
// catalogue pictures and a GameManager of the test rig.
#include <gtest/gtest.h>

#include "engine/media/texture.h"
#include "engine/resources.h"
#include "engine/ui/containers.h"
#include "engine/ui/widgets.h"
#include "pad_nav_fixture.h"
#include "profile/equipment_item.h"
#include "profile/power_matrix.h"
#include "rules/game_manager_rig.h"
#include "support/color_near.h"
#include "ui/ui_utils.h"

using namespace velk;
using namespace velk::testing;

namespace {
// An unlisted key comes back unchanged, so a text missing from this table shows up in the results
// as its own key and not as an empty label.
std::string tr(const std::string& k) {
    static const std::map<std::string, std::string> en = {
        {"END_REAL_DMG", "Damage"},
        {"END_REAL_HP", "HP"},
        {"STAT_LIFE", "LIFE"},
        {"STAT_VAMP", "LEECH"},
        {"ABS_MULT", "Absolute multiplier"},
        {"EMPTY_SLOT", "Empty \xE2\x80\x94 tap to equip"},
        {"YES", "YES"},
        {"NO", "NO"}};
    auto it = en.find(k);
    return it == en.end() ? k : it->second;
}
// A baseline with one flat stat, the noyau slot and no picture set; the cases below copy it and
// alter just the fields they are about.
EquipmentItem shop_atk() {
    EquipmentItem it;
    it.item_id = "noyau_shop_atk";
    it.shop_item = true;
    it.slot_type = SlotType::NOYAU;
    it.flat_atk = 5;
    return it;
}
// Every label's text under `n`, in tree order.
void texts(const Node* n, std::vector<std::string>& out) {
    // A node's own text goes in before those of its children, so the expected lists below also pin
    // the order in which the widgets add their labels.
    if (auto* l = dynamic_cast<const Label*>(n)) out.push_back(l->text);
    for (auto& c : n->children()) texts(c.get(), out);
}
std::vector<std::string> texts(const Node* n) {
    std::vector<std::string> out;
    texts(n, out);
    return out;
}
// The text right after `label` (a stat pair's value).
std::string value_of(const std::vector<std::string>& all, const std::string& label) {
    // Comparing i + 1 with the size keeps all[i + 1] in range and avoids the wrap-around that
    // size() - 1 would give on an empty list. The first match wins, and a label in last place
    // counts as not found.
    for (size_t i = 0; i + 1 < all.size(); ++i)
        if (all[i] == label) return all[i + 1];
    return "<none>";
}
}  // namespace

// The members are built in this order and destroyed in reverse, and the order matters: images
// takes env's canvas and log, and ui is given a pointer to images.
struct Icons : ::testing::Test {
    KitEnv env;
    DirResources res{VELK_SOURCE_DIR};
    Images images{env.display.canvas(), res, env.services.log()};
    UIUtils ui{[] { return 540.0; }, &env.display.fonts(), tr, &images};
};

TEST_F(Icons, TheTwelvePicturesLoadFromTheGamesIcons) {
    // Three tables of four make the twelve. The size check alone would not notice an entry whose
    // texture is only a placeholder.
    for (auto* table : {&ui.shape_textures, &ui.stat_icons, &ui.category_icons}) {
        EXPECT_EQ(table->size(), 4u);
        for (auto& [k, tex] : *table) EXPECT_FALSE(tex.is_placeholder()) << k;
    }
}

// The cases fix the order of choice: an item with its own picture gets no icon from the tables,
// one flat stat alone gets that stat's icon, and a second flat stat or a percent stat falls back
// to the category of the slot.
TEST_F(Icons, StatOrCategoryPictureByTheRecipe) {
    struct Case {
        const char* what;
        EquipmentItem item;
        const std::map<std::string, Texture>* table;  // null: none
        const char* key;
    };
    EquipmentItem pct = shop_atk();
    pct.percent_hp = 1;
    // Copied after percent_hp is set, so this item has both the percent stat and a picture, and
    // shows that the picture wins over the category.
    EquipmentItem pct_mob = pct;
    pct_mob.mob_texture = "resources/sprites/items/coeur_fer.png";
    EquipmentItem matter = shop_atk();
    matter.matter_percent_bonus = 10;
    EquipmentItem two = shop_atk();
    two.flat_def = 3;
    // The id still says noyau while the slot says coeur, so the expected "coeur" proves that the
    // category key comes from slot_type and not from the id.
    two.slot_type = SlotType::COEUR;
    EquipmentItem own;
    own.item_id = "elem_x";
    own.mob_texture = "resources/sprites/items/coeur_fer.png";
    EquipmentItem luck = shop_atk();
    // The baseline's attack has to go: left at 5 it would make two flat stats, and the category
    // picture would be chosen as in the case before.
    luck.flat_atk = 0;
    luck.flat_luck = 2;
    Case cases[] = {{"flat atk only", shop_atk(), &ui.stat_icons, "atk"},
                    {"with percent hp", pct, &ui.category_icons, "noyau"},
                    {"percent hp and a picture", pct_mob, nullptr, ""},
                    {"matter does not count", matter, &ui.stat_icons, "atk"},
                    {"two flat stats", two, &ui.category_icons, "coeur"},
                    {"own picture", own, nullptr, ""},
                    {"flat luck", luck, &ui.stat_icons, "luck"}};
    for (auto& c : cases) {
        auto got = ui.get_stat_icon_for_item(&c.item);
        if (!c.table) {
            EXPECT_FALSE(got.has_value()) << c.what;
        } else {
            // An ASSERT and not an EXPECT, because the next line dereferences the result.
            ASSERT_TRUE(got.has_value()) << c.what;
            EXPECT_EQ(*got, c.table->at(c.key)) << c.what;
        }
    }
    EXPECT_FALSE(ui.get_stat_icon_for_item(nullptr));
    PowerMatrix m;
    EXPECT_EQ(*ui.get_icon_for_matrix(&m), ui.category_icons.at("matrix"));
    m.mob_texture = "resources/sprites/matrices/matrix_adn.png";
    EXPECT_FALSE(ui.get_icon_for_matrix(&m));
}

TEST_F(Icons, TintsOutlinesAndMaterials) {
    EquipmentItem it = shop_atk();
    it.tier = 25;
    EXPECT_TRUE(near(UIUtils::get_item_icon_tint(it), {0.997, 0.871, 0.426, 1}, 0.002));
    // A tier below zero gives plain white, the same as no tint at all.
    it.tier = -3;
    EXPECT_EQ(UIUtils::get_item_icon_tint(it), (Color{1, 1, 1, 1}));
    // Even tier 80 leaves an eternal item white: the eternal flag overrides the tint that the tier
    // would give.
    it.tier = 80;
    it.is_eternal = true;
    EXPECT_EQ(UIUtils::get_item_icon_tint(it), (Color{1, 1, 1, 1}));
    PowerMatrix m;
    m.tier = 25;
    EXPECT_TRUE(near(UIUtils::get_matrix_icon_tint(m), UIUtils::YELLOW, 1e-9));

    EquipmentItem hx;
    hx.item_id = UIUtils::HELL_X_CORE_ID;
    EXPECT_EQ(UIUtils::get_item_outline(hx), UIUtils::HELL_X_OUTLINE);
    EXPECT_EQ(*UIUtils::get_hell_icon_material(&hx),
              OutlineLook::hell_boss({0.05, 0.05, 0.05, 1}, {0.996, 0.816, 0.196, 1}));
    EquipmentItem h;
    h.item_id = UIUtils::HELL_CORE_ID;
    EXPECT_EQ(UIUtils::get_item_outline(h), UIUtils::ETERNAL_OUTLINE);
    EXPECT_EQ(*UIUtils::get_hell_icon_material(&h),
              OutlineLook::hell_boss({0.996, 0.816, 0.196, 1}, {0, 0, 0, 1}));
    EquipmentItem dragon;
    // This id counts as a hell-mode item too, yet it takes the white outline look where the two
    // core ids above take hell_boss colours.
    dragon.item_id = "elem_elite_dragon_constellation";
    EXPECT_TRUE(UIUtils::is_hell_mode_item(&dragon));
    EXPECT_EQ(UIUtils::get_item_outline(dragon), UIUtils::ETERNAL_OUTLINE);
    EXPECT_EQ(*UIUtils::get_hell_icon_material(&dragon), OutlineLook::white_outline());
    PowerMatrix cycle;
    cycle.matrix_id = UIUtils::ETERNAL_CYCLE_ID;
    EXPECT_TRUE(UIUtils::is_hell_mode_matrix(&cycle));
    EXPECT_EQ(UIUtils::get_matrix_outline(cycle), (Color{1, 1, 1, 1}));
    EXPECT_EQ(*UIUtils::get_matrix_icon_material(&cycle),
              OutlineLook::white_outline({0, 0, 0, 1}, 5));
    // Here the item is still eternal and at tier 80 but keeps its shop id, so neither the flag nor
    // the tier is enough to give it a material.
    EXPECT_FALSE(UIUtils::get_hell_icon_material(&it));
    EXPECT_FALSE(UIUtils::get_matrix_icon_material(nullptr));

    // An eternal item with its own picture keeps the plain outline; with a category picture it
    // gets the eternal one and a white tint.
    EquipmentItem eternal;
    eternal.item_id = "coeur_eternel_x";
    eternal.is_eternal = true;
    eternal.slot_type = SlotType::COEUR;
    eternal.mob_texture = "resources/sprites/items/coeur_eternel_gourmandise.png";
    eternal.icon_tint = {0.5, 0.6, 0.7, 1};
    auto own = ui.item_recipe(eternal);
    EXPECT_EQ(own.outline, UIUtils::DEFAULT_OUTLINE);
    EXPECT_EQ(own.inner_scale, 0.85);
    EXPECT_EQ(own.tint, eternal.icon_tint);
    EXPECT_EQ(own.shape_key, "coeur");
    // Clearing the picture is the only change between the two recipes, so each difference below
    // comes from it: the icon_tint gives way to white, the outline changes, and the scale halves
    // from 0.85 to 0.425.
    eternal.mob_texture.clear();
    auto generic = ui.item_recipe(eternal);
    EXPECT_EQ(generic.outline, UIUtils::ETERNAL_OUTLINE);
    EXPECT_EQ(generic.tint, (Color{1, 1, 1, 1}));
    EXPECT_EQ(generic.inner_scale, 0.425);
}

TEST_F(Icons, TheIconHasOutlineShapeAndPictureLayers) {
    auto bare = ui.build_item_icon("noyau");
    EXPECT_EQ(bare->child_count(), 2u) << "badge only without a picture";
    EXPECT_EQ(bare->custom_minimum_size, (Vec2{80, 80}));
    // An unknown shape key is not an error: the icon comes back as an empty control with no
    // layers.
    auto unknown = ui.build_item_icon("nothing");
    EXPECT_EQ(unknown->child_count(), 0u);
    Texture pic = ui.stat_icons.at("hp");
    // Size 64 and inner scale 0.5 give the widths checked below: the picture is 64 * 0.5 = 32
    // wide, and the outline 64 * 1.04 = 66.56, so it shows a little beyond the shape.
    auto tinted = ui.build_item_icon("coeur", pic, 64, {1, 0, 0, 1}, 0.5, {0, 0, 1, 1});
    // The children are stacked from back to front as outline, shape, picture. The count is
    // asserted first because the casts below index up to child 2.
    ASSERT_EQ(tinted->child_count(), 3u);
    auto* outline = static_cast<TextureRect*>(tinted->child(0));
    auto* shape = static_cast<TextureRect*>(tinted->child(1));
    auto* p = static_cast<TextureRect*>(tinted->child(2));
    EXPECT_EQ(outline->tint, (Color{0, 0, 1, 1}));
    EXPECT_NEAR(outline->offset_right - outline->offset_left, 64 * 1.04, 1e-9);
    EXPECT_EQ(shape->tint, (Color{1, 1, 1, 0.15}));
    EXPECT_EQ(p->tint, (Color{1, 0, 0, 1}));
    EXPECT_NEAR(p->offset_right - p->offset_left, 32, 1e-9);
    EXPECT_EQ(tinted->mouse_filter, MouseFilter::Pass);
    auto lit = ui.build_item_icon("coeur", pic, 64, {1, 0, 0, 1}, 0.5, {0, 0, 1, 1},
                                  OutlineLook::white_outline());
    auto* lp = static_cast<TextureRect*>(lit->child(2));
    EXPECT_EQ(lp->tint, (Color{1, 1, 1, 1})) << "a material ignores the tint";
    EXPECT_EQ(lp->look, OutlineLook::white_outline());
}

// The ui reads width through the captured this at call time, so a test can change width after
// construction and see it take effect at the next build(). It gets no fonts and no images, since
// only texts and layout are checked.
struct Stats : ::testing::Test {
    velk::test::GameRig rig;
    GameManager* gm = nullptr;
    double width = 540;
    std::unique_ptr<UIUtils> ui;
    VBoxContainer parent;
    Stats() {
        gm = &rig.start();
        ui = std::make_unique<UIUtils>([this] { return width; }, nullptr, tr);
    }
    std::vector<std::string> build() {
        // Goes from the last child to the first so that the remaining indexes stay valid. Without
        // this clearing, a second build would add its section after the old one and value_of would
        // find the stale values first.
        for (size_t i = parent.child_count(); i > 0; --i) parent.remove_child(parent.child(i - 1));
        ui->build_stats_section(&parent, *gm, *rig.save);
        return texts(&parent);
    }
};

TEST_F(Stats, SuperCritRowsOnlyAboveAHundredAndCapsShowMax) {
    gm->crit_chance = 100;
    auto t = build();
    EXPECT_EQ(std::count(t.begin(), t.end(), "S.CRIT"), 0);
    EXPECT_EQ(value_of(t, "CRIT"), "100%");
    // Half a percent over the limit is enough to bring up the S.CRIT row, while exactly 100 above
    // did not.
    gm->crit_chance = 100.5;
    t = build();
    EXPECT_EQ(std::count(t.begin(), t.end(), "S.CRIT"), 1);
    gm->crit_chance = 180;  // the cap is 150 without metacoin upgrades
    gm->crit_damage = 200;
    t = build();
    EXPECT_EQ(value_of(t, "CRIT"), "150% max");
    // The super crit chance is what the capped value has above 100: 150 - 100 = 50, not 180 - 100
    // = 80.
    EXPECT_EQ(value_of(t, "S.CRIT"), "50%");
    EXPECT_EQ(value_of(t, "C.DMG"), "200%");
    // Super crit damage is four times crit damage: 200 * 4 = 800. With 5000 below, the 20000 is
    // shortened to 20k.
    EXPECT_EQ(value_of(t, "SC.DMG"), "800%");
    gm->crit_damage = 5000;
    EXPECT_EQ(value_of(build(), "SC.DMG"), "20k%");

    // The fields do not share one unit: speed, resilience and lifesteal are already percentages,
    // while size and event bonus are ratios, so 5.0 reads 500% and 0.25 reads +25%. The lifesteal
    // of 2.25 lies midway between two one-decimal values and is shown as 2.2.
    gm->attack_speed_percent = 500;
    gm->resilience_percent = 90;
    gm->projectile_count = 20;
    gm->projectile_size = 5.0;
    gm->_equipment_event_chance_bonus = 0.25;
    gm->lifesteal_percent = 2.25;
    t = build();
    struct Want {
        const char* label;
        const char* value;
    } wants[] = {{"A.SPD", "500% max"}, {"RES", "90% max"}, {"PROJ", "20 max"},
                 {"SIZE", "500% max"},  {"EVENT", "+25%"},  {"LEECH", "2.2%"},
                 {"XP", "100%"},        {"LIFE", "100%"},   {"ENDERGY", "+0%"}};
    for (auto& w : wants) EXPECT_EQ(value_of(t, w.label), w.value) << w.label;
    // In a last stand the ABSOLUTE entry takes the place of ENDERGY, so the two are not shown
    // together.
    gm->in_last_stand = true;
    t = build();
    EXPECT_EQ(value_of(t, "ABSOLUTE"), "+0%");
    EXPECT_EQ(std::count(t.begin(), t.end(), "ENDERGY"), 0);
}

TEST_F(Stats, GridsHaveEightColumnsOrFourOnWideScreens) {
    build();
    auto* panel = dynamic_cast<PanelContainer*>(parent.child(0));
    ASSERT_TRUE(panel);
    ASSERT_EQ(panel->child_count(), 1u) << "one stack holds every row";
    auto* stack = panel->child(0);
    // Only the even children are read as grids, and the cast is unchecked, so a row added to or
    // removed from the stack means changing these indexes. The lambda holds stack by reference and
    // follows it when it is reassigned below.
    auto cols = [&](size_t i) { return static_cast<GridContainer*>(stack->child(i))->columns; };
    EXPECT_EQ(cols(0), 4);
    EXPECT_EQ(cols(2), 8);
    EXPECT_EQ(cols(4), 8);
    width = 1400;
    build();
    // The second build() replaced the panel, so the old stack pointer must not be used any more.
    stack = parent.child(0)->child(0);
    EXPECT_EQ(cols(2), 4);
    EXPECT_EQ(cols(4), 4);
}

TEST_F(Stats, TheAbsoluteBoxNeedsTheTreeAndALastStandOrAscension) {
    velk::test::TestAbsoluteTree tree;
    tree.overall = {{"dmg", 12.5}, {"res", 0}, {"vie", 7}};
    rig.services.add_ref<AbsoluteTreeBonuses>(tree);
    struct Case {
        bool stand, ascension, nodes;
        // The box needs a node in the save together with either a last stand played or an active
        // ascension; one without the other leaves it out.
        bool box;
    } cases[] = {{true, false, false, false},
                 {false, false, true, false},
                 {true, false, true, true},
                 {false, true, true, true}};
    for (auto& c : cases) {
        rig.save->last_stand_ever_played = c.stand;
        rig.save->ascension_active = c.ascension;
        // The save is shared by the cases, so the nodes are cleared to keep one case from passing
        // its node on to the next.
        rig.save->absolute_nodes.clear();
        if (c.nodes) rig.save->absolute_nodes.push_back(AbsoluteNode{"overall", "dmg", 1});
        auto t = build();
        EXPECT_EQ(std::count(t.begin(), t.end(), "ABSOLUTE MULTIPLIER"), c.box ? 1 : 0)
            << c.stand << c.ascension << c.nodes;
    }
    // The save is still as the last case left it, with ascension and a node, so the box is there.
    // Comparing everything after the title also checks that no text follows the box; a zero bonus
    // is written as a dash, and the others with one decimal.
    auto t = build();
    auto title = std::find(t.begin(), t.end(), "ABSOLUTE MULTIPLIER");
    EXPECT_EQ(std::vector<std::string>(title + 1, t.end()),
              (std::vector<std::string>{"DMG", "+12.5%", "RES", "\u2014", "LIFE", "+7.0%"}));
    // The run's own overall bonuses add a third cell to each entry.
    gm->_tier_overall_dmg = 10;
    t = build();
    // Each entry now takes three cells instead of two. Entries without a run bonus get an empty
    // text, which keeps the later entries in their columns.
    auto it = std::find(t.begin(), t.end(), "ABSOLUTE MULTIPLIER");
    std::vector<std::string> box(it + 1, t.end());
    EXPECT_EQ(box, (std::vector<std::string>{"DMG", "+12.5%", "+10%", "RES", "\u2014", "", "LIFE",
                                             "+7.0%", ""}));
}

TEST(EquipSlot, EmptyAndFilledSlotsAndAbsoluteDetailLines) {
    KitEnv env;
    UIUtils ui([] { return 540.0; }, &env.display.fonts(), tr);
    auto* col = env.tree.root()->add<VBoxContainer>();
    int clicks = 0;
    // With neither a name nor a description the slot shows the hint to equip. The returned button
    // is the one that the taps further down must reach.
    Button* empty = ui.build_clickable_slot(
        col, "", "Noyau", std::nullopt, std::nullopt, [&] { ++clicks; }, "noyau");
    auto* panel = static_cast<PanelContainer*>(col->child(0));
    EXPECT_EQ(panel->style.border_width[0], 0);
    auto t = texts(panel);
    EXPECT_EQ(t, (std::vector<std::string>{"Noyau", "Empty \xE2\x80\x94 tap to equip"}));
    empty->press();
    EXPECT_EQ(clicks, 1);
    // A tap anywhere on the slot, over its icon and texts, reaches the button.
    col->set_anchors_and_offsets_preset(LayoutPreset::TopWide);
    // The rects and the hit test depend on the layout, so it has to run after the anchors are set
    // and before the clicks are aimed.
    env.layout();
    Rect pr = panel->global_rect();
    env.input.inject_click({pr.position.x + 40, pr.position.y + pr.size.y / 2});
    env.input.inject_click({pr.position.x + pr.size.x / 2, pr.position.y + pr.size.y / 2});
    // One direct press and two taps, the first 40 units from the left edge and the second in the
    // middle, make three.
    EXPECT_EQ(clicks, 3);

    // The detail texts pair up with the description lines by index: "+0.5" follows "+5 ATK", the
    // empty one adds no label after "+3 HP", and "+1 DEF" has none at all. The multiplier line
    // comes last.
    ui.build_clickable_slot(col, "", "", std::string("Coeur de fer"),
                            std::string("+5 ATK\n+3 HP\n+1 DEF"), nullptr, "coeur", std::nullopt,
                            {1, 1, 1, 1}, 0.85, UIUtils::DEFAULT_OUTLINE, std::nullopt,
                            {"+0.5", ""}, "+12.5% Absolute multiplier");
    auto* filled = static_cast<PanelContainer*>(col->child(1));
    EXPECT_EQ(filled->style.border_color, UIUtils::YELLOW);
    EXPECT_EQ(filled->style.border_width[0], 2);
    EXPECT_EQ(texts(filled), (std::vector<std::string>{"Coeur de fer", "+5 ATK", "+0.5", "+3 HP",
                                                       "+1 DEF", "+12.5% Absolute multiplier"}));
    // Without detail lines the label is ignored and the description is one wrapped label.
    ui.build_clickable_slot(col, "\xE2\x97\x86", "", std::string("Matrice"), std::string("a\nb"),
                            nullptr, "", std::nullopt, {1, 1, 1, 1}, 0.85, UIUtils::DEFAULT_OUTLINE,
                            std::nullopt, {}, "ignored");
    EXPECT_EQ(texts(col->child(2)), (std::vector<std::string>{"\xE2\x97\x86", "Matrice", "a\nb"}));
}

TEST(EquipPopup, YesActsOnceAndTakesThePadFocusFirst) {
    NavEnv n;
    UIUtils ui([] { return 540.0; }, &n.env.display.fonts(), tr);
    auto* screen = n.root()->add<Control>("Screen");
    screen->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    // A focusable control under the popup, there to show that the pad cannot reach it: it would be
    // a third candidate below.
    place(screen, {{20, 20}, {100, 40}}, "behind");
    int yes = 0, no = 0;
    n.enter_pad_mode();
    Control* popup = ui.build_equip_popup(
        screen, "Equip Coeur de fer ?", [&] { ++yes; }, [&] { ++no; }, 130, n.pad.get());
    EXPECT_EQ(popup->z_index(), 130);
    // The pad takes its focus while a frame runs, so the key is read only after this one.
    n.frame();
    EXPECT_EQ(n.pad->focused_key(popup), "equip:yes");
    auto cands = n.pad->_candidates();
    EXPECT_EQ(cands.size(), 2u) << "the dimmer hides what lies below";
    // Neither callback removes the popup, so the second press really arrives at the same button.
    // Yes answers only once, while No counts both presses.
    n.tap(PadButton::A);
    n.tap(PadButton::A);
    EXPECT_EQ(yes, 1);
    n.tap(PadButton::DpadRight);
    EXPECT_EQ(n.pad->focused_key(popup), "equip:no");
    n.tap(PadButton::A);
    n.tap(PadButton::A);
    EXPECT_EQ(no, 2);
    // The question never wraps: a long one widens the panel past its 280 units, still centred.
    Control* wide = ui.build_equip_popup(
        screen, "Equip Singularity of the Devouring Multiverse, eternal edition ?", nullptr,
        nullptr);
    // Both callbacks may be null when the popup is only measured. The centre is expected at 270,
    // half of the 540 wide screen.
    n.env.layout();
    Rect pr = static_cast<Control*>(wide->child(1))->global_rect();
    EXPECT_GT(pr.size.x, 280);
    EXPECT_NEAR(pr.position.x + pr.size.x / 2, 270, 1);
}
