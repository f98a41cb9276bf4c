// Checks of the built-in table as a whole: the key set, the rule-built labels, placeholders and
// line breaks in both languages.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/resources.h"
#include "text/text_fill.h"
#include "text/tr.h"

using namespace velk;

namespace {

// Every key the screens look up by name or by a building rule, other than the endergy stat
// labels (checked by their rule below).
std::vector<std::string> listed_keys() {
    // One key a line, with repeats kept so that the first test can find them. A file that does not
    // open gives an empty list, which that test's count check stops on.
    std::ifstream in(std::string(VELK_SOURCE_DIR) + "/tests/text/table_keys.txt");
    std::vector<std::string> keys;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) keys.push_back(line);
    return keys;
}

// Steps from one lead byte to the next. "★" is E2 98 85: E2 announces three bytes, and the top two
// bits of 98 and 85 are 10, as following bytes need.
bool valid_utf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        // The high bits of the lead byte give the length: 110 means two, 1110 three, 11110 four. A
        // following byte out of place, such as 85, matches none of them and gives 0.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // Checking the length first keeps the loop below inside the string when the last character
        // is cut short.
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += n;
    }
    return true;
}

// The text an endergy stat label must have by its key: END_<stat>[_<amount>[K]] reads
// "+<amount> <stat>" (10 without an amount), END_PCT_<stat>[_<n>] reads "+<n>% <stat>" (1
// without n). Counts the percent labels per stat. nullopt for any other key.
std::optional<std::string> label_by_rule(const std::string& key, std::map<std::string, int>& pct) {
    if (!key.starts_with("END_")) return std::nullopt;
    // The longer prefix has to be recognised first, or "PCT" would be taken for the stat.
    const bool is_pct = key.starts_with("END_PCT_");
    const std::string rest = key.substr(is_pct ? 8 : 4);
    // Without a second underscore `cut` is npos, and the substr below takes all of `rest` as the
    // stat.
    const size_t cut = rest.find('_');
    const std::string stat = rest.substr(0, cut);
    if (stat != "ATK" && stat != "HP" && stat != "DEF" && stat != "LCK") return std::nullopt;
    std::string number = cut == std::string::npos ? (is_pct ? "1" : "10") : rest.substr(cut + 1);
    // Thousands are written out as text, so no number can overflow: "8500K" becomes "8500000". A
    // lone "K" is left alone and fails the digit check below, as does a K in a percent key.
    if (!is_pct && number.size() > 1 && number.back() == 'K')
        number.replace(number.size() - 1, 1, "000");
    // Rejects an amount left empty, as in "END_ATK_", and one with anything but digits, such as
    // "1_2".
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    // Counted only once the whole key has passed, so a rejected key does not disturb the totals.
    if (is_pct) ++pct[stat];
    return "+" + number + (is_pct ? "% " : " ") + stat;
}

// GoogleTest builds a new fixture for each test, so a language set in one does not carry into the
// next. `res` comes before `tr` because the table is constructed from it.
struct TableFixture : ::testing::Test {
    MemoryResources res;
    Tr tr{res, "fr"};
};

}  // namespace

TEST_F(TableFixture, HoldsExactlyTheListedKeysAndTheRuleBuiltLabels) {
    const auto listed = listed_keys();
    // Stops here on a wrong count, since with an empty list the loop over the listed keys would
    // check nothing.
    ASSERT_EQ(listed.size(), 1231u);
    const std::set<std::string> unique(listed.begin(), listed.end());
    EXPECT_EQ(unique.size(), listed.size());
    EXPECT_EQ(tr.size(), 1586u);
    for (const auto& key : listed) EXPECT_EQ(tr.entries().count(key), 1u) << key;
    size_t rule_built = 0;
    for (const auto& [key, entry] : tr.entries())
        if (!unique.count(key)) ++rule_built;
    // The remainder once the listed keys are taken out: 1586 - 1231 = 355.
    EXPECT_EQ(rule_built, 355u);
}

TEST_F(TableFixture, EndergyStatLabelsFollowTheirRuleInBothLanguages) {
    const std::set<std::string> listed = [] {
        auto v = listed_keys();
        return std::set<std::string>(v.begin(), v.end());
    }();
    // Filled by label_by_rule as a side effect, one count for each percent label it accepts.
    std::map<std::string, int> per_stat;
    for (const auto& [key, entry] : tr.entries()) {
        if (listed.count(key)) continue;
        const std::optional<std::string> want = label_by_rule(key, per_stat);
        if (!want) {
            // Records the failure and moves on, so one run names all the stray keys and an empty
            // optional is not dereferenced.
            ADD_FAILURE() << "unlisted key outside the label rules: " << key;
            continue;
        }
        EXPECT_EQ(entry.en, *want) << key;
        EXPECT_EQ(entry.fr, *want) << key;
    }
    // These add up to 187 percent labels, which leaves 355 - 187 = 168 labels with a flat amount.
    EXPECT_EQ(per_stat,
              (std::map<std::string, int>{{"ATK", 39}, {"HP", 56}, {"DEF", 56}, {"LCK", 36}}));
    // Written out by hand and read through the lookup, so a mistake in label_by_rule itself would
    // show as well.
    const std::map<std::string, std::string> samples = {
        {"END_ATK", "+10 ATK"},
        {"END_ATK_1K", "+1000 ATK"},
        {"END_DEF_8500K", "+8500000 DEF"},
        {"END_LCK_200K", "+200000 LCK"},
        {"END_HP_1500", "+1500 HP"},
        {"END_PCT_HP_150", "+150% HP"},
        {"END_PCT_ATK", "+1% ATK"},
        {"END_PCT_DEF_5", "+5% DEF"},
    };
    for (const auto& [key, text] : samples) EXPECT_EQ(tr.t(key), text) << key;
}

TEST_F(TableFixture, BothLanguagesCarryTheSamePlaceholdersAndTheFormatsMatchTheirCount) {
    std::map<std::string, int> occurrences;
    int formats = 0;
    for (const auto& [key, entry] : tr.entries()) {
        const std::string sig = placeholder_signature(entry.en);
        // Signatures keep the order, so a translation that swaps a %s and a %d fails even though
        // its counts agree.
        EXPECT_EQ(placeholder_signature(entry.fr), sig) << key;
        // The suffix binds one way only: ABS_RESPEC_CONFIRM takes values too, without ending in
        // _FMT.
        if (key.ends_with("_FMT")) {
            EXPECT_FALSE(sig.empty()) << key;
        }
        if (sig.empty()) continue;
        ++formats;
        for (size_t i = 0; i < sig.size();) {
            // Starts past both signs of a "%%", or its second sign would be taken for the next
            // placeholder. "%%%s%d%%" splits into "%%", "%s", "%d" and "%%".
            size_t next = sig.find('%', i + (sig.compare(i, 2, "%%") == 0 ? 2 : 1));
            std::string one =
                sig.substr(i, next == std::string::npos ? std::string::npos : next - i);
            ++occurrences[one];
            i = next == std::string::npos ? sig.size() : next;
        }
    }
    // Counts texts, not placeholders, and includes a text whose only form is "%%".
    EXPECT_EQ(formats, 151);
    // Counted from the English side alone; the signature check above holds the French to the same.
    // The 29 "%%" take no value.
    EXPECT_EQ(occurrences, (std::map<std::string, int>{{"%s", 99},
                                                       {"%d", 85},
                                                       {"%%", 29},
                                                       {"%02d", 10},
                                                       {"%.0f", 3},
                                                       {"%.1f", 2},
                                                       {"%.2f", 1}}));
}

TEST_F(TableFixture, OnlyTheMultiLineKeysHaveLineBreaksAndInBothLanguages) {
    const std::set<std::string> multi = {"OFFLINE_MSG",
                                         "LAST_STAND_INTRO",
                                         "ABS_RESPEC_CONFIRM",
                                         "SIM_EXIT_BODY",
                                         "SIM_INFO_DESC",
                                         "CLOUD_LOAD_CONFIRM",
                                         "CLOUD_UNAVAILABLE_IOS",
                                         "CLOUD_SAVE_OK_IOS",
                                         "CLOUD_LOAD_NOT_NEWER",
                                         "CLOUD_LOAD_NONE_IOS",
                                         "ACHIEVEMENTS_UNAVAILABLE_IOS",
                                         "SPEEDRUN_RULES_TEXT",
                                         "SPEEDRUN_RUNNING_FMT",
                                         "SPEEDRUN_DONE_FMT",
                                         "SPEEDRUN_ATTEMPT_DONE_FMT",
                                         "SPEEDRUN_RULES_MULTI_TEXT",
                                         "SPEEDRUN_TODAY_DONE_FMT",
                                         "SPEEDRUN_CLOSED_FMT",
                                         "OP_EVENT_POPUP_TEXT",
                                         "QUEST_LOCKED_DESC",
                                         "PVP_LOCKED_DESC"};
    // A name written twice above would collapse in the set and show up here as a smaller size.
    ASSERT_EQ(multi.size(), 21u);
    for (const auto& [key, entry] : tr.entries()) {
        // Tested in both directions: a listed text that lost its line break fails just as an
        // unlisted one that gained one.
        const bool want = multi.count(key) != 0;
        EXPECT_EQ(entry.en.find('\n') != std::string::npos, want) << key;
        EXPECT_EQ(entry.fr.find('\n') != std::string::npos, want) << key;
    }
}

TEST_F(TableFixture, EveryTextIsNonEmptyUtf8WithoutStrayBlanks) {
    for (const auto& [key, entry] : tr.entries())
        for (const std::string* text : {&entry.fr, &entry.en}) {
            EXPECT_FALSE(text->empty()) << key;
            EXPECT_TRUE(valid_utf8(*text)) << key;
            // front() and back() are undefined on an empty string, and the failure above does not
            // stop the test.
            if (text->empty()) continue;
            // The cast is needed because bytes of accented letters can be negative as char, which
            // isspace does not accept.
            EXPECT_FALSE(std::isspace(static_cast<unsigned char>(text->front()))) << key;
            EXPECT_FALSE(std::isspace(static_cast<unsigned char>(text->back()))) << key;
        }
}

TEST_F(TableFixture, EveryAttackOfTheCatalogueHasANameAndADescription) {
    const char* ids[] = {
        "projectile", "aura",          "clone",  "rebond",     "orbit",        "cone",
        "tentacle",   "tail",          "wings",  "rapidfire",  "pulse",        "anneau",
        "bastion",    "vif",           "nef",    "ray",        "nef_arme",     "radiation",
        "barrage",    "repulsion",     "impact", "nova",       "astral",       "eclat",
        "citadelle",  "vortex",        "stase",  "sentinelle", "gravitation",  "cosmic",
        "eclair",     "barre",         "croix",  "cardinal",   "paratonnerre", "tempete",
        "stars",      "alcoves",       "laser",  "knock",      "barriere",     "etoile_filante",
        "rafale",     "constellation", "helios", "fractal",    "irradiation",  "maelstrom"};
    for (const char* id : ids) {
        std::string key = "ATK_";
        for (const char* c = id; *c; ++c) key += static_cast<char>(std::toupper(*c));
        // A key with no text is expected to come back as itself, so a differing result means the
        // text exists. For "etoile_filante" the keys are ATK_ETOILE_FILANTE and
        // ATK_ETOILE_FILANTE_DESC.
        EXPECT_NE(tr.t(key), key) << id;
        EXPECT_NE(tr.t(key + "_DESC"), key + "_DESC") << id;
    }
}

TEST_F(TableFixture, TextsTheScreensQuoteReadAsQuoted) {
    // The fixture starts in French, so the English quotes need the switch first.
    tr.set_language("en");
    const std::map<std::string, std::string> quoted = {
        {"LEAGUE_SUBATOMIC", "Sub-atomic"},
        {"ITEM_elem_storyteller", "Storyteller"},
        {"CLOUD_ROW_INF_VIE", "Infinite HP"},
        {"PICKUP_CDMG", "Critical damage +20%"},
        {"VELK", "MATTER"},
        {"PVP_COUNTDOWN_FMT", "Resets in %02d:%02d:%02d"},
        {"SPEEDRUN_DHM_FMT", "%dd %02d:%02d"},
        {"LAST_STAND_INTRO",
         "At the end of the universe,\nthere is something knocking on the door."},
    };
    for (const auto& [key, text] : quoted) EXPECT_EQ(tr.t(key), text) << key;
    // The encoded matrix carries its star in the text itself, in both languages.
    EXPECT_TRUE(tr.t("MATRIX_matrix_eternel_encoded").starts_with("★ "));
    tr.set_language("fr");
    EXPECT_TRUE(tr.t("MATRIX_matrix_eternel_encoded").starts_with("★ "));
    // The three values land in order after the colons; the 90% and 10% belong to the text itself
    // and use up none of them.
    EXPECT_EQ(fill(tr.t("ABS_RESPEC_CONFIRM"), {"10", "9", "1"}),
              "Réinitialiser tous les nœuds Absolu ?\n\nAbsolu investi : 10\nRemboursé (90%) : 9\n"
              "Perdu (10%) : 1");
}
