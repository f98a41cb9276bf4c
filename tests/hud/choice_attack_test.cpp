// The starting-attack choice screen over a real run: the pause and the short input blocker, the
// reroll by button, second finger and pad, a single pick with its delayed close, and its picture.
#include <gtest/gtest.h>

#include "hud/attack_choice_screen.h"
#include "hud/attack_slots.h"
#include "hud/hud_fixture.h"
#include "rules/attack_catalogue.h"
#include "ui/ui_utils.h"

using namespace velk;
using velk::test::HudEnv;

namespace {

// A run stopped at its first attack choice. With rerolls above zero the first screen is closed and
// the same offer is opened again, so the tests always start on a fresh choice.
struct ChoiceRun : HudEnv {
    explicit ChoiceRun(int64_t rerolls = 0) {
        stand_in_picks = false;
        save().selection_sounds_enabled = true;
        open();
        // Keeps the player alive in the tests that let the run go on.
        gm().player_invincible = true;
        // The run asks for the first attack at the end of the first frame.
        if (!hud().attack_choice_overlay().valid()) step();
        if (rerolls > 0) {
            // The run's rerolls are set at its start: open the same offer again with them.
            gm().rerolls_remaining = rerolls;
            // A copy, because the list belongs to the screen that the next line closes.
            const std::vector<std::string> offered = screen()->offered;
            screen()->close();
            show_attack_choice(hud(), offered);
        }
    }
    // Gives the screen open at the moment, or null. A reroll puts another screen in its place, so
    // ask again after each one instead of keeping the pointer.
    AttackChoiceScreen* screen() { return static_cast<AttackChoiceScreen*>(hud().attack_choice_overlay().get()); }
    // The layout is brought up to date first; otherwise a newly opened screen could report old
    // positions and the tap would miss.
    Vec2 centre_of(Control* c) {
        gui().layout();
        const Rect r = c->global_rect();
        return r.position + r.size * 0.5;
    }
    // Press and release at one point with no step between them. Finger 0 acts as the main pointer,
    // while other fingers follow the rules tested further down.
    void tap(Vec2 p, int finger = 0) {
        input().dispatch(InputEvent::touch(finger, p, true));
        input().dispatch(InputEvent::touch(finger, p, false));
    }
    // Cards are stored by attack id, so the offer's order gives the index. A wrong index throws
    // instead of returning null.
    Control* card(size_t i) { return screen()->cards.at(screen()->offered.at(i)).get(); }
};

}  // namespace

TEST(AttackChoice, OpensPausedWithOneCardPerOfferedAttack) {
    ChoiceRun env;
    AttackChoiceScreen* s = env.screen();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(env.tree.is_paused());
    EXPECT_EQ(s->offered.size(), size_t(3));
    EXPECT_EQ(s->cards.size(), s->offered.size());
    for (const std::string& id : s->offered) {
        // Attacks that may not start a run are never offered here.
        for (std::string_view excluded : FIRST_CHOICE_EXCLUDED) EXPECT_NE(id, excluded);
        EXPECT_NE(find_attack(id), nullptr) << id;
    }
    EXPECT_EQ(s->get_meta("pad_vertical_bias", 0.0).get<double>(), 2.5);
    // No rerolls: neither button nor action.
    EXPECT_FALSE(s->reroll_button.valid());
    EXPECT_FALSE(static_cast<bool>(s->reroll));
    // With no reroll action the pad's button changes nothing: the same screen is still open
    // afterwards.
    env.input().dispatch(InputEvent::pad_button_event(0, PadButton::X, true));
    EXPECT_EQ(env.screen(), s);
}

TEST(AttackChoice, TheNextRunsChoiceShowsEmptySlotsNotThePreviousRunsAttacks) {
    ChoiceRun env;
    // Gives the first run two attacks, which would show up in the slots if anything were carried
    // over.
    env.gm().unlock_attack(env.screen()->offered.at(0));
    env.gm().unlock_attack(env.screen()->offered.at(1));
    env.step(2);
    // The next run, as the hub starts it.
    env.open();
    if (!env.hud().attack_choice_overlay().valid()) env.step();
    ASSERT_NE(env.screen(), nullptr);
    HBoxContainer* slots = env.hud()._attack_slots_container;
    ASSERT_NE(slots, nullptr);
    // Without at least one slot the loop below would pass without checking anything.
    ASSERT_GT(slots->child_count(), 0u);
    for (size_t i = 0; i < slots->child_count(); ++i)
        EXPECT_FALSE(!static_cast<const AttackSlot*>(slots->child(i))->attack_id.empty()) << i;
}

TEST(AttackChoice, DescriptionCarriesTheDamageShareOnlyAboveZero) {
    struct Case {
        double pct;
        const char* want;
    };
    // Zero and negative shares leave the text alone, and a fraction is rounded to a whole percent,
    // so 87.5 reads 88.
    const Case cases[] = {{0, "Hits"}, {-3, "Hits"}, {120, "Hits (120% Dmg)"}, {87.5, "Hits (88% Dmg)"}};
    for (const Case& c : cases) EXPECT_EQ(attack_card_desc("Hits", c.pct), c.want) << c.pct;
}

TEST(AttackChoice, ATapInTheFirstFifthOfASecondPicksNothing) {
    ChoiceRun env;
    const size_t owned = env.gm().unlocked_attacks.size();
    // Taps at once after the opening, while the blocker still holds. The second tap comes after
    // 0.25 s, past the 0.2 s limit, and picks.
    env.tap(env.centre_of(env.card(0)));
    env.step();
    EXPECT_EQ(env.gm().unlocked_attacks.size(), owned);
    EXPECT_TRUE(env.hud().attack_choice_overlay().valid());
    env.run_for(0.25);
    // Copied before the tap, since the pick closes the screen that owns the list.
    const std::string want = env.screen()->offered.at(1);
    env.tap(env.centre_of(env.card(1)));
    ASSERT_EQ(env.gm().unlocked_attacks.size(), owned + 1);
    EXPECT_EQ(env.gm().unlocked_attacks.back(), want);
}

TEST(AttackChoice, TwoQuickPicksUnlockOnlyTheFirstAndTheRunGoesOnAfterTheDelay) {
    ChoiceRun env;
    // Gets past the opening blocker, so that only the first pick can be what stops the second one.
    env.run_for(0.25);
    int chosen = 0;
    Lifetime life;
    env.gm().attack_chosen.connect(life, [&] { ++chosen; });
    // Watches the screen without keeping it alive, so valid() tells when it is really gone.
    NodeRef<Control> old(env.screen());
    const std::string first = env.screen()->offered.at(0);
    env.tap(env.centre_of(env.card(0)));
    // The screen is still there during its flash, so this tap does reach it and has to be refused.
    env.tap(env.centre_of(env.card(2)));
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(env.gm().unlocked_attacks.back(), first);
    EXPECT_TRUE(env.tree.is_paused());
    env.step(3);  // 0.05 s: the flash still plays
    EXPECT_TRUE(old.valid());
    // Nine steps in all, about 0.15 s at 60 steps a second, by which time the delayed close is
    // done.
    env.step(6);
    EXPECT_FALSE(old.valid());
    EXPECT_FALSE(env.hud().attack_choice_overlay().valid());
    // No other screen keeps the pause.
    EXPECT_EQ(env.tree.is_paused(), env.hud()._should_stay_paused());
}

TEST(AttackChoice, ASecondOfferWhileOpenIsDropped) {
    ChoiceRun env;
    AttackChoiceScreen* s = env.screen();
    // A single attack is offered, so a replaced screen would show in the count of three as well as
    // in the pointer.
    env.gm().attack_choice_needed.emit({"projectile"});
    EXPECT_EQ(env.screen(), s);
    EXPECT_EQ(s->offered.size(), size_t(3));
}

TEST(AttackChoice, RerollByButtonSecondFingerAndPadEachSpendOne) {
    ChoiceRun env(3);
    ASSERT_TRUE(env.screen()->reroll_button.valid());
    EXPECT_EQ(env.screen()->reroll_button->text, "Reroll (3)");
    env.run_for(0.25);
    // The button.
    NodeRef<Control> first(env.screen());
    // The count drops and the new screen opens within the tap itself, while the old one is freed
    // only by the next step. The game must stay paused across the exchange.
    env.tap(env.centre_of(env.screen()->reroll_button.get()));
    EXPECT_EQ(env.gm().rerolls_remaining, 2);
    ASSERT_NE(env.screen(), nullptr);
    EXPECT_NE(static_cast<Control*>(env.screen()), first.get());
    EXPECT_TRUE(env.tree.is_paused());
    EXPECT_EQ(env.screen()->reroll_button->text, "Reroll (2)");
    env.step();
    EXPECT_FALSE(first.valid());
    // Each new screen starts its own blocker, so the wait is needed again after every reroll.
    env.run_for(0.25);
    // A second finger on it fires on the press.
    env.input().dispatch(InputEvent::touch(1, env.centre_of(env.screen()->reroll_button.get()), true));
    EXPECT_EQ(env.gm().rerolls_remaining, 1);
    env.input().dispatch(InputEvent::touch(1, {0, 0}, false));
    env.run_for(0.25);
    // The pad's reroll action.
    env.input().dispatch(InputEvent::pad_button_event(0, PadButton::X, true));
    env.input().dispatch(InputEvent::pad_button_event(0, PadButton::X, false));
    // The last reroll is spent: the choice stays open, but the new screen has no button any more.
    EXPECT_EQ(env.gm().rerolls_remaining, 0);
    ASSERT_NE(env.screen(), nullptr);
    EXPECT_FALSE(env.screen()->reroll_button.valid());
    EXPECT_TRUE(env.tree.is_paused());
    // A second finger on a card is no pick.
    env.run_for(0.25);
    // The wait above rules out the blocker, so only the finger's number can be why nothing is
    // picked. Rerolling accepts a second finger, picking does not.
    const size_t owned = env.gm().unlocked_attacks.size();
    env.input().dispatch(InputEvent::touch(1, env.centre_of(env.card(0)), true));
    EXPECT_EQ(env.gm().unlocked_attacks.size(), owned);
}

TEST(AttackChoice, TheKeyboardPicksTheFocusedCard) {
    ChoiceRun env;
    env.run_for(0.25);
    const std::string want = env.screen()->offered.at(0);
    Control* b = static_cast<Control*>(env.card(0)->get_node("CardButton"));
    ASSERT_NE(b, nullptr);
    // The first card has the focus from the start, so Return works without any move before it.
    EXPECT_TRUE(b->has_focus());
    env.input().dispatch(InputEvent::key_event(keys::RETURN, true));
    env.input().dispatch(InputEvent::key_event(keys::RETURN, false));
    ASSERT_FALSE(env.gm().unlocked_attacks.empty());
    EXPECT_EQ(env.gm().unlocked_attacks.back(), want);
}

TEST(AttackChoiceScreenshot, ThreeCardsAndTheReroll) {
    ChoiceRun env(2);
    env.run_for(0.8);  // the entrance and the opening burst are over
    const std::string path = std::string(VELK_SOURCE_DIR) + "/docs/choice-attack.png";
    PixelImage img = env.shot(path);
    ASSERT_FALSE(img.empty());
    env.gui().layout();
    // The dimmed field outside the column, the card's dark body and the title's yellow.
    const Rect card = env.card(0)->global_rect();
    // Sampled near the lower right corner, 20 in and 10 up. Layout positions are used directly as
    // pixels, so the picture has to be taken at one pixel per unit.
    const Color body = img.at(int(card.position.x + card.size.x - 20), int(card.position.y + card.size.y - 10));
    EXPECT_LT(body.r, 0.2);
    EXPECT_LT(img.at(8, img.height / 2).r, 0.35);
    auto* title = static_cast<Control*>(env.screen()->get_node("Band/Column/Title"));
    ASSERT_NE(title, nullptr);
    const Rect tr = title->global_rect();
    // The letters cover only part of the title's rectangle, so it is searched until one pixel is
    // yellow enough; a single fixed point could fall between two letters.
    bool yellow = false;
    for (int x = int(tr.position.x); x < int(tr.position.x + tr.size.x) && !yellow; ++x)
        for (int y = int(tr.position.y); y < int(tr.position.y + tr.size.y) && !yellow; ++y) {
            const Color c = img.at(x, y);
            yellow = c.r > 0.9 && c.g > 0.7 && c.b < 0.4;
        }
    EXPECT_TRUE(yellow);
}
