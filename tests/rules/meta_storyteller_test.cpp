/*
 * Checks the storyteller encounters from dialogue to reward. The list of hells already met decides
 * which encounter is next; completing one extends that list, pays metacoins where due and
 * announces an unlock through a signal that the fixture records. Other tests cover the gift item,
 * the sections built from the finish snapshot, and pending rewards, which stay pending until their
 * currency is open.
 */
#include <gtest/gtest.h>

#include "meta_fakes.h"

using namespace velk;
using velk::test::MetaTest;
using Kind = StorytellerEntry::Kind;

class StorytellerTest : public MetaTest {
protected:
    Storyteller& st = meta.storyteller;
    std::vector<std::pair<std::string, std::string>> unlocks;
    void SetUp() override {
        signals.boss_ability_unlocked.connect(
            [this](const std::string& t, const std::string& d) { unlocks.emplace_back(t, d); });
    }
    // Reduces entries to their kinds, so the shape of a dialogue can be compared without its
    // texts.
    static std::vector<Kind> kinds(const std::vector<StorytellerEntry>& e) {
        std::vector<Kind> k;
        for (const auto& x : e) k.push_back(x.kind);
        return k;
    }
};

TEST_F(StorytellerTest, DialogueShapesByHell) {
    struct Case {
        int64_t hell;
        std::vector<Kind> shape;
    };
    const Kind L = Kind::Line;
    // Hell 6 gives ten lines, and hell 12 six lines closed by a gift. Hells without an encounter,
    // here 7 and 0, give an empty list rather than an error.
    const Case cases[] = {
        {6, std::vector<Kind>(10, L)},
        {12, {L, L, L, L, L, L, Kind::Gift}},
        {13, {L, L}},
        {15, {L, L, L}},
        {16, {L, Kind::Wish}},
        {19, {L, L, L}},
        {20, {L}},
        {7, {}},
        {0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kinds(st.get_storyteller_entries(c.hell)), c.shape) << c.hell;
    // Texts are expected as their keys in angle brackets, so these checks do not depend on
    // wording.
    EXPECT_EQ(st.get_storyteller_entries(16)[0].line, "<STORY_H16_1>");
    EXPECT_EQ(st.get_storyteller_lines(14),
              (std::vector<std::string>{"<STORY_H14_1>", "<STORY_H14_2>", "<STORY_H14_3>"}));

    const auto fin = st.get_storyteller_final_entries();
    // Eleven lines, the key and the certificate make 13 entries. The line numbering jumps from 10
    // to 13 around the key, so an entry's position cannot be used to work out its text key.
    ASSERT_EQ(fin.size(), 13u);
    EXPECT_EQ(fin[0].line, "<STORY_FIN_1>");
    EXPECT_EQ(fin[9].line, "<STORY_FIN_10>");
    EXPECT_EQ(fin[10].kind, Kind::Key);
    EXPECT_EQ(fin[11].line, "<STORY_FIN_13>");
    EXPECT_EQ(fin[12].kind, Kind::Cert);
}

TEST_F(StorytellerTest, NextHellIsTheFirstUnmetOneReached) {
    struct Case {
        int64_t hell_level;
        std::vector<int64_t> met;
        int64_t next;
    };
    // Encounters are offered in order, not by the current level: at hell 12 with none met, 6 still
    // comes first. The result is -1 when none is reached or none is left, and a level past 20
    // still leads back to an unmet 20.
    const Case cases[] = {{5, {}, -1},
                          {12, {}, 6},
                          {14, {6}, 12},
                          {14, {6, 12}, 13},
                          {20, {6, 12, 13, 14, 15, 16, 17, 18, 19, 20}, -1},
                          {25, {6, 12, 13, 14, 15, 16, 17, 18, 19}, 20}};
    for (const Case& c : cases) {
        save.hell_level = c.hell_level;
        save.dev_hells_met = c.met;
        EXPECT_EQ(st.get_next_storyteller_hell(), c.next) << c.hell_level;
    }
}

TEST_F(StorytellerTest, Hell6GrantsOnceAndPaysPendingMetacoins) {
    save.pending_metacoins = 5;
    st.complete_storyteller_encounter(6);
    // The repeat must change nothing. The 5 pending plus 1 for the encounter give 6; a second
    // payment would show in the sum, the met list or the number of announcements.
    st.complete_storyteller_encounter(6);
    EXPECT_EQ(save.metacoins, 6);
    EXPECT_EQ(save.pending_metacoins, 0);
    EXPECT_EQ(save.dev_hells_met, std::vector<int64_t>{6});
    ASSERT_EQ(unlocks.size(), 1u);
    EXPECT_EQ(unlocks[0],
              std::make_pair(std::string("<METACOIN_NAME>"), std::string("<UNLOCK_METACOIN>")));
    // Hell 12 adds 10 to the 6 already held.
    st.complete_storyteller_encounter(12);
    EXPECT_EQ(save.metacoins, 16);
    EXPECT_EQ(unlocks.back().second, "<UNLOCK_METACOIN_20>");
}

TEST_F(StorytellerTest, LaterHellsAnnounceTheNewDropAmount) {
    // The met list is written directly, so the earlier encounters pay nothing in this test.
    save.dev_hells_met = {6, 12};
    save.metacoin_upgrades["flat_drop"] = 2;
    st.complete_storyteller_encounter(13);
    EXPECT_EQ(unlocks.back().second, "Bosses can now drop up to 4 metacoins.");
    save.dev_hells_met = {6, 12, 13, 14, 15, 16, 17, 18, 19};
    save.metacoin_upgrades["flat_drop"] = 0;
    st.complete_storyteller_encounter(20);
    EXPECT_EQ(unlocks.back().second, "Bosses can now drop up to 10 metacoins.");
    // Neither hell 13 nor hell 20 pays metacoins itself; they only announce the drop amount.
    EXPECT_EQ(save.metacoins, 0);
    EXPECT_EQ(st.get_storyteller_hells_met().back(), 20);
}

TEST_F(StorytellerTest, GiftItemIsGivenOnce) {
    st.grant_storyteller_item();
    EXPECT_TRUE(run.owned.contains("elem_storyteller"));
    EXPECT_EQ(run.derives, 1);
    // The item is already owned, so the derived stats are not recalculated and the count stays at
    // 1.
    st.grant_storyteller_item();
    EXPECT_EQ(run.derives, 1);
    // Ownership is cleared first, so that only the missing definition can explain why nothing is
    // given.
    run.owned.clear();
    run.item_defs.clear();  // no definition: nothing to give
    st.grant_storyteller_item();
    EXPECT_TRUE(run.owned.empty());
}

TEST_F(StorytellerTest, HellsMetAreDistinctAndSorted) {
    save.dev_hells_met = {13, 6, 12, 6};
    EXPECT_EQ(st.get_storyteller_hells_met(), (std::vector<int64_t>{6, 12, 13}));
}

TEST_F(StorytellerTest, CertificateSections) {
    EXPECT_TRUE(st.get_finish_snapshot_sections().empty());
    // Attack names are keys that get translated, while matrix and item names are used as they
    // stand. An id found in none of these, such as "mystery" or "gone", is shown as the raw id.
    run.attack_keys = {{"laser", "ATK_LASER"}};
    run.matrix_names = {{"matrix_base", "Base Matrix"}};
    run.item_names = {{"noyau_x", "Core X"}};
    save.dev_finish_snapshot = Json::parse(R"({
        "hell": 20, "attacks": ["laser", "mystery"],
        "equipment": ["matrix_base", "noyau_x", "gone"],
        "stats": {"atk": 1234, "hp": 50, "def": 7, "luck": 3, "dmg": 250, "cdmg": 300,
                  "proj": 6.0, "res": 42, "crit": 88, "xp": 35, "aspd": 210, "size": 1.5}})");
    auto s = st.get_finish_snapshot_sections();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0], (CertificateSection{"<CERT_ATTACKS>", "<ATK_LASER> · mystery"}));
    EXPECT_EQ(s[1].title, "<CERT_STATS>");
    // Stats are converted on the way: xp 35 is a bonus on top of 100 and shows as 135%, size 1.5
    // is a factor and shows as 150%, and proj 6.0 loses its decimal.
    EXPECT_EQ(s[1].text,
              "ATK 1234  HP 50  DEF 7  LCK 3\n"
              "DMG 250%  CDMG 300%  PROJ 6  RES 42%\n"
              "CRIT 88%  XP 135%  ASPD 210%  SIZE 150%");
    EXPECT_EQ(s[2], (CertificateSection{"<CERT_EQUIPMENT>", "Base Matrix · Core X · gone"}));

    // Without attacks and equipment, those sections are left out instead of shown empty. A missing
    // size reads as factor 1, hence 100%.
    save.dev_finish_snapshot = Json::parse(R"({"hell": 20, "stats": {"xp": 0}})");
    s = st.get_finish_snapshot_sections();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].text.substr(s[0].text.rfind("SIZE")), "SIZE 100%");
}

TEST_F(StorytellerTest, PendingRewardsWaitForTheirCurrency) {
    save.pending_metacoins = 4;
    save.pending_absolute = 12.5;
    // Neither currency is open yet, so both amounts stay and nothing is saved.
    st.flush_pending_rewards();
    EXPECT_EQ(save.pending_metacoins, 4);
    EXPECT_DOUBLE_EQ(save.pending_absolute, 12.5);
    EXPECT_EQ(saves(), 0);

    // This flag opens the absolute currency alone; the metacoins keep waiting through the payment
    // below.
    save.last_stand_ever_played = true;
    save.speedrun_active = true;  // nothing is paid in the speedrun profile
    st.flush_pending_rewards();
    EXPECT_DOUBLE_EQ(save.pending_absolute, 12.5);
    save.speedrun_active = false;
    st.flush_pending_rewards();
    EXPECT_DOUBLE_EQ(save.absolute, 12.5);
    // The lifetime total rises with the balance.
    EXPECT_DOUBLE_EQ(save.total_absolute_earned, 12.5);
    EXPECT_DOUBLE_EQ(save.pending_absolute, 0.0);
    EXPECT_EQ(save.pending_metacoins, 4);

    save.last_stand_ever_played = false;
    // An active ascension is enough by itself, which is why the other flag was cleared just
    // before.
    save.ascension_active = true;
    EXPECT_TRUE(st.absolute_unlocked());
    // Having met hell 6 is what opens metacoins, so the 4 held back since the start are paid now.
    save.dev_hells_met = {6};
    st.flush_pending_rewards();
    EXPECT_EQ(save.metacoins, 4);
    EXPECT_EQ(save.pending_metacoins, 0);
}
