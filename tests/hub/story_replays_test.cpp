// The story replays of the hub: the encounters list, the replay over it with its 500-ms
// throttle, the gift given again, the key step skipped without a key, and the store key shown
// only on its own panel, never logged, copied only by its button.
#include <gtest/gtest.h>

#include "hub/hub_fixture.h"
#include "hub/story_replays.h"
#include "rules/meta_rules.h"
#include "text/tr.h"

using namespace velk;
using velk::test::find_button;
using velk::test::HubEnv;

namespace {

struct ReplayHub {
    HubEnv env;
    HubScreen* hub = nullptr;
    explicit ReplayHub(std::vector<int64_t> hells, bool final_seen = false) {
        env.save().dev_hells_met = std::move(hells);
        env.save().dev_final_dialogue_seen = final_seen;
        hub = &env.open();
    }
    StoryReplays& replays() { return hub->story_replays(); }
    StoryReplay* replay() { return replays()._replay_overlay.get(); }
    std::string t(const std::string& k) { return env.services->get<Tr>().t(k); }
    // A tap in the dark area above the line.
    void tap() { env.tap(Vec2{270, 20}); }
    std::string line() {
        StoryReplay* r = replay();
        return r && r->_story_line_lbl ? r->_story_line_lbl->text : "<closed>";
    }
};

}  // namespace

TEST(StoryReplays, TheEncountersListShowsTheMetHellsAndTheFinal) {
    {
        ReplayHub h({});
        h.replays()._show_encounters_menu();
        Popup* p = h.hub->popup();
        ASSERT_NE(p, nullptr);
        EXPECT_NE(velk::test::find_label(p, "\u2014"), nullptr);
        EXPECT_EQ(find_button(p, h.t("METACOIN_REPLAY")), nullptr);
        EXPECT_NE(p->find_cancel(), nullptr);
    }
    ReplayHub h({}, true);
    h.replays()._show_encounters_menu();
    Popup* p = h.hub->popup();
    EXPECT_EQ(velk::test::find_label(p, "\u2014"), nullptr);
    EXPECT_NE(p->find_child("Final"), nullptr) << "the final row without any hell";

    ReplayHub met({6, 7, 12});
    met.replays()._show_encounters_menu();
    Popup* list = met.hub->popup();
    for (int64_t hell : {6, 7, 12}) {
        auto* row = list->find_child("Hell" + std::to_string(hell));
        ASSERT_NE(row, nullptr) << hell;
        auto* b = dynamic_cast<Button*>(row->find_child("Replay"));
        // Hell 7 has no lines of its own: nothing to replay.
        EXPECT_EQ(b->disabled, hell == 7) << hell;
    }
}

TEST(StoryReplays, TapsAdvanceOncePerHalfSecondAndTheLastCloses) {
    ReplayHub h({6});
    h.replays()._show_encounters_menu();
    h.env.step(1);
    h.replays()._replay_storyteller(6);
    h.env.step(1);
    ASSERT_TRUE(h.replays().is_open());
    EXPECT_TRUE(h.hub->has_popup()) << "the list stays beneath";
    const std::vector<std::string> lines =
        h.env.services->get<MetaRules>().meta().storyteller.get_storyteller_lines(6);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(h.line(), lines[0]);
    h.tap();  // within the first 500 ms
    EXPECT_EQ(h.line(), lines[0]);
    h.env.run_for(0.55);
    h.tap();
    EXPECT_EQ(h.line(), lines[1]);
    h.env.run_for(0.3);
    h.tap();  // 300 ms later: ignored
    EXPECT_EQ(h.line(), lines[1]);
    // Enter and the pad's dash reach the replay through the hub's stack; the pad's B is left to
    // the focus navigation and Back leaves the replay standing.
    h.env.run_for(0.55);
    EXPECT_TRUE(h.env.key(keys::RETURN));
    EXPECT_EQ(h.line(), lines[2]);
    Input& in = h.env.input();
    in.pad_connected({0, "Xbox Wireless Controller", "", 0x045E});
    auto pad = [&in](PadButton b) {
        InputEvent down = InputEvent::pad_button_event(0, b, true);
        in.dispatch(down);
        in.dispatch(InputEvent::pad_button_event(0, b, false));
        return down.handled;
    };
    h.env.run_for(0.55);
    EXPECT_TRUE(pad(PadButton::A));
    EXPECT_EQ(h.line(), lines[3]);
    EXPECT_FALSE(pad(PadButton::B));
    EXPECT_EQ(h.line(), lines[3]);
    h.env.escape();
    EXPECT_TRUE(h.replays().is_open());
    EXPECT_EQ(h.line(), lines[3]);
    for (size_t i = 4; i < lines.size(); ++i) {
        h.env.run_for(0.55);
        h.replays()._replay_advance();
        EXPECT_EQ(h.line(), lines[i]);
    }
    h.env.run_for(0.55);
    h.replays()._replay_advance();
    h.env.step(1);
    EXPECT_FALSE(h.replays().is_open());
    EXPECT_TRUE(h.hub->has_popup()) << "the list is visible again";
}

TEST(StoryReplays, TheGiftIsGivenAgainOnlyToAPlayerWithoutIt) {
    ReplayHub h({12});
    GameManager& gm = h.env.gm();
    ASSERT_FALSE(gm.has_equipment(std::string(STORYTELLER_GIFT_ITEM)));
    h.replays()._replay_storyteller(12);
    const size_t steps = h.replay()->_story_entries.size();
    ASSERT_EQ(h.replay()->_story_entries.back().kind, StorytellerEntry::Kind::Gift);
    for (size_t i = 1; i < steps; ++i) {
        h.env.run_for(0.55);
        h.replays()._replay_advance();
    }
    EXPECT_EQ(h.line(), h.t("STORY_H12_7"));
    ASSERT_TRUE(h.replay()->_story_extra.valid());
    EXPECT_EQ(h.replay()->_story_extra->name(), "GiftPanel");
    EXPECT_TRUE(gm.has_equipment(std::string(STORYTELLER_GIFT_ITEM)));
}

TEST(StoryReplays, TheFinalWithoutAKeySkipsItsKeyStep) {
    ReplayHub h({}, true);
    h.env.save().player_name = "Z_No_Name";
    h.replays()._replay_final();
    for (int i = 0; i < 10; ++i) {
        h.env.run_for(0.55);
        h.replays()._replay_advance();
    }
    EXPECT_EQ(h.line(), h.t("STORY_FIN_13")) << "the key step is passed over";
    h.env.run_for(0.55);
    h.replays()._replay_advance();
    ASSERT_TRUE(h.replay()->_story_extra.valid());
    EXPECT_EQ(h.replay()->_story_extra->name(), "Certificate");
    EXPECT_NE(velk::test::find_label(h.replay(), "Completed by ???"), nullptr);
    h.env.run_for(0.55);
    h.replays()._replay_advance();
    h.env.step(1);
    EXPECT_FALSE(h.replays().is_open());
}

TEST(StoryReplays, TheStoreKeyShowsOnItsPanelOnlyAndLeavesOnlyByItsButton) {
    const std::string KEY = "TEST-KEY-0000-1111";
    ReplayHub h({}, true);
    h.env.save().dev_steam_key = KEY;
    h.env.save().save_data();  // the store registers its secrets on a write
    std::vector<std::string> copied;
    h.replays()._replay_final();
    h.replay()->copy_text = [&](const std::string& s) {
        copied.push_back(s);
        return true;
    };
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(velk::test::find_label(h.hub, KEY), nullptr) << "not before its step";
        h.env.run_for(0.55);
        h.replays()._replay_advance();
    }
    ASSERT_TRUE(h.replay()->key_label.valid());
    EXPECT_EQ(h.replay()->key_label->text, KEY);
    // A tap on the panel (not on its button) neither advances nor copies.
    const int64_t idx = h.replay()->_story_line_idx;
    h.env.run_for(0.55);
    const Rect panel = h.replay()->_story_extra->global_rect();
    h.env.tap(Vec2{panel.position.x + 8, panel.position.y + 8});
    EXPECT_EQ(h.replay()->_story_line_idx, idx);
    EXPECT_TRUE(copied.empty());
    h.replay()->copy_button->press();
    EXPECT_EQ(copied, std::vector<std::string>{KEY});
    EXPECT_EQ(h.replay()->copy_button->text, h.t("DPS_EXPORTED"));
    // The next step takes the key off the screen, and no line of the log ever held it.
    h.tap();
    h.env.step(1);
    EXPECT_EQ(h.replay()->_story_line_idx, idx + 1);
    EXPECT_EQ(h.line(), h.t("STORY_FIN_13"));
    EXPECT_EQ(velk::test::find_label(h.hub, KEY), nullptr);
    EXPECT_FALSE(h.env.capture->contains(KEY));
}
