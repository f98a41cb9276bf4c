/*
 * Checks the command line from both ends: text arguments parsed into `AppOptions` or an
 * `OptionsError`, and an `App` built from such options. The parser's result is a variant, so each
 * test asserts which alternative it holds before reading it. The app tests fill the options
 * directly and run on the test platform, headless, to check the frame count, the opening scene and
 * the text service.
 */
#include "app/app_options.h"

#include <gtest/gtest.h>

#include "app/app.h"
#include "rules/run_seams.h"

using namespace velk;

namespace {
std::variant<AppOptions, OptionsError> parse(std::vector<std::string> a) { return parse_app_options(a); }
}  // namespace

TEST(AppOptions, ReadsEveryFlag) {
    // `--fixed-dt=0.05` is joined by an equals sign while the other values are separate arguments,
    // so both spellings are covered.
    auto r = parse({"--headless", "--frames", "30", "--fixed-dt=0.05", "--seed", "9", "--data-dir", "/tmp/d",
                    "--now", "2026-12-31T12:00:00Z"});
    ASSERT_TRUE(std::holds_alternative<AppOptions>(r));
    auto& o = std::get<AppOptions>(r);
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 30);
    EXPECT_DOUBLE_EQ(*o.fixed_dt, 0.05);
    EXPECT_EQ(o.seed, 9u);
    EXPECT_EQ(o.data_dir, "/tmp/d");
    // Midnight UTC on 1 January 2027 is 1798761600; half a day (43200 s) earlier gives this value.
    EXPECT_DOUBLE_EQ(*o.now_unix, 1798718400.0);
    EXPECT_EQ(resolve_data_dir(o), "/tmp/d");
}

TEST(AppOptions, BadFlagsAndValuesGiveClearMessages) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // Each row pairs arguments with a fragment of the message, leaving the rest of the wording
    // free. `12x` catches a parser that stops at the first non-digit, and `nan` a range check
    // written as `x <= 0 || x > 1`, since comparisons with NaN are false.
    for (auto& c : std::vector<Case>{{{"--frobnicate"}, "unknown option"},
                                     {{"--frames"}, "needs a value"},
                                     {{"--frames", "-3"}, "whole number"},
                                     {{"--frames", "12x"}, "whole number"},
                                     {{"--fixed-dt", "0"}, "between 0 and 1"},
                                     {{"--fixed-dt", "nan"}, "between 0 and 1"},
                                     {{"--now", "tomorrow"}, "UTC date"},
                                     {{"--seed", "-1"}, "whole number"}}) {
        auto r = parse(c.args);
        ASSERT_TRUE(std::holds_alternative<OptionsError>(r)) << c.args[0];
        EXPECT_NE(std::get<OptionsError>(r).message.find(c.says), std::string::npos)
            << std::get<OptionsError>(r).message;
    }
}

TEST(App, RunsTheFirstSceneForAFixedNumberOfFrames) {
    AppOptions o;
    o.headless = true;
    o.frames = 5;
    o.fixed_dt = 0.1;
    auto platform = std::make_unique<Platform>(Platform::for_tests());
    App app(o, std::move(platform));
    // With `frames` set, `run()` returns by itself, and the tree must have counted exactly those 5
    // frames.
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(app.tree().frame_count(), 5u);
    ASSERT_NE(app.tree().current_scene(), nullptr);
    // The game opens on the hub.
    EXPECT_EQ(app.tree().current_scene_path(), "scenes/title_screen");
}

TEST(App, StartUpWiresTheTextServiceIntoTheRunRules) {
    AppOptions o;
    o.headless = true;
    App app(o, std::make_unique<Platform>(Platform::for_tests()));
    auto& text = app.services().get<TextLookup>();
    // An unknown key comes back unchanged, so getting anything other than the key shows that a
    // text was found for it.
    EXPECT_NE(text.t("ATK_PROJECTILE"), "ATK_PROJECTILE");
    EXPECT_EQ(text.t("NO_SUCH_KEY_ANYWHERE"), "NO_SUCH_KEY_ANYWHERE");
}
