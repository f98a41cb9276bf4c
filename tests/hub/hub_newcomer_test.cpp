// What a newcomer meets on the hub, played by taps through the real screens: Sound switched on
// in the options, the character screen after a run's death, and the locked tabs' popups.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/media/audio.h"
#include "engine/ui/scroll_container.h"
#include "hub/hub_fixture.h"
#include "hud/hud.h"
#include "run/run_scene.h"
#include "text/tr.h"
#include "ui/audio_manager.h"
#include "ui/pad_input.h"
#include "ui/ui_utils.h"

using namespace velk;
using velk::test::find_button;
using velk::test::find_label;
using velk::test::HubEnv;
using Tab = HubScreen::Tab;

namespace {

// The value shown right of `name` in a stats grid under `root` (each label is followed by its
// value), or "" when there is none.
std::string stat_shown(Node* root, const std::string& name) {
    Label* l = find_label(root, name);
    if (!l || !l->parent()) return "";
    Node* grid = l->parent();
    for (size_t i = 0; i + 1 < grid->child_count(); ++i)
        if (grid->child(i) == l)
            if (auto* v = dynamic_cast<Label*>(grid->child(i + 1))) return v->text;
    return "";
}

}  // namespace

// A new profile has sound off; the title music asked for at the hub's start is only recorded.
// Switching Sound on in the options starts it there and then, not at the next scene.
TEST(HubNewcomer, SwitchingSoundOnPlaysTheTitleMusicAtOnce) {
    HubEnv env;
    ASSERT_FALSE(env.save().sound_enabled);
    HubScreen& hub = env.open();
    Audio& audio = env.services->get<Audio>();
    AudioManager& music = env.services->get<AudioManager>();
    EXPECT_EQ(music.current_music_name(), "titlescreen");
    EXPECT_FALSE(audio.is_music_playing());
    env.tap(hub._tab_buttons[size_t(Tab::OPTIONS)].get());
    env.step();
    ASSERT_EQ(hub._current_tab, Tab::OPTIONS);
    Button* sound = hub._options_tab->buttons["SOUND"].get();
    ASSERT_NE(sound, nullptr);
    env.run_for(0.3);  // past the options' double-tap guard
    // The player scrolls the options down to the audio row.
    auto scroll_to = [&](Control* c) {
        for (Node* n = c->parent(); n; n = n->parent())
            if (auto* list = dynamic_cast<ScrollContainer*>(n)) list->ensure_control_visible(c);
        env.step();
    };
    scroll_to(sound);
    env.tap(sound);
    env.step();
    ASSERT_TRUE(env.save().sound_enabled);
    EXPECT_FALSE(audio.is_bus_mute(0));
    EXPECT_TRUE(audio.is_music_playing()) << "the recorded title music starts with the sound";
    EXPECT_EQ(music.current_music_name(), "titlescreen");
    // Off and on again: the track goes on.
    env.run_for(1.0);
    for (int i = 0; i < 2; ++i) {
        env.run_for(0.3);
        Button* again = hub._options_tab->buttons["SOUND"].get();
        scroll_to(again);
        env.tap(again);
    }
    env.step();
    EXPECT_TRUE(env.save().sound_enabled);
    EXPECT_TRUE(audio.is_music_playing());
    EXPECT_EQ(music.current_music_name(), "titlescreen");
}

// After a run that ended in death the character screen shows the stats the next run starts
// with, not the dead run's final ones (which grew with its levels).
TEST(HubNewcomer, TheCharacterScreenShowsTheNextRunsStatsAfterADeath) {
    HubEnv env;
    env.save().player_name = "Ada7";
    env.save().has_played = true;
    HubScreen& hub = env.open();
    env.tap(static_cast<Control*>(hub.find_child("PlayBtn")));
    env.step();
    ASSERT_TRUE(env.on_run_scene());
    auto& scene = *static_cast<RunScene*>(env.tree.current_scene());
    dynamic_cast<Hud*>(scene.hud())->auto_pick = true;
    GameManager& gm = env.gm();
    env.run_for(0.5);
    const double start_atk = gm.atk, start_hp = gm.player_max_hp;
    for (int i = 0; i < 20 && gm.player_level < 8; ++i) {
        scene.test_kill_some(10);
        env.run_for(0.3);
    }
    ASSERT_GE(gm.player_level, 8) << "the run levelled up";
    ASSERT_GT(gm.atk, start_atk) << "and its stats grew with the levels";
    const double final_atk = gm.atk;

    env.fall();
    env.key(keys::RETURN);  // MENU on the end screen
    env.step(2);
    HubScreen* back = env.hub_or_null();
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(back->_nav_entity_btn);
    env.tap(back->_nav_entity_btn.get());
    env.step(2);
    // ATK among the main stats, and the life in the head row ("HP" comes first there).
    const std::string shown_atk = stat_shown(back, "ATK"), shown_hp = stat_shown(back, "HP");
    ASSERT_NE(shown_atk, "") << "the character screen is open";
    EXPECT_NE(shown_atk, GameManager::fmt(final_atk)) << "not the dead run's final attack";

    // The next run, as Play starts it: the same numbers.
    env.escape();  // Back closes the menu
    env.step(2);
    ASSERT_LT(back->_get_active_menu(), 0);
    env.tap(static_cast<Control*>(back->find_child("PlayBtn")));
    env.step();
    ASSERT_TRUE(env.on_run_scene());
    EXPECT_EQ(shown_atk, GameManager::fmt(gm.atk));
    EXPECT_EQ(shown_hp, GameManager::fmt(std::floor(gm.player_max_hp)));
    EXPECT_EQ(gm.atk, start_atk);
    EXPECT_EQ(gm.player_max_hp, start_hp);
}

// A locked tab answers a tap with its popup; once the popup is closed, by its button or by Back,
// the tab shows no focus frame (a tap is not the pad's cursor), for each locked tab. (Closed by
// Back, the tapped Quests tab kept a yellow frame.)
TEST(HubNewcomer, ALockedTabKeepsNoFrameAfterItsPopupCloses) {
    struct Case {
        Tab tab;
        const char* title;
        bool by_back;
    } cases[] = {{Tab::QUESTS, "QUEST_LOCKED_TITLE", true},
                 {Tab::QUESTS, "QUEST_LOCKED_TITLE", false},
                 {Tab::MULTI, "PVP_LOCKED_TITLE", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + (c.by_back ? ", closed by Back" : ", closed by its button"));
        HubEnv env;
        HubScreen& hub = env.open();
        const Tr& tr = env.services->get<Tr>();
        Button* tab = hub._tab_buttons[size_t(c.tab)].get();
        env.tap(tab);
        env.step();
        ASSERT_TRUE(hub.has_popup());
        ASSERT_NE(find_label(hub.popup(), tr.t(c.title)), nullptr);
        if (c.by_back) {
            EXPECT_TRUE(env.escape());
        } else {
            Button* close = static_cast<Button*>(hub.popup()->find_child("ReturnBtn"));
            ASSERT_NE(close, nullptr);
            env.tap(close);
        }
        env.step(2);
        ASSERT_FALSE(hub.has_popup());
        EXPECT_EQ(hub._current_tab, Tab::ENTITY);
        EXPECT_FALSE(tab->has_focus()) << "the tapped tab keeps no focus";
        // As drawn: the tab's left edge, half-way up, is the bar's dark grey, not the yellow frame.
        const PixelImage img = env.shot(std::string(VELK_BINARY_DIR) + "/locked-tab.png");
        ASSERT_FALSE(img.empty());
        const Rect r = tab->global_rect();
        const Vec2 vis = env.services->get<Display>().visible_size();
        const Color edge = img.at(int((r.position.x + 1) * img.width / vis.x),
                                  int((r.position.y + r.size.y / 2) * img.height / vis.y));
        EXPECT_LT(edge.r + edge.g, 0.6) << "no yellow frame drawn";
    }
}

// With the pad the focus frame is the cursor: it stays on the locked tab it pressed.
TEST(HubNewcomer, ThePadsCursorStaysOnTheLockedTabItPressed) {
    HubEnv env;
    HubScreen& hub = env.open();
    Button* tab = hub._tab_buttons[size_t(Tab::QUESTS)].get();
    env.services->get<PadInput>().active = true;  // the pad has been used last
    tab->grab_focus();
    tab->press();
    env.step();
    ASSERT_TRUE(hub.has_popup());
    hub._close_popup();
    env.step(2);
    EXPECT_TRUE(tab->has_focus());
}
