// The logger's lines: secrets masked first, then a line past the longest cut with its length.
#include <gtest/gtest.h>

#include <iterator>

#include "engine/log.h"

namespace velk {
namespace {

// The longest line the logger writes: 1 KiB.
constexpr size_t MAX_LOG_LINE = 1024;

TEST(Logger, ALongLineIsCutAfterTheMaskingAndSaysItsLength) {
    constexpr size_t MAX = MAX_LOG_LINE;
    const std::string secret = "refresh-token-0123456789";
    struct Case {
        const char* name;
        std::string line;
        bool cut;
    };
    const std::string accent = "\u00e9";  // two bytes
    const Case cases[] = {
        {"at the bound", std::string(MAX, 'a'), false},
        {"one byte past", std::string(MAX + 1, 'a'), true},
        {"ten megabytes", std::string(10 << 20, 'a'), true},
        // The secret lies across the place of the cut: masked whole before the cut.
        {"a secret at the cut", std::string(MAX - 30, 'a') + secret + std::string(MAX, 'b'), true},
        // A secret far past the bound is masked too, and its length is the masked line's.
        {"a secret in a long line", std::string(5000, 'a') + secret, true},
        // No character is split: the cut falls before the accent's first byte.
        {"a character at the cut", std::string(MAX - 21, 'a') + [&] {
             std::string s;
             for (int i = 0; i < 400; ++i) s += accent;
             return s;
         }(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sink = std::make_shared<CaptureSink>();
        Logger log(sink);
        log.add_secret(secret);
        log.info(c.line);
        ASSERT_EQ(sink->lines.size(), 1u);
        const std::string& out = sink->lines[0];
        EXPECT_LE(out.size(), MAX);
        EXPECT_EQ(out.find("refresh-token"), std::string::npos);
        EXPECT_EQ(out.find("0123456789"), std::string::npos);
        const std::string masked = log.redact(c.line);
        if (!c.cut) {
            EXPECT_EQ(out, masked);
            continue;
        }
        const std::string note = " bytes)";
        ASSERT_GE(out.size(), note.size());
        EXPECT_EQ(out.substr(out.size() - note.size()), note);
        EXPECT_NE(out.find("(" + std::to_string(masked.size()) + " bytes)"), std::string::npos);
        // What is kept is the line's beginning, ending on a whole character.
        const size_t kept = out.rfind("\u2026 (");
        ASSERT_NE(kept, std::string::npos);
        EXPECT_EQ(out.substr(0, kept), masked.substr(0, kept));
        EXPECT_NE(static_cast<unsigned char>(masked[kept]) & 0xC0, 0x80);
        EXPECT_GT(kept, MAX - 40) << "the line keeps nearly all of its room";
    }
}

// The tagged lines are cut the same way, whatever their level.
TEST(Logger, EveryLevelIsCut) {
    auto sink = std::make_shared<CaptureSink>();
    Logger log(sink);
    const std::string value(1 << 20, 'v');
    log.info("Cloud", "appareil " + value);
    log.warn("Cloud", value);
    log.error(value);
    ASSERT_EQ(sink->lines.size(), 3u);
    for (const std::string& l : sink->lines) EXPECT_LE(l.size(), MAX_LOG_LINE);
    EXPECT_EQ(sink->lines[0].rfind("[Cloud] appareil vvv", 0), 0u);
}

// One logger keeps its line from write to write: each line comes out as a fresh logger writes it,
// with nothing of a longer, masked or cut line before it, tagged or not.
TEST(Logger, ALineWrittenAfterOthersIsWhatAFreshLoggerWrites) {
    const std::string secret = "refresh-token-0123456789";
    struct Line {
        const char* tag;  // nullptr: untagged
        std::string message;
    };
    const Line lines[] = {
        {nullptr, std::string(10 << 20, 'a') + secret},
        {"Cloud", "court"},
        {"", "sans tag"},
        {nullptr, std::string(2000, 'b') + secret + std::string(2000, 'c')},
        {nullptr, "x"},
        {"Save", secret + " " + secret},
        {nullptr, ""},
        {"Metacoin", std::string(900, 'd') + secret + std::string(200, 'e')},
        {nullptr, "fin"},
    };
    auto write = [&](Logger& log, const Line& l) {
        if (l.tag)
            log.warn(l.tag, l.message);
        else
            log.warn(l.message);
    };
    auto kept = std::make_shared<CaptureSink>();
    Logger one(kept);
    one.add_secret(secret);
    for (const Line& l : lines) write(one, l);
    ASSERT_EQ(kept->lines.size(), std::size(lines));
    for (size_t i = 0; i < std::size(lines); ++i) {
        SCOPED_TRACE(i);
        auto sink = std::make_shared<CaptureSink>();
        Logger fresh(sink);
        fresh.add_secret(secret);
        write(fresh, lines[i]);
        ASSERT_EQ(sink->lines.size(), 1u);
        EXPECT_EQ(kept->lines[i], sink->lines[0]);
        EXPECT_EQ(kept->lines[i].find("0123456789"), std::string::npos);
    }
    EXPECT_EQ(kept->lines[1], "[Cloud] court");
    EXPECT_EQ(kept->lines[2], "[] sans tag");
    EXPECT_EQ(kept->lines[6], "");
}

// A quiet logger leaves out the information lines only.
TEST(Logger, AQuietLoggerWritesOnlyWarningsAndErrors) {
    auto sink = std::make_shared<CaptureSink>();
    Logger log(sink);
    log.set_quiet(true);
    log.info("Metacoin", "no boss drop");
    log.info("plain");
    log.warn("Metacoin", "w");
    log.error("e");
    EXPECT_EQ(sink->lines, (std::vector<std::string>{"[Metacoin] w", "e"}));
}

}  // namespace
}  // namespace velk
