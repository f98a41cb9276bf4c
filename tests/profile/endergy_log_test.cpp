/*
 * Checks the text log that gains a line when a save's endergy balance changes. The tests assign
 * save->endergy as if it were a plain number and then read endergy_log.txt back through
 * ProfileEnv, so the assignment itself has to write the line. A hint set beforehand names the
 * cause in the next line written; without one the line shows "?".
 */
#include <gtest/gtest.h>

#include "support/profile_env.h"

namespace velk {
namespace {

using test::ProfileEnv;

std::vector<std::string> log_lines(ProfileEnv& env) {
    std::vector<std::string> out;
    // Only text closed by a newline counts as a line, so an unfinished tail is left out and an
    // empty log gives no entries.
    std::string text = env.text("endergy_log.txt");
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        out.push_back(text.substr(start, nl - start));
    return out;
}

TEST(EndergyLog, EachChangeWritesOneLineWithItsHintThenClearsIt) {
    ProfileEnv env;
    env.clock().set_unix_time(1769846709.7);  // 2026-01-31T08:05:09 UTC
    auto save = env.start();
    save->endergy_log_hint = "gain_run";
    save->endergy += 1500.9;
    EXPECT_EQ(save->endergy_log_hint, "");
    save->endergy = save->endergy + 0.4;  // a gain of 0.4: "+0"
    save->endergy = 1000.0;
    auto lines = log_lines(env);
    ASSERT_EQ(lines.size(), 3u);
    // The change and both balances each lose their fraction separately, toward zero: going from
    // 1500.9 to 1501.3 shows +0 yet 1500 -> 1501, and the fall of 501.3 shows -501.
    EXPECT_EQ(lines[0], "2026-01-31T08:05:09 UTC | gain_run | +1500 | 0 -> 1500");
    EXPECT_EQ(lines[1], "2026-01-31T08:05:09 UTC | ? | +0 | 1500 -> 1501");
    EXPECT_EQ(lines[2], "2026-01-31T08:05:09 UTC | ? | -501 | 1501 -> 1000");
    EXPECT_TRUE(env.capture->contains("[EndergyLog] 2026-01-31T08:05:09 UTC | gain_run | +1500"));
}

TEST(EndergyLog, AnUnchangedBalanceWritesNothingAndLeavesTheHintForTheNextChange) {
    ProfileEnv env;
    auto save = env.start();
    save->endergy = 50.0;
    save->endergy_log_hint = "achat_upgrade";
    save->endergy = 50.0;
    EXPECT_EQ(log_lines(env).size(), 1u);
    EXPECT_EQ(save->endergy_log_hint, "achat_upgrade");
    save->endergy -= 20.0;
    EXPECT_NE(log_lines(env).back().find("| achat_upgrade | -20 | 50 -> 30"), std::string::npos);
}

TEST(EndergyLog, LoadingLogsOnlyADifferentBalance) {
    ProfileEnv env;
    env.put_json("save_data.json", Json{{"endergy", 700}});
    auto save = env.start();
    ASSERT_EQ(log_lines(env).size(), 1u);
    EXPECT_NE(log_lines(env)[0].find("| chargement_save | +700 | 0 -> 700"), std::string::npos);
    // The reload meets the 700 already held, which is no change, so the count stays at one.
    save->load_data();
    EXPECT_EQ(log_lines(env).size(), 1u);
}

TEST(EndergyLog, SpeedrunLinesAreMarkedAndLateGameFiguresStayExact) {
    ProfileEnv env;
    auto save = env.start();
    save->speedrun_active = true;
    save->endergy = 299999999999.0;
    save->endergy_log_hint = "speedrun_fin";
    save->endergy = 1.0;
    auto lines = log_lines(env);
    EXPECT_NE(lines[0].find("| [SR] ? | +299999999999 | 0 -> 299999999999"), std::string::npos);
    EXPECT_NE(lines[1].find("| [SR] speedrun_fin | -299999999998 | 299999999999 -> 1"),
              std::string::npos);
}

TEST(EndergyLog, PassingTheSizeLimitKeepsTheLast999Lines) {
    ProfileEnv env;
    auto save = env.start();
    // Lines of 100 bytes: the limit is passed by the second line after them.
    std::string filler;
    // 2621 lines make 262100 bytes, and the number at the start of each shows later which ones
    // survived.
    for (int i = 1; i <= 2621; ++i) {
        char line[128];
        std::snprintf(line, sizeof line, "%-99d\n", i);
        filler += line;
    }
    ASSERT_LE(filler.size(), static_cast<size_t>(SaveManager::ENDERGY_LOG_TRIM_BYTES));
    env.put("endergy_log.txt", filler);
    save->endergy = 1.0;  // still within the limit after this line
    ASSERT_LE(env.text("endergy_log.txt").size(),
              static_cast<size_t>(SaveManager::ENDERGY_LOG_TRIM_BYTES));
    save->endergy_log_hint = "quete";
    save->endergy = 2.0;
    auto lines = log_lines(env);
    ASSERT_EQ(lines.size(), 999u);
    EXPECT_EQ(env.text("endergy_log.txt").back(), '\n');
    EXPECT_NE(lines.back().find("| quete | +1 | 1 -> 2"), std::string::npos);
    // 2621 filler lines and two logged ones make 2623; the last 999 begin at 2623 - 999 + 1 =
    // 1625, which leaves 997 filler lines.
    EXPECT_EQ(lines.front().substr(0, 4), "1625");
}

}  // namespace
}  // namespace velk
