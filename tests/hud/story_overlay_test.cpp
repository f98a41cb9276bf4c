// The storyteller's dialogue over a real run and HUD: the entry sequences of the meetings and
// of the final dialogue, the advance rules (cooldown, taps, keys, pad), the extra panels, the
// waiting time's faults, the completion calls, and the certificate's picture in docs/.

#include "hud/story_overlay.h"

#include <gtest/gtest.h>

#include "hud/hud_fixture.h"
#include "hud/stand_in_screens.h"
#include "rules/meta_rules.h"
#include "run/player.h"
#include "text/text_fill.h"
#include "text/tr.h"
#include "ui/ui_utils.h"

using namespace velk;
using velk::test::HudEnv;

namespace {

// Storing this in `dev_steam_key` is what adds the key step to the final dialogue. The copy and
// log checks look for exactly this text.
constexpr const char* KEY = "QX7K-22LM-90ZZ";

// Holds one opened run with its HUD. A test starts a dialogue by emitting a request signal on
// `gm()`, waits with `open_wait()`, then alternates `past_cooldown()` and `tap()` to move one step
// at a time.
struct StoryRun {
    HudEnv env;
    StoryRun() {
        env.open();
        // The run keeps going during the opening delay, and a death in that time cancels the
        // dialogue, so the player must not be able to die by chance.
        env.gm().player_invincible = true;
        env.scene().player()->shooting_enabled = false;
    }
    Hud& hud() { return env.hud(); }
    StoryDialogue& story() { return env.hud().story(); }
    Storyteller& teller() { return env.services->get<MetaRules>().meta().storyteller; }
    std::string t(const std::string& key) { return env.services->get<Tr>().t(key); }
    // Waits out the opening delay and the first advance's cooldown.
    void open_wait() { env.run_for(StoryDialogue::OPEN_DELAY + 0.05); }
    // Slightly more than the half second required between two advances. Without this wait a tap is
    // dropped, and loops that count taps would stop on an earlier step than they mean to.
    void past_cooldown() { env.run_for(0.55); }
    Vec2 centre() { return {270, 480}; }
    // The step after the tap lets the tree act on it before the test reads any state.
    void tap(Vec2 at) {
        env.tap(at);
        env.step();
    }
    // What the overlay shows now: the line and the name of the extra element.
    std::pair<std::string, std::string> shown() {
        // Both handles are checked first because the overlay may already be gone and most steps
        // have no extra element. The certificate is the reverse case: its line is empty and only
        // the extra has a name.
        StoryDialogue& s = story();
        return {s._story_line_lbl.valid() ? s._story_line_lbl->text : "<closed>",
                s._story_extra.valid() ? s._story_extra->name() : ""};
    }
    // Taps through the dialogue to its end, collecting every step.
    std::vector<std::pair<std::string, std::string>> walk() {
        std::vector<std::pair<std::string, std::string>> steps;
        // The limit of 40 turns a dialogue that does not close into a failed comparison instead of
        // an endless loop.
        for (int guard = 0; guard < 40 && hud().story_overlay().valid(); ++guard) {
            // Recorded before the tap, so the tap that closes the overlay adds no step of its own.
            steps.push_back(shown());
            past_cooldown();
            tap({270, 60});  // on the line band, clear of every panel
        }
        return steps;
    }
};

// Builds the expected steps that have a line but no extra element. Both ends are included:
// "STORY_FIN_" from 1 to 10 gives ten pairs.
std::vector<std::pair<std::string, std::string>> lines_of(StoryRun& r, const std::string& prefix,
                                                          int from, int to) {
    std::vector<std::pair<std::string, std::string>> out;
    for (int i = from; i <= to; ++i) out.emplace_back(r.t(prefix + std::to_string(i)), "");
    return out;
}

}  // namespace

TEST(StoryOverlay, EntrySequencesOfTheMeetingsAndTheFinalDialogue) {
    struct Case {
        int64_t hell;  // -1: the final dialogue
        bool key;
    };
    // Hells 12 and 16 bring an extra element on their last step, and the final dialogue is run
    // without and with a stored key because its length depends on it.
    const Case cases[] = {{6, false},  {12, false}, {13, false}, {16, false},
                          {20, false}, {-1, false}, {-1, true}};
    for (const Case& c : cases) {
        StoryRun r;
        if (c.key) r.env.save().dev_steam_key = KEY;
        std::vector<std::pair<std::string, std::string>> expected;
        if (c.hell > 0) {
            const int n = static_cast<int>(storyteller_line_count(c.hell));
            expected =
                lines_of(r, "STORY_H" + std::to_string(c.hell) + "_", 1, c.hell == 16 ? 1 : n);
            if (c.hell == 12) expected.emplace_back(r.t("STORY_H12_7"), "GiftPanel");
            if (c.hell == 16) expected.emplace_back(r.t("STORY_H16_2"), "WishLayer");
            r.env.gm().storyteller_dialogue_requested.emit(c.hell);
        } else {
            expected = lines_of(r, "STORY_FIN_", 1, 10);
            if (c.key) expected.emplace_back(r.t("STORY_FIN_11"), "KeyPanel");
            expected.emplace_back(r.t("STORY_FIN_13"), "");
            expected.emplace_back("", "Certificate");
            r.env.gm().storyteller_final_dialogue_requested.emit();
        }
        EXPECT_FALSE(r.hud().story_overlay().valid());
        EXPECT_FALSE(r.env.tree.is_paused()) << "the run goes on during the wait";
        r.open_wait();
        ASSERT_TRUE(r.hud().story_overlay().valid()) << c.hell;
        EXPECT_TRUE(r.env.tree.is_paused());
        // The tree's pause flag alone is not enough: the HUD's own rule must also count the
        // overlay as a reason to stay paused, or closing another screen could let the run go on
        // beneath it.
        EXPECT_TRUE(r.hud()._should_stay_paused());
        EXPECT_EQ(r.walk(), expected) << "hell " << c.hell << (c.key ? " with a key" : "");
        EXPECT_FALSE(r.hud().story_overlay().valid());
        EXPECT_FALSE(r.env.tree.is_paused());
        if (c.hell > 0) {
            // The meeting is recorded by the time the dialogue has closed. The final dialogue has
            // no hell to record and leaves its seen flag and finish date in the save instead.
            const auto met = r.teller().get_storyteller_hells_met();
            EXPECT_NE(std::find(met.begin(), met.end(), c.hell), met.end()) << c.hell;
        } else {
            EXPECT_TRUE(r.env.save().dev_final_dialogue_seen);
            EXPECT_FALSE(r.env.save().dev_finish_date.empty());
        }
    }
}

TEST(StoryOverlay, AHellWithoutLinesCompletesAtOnce) {
    StoryRun r;
    r.env.gm().storyteller_dialogue_requested.emit(7);
    // Checked straight after the request: with no lines to show, not even the opening delay is
    // started.
    EXPECT_FALSE(r.story().waiting());
    r.open_wait();
    EXPECT_FALSE(r.hud().story_overlay().valid());
    EXPECT_FALSE(r.env.tree.is_paused());
    const auto met = r.teller().get_storyteller_hells_met();
    // The hell still counts as met, so having no lines does not leave its meeting due.
    EXPECT_NE(std::find(met.begin(), met.end(), 7), met.end());
}

TEST(StoryOverlay, AdvancesNeedHalfASecondBetweenThem) {
    // Seconds since the overlay appeared at each tap, and the entry index after it.
    struct Tap {
        double at;
        int64_t index;
    };
    // The first cooldown counts from the opening, so 0.45 is refused and 0.55 accepted. A refused
    // tap does not restart it: 1.1 comes only 0.25 s after the refused 0.85 but 0.55 s after the
    // last advance, and so it counts.
    const std::vector<Tap> taps = {{0.1, 0}, {0.45, 0}, {0.55, 1}, {0.85, 1},
                                   {1.1, 2}, {1.15, 2}, {1.7, 3}};
    StoryRun r;
    r.env.gm().storyteller_dialogue_requested.emit(6);
    r.open_wait();
    ASSERT_TRUE(r.hud().story_overlay().valid());
    // Taken once before the first tap, so that all times in the table count from the same moment.
    const uint64_t opened = r.story()._story_last_click_ms;
    for (const Tap& t : taps) {
        while (r.env.services->clock().ticks_msec() < opened + uint64_t(t.at * 1000)) r.env.step();
        r.tap(r.centre());
        EXPECT_EQ(r.story()._story_line_idx, t.index) << "tap at " << t.at;
    }
}

TEST(StoryOverlay, KeysAndThePadAdvanceButNotARepeat) {
    struct Case {
        const char* what;
        InputEvent ev;
        bool advances;
    };
    // Each refused input has an accepted neighbour: the held Space against its first press, pad B
    // against A, the right button against the left. A held key must not run through the dialogue.
    const Case cases[] = {
        {"Space", InputEvent::key_event(keys::SPACE, true), true},
        {"Enter", InputEvent::key_event(keys::RETURN, true), true},
        {"keypad Enter", InputEvent::key_event(keys::KP_ENTER, true), true},
        {"Space repeat", InputEvent::key_event(keys::SPACE, true, 0, true), false},
        {"Escape", InputEvent::key_event(keys::ESCAPE, true), false},
        {"pad A", InputEvent::pad_button_event(0, PadButton::A, true), true},
        {"pad B", InputEvent::pad_button_event(0, PadButton::B, true), false},
        {"left click", InputEvent::mouse_button({270, 100}, true), true},
        {"right click", InputEvent::mouse_button({270, 100}, true, MouseButton::Right), false},
    };
    for (const Case& c : cases) {
        StoryRun r;
        r.env.gm().storyteller_dialogue_requested.emit(6);
        r.open_wait();
        // With the cooldown over, an input that does not advance was refused for its kind and not
        // for its timing.
        r.past_cooldown();
        r.env.input().dispatch(c.ev);
        r.env.step();
        EXPECT_EQ(r.story()._story_line_idx, c.advances ? 1 : 0) << c.what;
        EXPECT_TRUE(r.hud().story_overlay().valid()) << c.what;
    }
}

TEST(StoryOverlay, TapsOnPanelsAndButtons) {
    // Where the tap lands, as fractions of the screen, on which step, and whether it advances.
    struct Case {
        const char* what;
        int64_t hell;  // -1 final
        int taps_before;
        Vec2 at;
        bool advances;
    };
    // Steps count from 0, so with a key stored the final dialogue has its key panel at 10 and the
    // certificate at 12. The wishlist button's point works out as y = 0.44 x 960 + 26 = 448.4.
    const Case cases[] = {
        {"gift panel", 12, 6, {0.5, 0.62}, true},
        {"wishlist button", 16, 1, {0.5, 0.44 + 26.0 / 960.0}, false},
        {"beside the wishlist button", 16, 1, {0.5, 0.8}, true},
        {"key panel", -1, 10, {0.2, 0.66}, false},
        {"copy button", -1, 10, {0.5, 0.0}, false},
        {"certificate", -1, 12, {0.5, 0.5}, true},
    };
    for (const Case& c : cases) {
        StoryRun r;
        r.env.save().dev_steam_key = KEY;
        int links = 0, copies = 0;
        // Both hooks are replaced by counters. The comma expression counts the call and then
        // returns true, so the overlay takes the action as done.
        r.story().open_link = [&](const std::string&) { return ++links, true; };
        r.story().copy_text = [&](const std::string&) { return ++copies, true; };
        if (c.hell > 0)
            r.env.gm().storyteller_dialogue_requested.emit(c.hell);
        else
            r.env.gm().storyteller_final_dialogue_requested.emit();
        r.open_wait();
        for (int i = 0; i < c.taps_before; ++i) {
            r.past_cooldown();
            r.tap({270, 60});
        }
        // The panel must be standing before the tap, otherwise the tap would land on a plain step
        // and advance for another reason.
        ASSERT_TRUE(r.story()._story_extra.valid()) << c.what;
        const int64_t before = r.story()._story_line_idx;
        Vec2 at{540 * c.at.x, 960 * c.at.y};
        // This button's place comes from the layout, so the middle of its actual rectangle
        // replaces the point given in the table.
        if (std::string(c.what) == "copy button") {
            const Rect b = r.story().copy_button->global_rect();
            at = b.position + b.size * 0.5;
        }
        r.past_cooldown();
        r.tap(at);
        // The certificate is the last step, and the tap on it closes the overlay. The index still
        // goes from 12 to 13 and stays readable, because the dialogue object outlives the overlay.
        EXPECT_EQ(r.story()._story_line_idx, before + (c.advances ? 1 : 0)) << c.what;
        if (std::string(c.what) == "wishlist button") {
            EXPECT_EQ(links, 1);
        }
        if (std::string(c.what) == "copy button") {
            EXPECT_EQ(copies, 1);
        }
    }
}

TEST(StoryOverlay, AKeyArrivingDuringTheDialogueIsShownOnlyBeforeItsStep) {
    // Taps made before the claimed key is stored, and whether the key step then shows.
    struct Case {
        int taps_before_key;
        bool shown;
    };
    const Case cases[] = {{0, true}, {5, true}, {9, true}, {10, false}, {11, false}};
    for (const Case& c : cases) {
        StoryRun r;
        r.env.gm().storyteller_final_dialogue_requested.emit();
        r.open_wait();
        bool seen = false;
        // One more round than the 13 steps of the longest form, so the loop ends by the overlay
        // closing and not by its count.
        for (int i = 0; i < 14 && r.hud().story_overlay().valid(); ++i) {
            if (i == c.taps_before_key) r.env.save().dev_steam_key = KEY;
            // Read after the key is stored and before the tap, so a key that changed the step
            // already on screen would be noticed too.
            seen = seen || r.shown().second == "KeyPanel";
            r.past_cooldown();
            r.tap({270, 60});
        }
        EXPECT_EQ(seen, c.shown) << c.taps_before_key;
    }
}

TEST(StoryOverlay, TheKeyIsCopiedOnlyOnItsButtonAndNeverLogged) {
    StoryRun r;
    r.env.save().dev_steam_key = KEY;
    std::vector<std::string> copied;
    r.story().copy_text = [&](const std::string& s) {
        copied.push_back(s);
        return true;
    };
    r.env.gm().storyteller_final_dialogue_requested.emit();
    r.open_wait();
    // Ten taps pass the ten plain lines and leave the key step on screen.
    for (int i = 0; i < 10; ++i) {
        r.past_cooldown();
        r.tap({270, 60});
    }
    ASSERT_TRUE(r.story().copy_button.valid());
    // Showing the key must not touch the clipboard by itself.
    EXPECT_TRUE(copied.empty());
    EXPECT_EQ(r.story().key_label->text, KEY);
    // The second press comes when the button already reports success, and it must copy again all
    // the same.
    for (int i = 0; i < 2; ++i) {
        r.story().copy_button->press();
        r.env.step();
    }
    EXPECT_EQ(copied, (std::vector<std::string>{KEY, KEY}));
    EXPECT_EQ(r.story().copy_button->text, r.t("DPS_EXPORTED"));
    // The pad's X and the C key press the same button.
    r.env.input().dispatch(InputEvent::pad_button_event(0, PadButton::X, true));
    r.env.input().dispatch(InputEvent::key_event('c', true));
    // Two presses before and one each from the pad and the keyboard make four.
    EXPECT_EQ(copied.size(), 4u);
    // A failed copy does not claim success.
    r.story().copy_text = [](const std::string&) { return false; };
    // Walks from the key step to the end, so the log check that follows also covers the remaining
    // steps and the closing.
    r.walk();
    EXPECT_FALSE(r.env.capture->contains(KEY));
}

TEST(StoryOverlay, TheCopyButtonKeepsItsTextWhenTheClipboardFails) {
    StoryRun r;
    r.env.save().dev_steam_key = KEY;
    r.story().copy_text = [](const std::string&) { return false; };
    r.env.gm().storyteller_final_dialogue_requested.emit();
    r.open_wait();
    for (int i = 0; i < 10; ++i) {
        r.past_cooldown();
        r.tap({270, 60});
    }
    ASSERT_TRUE(r.story().copy_button.valid());
    r.story().copy_button->press();
    // The success text may appear only after `copy_text` returned true. After a failure the button
    // still offers the copy.
    EXPECT_EQ(r.story().copy_button->text, r.t("STEAM_COPY"));
    EXPECT_FALSE(r.env.capture->contains(KEY));
}

TEST(StoryOverlay, DuringTheWaitASecondRequestADeathOrAnEndScreenWin) {
    enum class During { SecondMeeting, SecondFinal, Death, EndScreen };
    struct Case {
        During what;
        bool opens;
    };
    const Case cases[] = {{During::SecondMeeting, true},
                          {During::SecondFinal, true},
                          {During::Death, false},
                          {During::EndScreen, false}};
    for (const Case& c : cases) {
        StoryRun r;
        r.env.gm().storyteller_dialogue_requested.emit(6);
        // Short enough to fall within the opening delay, so what follows happens while the
        // dialogue is still waiting.
        r.env.run_for(0.3);
        switch (c.what) {
            case During::SecondMeeting:
                r.env.gm().storyteller_dialogue_requested.emit(12);
                break;
            case During::SecondFinal:
                r.env.gm().storyteller_final_dialogue_requested.emit();
                break;
            case During::Death:
                r.env.gm().is_dead = true;
                break;
            case During::EndScreen:
                r.hud().show_game_over();
                break;
        }
        r.open_wait();
        EXPECT_EQ(r.hud().story_overlay().valid(), c.opens) << int(c.what);
        // The wait must be over in all four cases, whether it ended in an open overlay or was
        // dropped.
        EXPECT_EQ(r.hud().child_count() > 0 && r.story().waiting(), false);
        if (c.opens) {
            EXPECT_EQ(r.story()._story_hell, 6) << "the first request stays";
            EXPECT_FALSE(r.story()._story_is_final);
            // And while it is open a request is dropped as well.
            r.env.gm().storyteller_dialogue_requested.emit(12);
            // Longer than an accepted request needed to open, so a second overlay would have had
            // time to appear.
            r.env.run_for(1.0);
            EXPECT_EQ(r.story()._story_hell, 6);
            int overlays = 0;
            // Each comparison adds 0 or 1, which makes the sum the number of overlays under the
            // HUD.
            for (auto& ch : r.hud().children()) overlays += ch->name() == "StoryOverlay";
            EXPECT_EQ(overlays, 1);
        } else {
            const auto met = r.teller().get_storyteller_hells_met();
            // A dialogue dropped before it opened must not count as a meeting, or the player would
            // never get to see it.
            EXPECT_EQ(std::find(met.begin(), met.end(), 6), met.end()) << "the meeting stays due";
        }
    }
}

TEST(StoryOverlay, TheEndLetsTheRunGoOnOnlyByThePauseRule) {
    StoryRun r;
    r.env.gm().storyteller_dialogue_requested.emit(20);  // one line
    r.open_wait();
    ASSERT_TRUE(r.hud().story_overlay().valid());
    // Another pause keeper opened over the run meanwhile.
    test::push_tier_screen(r.hud());
    r.past_cooldown();
    // The meeting has one line, so this tap ends it.
    r.tap({270, 60});
    EXPECT_FALSE(r.hud().story_overlay().valid());
    // The tier screen still keeps the pause. Closing the dialogue has to ask the HUD's pause rule
    // and not simply resume the tree.
    EXPECT_TRUE(r.env.tree.is_paused());
}

TEST(StoryOverlay, TheGiftIsGivenOnceAndShownEitherWay) {
    for (bool owned_before : {false, true}) {
        StoryRun r;
        GameManager& gm = r.env.gm();
        // Giving the item beforehand sets up the second case, where the dialogue must not add
        // another one.
        if (owned_before) r.teller().grant_storyteller_item();
        ASSERT_EQ(gm.has_equipment("elem_storyteller"), owned_before);
        // Counted after that earlier grant, so the difference below comes from the dialogue alone.
        const size_t gained = gm.run_items_gained.size();
        gm.storyteller_dialogue_requested.emit(12);
        r.open_wait();
        for (int i = 0; i < 6; ++i) {
            r.past_cooldown();
            r.tap({270, 60});
        }
        ASSERT_TRUE(r.story()._story_extra.valid());
        EXPECT_EQ(r.story()._story_extra->name(), "GiftPanel");
        EXPECT_TRUE(gm.has_equipment("elem_storyteller"));
        EXPECT_EQ(gm.run_items_gained.size(), gained + (owned_before ? 0 : 1));
        // The panel names the item even when nothing new was given.
        EXPECT_NE(r.story()._story_extra->get_node("Centre/Column/Name"), nullptr);
    }
}

TEST(StoryOverlay, CertificateNameDateBuildAndHell) {
    struct Case {
        std::string name;
        std::string date, build;
        int64_t hell;
        std::string shown_name, finish;
    };
    const std::string version = GameManager::get_game_version();
    const std::vector<Case> cases = {
        {"", "", "", 0, "???", "2026-12-25 21:30:05\n" + std::string("Build ") + version},
        {"Z_No_Name", "2026-01-02 03:04:05", "0.0.9", 0, "???", "2026-01-02 03:04:05\nBuild 0.0.9"},
        {"Nova", "2026-01-02 03:04:05", "0.0.9", 13, "Nova",
         "2026-01-02 03:04:05\nBuild 0.0.9  \u00b7  Hell 13"},
        {"Nova", "", "", 4, "Nova", "2026-12-25 21:30:05\nBuild " + version + "  \u00b7  Hell IV"},
    };
    for (const Case& c : cases) {
        StoryRun r;
        // The cast is unchecked: it relies on the fixture's platform holding a `ManualClock`.
        auto& clock = static_cast<ManualClock&>(*r.env.platform.clock);
        // With no offset the local time equals UTC, so the expected text does not depend on the
        // machine's time zone.
        clock.set_utc_offset_minutes(0);
        clock.set_unix_time(1798234205.0);  // 2026-12-25 21:30:05 UTC
        SaveManager& save = r.env.save();
        save.player_name = c.name;
        save.dev_finish_date = c.date;
        save.dev_finish_build = c.build;
        save.dev_finish_snapshot = Json::object();
        if (c.hell > 0) save.dev_finish_snapshot["hell"] = c.hell;
        // Built directly, without playing the dialogue. The panel is owned here and never joins
        // the tree, so its labels are looked up by path from the panel itself.
        std::unique_ptr<Control> cert = r.story()._make_certificate_panel();
        auto text_of = [&](const char* name) {
            auto* l = dynamic_cast<Label*>(cert->get_node(std::string("Centre/Column/") + name));
            return l ? l->text : std::string("<none>");
        };
        EXPECT_EQ(text_of("CompletedBy"), fill(r.t("CERT_BODY"), {c.shown_name})) << c.name;
        EXPECT_EQ(text_of("Finish"), c.finish) << c.name;
        EXPECT_EQ(text_of("GameName"), "VELK!");
    }
}

TEST(StoryOverlayScreenshot, TheCertificate) {
    StoryRun r;
    SaveManager& save = r.env.save();
    save.player_name = "Nova";
    save.dev_finish_date = "2026-12-25 21:30:00";
    save.dev_finish_build = "0.1.0";
    // The key step makes the certificate step 12, which is what the twelve taps below count on.
    // Without a key the twelfth tap would close it.
    save.dev_steam_key = KEY;
    save.dev_finish_snapshot = Json::object();
    save.dev_finish_snapshot["hell"] = 20;
    save.dev_finish_snapshot["attacks"] = Json::array({"projectile", "orbit", "nova"});
    save.dev_finish_snapshot["stats"] = Json{
        {"atk", 91234}, {"hp", 450000}, {"def", 3200}, {"luck", 180}, {"dmg", 640},  {"cdmg", 410},
        {"proj", 6},    {"res", 45},    {"crit", 62},  {"xp", 120},   {"aspd", 310}, {"size", 1.8}};
    save.dev_finish_snapshot["equipment"] = Json::array({"elem_storyteller"});
    r.env.gm().storyteller_final_dialogue_requested.emit();
    r.open_wait();
    for (int i = 0; i < 12; ++i) {
        r.past_cooldown();
        r.tap({270, 60});
    }
    ASSERT_TRUE(r.story()._story_extra.valid());
    ASSERT_EQ(r.story()._story_extra->name(), "Certificate");
    r.env.step(2);
    // Written into the source tree, so running this test replaces the picture in docs/.
    const std::string path = std::string(VELK_SOURCE_DIR) + "/docs/story-certificate.png";
    PixelImage img = r.env.shot(path);
    ASSERT_FALSE(img.empty());
    const Rect panel = r.story()._story_extra->global_rect();
    auto near_rgb = [](Color a, Color b) {
        // Allows a difference below 0.1 in each colour channel and ignores alpha.
        return std::abs(a.r - b.r) < 0.1 && std::abs(a.g - b.g) < 0.1 && std::abs(a.b - b.b) < 0.1;
    };
    // The gold border on its left edge, the dark inside, the dimmed run above it.
    EXPECT_TRUE(
        near_rgb(img.at(int(panel.position.x + 1), int(panel.position.y + panel.size.y / 2)),
                 UIUtils::YELLOW));
    EXPECT_LT(img.at(int(panel.position.x + 12), int(panel.position.y + 12)).r, 0.12);
    EXPECT_LT(img.at(20, 20).r, 0.2);
    // The title in gold somewhere across its first text row.
    auto* title = dynamic_cast<Control*>(r.story()._story_extra->get_node("Centre/Column/Title"));
    ASSERT_NE(title, nullptr);
    const Rect tr = title->global_rect();
    bool gold = false;
    // Where the letters fall depends on the font, so the middle row is searched across the title's
    // whole width and one gold pixel is enough.
    for (int x = int(tr.position.x); x < int(tr.position.x + tr.size.x); ++x)
        gold = gold || near_rgb(img.at(x, int(tr.position.y + tr.size.y / 2)), UIUtils::YELLOW);
    EXPECT_TRUE(gold);
}
