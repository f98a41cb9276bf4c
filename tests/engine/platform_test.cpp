/*
 * These tests pin down the platform layer: the data folder, clocks and dates, JSON, logging,
 * random numbers and the service container. The folder tests act through an FsDataDir on a
 * temporary folder by relative name, then look at the disk with stat, so the class's own answers
 * are checked from outside. Where a refusal has to be reported, a CaptureSink behind the Logger
 * keeps the lines for the test to search. Each test builds its own objects, so the tests can run
 * in any order.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/clock.h"
#include "engine/data_dir.h"
#include "engine/json.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/services.h"
#include "support/temp_dir.h"

using namespace velk;

TEST(DataDir, RefusesNamesThatLeaveTheFolder) {
    // A name is judged part by part: "a//b" and "banners/" hold an empty part, "a/./b" and ".." a
    // dot part. A backslash, a line break and a leading slash are refused too.
    for (const char* bad : {"", "/etc/passwd", "../x", "a/../../x", "a/./b", "a//b", "a\\b", "..",
                            "banners/", "x\ny"}) {
        EXPECT_FALSE(DataDir::is_safe_name(bad)) << bad;
    }
    // Dots matter only when they make up a whole part, so "a.b..c" and ".hidden" pass.
    for (const char* good : {"save_data.json", "banners/b1.png", "a.b..c", ".hidden"}) {
        EXPECT_TRUE(DataDir::is_safe_name(good)) << good;
    }
    test::TempDir tmp;
    auto capture = std::make_shared<CaptureSink>();
    Logger log(capture);
    // The root is one level below the temporary folder, so "../escaped.txt" would land in tmp,
    // where the stat below can look for it.
    FsDataDir dir(tmp.path() + "/inner", log);
    make_dirs(dir.root());
    EXPECT_FALSE(dir.write("../escaped.txt", "x"));
    EXPECT_FALSE(dir.read("../inner/../escaped.txt"));
    EXPECT_FALSE(dir.rename("a", "/tmp/elsewhere"));
    struct stat st {};
    EXPECT_NE(::stat(tmp.file("escaped.txt").c_str(), &st), 0);
    EXPECT_TRUE(capture->contains("[Files] refused a file name outside the data folder"));
}

TEST(DataDir, FileOperationsOnDisk) {
    test::TempDir tmp;
    Logger log(std::make_shared<CaptureSink>());
    FsDataDir dir(tmp.path(), log);
    EXPECT_TRUE(dir.write("a.json", "{}"));
    EXPECT_TRUE(dir.append("log.txt", "one\n"));
    EXPECT_TRUE(dir.append("log.txt", "two\n"));
    // The first append makes the file and the second adds to its end.
    EXPECT_EQ(dir.read("log.txt"), "one\ntwo\n");
    // Replaces the two bytes written first; the new text has seven, which is the size checked
    // after the rename.
    EXPECT_TRUE(dir.write("a.json", "{\"v\":2}", {.owner_only = false, .durable = true}));
    EXPECT_TRUE(dir.rename("a.json", "b.json"));
    EXPECT_FALSE(dir.exists("a.json"));
    EXPECT_EQ(dir.read("b.json"), "{\"v\":2}");
    EXPECT_EQ(dir.size("b.json"), 7);
    EXPECT_TRUE(dir.modified_time("b.json").has_value());
    // Nothing has made the banners folder before this, so the write has to create it.
    EXPECT_TRUE(dir.write("banners/x.png", "png"));
    EXPECT_EQ(dir.list("banners"), std::vector<std::string>{"x.png"});
    // The folder banners is left out of the listing, and the comparison depends on order: b.json
    // before log.txt.
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"b.json", "log.txt"}));
    EXPECT_TRUE(dir.remove("b.json"));
    EXPECT_FALSE(dir.remove("b.json"));
    EXPECT_FALSE(dir.read("b.json"));
    EXPECT_TRUE(dir.sync());
}

TEST(DataDir, OwnerOnlyFilesAreNotReadableByOthers) {
    test::TempDir tmp;
    Logger log(std::make_shared<CaptureSink>());
    FsDataDir dir(tmp.path(), log);
    ASSERT_TRUE(dir.write("secret.json", "x"));  // made readable first
    ASSERT_TRUE(dir.write("secret.json", "token", {.owner_only = true}));
    struct stat st {};
    ASSERT_EQ(::stat(tmp.file("secret.json").c_str(), &st), 0);
    // The mask drops the file type bits, which st_mode holds beside the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(DataDir, ReadsOnlyPlainFilesWithinTheirBound) {
    test::TempDir tmp;
    auto capture = std::make_shared<CaptureSink>();
    Logger log(capture);
    FsDataDir dir(tmp.path(), log);
    ASSERT_TRUE(dir.write("plain.json", "{\"ok\": 1}"));
    ASSERT_EQ(::mkfifo(tmp.file("pipe.json").c_str(), 0600), 0);
    // /dev/zero never ends, so a read that followed this link would stop only at a bound.
    ASSERT_EQ(::symlink("/dev/zero", tmp.file("zero.json").c_str()), 0);
    // The target is a plain file in the same folder, so this read can be refused only for being a
    // link.
    ASSERT_EQ(::symlink(tmp.file("plain.json").c_str(), tmp.file("link.json").c_str()), 0);
    ASSERT_EQ(::mkdir(tmp.file("folder.json").c_str(), 0700), 0);

    // A pipe used to block the open for ever: read it on the side, and free it if it hangs.
    auto pipe_read = std::async(std::launch::async, [&] { return dir.read("pipe.json"); });
    if (pipe_read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Opening the write end releases a reader stuck in open, and closing it gives that reader
        // end of file. Without this the future would wait for ever. O_NONBLOCK makes the open fail
        // at once if no reader is there, hence the check of the descriptor.
        int unblock = ::open(tmp.file("pipe.json").c_str(), O_WRONLY | O_NONBLOCK);
        if (unblock >= 0) ::close(unblock);
        ADD_FAILURE() << "reading a pipe blocks";
    }
    EXPECT_FALSE(pipe_read.get());
    for (const char* name : {"zero.json", "link.json", "folder.json"})
        EXPECT_FALSE(dir.read(name)) << name;
    EXPECT_TRUE(capture->contains("[Files] refused to read through a link or a special file"));
    EXPECT_EQ(dir.list(), std::vector<std::string>{"plain.json"}) << "links are not listed";

    // A file past the bound of its kind reads as unreadable, one within it as itself.
    const std::string big(ReadLimit::SETTINGS + 1, 'x');
    // The bound belongs to reading: a text one byte over SETTINGS is still written.
    ASSERT_TRUE(dir.write("big.json", big));
    EXPECT_FALSE(dir.read("big.json", ReadLimit::SETTINGS));
    EXPECT_TRUE(capture->contains("[Files] refused a file larger than"));
    // The same file passes under PROFILE, so the caller's limit decides and not the file.
    EXPECT_EQ(dir.read("big.json", ReadLimit::PROFILE), big);
    EXPECT_EQ(dir.read("plain.json", ReadLimit::SETTINGS), "{\"ok\": 1}");
    // The in-memory folder keeps the same bound, so code tested on it meets the same refusal.
    MemoryDataDir memory;
    ASSERT_TRUE(memory.write("big.json", big));
    EXPECT_FALSE(memory.read("big.json", ReadLimit::SETTINGS));
}

TEST(DataDir, EveryFileWrittenIsOwnerOnly) {
    test::TempDir tmp;
    Logger log(std::make_shared<CaptureSink>());
    FsDataDir dir(tmp.path(), log);
    // A file left readable by others by an older build is tightened by the next write.
    std::ofstream(tmp.file("run_save.json")) << "{}";
    // The mode a new file gets depends on the process's umask; chmod sets it exactly.
    ASSERT_EQ(::chmod(tmp.file("run_save.json").c_str(), 0644), 0);
    std::ofstream(tmp.file("old_log.txt")) << "one\n";
    ASSERT_EQ(::chmod(tmp.file("old_log.txt").c_str(), 0644), 0);
    ASSERT_TRUE(dir.write("run_save.json", "{\"tier\": 3}"));
    // Even with owner_only false the file must end up as 0600, as the loop below checks.
    ASSERT_TRUE(dir.write("plain.json", "{}", {.owner_only = false, .durable = true}));
    ASSERT_TRUE(dir.append("endergy_log.txt", "line\n"));
    // Appending has to tighten a file that exists already, not only set the mode of one it
    // creates.
    ASSERT_TRUE(dir.append("old_log.txt", "two\n"));
    ASSERT_TRUE(dir.write("banners/b1.png", "png"));
    for (const char* name :
         {"run_save.json", "plain.json", "endergy_log.txt", "old_log.txt", "banners/b1.png"}) {
        struct stat st {};
        ASSERT_EQ(::stat(tmp.file(name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    }
}

TEST(Clock, CalendarKeysAndParsing) {
    // Weekdays count from Sunday as 0, so the Thursday 1970-01-01 is 4.
    struct Case {
        const char* iso;
        const char* key;
        int weekday;
    };
    for (auto c : {Case{"2026-12-31T23:59:59Z", "2026-12-31", 4}, Case{"2024-02-29T00:00:00Z", "2024-02-29", 4},
                   Case{"2027-01-04T00:00:00Z", "2027-01-04", 1}, Case{"1970-01-01", "1970-01-01", 4},
                   Case{"2026-06-07T12:30:00+02:00", "2026-06-07", 0}}) {
        auto t = parse_iso8601_utc(c.iso);
        ASSERT_TRUE(t) << c.iso;
        DateTime dt = datetime_from_unix(static_cast<int64_t>(*t));
        EXPECT_EQ(date_key(dt), c.key) << c.iso;
        EXPECT_EQ(dt.weekday, c.weekday) << c.iso;
    }
    // The offset is taken off to reach UTC: 12:30 at +02:00 is 10:30Z.
    EXPECT_EQ(*parse_iso8601_utc("2026-06-07T12:30:00+02:00"), *parse_iso8601_utc("2026-06-07T10:30:00Z"));
    // Impossible dates are refused, not rolled over into the next month. Fields need their full
    // width, and nothing may follow the zone.
    for (const char* bad : {"2026-02-30", "2026-13-01", "yesterday", "2026-1-1", "2026-01-01T25:00:00Z",
                            "2026-01-01T10:00:00Zjunk"})
        EXPECT_FALSE(parse_iso8601_utc(bad)) << bad;
    EXPECT_EQ(format_iso8601_utc(0), "1970-01-01T00:00:00Z");
    // One second before the epoch belongs to the day before; a division that rounds toward zero
    // would give 1970-01-01.
    EXPECT_EQ(date_key_from_unix(-1), "1969-12-31");
}

TEST(Clock, ManualClockStepsBothClocks) {
    ManualClock c(1000.0, 60);
    c.advance(1.5);
    EXPECT_EQ(c.ticks_msec(), 1500u);
    EXPECT_DOUBLE_EQ(c.unix_time(), 1001.5);
    // The second constructor argument is the local offset in minutes: 1001.5 s is 00:16 UTC, and
    // 60 minutes more make it 01:16.
    EXPECT_EQ(c.local().hour, 1);
    SystemClock moved(*parse_iso8601_utc("2030-01-01T00:00:00Z"));
    EXPECT_EQ(moved.utc().year, 2030);
}

TEST(Json, KeepsLargeIntegersExactAndReturnsParseFailures) {
    // The level lies far above 2^53, where a double can no longer hold each integer, so passing
    // through one would lose the final 1.
    auto p = parse_json(R"({"level": 9000000000000000001, "gold": 300000000000, "f": 2.5})");
    ASSERT_TRUE(p);
    EXPECT_EQ(json_int(*p.value, "level"), 9000000000000000001LL);
    EXPECT_EQ(to_json_text(*p.value).find("9000000000000000001") != std::string::npos, true);
    EXPECT_EQ(json_int(*p.value, "f"), 2);
    EXPECT_DOUBLE_EQ(json_num(*p.value, "gold"), 3e11);
    EXPECT_EQ(json_int(*p.value, "missing", -1), -1);
    EXPECT_EQ(json_str(*p.value, "level", "x"), "x");  // wrong kind gives the fallback
    auto bad = parse_json("{\"a\": ");
    EXPECT_FALSE(bad);
    EXPECT_FALSE(bad.error.empty());
    // 1e30 does not fit in 64 bits, and a plain cast of it would be undefined behaviour.
    EXPECT_EQ(json_int(Json::parse("{\"big\": 1e30}"), "big"), INT64_MAX);  // saturates
}

// Copying and writing a value recurse once per level: nesting past the limit is refused at
// reading, so a hostile file is unreadable instead of a stack overflow.
TEST(Json, NestingPastTheDepthLimitIsUnreadable) {
    // Depth 3 gives "[[[]]]".
    auto lists = [](int depth) {
        return std::string(static_cast<size_t>(depth), '[') +
               std::string(static_cast<size_t>(depth), ']');
    };
    // Depth 2 gives {"k":{"k":1}}; the number inside adds no level.
    auto objects = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += "{\"k\":";
        text += "1";
        for (int i = 0; i < depth; ++i) text += "}";
        return text;
    };
    struct Case {
        std::string text;
        bool readable;
    };
    // The limit is inclusive, and an outer bracket counts: "[" around JSON_MAX_DEPTH lists is one
    // too many. In the row with the backslashes the string is a single escaped backslash, so its
    // next quote ends it and the brackets after it count again.
    const Case cases[] = {
        {lists(JSON_MAX_DEPTH), true},
        {lists(JSON_MAX_DEPTH + 1), false},
        {objects(JSON_MAX_DEPTH), true},
        {objects(JSON_MAX_DEPTH + 1), false},
        {"{\"a\": " + lists(59000) + "}", false},
        {"[" + lists(JSON_MAX_DEPTH) + "]", false},
        // Brackets inside strings, escaped quotes included, are text, not nesting.
        {"{\"name\": \"" + std::string(500, '[') + "\\\"" + std::string(500, '{') + "\"}", true},
        {"[\"\\\\\", " + lists(JSON_MAX_DEPTH - 1) + "]", true},
        // Siblings do not add up.
        {"[" + lists(JSON_MAX_DEPTH - 1) + "," + lists(JSON_MAX_DEPTH - 1) + "]", true},
    };
    for (const Case& c : cases) {
        auto p = parse_json(c.text);
        EXPECT_EQ(static_cast<bool>(p), c.readable) << c.text.substr(0, 60) << " " << p.error;
        if (c.readable && p) {
            // A value at the full depth must also survive being written and read back.
            EXPECT_EQ(parse_json(to_json_text(*p.value)).value, p.value);
        } else if (!c.readable) {
            // The refused texts are all balanced, so the error has to come from the depth check
            // and not from the syntax.
            EXPECT_NE(p.error.find("nested deeper than"), std::string::npos);
        }
    }
    // A reader may ask for less.
    EXPECT_FALSE(parse_json(lists(3), 2));
    EXPECT_TRUE(parse_json(lists(2), 2));
}

// A file left readable by others in the folder is tightened when the folder is opened, not
// only when something rewrites it; a link's target, folders and what lies outside stay as they
// were, and the contents are untouched.
TEST(DataDir, OpeningTheFolderMakesItsFilesOwnerOnly) {
    test::TempDir tmp, outside;
    auto write = [](const std::string& path, unsigned mode) {
        std::ofstream(path) << "{\"refresh_token\": \"t\"}";
        // ASSERT_EQ leaves only this lambda when it fails; the test itself goes on.
        ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
    };
    write(tmp.file("firebase_auth.json"), 0644);
    write(tmp.file("save_data.json"), 0664);
    write(tmp.file("script.sh"), 0755);
    ASSERT_EQ(::mkdir(tmp.file("banners").c_str(), 0700), 0);
    ASSERT_EQ(::chmod(tmp.file("banners").c_str(), 0755), 0);
    write(tmp.file("banners/b1.png"), 0644);
    write(outside.file("target.json"), 0644);
    ASSERT_EQ(::symlink(outside.file("target.json").c_str(), tmp.file("link.json").c_str()), 0);
    ASSERT_EQ(::mkfifo(tmp.file("pipe.json").c_str(), 0600), 0);
    ASSERT_EQ(::chmod(tmp.file("pipe.json").c_str(), 0644), 0);
    auto capture = std::make_shared<CaptureSink>();
    Logger log(capture);
    // The constructor does the tightening, so everything under test has to be in place before this
    // line.
    FsDataDir dir(tmp.path(), log);
    struct Case {
        std::string path;
        unsigned mode;
    };
    // Only the group and other bits go, the owner's stay: 0755 becomes 0700 and 0664 becomes 0600.
    const Case cases[] = {
        {tmp.file("firebase_auth.json"), 0600},  {tmp.file("save_data.json"), 0600},
        {tmp.file("script.sh"), 0700},           {tmp.file("banners/b1.png"), 0600},
        {tmp.file("banners"), 0755},             {outside.file("target.json"), 0644},
        {tmp.file("pipe.json"), 0644},
    };
    for (const Case& c : cases) {
        struct stat st {};
        ASSERT_EQ(::lstat(c.path.c_str(), &st), 0) << c.path;
        EXPECT_EQ(st.st_mode & 0777, c.mode) << c.path;
    }
    EXPECT_EQ(dir.read("firebase_auth.json"), "{\"refresh_token\": \"t\"}");
    // Three files at the top and banners/b1.png make four, so subfolders are searched too.
    EXPECT_TRUE(capture->contains("made 4 file(s) of the data folder owner-only"))
        << capture->text();
}

TEST(DataDir, WritesNeverFollowALinkOrOpenASpecialFile) {
    test::TempDir tmp, outside;
    auto capture = std::make_shared<CaptureSink>();
    Logger log(capture);
    FsDataDir dir(tmp.path(), log);
    const std::string target = outside.file("target.txt");
    { std::ofstream(target) << "untouched"; }
    // Not 0600, so a mode change made through the link would show in the check further down.
    ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    ASSERT_EQ(::symlink(target.c_str(), tmp.file("link.json").c_str()), 0);
    // The target does not exist: a write that followed this link would create new.txt outside the
    // folder.
    ASSERT_EQ(::symlink(outside.file("new.txt").c_str(), tmp.file("dangling.json").c_str()), 0);
    ASSERT_EQ(::mkfifo(tmp.file("pipe.json").c_str(), 0600), 0);
    // With a reader at the other end a write that opened the pipe would not wait: it would pass.
    const int reader = ::open(tmp.file("pipe.json").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(::mkdir(tmp.file("folder.json").c_str(), 0700), 0);
    for (const char* name : {"link.json", "dangling.json", "pipe.json", "folder.json"}) {
        EXPECT_FALSE(dir.write(name, "secret", {.owner_only = true, .durable = true})) << name;
        EXPECT_FALSE(dir.append(name, "secret")) << name;
        EXPECT_FALSE(dir.make_owner_only(name)) << name;
    }
    ::close(reader);
    std::ifstream in(target);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "untouched");
    struct stat st {};
    EXPECT_NE(::stat(outside.file("new.txt").c_str(), &st), 0);
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_NE(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(capture->contains("[Files] refused to write through a link or a special file"));
    // A plain file is still replaced, emptied first.
    ASSERT_TRUE(dir.write("plain.json", "a longer first text"));
    // The second text is shorter, so without emptying the file the tail of the first would remain.
    ASSERT_TRUE(dir.write("plain.json", "short"));
    EXPECT_EQ(dir.read("plain.json"), "short");
}

TEST(DataDir, MakeOwnerOnlyTightensAFileInPlace) {
    test::TempDir tmp;
    Logger log(std::make_shared<CaptureSink>());
    FsDataDir dir(tmp.path(), log);
    ASSERT_TRUE(dir.write("copy.json.bak", "token"));
    ASSERT_EQ(::chmod(tmp.file("copy.json.bak").c_str(), 0644), 0);
    struct stat st {};
    EXPECT_TRUE(dir.make_owner_only("copy.json.bak"));
    ASSERT_EQ(::stat(tmp.file("copy.json.bak").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(dir.read("copy.json.bak"), "token");
    EXPECT_FALSE(dir.make_owner_only("missing.json"));
}

TEST(Logger, MasksRegisteredSecretsInEveryLine) {
    auto capture = std::make_shared<CaptureSink>();
    Logger log(capture);
    log.add_secret("refresh-token-123456");
    log.info("Firebase", "refresh with refresh-token-123456 failed");
    // The secret stands twice in this line, and both places have to be masked.
    log.error("body=refresh-token-123456&x=refresh-token-123456");
    EXPECT_FALSE(capture->text().find("refresh-token-123456") != std::string::npos);
    EXPECT_EQ(capture->lines[0], "[Firebase] refresh with *** failed");
    EXPECT_EQ(short_id("abcdefghij"), "abcd…");
}

TEST(Logger, TheConsoleWritesEveryLevelWholeAndInOrderToOneStream) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    Logger log(std::make_shared<ConsoleSink>(out));
    log.info("Save", "first");
    log.warn("Pad", "second");
    std::thread other([&] {
        for (int i = 0; i < 50; ++i) log.info("Writer", std::string(200, 'x'));
    });
    for (int i = 0; i < 50; ++i) log.error("Main", std::string(200, 'y'));
    // Joining first makes "last" the final line for certain.
    other.join();
    log.info("Save", "last");
    std::rewind(out);
    std::vector<std::string> lines;
    // The longest line is 210 bytes with its tag and line break, so each fgets returns one whole
    // line.
    char buf[512];
    while (std::fgets(buf, sizeof buf, out)) lines.emplace_back(buf);
    std::fclose(out);
    // Two lines at the start, fifty from each thread and one at the end.
    ASSERT_EQ(lines.size(), 103u);
    EXPECT_EQ(lines.front(), "[Save] first\n");
    EXPECT_EQ(lines[1], "[Pad] second\n");
    EXPECT_EQ(lines.back(), "[Save] last\n");
    // How the two threads interleave is open; what must hold is that no line mixes the two.
    for (size_t i = 2; i < 102; ++i)
        EXPECT_TRUE(lines[i] == "[Writer] " + std::string(200, 'x') + "\n" ||
                    lines[i] == "[Main] " + std::string(200, 'y') + "\n")
            << i;
}

TEST(Random, SeedGivesTheSameSequenceAndRangesHold) {
    Random a(42), b(42);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(a.next_u64(), b.next_u64());
    Random r(7);
    std::set<int64_t> seen;
    for (int i = 0; i < 2000; ++i) {
        double f = r.randf();
        EXPECT_GE(f, 0.0);
        EXPECT_LT(f, 1.0);
        int64_t v = r.randi_range(-2, 2);
        EXPECT_GE(v, -2);
        EXPECT_LE(v, 2);
        seen.insert(v);
    }
    // Both ends of the range are included: -2 to 2 gives five values. The seed is fixed, so each
    // run draws the same ones.
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(r.randi_range(3, 3), 3);
}

TEST(Services, CreatedInOrderDestroyedInReverseAndFakesInjectable) {
    Platform p = Platform::for_tests();
    std::vector<std::string> log;
    struct First {
        std::vector<std::string>& l;
        ~First() { l.push_back("~First"); }
    };
    struct Second {
        std::vector<std::string>& l;
        ~Second() { l.push_back("~Second"); }
    };
    struct Iface {
        virtual ~Iface() = default;
        virtual int value() = 0;
    };
    struct Fake : Iface {
        int value() override { return 7; }
    };
    {
        Services s(p);
        s.add(std::make_unique<First>(log));
        s.add(std::make_unique<Second>(log));
        // The service is stored under the type named here, so it is found as Iface and callers
        // need not know about Fake.
        s.add<Iface>(std::make_unique<Fake>());
        EXPECT_EQ(s.get<Iface>().value(), 7);
        // For a type that was not added, find gives null while get throws.
        EXPECT_EQ(s.find<int>(), nullptr);
        EXPECT_THROW(s.get<int>(), std::logic_error);
    }
    // Destroying in reverse lets a later service still use an earlier one while it shuts down.
    EXPECT_EQ(log, (std::vector<std::string>{"~Second", "~First"}));
}
