// The second half of the kit drawn headless and kept in docs/: a screen with the pad's focus
// cursor on a control, a hint row per controller family, a row of item and matrix icons, and
// the stats panel.
#include <gtest/gtest.h>

#include "engine/resources.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/widgets.h"
#include "pad_nav_fixture.h"
#include "profile/equipment_item.h"
#include "profile/power_matrix.h"
#include "rules/game_manager_rig.h"
#include "ui/pad_glyph.h"
#include "ui/ui_utils.h"

using namespace velk;
using namespace velk::testing;

namespace {
// Small fixed translation table. A key that is not listed comes back unchanged, so a missing entry
// shows up by name in the picture.
std::string tr(const std::string& k) {
    static const std::map<std::string, std::string> en = {
        {"END_REAL_DMG", "Damage"},
        {"END_REAL_HP", "HP"},
        {"STAT_LIFE", "LIFE"},
        {"STAT_VAMP", "LEECH"},
        {"ABS_MULT", "Absolute multiplier"},
        {"EMPTY_SLOT", "Empty \xE2\x80\x94 tap to equip"},
        {"YES", "YES"},
        {"NO", "NO"},
        {"EQUIP", "Equip"}};
    auto it = en.find(k);
    return it == en.end() ? k : it->second;
}
// Sets only the left and top offsets and leaves the other two alone. The parent owns the label;
// the pointer is returned so that a caller can adjust it further. In a container the container
// does the placing, and the position passed here is of no use.
Label* caption(Node* parent, const std::string& text, Vec2 at, double size, Color c) {
    auto* l = parent->add<Label>(text);
    l->font_size = size;
    l->font_color = c;
    l->offset_left = at.x;
    l->offset_top = at.y;
    return l;
}
// The pictures are written into the source tree, not the build folder, so running these tests
// replaces the ones kept there. The first part is made a std::string so that + joins the rest to
// it.
std::string doc(const char* name) {
    return std::string(VELK_SOURCE_DIR) + "/docs/" + name;
}
// Counts pixels within tol of c. Bounds are cut to whole pixels and the right and bottom edges are
// left out, so a 24 x 24 rectangle at whole coordinates looks at 576 pixels. Nothing is clipped
// here: coordinates go to img.at as they come.
int count_near(const PixelImage& img, Rect r, Color c, double tol) {
    int n = 0;
    for (int y = int(r.position.y); y < int(r.position.y + r.size.y); ++y)
        for (int x = int(r.position.x); x < int(r.position.x + r.size.x); ++x)
            n += near(img.at(x, y), c, tol);
    return n;
}
// Adds m on every side, so the size grows by twice m: a 210 x 56 button becomes 222 x 68 with the
// default 6.
Rect grown_rect(Rect r, double m = 6) {
    return {r.position - Vec2{m, m}, r.size + Vec2{2 * m, 2 * m}};
}
}  // namespace

TEST(KitSample2, FocusCursorFramesTheFocusedControl) {
    NavEnv n;
    KitEnv& env = n.env;
    env.display.set_clear_color({0.05, 0.05, 0.07, 1});
    UIUtils ui([] { return 540.0; }, &env.display.fonts(), tr);
    Node* root = n.root();
    auto* panel = place<Panel>(root, {{20, 20}, {500, 920}});
    panel->style.bg_color = UIUtils::PANEL_BG;
    panel->style.set_corner_radius_all(10);
    caption(panel, "Options", {20, 16}, 26, UIUtils::YELLOW);
    caption(panel, "The d-pad moves the focus; A presses.", {20, 56}, 15, UIUtils::LIGHT_TEXT);
    std::vector<Button*> buttons;
    const char* names[] = {"Sound", "Music", "Controller", "Language"};
    for (int i = 0; i < 4; ++i) {
        auto* b = static_cast<Button*>(panel->add_child(ui.make_button(names[i], {220, 56}, 18)));
        // Two columns 230 apart and rows 80 apart. Button 2 gets i % 2 = 0 and i / 2 = 1, so it
        // sits at (30, 180), straight below button 0 at (30, 100).
        b->offset_left = 30 + (i % 2) * 230;
        b->offset_top = 100 + (i / 2) * 80;
        b->offset_right = b->offset_left + 210;
        b->offset_bottom = b->offset_top + 56;
        buttons.push_back(b);
    }
    caption(panel, "Saves", {20, 270}, 22, UIUtils::YELLOW);
    auto* sc = place<ScrollContainer>(panel, {{20, 310}, {460, 400}});
    auto* list = sc->add<VBoxContainer>();
    list->separation = 12;
    // Nine rows of 56 with eight gaps of 12 make 600, more than the 400 of the scroll area, so the
    // picture shows a list that is cut off.
    for (int i = 0; i < 9; ++i) {
        auto b = ui.make_button("Profile " + std::to_string(i + 1), {420, 56}, 17);
        list->add_child(std::move(b));
    }
    auto* back = static_cast<Button*>(panel->add_child(ui.make_button("Back", {200, 56}, 18)));
    back->offset_left = 150;
    back->offset_top = 760;
    back->offset_right = 350;
    back->offset_bottom = 816;
    n.enter_pad_mode();
    auto hints = n.pad->make_hint_row(
        {{"ui_accept", "Select"}, {"pad_back", "Back"}, {"pad_tab_next", "Next tab"}});
    // Placed while the pointer is still valid; after the std::move below, hints is empty.
    hints->offset_left = 0;
    hints->offset_right = 500;
    hints->offset_top = 860;
    hints->offset_bottom = 892;
    panel->add_child(std::move(hints));
    // The focus starts from button 0, so a single step down has to land on button 2.
    n.pad->register_control(buttons[0], true);
    n.frames(0.3);
    n.tap(PadButton::DpadDown);
    // Frames are run after the tap so that the cursor has settled on its new button before it is
    // measured and drawn.
    n.frames(0.5);
    // Stops the test on failure, since the pixel checks that follow are all taken around this
    // button.
    ASSERT_EQ(n.focused(), buttons[2]);
    PixelImage img = env.render();
    EXPECT_TRUE(env.display.save_png(doc("ui-kit-focus.png")));
    // The cursor rectangle lies 4 px outside the button. Halfway along its top edge, 2 px further
    // down is in the middle of that margin, and 2 px up is already outside the ring.
    Rect c = n.pad->cursor_rect();
    Rect b = buttons[2]->global_rect();
    EXPECT_EQ(c.position.x, b.position.x - 4);
    // The main ring in YELLOW in the 4-px margin, the dark ring just outside, the button inside.
    Vec2 mid{c.position.x + c.size.x / 2, c.position.y};
    EXPECT_TRUE(near(img.at(int(mid.x), int(mid.y + 2)), UIUtils::YELLOW, 0.05));
    EXPECT_LT(img.at(int(mid.x), int(mid.y - 2)).r, 0.2) << "the dark edge";
    EXPECT_TRUE(near(img.at(int(b.position.x + 8), int(b.position.y + b.size.y / 2)),
                     UIUtils::BUTTON_NORMAL, 0.03));
    // Growing by 6 covers the 4-px margin where a ring left behind would be. It does not reach the
    // ring of button 2, as the two buttons are 24 px apart.
    EXPECT_EQ(count_near(img, grown_rect(buttons[0]->global_rect()), UIUtils::YELLOW, 0.05), 0)
        << "nothing frames the button left behind";
}

TEST(KitSample2, HintRowsForEachControllerFamily) {
    NavEnv n;
    KitEnv& env = n.env;
    env.display.set_clear_color({0.05, 0.05, 0.07, 1});
    Node* root = n.root();
    auto* bg = place<Panel>(root, {{20, 20}, {500, 620}});
    bg->style.bg_color = UIUtils::PANEL_BG;
    bg->style.set_corner_radius_all(10);
    caption(root, "Button glyphs", {40, 34}, 24, UIUtils::YELLOW);
    // One navigation per family, each with its own label set, over the same devices.
    std::unique_ptr<PadInput> pads[3];
    // The index is also the family number given to PadInput below, so the order matters.
    const char* family_names[] = {"Xbox", "PlayStation", "Nintendo"};
    // Keeps the first row of each family, whose accept glyph is looked at after rendering.
    std::vector<Control*> accept_rows;
    for (int f = 0; f < 3; ++f) {
        pads[f] = std::make_unique<PadInput>(*env.save, env.input, *n.keys, env.services.log(),
                                             &env.gui, nullptr, &env.clk());
        // No controller event has chosen a family or woken the pad here, so both are set by hand,
        // before any row is made from them.
        pads[f]->family = f;
        pads[f]->active = true;
        // Each family gets a band of 150: its name at y, the first row from y + 30 to y + 62 and
        // the second from y + 72 to y + 104. The bands start at 90, 240 and 390.
        double y = 90 + f * 150;
        caption(root, family_names[f], {40, y}, 17, UIUtils::LIGHT_TEXT);
        auto row = pads[f]->make_hint_row({{"ui_accept", "Pick"},
                                           {"pad_back", "Back"},
                                           {"pad_reroll", "Reroll"},
                                           {"pad_set_next", "Set"}});
        row->offset_left = 20;
        row->offset_right = 520;
        row->offset_top = y + 30;
        row->offset_bottom = y + 62;
        accept_rows.push_back(static_cast<Control*>(root->add_child(std::move(row))));
        auto row2 = pads[f]->make_hint_row({{"pad_freeze", "Freeze"},
                                            {"pad_pause", "Pause"},
                                            {"pad_quest", "Quests"},
                                            {"pad_event", "Event"}});
        row2->offset_left = 20;
        row2->offset_right = 520;
        row2->offset_top = y + 72;
        row2->offset_bottom = y + 104;
        root->add_child(std::move(row2));
    }
    caption(root, "Key caps: freeze, hold, DPS, event (QWERTY)", {40, 540}, 17,
            UIUtils::LIGHT_TEXT);
    double x = 40;
    std::vector<PadGlyph*> caps;
    // Caps are set side by side by their own width plus 12, since a cap's width need not match
    // that of its neighbour.
    for (const char* role : {"freeze", "hold", "dps", "event"}) {
        auto* g = static_cast<PadGlyph*>(root->add_child(n.pad->make_key_glyph(role, 24)));
        g->position = {x, 576};
        g->offset_left = x;
        g->offset_top = 576;
        caps.push_back(g);
        x += g->size().x + 12;
    }
    // The caps were made before this layout was chosen, so each is told to measure itself again
    // for its new label. Their x positions are not worked out a second time.
    n.keys->set_layout("qwerty");
    for (auto* g : caps) g->_refresh_size();
    // Under a choice screen, as the attack and tier-bonus choices show it.
    auto* choice = place<Panel>(root, {{20, 660}, {500, 280}});
    choice->style.bg_color = UIUtils::PANEL_BG;
    choice->style.set_corner_radius_all(10);
    caption(choice, "Under a choice screen", {20, 14}, 17, UIUtils::LIGHT_TEXT);
    // Cards are 140 wide and start every 160, which leaves gaps of 20.
    for (int i = 0; i < 3; ++i) {
        auto* card = place<Panel>(choice, {{20.0 + i * 160, 50}, {140, 150}});
        card->style.bg_color = {0.15, 0.15, 0.15, 0.9};
        card->style.set_corner_radius_all(8);
        // The middle card gets its yellow border and text by hand; no focus cursor is involved in
        // this picture.
        if (i == 1) {
            card->style.border_color = UIUtils::YELLOW;
            card->style.set_border_width_all(2);
        }
        const char* names[] = {"Orbit", "Nova", "Comet"};
        auto* l =
            caption(card, names[i], {0, 60}, 18, i == 1 ? UIUtils::YELLOW : UIUtils::LIGHT_TEXT);
        // Stretches the label over the whole card. Without that width, centring would have nothing
        // to centre in.
        l->anchor_right = 1;
        l->horizontal_alignment = HAlign::Center;
    }
    auto hint = pads[0]->make_hint_row(
        {{"ui_accept", "Pick"}, {"pad_reroll", "Reroll"}, {"pad_ban", "Ban"}});
    hint->offset_left = 0;
    hint->offset_right = 500;
    hint->offset_top = 220;
    hint->offset_bottom = 252;
    choice->add_child(std::move(hint));
    env.layout();
    PixelImage img = env.render();
    EXPECT_TRUE(env.display.save_png(doc("ui-kit-glyphs.png")));
    // The accept disc of each row: a dark disc with a yellow mark (letter or the cross).
    for (int f = 0; f < 3; ++f) {
        // The path is fixed: the row's first child is the first hint, here ui_accept, and the
        // first child of that is its glyph. The casts are not checked, so a change in how rows are
        // built has to be followed here. The assertion covers only the outer level.
        Control* row = accept_rows[size_t(f)];
        ASSERT_GE(row->child_count(), 1u);
        auto* glyph = static_cast<PadGlyph*>(row->child(0)->child(0));
        Rect r = glyph->global_rect();
        EXPECT_EQ(r.size, (Vec2{24, 24}));
        // More than 6 of the 576 pixels is a low bar on purpose of shape: a thin letter and the
        // cross both have to pass it.
        EXPECT_GT(count_near(img, r, UIUtils::YELLOW, 0.2), 6) << family_names[f];
        // A point 5 px in from the left at half height, inside the disc but clear of the mark in
        // the middle.
        Color inside = img.at(int(r.position.x + 5), int(r.position.y + 12));
        EXPECT_TRUE(near(inside, {0.08, 0.08, 0.08, 1}, 0.02))
            << family_names[f] << " " << inside.r << "," << inside.g << "," << inside.b << " at "
            << r.position.x << "," << r.position.y;
    }
    // The cap was made before the switch to QWERTY, so this also shows that it took up the new
    // label.
    EXPECT_EQ(caps[0]->_label(), "Q");
}

TEST(KitSample2, ItemIconsOfSeveralKindsAndTiers) {
    KitEnv env;
    env.display.set_clear_color({0.05, 0.05, 0.07, 1});
    // Reads real pictures from the source tree, unlike tests that keep their resources in memory,
    // so the files named below have to exist there.
    DirResources res{VELK_SOURCE_DIR};
    Images images{env.display.canvas(), res, env.services.log()};
    env.gui.set_images(&images);
    UIUtils ui([] { return 540.0; }, &env.display.fonts(), tr, &images);
    Node* root = env.tree.root();
    auto* bg = place<Panel>(root, {{20, 20}, {500, 920}});
    bg->style.bg_color = UIUtils::PANEL_BG;
    bg->style.set_corner_radius_all(10);
    caption(root, "Item and matrix icons", {40, 34}, 24, UIUtils::YELLOW);
    // Builds an item with a white tint. An empty mob leaves the picture path empty, so the recipe
    // has to find a picture by other means than a path, as for the shop items and the generic
    // element.
    auto item = [](std::string id, SlotType slot, int64_t tier, std::string mob, bool shop,
                   bool eternal = false) {
        EquipmentItem it;
        it.item_id = std::move(id);
        it.slot_type = slot;
        it.tier = tier;
        it.shop_item = shop;
        it.is_eternal = eternal;
        it.mob_texture = mob.empty() ? "" : "resources/sprites/items/" + mob + ".png";
        it.icon_tint = {1, 1, 1, 1};
        return it;
    };
    // Each shop item carries a single flat stat, so the row shows atk, hp, def and luck one after
    // the other. Tier 0 and tier 35 are the two whose colours are checked at the end.
    EquipmentItem atk0 = item("noyau_shop_atk", SlotType::NOYAU, 0, "", true);
    atk0.flat_atk = 5;
    EquipmentItem hp15 = item("coeur_shop_hp", SlotType::COEUR, 15, "", true);
    hp15.flat_hp = 5;
    EquipmentItem def35 = item("coeur_shop_def", SlotType::COEUR, 35, "", true);
    def35.flat_def = 5;
    EquipmentItem luck = item("elem_shop_luck", SlotType::ELEMENT, 25, "", true);
    luck.flat_luck = 5;
    // The array holds copies, so the flat stats have to be set before this point; later changes to
    // atk0 and the others would not be drawn.
    EquipmentItem rows1[] = {atk0, hp15, def35, luck,
                             item("elem_generic", SlotType::ELEMENT, 10, "", false)};
    EquipmentItem rows2[] = {
        item("coeur_fer", SlotType::COEUR, 3, "coeur_fer", false),
        item("coeur_eternel_gourmandise", SlotType::COEUR, 30, "coeur_eternel_gourmandise", false,
             true),
        item("elem_elite_dragon_constellation", SlotType::ELEMENT, 40,
             "elem_elite_dragon_constellation", false),
        item(UIUtils::HELL_CORE_ID, SlotType::NOYAU, 50, "noyau_end_deus_hell", false),
        item(UIUtils::HELL_X_CORE_ID, SlotType::NOYAU, 50, "noyau_end_deus_hell_x", false)};
    auto matrix = [](std::string id, int64_t tier, bool pic) {
        PowerMatrix m;
        m.tier = tier;
        // The path is built from id before the next line moves it away. In the other order the
        // file name could come out empty.
        if (pic) m.mob_texture = "resources/sprites/matrices/" + id + ".png";
        m.matrix_id = std::move(id);
        return m;
    };
    // The first three have no picture path and differ in tier; the last two bring their own
    // picture.
    PowerMatrix mats[] = {matrix("matrix_shop_a", 0, false), matrix("matrix_shop_b", 12, false),
                          matrix("matrix_shop_c", 25, false), matrix("matrix_adn", 5, true),
                          matrix(UIUtils::ETERNAL_CYCLE_ID, 30, true)};
    // The checks below go by index, in the order icons are put: 0 to 4 are the shop row, 5 to 9
    // the items with their own pictures, 10 to 14 the matrices. So icons[2] is the tier-35 def
    // item and icons[12] the tier-25 matrix.
    std::vector<Control*> icons;
    // Takes ownership of the icon, places it, passes it to root and keeps only a plain pointer. It
    // has to be called in drawing order, since that order gives the index.
    auto put = [&](std::unique_ptr<Control> icon, double x, double y) {
        icon->offset_left = x;
        icon->offset_top = y;
        icons.push_back(static_cast<Control*>(root->add_child(std::move(icon))));
    };
    caption(root, "Shop items: atk, hp, def, luck by tier; a generic element", {40, 80}, 14,
            UIUtils::LIGHT_TEXT);
    // Five icons every 94 px: their left edges run from 44 to 420, within the 500-wide panel that
    // starts at 20.
    for (int i = 0; i < 5; ++i) put(ui.build_icon(ui.item_recipe(rows1[i])), 44 + i * 94, 110);
    caption(root, "Own pictures: plain, eternal, elite, hell core, hell-X core", {40, 230}, 14,
            UIUtils::LIGHT_TEXT);
    for (int i = 0; i < 5; ++i) put(ui.build_icon(ui.item_recipe(rows2[i])), 44 + i * 94, 260);
    caption(root, "Matrices: tiers 0, 12, 25; own picture; the eternal cycle", {40, 380}, 14,
            UIUtils::LIGHT_TEXT);
    for (int i = 0; i < 5; ++i) put(ui.build_icon(ui.matrix_recipe(mats[i])), 44 + i * 94, 410);
    caption(root, "Equipment slots: filled, then empty (dimmed badge)", {40, 520}, 14,
            UIUtils::LIGHT_TEXT);
    auto* slots = place<VBoxContainer>(root, {{40, 550}, {460, 0}});
    slots->separation = 10;
    ui.build_section_label(slots, "Coeur");
    // The slot builder takes the parts of a recipe one by one, so the icon in the slot comes from
    // the same recipe as the first icon of the second row.
    auto fer = ui.item_recipe(rows2[0]);
    Button* filled = ui.build_clickable_slot(
        slots, "", "Coeur", std::string("Coeur de fer"), std::string("+12 HP\n+4 DEF\n+2% crit"),
        nullptr, fer.shape_key, fer.picture, fer.tint, fer.inner_scale, fer.outline, fer.material,
        {"+1.5", "+0.5"}, "+12.5% Absolute multiplier");
    // No title and no description make this an empty slot. It is the last child added to the
    // column, which the border check below depends on.
    ui.build_clickable_slot(slots, "", "Noyau", std::nullopt, std::nullopt, nullptr, "noyau");
    // The equip popup over the foot of the panel: its dimmer covers only the parent it is given.
    auto* foot = place<Control>(root, {{20, 795}, {500, 145}});
    // The popup is only drawn and never answered, so both callbacks do nothing.
    ui.build_equip_popup(
        foot, tr("EQUIP") + " Coeur de fer ?", [] {}, [] {});
    PixelImage img = env.render();
    EXPECT_TRUE(env.display.save_png(doc("ui-kit-icons.png")));
    // The tier-35 def picture is fully yellow at its centre; the tier-0 atk picture is white.
    auto centre_px = [&](Control* c) {
        Rect r = c->global_rect();
        return img.at(int(r.position.x + r.size.x / 2), int(r.position.y + r.size.y / 2));
    };
    // Looks only at the middle of the icon, from 30% to 70% on each axis, so that a coloured edge
    // or badge is not taken for the picture. For an icon of 80 px that is a square of 32 px
    // starting 24 px in.
    auto yellowest = [&](Control* c) {
        Rect r = c->global_rect();
        return count_near(img, {r.position + r.size * 0.3, r.size * 0.4}, UIUtils::YELLOW, 0.08);
    };
    auto whitest = [&](Control* c) {
        Rect r = c->global_rect();
        return count_near(img, {r.position + r.size * 0.3, r.size * 0.4}, {1, 1, 1, 1}, 0.08);
    };
    EXPECT_GT(yellowest(icons[2]), 20) << "tier 35: yellow";
    // Not a single yellow pixel is allowed, while the next check asks for white ones, so a picture
    // that failed to draw can't pass as white.
    EXPECT_EQ(yellowest(icons[0]), 0) << "tier 0: white";
    EXPECT_GT(whitest(icons[0]), 20);
    EXPECT_GT(yellowest(icons[12]), 20) << "matrix tier 25: yellow";
    // The filled slot's YELLOW border; the empty slot has none.
    Rect fr = static_cast<Control*>(filled->parent())->global_rect();
    // Sampled 1 px below the top edge and halfway along it, which falls on the border line.
    EXPECT_TRUE(near(img.at(int(fr.position.x + fr.size.x / 2), int(fr.position.y + 1)),
                     UIUtils::YELLOW, 0.05));
    // The last child is the empty slot. The tolerance is wider than for the filled slot, which
    // makes this check stricter: even a rough yellow would count as a border.
    Rect er = static_cast<Control*>(slots->child(slots->child_count() - 1))->global_rect();
    EXPECT_FALSE(near(img.at(int(er.position.x + er.size.x / 2), int(er.position.y + 1)),
                      UIUtils::YELLOW, 0.2));
    // The panel starts at 20 and is 920 high, so its lower edge is at 940.
    EXPECT_LE(er.position.y + er.size.y, 940) << "inside the panel";
    (void)centre_px;
}

TEST(KitSample2, StatsPanelWithTheAbsoluteBox) {
    // Two separate setups work together: env draws, while rig holds the game state and the profile
    // that the panel shows. Settings made on env.save would not reach the panel.
    KitEnv env;
    // The panel is slightly see-through, and the colour expected of it below is mixed with this
    // one, so the two have to be changed together.
    env.display.set_clear_color({0.05, 0.05, 0.07, 1});
    velk::test::GameRig rig;
    velk::test::TestAbsoluteTree tree;
    // One of the three bonuses is zero, so the panel is built from a mix of zero and non-zero
    // values.
    tree.overall = {{"dmg", 12.5}, {"res", 0}, {"vie", 7}};
    // Registered before rig.start(), so the bonuses are already there when the game manager comes
    // up.
    rig.services.add_ref<AbsoluteTreeBonuses>(tree);
    GameManager& gm = rig.start();
    // The stats are written after the start, so that nothing done while starting can replace them
    // before they are drawn.
    gm.atk = 1250;
    gm.hp_stat = 980;
    gm.def_stat = 430;
    gm.luck = 77;
    gm.player_max_hp = 15400;
    gm.crit_chance = 120;
    gm.crit_damage = 250;
    gm.attack_speed_percent = 500;
    gm.resilience_percent = 42;
    gm.lifesteal_percent = 1.5;
    gm.projectile_count = 4;
    gm.projectile_size = 1.6;
    gm.xp_bonus = 35;
    gm.loot_chance_bonus = 12;
    gm._equipment_event_chance_bonus = 0.25;
    gm.matter_bonus = 40;
    gm.endergy_bonus = 18;
    gm._tier_overall_dmg = 10;
    // Both entries go into the profile that build_stats_section is given, next to the bonuses
    // above; the absolute box is expected as the last part of the panel.
    rig.save->last_stand_ever_played = true;
    rig.save->absolute_nodes.push_back(AbsoluteNode{"overall", "dmg", 1});
    DirResources res{VELK_SOURCE_DIR};
    Images images{env.display.canvas(), res, env.services.log()};
    env.gui.set_images(&images);
    UIUtils ui([] { return 540.0; }, &env.display.fonts(), tr, &images);
    auto* col = env.tree.root()->add<VBoxContainer>();
    col->set_anchors_and_offsets_preset(LayoutPreset::TopWide, 20);
    col->offset_top = 20;
    col->separation = 8;
    // The column places this caption itself, so its position is left at zero. It takes child index
    // 0, which makes the stats panel child 1.
    caption(col, "Character", {0, 0}, 24, UIUtils::YELLOW);
    ui.build_stats_section(col, gm, *rig.save);
    PowerMatrix adn;
    adn.matrix_id = "matrix_adn";
    adn.mob_texture = "resources/sprites/matrices/matrix_adn.png";
    auto m = ui.matrix_recipe(adn);
    ui.build_clickable_slot(col, "", "Matrice", std::string("ADN"),
                            std::string("+3 ATK per level\n+3 HP per level"), nullptr, m.shape_key,
                            m.picture, m.tint, m.inner_scale, m.outline, m.material);
    EquipmentItem hell;
    hell.item_id = UIUtils::HELL_CORE_ID;
    hell.slot_type = SlotType::NOYAU;
    hell.mob_texture = "resources/sprites/items/noyau_end_deus_hell.png";
    auto h = ui.item_recipe(hell);
    ui.build_clickable_slot(col, "", "Noyau", std::string("Deus (hell)"),
                            std::string("+40% ATK\n+25% crit damage"), nullptr, h.shape_key,
                            h.picture, h.tint, h.inner_scale, h.outline, h.material, {"+4.0", ""},
                            "+10.0% Absolute multiplier");
    // Empty slots, this one and the element slot below, stand next to filled ones so that the
    // picture shows both looks.
    ui.build_clickable_slot(col, "", "Coeur", std::nullopt, std::nullopt, nullptr, "coeur");
    ui.build_section_label(col, "Elements");
    ui.build_clickable_slot(col, "", "Element", std::nullopt, std::nullopt, nullptr, "element");
    PixelImage img = env.render();
    EXPECT_TRUE(env.display.save_png(doc("ui-kit-stats.png")));
    // Found by position, with an unchecked cast: anything added to the column before the stats
    // section moves this index.
    auto* panel = static_cast<PanelContainer*>(col->child(1));
    // The fill is grey 0.15 at 0.9 opacity over the clear colour: 0.135 + 0.005 = 0.14 for red and
    // green, and 0.135 + 0.007 = 0.142 for blue. It is sampled 6 px in from the left edge, at half
    // height.
    Rect pr = panel->global_rect();
    // The panel's fill, the yellow headline label, the absolute box's yellow border.
    EXPECT_TRUE(near(img.at(int(pr.position.x + 6), int(pr.position.y + pr.size.y / 2)),
                     {0.15 * 0.9 + 0.05 * 0.1, 0.15 * 0.9 + 0.05 * 0.1, 0.15 * 0.9 + 0.07 * 0.1, 1},
                     0.03));
    // The panel holds one stack, whose first child is the headline and whose last child is the
    // absolute box. New parts have to go between those two, or the checks below look at the wrong
    // control.
    Control* stack = static_cast<Control*>(panel->child(0));
    Rect head = static_cast<Control*>(stack->child(0))->global_rect();
    EXPECT_GT(count_near(img, head, UIUtils::YELLOW, 0.15), 20);
    Control* box = static_cast<Control*>(stack->child(stack->child_count() - 1));
    Rect br = box->global_rect();
    // Takes the topmost pixel row of the box, halfway along, where the border is drawn.
    EXPECT_TRUE(
        near(img.at(int(br.position.x + br.size.x / 2), int(br.position.y)), UIUtils::YELLOW, 0.1));
    // The same 540 that ui is given as its width: the panel must not run past the right edge.
    EXPECT_LE(pr.position.x + pr.size.x, 540);
}
