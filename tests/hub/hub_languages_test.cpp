// Every language through the hub's entity and options tabs: the language's own texts, filled,
// and nothing cut or running out of its box where the English one fits, in the portrait and the
// wide layout. The German, Japanese and Russian pictures of both tabs are made here.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/media/display.h"
#include "hub/hub_collector.h"
#include "hub/hub_fixture.h"
#include "hub/options_tab.h"
#include "support/color_near.h"
#include "support/nav_row_fit.h"
#include "support/screen_texts.h"
#include "text/tr.h"
#include "ui/ui_utils.h"

using namespace velk;
using namespace velk::test::screen_texts;
using velk::test::HubEnv;

namespace {

// A hub in `lang` with most of its entity tab unlocked and a collector half full.
struct LanguageHub {
    HubEnv env;
    Vec2 window;
    LanguageHub(const std::string& lang, Vec2 win) : window(win) {
        env.services->get<Tr>().set_language(lang);
        if (win.x != 540) env.services->get<Display>().resize(int(win.x), int(win.y));
        SaveManager& s = env.save();
        s.endergy_upgrades_unlocked = true;
        s.endergy = 1234567.0;
        s.gold = 9876543.0;
        s.last_stand_ever_played = true;
        s.absolute = 4321;
        s.simulations_completed = 6;
        s.hell_max_unlocked = 3;
        s.quests_unlocked = true;
        s.player_name = "Ada";
        s.last_endergy_collection = env.clock().unix_time() - 5 * 3600.0;
        env.open();
        env.step(2);
    }
    std::vector<Shown> shown() {
        env.gui().layout();
        std::vector<Shown> out;
        collect(&env.hub(), window.x, out);
        return out;
    }
    std::vector<Shown> options() {
        env.hub()._on_tab_pressed(HubScreen::Tab::OPTIONS);
        env.step(2);
        return shown();
    }
};

std::map<std::string, std::vector<Shown>> tabs_of(const std::string& lang, Vec2 window,
                                                  std::unique_ptr<EnglishLeft>* left = nullptr) {
    LanguageHub h(lang, window);
    if (left) *left = std::make_unique<EnglishLeft>(h.env.services->get<Tr>());
    std::map<std::string, std::vector<Shown>> out;
    out["entity tab"] = h.shown();
    out["options tab"] = h.options();
    return out;
}

}  // namespace

TEST(HubLanguages, TheEntityAndOptionsTabsShowTheLanguagesOwnTextsFilledAndFitting) {
    const auto english = tabs_of("en", {540, 960});
    const auto english_wide = tabs_of("en", {1600, 900});
    for (const std::string& lang : complete_languages()) {
        for (Vec2 window : {Vec2{540, 960}, Vec2{1600, 900}}) {
            const bool wide = window.x > 540;
            std::unique_ptr<EnglishLeft> english_left;
            const auto tabs = tabs_of(lang, window, &english_left);
            for (const auto& [tab, texts] : tabs) {
                const std::string where = lang + (wide ? " wide, " : ", ") + tab;
                EXPECT_GT(texts.size(), size_t(10)) << where;
                for (const Shown& s : texts) {
                    EXPECT_FALSE(unfilled(s.text)) << where << ": " << s.path << " \"" << s.text << "\"";
                    EXPECT_EQ(english_left->which(s.text), "")
                        << where << ": English shown at " << s.path << " \"" << s.text << "\"";
                }
                const std::set<std::string> fits_in_english = misfits((wide ? english_wide : english).at(tab));
                for (const Shown& s : texts)
                    if ((s.cut || s.overflow) && !fits_in_english.count(s.path))
                        ADD_FAILURE() << where << ": " << (s.cut ? "cut" : "too long") << " at " << s.path
                                      << " \"" << s.text << "\"";
            }
        }
    }
}

// The navigation row in every language: each caption in capitals, drawn inside its button, no
// button over the next, and English at the row's sizes. (English once showed "Endergy" and
// "Absolute" beside "MATTER", then shrank them to 14 and 13 pt though they fit at 16 and 14.)
TEST(HubLanguages, TheNavigationRowShowsEveryCaptionInCapitalsInsideItsButton) {
    std::vector<std::string> languages = {"fr", "en"};
    for (const std::string& lang : complete_languages()) languages.push_back(lang);
    ASSERT_EQ(languages.size(), 9u);
    for (const std::string& lang : languages) {
        LanguageHub h(lang, {540, 960});
        HubScreen& hub = h.env.hub();
        h.env.gui().layout();
        const Tr& tr = h.env.services->get<Tr>();
        ASSERT_TRUE(hub._nav_absolute_btn && hub._nav_endergy_btn && hub._nav_velk_btn && hub._nav_entity_btn);
        const std::vector<velk::test::NavCaptionCase> row = {
            {hub._nav_absolute_btn.get(), tr.t("ABSOLUTE")},
            {hub._nav_endergy_btn.get(), tr.t("ENDERGY")},
            {hub._nav_velk_btn.get(), tr.t("VELK")},
            {hub._nav_entity_btn.get(), tr.t("ENTITY")},
        };
        for (const std::string& fault : velk::test::nav_row_faults(row, h.env.services->get<Display>().fonts(), 78))
            ADD_FAILURE() << lang << ": " << fault;
        if (lang == "en") {
            EXPECT_EQ(hub._nav_endergy_btn->text + " " + hub._nav_absolute_btn->text, "ENDERGY ABSOLUTE");
            // Every English caption fits its button, so each keeps the row's own size.
            EXPECT_EQ(hub._nav_absolute_btn->font_size, 14);
            for (const Button* b : {hub._nav_endergy_btn.get(), hub._nav_velk_btn.get(), hub._nav_entity_btn.get()})
                EXPECT_EQ(b->font_size, 16) << b->text;
        }
    }
}

// The hub's equip question ends as each language writes a question: French sets a blank before
// its "?", English and the others none.
TEST(HubLanguages, TheEquipQuestionEndsAsEachLanguageWritesAQuestion) {
    std::vector<std::string> languages = {"fr", "en"};
    for (const std::string& lang : complete_languages()) languages.push_back(lang);
    for (const std::string& lang : languages) {
        HubEnv env;
        env.services->get<Tr>().set_language(lang);
        HubScreen& hub = env.open();
        const EquipmentRef item = env.gm().get_equipment_by_id("shop_shard_fury");
        ASSERT_TRUE(item);
        env.gm().collect_equipment(item);
        hub.menu_host().show_equip_prompt(item);
        ASSERT_NE(hub.menu_host().equip_prompt(), nullptr) << lang;
        const auto* q = dynamic_cast<const Label*>(hub.menu_host().equip_prompt()->find_child("Label", true));
        ASSERT_NE(q, nullptr) << lang;
        const std::string name = item->get_display_name(env.gm());
        EXPECT_NE(q->text.find(name), std::string::npos) << lang << ": " << q->text;
        if (lang == "en") {
            EXPECT_EQ(q->text, "Equip " + name + "?");
        } else if (lang == "fr") {
            EXPECT_EQ(q->text, "Équiper " + name + " ?");
        } else {
            for (const char* mark : {" ?", " ？"})
                EXPECT_EQ(q->text.find(mark), std::string::npos) << lang << ": " << q->text;
        }
    }
}

TEST(HubLanguages, PicturesOfTheEntityAndOptionsTabs) {
    for (const std::string lang : {"de", "ja", "ru"}) {
        LanguageHub h(lang, {540, 960});
        HubScreen& hub = h.env.hub();
        PixelImage img = h.env.shot(std::string(VELK_SOURCE_DIR) + "/docs/lang-" + lang + "-hub.png");
        ASSERT_FALSE(img.empty());
        // The collector's Collect button in yellow under Play.
        Button* collect = hub._endergy_collector->collect_button();
        const Rect r = collect->global_rect();
        EXPECT_TRUE(velk::testing::near(img.at(int(r.position.x + 4), int(r.position.y + r.size.y / 2)),
                                        UIUtils::YELLOW, 0.1))
            << lang;

        h.options();
        // The upper sections folded: the sound, language, save and account sections show.
        OptionsTab* tab = hub._options_tab.get();
        for (const char* key : {"OPT_SEC_INTERFACE", "OPT_SEC_CONTROLS", "OPT_SEC_GRAPHICS"})
            tab->sections[key].header->press();
        h.env.step(2);
        img = h.env.shot(std::string(VELK_SOURCE_DIR) + "/docs/lang-" + lang + "-options.png");
        ASSERT_FALSE(img.empty());
        // The sections' headers on their dark boxes; the current language's button marked.
        const Rect head = tab->sections["OPT_SEC_INTERFACE"].header->global_rect();
        EXPECT_TRUE(velk::testing::near(img.at(int(head.position.x + 3), int(head.position.y + head.size.y / 2)),
                                        {0.16, 0.16, 0.16, 1}, 0.05))
            << lang;
        const Rect mine = tab->buttons[lang]->global_rect();
        EXPECT_LT(mine.end().y, 850) << lang << ": on screen";
        EXPECT_TRUE(velk::testing::near(img.at(int(mine.position.x + mine.size.x / 2), int(mine.position.y)),
                                        UIUtils::YELLOW, 0.1))
            << lang;
    }
}

TEST(HubLanguages, TheLanguageButtonsInTheirOwnScriptsAndAChoiceRebuildsTheHub) {
    LanguageHub h("ru", {540, 960});
    h.options();
    OptionsTab* tab = h.env.hub()._options_tab.get();
    EXPECT_EQ(tab->buttons["ja"]->text, "日本語");
    EXPECT_EQ(tab->buttons["ru"]->text, "Русский");
    EXPECT_EQ(tab->sections["OPT_SEC_AUDIO"].header->text, h.env.services->get<Tr>().t("OPT_SEC_AUDIO") + "  ▾");
    h.env.hub().monotonic_ms = [] { return 1e9; };
    tab->buttons["de"]->press();
    h.env.step();
    EXPECT_EQ(h.env.save().language, "de");
    EXPECT_EQ(h.env.hub()._options_tab->sections["OPT_SEC_LANGUAGE"].header->text,
              h.env.services->get<Tr>().t("OPT_SEC_LANGUAGE") + "  ▾");
    EXPECT_EQ(h.env.services->get<Tr>().t("OPT_SEC_LANGUAGE"), "Sprache");
    // What the rebuild keeps of the hub speaks the new language too.
    const std::string credit = h.env.services->get<Tr>().t("STUDIO_CREDIT");
    EXPECT_NE(velk::test::find_label(&h.env.hub(), credit), nullptr) << credit;
    EXPECT_NE(velk::test::find_button(&h.env.hub(), h.env.services->get<Tr>().t("PLAY")), nullptr);
}
