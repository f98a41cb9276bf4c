// The character screen and its slot picker over the game's services: the element positions by
// slots bought, the set row and bank toggle, the absolute lines, the picker's lists in their
// order with their states, picks and swaps, the back press and the focus, and the pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hud/hud_fixture.h"
#include "menus/character_screen.h"
#include "menus/menu_helpers.h"
#include "menus/slot_picker.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "ui/pad_input.h"
#include "ui/ui_utils.h"

using namespace velk;
using velk::test::by_key;
using velk::test::HudEnv;
using State = picker::State;

namespace {

// Fixture that stands in for the hub. Construction loads the matrices and the equipment and
// computes the derived stats last, so they are worked out from what was loaded. A test then
// changes the profile through gm() and save(), opens the screen, and presses controls found by
// their keys. Tests that loop over cases build a new one for each case.
struct HubCharacter : HudEnv {
    CharacterScreen* screen = nullptr;
    // The equipment as the hub's start rebuilds it from the profile.
    HubCharacter() {
        gm()._load_saved_matrices();
        gm()._load_saved_equipment();
        gm().update_derived_stats();
    }
    // The toggle flag is set before open(), and two steps run before the screen is returned.
    // Slots, sets and equipment that a test wants on the first display must therefore be in place
    // before this call.
    CharacterScreen& open_screen(bool bank_toggle = true) {
        auto* s = tree.root()->add<CharacterScreen>(*services);
        s->show_bank_toggle = bank_toggle;
        s->open();
        screen = s;
        step(2);
        return *s;
    }
    // Collects the item without equipping it: an item that is only collected shows up in the
    // picker as Owned. An unknown id is reported with its name, but EXPECT does not stop the test.
    // The returned reference can be compared directly with what a slot holds.
    EquipmentRef own(const std::string& id) {
        EquipmentRef e = gm().get_equipment_by_id(id);
        EXPECT_TRUE(e) << id;
        gm().collect_equipment(e);
        return e;
    }
    // The matrix counterpart of own(), which looks the id up in the _all_matrices table.
    MatrixRef own_matrix(const std::string& id) {
        MatrixRef m = gm()._all_matrices.get(id);
        EXPECT_TRUE(m) << id;
        gm().collect_matrix(m);
        return m;
    }
    PadInput& pad() { return services->get<PadInput>(); }
};

// The size is cast to int so that it compares with the signed counts in the tests.
int count_named(Node* root, const std::string& name) { return int(test::named(root, name).size()); }

// An entry carries either an item or a matrix. The item is tried first, and an entry without one
// must have a matrix, since that is read without a check.
std::vector<std::string> ids(const std::vector<picker::Entry>& list) {
    std::vector<std::string> out;
    for (const auto& e : list) out.push_back(e.item ? e.item->item_id : e.matrix->matrix_id);
    return out;
}
// Keeps the order of the list, so index i here and index i in ids() speak of the same entry.
std::vector<State> states(const std::vector<picker::Entry>& list) {
    std::vector<State> out;
    for (const auto& e : list) out.push_back(e.state);
    return out;
}

}  // namespace

// One position is usable before any is bought, so usable = unlocked + 1 out of eight. With 3
// bought, 4 are usable and 4 are locked.
TEST(CharacterScreen, TheElementGridFollowsTheSlotsBought) {
    const std::tuple<int64_t, const char*, int> cases[] = {
        {1, "ELEMENTS (2/8)", 6}, {3, "ELEMENTS (4/8)", 4}, {7, "ELEMENTS (8/8)", 0}};
    for (const auto& [unlocked, label, locked] : cases) {
        HubCharacter env;
        env.gm().element_slots_unlocked = unlocked;
        CharacterScreen& s = env.open_screen();
        ASSERT_TRUE(s.elements_label.valid());
        EXPECT_EQ(s.elements_label->text, label);
        EXPECT_EQ(count_named(&s, "ElementCard"), 8 - locked);
        EXPECT_EQ(count_named(&s, "LockedCard"), locked);
        // Positions count from 0, so the last usable one is 7 - locked. With 3 bought, locked is
        // 4: position 3 has a key and position 4 has none. With 7 bought, the next line asks for
        // position 8, which lies past the grid.
        EXPECT_TRUE(by_key(&s, "cs:element:" + std::to_string(7 - locked)));
        EXPECT_FALSE(by_key(&s, "cs:element:" + std::to_string(8 - locked)));  // locked: no key
    }
}

// Keys have the form cs:kind:position. The matrix, the core and the heart have a single slot each
// and use -1, while elements use their index.
TEST(CharacterScreen, AFreshScreenHasItsThreeCardsAndNoSetRowAndIsPictured) {
    HubCharacter env;
    CharacterScreen& s = env.open_screen();
    for (const char* key : {"cs:matrix:-1", "cs:noyau:-1", "cs:coeur:-1", "cs:element:0",
                            "cs:element:1", "cs:close"})
        EXPECT_TRUE(by_key(&s, key)) << key;
    EXPECT_FALSE(by_key(&s, "cs:element:2"));
    EXPECT_EQ(count_named(&s, "SetRow"), 0);  // no sets before the first defeat of Luna
    EXPECT_FALSE(by_key(&s, "cs:quit"));      // the hub has neither quit nor information
    EXPECT_FALSE(by_key(&s, "cs:info"));
    EXPECT_TRUE(test::has_text(&s, "Empty — tap to equip"));
    const PixelImage img = env.shot(std::string(VELK_SOURCE_DIR) + "/docs/menu-character.png");
    // The equipped base matrix has a yellow border; a locked card is near black.
    const Rect m = by_key(&s, "cs:matrix:-1")->parent_control()->global_rect();
    // Samples the middle of the top edge, one pixel down, so that the border is hit and not the
    // card's fill. High red with low blue is enough to tell yellow.
    const Color edge = img.at(int(m.position.x + m.size.x / 2), int(m.position.y + 1));
    EXPECT_GT(edge.r, 0.8);
    EXPECT_LT(edge.b, 0.4);
    const Rect locked = test::named(&s, "LockedCard").front()->global_rect();
    // Samples a point 6 pixels in from the top right corner, inside the border. The three channels
    // together must stay under 0.3 out of a possible 3.
    const Color dark = img.at(int(locked.position.x + locked.size.x - 6), int(locked.position.y + 6));
    EXPECT_LT(dark.r + dark.g + dark.b, 0.3);
}

// The set row depends on the sets alone, while the toggle needs all three conditions. Each of the
// first three cases drops one condition and the last has them all, so a condition that was no
// longer checked would show up in its own case.
TEST(CharacterScreen, TheBankToggleNeedsTheHubTheSetsAndDualSets) {
    struct Case {
        bool sets, hub, dual, row, toggle;
    };
    const Case cases[] = {{false, true, true, false, false},
                          {true, true, false, true, false},
                          {true, false, true, true, false},
                          {true, true, true, true, true}};
    for (const Case& c : cases) {
        HubCharacter env;
        env.save().sets_unlocked = c.sets;
        // Both values are raised together, so this test does not tell what either one does alone.
        if (c.dual) {
            env.save().simulations_completed = 4;
            env.save().hell_max_unlocked = 1;
        }
        CharacterScreen& s = env.open_screen(c.hub);
        EXPECT_EQ(count_named(&s, "SetRow"), c.row ? 1 : 0);
        EXPECT_EQ(s.bank_toggle.valid(), c.toggle);
        if (c.row) {
            // The expected number of buttons is read from the profile, so the test does not depend
            // on how many sets a profile starts with.
            EXPECT_EQ(count_named(&s, "SetButton"), int(env.save().max_sets));
        }
    }
}

// The matrix and the core are equipped while set 0 is active. The switch to set 1 then shows which
// of the two belongs to a set: the core goes, the matrix stays.
TEST(CharacterScreen, ASetPressSwitchesOtherSetsOnlyAndKeepsTheMatrix) {
    HubCharacter env;
    env.save().sets_unlocked = true;
    const MatrixRef matrix = env.own_matrix("matrix_neutrino");
    env.gm().equip_matrix(matrix);
    const EquipmentRef core = env.own("noyau_lithium");
    env.gm().equip_noyau(core);
    CharacterScreen& s = env.open_screen();
    std::vector<int64_t> changed;
    s.set_changed.connect([&](int64_t i) { changed.push_back(i); });
    by_key(&s, "cs:set:0")->press();  // the active one
    EXPECT_TRUE(changed.empty());
    by_key(&s, "cs:set:1")->press();
    env.step(2);
    EXPECT_EQ(changed, std::vector<int64_t>{1});
    EXPECT_EQ(env.save().active_set, 1);
    EXPECT_EQ(env.gm().equipped_matrix, matrix);
    EXPECT_FALSE(env.gm().equipped_noyau);  // the second set starts empty
    EXPECT_EQ(by_key(&s, "cs:set:1")->font_color, UIUtils::YELLOW);
    by_key(&s, "cs:set:0")->press();
    // The core was stored with set 0 and comes back with it. It is read straight after the press
    // with no step between, so the equipment must change within the press itself.
    EXPECT_EQ(env.gm().equipped_noyau, core);
}

// The profile names the element slots from 1 while equip_element counts from 0, so "element_1" is
// the element at position 0.
TEST(CharacterScreen, AbsoluteLinesStandOnlyOnTheCoreTheHeartAndTheFirstTwoElements) {
    HubCharacter env;
    GameManager& gm = env.gm();
    // Three bought slots give four usable positions, so the third element below stands in an
    // unlocked one.
    gm.element_slots_unlocked = 3;
    for (const char* slot : {"noyau", "coeur", "element_1", "element_2", "element_3"})
        env.save().absolute_nodes.push_back({"equip", slot, 1});
    gm.equip_noyau(env.own("noyau_lithium"));
    gm.equip_coeur(env.own("coeur_fer"));
    gm.equip_element(env.own("elem_photon"), 0);
    gm.equip_element(env.own("elem_eternel_xp"), 1);
    gm.equip_element(env.own("shop_glint_power"), 2);
    // Proves that the third element does have a bonus. Without this, its missing line could simply
    // come from a bonus of zero.
    ASSERT_GT(gm.abs_equip_bonus("element_3"), 0);
    CharacterScreen& s = env.open_screen();
    int lines = 0;
    for (Label* l : test::all_of<Label>(&s))
        if (l->text.find("Absolute multiplier") != std::string::npos) ++lines;
    // One line each for the core, the heart and the elements at positions 0 and 1. The element at
    // position 2 would make it five.
    EXPECT_EQ(lines, 4);
}

// The items are collected in another order than the one expected, so the lists cannot pass by
// keeping the order of collection. The equipped entry leads whatever its place among the others:
// matrix_univers moves from fifth to first once equipped.
TEST(SlotPicker, TheListsComeInTheirOrder) {
    HubCharacter env;
    GameManager& gm = env.gm();
    for (const char* id : {"matrix_neutrino", "matrix_univers", "matrix_eternel_oubli",
                           "matrix_pvp_planetaire", "matrix_pvp_infini"})
        env.own_matrix(id);
    EXPECT_EQ(ids(picker::picker_entries(gm, "matrix", -1)),
              (std::vector<std::string>{"matrix_base", "matrix_pvp_infini", "matrix_eternel_oubli",
                                        "matrix_pvp_planetaire", "matrix_univers",
                                        "matrix_neutrino"}));
    gm.equip_matrix(gm._all_matrices.get("matrix_univers"));
    const auto matrices = picker::picker_entries(gm, "matrix", -1);
    EXPECT_EQ(ids(matrices).front(), "matrix_univers");
    EXPECT_EQ(matrices.front().state, State::MatrixEquipped);
    EXPECT_EQ(matrices[1].state, State::Owned);

    for (const char* id : {"noyau_lithium", "noyau_multivers", "noyau_eternel_pvp_cellulaire",
                           "noyau_eternel_orgueil", "noyau_elite_chaotic_univers"})
        env.own(id);
    EXPECT_EQ(ids(picker::picker_entries(gm, "noyau", -1)),
              (std::vector<std::string>{"noyau_elite_chaotic_univers", "noyau_eternel_orgueil",
                                        "noyau_eternel_pvp_cellulaire", "noyau_multivers",
                                        "noyau_lithium"}));
    gm.equip_noyau(gm.get_equipment_by_id("noyau_lithium"));
    // The list is requested again after equipping. noyau_lithium, last a moment ago, now leads,
    // and the other four are Owned.
    const auto cores = picker::picker_entries(gm, "noyau", -1);
    EXPECT_EQ(ids(cores).front(), "noyau_lithium");
    EXPECT_EQ(states(cores), (std::vector<State>{State::KindEquipped, State::Owned, State::Owned,
                                                 State::Owned, State::Owned}));
    EXPECT_TRUE(picker::picker_entries(gm, "coeur", -1).empty());
}

// Positions 0 to 2 are usable. Photon sits at 0, the xp element at 2, and a third element at the
// locked position 5.
TEST(SlotPicker, ElementsListThePlacedOnesFirstWithTheirSwapRules) {
    HubCharacter env;
    GameManager& gm = env.gm();
    gm.element_slots_unlocked = 2;  // three usable positions
    const EquipmentRef a = env.own("elem_photon"), b = env.own("elem_eternel_xp"),
                       c = env.own("shop_glint_power"), locked = env.own("shop_xp_element");
    gm.equip_element(a, 0);
    gm.equip_element(b, 2);
    // An element left in a position that is locked now (after a simulation reset).
    gm.equipped_elements[5] = locked;
    // Asked for position 2, yet photon at position 0 still comes first: placed elements follow
    // their position, and the opened slot gets no precedence.
    const auto here = picker::picker_entries(gm, "element", 2);
    EXPECT_EQ(ids(here)[0], "elem_photon");
    EXPECT_EQ(ids(here)[1], "elem_eternel_xp");
    EXPECT_EQ(states(here)[0], State::EquippedElsewhere);
    EXPECT_EQ(states(here)[1], State::EquippedHere);
    // Two placed elements and two Owned ones. The element at the locked position 5 counts among
    // the Owned, as if it were not placed.
    EXPECT_EQ(here.size(), 4u);
    for (size_t i = 2; i < here.size(); ++i) EXPECT_EQ(here[i].state, State::Owned);
    const auto here_ids = ids(here);
    // The search starts after the two placed entries, because the order of the Owned ones is not
    // part of this check.
    EXPECT_NE(std::find(here_ids.begin() + 2, here_ids.end(), c->item_id), here_ids.end());

    // Opening the empty position 1: Swap moves photon there and leaves position 0 empty.
    CharacterScreen& s = env.open_screen();
    by_key(&s, "cs:element:1")->press();
    env.step();
    SlotPicker* p = s._slot_picker.get();
    ASSERT_TRUE(p);
    ASSERT_EQ(p->entries[0].item, a);
    // buttons and entries run in parallel: button i acts on entry i.
    ASSERT_TRUE(p->buttons[0].valid());
    EXPECT_EQ(p->buttons[0]->text, "Swap");
    p->buttons[0]->press();
    env.step(2);
    EXPECT_FALSE(s._slot_picker.valid());
    EXPECT_EQ(gm.equipped_elements[1], a);
    EXPECT_FALSE(gm.equipped_elements[0]);
    // The locked one, picked for position 0: it moves in, and the old content moves out.
    by_key(&s, "cs:element:1")->press();
    env.step();
    // The pointer is fetched again because the first picker closed with its pick. This one is open
    // for position 1, which now holds photon.
    p = s._slot_picker.get();
    ASSERT_TRUE(p);
    size_t at = 0;
    while (at < p->entries.size() && p->entries[at].item != locked) ++at;
    ASSERT_LT(at, p->entries.size());
    // The label follows the Owned state and so reads "Equip", even though the pick exchanges two
    // positions: the element leaves 5 for 1, and photon goes from 1 to 5.
    EXPECT_EQ(p->buttons[at]->text, "Equip");
    p->buttons[at]->press();
    env.step(2);
    EXPECT_EQ(gm.equipped_elements[1], locked);
    EXPECT_EQ(gm.equipped_elements[5], a);
}

// The pad is made active and the focus put on the card before the press, so there is a place for
// the focus to return to. The screen holds that card's key in _pad_key while the picker is open.
TEST(SlotPicker, APickEquipsAndTheFocusReturnsToTheOpeningCard) {
    HubCharacter env;
    GameManager& gm = env.gm();
    const EquipmentRef core = env.own("noyau_multivers");
    env.pad().active = true;
    CharacterScreen& s = env.open_screen();
    env.pad().focus_key(&s, "cs:noyau:-1");
    by_key(&s, "cs:noyau:-1")->press();
    env.step();
    SlotPicker* p = s._slot_picker.get();
    ASSERT_TRUE(p);
    EXPECT_EQ(s._pad_key, "cs:noyau:-1");
    ASSERT_EQ(p->entries.size(), 1u);
    int stats = 0;
    // Connected after the picker has opened, so that only changes caused by the pick are counted.
    // At least one is required, and the exact number is left free.
    gm.stats_changed.connect([&] { ++stats; });
    p->buttons[0]->press();
    env.step(3);
    EXPECT_EQ(gm.equipped_noyau, core);
    EXPECT_EQ(env.save().equipped_noyau_id, "noyau_multivers");
    EXPECT_GE(stats, 1);
    EXPECT_FALSE(s._slot_picker.valid());
    EXPECT_EQ(env.pad().focused_key(&s), "cs:noyau:-1");
    EXPECT_TRUE(test::has_text(&s, core->get_display_name(gm)));
}

// pad_back() reports whether it used the press. It returns false with no picker open, true when it
// closes one, and false again afterwards. An empty list still opens a picker, with its heading and
// its return button.
TEST(SlotPicker, AnEmptyListSaysSoAndBackClosesOnlyThePicker) {
    HubCharacter env;
    CharacterScreen& s = env.open_screen();
    EXPECT_FALSE(s.pad_back());
    by_key(&s, "cs:coeur:-1")->press();
    env.step();
    SlotPicker* p = s._slot_picker.get();
    ASSERT_TRUE(p);
    EXPECT_TRUE(test::has_text(p, "No items available."));
    EXPECT_TRUE(test::has_text(p, "HEARTS"));
    EXPECT_TRUE(p->return_button.valid());
    EXPECT_TRUE(s.pad_back());
    env.step();
    EXPECT_FALSE(s._slot_picker.valid());
    EXPECT_FALSE(s.pad_back());
}

// One element for each state: photon at position 0 is placed elsewhere and offers a swap, the xp
// element at 1 is in the opened slot, and the third is only owned.
TEST(SlotPicker, ThePictureShowsEachEntryState) {
    HubCharacter env;
    GameManager& gm = env.gm();
    gm.element_slots_unlocked = 2;
    const EquipmentRef a = env.own("elem_photon"), b = env.own("elem_eternel_xp");
    env.own("shop_glint_power");
    gm.equip_element(a, 0);
    gm.equip_element(b, 1);
    CharacterScreen& s = env.open_screen();
    by_key(&s, "cs:element:1")->press();
    env.step(2);
    SlotPicker* p = s._slot_picker.get();
    ASSERT_TRUE(p);
    const PixelImage img = env.shot(std::string(VELK_SOURCE_DIR) + "/docs/menu-slot-picker.png");
    EXPECT_TRUE(test::has_text(p, "EQUIPPED (this slot)"));
    EXPECT_TRUE(test::has_text(p, "Swap"));
    EXPECT_TRUE(test::has_text(p, "Equip"));
    // The entry of the opened slot has the thick yellow border.
    const Rect here = test::named(p, "PickerEntry")[1]->global_rect();
    // Entry 1 is the opened slot's, because placed elements are listed by position. The sample is
    // again one pixel inside the top edge, at mid-width.
    const Color edge = img.at(int(here.position.x + here.size.x / 2), int(here.position.y + 1));
    EXPECT_GT(edge.r, 0.85);
    EXPECT_LT(edge.b, 0.4);
}
