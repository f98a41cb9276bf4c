// The translation service as the app creates it: its language comes from the profile and a
// change of language is saved with the profile.
#include <gtest/gtest.h>

#include "app/app.h"
#include "engine/json.h"
#include "engine/resources.h"
#include "profile/save_manager.h"
#include "text/tr.h"

using namespace velk;

TEST(TrStartup, TakesTheProfileLanguageAndSavesAChange) {
    Platform platform = Platform::for_tests();
    platform.os.system_language = "de_DE";  // first start: the profile's language is detected
    Services services(platform);
    create_services(services);
    Tr& tr = services.get<Tr>();
    EXPECT_EQ(tr.lang(), "de");

    tr.set_language("fr");
    EXPECT_EQ(services.get<SaveManager>().language, "fr");
    auto saved =
        parse_json(platform.data->read(services.get<SaveManager>().SAVE_PATH).value_or(""));
    ASSERT_TRUE(saved);
    EXPECT_EQ(json_str(*saved.value, "language"), "fr");
    EXPECT_EQ(tr.t("PLAY"), "JOUER");
}

TEST(TrStartup, AnEditedSavedLanguageReadsAsEnglish) {
    Platform platform = Platform::for_tests();
    Services services(platform);
    const std::string save_path =
        platform.os.dev_environment ? "save_data_editor.json" : "save_data.json";
    platform.data->write(save_path, R"({"language": "../../firebase_auth", "gold": 5})");
    create_services(services);
    ASSERT_EQ(services.get<SaveManager>().language, "../../firebase_auth");
    EXPECT_EQ(services.get<Tr>().lang(), "en");
    EXPECT_EQ(services.get<Tr>().t("PLAY"), "PLAY");
}

TEST(TrStartup, ALanguageChosenByHandIsKeptAcrossRestarts) {
    // Russian is never detected from the system, so only the saved choice brings it back.
    Platform platform = Platform::for_tests();
    platform.os.system_language = "en_US";
    platform.resources = std::make_unique<DirResources>(VELK_SOURCE_DIR);
    {
        Services services(platform);
        create_services(services);
        ASSERT_EQ(services.get<Tr>().lang(), "en");
        services.get<Tr>().set_language("ru");
    }
    for (int start = 0; start < 2; ++start) {
        Services services(platform);
        create_services(services);
        EXPECT_EQ(services.get<SaveManager>().language, "ru");
        EXPECT_EQ(services.get<Tr>().lang(), "ru");
        EXPECT_EQ(services.get<Tr>().t("PLAY"), "ИГРАТЬ");  // from the language file
    }
}
