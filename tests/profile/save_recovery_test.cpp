// What the profile store does with files it cannot trust: unreadable or hostile saves, links
// planted in the data folder, and copies left readable by others.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/profile_env.h"
#include "support/temp_dir.h"

namespace velk {
namespace {

using test::ProfileEnv;

// A list nested `depth` times: far past what copying or writing a value can recurse through.
std::string nested_lists(int depth) {
    return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

// A readable save whose `field` holds `value_text` as it stands.
std::string save_with_field(const std::string& field, const std::string& value_text) {
    return R"({"gold": 7, "firebase_refresh_token": "refresh-abcdef", ")" + field + "\": " +
           value_text + "}";
}

unsigned mode_of(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0u;
}

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(SaveRecovery, AnUnreadableProfileWithNoCopyIsKeptAsideAndLogged) {
    struct Case {
        bool dev;
        std::string text;
    };
    const Case cases[] = {
        {false, "garbage that is long"},
        {true, "garbage that is long"},
        {false, save_with_field("player_name", nested_lists(59000))},
        {true, "[1, 2, 3, 4, 5, 6]"},
    };
    for (const Case& c : cases) {
        ProfileEnv env;
        env.platform.os.dev_environment = c.dev;
        const std::string main = c.dev ? "save_data_editor.json" : "save_data.json";
        const std::string aside = main + ".unreadable";
        env.put(main, c.text);
        auto save = env.start();
        SCOPED_TRACE(main + " " + c.text.substr(0, 30));
        EXPECT_EQ(save->gold, 0);
        EXPECT_TRUE(
            env.capture->contains("[Save] Main save unreadable and no copy found: starting from "
                                  "the defaults"));
        EXPECT_TRUE(env.capture->contains("kept aside as " + aside));
        EXPECT_FALSE(env.has(main));
        EXPECT_EQ(env.text(aside), c.text);
        EXPECT_TRUE(env.files().files[aside].owner_only);
        // The first save of the defaults leaves the unreadable file as it was.
        save->gold = 5;
        ASSERT_TRUE(save->save_data());
        EXPECT_EQ(env.text(aside), c.text);
        EXPECT_EQ(env.json(main)["gold"], 5);
    }
}

// Nesting past the reader's limit in any field counts as an unreadable file: the copies are
// tried, and nothing recurses through the hostile value.
TEST(SaveRecovery, DeepNestingInAnyFieldFallsBackToTheCopiesWithoutCrashing) {
    for (const char* field :
         {"player_name", "collected_equipment_ids", "inactive_profile", "speedrun_ledger"}) {
        ProfileEnv env;
        env.put("save_data.json", save_with_field(field, nested_lists(59000)));
        env.put_json("save_data.json.bak", Json{{"gold", 42}, {"player_name", "Nova"}});
        auto save = env.start();
        SCOPED_TRACE(field);
        EXPECT_EQ(save->gold, 42);
        EXPECT_EQ(save->player_name, "Nova");
        EXPECT_TRUE(env.capture->contains("[Save] Main save corrupted, restored from backup"));
        ASSERT_TRUE(save->save_data());
        EXPECT_EQ(env.json("save_data.json")["gold"], 42);
    }
    // A field nested within the limit still loads.
    ProfileEnv env;
    env.put("save_data.json", save_with_field("inactive_profile", R"({"a": [[[[1]]]]})"));
    auto save = env.start();
    EXPECT_EQ(save->gold, 7);
    EXPECT_EQ(save->inactive_profile["a"][0][0][0][0], 1);
}

TEST(SaveRecovery, ADeeplyNestedCheckpointIsNoCheckpoint) {
    ProfileEnv env;
    auto save = env.start();
    env.put("run_save.json", R"({"tier": 3, "attacks": )" + nested_lists(59000) + "}");
    EXPECT_EQ(save->load_run(), Json::object());
    env.put_json("run_save.json.bak", Json{{"tier", 2}});
    EXPECT_EQ(save->load_run(), (Json{{"tier", 2}}));
}

TEST(SaveRecovery, ALinkPlantedAsTheTemporaryNeverReceivesTheSave) {
    test::TempDir dir, outside;
    make_dirs(dir.file("data"));
    const std::string target = outside.file("stolen.txt");
    std::ofstream(target) << "untouched";
    ASSERT_EQ(::symlink(target.c_str(), dir.file("data/save_data.json.tmp").c_str()), 0);
    // A link to a file that does not exist yet would be created by a write that follows it.
    const std::string missing_target = outside.file("created.txt");
    ASSERT_EQ(::symlink(missing_target.c_str(), dir.file("data/run_save.json.tmp").c_str()), 0);

    Platform platform = Platform::for_tests();
    platform.data = std::make_unique<FsDataDir>(dir.file("data"), *platform.log);
    Services services(platform);
    SaveManager save(services);
    save.gold = 9;
    save.firebase_refresh_token = "refresh-abcdef";
    ASSERT_TRUE(save.save_data());
    ASSERT_TRUE(save.save_run(Json{{"tier", 4}}));

    EXPECT_EQ(file_text(target), "untouched");
    struct stat st {};
    EXPECT_NE(::stat(missing_target.c_str(), &st), 0);
    EXPECT_EQ(parse_json(file_text(dir.file("data/save_data.json"))).value->at("gold"), 9);
    EXPECT_EQ(save.load_run(), (Json{{"tier", 4}}));
    EXPECT_EQ(mode_of(dir.file("data/save_data.json")), 0600u);
}

TEST(SaveRecovery, EveryCopyOfATokenIsOwnerOnlyAfterEveryWrite) {
    test::TempDir dir;
    Platform platform = Platform::for_tests();
    platform.data = std::make_unique<FsDataDir>(dir.path(), *platform.log);
    platform.os.dev_environment = true;
    Services services(platform);
    // Files left readable by others by an older build or a copy by hand.
    for (const char* name : {"save_data_editor.json", "speedrun_save_editor.json",
                             "dev_save_slot_1.json", "save_data_editor.json.bak"}) {
        std::ofstream(dir.file(name)) << R"({"firebase_refresh_token": "refresh-abcdef"})";
        ASSERT_EQ(::chmod(dir.file(name).c_str(), 0644), 0);
    }
    SaveManager save(services);
    ASSERT_EQ(save.firebase_refresh_token, "refresh-abcdef");
    ASSERT_TRUE(save.save_data());
    ASSERT_TRUE(save.dev_backup_slot(1));
    ASSERT_TRUE(save._atomic_write("speedrun_save_editor.json", R"({"speedrun": "copy"})", true));
    for (const char* name : {"save_data_editor.json", "save_data_editor.json.bak",
                             "dev_save_slot_1.json", "dev_save_slot_1.json.bak",
                             "speedrun_save_editor.json", "speedrun_save_editor.json.bak"})
        EXPECT_EQ(mode_of(dir.file(name)), 0600u) << name;

    // The kept-aside copy of an unreadable save may hold the token too.
    std::ofstream(dir.file("save_data_editor.json"), std::ios::trunc) << "refresh-abcdef, cut";
    ASSERT_EQ(::chmod(dir.file("save_data_editor.json").c_str(), 0644), 0);
    ::unlink(dir.file("save_data_editor.json.bak").c_str());
    SaveManager reloaded(services);
    EXPECT_EQ(mode_of(dir.file("save_data_editor.json.unreadable")), 0600u);
}

TEST(SaveRecovery, EveryFileTheProfileWritesIsOwnerOnly) {
    // The save, its backup, the checkpoint and the endergy log alike, not only the secrets.
    test::TempDir dir;
    Platform platform = Platform::for_tests();
    platform.data = std::make_unique<FsDataDir>(dir.path(), *platform.log);
    Services services(platform);
    SaveManager save(services);
    save.endergy = 40;
    ASSERT_TRUE(save.save_data());
    ASSERT_TRUE(save.save_data());
    ASSERT_TRUE(save.save_run(Json{{"tier", 4}}));
    save.endergy = 55;
    size_t checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_EQ(mode_of(entry.path().string()), 0600u) << entry.path().filename();
        ++checked;
    }
    EXPECT_GE(checked, 4u) << "the save, its backup, the checkpoint and the endergy log";
    EXPECT_EQ(mode_of(dir.file(std::string(SaveManager::ENDERGY_LOG_PATH))), 0600u);
}

}  // namespace
}  // namespace velk
