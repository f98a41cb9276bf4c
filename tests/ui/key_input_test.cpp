/*
 * Checks how KeyInput settles on QWERTY or AZERTY and what follows from that: key roles, movement,
 * set numbers and hint texts. The layout comes from the saved profile, the desktop's layout or the
 * language, in that order, and can later be changed by a choice or by a telling key press. Such
 * changes are written to the profile and announced through keys_changed, which the tests count.
 * Held keys travel through the shared input object, so they must be released again between cases.
 */
#include "ui/key_input.h"

#include <gtest/gtest.h>

#include "kit_fixture.h"

using namespace velk;
using namespace velk::testing;

namespace {
// Stands in for the translator. The hint has two %s places, filled in order with the move keys and
// the freeze key; any other key comes back as it is.
std::string english(const std::string& key) {
    if (key == "OPT_KB_HINT")
        return "Move: %s or arrow keys. Space: Dash. %s / E: Freeze / Hold. Tab: DPS. V: EVENT. "
               "F: fusions. J: quests. 1, 2, 3: sets. Esc: close, pause.";
    return key;
}
struct Keys : ::testing::Test {
    KitEnv env;
    // The tests that depend on a saved layout or language fill in the profile before calling this.
    std::unique_ptr<KeyInput> make(bool likely, const std::string& os_layout) {
        return std::make_unique<KeyInput>(*env.save, env.input, env.services.log(), likely,
                                          os_layout, english);
    }
    void hold(KeyCode k, bool down) { env.input.dispatch(InputEvent::key_event(k, down)); }
};
}  // namespace

TEST_F(Keys, LayoutComesFromTheSavedChoiceThenTheDesktopThenTheLanguage) {
    // The first usable source wins. Saved names are matched exactly, so "AZERTY" counts as none
    // and the desktop's "qwerty" decides; of the languages tried, only "fr" leads to AZERTY.
    struct Case {
        std::string saved, os, language, want;
    } cases[] = {
        {"qwerty", "azerty", "fr", "qwerty"},
        {"azerty", "qwerty", "en", "azerty"},
        {"", "azerty", "en", "azerty"},
        {"", "qwerty", "fr", "qwerty"},
        {"", "", "fr", "azerty"},
        {"", "", "en", "qwerty"},
        {"", "", "de", "qwerty"},
        {"dvorak", "", "fr", "azerty"},  // not a layout: counts as none
        {"AZERTY", "qwerty", "fr", "qwerty"},
    };
    for (auto& c : cases) {
        env.save->kb_layout = c.saved;
        env.save->language = c.language;
        auto k = make(true, c.os);
        EXPECT_EQ(k->layout(), c.want) << c.saved << "/" << c.os << "/" << c.language;
        EXPECT_EQ(k->is_azerty(), c.want == "azerty");
        // Freeze and left trade places between the layouts: A and Q on AZERTY, Q and A on QWERTY.
        EXPECT_EQ(k->freeze_key(), c.want == "azerty" ? 'a' : 'q');
        EXPECT_EQ(k->left_key(), c.want == "azerty" ? 'q' : 'a');
    }
    EXPECT_GE(env.count_lines("unknown saved keyboard layout \"dvorak\""), 1);
}

TEST_F(Keys, TheFirstZOrWFixesAnUndecidedLayout) {
    env.save->language = "fr";
    auto k = make(false, "");  // a phone, no layout saved
    int changed = 0;
    k->keys_changed.connect([&] { ++changed; });
    EXPECT_EQ(k->freeze_key(), 'a');
    // S moves down in both layouts, so it tells nothing and nothing is saved.
    k->note_move_key('s');
    EXPECT_EQ(env.save->kb_layout, "");
    // W is a move key of WASD and not of ZQSD, so it overturns the guess made from the language,
    // is saved, and is announced once.
    k->note_move_key('w');
    EXPECT_EQ(env.save->kb_layout, "qwerty");
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(k->freeze_key(), 'q');
    k->note_move_key('z');  // decided now: only the options change it
    EXPECT_EQ(env.save->kb_layout, "qwerty");
    EXPECT_EQ(changed, 1);
}

TEST_F(Keys, ASavedQwertyOnAnAzertyDesktopStaysAndChoosingTheSavedLayoutWritesNothing) {
    env.save->kb_layout = "qwerty";
    auto k = make(true, "azerty");
    int changed = 0;
    k->keys_changed.connect([&] { ++changed; });
    k->note_move_key('z');
    EXPECT_EQ(k->layout(), "qwerty");
    // Both the number of files and the text of the save are kept, so neither a new file nor a
    // rewrite with other content would pass unnoticed.
    size_t writes = env.files().files.size();
    std::string before = env.text("save_data.json");
    k->set_layout("qwerty");
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(env.text("save_data.json"), before);
    EXPECT_EQ(env.files().files.size(), writes);
    k->set_layout("azerty");
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(env.save->kb_layout, "azerty");
}

TEST_F(Keys, ChoosingTheOnlyDetectedLayoutStoresItForGood) {
    auto k = make(true, "azerty");
    // AZERTY is already in force here but only as detected. The choice therefore has to be
    // compared with the saved value, not the current one, or it would be taken for no change and
    // never stored.
    k->set_layout("azerty");
    EXPECT_EQ(env.save->kb_layout, "azerty");
}

TEST_F(Keys, GameKeysAndSetIndexByPosition) {
    env.save->kb_layout = "azerty";
    auto k = make(true, "");
    // Set numbers count from zero, so key 1 gives 0, and -1 means no set. A set key is known by
    // its character, as with '2' and no position, or by its position, as with '&' at 30. The
    // fourth key, at 33, is past the last set and is no game key either.
    struct Case {
        KeyCode key;
        PhysicalKey phys;
        bool game;
        int set;
    } cases[] = {
        {'z', 0, true, -1},   {'w', 0, true, -1},        {'a', 0, true, -1},
        {'q', 0, true, -1},   {'e', 0, true, -1},        {keys::TAB, 0, true, -1},
        {'v', 0, true, -1},   {'f', 0, true, -1},        {'j', 0, true, -1},
        {' ', 0, true, -1},   {keys::RETURN, 0, true, -1}, {keys::KP_ENTER, 0, true, -1},
        {keys::ESCAPE, 0, true, -1}, {keys::LEFT, 0, true, -1}, {'x', 0, false, -1},
        {'&', 30, true, 0},   // AZERTY's top-row 1 types "&"
        {'2', 0, true, 1},    {keys::from_scancode(91), 0, true, 2},  // keypad 3
        {'4', 33, false, -1},
    };
    for (auto& c : cases) {
        InputEvent ev = InputEvent::key_event(c.key, true, c.phys);
        EXPECT_EQ(k->is_game_key(ev), c.game) << c.key;
        EXPECT_EQ(KeyInput::set_index(ev), c.set) << c.key;
    }
    EXPECT_TRUE(k->is_move_key('q'));
    EXPECT_FALSE(k->is_move_key('a')) << "on AZERTY A freezes";
}

TEST_F(Keys, MoveVectorIsNormalisedAndOppositeKeysCancel) {
    env.save->kb_layout = "azerty";
    auto k = make(true, "");
    // Y grows downwards. Z and D give (1, -1), scaled to length 1 as (0.707, -0.707). W still
    // counts as up on AZERTY: together with S it gives zero, where S alone would give (0, 1).
    struct Case {
        std::vector<KeyCode> held;
        Vec2 want;
    } cases[] = {
        {{}, {0, 0}},
        {{keys::LEFT, 'd'}, {0, 0}},
        {{'z', 'd'}, {std::sqrt(0.5), -std::sqrt(0.5)}},
        {{'q'}, {-1, 0}},
        {{'a'}, {0, 0}},  // the freeze key does not move
        {{'w', 's'}, {0, 0}},
        {{keys::DOWN}, {0, 1}},
    };
    for (auto& c : cases) {
        for (KeyCode key : c.held) hold(key, true);
        Vec2 v = k->move_vector();
        EXPECT_NEAR(v.x, c.want.x, 1e-9);
        EXPECT_NEAR(v.y, c.want.y, 1e-9);
        // The cases share one input object, so a key left down would steer the next case.
        for (KeyCode key : c.held) hold(key, false);
    }
}

TEST_F(Keys, NamesRolesAndTheOptionsHint) {
    env.save->kb_layout = "azerty";
    auto k = make(true, "");
    EXPECT_EQ(k->role_text("hold"), "E");
    EXPECT_EQ(k->role_text("freeze"), "A");
    EXPECT_EQ(k->role_text("event"), "V");
    EXPECT_FALSE(k->role_text("dps").empty());
    // A role without a key of its own here gives a question mark instead of an empty text.
    EXPECT_EQ(k->role_text("dash"), "?");
    EXPECT_EQ(k->move_label(), "ZQSD");
    EXPECT_EQ(k->hint_text(),
              "Move: ZQSD or arrow keys. Space: Dash. A / E: Freeze / Hold. Tab: DPS. V: EVENT. "
              "F: fusions. J: quests. 1, 2, 3: sets. Esc: close, pause.");
    // The same object answers differently after the change, so labels are worked out from the
    // layout in force and not kept from construction.
    k->set_layout("qwerty");
    EXPECT_EQ(k->move_label(), "WASD");
    EXPECT_EQ(k->role_text("freeze"), "Q");
}

TEST_F(Keys, OnlyAKeyWithAPhysicalCodeMakesAKeyboardLikely) {
    auto k = make(false, "");
    int changed = 0;
    k->keys_changed.connect([&] { ++changed; });
    InputEvent no_position = InputEvent::key_event('z', true);
    no_position.physical = 0;  // a phone's soft keyboard gives none
    k->note_keyboard(no_position);
    EXPECT_FALSE(k->likely());
    k->note_keyboard(InputEvent::key_event('z', true, scancodes::W));
    EXPECT_TRUE(k->likely());
    // A keyboard is already likely, so the second event is not announced again and the count stays
    // at one.
    k->note_keyboard(InputEvent::key_event('z', true, scancodes::W));
    EXPECT_EQ(changed, 1);
}
