// The bestiary and skills codex on fixture profiles: which rows each list holds, the item count
// and the back-fill, then the panel itself over a run (opened from the tier-bonus screen) and
// its pictures.
#include <gtest/gtest.h>

#include <algorithm>

#include "hud/hud_fixture.h"
#include "hud/hud_input_helpers.h"
#include "hud/tier_bonus_screen.h"
#include "menus/codex.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "text/tr.h"
#include "ui/touch_scroll.h"
#include "ui/ui_utils.h"

using namespace velk;
using velk::test::HudEnv;
using Kind = codex::TierRow::Kind;

namespace {

// A profile with nothing looted or collected, together with the creature list read once from the
// game manager. Tests change the profile first and then ask for rows, which are worked out anew on
// each call.
struct Codex {
    HudEnv env;
    codex::Creatures list;
    Codex() {
        // What the fixture's profile holds in these three lists is dropped, so any loot that shows
        // as found or owned was put there by the test itself.
        env.save().ever_looted_ids.clear();
        env.save().collected_equipment_ids.clear();
        env.save().collected_matrix_ids.clear();
        list = codex::load_creatures(env.gm());
    }
    std::vector<codex::TierRow> rows() {
        return codex::tier_rows(list, env.gm(), env.save(), env.services->get<Tr>());
    }
    // Skill rows come from the profile and the translations alone; the creature list plays no part
    // in them.
    std::vector<codex::SkillRow> skills() {
        return codex::skill_rows(env.save(), env.services->get<Tr>());
    }
};

// Keeps the order of the rows, so front() and back() are the first and the last section of that
// kind.
std::vector<std::string> texts(const std::vector<codex::TierRow>& rows, Kind k) {
    std::vector<std::string> out;
    for (const auto& r : rows)
        if (r.kind == k) out.push_back(r.text);
    return out;
}

// Returns the first row with that creature name, or null. The pointer leads into the caller's
// vector, so that vector must be kept in a variable for as long as the row is used.
const codex::TierRow* row_of(const std::vector<codex::TierRow>& rows, const std::string& mob_name) {
    for (const auto& r : rows)
        if (r.mob && r.mob->mob_name == mob_name) return &r;
    return nullptr;
}

// Compares whole strings; a header must match with its dashes.
bool has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

}  // namespace

// Twenty tier headers and nineteen locked rows leave tier 1 as the only open one. The row that
// counts the items comes before the first header.
TEST(Codex, ANewProfileShowsTierOneAndLocksTheRestUpToTwenty) {
    Codex c;
    const auto rows = c.rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].kind, Kind::Count);
    const auto headers = texts(rows, Kind::Header);
    ASSERT_EQ(headers.size(), 20u);  // no elite, sin, hell or tier-99 section
    EXPECT_EQ(headers.front(), "— Tier 1 —");
    EXPECT_EQ(headers.back(), "— Tier 20 —");
    EXPECT_EQ(texts(rows, Kind::Locked).size(), 19u);
    EXPECT_EQ(texts(rows, Kind::Locked).front(), "???");
    const codex::TierRow* gluon = row_of(rows, "Gluon");
    // Both the row and its loot are checked before use, since either may be null: Quark below has
    // a row but no loot.
    ASSERT_TRUE(gluon && gluon->loot);
    EXPECT_EQ(gluon->loot->text, "Loot: ???");
    // An item never obtained gives away neither its name nor its detail, only that there is
    // something to find.
    EXPECT_TRUE(gluon->loot->detail.empty());
    const codex::TierRow* quark = row_of(rows, "Quark");
    ASSERT_TRUE(quark);
    EXPECT_FALSE(quark->loot);  // a creature without loot shows its name only
    EXPECT_EQ(row_of(rows, "Neutrino")->loot->text, "Loot: ???");
    EXPECT_EQ(row_of(rows, "Proton"), nullptr);  // tier 2 is locked
}

// The list ends at tier 20, 24, 28 and 34 for 0, 1, 2 and 3 completed simulations, and further
// simulations add nothing.
TEST(Codex, TheTiersShownGrowWithTheSimulationsCompleted) {
    const std::pair<int64_t, const char*> cases[] = {
        {0, "— Tier 20 —"}, {1, "— Tier 24 —"}, {2, "— Tier 28 —"}, {3, "— Tier 34 —"}, {7, "— Tier 34 —"}};
    for (const auto& [sims, last] : cases) {
        Codex c;
        c.env.save().simulations_completed = sims;
        // Tier 34 is the highest tier of these cases, so everything listed is open. Where the list
        // ends is then decided by the simulations alone, and no locked row may appear.
        c.env.save().best_tier_reached = 34;
        const auto headers = texts(c.rows(), Kind::Header);
        EXPECT_EQ(headers.back(), last) << sims;
        EXPECT_TRUE(texts(c.rows(), Kind::Locked).empty()) << sims;
    }
}

// Photon is only in the list of things once looted, while the matrix is also in the collection.
// The first record gives the line its name and the second gives it the yellow colour.
TEST(Codex, LootLinesNameWhatWasOnceObtainedAndMarkWhatIsOwned) {
    Codex c;
    SaveManager& save = c.env.save();
    save.ever_looted_ids = {"elem_photon", "matrix_neutrino"};
    save.collected_matrix_ids = {"matrix_neutrino"};
    const auto rows = c.rows();
    const auto* gluon = row_of(rows, "Gluon");
    ASSERT_TRUE(gluon && gluon->loot);
    EXPECT_NE(gluon->loot->text.find("(Element)"), std::string::npos) << gluon->loot->text;
    EXPECT_EQ(gluon->loot->color, UIUtils::LIGHT_TEXT);  // lost or never kept: named, not owned
    EXPECT_FALSE(gluon->loot->detail.empty());
    const auto* neutrino = row_of(rows, "Neutrino");
    EXPECT_NE(neutrino->loot->text.find("(Matrix)"), std::string::npos);
    EXPECT_EQ(neutrino->loot->color, UIUtils::YELLOW);
}

// Only the hell core is collected, so anything that shows for the plain deus core must follow from
// owning the higher one.
TEST(Codex, AHigherDeusCoreCoversTheLowerOnesAndIsBackFilled) {
    Codex c;
    SaveManager& save = c.env.save();
    // Tier 34 needs both values: three simulations for the list to reach it and the best tier for
    // it to be open.
    save.best_tier_reached = 34;
    save.simulations_completed = 3;
    save.hell_max_unlocked = 1;
    save.collected_equipment_ids = {"noyau_end_deus_hell"};
    save.ever_looted_ids = {"noyau_end_deus_hell"};
    // The return value says whether something was added. The first call records the hell core but
    // not the one above it, and the second call finds nothing to do.
    EXPECT_TRUE(codex::backfill_seen_records(c.list, save));
    EXPECT_TRUE(save.ever_seen_deus_hell);
    EXPECT_FALSE(save.ever_seen_deus_hell_x);
    EXPECT_FALSE(codex::backfill_seen_records(c.list, save));  // nothing more to add
    const auto rows = c.rows();
    const codex::TierRow* deus = nullptr;
    // Looks for the tier 34 creature whose text starts with "BOSS" and which has loot; rfind with
    // position 0 matches at the start only.
    for (const auto& r : rows)
        if (r.kind == Kind::Creature && r.mob && r.mob->tier == 34 && r.loot &&
            r.text.rfind("BOSS", 0) == 0)
            deus = &r;
    ASSERT_TRUE(deus);
    EXPECT_EQ(deus->loot->color, UIUtils::YELLOW);  // `noyau_end_deus` counts as owned
    EXPECT_TRUE(has(texts(rows, Kind::Header), "— Hell Mode —"));
    EXPECT_EQ(texts(rows, Kind::Deus).size(), 1u);
    // The three deus items: tier 34 reached (owned) and the hell core seen (owned).
    const auto [owned, met] = codex::item_count(c.list, save);
    // Only the flag is cleared, while the core stays in the collection. Both numbers must still
    // fall by one, so the count goes by the flag. Comparing two counts keeps the test independent
    // of the totals.
    save.ever_seen_deus_hell = false;
    const auto [owned2, met2] = codex::item_count(c.list, save);
    EXPECT_EQ(met - met2, 1);
    EXPECT_EQ(owned - owned2, 1);
}

// The seen names are emptied first, so the elite can only be revealed through the item that is
// owned.
TEST(Codex, AnOwnedEliteItemRevealsItsEliteAndTiesKeepTheFirstEntry) {
    Codex c;
    SaveManager& save = c.env.save();
    save.collected_equipment_ids = {"elem_elite_joe_crusher"};
    save.ever_looted_ids = {"elem_elite_joe_crusher"};
    save.ever_seen_elite_names.clear();
    // This panel is not added to the tree; its rows can be read as soon as open() returns.
    BestiaryPanel panel(*c.env.services);
    panel.open(false, true);  // the opening back-fills the seen-records
    const auto& rows = panel.tier_rows;
    ASSERT_FALSE(save.ever_seen_elite_names.empty());
    const auto headers = texts(rows, Kind::Header);
    ASSERT_TRUE(has(headers, "— Elites —"));
    int crushers = 0;
    for (const auto& r : rows)
        if (r.mob && r.mob->mob_name == "Lt. John Crusher") {
            ++crushers;
            EXPECT_NE(r.text.find("(Hell I min)"), std::string::npos) << r.text;
        }
    EXPECT_EQ(crushers, 1);  // two table entries share the name: one row
}

// The two cases mirror each other: the creature marked as boss on one path is the plain one on the
// other. Best tier 12 makes tier 11, where both stand, visible.
TEST(Codex, RowsFollowTheListOrderAndTheBossMarkFollowsThePath) {
    struct Case {
        Path path;
        const char* boss;    // marked at tier 11
        const char* plain;   // not marked
    };
    const Case cases[] = {{Path::MER, "Corvette du Capitaine", "Tank du Capitaine"},
                          {Path::TERRE, "Tank du Capitaine", "Corvette du Capitaine"}};
    for (const Case& k : cases) {
        Codex c;
        c.env.save().best_tier_reached = 12;
        c.env.gm().chosen_path = k.path;
        const auto rows = c.rows();
        const auto* boss = row_of(rows, k.boss);
        const auto* plain = row_of(rows, k.plain);
        // Both must be in the list on either path, since the path changes the mark and not the
        // presence.
        ASSERT_TRUE(boss && plain);
        EXPECT_EQ(boss->color, UIUtils::YELLOW);
        EXPECT_EQ(boss->text.rfind("BOSS  ", 0), 0u);
        EXPECT_EQ(plain->color, UIUtils::LIGHT_TEXT);
        // Tier 10: the sea creatures, then the land ones, then the rare turtle.
        auto at = [&](const char* name) { return row_of(rows, name) - rows.data(); };
        // The helper above turns a row pointer into an index by subtracting the start of the
        // vector. That only has meaning for a name that is in the list.
        EXPECT_LT(at("Espadon"), at("Souris"));
        EXPECT_LT(at("Serpent Corail"), at("Tortue Rare"));
    }
    // Without a chosen path neither creature gets the mark, although both are still listed.
    Codex none;
    none.env.save().best_tier_reached = 12;
    none.env.gm().chosen_path = Path::NONE;
    const auto rows = none.rows();
    EXPECT_EQ(row_of(rows, "Corvette du Capitaine")->color, UIUtils::LIGHT_TEXT);
    EXPECT_EQ(row_of(rows, "Tank du Capitaine")->color, UIUtils::LIGHT_TEXT);
}

// Repeats are kept across sections, unlike in the elite section, where entries that share a name
// become one row.
TEST(Codex, ACreatureOfTwoPhaseListsStandsInBothSections) {
    Codex c;
    c.env.save().ever_seen_tier99_names = {"0 Absolu", "Paradoxe"};
    const auto rows = c.rows();
    const auto headers = texts(rows, Kind::Header);
    for (const char* h : {"— Random Glitch —", "— Random Rift —", "— Infinite Glitch —", "— Infinite Rift —"})
        EXPECT_TRUE(has(headers, h)) << h;
    int absolu = 0;
    for (const auto& r : rows)
        if (r.mob && r.mob->mob_name == "0 Absolu") ++absolu;
    // One row for each of the two phase lists that hold this creature.
    EXPECT_EQ(absolu, 2);
    // The sin rifts need a hell level unlocked.
    EXPECT_FALSE(has(headers, "— Sin Rifts —"));
}

// Rows 1 and 2 are read by index: the fusion heading, then the line that stands in for an empty
// fusion list. The skills are gathered by kind, so headings between them do not shift their index.
TEST(CodexSkills, ANewProfileListsTheBaseAttacksWithTheirUnlockRule) {
    Codex c;
    c.env.save().ever_fused_ids.clear();
    c.env.save().rebond_unlocked = false;
    const auto rows = c.skills();
    std::vector<const codex::SkillRow*> skills;
    for (const auto& r : rows)
        if (r.kind == codex::SkillRow::Kind::Skill) skills.push_back(&r);
    EXPECT_EQ(rows[1].title, "Fusions  (0/28)");
    EXPECT_EQ(rows[2].title, "No fusion discovered");
    ASSERT_EQ(skills.size(), 20u);
    int named = 0;
    for (const auto* s : skills) {
        if (s->title == "???") {
            EXPECT_EQ(s->description, "Attack not unlocked");
            EXPECT_TRUE(s->icon.empty());
            // A locked attack shows no icon and no damage either, so the row does not reveal which
            // attack it hides.
            EXPECT_EQ(s->dmg_pct, 0);
        } else {
            ++named;
        }
    }
    // Eight of the twenty base attacks are open on a new profile, so twelve rows are hidden.
    EXPECT_EQ(named, 8);
    EXPECT_EQ(skills[0]->title, "Projectile");
    EXPECT_EQ(skills[3]->title, "???");  // Bounce, not unlocked
}

// The unknown id is there on purpose: the heading counts ids as they stand in the profile and
// gives 3, though only two of them are looked up as rows.
TEST(CodexSkills, DiscoveredFusionsShowTheirPartsStatsAndBadges) {
    Codex c;
    c.env.save().ever_fused_ids = {"nova", "barriere", "not_a_fusion"};
    const auto rows = c.skills();
    EXPECT_EQ(rows[1].title, "Fusions  (3/28)");  // every entry counts
    const codex::SkillRow* nova = nullptr;
    const codex::SkillRow* barriere = nullptr;
    for (const auto& r : rows) {
        if (r.kind != codex::SkillRow::Kind::Skill) continue;
        // The rows are recognised by their badges and not by their titles. This works as long as
        // one row alone has two badges and one alone has just "RES".
        if (r.badges.size() == 2) nova = &r;
        if (r.badges == std::vector<std::string>{"RES"}) barriere = &r;
    }
    ASSERT_TRUE(nova && barriere);
    EXPECT_EQ(nova->badges, (std::vector<std::string>{"XP", "SIZE"}));
    // The line break is part of the match, so the two parts must end their line and the
    // requirement comes apart from them.
    EXPECT_NE(nova->description.find("Tentacle + Cosmic\n"), std::string::npos) << nova->description;
    EXPECT_NE(nova->description.find("Requires exploration bonus: XP + Size"), std::string::npos);
    EXPECT_EQ(barriere->dmg_pct, 0);  // no damage label
    for (const auto& r : rows) EXPECT_NE(r.title, "No fusion discovered");
}

// Goes the whole way through the run: the choice is shown, its information button opens the codex,
// and the return button leads back to the choice.
TEST(CodexPanel, TheInformationButtonOpensTheSkillsAloneAndReturnFreesIt) {
    HudEnv env;
    env.stand_in_picks = false;
    env.open();
    Hud& hud = env.hud();
    GameManager& gm = env.gm();
    // Set before the choice is shown, because the screen is expected to have its information
    // button by the time it is read.
    gm.has_info_skills = true;
    TierBonusOffer offer;
    offer.id = "damage";
    offer.name_key = "BONUS_DAMAGE";
    offer.desc_key = "DETAIL_DAMAGE";
    offer.rarity = 0;
    show_tier_bonus_choice(hud, {offer, offer});
    env.step(20);
    // The overlay is held as a general node. The cast gives null if another screen is showing, and
    // the assertion below then stops the test.
    auto* screen = dynamic_cast<TierBonusScreen*>(hud.tier_bonus_overlay().get());
    ASSERT_TRUE(screen && screen->info_button.valid());
    screen->info_button->press();
    env.step();
    auto* panel = dynamic_cast<BestiaryPanel*>(screen->codex.get());
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->_skills_only);
    // In this mode the tier list and its tab are absent, not merely hidden, so code that handles
    // both modes must check them before use.
    EXPECT_FALSE(panel->tiers_list.valid());
    EXPECT_FALSE(panel->tiers_button.valid());
    EXPECT_TRUE(env.tree.is_paused());
    env.shot(std::string(VELK_SOURCE_DIR) + "/docs/codex-skills.png");
    ASSERT_TRUE(panel->return_button.valid());
    panel->return_button->press();
    // One step runs between the press and the check that the codex is gone; the same pause comes
    // before other checks of a closed child.
    env.step();
    EXPECT_FALSE(screen->codex.valid());
    EXPECT_TRUE(hud.tier_bonus_overlay().valid());  // the choice is still to be made
}

// Here the panel is added to the HUD, so that it is stepped and drawn. Both lists exist in this
// mode, and the tabs only switch which one is visible.
TEST(CodexPanel, SubTabsSwitchTheListsAndThePictureShowsTheTiers) {
    HudEnv env;
    env.open();
    SaveManager& save = env.save();
    save.best_tier_reached = 9;
    save.simulations_completed = 1;
    save.hell_max_unlocked = 1;
    save.ever_looted_ids = {"elem_photon", "matrix_neutrino", "elem_elite_joe_crusher"};
    save.collected_matrix_ids = {"matrix_neutrino"};
    save.collected_equipment_ids = {"elem_elite_joe_crusher"};
    auto* panel = env.hud().add<BestiaryPanel>(*env.services);
    panel->open(false, true);
    EXPECT_EQ(panel->sub, BestiaryPanel::Sub::SKILLS);  // a new codex starts on the skills
    EXPECT_TRUE(panel->skills_list->is_visible());
    EXPECT_FALSE(panel->tiers_list->is_visible());
    panel->tiers_button->press();
    env.step(2);
    EXPECT_TRUE(panel->tiers_list->is_visible());
    EXPECT_FALSE(panel->skills_list->is_visible());
    EXPECT_EQ(panel->tiers_button->style_normal.bg_color, UIUtils::YELLOW);
    const PixelImage img = env.shot(std::string(VELK_SOURCE_DIR) + "/docs/codex-tiers.png");
    // The opaque background covers the field, and the active sub-tab is yellow.
    const Rect tab = panel->tiers_button->global_rect();
    // Samples 6 pixels in from the left edge of the tab at half its height, which is inside the
    // button.
    const Color c = img.at(int(tab.position.x + 6), int(tab.position.y + tab.size.y / 2));
    EXPECT_GT(c.r, 0.9);
    EXPECT_GT(c.g, 0.7);
    EXPECT_LT(c.b, 0.4);
    // A point at the left edge of the screen, halfway down, must be dark.
    const Color corner = img.at(2, img.height / 2);
    EXPECT_LT(corner.r + corner.g + corner.b, 0.5);
    int closed = 0;
    panel->closed.connect([&] { ++closed; });
    panel->return_button->press();
    // The signal arrives during the press itself, with no step needed, and exactly once.
    EXPECT_EQ(closed, 1);
}

// Runs the same checks for both inputs, each in a new environment; the flag printed on failure
// tells which one it was.
TEST(CodexPanel, BackByPadOrEscapeClosesTheCodexAndBansNothing) {
    for (const bool pad : {true, false}) {
        HudEnv env;
        env.stand_in_picks = false;
        env.open();
        Hud& hud = env.hud();
        env.gm().has_info_skills = true;
        // With bans left, ban mode staying off cannot be put down to there being nothing to ban
        // with.
        env.gm().bans_remaining = 2;
        TierBonusOffer offer;
        offer.id = "damage";
        offer.name_key = "BONUS_DAMAGE";
        offer.desc_key = "DETAIL_DAMAGE";
        offer.rarity = 0;
        show_tier_bonus_choice(hud, {offer, offer});
        env.step(20);
        auto* screen = dynamic_cast<TierBonusScreen*>(hud.tier_bonus_overlay().get());
        ASSERT_TRUE(screen);
        // Opened by a direct call, so that the back press is the only input this test sends.
        screen->open_codex(*env.services);
        ASSERT_TRUE(screen->codex.valid());
        if (pad) {
            test::pad_press(env, PadButton::B);
        } else {
            test::key_tap(env, keys::ESCAPE);
        }
        env.step();
        // One back press may close one layer only. The codex goes, while the choice beneath it
        // stays open and the run stays paused.
        EXPECT_FALSE(screen->codex.valid()) << pad;
        EXPECT_FALSE(screen->ban_mode) << pad;
        EXPECT_TRUE(hud.tier_bonus_overlay().valid()) << pad;
        EXPECT_TRUE(env.tree.is_paused()) << pad;
    }
}
