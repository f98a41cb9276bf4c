// The run HUD's popups over the real run scene and rules: loot popups (stacking, 3 s, the four
// kinds), ability popups and the pause, the rating request and its waits, and what the HUD does
// around the shop's purchases (equip prompt) and the exchange popup.

#include "hud/hud_popups.h"

#include <gtest/gtest.h>

#include "hud/hud_fixture.h"
#include "hud/stand_in_screens.h"
#include "menus/menu_host.h"
#include "rules/scaling.h"
#include "text/text_fill.h"
#include "text/tr.h"
#include "ui/pad_input.h"
#include "ui/ui_utils.h"

using namespace velk;
using velk::test::HudEnv;
using velk::test::TestMenu;

namespace {
// Plays the run HUD's popups over the real scene, frame by frame: notices arrive by signal or
// direct call, then the tests read the popups' texts, places and lifetimes, the pause they hold
// and what their buttons do. The helpers search the live node tree and pass over hidden or queued
// nodes, because loot popups are reused and a closed popup can linger until a later frame.
// open_hud turns automatic picking off before a test sends anything. The shop tests swap the real
// menus for TestMenu, whose signals stand for purchases and closes.
EquipmentRef first_item(GameManager& gm, SlotType kind, size_t skip = 0) {
    // The countdown runs only for items of the wanted kind, because && stops before it for the
    // others. So skip 1 gives the second item of that kind in the map's order, and too large a
    // skip gives null.
    for (const auto& [id, item] : gm._all_equipment)
        if (item && item->slot_type == kind && skip-- == 0) return item;
    return nullptr;
}
// Leaves out the base matrix and those already owned, so that collecting the result is a first
// find and not a duplicate.
MatrixRef first_matrix(GameManager& gm) {
    for (const auto& [id, m] : gm._all_matrices)
        if (m && m != gm._base_matrix && !gm.has_matrix(m->matrix_id)) return m;
    return nullptr;
}
// The names in the HUD's own order, oldest first. Popups that are freed or about to be are left
// out, so the result can be shorter than loot_popups; a popup without a name node gives "?".
std::vector<std::string> popup_names(Hud& hud) {
    std::vector<std::string> out;
    for (const NodeRef<LootPopup>& p : hud.loot_popups) {
        const Control* c = p.get();
        if (!c || c->has_queued_ancestor()) continue;
        const Node* name = c->find_child("Name", true);
        out.push_back(name ? dynamic_cast<const Label*>(name)->text : "?");
    }
    return out;
}
// Shown children of that name (the loot popups are kept hidden between notices).
int live_named(const Node* parent, const std::string& name) {
    // Looks at direct children only. A node that is no CanvasItem has no visibility to test and
    // counts as shown.
    int n = 0;
    for (auto& c : parent->children()) {
        const auto* item = dynamic_cast<const CanvasItem*>(c.get());
        if (c->name() == name && !c->is_queued_for_deletion() && (!item || item->is_visible())) ++n;
    }
    return n;
}
// A shown descendant of that name, or null.
const Node* shown_child(const Node* root, const std::string& name) {
    for (auto& c : root->children()) {
        const auto* item = dynamic_cast<const CanvasItem*>(c.get());
        // Skipping a hidden item skips its whole subtree, since a child may be marked visible
        // under a hidden parent and still not be drawn. The root's own visibility is not tested.
        if (item && !item->is_visible()) continue;
        if (c->name() == name) return c.get();
        if (const Node* n = shown_child(c.get(), name)) return n;
    }
    return nullptr;
}
// The texts of the shown labels.
std::vector<std::string> shown_texts(const Node* root) {
    std::vector<std::string> all;
    // Depth first, a parent before its children, so the texts come out in tree order; callers
    // compare the whole list and depend on that. It is a std::function because the lambda has to
    // call itself.
    std::function<void(const Node*)> walk = [&](const Node* n) {
        if (const auto* item = dynamic_cast<const CanvasItem*>(n); item && !item->is_visible()) return;
        if (auto* l = dynamic_cast<const Label*>(n)) all.push_back(l->text);
        for (auto& ch : n->children()) walk(ch.get());
    };
    walk(root);
    return all;
}
// Finds a button by its pad_key tag, such as "rate:close", and so does not depend on the language
// of its caption. Buttons of a popup already queued for deletion are passed over; null if none is
// left.
Button* find_button(Node* root, const std::string& pad_key) {
    if (auto* b = dynamic_cast<Button*>(root);
        b && b->get_meta("pad_key", "").get<std::string>() == pad_key && !b->has_queued_ancestor())
        return b;
    for (auto& c : root->children())
        if (Button* b = find_button(c.get(), pad_key)) return b;
    return nullptr;
}
// A HUD that answers nothing by itself: the popups wait for the test.
Hud& open_hud(HudEnv& env) {
    env.open();
    env.hud().auto_pick = false;
    return env.hud();
}
// What the shop does on a matter purchase: the thing joins the collection (announcing itself
// like a drop), then the purchase is announced.
void shop_buys(GameManager& gm, TestMenu& shop, const EquipmentRef& item) {
    // The collection comes first and raises the usual notice, so the purchase signal is sent with
    // that notice already handled. The tests then require that no loot popup remains.
    gm.collect_equipment(item);
    shop.item_purchased.emit(item, 100);
}
}  // namespace

TEST(HudLootPopups, AtMostTwoTheNewerAboveAndEachGoesAfterThreeSeconds) {
    struct Step {
        double at;
        const char* notice;              // a notice at this moment, or null
        std::vector<std::string> shown;  // oldest first
        std::vector<int> places;         // their places (0: the bottom one)
    };
    // B's notice comes at frame 60, so its 180 frames end at 240, between the looks at 234 (3.9 s)
    // and 246 (4.1 s). C lasts from 120 to 300 and D from 270 to 450, which the looks at 306 and
    // 456 confirm.
    const std::vector<Step> steps = {
        {0.0, "A", {"A"}, {0}},
        {1.0, "B", {"A", "B"}, {0, 1}},
        {2.0, "C", {"B", "C"}, {0, 1}},  // A is pushed out; B moves down to the bottom place
        {3.9, nullptr, {"B", "C"}, {0, 1}},
        {4.1, nullptr, {"C"}, {1}},  // B's own 3 s; C keeps its place until the next notice
        {4.5, "D", {"C", "D"}, {0, 1}},
        {5.1, nullptr, {"D"}, {1}},
        {7.6, nullptr, {}, {}},
    };
    // The whole timetable runs again with the tree paused, where the popups must age and vanish at
    // the same moments.
    for (bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "running");
        HudEnv env;
        Hud& hud = open_hud(env);
        env.tree.set_paused(paused);
        int frame = 0;
        for (const Step& s : steps) {
            // Moments become frames at 60 a second, rounded from the absolute time, so that errors
            // do not add up from row to row.
            const int target = int(s.at * 60 + 0.5);
            env.step(target - frame);
            frame = target;
            if (s.notice) hud._show_generic_loot(std::string("*"), s.notice, "desc");
            EXPECT_EQ(popup_names(hud), s.shown) << s.at;
            // Position i spans 310 + 60 i to 260 + 60 i above the bottom edge.
            ASSERT_EQ(hud.loot_popups.size(), s.places.size()) << s.at;
            for (size_t i = 0; i < hud.loot_popups.size(); ++i) {
                const Control* c = hud.loot_popups[i].get();
                ASSERT_NE(c, nullptr);
                // The place is not the index: at 4.1 s C is the only popup left but keeps place 1,
                // so its offsets are -370 and -320, not -310 and -260.
                const double place = s.places[i];
                EXPECT_DOUBLE_EQ(c->offset_top, -(310.0 + 60.0 * place)) << s.at;
                EXPECT_DOUBLE_EQ(c->offset_bottom, -(260.0 + 60.0 * place)) << s.at;
                // A popup that took the mouse would swallow touches meant for the run beneath it.
                EXPECT_EQ(c->mouse_filter, MouseFilter::Ignore);
            }
        }
        env.step();
        EXPECT_EQ(live_named(&hud, "LootPopup"), 0);
        EXPECT_EQ(env.tree.is_paused(), paused) << "loot popups never touch the pause";
    }
}

TEST(HudLootPopups, ANoticeDuringTheTierBonusChoiceIsDroppedNotQueued) {
    HudEnv env;
    Hud& hud = open_hud(env);
    Screen* screen = test::push_tier_screen(hud);
    // One notice comes through the game's signal and one by a direct call, so both ways in are
    // shown to be closed while the choice is up.
    env.gm().equipment_looted.emit(first_item(env.gm(), SlotType::NOYAU));
    hud._show_endergy_popup(50);
    EXPECT_TRUE(hud.loot_popups.empty());
    screen->close();
    // Half a second after the choice closes, a notice that had been held back would have had time
    // to appear.
    env.step(30);
    EXPECT_TRUE(hud.loot_popups.empty());
    EXPECT_EQ(live_named(&hud, "LootPopup"), 0);
}

TEST(HudLootPopups, TheFourKindsShowTheirIconNameAndDescription) {
    HudEnv env;
    env.save().simulations_completed = 1;
    Hud& hud = open_hud(env);
    GameManager& gm = env.gm();
    const MatrixRef matrix = first_matrix(gm);
    const EquipmentRef coeur = first_item(gm, SlotType::COEUR);
    ASSERT_TRUE(matrix && coeur);
    struct Case {
        std::function<void()> send;
        std::string name;
        std::string desc;                // the description label, or "" when a control stands there
        std::vector<std::string> texts;  // texts that must appear in the popup
    };
    const std::vector<Case> cases = {
        {[&] { gm.collect_matrix(matrix); },
         matrix->get_display_name(gm),
         matrix->get_summary(gm),
         {}},
        {[&] { gm.collect_equipment(coeur); },
         coeur->get_display_name(gm),
         coeur->get_stat_summary(gm),
         {}},
        // A duplicate in the within or a simulation pays no matter: +0 beside the endergy.
        {[&] {
             // The endergy is printed without its fraction, 1234.9 as +1234, and a zero amount of
             // matter still gets its own text.
             gm.equipment_duplicate_matter.emit(coeur, {1234.9, 0.0});
         },
         coeur->get_display_name(gm),
         "",
         {"+1234 Endergy", "+0 Matter", "Reality x2"}},
        {[&] { gm.endergy_gained.emit(77); }, "+77 Endergy", "", {">>", "Reality x2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = hud.loot_popups.size();
        c.send();
        // The cases run in one HUD without a step between them, so popups pile up: one after the
        // first case, two after the second, and still two after that, since the oldest makes room.
        ASSERT_EQ(popup_names(hud).size(), std::min<size_t>(before + 1, 2));
        Control* p = hud.loot_popups.back().get();
        EXPECT_EQ(popup_names(hud).back(), c.name);
        // Searched among the shown nodes because a reused popup can keep its description label
        // hidden while another control stands in its place.
        const auto* desc = dynamic_cast<const Label*>(shown_child(p, "Desc"));
        if (c.desc.empty()) {
            EXPECT_EQ(desc, nullptr);
        } else {
            ASSERT_NE(desc, nullptr);
            EXPECT_EQ(desc->text, c.desc);
        }
        // Goes through the whole popup, hidden parts included, because a single nested control
        // that takes the mouse would block touches even if its parent ignores them.
        std::function<void(const Node*)> walk = [&](const Node* n) {
            if (auto* ctl = dynamic_cast<const Control*>(n)) {
                EXPECT_EQ(ctl->mouse_filter, MouseFilter::Ignore) << n->name();
            }
            for (auto& ch : n->children()) walk(ch.get());
        };
        walk(p);
        const std::vector<std::string> all = shown_texts(p);
        for (const std::string& t : c.texts)
            EXPECT_NE(std::find(all.begin(), all.end(), t), all.end()) << t;
    }
}

// The two popups are kept and filled again: each notice shows its own texts and icon, and
// nothing of what the node showed before.
TEST(HudLootPopups, KeptPopupsShowEachNewNoticeWithItsOwnTextsAndIcon) {
    HudEnv env;
    Hud& hud = open_hud(env);
    GameManager& gm = env.gm();
    // Three different slot kinds guarantee three different items, so a text or picture left over
    // from another notice cannot pass for the right one.
    const EquipmentRef a = first_item(gm, SlotType::NOYAU), b = first_item(gm, SlotType::COEUR),
                       c = first_item(gm, SlotType::ELEMENT);
    ASSERT_TRUE(a && b && c);
    UIUtils& ui = env.services->get<UIUtils>();
    // The picture the popup's badge draws, or an empty texture without a shown badge.
    auto badge_picture = [](const Control* p) {
        // The badge's third child is its picture. A badge with fewer children, or with the picture
        // hidden, gives an empty texture, the same value that the check below expects for an item
        // whose recipe has no picture.
        const Node* icon = shown_child(p, "ItemIcon");
        if (!icon || icon->child_count() < 3) return Texture{};
        const auto* pic = dynamic_cast<const TextureRect*>(icon->child(2));
        return pic && pic->is_visible() ? pic->texture : Texture{};
    };
    auto expect_duplicate = [&](const Control* p, const EquipmentRef& item, const char* endergy,
                                const char* matter) {
        SCOPED_TRACE(item->item_id);
        // The full list is compared, not just searched, so that any text left over from the node's
        // earlier notice makes the check fail.
        const std::vector<std::string> texts = shown_texts(p);
        const std::vector<std::string> want = {item->get_display_name(gm), endergy, matter};
        EXPECT_EQ(texts, want);
        const UIUtils::IconRecipe r = ui.item_recipe(*item);
        EXPECT_EQ(badge_picture(p), r.picture.value_or(Texture{}));
        EXPECT_EQ(shown_child(p, "IconText"), nullptr);
        EXPECT_EQ(shown_child(p, "Desc"), nullptr);
    };

    // Two drops in one frame: both show, the newer above.
    gm.equipment_duplicate_matter.emit(a, {10, 20});
    gm.equipment_duplicate_matter.emit(b, {30, 40});
    ASSERT_EQ(hud.loot_popups.size(), 2u);
    LootPopup* first = hud.loot_popups[0].get();
    LootPopup* second = hud.loot_popups[1].get();
    ASSERT_TRUE(first && second && first != second);
    expect_duplicate(first, a, "+10 Endergy", "+20 Matter");
    expect_duplicate(second, b, "+30 Endergy", "+40 Matter");
    // Offsets are measured up from the bottom edge and are negative, so "above" means smaller: the
    // newer popup's bottom at -320 lies over the older one's top at -310.
    EXPECT_LE(second->offset_bottom, first->offset_top);

    // A third pushes the oldest out: its node comes back on top with the new item.
    env.step();
    gm.equipment_duplicate_matter.emit(c, {5e6, 0});
    ASSERT_EQ(hud.loot_popups.size(), 2u);
    // The same two nodes have changed places in the list: the one pushed out is filled again as
    // the newest, and no third node is made.
    EXPECT_EQ(hud.loot_popups[0].get(), second);
    EXPECT_EQ(hud.loot_popups[1].get(), first);
    // The amount goes through the game's own formatter, since a number this large may be
    // shortened. The temporary string lives until the call returns, which is long enough for its
    // c_str.
    expect_duplicate(first, c, ("+" + GameManager::fmt(5e6) + " Endergy").c_str(), "+0 Matter");
    // Siblings are drawn in child order, so a reused node has to move to the end; left at its old
    // index it could lie under its neighbours.
    EXPECT_EQ(hud.child(hud.child_count() - 1), first) << "drawn over the rest of the HUD";

    // A plain notice in the node that showed a duplicate: its text icon and description only.
    hud._show_generic_loot("*", "Plain", "line");
    // second was the older of the two by now, so it is the one taken for the new notice.
    ASSERT_EQ(hud.loot_popups.back().get(), second);
    EXPECT_EQ(shown_texts(second), (std::vector<std::string>{"*", "Plain", "line"}));
    EXPECT_FALSE(badge_picture(second).valid());

    // Each hides after its 3 s; the next notice shows again at the bottom place.
    env.run_for(3.1);
    EXPECT_TRUE(hud.loot_popups.empty());
    EXPECT_EQ(live_named(&hud, "LootPopup"), 0);
    gm.equipment_duplicate_matter.emit(a, {1, 2});
    ASSERT_EQ(hud.loot_popups.size(), 1u);
    // With both popups hidden the places are free again, so the next notice starts at place 0,
    // whose bottom edge is 260 above the screen's.
    EXPECT_DOUBLE_EQ(hud.loot_popups[0]->offset_bottom, -260.0);
    expect_duplicate(hud.loot_popups[0].get(), a, "+1 Endergy", "+2 Matter");
}

// The popups and the items' names are made with the HUD, so that no drop makes them: nothing
// shows before the first notice, and a duplicate's name follows the language and the item's
// hell level as they are at its drop, not as they were when the HUD was made.
TEST(HudLootPopups, MadeWithTheHudAndADuplicatesNameIsTheOneOfItsDrop) {
    HudEnv env;
    Hud& hud = open_hud(env);
    GameManager& gm = env.gm();
    EXPECT_EQ(live_named(&hud, "LootPopup"), 0);
    EXPECT_TRUE(hud.loot_popups.empty());
    const EquipmentRef sin = gm.get_equipment_by_id(SIN_ITEM_IDS[0]);
    ASSERT_TRUE(sin);
    // Sends a new duplicate on each call and reads the newest popup's name, so the name is taken
    // at the moment of that drop. No step is needed between calls: the list holds the newest at
    // its end.
    auto shown_name = [&] {
        gm.equipment_duplicate_matter.emit(sin, {1, 2});
        const std::vector<std::string> names = popup_names(hud);  // the newest last
        return names.empty() ? std::string("?") : names.back();
    };
    Tr& tr = env.services->get<Tr>();
    // English comes back at the end, so that switching away and returning are both tried and the
    // names compared below are in one language.
    for (const char* lang : {"en", "fr", "ja", "en"}) {
        SCOPED_TRACE(lang);
        tr.set_language(lang);
        EXPECT_EQ(shown_name(), sin->get_display_name(gm));
    }
    const std::string plain = sin->get_display_name(gm);
    // The level is written straight into the save with no signal, so a name cached when the HUD
    // was made would still be the old one.
    env.save().sin_item_hell_levels[sin->item_id] = 4;
    const std::string raised = sin->get_display_name(gm);
    // If both levels gave the same name, the next check would pass without proving anything.
    ASSERT_NE(raised, plain);
    EXPECT_EQ(shown_name(), raised);
    env.save().sin_item_hell_levels.erase(sin->item_id);
    EXPECT_EQ(shown_name(), plain);
}

TEST(HudAbilityPopups, EachWaitsHalfASecondPausesAndTheLastCloseResumes) {
    HudEnv env;
    Hud& hud = open_hud(env);
    GameManager& gm = env.gm();
    gm.boss_ability_unlocked.emit("Dash", "Double tap to dash.");
    gm.boss_ability_unlocked.emit("Sets", "Two equipment sets.");
    // The wait is 30 frames: at 27 nothing has opened and the run still goes, and four more bring
    // it to 31, just past the half second.
    env.step(27);  // 0.45 s
    EXPECT_FALSE(env.tree.is_paused());
    EXPECT_FALSE(hud._has_unlock_popup());
    env.step(4);
    EXPECT_TRUE(env.tree.is_paused());
    ASSERT_EQ(hud.kept_popups().size(), 2u);
    EXPECT_TRUE(hud._has_unlock_popup());
    Control* older = hud.kept_popups()[0];
    Control* newer = hud.kept_popups()[1];
    EXPECT_EQ(older->effective_z_index(), 150);
    // The later one is on top and its OK takes the pad's focus first.
    EXPECT_GT(newer->index_in_parent(), older->index_in_parent());
    Button* ok_newer = find_button(newer, "unlock:ok");
    ASSERT_NE(ok_newer, nullptr);
    EXPECT_EQ(env.services->get<PadInput>().default_control(), ok_newer);
    const auto* title = dynamic_cast<const Label*>(newer->find_child("Title", true));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text, "Sets");
    // Back closes the newest; the older keeps the run paused.
    EXPECT_TRUE(hud._close_top_popup());
    env.step();
    EXPECT_TRUE(env.tree.is_paused());
    EXPECT_TRUE(hud._has_unlock_popup());
    Button* ok_older = find_button(older, "unlock:ok");
    ASSERT_NE(ok_older, nullptr);
    ok_older->press();
    env.step();
    EXPECT_FALSE(hud._has_unlock_popup());
    EXPECT_FALSE(env.tree.is_paused());
    EXPECT_EQ(live_named(&hud, "UnlockPopup"), 0);
}

TEST(HudAbilityPopups, EnterPressesTheOkOfTheNewestAndThenOfTheOlder) {
    HudEnv env;
    Hud& hud = open_hud(env);
    env.gm().boss_ability_unlocked.emit("Dash", "Double tap to dash.");
    env.gm().boss_ability_unlocked.emit("Sets", "Two equipment sets.");
    env.run_for(0.6);
    ASSERT_EQ(hud.kept_popups().size(), 2u);
    // Press and release are both sent, so that the second Enter is a new press and not a key still
    // held from the first. The step lets the closed popup go before the next look.
    auto enter = [&] {
        for (bool down : {true, false})
            env.input().dispatch(InputEvent::key_event(keys::RETURN, down, 0, false));
        env.step();
    };
    // A keyboard alone, with no pad ever used: the OK of the popup on top holds the focus.
    enter();
    ASSERT_TRUE(hud._has_unlock_popup());
    EXPECT_EQ(live_named(&hud, "UnlockPopup"), 1);
    EXPECT_TRUE(env.tree.is_paused());
    enter();
    EXPECT_FALSE(hud._has_unlock_popup());
    EXPECT_FALSE(env.tree.is_paused());
}

TEST(HudRatePopup, ShowsOnlyAtAQuietMomentAfterItsWaits) {
    enum class Busy { None, Ability, Choice, EndScreen };
    struct Case {
        Busy busy;
        // Negative means no such moment, and the loop and the checks test for it before using the
        // number as a time.
        double busy_until;  // when the busy screen closes (s); < 0: never
        double shown_at;    // when the popup shows (s); < 0: never within the test
    };
    const Case cases[] = {
        {Busy::None, -1, 1.5},
        {Busy::Ability, 3.0, 3.5},  // waits for the run to go again, then 0.5 s more
        {Busy::Choice, 2.2, 2.7},
        {Busy::EndScreen, -1, -1},  // never over the end of the run
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.busy));
        HudEnv env;
        Hud& hud = open_hud(env);
        Screen* screen = nullptr;
        // The busy state is set up before the rating is asked for, so the request arrives with the
        // obstacle already there.
        if (c.busy == Busy::Ability) {
            env.gm().boss_ability_unlocked.emit("Dash", "Double tap.");
        } else if (c.busy == Busy::Choice) {
            screen = test::push_attack_screen(hud);
        } else if (c.busy == Busy::EndScreen) {
            hud.show_game_over();
            env.tree.set_paused(true);
        }
        env.gm().rate_popup_requested.emit();
        int shown_frame = -1;
        // Six seconds, well past the latest expected moment of 3.5 s, so that a popup which must
        // stay away has had its chance. Only the first frame with the popup is kept.
        for (int f = 1; f <= 6 * 60; ++f) {
            env.step();
            // The obstacle is removed on one exact frame, 180 for the ability popup and 132 for
            // the choice; the popup is then due half a second later, at about 3.5 and 2.7 s.
            if (c.busy_until > 0 && f == int(c.busy_until * 60 + 0.5)) {
                if (c.busy == Busy::Ability) hud._close_top_popup();
                if (screen) screen->close();
            }
            if (shown_frame < 0 && hud.rate_popup().valid()) shown_frame = f;
        }
        if (c.shown_at < 0) {
            EXPECT_EQ(shown_frame, -1);
            continue;
        }
        ASSERT_GT(shown_frame, 0);
        EXPECT_NEAR(shown_frame / 60.0, c.shown_at, 0.25);
        EXPECT_TRUE(env.tree.is_paused());
        EXPECT_TRUE(hud._should_stay_paused()) << "on the list of popups that keep the pause";
    }
}

TEST(HudRatePopup, ItsButtonsSetTheFlagOpenTheStoreAndResumeByTheRule) {
    struct Case {
        const char* how;  // "close", "close_ticked", "rate", "back"
        bool died_behind;
        bool flag;
        bool opened_link;
        bool paused_after;
    };
    const Case cases[] = {{"close", false, false, false, false},
                          {"close_ticked", false, true, false, false},
                          {"rate", false, true, true, false},
                          {"back", false, false, false, false},
                          {"close", true, false, false, true}};  // the run ended behind it
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + (c.died_behind ? " died" : ""));
        HudEnv env;
        // Written before the HUD opens, so the address is in place whenever the settings are read.
        env.platform.data->write("site_settings.json",
                                 R"({"game_page_url": "https://velk.example/game"})");
        Hud& hud = open_hud(env);
        std::vector<std::string> links;
        // Records the address in place of opening a browser, and answers true as for a link that
        // opened.
        hud.url_opener = [&](const std::string& url) {
            links.push_back(url);
            return true;
        };
        env.gm().rate_popup_requested.emit();
        // Just past the 1.5 s the popup waits at a quiet moment.
        env.run_for(1.6);
        ASSERT_TRUE(hud.rate_popup().valid());
        Control* popup = hud.rate_popup().get();
        // The run ends while the popup is open. Closing it must then leave the tree paused,
        // because the end screen still needs the pause.
        if (c.died_behind) hud.show_game_over();
        const std::string how = c.how;
        if (how == "close_ticked") find_button(popup, "rate:hide")->press();
        // The ticked case passes through both lines: the tick alone saves nothing that is checked
        // here, and the close button is what ends the popup.
        if (how == "close" || how == "close_ticked") find_button(popup, "rate:close")->press();
        if (how == "back") {
            EXPECT_TRUE(hud._close_top_popup());
        }
        if (how == "rate") {
            // Rating takes two steps: this press swaps in the thanks and leaves the popup open and
            // the run paused, and the OK found afterwards closes it. The flag ends up set although
            // the box was never ticked.
            find_button(popup, "rate:rate")->press();
            env.step();
            EXPECT_TRUE(hud.rate_popup().valid()) << "thanks the player first";
            const auto* thanks = dynamic_cast<const Label*>(popup->find_child("Thanks", true));
            ASSERT_NE(thanks, nullptr);
            EXPECT_EQ(thanks->text, "Thank you so much!");
            EXPECT_TRUE(env.tree.is_paused());
            Button* ok = find_button(popup, "rate:ok");
            ASSERT_NE(ok, nullptr);
            ok->press();
        }
        env.step();
        EXPECT_FALSE(hud.rate_popup().valid());
        EXPECT_EQ(env.save().hide_rate_popup, c.flag);
        EXPECT_EQ(links, c.opened_link ? std::vector<std::string>{"https://velk.example/game"}
                                       : std::vector<std::string>{});
        EXPECT_EQ(env.tree.is_paused(), c.paused_after);
        // Unticked, the next kill of that boss asks again; rated or ticked, never.
        env.gm().rate_popup_requested.emit();
        env.run_for(1.6);
        // After a death the request is refused for another reason than the flag: the end screen is
        // up, and the popup never shows over it.
        EXPECT_EQ(hud.rate_popup().valid(), !c.flag && !c.died_behind);
    }
}

TEST(HudRatePopup, TheStoreAddressByPlatformTakesHttpsOnly) {
    const Json settings = {{"app_store_url", "https://apps.example/velk"},
                           {"play_store_url", "https://play.example/velk"},
                           {"game_page_url", "https://velk.example"}};
    struct Case {
        const char* platform;
        Json settings;
        const char* url;
    };
    // The platform picks the entry, and both desktop systems share the game page. An address with
    // the file or http scheme is refused, and so is a missing entry.
    const Case cases[] = {{"iOS", settings, "https://apps.example/velk"},
                          {"Android", settings, "https://play.example/velk"},
                          {"Linux", settings, "https://velk.example"},
                          {"Windows", settings, "https://velk.example"},
                          {"Linux", Json{{"game_page_url", "file:///etc/passwd"}}, ""},
                          {"Linux", Json{{"game_page_url", "http://velk.example"}}, ""},
                          {"Linux", Json::object(), ""}};
    for (const Case& c : cases)
        EXPECT_EQ(rate_store_url(c.platform, c.settings), c.url) << c.platform;
}

TEST(HudShopPrompts, APurchaseAsksToEquipByItsSlotAndShowsNoLootPopup) {
    struct Case {
        SlotType kind;
        bool fill_all_elements;
        bool prompt;
    };
    const Case cases[] = {{SlotType::COEUR, false, true},
                          {SlotType::NOYAU, false, true},
                          {SlotType::ELEMENT, false, true},
                          {SlotType::ELEMENT, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind) * 10 + c.fill_all_elements);
        HudEnv env;
        Hud& hud = open_hud(env);
        // After this the menus are TestMenu objects, which makes the unchecked casts of the shop
        // overlay below valid.
        env.with_test_menus();
        GameManager& gm = env.gm();
        // Something already in place: a coeur, and elements in all but (maybe) the first slot.
        const EquipmentRef old_coeur = first_item(gm, SlotType::COEUR, 1);
        gm.collect_equipment(old_coeur);
        gm.equip_coeur(old_coeur);
        const int64_t slots = gm.get_element_slots();
        // Starting at 1 leaves slot 0 as the one empty slot; starting at 0 leaves none, and then
        // no prompt is expected. Items are taken from the sixth element on, so none of them is the
        // third one, which is bought later.
        for (int64_t i = c.fill_all_elements ? 0 : 1; i < slots; ++i) {
            const EquipmentRef e = first_item(gm, SlotType::ELEMENT, size_t(5 + i));
            gm.collect_equipment(e);
            gm.equip_element(e, i);
        }
        // 200 frames are about 3.3 s, longer than a loot popup's 3 s. Without the wait the empty
        // list checked below would be spoiled by these drops.
        env.step(200);  // those drops' popups are gone
        hud._nav_toggle_velk();
        auto* shop = static_cast<TestMenu*>(hud.shop_overlay().get());
        ASSERT_NE(shop, nullptr);
        const EquipmentRef bought = first_item(gm, c.kind, c.kind == SlotType::COEUR ? 0 : 2);
        shop_buys(gm, *shop, bought);
        EXPECT_TRUE(hud.loot_popups.empty());
        EXPECT_EQ((hud.menus().equip_prompt() != nullptr), c.prompt);
        if (!c.prompt) continue;
        EXPECT_EQ(hud.menus().equip_prompt()->effective_z_index(), MenuHost::EQUIP_PROMPT_Z);
        const auto* q = dynamic_cast<const Label*>(hud.menus().equip_prompt()->find_child("Label", true));
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->text, "Equip " + bought->get_display_name(gm) + "?");
        find_button(hud.menus().equip_prompt(), "equip:yes")->press();
        env.step();
        EXPECT_FALSE((hud.menus().equip_prompt() != nullptr));
        // An element lands in slot 0 because that is the one left empty above; the coeur replaces
        // the one already equipped.
        const EquipmentRef now = c.kind == SlotType::COEUR   ? gm.equipped_coeur
                                 : c.kind == SlotType::NOYAU ? gm.equipped_noyau
                                                             : gm.equipped_elements[0];
        EXPECT_EQ(now, bought) << "replaces the equipped one, or fills the first empty slot";
        EXPECT_TRUE(env.tree.is_paused()) << "the shop is still open";
    }
}

TEST(HudShopPrompts, AMatrixPurchaseAsksAndNoEquipsNothing) {
    HudEnv env;
    Hud& hud = open_hud(env);
    env.with_test_menus();
    GameManager& gm = env.gm();
    const MatrixRef before = gm.equipped_matrix;
    const MatrixRef m = first_matrix(gm);
    hud._nav_toggle_velk();
    auto* shop = static_cast<TestMenu*>(hud.shop_overlay().get());
    gm.collect_matrix(m);
    // Sent after the matrix has joined the collection, in the same order as for equipment, so that
    // a YES would have something owned to equip.
    shop->matrix_purchased.emit(m, 10);
    EXPECT_TRUE(hud.loot_popups.empty());
    ASSERT_TRUE((hud.menus().equip_prompt() != nullptr));
    find_button(hud.menus().equip_prompt(), "equip:no")->press();
    env.step();
    EXPECT_FALSE((hud.menus().equip_prompt() != nullptr));
    EXPECT_EQ(gm.equipped_matrix, before);
    // A new prompt replaces the one still open.
    hud.menus().show_equip_prompt(m);
    Control* first = hud.menus().equip_prompt();
    hud.menus().show_equip_prompt(m);
    env.step();
    EXPECT_NE(hud.menus().equip_prompt(), first);
    int layers = 0;
    // Counts the prompt layers by part of their name and passes over those queued for deletion, so
    // that a replaced prompt left open underneath would show up as a second one.
    for (auto& ch : hud.children())
        if (ch->name().find("EquipPromptLayer") != std::string::npos &&
            !ch->is_queued_for_deletion())
            ++layers;
    EXPECT_EQ(layers, 1);
    find_button(hud.menus().equip_prompt(), "equip:yes")->press();
    EXPECT_EQ(gm.equipped_matrix, m);
}

TEST(HudShopPrompts, BackClosesThePopupFirstAndAClosingMenuDoesNotResumeUnderIt) {
    enum class Popup { Prompt, Exchange };
    for (Popup which : {Popup::Prompt, Popup::Exchange}) {
        SCOPED_TRACE(which == Popup::Prompt ? "equip prompt" : "exchange popup");
        HudEnv env;
        Hud& hud = open_hud(env);
        env.with_test_menus();
        hud.endergy_purchase_factory = [] { return std::make_unique<TestMenu>(-2); };
        GameManager& gm = env.gm();
        hud._nav_toggle_velk();
        auto* shop = static_cast<TestMenu*>(hud.shop_overlay().get());
        ASSERT_NE(shop, nullptr);
        auto popup_open = [&] {
            return which == Popup::Prompt ? (hud.menus().equip_prompt() != nullptr)
                                          : (hud.menus().exchange_popup() != nullptr);
        };
        // The prompt comes from a purchase and the exchange popup from the shop's request. The
        // second opening of the prompt buys the same coeur again, now already owned, and still has
        // to ask.
        auto open_popup = [&] {
            if (which == Popup::Prompt)
                shop_buys(gm, *shop, first_item(gm, SlotType::COEUR));
            else
                shop->endergy_purchase_requested.emit();
        };
        open_popup();
        ASSERT_TRUE(popup_open());
        // Back: the popup goes, the shop stays.
        EXPECT_TRUE(hud._close_top_popup());
        env.step();
        EXPECT_FALSE(popup_open());
        EXPECT_TRUE(hud.shop_overlay().valid());
        EXPECT_TRUE(env.tree.is_paused());
        // The pause button closes the shop silently: the popup stays and keeps the pause.
        open_popup();
        // The shop is closed by the menu button while the popup is open. Resuming here would let
        // the run go on behind a question still waiting for its answer.
        hud._nav_toggle_velk();
        env.step();
        EXPECT_FALSE(hud.shop_overlay().valid());
        EXPECT_TRUE(popup_open());
        EXPECT_TRUE(env.tree.is_paused());
        // Its answer lets the run go on.
        EXPECT_TRUE(hud._close_top_popup());
        // Nothing else is open any more, so this close is the one that resumes the run.
        env.step();
        EXPECT_FALSE(popup_open());
        EXPECT_FALSE(env.tree.is_paused());
    }
}

TEST(HudShopPrompts, TheShopsOwnCloseTakesThePromptWithIt) {
    HudEnv env;
    Hud& hud = open_hud(env);
    env.with_test_menus();
    hud._nav_toggle_velk();
    auto* shop = static_cast<TestMenu*>(hud.shop_overlay().get());
    shop_buys(env.gm(), *shop, first_item(env.gm(), SlotType::NOYAU));
    ASSERT_TRUE((hud.menus().equip_prompt() != nullptr));
    // The shop's own closed signal differs from the menu button of the test above: here the prompt
    // goes with the shop, and with nothing left open the run resumes at once.
    shop->closed.emit();
    env.step();
    EXPECT_FALSE((hud.menus().equip_prompt() != nullptr));
    EXPECT_FALSE(hud.shop_overlay().valid());
    EXPECT_FALSE(env.tree.is_paused());
    EXPECT_FALSE(hud._has_unlock_popup());
}

TEST(HudExchangePopup, OpensOverTheMenuClosesWithNewBalancesAndNeverInASpeedrun) {
    for (int menu : {MENU_SHOP, MENU_ENDERGY}) {
        SCOPED_TRACE(menu);
        HudEnv env;
        env.save().endergy_upgrades_unlocked = true;
        Hud& hud = open_hud(env);
        env.with_test_menus();
        hud._build_nav_bar();
        hud.endergy_purchase_factory = [] { return std::make_unique<TestMenu>(-2); };
        hud._open_menu_by_index(menu);
        auto* m = static_cast<TestMenu*>(menu == MENU_SHOP ? hud.shop_overlay().get()
                                                           : hud._endergy_overlay().get());
        ASSERT_NE(m, nullptr);
        m->endergy_purchase_requested.emit();
        auto* popup = static_cast<TestMenu*>(hud.menus().exchange_popup());
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->opened, 1);
        EXPECT_EQ(popup->effective_z_index(), MenuHost::EXCHANGE_Z);
        // An exchange: matter spent, endergy gained; the close shows both.
        env.save().gold = 5.0;
        env.save().endergy = 4321.0;
        popup->closed.emit();
        env.step();
        EXPECT_FALSE((hud.menus().exchange_popup() != nullptr));
        // The menu under the popup is rebuilt once by the close, so that it too shows the new
        // balances.
        EXPECT_EQ(m->rebuilt, 1);
        EXPECT_EQ(hud._nav_gold_lbl->text, "Matter 5");
        EXPECT_EQ(hud._nav_endergy_lbl->text, "Endergy 4321");
        EXPECT_TRUE(env.tree.is_paused()) << "the menu is still open";
        // During a weekly speedrun it never opens.
        env.save().speedrun_active = true;
        // The same request that opened the popup above, sent from the same menu, so the speedrun
        // flag is the sole difference.
        m->endergy_purchase_requested.emit();
        EXPECT_FALSE((hud.menus().exchange_popup() != nullptr));
        env.save().speedrun_active = false;
    }
}

TEST(HudShopPrompts, ThePromptTakesTheTapMeantForTheMenuBarAndAClickAnswersIt) {
    HudEnv env;
    Hud& hud = open_hud(env);
    env.with_test_menus();
    GameManager& gm = env.gm();
    hud._nav_toggle_velk();
    auto* shop = static_cast<TestMenu*>(hud.shop_overlay().get());
    const EquipmentRef noyau = first_item(gm, SlotType::NOYAU, 1);
    shop_buys(gm, *shop, noyau);
    env.step();
    auto click = [&](Vec2 at) {
        env.input().dispatch(InputEvent::mouse_button(at, true));
        env.input().dispatch(InputEvent::mouse_button(at, false));
        env.step();
    };
    const Rect nav = hud._nav_velk_btn->global_rect();
    // Aimed at the middle of the menu button under the prompt. Had the tap reached it, the shop
    // would have closed.
    click(nav.position + nav.size * 0.5);
    EXPECT_TRUE(hud.shop_overlay().valid()) << "the prompt's dimmer took the tap";
    ASSERT_TRUE((hud.menus().equip_prompt() != nullptr));
    const Rect yes = find_button(hud.menus().equip_prompt(), "equip:yes")->global_rect();
    // Answered by a real click at the button's place on screen, not by calling press, so this also
    // shows that the dimmer does not cover the prompt's own buttons.
    click(yes.position + yes.size * 0.5);
    EXPECT_FALSE((hud.menus().equip_prompt() != nullptr));
    EXPECT_EQ(gm.equipped_noyau, noyau);
    EXPECT_TRUE(hud.shop_overlay().valid());
}

// The host's prompt speaks the language's own sentence (the old "Equip" + name + " ?" put the
// verb first in every language) and stands on the stack, where Back is its NO.
TEST(HudShopPrompts, ThePromptIsTheLanguagesSentenceAndBackIsItsNo) {
    HudEnv env;
    Hud& hud = open_hud(env);
    env.with_test_menus();
    GameManager& gm = env.gm();
    // Set before the prompt is made, since its sentence is put together when it is shown.
    env.services->get<Tr>().set_language("ja");
    const MatrixRef m = first_matrix(gm);
    gm.collect_matrix(m);
    hud._nav_toggle_velk();
    hud.menus().show_equip_prompt(m);
    Control* prompt = hud.menus().equip_prompt();
    ASSERT_NE(prompt, nullptr);
    const auto* q = dynamic_cast<const Label*>(prompt->find_child("Label", true));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->text, fill(hud.t("EQUIP_CONFIRM_FMT"), {m->get_display_name(gm)}));
    // rfind with start 0 can match only at the very beginning, so a result of 0 means that the
    // sentence starts with the name.
    EXPECT_EQ(q->text.rfind(m->get_display_name(gm), 0), 0u) << "the name comes first in Japanese";
    // Being on top of the stack is what sends Escape to the prompt first and not to the shop
    // beneath it.
    EXPECT_EQ(hud.screens().top(), prompt);
    const MatrixRef before = gm.equipped_matrix;
    env.input().dispatch(InputEvent::key_event(keys::ESCAPE, true, 0, false));
    env.input().dispatch(InputEvent::key_event(keys::ESCAPE, false, 0, false));
    env.step();
    EXPECT_EQ(hud.menus().equip_prompt(), nullptr);
    EXPECT_EQ(gm.equipped_matrix, before);
    EXPECT_EQ(hud._get_active_menu(), MENU_SHOP) << "the shop under it stays";
    EXPECT_TRUE(env.tree.is_paused());
}
