/*
 * Pins down where a shown text comes from: the language file if it has a usable text for the key,
 * then the built-in text, then English, then the key itself. The tests share a fixture that keeps
 * language files in memory and records the paths asked for, the codes handed over for saving and
 * the log. A test puts its file in place first, then makes the service on it and asks for texts,
 * sometimes switching language or registering keys on the way. Since the recorded paths include
 * failed lookups, a test can also prove that nothing was looked up.
 */
#include "text/tr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/resources.h"

using namespace velk;

namespace {

// Language files in memory, with every path the service asks about.
class SpyResources : public MemoryResources {
public:
    // The path is noted before the lookup, so a miss is recorded too. emplace_back builds an owned
    // string from the view, which stays valid after the caller's text is gone.
    std::optional<std::string> read(std::string_view path) override {
        asked.emplace_back(path);
        return MemoryResources::read(path);
    }
    // A mere question whether a file exists counts like a read, so an empty list means that no
    // path was tried in either way.
    bool exists(std::string_view path) override {
        asked.emplace_back(path);
        return MemoryResources::exists(path);
    }
    std::vector<std::string> asked;
};

struct TrFixture : ::testing::Test {
    SpyResources res;
    // Codes in the order the service handed them to its callback, repeats included.
    std::vector<std::string> stored;
    // Shared with the logger, so a test can still read what was logged through it.
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
    Logger log{capture};

    // The callback captures the fixture, so the service must not outlive it; the tests keep it in
    // a local or a temporary.
    std::unique_ptr<Tr> make(const std::string& lang) {
        return std::make_unique<Tr>(
            res, lang, [this](const std::string& code) { stored.push_back(code); }, &log);
    }
    // Replaces an earlier text for the same code, which lets a loop try several contents for one
    // language.
    void file(const std::string& code, const std::string& text) {
        res.files["resources/translations/" + code + ".json"] = text;
    }
};

}  // namespace

TEST_F(TrFixture, BuiltInLanguagesShowTheirOwnTextAndOthersShowEnglish) {
    EXPECT_EQ(make("fr")->t("PLAY"), "JOUER");
    EXPECT_EQ(make("en")->t("PLAY"), "PLAY");
    EXPECT_EQ(make("ru")->t("PLAY"), "PLAY");  // no Russian file
    // The language stays "ja" as asked; having few or no texts does not change which language is
    // reported.
    EXPECT_EQ(make("ja")->lang(), "ja");
}

TEST_F(TrFixture, LanguageFileTextComesFirstAndMissingKeysFallBackToEnglish) {
    file("ru", R"({"PLAY": "ИГРАТЬ", "ONLY_IN_FILE": "x"})");
    auto tr = make("ru");
    EXPECT_EQ(tr->t("PLAY"), "ИГРАТЬ");
    EXPECT_EQ(tr->t("OPTIONS"), "OPTIONS");
    EXPECT_EQ(tr->t("ONLY_IN_FILE"), "x");
}

TEST_F(TrFixture, UnknownKeysComeBackUnchangedAndAreMatchedExactly) {
    auto tr = make("fr");
    // "play" and " PLAY" differ from a real key only in case or a space, so the lookup may neither
    // fold case nor trim.
    for (const char* key : {"", "NOT_A_KEY", "play", " PLAY", "PLAY "}) EXPECT_EQ(tr->t(key), key);
    // The existence test of optional descriptions: a built key without a text stays the key.
    EXPECT_EQ(tr->t("END_ATK_SPEED_DESC"), "END_ATK_SPEED_DESC");
}

TEST_F(TrFixture, AnEmptyFileTextIsShownAndCountsAsExisting) {
    file("de", R"({"PLAY": ""})");
    EXPECT_EQ(make("de")->t("PLAY"), "");
}

TEST_F(TrFixture, SwitchingLanguageStoresItAndDropsTheOldFileAtOnce) {
    file("de", R"({"PLAY": "SPIELEN"})");
    auto tr = make("de");
    EXPECT_EQ(tr->t("PLAY"), "SPIELEN");
    tr->set_language("fr");
    EXPECT_EQ(tr->lang(), "fr");
    EXPECT_EQ(tr->t("PLAY"), "JOUER");
    tr->set_language("de");
    EXPECT_EQ(tr->t("PLAY"), "SPIELEN");
    // Only the two switches are stored: the "de" given at construction is not handed back for
    // saving.
    EXPECT_EQ(stored, (std::vector<std::string>{"fr", "de"}));
}

TEST_F(TrFixture, AFileThatIsNotAnObjectLeavesTheLanguageInEnglish) {
    // The first two contents are valid JSON that holds the right word, but without an object there
    // is no key to find it under.
    for (const char* text : {R"(["PLAY", "SPIELEN"])", R"("SPIELEN")", "42", "{not json", ""}) {
        file("de", text);
        auto tr = make("de");
        EXPECT_EQ(tr->t("PLAY"), "PLAY") << text;
    }
}

TEST_F(TrFixture, FileValuesThatAreNotTextsFallBackToEnglish) {
    file("de", R"({"PLAY": 3, "OPTIONS": ["a"], "YES": "JA"})");
    auto tr = make("de");
    EXPECT_EQ(tr->t("PLAY"), "PLAY");
    EXPECT_EQ(tr->t("OPTIONS"), "OPTIONS");
    // The fallback is per key: two unusable values do not cost the file its good one.
    EXPECT_EQ(tr->t("YES"), "JA");
}

TEST_F(TrFixture, AFileFormatWithWrongPlaceholdersFallsBackToEnglishForThatKey) {
    file("es", R"({
        "TIER_FMT": "Nivel %s",
        "PVP_RANK_FMT": "%d #",
        "PVP_COUNTDOWN_FMT": "%02d:%02d:%02d %n",
        "LV_FMT": "Nv. %s",
        "PLAY": "JUGAR 100%"
    })");
    // TIER_FMT swaps %d for %s and PVP_RANK_FMT has one %d where English has two. Filled
    // printf-style, the first would read a number as a pointer and the second would lose a value.
    // LV_FMT keeps the placeholders and is used.
    auto tr = make("es");
    EXPECT_EQ(tr->t("TIER_FMT"), "Tier %d");
    EXPECT_EQ(tr->t("PVP_RANK_FMT"), "#%d / %d");
    EXPECT_EQ(tr->t("LV_FMT"), "Nv. %s");
    EXPECT_EQ(tr->t("PLAY"), "JUGAR 100%");  // plain texts are never filled
    EXPECT_TRUE(capture->contains("[Tr]"));
    // "%n" is not a placeholder of ours, so that text keeps the English signature and is kept.
    EXPECT_EQ(tr->t("PVP_COUNTDOWN_FMT"), "%02d:%02d:%02d %n");
}

TEST_F(TrFixture, OnlyListedLanguageCodesEverBuildAPath) {
    file("de", R"({"PLAY": "SPIELEN"})");
    res.files["resources/translations/../../save_data.json"] = R"({"PLAY": "leak"})";
    res.files["resources/translations/xx.json"] = R"({"PLAY": "xx"})";
    // Files are planted where two of these codes would lead, so a path built from them would show
    // "leak" or "xx" in place of "PLAY".
    for (const char* code : {"../../save_data", "xx", "DE", "de ", "", "de/../de"}) {
        // Cleared before the service is made, so lookups during construction count as well.
        res.asked.clear();
        auto tr = make(code);
        EXPECT_EQ(tr->lang(), "en") << code;
        EXPECT_EQ(tr->t("PLAY"), "PLAY") << code;
        EXPECT_TRUE(res.asked.empty()) << code;
    }
    auto tr = make("fr");
    tr->set_language("../../save_data");
    EXPECT_EQ(tr->lang(), "en");
    // What gets stored is the language fallen back to, not the code passed in, so a bad code does
    // not reach the profile this way.
    EXPECT_EQ(stored.back(), "en");
    EXPECT_EQ(tr->t("PLAY"), "PLAY");
}

TEST_F(TrFixture, CreatureNamesFallBackToTheNameNotTheKey) {
    file("de", R"({"MOB_Proton": "Proton DE", "MOB_Nur Hier": "Nur hier"})");
    // The key carries the definition's own name, accents and all.
    EXPECT_EQ(make("fr")->mob("Hydrogène"), "Hydrogène");
    // The lookup key is "MOB_" plus the name, and the names are French. English therefore has its
    // own text for "Hydrogène", while French without a file shows the name as it is.
    EXPECT_EQ(make("en")->mob("Hydrogène"), "Hydrogen");
    EXPECT_EQ(make("en")->mob("Noyau d'Hélium"), "Helium Nucleus");
    EXPECT_EQ(make("en")->mob("Unknown Thing"), "Unknown Thing");
    auto de = make("de");
    EXPECT_EQ(de->mob("Proton"), "Proton DE");
    EXPECT_EQ(de->mob("Nur Hier"), "Nur hier");
    EXPECT_EQ(de->mob("Hydrogène"), "Hydrogen");
}

TEST_F(TrFixture, LaterRegistrationOfAKeyWins) {
    // The arguments are key, French, English. The second call replaces both texts, which the
    // switch to English at the end shows.
    auto tr = make("fr");
    tr->_s("MATRIX_matrix_base", "Premier", "First");
    tr->_s("MATRIX_matrix_base", "Second", "Second en");
    EXPECT_EQ(tr->t("MATRIX_matrix_base"), "Second");
    tr->set_language("en");
    EXPECT_EQ(tr->t("MATRIX_matrix_base"), "Second en");
}

TEST(TrLabels, EveryLanguageHasItsOwnLabelInButtonOrder) {
    // Must stop the test on a mismatch, since the loop uses one index for both lists.
    ASSERT_EQ(Tr::LANG_LABELS.size(), Tr::LANGUAGES.size());
    for (size_t i = 0; i < Tr::LANGUAGES.size(); ++i)
        EXPECT_EQ(Tr::LANG_LABELS[i].first, Tr::LANGUAGES[i]);
    EXPECT_EQ(Tr::lang_label("ko"), "한국어");
    EXPECT_EQ(Tr::lang_label("xx"), "");
}
