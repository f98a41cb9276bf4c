/*
 * Checks the SaveManager calls that change a profile: collecting, equipping, switching sets and
 * banks, and applying settings. A test starts a save from a ProfileEnv, calls the mutators, then
 * looks at the live fields, the written save_data.json, the count of file writes or the recorded
 * audio calls. The equipped fields are the live state, and equipping copies them into the active
 * set of the bank, so the order of equips and switches decides which set holds what.
 */
#include <gtest/gtest.h>

#include "support/profile_env.h"

namespace velk {
namespace {

using test::ProfileEnv;

// Pads a short list with empty strings to the eight slots that equipped elements have, so expected
// values can name just the filled ones.
std::vector<std::string> slots(std::initializer_list<std::string> first) {
    std::vector<std::string> out(first);
    out.resize(8);
    return out;
}

TEST(ProfileMutators, CollectingKeepsEachIdOnceAndSavesOnlyWhatChanged) {
    ProfileEnv env;
    auto save = env.start();
    save->add_equipment("sword");
    EXPECT_EQ(save->collected_equipment_ids, (std::vector<std::string>{"sword"}));
    EXPECT_EQ(save->ever_looted_ids, (std::vector<std::string>{"sword"}));
    int writes = env.files().writes;
    save->add_equipment("sword");
    EXPECT_EQ(env.files().writes, writes);  // an owned item writes nothing

    // Matrices go to a list of their own but share ever_looted_ids with equipment, which is why
    // has_matrix must refuse the looted sword below.
    save->add_matrix("matrix_a");
    // The baseline is taken again because the first add wrote to the file.
    writes = env.files().writes;
    save->add_matrix("matrix_a");
    EXPECT_EQ(env.files().writes, writes + 1);  // an owned matrix still saves
    EXPECT_EQ(save->collected_matrix_ids, (std::vector<std::string>{"matrix_a"}));
    EXPECT_EQ(save->ever_looted_ids, (std::vector<std::string>{"sword", "matrix_a"}));
    EXPECT_TRUE(save->has_matrix("matrix_a"));
    EXPECT_FALSE(save->has_matrix("sword"));
    EXPECT_EQ(env.json("save_data.json")["collected_matrix_ids"], Json({"matrix_a"}));
}

TEST(ProfileMutators, EquippingElementsKeepsEightSlotsAndMirrorsTheActiveSet) {
    ProfileEnv env;
    auto save = env.start();
    // Ten ids go in and the first eight stay; the shorter list that follows is padded and replaces
    // all eight, leaving nothing of the old ones.
    save->set_equipped_elements({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
    EXPECT_EQ(save->equipped_element_ids,
              (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8"}));
    save->set_equipped_elements({"a", "b"});
    EXPECT_EQ(save->equipped_element_ids, slots({"a", "b"}));
    save->set_equipped_noyau("n1");
    save->set_equipped_coeur("c1");
    ASSERT_EQ(save->equipment_sets.size(), 2u);
    EXPECT_EQ(save->equipment_sets[0], (EquipmentSet{"n1", "c1", slots({"a", "b"})}));
    // Only the active set, 0, mirrors the equips; the other one stays empty.
    EXPECT_EQ(save->equipment_sets[1], EquipmentSet{});
    EXPECT_EQ(env.json("save_data.json")["equipped_coeur_id"], "c1");
}

TEST(ProfileMutators, SwitchingSetsStoresTheOldOneAndIgnoresBadIndexes) {
    ProfileEnv env;
    auto save = env.start();
    // Must come before the equip, after which the bank is seen to have three sets.
    save->max_sets = 3;
    save->set_equipped_noyau("n1");
    ASSERT_EQ(save->equipment_sets.size(), 3u);
    // Set 2 was never filled, so loading it empties the equipped noyau, while n1 stays stored in
    // set 0 for the switch back.
    save->switch_set(2);
    EXPECT_EQ(save->active_set, 2);
    EXPECT_EQ(save->equipped_noyau_id, "");
    save->set_equipped_coeur("c2");
    save->switch_set(0);
    EXPECT_EQ(save->equipped_noyau_id, "n1");
    EXPECT_EQ(save->equipment_sets[2].coeur, "c2");

    int writes = env.files().writes;
    save->switch_set(5);
    save->switch_set(-1);
    EXPECT_EQ(save->active_set, 0);
    EXPECT_EQ(env.files().writes, writes);

    // Copies what is equipped now, n1 from set 0, into set 1 without switching to it first.
    save->save_set(1);
    EXPECT_EQ(save->equipment_sets[1].noyau, "n1");
}

TEST(ProfileMutators, AStoredActiveSetOutsideTheBankFallsBackToTheFirstSet) {
    ProfileEnv env;
    // Index 7 points past a bank of two. The equipped noyau also differs from the one stored in
    // set 0, which shows who wins: the mirror overwrites n0 with n9.
    env.put_json("save_data.json", Json{{"active_set", 7},
                                        {"equipment_sets", {{{"noyau", "n0"}}, {{"noyau", "n1"}}}},
                                        {"equipped_noyau_id", "n9"}});
    auto save = env.start();
    save->set_equipped_coeur("c");  // mirrors into the active set: must not write past the bank
    EXPECT_EQ(save->active_set, 0);
    EXPECT_EQ(save->equipment_sets[0], (EquipmentSet{"n9", "c", slots({})}));
    EXPECT_EQ(save->equipment_sets[1].noyau, "n1");
}

TEST(ProfileMutators, TheStandBankOpensOnlyOnceDualSetsAreUnlocked) {
    ProfileEnv env;
    auto save = env.start();
    // Three completed simulations are one short even with a hell level unlocked, so the switch is
    // refused; the fourth opens the bank.
    save->simulations_completed = 3;
    save->hell_max_unlocked = 1;
    save->set_equipped_noyau("normal_noyau");
    save->switch_set_bank(true);
    EXPECT_FALSE(save->stand_sets_active);

    save->simulations_completed = 4;
    EXPECT_TRUE(save->dual_sets_unlocked());
    // Leaves the normal bank on set 1, so that its remembered index can be told apart from the
    // stand bank's 0.
    save->switch_set(1);
    save->set_equipped_noyau("second_set");
    save->switch_set_bank(true);
    EXPECT_TRUE(save->stand_sets_active);
    // The new bank starts with what was equipped in the other one.
    EXPECT_EQ(save->active_set, 0);
    EXPECT_EQ(save->equipped_noyau_id, "second_set");
    EXPECT_EQ(save->equipment_sets[0].noyau, "second_set");
    EXPECT_EQ(save->inactive_bank_active_set, 1);

    // Comparing the whole saved object catches a repeated switch that would swap the banks or copy
    // equipment again.
    Json before = save->save_object();
    save->switch_set_bank(true);  // already live
    EXPECT_EQ(save->save_object(), before);

    save->set_equipped_noyau("stand_noyau");
    // Going back restores set 1 and its noyau, and the stand bank is parked with its own change
    // kept.
    save->switch_set_bank(false);
    EXPECT_EQ(save->active_set, 1);
    EXPECT_EQ(save->equipped_noyau_id, "second_set");
    EXPECT_EQ(save->inactive_bank_sets[0].noyau, "stand_noyau");

    // With no hell level unlocked, having played the last stand is enough on its own to replace
    // that condition; the four simulations still stand.
    save->hell_max_unlocked = 0;
    save->last_stand_ever_played = true;
    EXPECT_TRUE(save->dual_sets_unlocked());
}

TEST(ProfileMutators, SoundAndSettingsReachTheAudioAndSave) {
    ProfileEnv env;
    auto save = env.start();
    save->set_sound(true);
    save->set_sound(false);
    EXPECT_EQ(env.audio.calls, (std::vector<std::string>{"unmute", "mute"}));
    EXPECT_FALSE(env.json("save_data.json")["sound_enabled"].get<bool>());

    env.audio.calls.clear();
    // The fields are set directly, which bypasses the setters, so the calls recorded next come
    // from apply_settings, in this order.
    save->sound_enabled = true;
    save->sfx_volume = 0.5;
    save->music_volume = 0.2;
    save->apply_settings();
    EXPECT_EQ(env.audio.calls,
              (std::vector<std::string>{"unmute", "sfx 0.500000", "music 0.200000"}));

    save->set_control_mode(true);
    save->set_menu_sounds(true);
    save->set_selection_sounds(true);
    save->set_element_slots(4);
    save->set_attack_slots(3);
    save->set_equipped_matrix("matrix_z");
    // Read once after the last setter, so this checks the state they leave in the file together.
    Json o = env.json("save_data.json");
    EXPECT_TRUE(o["use_joystick"].get<bool>());
    EXPECT_TRUE(o["menu_sounds_enabled"].get<bool>());
    EXPECT_TRUE(o["selection_sounds_enabled"].get<bool>());
    EXPECT_EQ(o["element_slots_unlocked"], 4);
    EXPECT_EQ(o["attack_slots_unlocked"], 3);
    EXPECT_EQ(o["equipped_matrix_id"], "matrix_z");
}

TEST(ProfileMutators, TheSafeAreaOffsetScalesTheTopInsetToTheDesignHeight) {
    struct Case {
        double inset, screen_h;
        int viewport;
        double want;
    };
    // An inset of 96 on a screen 1920 high gives 96 * 960 / 1920 = 48. With a zero or negative
    // inset the results match an inset of 40: 20 at height 1920, 40 at height 960. Height 0 leaves
    // no scale to compute and gives 30. A viewport of 0 counts as 960: 60 * 960 / 1200 = 48.
    for (Case c : {Case{0, 1920, 960, 20}, Case{0, 0, 960, 30}, Case{96, 1920, 960, 48},
                   Case{-5, 960, 960, 40}, Case{60, 1200, 0, 48}}) {
        ProfileEnv env;
        // The top inset is the rectangle's y; it has to be in place before apply_settings computes
        // the offset.
        env.platform.os.safe_area = Rect(0, c.inset, 540, c.screen_h);
        env.platform.os.screen_size = Vec2(540, c.screen_h);
        env.platform.os.viewport_height = c.viewport;
        auto save = env.start();
        save->apply_settings();
        EXPECT_DOUBLE_EQ(save->safe_area_offset, c.want) << c.inset << " " << c.screen_h;
    }
}

TEST(ProfileMutators, OnlyAndroidOnAnX86ProcessorIsAPcEmulator) {
    OsInfo os;
    // Both conditions are needed: the second case fails on the processor alone, the third on the
    // platform alone.
    for (auto [platform, arch, want] :
         {std::tuple{"Android", "x86_64", true}, std::tuple{"Android", "arm64", false},
          std::tuple{"Linux", "x86_64", false}}) {
        os.platform_name = platform;
        os.architecture = arch;
        EXPECT_EQ(SaveManager::is_pc_emulator(os), want) << platform << " " << arch;
    }
}

}  // namespace
}  // namespace velk
