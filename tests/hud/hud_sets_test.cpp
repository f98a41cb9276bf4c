// The run HUD's set bar and what follows a set switch (the equipment screen, the highlight),
// the multiplier tags under endergy gains, the enrage warning and the pickup toast, over the
// real run scene and rules.
#include <gtest/gtest.h>

#include "hud/hud_fixture.h"
#include "ui/pad_glyph.h"
#include "ui/ui_utils.h"

using namespace velk;
using velk::test::HudEnv;
using velk::test::TestMenu;

namespace {
// Yields an empty list when there is no bar. Buttons queued for deletion still hang in the tree
// until they are freed, so they are skipped; otherwise a rebuilt row would count twice. The
// pointers are borrowed from the tree, so fetch them again after anything that may rebuild the
// row.
std::vector<Button*> set_buttons(Hud& hud) {
    std::vector<Button*> out;
    if (Control* bar = hud._ingame_set_bar.get())
        for (auto& c : bar->children())
            if (auto* b = dynamic_cast<Button*>(c.get()); b && !b->is_queued_for_deletion())
                out.push_back(b);
    return out;
}
// The index of the one highlighted set button (yellow text and border), or -1.
int highlighted(Hud& hud) {
    // Besides an index or -1 this can return -2, when more than one button is lit. A comparison
    // with the expected index therefore also proves that the highlight is unique.
    int found = -1;
    std::vector<Button*> buttons = set_buttons(hud);
    for (size_t i = 0; i < buttons.size(); ++i) {
        // Both signs must agree: yellow text without the border, or a border without yellow text,
        // does not count as lit.
        const bool lit = buttons[i]->font_color == UIUtils::YELLOW &&
                         buttons[i]->style_normal.border_width[0] == 1;
        if (lit) {
            if (found >= 0) return -2;
            found = int(i);
        }
    }
    return found;
}
// The set fields have to be in the save before _init_sets runs, and all of it comes before the run
// is opened, because the HUD builds its bar from them.
void open_with_sets(HudEnv& env, int64_t max_sets) {
    env.save().sets_unlocked = true;
    env.save().max_sets = max_sets;
    env.save()._init_sets();
    env.open();
}
}  // namespace

TEST(HudSetBar, ButtonsGlyphAndHighlightFollowTheProfile) {
    struct Case {
        bool unlocked;
        int64_t max_sets, active;
        bool bar;
        size_t buttons;
        bool glyph;
    };
    // Unlocking decides whether the bar exists, even when the save allows two sets. The glyph
    // needs at least two sets, since with one there is nothing to switch to.
    const Case cases[] = {{false, 2, 0, false, 0, false},
                          {true, 1, 0, true, 1, false},
                          {true, 2, 0, true, 2, true},
                          {true, 3, 2, true, 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "unlocked " << c.unlocked << " sets " << c.max_sets);
        HudEnv env;
        env.save().sets_unlocked = c.unlocked;
        env.save().max_sets = c.max_sets;
        env.save()._init_sets();
        env.open();
        Hud& hud = env.hud();
        // The run starts on the first set; then the player picks one.
        if (c.active != 0) hud._on_ingame_set_pressed(c.active);
        EXPECT_EQ(hud._ingame_set_bar.valid(), c.bar);
        hud._build_ingame_set_buttons();  // without a bar: nothing, no crash
        // A frame lets the rebuilt row be laid out before its rectangles are read.
        env.step();
        std::vector<Button*> buttons = set_buttons(hud);
        ASSERT_EQ(buttons.size(), c.buttons);
        // The locked case ends here with its zero buttons checked; the lines below index into the
        // list.
        if (!c.bar) continue;
        EXPECT_EQ(highlighted(hud), int(c.active));
        EXPECT_EQ(buttons[0]->text, "SET 1");
        EXPECT_EQ(buttons.back()->text, "SET " + std::to_string(c.max_sets));
        EXPECT_EQ(buttons[0]->custom_minimum_size, (Vec2{70, 26}));
        const Control* first = nullptr;
        // Inside this loop c is a child control and hides the case of the same name; after the
        // loop c is the case again.
        for (Control* c : child_controls(hud._ingame_set_bar.get()))
            if (!c->is_queued_for_deletion()) {
                first = c;
                break;
            }
        ASSERT_NE(first, nullptr);
        // When present, the glyph must be the first child still alive, ahead of the buttons.
        EXPECT_EQ(dynamic_cast<const PadGlyph*>(first) != nullptr, c.glyph);
        // From here on a null first means that the row has no glyph to check.
        if (!c.glyph) first = nullptr;
        // The row sits 170 to 196 above the bottom edge, centred.
        const Rect r = buttons[0]->global_rect();
        // The bottom edge is at 960 - 170 = 790, and with buttons 26 high the top is at 764.
        EXPECT_NEAR(r.position.y + r.size.y, 960 - 170, 0.5);
        const Rect last = buttons.back()->global_rect();
        // The glyph shows only with a pad in hand; the visible row is centred either way.
        if (first) {
            EXPECT_FALSE(first->is_visible());
        }
        // The midpoint between the left edge of the first button and the right edge of the last
        // must be 270. A hidden glyph that still took up room would push the buttons off that
        // centre.
        EXPECT_NEAR((r.position.x + last.position.x + last.size.x) / 2, 270, 0.5);
    }
}

TEST(HudSetBar, APressSwitchesTheSetOnceAndASecondFingerReachesIt) {
    HudEnv env;
    open_with_sets(env, 3);
    Hud& hud = env.hud();
    env.step();
    ASSERT_EQ(highlighted(hud), 0);
    // The active set's button changes nothing.
    set_buttons(hud)[0]->press();
    EXPECT_EQ(env.save().active_set, 0);
    // The buttons are fetched anew for each press, so the test does not depend on whether a switch
    // rebuilds the row.
    set_buttons(hud)[2]->press();
    EXPECT_EQ(env.save().active_set, 2);
    EXPECT_EQ(highlighted(hud), 2);
    // A touch by a further finger, while the first steers.
    env.step();
    const Rect r = set_buttons(hud)[1]->global_rect();
    InputEvent touch;
    touch.type = InputEvent::Type::Touch;
    touch.pressed = true;
    // Fingers count from 0, so this is the second one.
    touch.finger = 1;
    touch.position = r.position + r.size * 0.5;
    // Goes through the input system by position instead of calling press(), so it also proves that
    // the button is found under the touch.
    env.input().dispatch(touch);
    EXPECT_EQ(env.save().active_set, 1);
    EXPECT_EQ(highlighted(hud), 1);
}

TEST(HudSetBar, TheEquipmentScreenFollowsASwitchAndTheBarFollowsTheScreen) {
    HudEnv env;
    open_with_sets(env, 2);
    // Replaces the menus with test doubles, which must happen before the screen is first opened;
    // the cast to TestMenu below relies on it.
    env.with_test_menus();
    Hud& hud = env.hud();
    hud._nav_toggle_entity();
    OverlayMenu* first = hud.character_screen().get();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->show_quit_button);
    // The open screen holds the run. The pause must survive the swap of screens below and end only
    // when the screen is closed.
    EXPECT_TRUE(env.tree.is_paused());
    // The pad's next-set action while the screen is open: a new screen on the new set.
    hud._on_ingame_set_pressed(1);
    env.step();
    OverlayMenu* second = hud.character_screen().get();
    ASSERT_NE(second, nullptr);
    // The first screen may already be freed, so only its address is compared and it is not
    // dereferenced again.
    EXPECT_NE(second, first);
    // The count belongs to the new instance: it was opened exactly once during the swap.
    EXPECT_EQ(static_cast<TestMenu*>(second)->opened, 1);
    EXPECT_EQ(hud._get_active_menu(), MENU_ENTITY);
    EXPECT_TRUE(env.tree.is_paused());
    EXPECT_EQ(highlighted(hud), 1);
    // A set chosen on the screen itself.
    env.gm().switch_equipment_set(0);
    // The rules were switched first and the signal follows, so the HUD only has to bring its
    // highlight into line with the active set.
    second->set_changed.emit(0);
    EXPECT_EQ(highlighted(hud), 0);
    // Its return button closes it through the routing and lets the run go on.
    second->closed.emit();
    env.step();
    // The handle turns invalid once the closed screen is gone, which is checked after a frame has
    // passed.
    EXPECT_FALSE(hud.character_screen().valid());
    EXPECT_FALSE(env.tree.is_paused());
}

TEST(HudSetBar, FromTheEndScreenTheEquipmentScreenHasNoQuitButton) {
    HudEnv env;
    open_with_sets(env, 2);
    env.with_test_menus();
    Hud& hud = env.hud();
    // The end screen must be up before the equipment screen is built, because the quit button is
    // decided by that state.
    hud.show_game_over();
    hud._build_character_screen();
    ASSERT_TRUE(hud.character_screen().valid());
    EXPECT_FALSE(hud.character_screen()->show_quit_button);
}

TEST(HudMultiplierTags, RealityHellAndMetacoinTagsInOrder) {
    struct Case {
        int64_t simulations, hell, flux_level;
        std::vector<std::string> tags;
    };
    // In these rows each completed simulation doubles the reality factor (1 gives x2, 2 gives x4),
    // hell adds a half per level (1 gives x1.5, 3 gives x2.5), and flux doubles per level. A
    // factor of one gets no tag, and a whole number is written without decimals.
    const std::vector<Case> cases = {
        {0, 0, 0, {}},
        {2, 2, 0, {"Reality x4", "Hell x2"}},
        {0, 1, 0, {"Hell x1.5"}},
        {0, 3, 0, {"Hell x2.5"}},
        {1, 0, 2, {"Reality x2", "\u25C8 x4"}},
        {0, 0, 1, {"\u25C8 x2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.simulations << " sims, hell " << c.hell << ", flux " << c.flux_level);
        HudEnv env;
        env.save().simulations_completed = c.simulations;
        env.save().hell_level = c.hell;
        // Keeps the highest unlocked hell far above the levels tested, which are at most 3. The
        // page tag test below sets the two equal instead.
        env.save().hell_max_unlocked = std::max<int64_t>(c.hell, 20);
        // Level 0 leaves the key out altogether, so those rows also cover an upgrade that was
        // never bought.
        if (c.flux_level > 0) env.save().metacoin_upgrades["endergy_flux"] = c.flux_level;
        env.open();
        Hud& hud = env.hud();
        // The list is checked by itself first, then again as labels, so a failure shows whether
        // the text or the row is wrong.
        EXPECT_EQ(hud._endergy_mult_tags(), c.tags);
        // The row under an endergy notice: the tags shown, the row hidden without one.
        hud._show_endergy_popup(1234);
        ASSERT_EQ(hud.loot_popups.size(), 1u);
        const auto* row =
            dynamic_cast<const Control*>(hud.loot_popups[0]->find_child("EndergyMultTags", true));
        // The row exists even without tags; it is hidden, not left out.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->is_visible(), !c.tags.empty());
        // Row and labels must both ignore the mouse, or a notice over the playfield could swallow
        // input meant for what lies beneath it.
        EXPECT_EQ(row->mouse_filter, MouseFilter::Ignore);
        std::vector<const Label*> shown;
        // Only visible labels are counted, so the row may hold spare hidden ones.
        for (size_t i = 0; i < row->child_count(); ++i)
            if (const auto* l = dynamic_cast<const Label*>(row->child(i)); l && l->is_visible())
                shown.push_back(l);
        ASSERT_EQ(shown.size(), c.tags.size());
        for (size_t i = 0; i < c.tags.size(); ++i) {
            const Label* l = shown[i];
            EXPECT_EQ(l->mouse_filter, MouseFilter::Ignore);
            EXPECT_EQ(l->text, c.tags[i]);
            EXPECT_EQ(l->font_size, 10);
            EXPECT_EQ(l->font_color, UIUtils::YELLOW);
            EXPECT_EQ(l->outline_size, 2);
        }
    }
}

TEST(HudMultiplierTags, TheMetacoinPageTagInTheLastHells) {
    HudEnv env;
    env.save().hell_level = 5;
    env.save().hell_max_unlocked = 5;
    env.save().metacoin_upgrades["endergy_gain"] = 3;
    env.open();
    Hud& hud = env.hud();
    // The tag depends on a positive bonus, so this stops the test early if the setup no longer
    // yields one.
    ASSERT_GT(env.gm().get_metacoin_endergy_gain_bonus(), 0);
    // Level 5 gives 1 + 5 * 0.5 = 3.5, and the page tag comes after the hell tag.
    const std::vector<std::string> want = {"Hell x3.5", "\u25C8 +1% page"};
    EXPECT_EQ(hud._endergy_mult_tags(), want);
}

TEST(HudEnrageWarning, OneWarningAtMostAndHidingWithoutOneIsHarmless) {
    HudEnv env;
    env.open();
    Hud& hud = env.hud();
    // Hiding before anything was shown must leave the handle invalid and not fail.
    hud.hide_enrage_warning();
    EXPECT_FALSE(hud.enrage_label.valid());
    hud.show_enrage_warning();
    Label* first = hud.enrage_label.get();
    ASSERT_NE(first, nullptr);
    hud.show_enrage_warning();
    EXPECT_EQ(hud.enrage_label.get(), first);
    // Counts by name among the children, because a second label left in the tree would not be
    // noticed through the handle alone.
    int shown = 0;
    for (auto& c : hud.base_control->children())
        if (c->name() == "EnrageLabel" && !c->is_queued_for_deletion()) ++shown;
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(first->text, "The world rejects your presence");
    EXPECT_EQ(first->font_size, 20);
    env.step();
    const Rect r = first->global_rect();
    // The place is measured from the middle of a screen 960 high: the label spans 360 to 390, that
    // is 120 to 90 above the centre at 480.
    EXPECT_NEAR(r.position.y, 480 - 120, 0.5);
    EXPECT_NEAR(r.position.y + r.size.y, 480 - 90, 0.5);
    EXPECT_TRUE(hud.enrage_warning_shown());
    hud.hide_enrage_warning();
    env.step();
    EXPECT_FALSE(hud.enrage_label.valid());
    EXPECT_FALSE(hud.enrage_warning_shown());
}

TEST(HudPickupToast, TheLatestTextStaysTwoAndAHalfSecondsAfterTheLastCall) {
    struct Step {
        double at;          // seconds since the first pickup
        const char* text;   // a pickup at this moment, or null: just look
        const char* shown;  // the toast then, or null for none
    };
    // The second pickup at 1.0 s restarts the time, so the toast ends at 1.0 + 2.5 = 3.5 s. The
    // looks at 3.4 and 3.6 s enclose that moment.
    const Step steps[] = {{0.0, "+5% DMG", "+5% DMG"},
                          {1.0, "+3% CRIT", "+3% CRIT"},
                          {2.6, nullptr, "+3% CRIT"},  // past the first call's 2.5 s
                          {3.4, nullptr, "+3% CRIT"},
                          {3.6, nullptr, nullptr}};
    // Runs the same steps with the tree paused, since the toast must time out then as well.
    for (bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "running");
        HudEnv env;
        env.open();
        Hud& hud = env.hud();
        env.tree.set_paused(paused);
        int frame = 0;
        for (const Step& s : steps) {
            // Turns seconds into a frame number at 60 frames a second, rounded to the nearest: 2.6
            // s is frame 156 and 3.6 s is frame 216. Without the added half, a product just under
            // a whole number would lose a frame.
            const int target = int(s.at * 60 + 0.5);
            // Steps only the difference from the last look, so the times in the table stay
            // absolute; the first step advances no frames.
            env.step(target - frame);
            frame = target;
            if (s.text) hud.show_pickup_bonus(s.text);
            if (s.shown) {
                ASSERT_TRUE(hud.toast_label.valid()) << s.at;
                EXPECT_EQ(hud.toast_label->text, s.shown) << s.at;
                EXPECT_EQ(hud.pickup_toast(), s.shown) << s.at;
            } else {
                // The handle and the text accessor must agree that the toast has gone.
                EXPECT_FALSE(hud.toast_label.valid()) << s.at;
                EXPECT_EQ(hud.pickup_toast(), "") << s.at;
            }
        }
    }
}

TEST(HudPickupToast, AMetacoinGainIsAnnouncedInTheToast) {
    HudEnv env;
    env.open();
    Hud& hud = env.hud();
    // Emitted on the game manager, so the HUD's own connection to the signal is tested, not a
    // direct call to the toast.
    env.gm().metacoins_gained.emit(12);
    ASSERT_TRUE(hud.toast_label.valid());
    EXPECT_EQ(hud.toast_label->text, "+12 \u25C8");
    EXPECT_EQ(hud.toast_label->font_size, 35);
    EXPECT_EQ(hud.toast_label->outline_size, 6);
}

namespace {
// The children of the HUD's layer named `name` that show.
std::vector<Label*> shown_labels(Hud& hud, const char* name) {
    // Unlike the handles, this looks at what is really in the layer, so a label kept hidden for
    // later use is left out and a duplicate is found.
    std::vector<Label*> out;
    for (auto& c : hud.base_control->children())
        if (auto* l = dynamic_cast<Label*>(c.get());
            l && l->name() == name && l->is_visible() && !l->is_queued_for_deletion())
            out.push_back(l);
    return out;
}
// On top means being the last child, as later siblings are drawn over earlier ones: of 8 children
// it must have index 7. A null node gives false.
bool on_top(Hud& hud, const Node* n) {
    return n && n->index_in_parent() + 1 == hud.base_control->child_count();
}
}  // namespace

// The warning and the toast are kept between uses: shown again, each must look as it did the
// first time, and stand over what the HUD added meanwhile, as a label made then would.
TEST(HudEnrageWarning, ShownAgainItIsTheSameWarningInTheSamePlaceOnTop) {
    HudEnv env;
    env.open();
    Hud& hud = env.hud();
    EXPECT_TRUE(shown_labels(hud, "EnrageLabel").empty()) << "made ahead, but hidden";
    hud.show_enrage_warning();
    env.step();
    ASSERT_TRUE(hud.enrage_label.valid());
    // Copied as a value, so it still holds the first position after the label has been hidden and
    // shown again.
    const Rect first = hud.enrage_label->global_rect();
    hud.hide_enrage_warning();
    env.step();
    EXPECT_TRUE(shown_labels(hud, "EnrageLabel").empty());
    // Added while the warning is hidden, this label becomes the last child. The warning must move
    // past it when shown, or the on_top check fails.
    hud.base_control->add<Label>("meanwhile", "Later");
    hud.show_enrage_warning();
    env.step();
    const std::vector<Label*> shown = shown_labels(hud, "EnrageLabel");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], hud.enrage_label.get());
    EXPECT_EQ(shown[0]->text, "The world rejects your presence");
    EXPECT_EQ(shown[0]->font_size, 20);
    // Compared exactly, without a tolerance: a reused label must not drift or keep a changed size.
    EXPECT_EQ(shown[0]->global_rect(), first);
    EXPECT_TRUE(on_top(hud, shown[0]));
    EXPECT_TRUE(hud.enrage_warning_shown());
}

TEST(HudPickupToast, AToastAfterTheLastOneWentShowsItsTextForTwoAndAHalfSeconds) {
    HudEnv env;
    env.open();
    Hud& hud = env.hud();
    EXPECT_TRUE(shown_labels(hud, "PickupToast").empty()) << "made ahead, but hidden";
    // Longer than the second text, so anything left over from it would show in the reused label.
    hud.show_pickup_bonus("+5% DMG, a longer first text");
    // 180 frames are three seconds, safely past the 2.5 s for which a toast stays.
    env.step(3 * 60);
    EXPECT_FALSE(hud.toast_label.valid());
    EXPECT_TRUE(shown_labels(hud, "PickupToast").empty());
    hud.base_control->add<Label>("meanwhile", "Later");
    hud.show_pickup_bonus("+3% CRIT");
    // The first pass steps no frames and looks straight after the call. The second looks 140
    // frames later, at about 2.33 s.
    for (int frames : {0, 140}) {  // at once, and just before 2.5 s
        env.step(frames);
        const std::vector<Label*> shown = shown_labels(hud, "PickupToast");
        ASSERT_EQ(shown.size(), 1u) << frames;
        EXPECT_EQ(shown[0], hud.toast_label.get());
        EXPECT_EQ(shown[0]->text, "+3% CRIT");
        EXPECT_EQ(shown[0]->font_size, 35);
        EXPECT_EQ(shown[0]->outline_size, 6);
        EXPECT_TRUE(on_top(hud, shown[0]));
    }
    // Brings the total to 160 frames, about 2.67 s, so the reused toast must have timed out by its
    // own call and not by the earlier one.
    env.step(20);
    EXPECT_FALSE(hud.toast_label.valid());
    EXPECT_TRUE(shown_labels(hud, "PickupToast").empty());
    EXPECT_EQ(hud.pickup_toast(), "");
}
