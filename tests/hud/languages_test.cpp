// Every language through the real screens: the run HUD, the attack and tier-bonus choices and
// the end screen with its league pool show the language's own texts with their placeholders
// filled, and no text is cut or runs out of its box where the English one fits, in the
// portrait and the wide layout. The German, Japanese and Russian pictures of the tier-bonus
// choice and the end screen are made here.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <cctype>
#include <set>
#include <sstream>

#include "engine/json.h"
#include "engine/media/display.h"
#include "engine/media/fonts.h"
#include "engine/media/text_layout.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "hud/attack_choice_screen.h"
#include "hud/end_screen.h"
#include "hud/hud_fixture.h"
#include "hud/tier_bonus_screen.h"
#include "online/firebase.h"
#include "rules/attack_catalogue.h"
#include "support/color_near.h"
#include "support/nav_row_fit.h"
#include "support/screen_texts.h"
#include "text/text_fill.h"
#include "text/tr.h"
#include "ui/ui_utils.h"

using namespace velk;
using velk::test::HudEnv;
using namespace velk::test::screen_texts;

namespace {

TierBonusOffer offer(const std::string& id, const std::string& name, const std::string& desc,
                     int64_t rarity) {
    TierBonusOffer o;
    o.id = id;
    o.name_key = name;
    o.desc_key = desc;
    if (rarity >= 0) o.rarity = rarity;  // fusions and absolute cards have none
    return o;
}

std::vector<RankingEntry> pool_of(int64_t listed, int64_t my_rank) {
    std::vector<RankingEntry> rows;
    for (int64_t r = 1; r <= listed; ++r)
        rows.push_back({r == my_rank ? "me" : "u" + std::to_string(r), r,
                        r == my_rank ? "Me" : "player" + std::to_string(r), double(100 - r), 0});
    return rows;
}

// A run in `lang` from its first screen to its end screen, stopping at each screen so that a
// test can read or photograph it.
struct LanguageRun : HudEnv {
    explicit LanguageRun(const std::string& lang, Vec2 window = {540, 960})
        : HudEnv(7, "{}") {
        stand_in_picks = false;
        services->get<Tr>().set_language(lang);
        if (window.x != 540) services->get<Display>().resize(int(window.x), int(window.y));
        save().endergy_ever_collected = true;
        save().endergy = 1234567.0;
        save().endergy_upgrades_unlocked = true;  // the whole menu bar
        save().last_stand_ever_played = true;
        open();
        gm().player_invincible = true;
        if (!hud().attack_choice_overlay().valid()) step();
    }
    Tr& tr() { return services->get<Tr>(); }
    void press_card(size_t i) {
        run_for(0.25);  // the cards take presses once they have come in
        auto* s = static_cast<TierBonusScreen*>(hud().tier_bonus_overlay().get());
        gui().layout();
        const Rect r = s->cards.at(i)->global_rect();
        tap(r.position + r.size * 0.5);
    }
    Firebase& fb() { return services->get<Firebase>(); }

    void pick_attack() {
        if (auto* s = static_cast<AttackChoiceScreen*>(hud().attack_choice_overlay().get()))
            on_attack_chosen(hud(), s->offered.front());
        run_for(0.3);
        for (int i = 0; i < 5 && hud().tier_bonus_overlay().valid(); ++i) {
            press_card(0);
            run_for(0.3);
        }
    }
    // A normal, an epic, the day's overpowered fusion and an absolute card.
    TierBonusScreen* tier_bonus() {
        gm().has_overpowered_attack = true;
        gm().rerolls_remaining = 2;
        gm().bans_remaining = 1;
        gm().has_info_skills = true;
        const std::string today = gm().get_daily_overpowered_fusion();
        const AttackRecord* rec = find_attack(today);
        TierBonusOffer fusion = offer("fusion:" + today, rec->name_key, rec->desc_key, -1);
        fusion.dmg_pct = rec->dmg_pct;
        fusion.is_fusion = true;
        TierBonusOffer absolute = offer("overall_dmg", "BONUS_OVERALL_DMG", "BONUS_OVERALL_DMG_DESC", -1);
        absolute.is_overall = true;
        hud()._update_all();
        show_tier_bonus_choice(hud(), {fusion, offer("hp_percent", "BONUS_HP_PCT", "DETAIL_HP_PCT", 0),
                                       offer("damage", "BONUS_DAMAGE", "DETAIL_DAMAGE", 3), absolute});
        run_for(0.7);
        return static_cast<TierBonusScreen*>(hud().tier_bonus_overlay().get());
    }
    // The end screen of a reality run with five items and a pool of forty, the player 12th.
    Control* end_screen() {
        if (hud().tier_bonus_overlay().valid()) {
            press_card(1);
            run_for(0.3);
        }
        save().simulations_completed = 2;
        save().sim_exit_available = true;
        fb().pvp_tier = 6;
        gm().player_level = 187;
        gm().gold = 98765;
        gm().run_endergy_gained = 45678;
        gm().run_matter_gained = 23456;
        size_t n = 0;
        for (const auto& [id, item] : gm()._all_equipment) {
            if (n++ == 5) break;
            gm().run_items_gained.push_back(item);
        }
        hud().show_game_over();
        tree.set_paused(true);
        fb().pool_rankings_received.emit(pool_of(40, 12), "me", 40);
        run_for(1.6);
        return hud().game_over_overlay().get();
    }
    std::vector<Shown> shown() {
        gui().layout();
        std::vector<Shown> out;
        collect(tree.root(), services->get<Display>().visible_size().x, out);
        // Two buttons over each other: a text grown past its box runs into its neighbour.
        for (size_t i = 0; i < out.size(); ++i)
            for (size_t j = i + 1; j < out.size(); ++j) {
                if (!out[i].button || !out[j].button) continue;
                const Rect& a = out[i].rect;
                const Rect& b = out[j].rect;
                const double w = std::min(a.end().x, b.end().x) - std::max(a.position.x, b.position.x);
                const double h = std::min(a.end().y, b.end().y) - std::max(a.position.y, b.position.y);
                if (w > 1.0 && h > 1.0) out[i].overflow = out[j].overflow = true;
            }
        return out;
    }
};

// The screens of a run in `lang` as the texts they show, screen by screen.
// `left`, when given, receives what English would show in place of the language's texts.
std::map<std::string, std::vector<Shown>> screens_of(const std::string& lang, Vec2 window,
                                                     std::unique_ptr<EnglishLeft>* left = nullptr) {
    LanguageRun run(lang, window);
    if (left) *left = std::make_unique<EnglishLeft>(run.tr());
    std::map<std::string, std::vector<Shown>> out;
    out["attack choice"] = run.shown();
    run.pick_attack();
    out["run HUD"] = run.shown();
    run.tier_bonus();
    out["tier-bonus choice"] = run.shown();
    run.end_screen();
    out["end screen"] = run.shown();
    return out;
}

}  // namespace

TEST(Languages, EveryLanguageFileIsCompleteAndListed) {
    // The seven languages with a file of their own are all declared complete.
    std::set<std::string> listed;
    for (const std::string& l : complete_languages()) listed.insert(l);
    for (std::string_view code : Tr::LANGUAGES) {
        if (code == "fr" || code == "en") continue;
        EXPECT_TRUE(listed.count(std::string(code))) << code;
    }
}

TEST(Languages, TheFontsDrawEveryCharacterOfEveryLanguageAndItsOwnName) {
    Logger log;
    Fonts fonts(log, Fonts::system_chain());
    ASSERT_TRUE(fonts.available()) << "install fonts-dejavu-core, fonts-noto-core and fonts-noto-cjk";
    for (const std::string& lang : complete_languages()) {
        std::ifstream in(std::string(VELK_SOURCE_DIR) + "/resources/translations/" + lang + ".json");
        std::stringstream text;
        text << in.rdbuf();
        auto parsed = parse_json(text.str());
        ASSERT_TRUE(parsed && parsed.value->is_object()) << lang;
        std::set<char32_t> missing;
        for (const auto& [key, value] : parsed.value->items())
            for (char32_t cp : utf8_decode(value.get<std::string>()))
                if (cp != U'\n' && !fonts.covers(cp)) missing.insert(cp);
        EXPECT_TRUE(missing.empty()) << lang << ": " << missing.size() << " characters without a font";
    }
    // Each language's button shows its own name in its own script, drawn by a font that has it:
    // the CJK names further down the chain than Latin, Russian's Cyrillic covered.
    for (const auto& [code, label] : Tr::LANG_LABELS) {
        ASSERT_FALSE(label.empty()) << code;
        for (char32_t cp : utf8_decode(label)) EXPECT_TRUE(fonts.covers(cp)) << code;
    }
    EXPECT_GT(fonts.face_for(U'日'), fonts.face_for(U'D'));
    EXPECT_GT(fonts.face_for(U'한'), fonts.face_for(U'D'));
    EXPECT_GE(fonts.face_for(U'Р'), 0);
    EXPECT_EQ(Tr::lang_label("ja"), "日本語");
    EXPECT_EQ(Tr::lang_label("ru"), "Русский");
}

// The menu bar in every language, by the hub's rule: each caption in capitals, drawn inside its
// button, no button over the next, and English at the bar's sizes. (The German "ENDERGIE" once
// grew over "MATERIE"; then English "ENDERGY" and "ABSOLUTE" shrank though they fit.)
TEST(Languages, TheMenuBarShowsEveryCaptionInCapitalsInsideItsButton) {
    std::vector<std::string> languages = {"fr", "en"};
    for (const std::string& lang : complete_languages()) languages.push_back(lang);
    ASSERT_EQ(languages.size(), 9u);
    for (const std::string& lang : languages) {
        LanguageRun run(lang);
        for (const bool picked : {false, true}) {
            const char* when = picked ? "after the first attack" : "at the start";
            if (picked) run.pick_attack();  // the bar is built again with the attack row
            run.gui().layout();
            Hud& hud = run.hud();
            ASSERT_TRUE(hud._nav_absolute_btn.valid() && hud._nav_endergy_btn.valid());
            const std::vector<velk::test::NavCaptionCase> row = {
                {hud._nav_absolute_btn.get(), run.tr().t("ABSOLUTE")},
                {hud._nav_endergy_btn.get(), run.tr().t("ENDERGY")},
                {hud._nav_velk_btn.get(), run.tr().t("VELK")},
                {hud._nav_entity_btn.get(), run.tr().t("ENTITY")},
            };
            for (const std::string& fault :
                 velk::test::nav_row_faults(row, run.services->get<Display>().fonts(), 78))
                ADD_FAILURE() << lang << ", " << when << ": " << fault;
            if (lang == "en") {
                // Every English caption fits its button, so each keeps the bar's own size.
                EXPECT_EQ(hud._nav_absolute_btn->font_size, 14) << when;
                for (const Button* b : {hud._nav_endergy_btn.get(), hud._nav_velk_btn.get(), hud._nav_entity_btn.get()})
                    EXPECT_EQ(b->font_size, 16) << when << ": " << b->text;
            }
        }
    }
}

TEST(Languages, EveryScreenShowsTheLanguagesOwnTextsFilledAndFitting) {
    const auto english = screens_of("en", {540, 960});
    const auto english_wide = screens_of("en", {1600, 900});
    for (const std::string& lang : complete_languages()) {
        for (Vec2 window : {Vec2{540, 960}, Vec2{1600, 900}}) {
            const bool wide = window.x > 540;
            std::unique_ptr<EnglishLeft> english_left;
            const auto screens = screens_of(lang, window, &english_left);
            const EnglishLeft& left = *english_left;
            for (const auto& [screen, texts] : screens) {
                const std::string where = lang + (wide ? " wide, " : ", ") + screen;
                EXPECT_GT(texts.size(), size_t(3)) << where;
                for (const Shown& s : texts) {
                    EXPECT_FALSE(unfilled(s.text)) << where << ": " << s.path << " \"" << s.text << "\"";
                    const std::string key = left.which(s.text);
                    EXPECT_EQ(key, "") << where << ": English shown at " << s.path << " \"" << s.text << "\"";
                }
                const auto& base = (wide ? english_wide : english).at(screen);
                const std::set<std::string> fits_in_english = misfits(base);
                for (const Shown& s : texts)
                    if ((s.cut || s.overflow) && !fits_in_english.count(s.path))
                        ADD_FAILURE() << where << ": " << (s.cut ? "cut" : "too long") << " at "
                                      << s.path << " \"" << s.text << "\"";
            }
        }
    }
}

TEST(Languages, PicturesOfTheTierBonusChoiceAndTheEndScreen) {
    for (const std::string lang : {"de", "ja", "ru"}) {
        LanguageRun run(lang);
        run.pick_attack();
        TierBonusScreen* s = run.tier_bonus();
        ASSERT_NE(s, nullptr) << lang;
        PixelImage img = run.shot(std::string(VELK_SOURCE_DIR) + "/docs/lang-" + lang + "-tier-bonus.png");
        ASSERT_FALSE(img.empty());
        ASSERT_EQ(s->cards.size(), size_t(4));
        // The fusion and absolute cards keep their yellow border, the epic card its colour.
        auto left_edge = [&](size_t i) {
            const Rect r = s->cards[i]->global_rect();
            return img.at(int(r.position.x + 1), int(r.position.y + r.size.y / 2));
        };
        EXPECT_TRUE(velk::testing::near(left_edge(0), UIUtils::YELLOW, 0.12)) << lang;
        EXPECT_TRUE(velk::testing::near(left_edge(2), Color::hex("fed84c"), 0.12)) << lang;
        EXPECT_TRUE(velk::testing::near(left_edge(3), UIUtils::YELLOW, 0.12)) << lang;

        Control* end = run.end_screen();
        ASSERT_NE(end, nullptr) << lang;
        img = run.shot(std::string(VELK_SOURCE_DIR) + "/docs/lang-" + lang + "-end-pool.png");
        ASSERT_FALSE(img.empty());
        auto* ecard = dynamic_cast<Control*>(end->find_child("EndergyCard"));
        ASSERT_NE(ecard, nullptr) << lang;
        const Rect r = ecard->global_rect();
        const Color c = img.at(int(r.position.x + r.size.x * 0.97), int(r.position.y + r.size.y / 2));
        EXPECT_TRUE(velk::testing::near(c, UIUtils::YELLOW, 0.15)) << lang;
    }
}
